/*
 * Tests a regular-expression engine whose compiled programs are kept in a shared dictionary.
 * RE_Compile returns the same program for the same text, RE_Free removes it, and freeing a program
 * the dictionary does not hold is a fatal stop. Matching is checked two ways: against std::regex
 * in ECMAScript mode on generated patterns and subjects, and against fixed tables for results,
 * groups, compile errors and the fields RE_Compile precomputes. RE_Exec returns 0 or one plus the
 * match offset and sets startp/endp, which RE_Group copies out. Fatal paths are observed through
 * stop_output, and F_Done runs the registered cleanup that drops the dictionary.
 */
#include "runtime/regex.h"
#include "runtime/zev.h"

#include "runtime_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

// Copies group n into a std::string and frees the runtime-allocated copy; unset or unknown groups
// come back as empty text.
std::string group(const RE_Program* prog, int n) {
    char* copy = RE_Group(prog, n);
    std::string text = copy;
    F_Free(copy);
    return text;
}

// Random expressions in the syntax shared with ECMAScript: literals, '.',
// sets, groups, '*', '+', '?', '|', '^' at the start and '$' at the end.
// '*' and '+' are put only on operands that cannot match the empty string,
// which this engine requires and which keeps ECMAScript's empty-iteration
// rule out of play.
class pattern_generator {
  public:
    explicit pattern_generator(unsigned seed) : rng_(seed) {}

    // The group count is reset for each pattern, so the nine-group cap in atom applies per
    // pattern.
    std::string next() {
        groups_ = 0;
        bool width;
        std::string text = alternatives(3, &width);
        if (pick(4) == 0) text = "^" + text;
        if (pick(4) == 0) text += "$";
        return text;
    }

    // Subjects are 0 to 8 characters from "abcd", so 'd' is reached only through '.', negated sets
    // and "[d]".
    std::string subject() {
        std::string s;
        for (int n = pick(9); n > 0; n--) s += "abcd"[pick(4)];
        return s;
    }

  private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // A width flag of true means the text cannot match the empty string; an alternation has it
    // only if every branch does. There is one branch three times in four, otherwise two or three.
    std::string alternatives(int depth, bool* width) {
        int count = pick(4) == 0 ? 2 + pick(2) : 1;
        std::string text;
        *width = true;
        for (int i = 0; i < count; i++) {
            bool branch_width;
            if (i > 0) text += '|';
            text += branch(depth, &branch_width);
            *width = *width && branch_width;
        }
        return text;
    }

    // A branch has width if any piece has; one branch in eight is empty and has none.
    std::string branch(int depth, bool* width) {
        std::string text;
        *width = false;
        for (int n = pick(8) == 0 ? 0 : 1 + pick(3); n > 0; n--) {
            bool piece_width;
            text += piece(depth, &piece_width);
            *width = *width || piece_width;
        }
        return text;
    }

    // '*' is added only to operands with width and clears the flag, '+' keeps it, '?' clears it
    // regardless, and in half the cases the atom stays bare.
    std::string piece(int depth, bool* width) {
        std::string text = atom(depth, width);
        switch (pick(6)) {
        case 0:
            if (*width) {
                *width = false;
                return text + "*";
            }
            break;
        case 1:
            if (*width) return text + "+";
            break;
        case 2:
            *width = false;
            return text + "?";
        }
        return text;
    }

    // A group is possible only while depth remains and fewer than nine groups exist; the caller
    // starts at depth 3, so groups nest at most three deep. A group's width comes from its inner
    // alternation.
    std::string atom(int depth, bool* width) {
        static const char* const sets[] = {"[ab]", "[^a]", "[a-c]", "[^b-c]", "[d]"};
        *width = true;
        switch (pick(depth > 0 && groups_ < 9 ? 5 : 4)) {
        case 0:
        case 1:
            return std::string(1, "abc"[pick(3)]);
        case 2:
            return ".";
        case 3:
            return sets[pick(5)];
        default:
            groups_++;
            return "(" + alternatives(depth - 1, width) + ")";
        }
    }

    std::mt19937 rng_;
    int groups_ = 0;
};

// Compares 3000 patterns times 25 subjects with std::regex_search on match or no match, start
// offset, start pointer and length; the fixed seed makes runs repeatable.
TEST(Regex, AgreesWithEcmaScriptOnGeneratedInput) {
    pattern_generator gen(7919);
    int matches = 0;
    for (int p = 0; p < 3000; p++) {
        std::string pattern = gen.next();
        SCOPED_TRACE("pattern " + pattern);
        RE_Program* prog = RE_Compile(pattern.c_str(), nullptr);
        ASSERT_NE(prog, nullptr) << RE_LastError();
        std::regex reference(pattern, std::regex::ECMAScript);
        for (int s = 0; s < 25; s++) {
            std::string subject = gen.subject();
            SCOPED_TRACE("subject '" + subject + "'");
            std::smatch m;
            bool expected = std::regex_search(subject, m, reference);
            int r = RE_Exec(prog, subject.c_str());
            ASSERT_EQ(r != 0, expected);
            if (!expected) continue;
            matches++;
            // RE_Exec returns offset + 1 so that 0 can mean no match.
            ASSERT_EQ(r - 1, m.position(0));
            ASSERT_EQ(prog->startp[0], subject.c_str() + m.position(0));
            ASSERT_EQ(prog->endp[0] - prog->startp[0], m.length(0));
        }
        RE_Free(prog);
    }
    EXPECT_GT(matches, 10000); // the generator must not drift into trivial cases
}

struct match_case {
    const char* pattern;
    const char* subject;
    int result; // RE_Exec: 0 or 1 + match offset
    int group;
    const char* text; // that group of the match
};

// On "aabbbc", "b+" starts at offset 2 and so returns 3; "$" on "abc" matches the empty text at
// offset 3 and returns 4.
TEST(Regex, MatchCases) {
    const match_case cases[] = {
        {"^[+-]?[0-9]+", "12abc", 1, 0, "12"},
        {"^[+-]?[0-9]+", "abc", 0, 0, ""},
        {".*[:/\\\\](.*)", "C:\\dir\\file.mif", 1, 1, "file.mif"},
        {".*[:/\\\\](.*)", "/home/u/x.mif", 1, 1, "x.mif"},
        {".*[:/\\\\](.*)", "file.mif", 0, 0, ""},
        {"(.*)\\..*$", "a.b.c", 1, 1, "a.b"},
        {"(.*)\\..*$", "abc", 0, 0, ""},
        {"b+", "aabbbc", 3, 0, "bbb"},
        {"ab*c", "xacabbc", 2, 0, "ac"},
        {"ab*", "abbb", 1, 0, "abbb"},      // the run gives its last character to '*'
        {"abc+", "abcabccc", 1, 0, "abc"},  // ... and to '+'
        {"(ab|cd)*x", "abcdx", 1, 1, "cd"}, // a repeated group keeps its last iteration
        {"(a)|b", "b", 1, 1, ""},           // a group that took no part
        {"a|ab|abc", "abc", 1, 0, "a"},     // first alternative wins
        {"x*", "abc", 1, 0, ""},            // empty match at offset 0
        {"$", "abc", 4, 0, ""},             // the end of the subject is an offset too
        {"a^b", "ab", 0, 0, ""},            // '^' is the start wherever it is written
        {"[]a]+", "x]a]y", 2, 0, "]a]"},    // ']' first in a set is literal
        {"[^-a]+", "-ab-", 3, 0, "b"},      // so is '-' after '^'
        {"[a-]+", "b-a", 2, 0, "-a"},       // and '-' before ']'
        {"\\.\\*", "a.*b", 2, 0, ".*"},
        {"[^a]", "a", 0, 0, ""}, // a set never matches the end
        {"(a(b(c)))", "abc", 1, 3, "c"},
        {"a\xe9+", "a\xe9\xe9z", 1, 0, "a\xe9\xe9"}, // bytes above 127 are ordinary
    };
    for (const match_case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
        RE_Program* prog = RE_Compile(c.pattern, nullptr);
        ASSERT_NE(prog, nullptr) << RE_LastError();
        EXPECT_EQ(RE_Exec(prog, c.subject), c.result);
        EXPECT_EQ(group(prog, c.group), c.text);
        RE_Free(prog);
    }
}

// Each pattern begins with '^', so RE_Compile sets anchored. In row "0.5e", the exponent group
// needs digits, so it takes no part and group 0 stops at "0.5".
TEST(Regex, NumberPatterns) {
    const char* const patterns[] = {
        "^[+-]?[0-9]*\\.[0-9]+([Ee][+-]?[0-9]+)?",
        "^[+-]?[0-9]+\\.[0-9]*([Ee][+-]?[0-9]+)?",
        "^[+-]?[0-9]+[Ee][+-]?[0-9]+",
        "^[+-]?[0-9]+",
    };
    struct row {
        const char* subject;
        const char* expected[4]; // group 0 per pattern; NULL: no match
    };
    const row rows[] = {
        {"12", {nullptr, nullptr, nullptr, "12"}},
        {"-12 rest", {nullptr, nullptr, nullptr, "-12"}},
        {"3.25", {"3.25", "3.25", nullptr, "3"}},
        {".5", {".5", nullptr, nullptr, nullptr}},
        {"+.5e-3x", {"+.5e-3", nullptr, nullptr, nullptr}},
        {"7.", {nullptr, "7.", nullptr, "7"}},
        {"1.5E+10,", {"1.5E+10", "1.5E+10", nullptr, "1"}},
        {"2e5", {nullptr, nullptr, "2e5", "2"}},
        {"2e", {nullptr, nullptr, nullptr, "2"}},
        {"1.e5", {nullptr, "1.e5", nullptr, "1"}},
        {"0.5e", {"0.5", "0.5", nullptr, "0"}},
        {"1.2.3", {"1.2", "1.2", nullptr, "1"}},
        {"12e+", {nullptr, nullptr, nullptr, "12"}},
        {"-", {nullptr, nullptr, nullptr, nullptr}},
        {" 12", {nullptr, nullptr, nullptr, nullptr}},
        {"abc", {nullptr, nullptr, nullptr, nullptr}},
        {"", {nullptr, nullptr, nullptr, nullptr}},
    };
    for (int p = 0; p < 4; p++) {
        RE_Program* prog = RE_Compile(patterns[p], nullptr);
        ASSERT_NE(prog, nullptr) << RE_LastError();
        EXPECT_TRUE(prog->anchored);
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(patterns[p]) + " on '" + r.subject + "'");
            int result = RE_Exec(prog, r.subject);
            if (!r.expected[p]) {
                EXPECT_EQ(result, 0);
            } else {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(group(prog, 0), r.expected[p]);
            }
        }
        RE_Free(prog);
    }
}

// Each bad pattern makes RE_Compile return null and RE_LastError hold fixed text; many_ranges is
// short text that compiles to a large program.
TEST(Regex, CompileErrors) {
    const std::string too_long(40000, 'a');
    const std::string many_ranges = [] {
        std::string s;
        for (int i = 0; i < 300; i++) s += "[\x01-\x7f]"; // small text, huge program
        return s;
    }();
    struct row {
        std::string pattern;
        const char* error;
    } rows[] = {
        {"a**", "nested *?+"},
        {"a+?", "nested *?+"},
        {"(a", "unmatched ()"},
        {"a)", "unmatched ()"},
        {"((a)", "unmatched ()"},
        {"[b-a]", "invalid [] range"},
        {"*a", "?+* follows nothing"},
        {"a|+", "?+* follows nothing"},
        {"(*a)", "?+* follows nothing"},
        {"(a*)*", "*+ operand could be empty"},
        {"(a|)+", "*+ operand could be empty"},
        {"^*", "*+ operand could be empty"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "too many ()"},
        {"((((((((((a))))))))))", "too many ()"},
        {"ab\\", "trailing \\"},
        {"[abc", "unmatched []"},
        {"[]", "unmatched []"},
        {too_long, "regexp too big"},
        {many_ranges, "regexp too big"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.pattern.substr(0, 40));
        EXPECT_EQ(RE_Compile(r.pattern.c_str(), nullptr), nullptr);
        ASSERT_NE(RE_LastError(), nullptr);
        EXPECT_STREQ(RE_LastError(), r.error);
    }
    // A call whose first argument is null is rejected with its own error text.
    EXPECT_EQ(RE_Compile(nullptr), nullptr);
    EXPECT_STREQ(RE_LastError(), "NULL argument");

    // Nine groups and a program just under the limit are fine.
    RE_Program* nine = RE_Compile("(a)(b)(c)(d)(e)(f)(g)(h)(i)", nullptr);
    ASSERT_NE(nine, nullptr);
    // A successful compile resets RE_LastError to null.
    EXPECT_EQ(RE_LastError(), nullptr);
    EXPECT_EQ(RE_Exec(nine, "abcdefghi"), 1);
    EXPECT_EQ(group(nine, 9), "i");
    RE_Free(nine);
    // 32000 literal characters compile to under 32767 bytes, while the 40000-character text above
    // fails.
    RE_Program* big = RE_Compile(std::string(32000, 'a').c_str(), nullptr);
    ASSERT_NE(big, nullptr);
    EXPECT_LT(big->size, 32767);
    RE_Free(big);
}

// first_char is the required first character, as for "abc" and "ab*", and there is none for "a|b".
// anchored comes from a leading '^', and must is a literal run, such as "bc" in "a*bcd*e". Every
// program is checked for the same first byte.
TEST(Regex, ShortcutFields) {
    struct row {
        const char* pattern;
        char first_char;
        int anchored;
        const char* must;
    } rows[] = {
        {"abc", 'a', 0, nullptr},  {"ab*", 'a', 0, nullptr}, {"^ab", 0, 1, nullptr},
        {"a|b", 0, 0, nullptr},    {"a*bcd*e", 0, 0, "bc"},  {"(x?)yzw", 0, 0, "yzw"},
        {".*[:/]", 0, 0, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.pattern);
        RE_Program* prog = RE_Compile(r.pattern, nullptr);
        ASSERT_NE(prog, nullptr);
        EXPECT_EQ(prog->program[0], 156);
        EXPECT_EQ(prog->first_char, r.first_char);
        EXPECT_EQ(prog->anchored, r.anchored);
        if (!r.must) {
            EXPECT_EQ(prog->must, nullptr);
        } else {
            ASSERT_NE(prog->must, nullptr);
            EXPECT_EQ(std::string(prog->must, static_cast<size_t>(prog->must_len)), r.must);
        }
        RE_Free(prog);
    }
}

TEST(Regex, ProgramBytes) {
    // "ab*": BRANCH, EXACTLY "a", STAR over EXACTLY "b", END.
    RE_Program* prog = RE_Compile("ab*", nullptr);
    ASSERT_NE(prog, nullptr);
    const unsigned char expected[] = {156, 6, 0, 16, 8, 0,   5, 'a', 0, 10,
                                      0,   8, 8, 0,  0, 'b', 0, 0,   0, 0};
    // The size must equal the 20-byte table exactly before the bytes are compared.
    ASSERT_EQ(prog->size, static_cast<int>(sizeof expected));
    EXPECT_EQ(std::memcmp(prog->program, expected, sizeof expected), 0);
    RE_Free(prog);
}

// RE_Compile takes a null-terminated list of texts and joins them, so "^", "[0-9]", "+$" finds the
// program already compiled for "^[0-9]+$".
TEST(Regex, ArgumentsAreConcatenated) {
    RE_Program* whole = RE_Compile("^[0-9]+$", nullptr);
    EXPECT_EQ(RE_Compile("^", "[0-9]", "+$", nullptr), whole);
    RE_Free(whole);
}

// A second compile of the same text returns the same pointer, and after one RE_Free the text still
// compiles to a working program.
TEST(Regex, SameTextGivesSameProgram) {
    RE_Program* first = RE_Compile("x[yz]+", nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RE_Compile("x[yz]+", nullptr), first);
    RE_Free(first);
    RE_Program* again = RE_Compile("x[yz]+", nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(RE_Exec(again, "axzy"), 2);
    EXPECT_EQ(group(again, 0), "xzy");
    RE_Free(again);
}

// "a" and "\\a" compile to identical bytes yet remain separate entries, so lookup and removal must
// go by pattern text, not by program bytes.
TEST(Regex, TextsWithIdenticalProgramsStayApart) {
    RE_Program* plain = RE_Compile("a", nullptr);
    RE_Program* escaped = RE_Compile("\\a", nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(escaped, nullptr);
    ASSERT_NE(plain, escaped);
    ASSERT_EQ(plain->size, escaped->size);
    ASSERT_EQ(std::memcmp(plain->program, escaped->program, static_cast<size_t>(plain->size)), 0);

    RE_Free(escaped); // must remove that program, not its twin
    EXPECT_EQ(RE_Compile("a", nullptr), plain);
    EXPECT_EQ(RE_Exec(plain, "ba"), 2);
    RE_Program* escaped_again = RE_Compile("\\a", nullptr);
    ASSERT_NE(escaped_again, nullptr);
    RE_Free(plain);
    EXPECT_EQ(RE_Compile("\\a", nullptr), escaped_again);
    RE_Free(escaped_again);
}

// The struct copy has the dictionary's bytes at a different address, so RE_Free treats it as
// unknown and stops with message 1903.
TEST(Regex, FreeingUnknownProgramIsFatal) {
    RE_Program* known = RE_Compile("abc", nullptr);
    ASSERT_NE(known, nullptr);
    RE_Program twin = *known; // same bytes, but not the dictionary's program
    std::string out = stop_output([&] { RE_Free(&twin); });
    EXPECT_NE(out.find("ZEV.1903"), std::string::npos) << out;
    EXPECT_NE(out.find("Attempt to delete regular expression not in dictionary."),
              std::string::npos)
        << out;
    // The stop ran the end-of-job clean-ups; the dictionary starts afresh.
    RE_Program* fresh = RE_Compile("abc", nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(RE_Exec(fresh, "xabc"), 2);
    RE_Free(fresh);
}

// Three fatal cases: a null program, a program with its first byte zeroed, and one with a byte of
// its EXACTLY node overwritten. Each stop's output carries its own trouble text.
TEST(Regex, InternalErrorsAreFatal) {
    std::string out = stop_output([] { RE_Exec(nullptr, "x"); });
    EXPECT_NE(out.find("ZEV.1901"), std::string::npos) << out;
    EXPECT_NE(out.find("Trouble with regular expression, NULL parameter."), std::string::npos)
        << out;

    RE_Program* prog = RE_Compile("abc", nullptr);
    ASSERT_NE(prog, nullptr);
    std::vector<unsigned char> bytes(prog->program, prog->program + prog->size);
    RE_Program damaged = *prog;
    damaged.program = bytes.data();
    bytes[0] = 0;
    out = stop_output([&] { RE_Exec(&damaged, "abc"); });
    EXPECT_NE(out.find("Trouble with regular expression, corrupted program."), std::string::npos)
        << out;

    prog = RE_Compile("abc", nullptr);
    bytes.assign(prog->program, prog->program + prog->size);
    damaged = *prog;
    damaged.program = bytes.data();
    bytes[1 + 3] = 99; // the EXACTLY node
    out = stop_output([&] { RE_Exec(&damaged, "abc"); });
    EXPECT_NE(out.find("Trouble with regular expression, memory corruption."), std::string::npos)
        << out;
    // Compiling and freeing once more shows the dictionary works after the stops.
    RE_Free(RE_Compile("abc", nullptr));
}

// F_Done(0) runs the registered cleanups, which discard the dictionary, so the old program becomes
// unknown. RE_Cleanup(0) returns 1 even with no dictionary, and the next compile registers the
// cleanup again.
TEST(Regex, CleanupIsRegisteredAndDictionaryComesBack) {
    RE_Program* prog = RE_Compile("q+", nullptr);
    ASSERT_NE(prog, nullptr);
    F_Done(0); // runs the registered clean-ups
    zev_recover();
    // The dictionary is gone, so the old program is unknown now.
    std::string out = stop_output([&] { RE_Free(prog); });
    EXPECT_NE(out.find("ZEV.1903"), std::string::npos) << out;

    EXPECT_EQ(RE_Cleanup(0), 1); // also fine with no dictionary
    prog = RE_Compile("q+", nullptr);
    ASSERT_NE(prog, nullptr);
    EXPECT_EQ(RE_Exec(prog, "aqq"), 2);
    F_Done(0); // registered again with the new dictionary
    zev_recover();
    out = stop_output([&] { RE_Free(prog); });
    EXPECT_NE(out.find("ZEV.1903"), std::string::npos) << out;
}

// The subjects are ten million characters long, far too many for matching that nests once per
// character. In "(ab)*c", group 1 holds the last iteration, which starts at size - 2.
TEST(Regex, LongSubjectsDoNotExhaustTheStack) {
    const size_t size = 10 * 1000 * 1000;
    std::string subject(size, 'a');
    subject += 'x';
    RE_Program* prog = RE_Compile(".*x", nullptr);
    ASSERT_NE(prog, nullptr);
    EXPECT_EQ(RE_Exec(prog, subject.c_str()), 1);
    EXPECT_EQ(static_cast<size_t>(prog->endp[0] - prog->startp[0]), size + 1);
    subject.back() = 'a';
    EXPECT_EQ(RE_Exec(prog, subject.c_str()), 0);
    RE_Free(prog);

    subject.clear();
    for (size_t i = 0; i < size / 2; i++) subject += "ab";
    subject += 'c';
    prog = RE_Compile("(ab)*c", nullptr);
    ASSERT_NE(prog, nullptr);
    EXPECT_EQ(RE_Exec(prog, subject.c_str()), 1);
    EXPECT_EQ(static_cast<size_t>(prog->endp[0] - prog->startp[0]), size + 1);
    EXPECT_EQ(static_cast<size_t>(prog->startp[1] - subject.c_str()), size - 2);
    EXPECT_EQ(group(prog, 1), "ab");
    RE_Free(prog);

    prog = RE_Compile("^(a|b)+$", nullptr);
    ASSERT_NE(prog, nullptr);
    // Replacing the final 'c' with 'b' leaves only a and b, so the whole subject matches
    // "^(a|b)+$".
    subject.back() = 'b';
    EXPECT_EQ(RE_Exec(prog, subject.c_str()), 1);
    RE_Free(prog);
}

// 2000 optional 'a' atoms and a final 'b' make a long program; 2000 'a's plus "b" must match all
// 2001 characters.
TEST(Regex, DeepProgram) {
    std::string pattern;
    for (int i = 0; i < 2000; i++) pattern += "a?";
    pattern += "b";
    RE_Program* prog = RE_Compile(pattern.c_str(), nullptr);
    ASSERT_NE(prog, nullptr) << RE_LastError();
    std::string subject = std::string(2000, 'a') + "b";
    EXPECT_EQ(RE_Exec(prog, subject.c_str()), 1);
    EXPECT_EQ(static_cast<size_t>(prog->endp[0] - prog->startp[0]), subject.size());
    RE_Free(prog);
}

// Groups beyond those in the pattern, negative numbers, RE_NSUBEXP and groups left after a failed
// RE_Exec all give empty text.
TEST(Regex, GroupOfFailedOrUnknownMatchIsEmpty) {
    RE_Program* prog = RE_Compile("(b)", nullptr);
    ASSERT_NE(prog, nullptr);
    EXPECT_EQ(RE_Exec(prog, "abc"), 2);
    EXPECT_EQ(group(prog, 1), "b");
    EXPECT_EQ(group(prog, 2), "");
    EXPECT_EQ(group(prog, -1), "");
    EXPECT_EQ(group(prog, RE_NSUBEXP), "");
    EXPECT_EQ(RE_Exec(prog, "xyz"), 0);
    EXPECT_EQ(group(prog, 0), "");
    RE_Free(prog);
}

} // namespace
