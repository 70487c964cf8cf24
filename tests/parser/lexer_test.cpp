/*
 * Tests the lexer, which reads one token from the selected source per call and tries only the
 * zero-terminated list of token codes the caller passes. The same text can therefore split
 * differently by list: "Lines" gives the keyword Line and the word "s" when both are offered. The
 * Lexer fixture keeps the text in text_, opens it as a memory stream and selects the source; dump
 * reads tokens until end or no match. Tests cover errors with byte offset and line, CR LF
 * counting, push-back, counted lists, the sliding read window whose half size a test may set, and
 * agreement of the number classes with regular expressions.
 */
#include "parser/lexer.h"

#include "runtime/regex.h"
#include "runtime/zev.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Candidate lists for the tests, ascending as a grammar state would list them.
const int kNumbers[] = {16, 17, 18, 19, 0};
// kAll holds no word class 14, so plain words such as "a" or "Multipoint" fail under it.
const int kAll[] = {11,  12,  13,  15,  16,  17,  18,  19,  101, 102, 103, 104, 105, 106,
                    107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120,
                    200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213,
                    214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 0};
const int kStringWord[] = {15, 14, 0};
const int kNumbersWord[] = {16, 17, 18, 19, 14, 0};
// A keyword plus the word class: "Lines" reads as the keyword Line, then the rest "s" as a word,
// while under kAll the "s" fails.
const int kLineWord[] = {211, 14, 0};
// Under kData, "DATA" reads as the keyword in any case, while under kWord "Data" is a plain word.
const int kData[] = {205, 0};
const int kWord[] = {14, 0};
const int kString[] = {15, 0};

// A source over text, which must outlive it; fmemopen needs at least one byte.
mif_src_t* open_text(std::string& text) {
    // Empty text gets an empty temporary file, which reads as end of input.
    FILE* f = text.empty() ? tmpfile() : fmemopen(&text[0], text.size(), "r");
    return mif_open_stream(f, "test.mif");
}

// Position just after the last consumed byte.
long position(const mif_src_t* s) {
    // moved_bytes counts the bytes already dropped ahead of the buffer, and cur - buf counts the
    // bytes consumed within it, so the sum is the absolute file offset.
    return s->moved_bytes + static_cast<long>(s->cur - s->buf);
}
long line_of(const mif_src_t* s) {
    // Lines dropped with the window plus lines inside it, plus one because lines count from 1.
    return s->moved_lines + s->window_lines + 1;
}

class Lexer : public ::testing::Test {
  protected:
    void SetUp() override {
        mif_lex_init();
        mif_lex_set_window_half(MIF_WINDOW_HALF);
    }
    // Deselects the closed source so no later call reads it, and restores the window half for the
    // next test.
    void TearDown() override {
        mif_close(src_);
        mif_lex_select(nullptr);
        mif_lex_set_window_half(MIF_WINDOW_HALF);
    }
    void open(const std::string& text) {
        // The old source is closed before text_ changes, because its memory stream reads text_'s
        // buffer.
        mif_close(src_);
        text_ = text;
        src_ = open_text(text_);
        ASSERT_NE(src_, nullptr);
        mif_lex_select(src_);
    }
    // "code:text" per token, then "0" or "257@offset:line".
    std::string dump(const int* codes) {
        std::string out;
        // The guard turns a lexer that never ends into a failure marked "..." rather than a hang.
        for (int guard = 0; guard < 100000; ++guard) {
            int code = mif_lex_next_candidates(codes);
            if (!out.empty()) out += ' ';
            // On no match the error must be lexical, and its offset is the failing byte. For
            // example, "1e" yields the integer 1 and then fails at offset 1, because the e has no
            // exponent digits.
            if (code == MIF_TOK_NO_MATCH) {
                mif_error_t e = mif_src_error(src_);
                EXPECT_EQ(e.code, MIF_ERR_LEXICAL);
                return out + "257@" + std::to_string(e.offset) + ":" + std::to_string(e.line);
            }
            if (code == MIF_TOK_EOF) return out + "0";
            out += std::to_string(code) + ":" + std::string(mif_lex_text(), mif_lex_text_length());
        }
        return out + "...";
    }
    std::string text_;
    mif_src_t* src_ = nullptr;
};

// Number tokens stop before a bad suffix: "-.5e" gives -.5, then fails at 3. Keywords match in any
// case. Inside a string a doubled quote stands for one quote and line ends stay in the text, and
// an unclosed string fails at its opening quote. A comma reads as a word when only the word class
// is offered. Any NUL byte fails, and a null list matches nothing.
TEST_F(Lexer, TokenTable) {
    const struct {
        std::string input;
        const int* codes;
        const char* want;
    } rows[] = {
        {"1.5 2", kNumbers, "16:1.5 19:2 0"},
        {".5 1. 1e5 -3", kNumbers, "16:.5 17:1. 18:1e5 19:-3 0"},
        {"+1.5e-3 1.e5 12E+3 7", kNumbers, "16:+1.5e-3 17:1.e5 18:12E+3 19:7 0"},
        {"1e", kNumbers, "19:1 257@1:1"},
        {"+-1", kNumbers, "257@0:1"},
        {"-.5e", kNumbers, "16:-.5 257@3:1"},
        {"PLINE Pline pline", kAll, "216:PLINE 216:Pline 216:pline 0"},
        {"Lines", kLineWord, "211:Line 14:s 0"},
        {"Lines", kAll, "211:Line 257@4:1"},
        {"Data Date", kWord, "14:Data 14:Date 0"},
        {"DATA", kData, "205:DATA 0"},
        {"(1,2)", kAll, "11:( 19:1 13:, 19:2 12:) 0"},
        {", a,b ,", kWord, "14:, 14:a 14:, 14:b 14:, 0"},
        {"\"abc\"\"def\"", kString, "15:abc\"def 0"},
        {"\"\" \"\"\"\"", kString, "15: 15:\" 0"},
        {"\"a\nb\" x", kStringWord, "15:a\nb 14:x 0"},
        {"\"abc", kString, "257@0:1"},
        {"Point \n \"abc", kAll, "215:Point 257@8:2"},
        {"\"a\"\"", kString, "257@0:1"},
        {"   \n\t \r\n\v\f ", kAll, "0"},
        {"", kAll, "0"},
        {"Point 1 2\r\nMultipoint", kAll, "215:Point 19:1 19:2 257@11:2"},
        {"a\r\nb\r\n\r\n@", kAll, "257@0:1"},
        {"1 \0 2"s, kNumbersWord, "19:1 257@2:1"},
        {"ab\0cd"s, kWord, "14:ab 257@2:1"},
        {"\"a\0b\""s, kString, "257@0:1"},
        {"\0"s, kAll, "257@0:1"},
        {"word", nullptr, "257@0:1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.input);
        open(r.input);
        EXPECT_EQ(dump(r.codes), r.want);
    }
}

TEST_F(Lexer, CrLfCountsOneLine) {
    open("Point\r\nLine\r\n\r\nPoint\n\"a\r\nb\"\r\n ?");
    EXPECT_EQ(dump(kAll), "215:Point 211:Line 215:Point 15:a\r\nb 257@30:7");
}

// State 1 lies past the one-state table and gives no match with a lexical error, as does a null
// states pointer, while state 0 reads Point. With only blanks left, even state -1 gives end of
// input.
TEST_F(Lexer, StateOutsideTableHasNoCandidates) {
    open("Point");
    const int list[] = {MIF_KW_POINT, 0};
    const int* const lists[] = {list};
    const mif_candidate_table_t table = {1, lists};
    mif_lex_states_t* states = mif_lex_prepare(&table);
    EXPECT_EQ(mif_lex_next(states, 1), MIF_TOK_NO_MATCH);
    EXPECT_EQ(mif_src_error(src_).code, MIF_ERR_LEXICAL);
    EXPECT_EQ(mif_lex_next(nullptr, 0), MIF_TOK_NO_MATCH);
    EXPECT_EQ(mif_lex_next(states, 0), MIF_KW_POINT);
    open("  ");
    EXPECT_EQ(mif_lex_next(states, -1), MIF_TOK_EOF);
    mif_lex_states_free(states);
}

TEST_F(Lexer, ScannerErrorIsKept) {
    open("?");
    EXPECT_EQ(mif_lex_next_candidates(kAll), MIF_TOK_NO_MATCH);
    mif_set_error(MIF_ERR_SYNTAX);
    mif_error_t e = mif_src_error(src_);
    EXPECT_EQ(e.code, MIF_ERR_LEXICAL);
    EXPECT_EQ(e.offset, 0);
    EXPECT_EQ(e.line, 1);
    EXPECT_EQ(mif_src_error(nullptr).code, 0);
}

// The pushed-back token comes back under kNumbers, which could not match it, because its stored
// code and text are returned. mif_lex_stop makes the next call give end of input with empty text,
// and push-back after end of input queues nothing.
TEST_F(Lexer, PushBackAndStop) {
    open("Point 1 Line");
    EXPECT_EQ(mif_lex_next_candidates(kAll), MIF_KW_POINT);
    EXPECT_EQ(mif_lex_next_candidates(kAll), MIF_TOK_INTEGER);
    EXPECT_EQ(mif_lex_next_candidates(kAll), MIF_KW_LINE);
    mif_lex_push_back();
    EXPECT_EQ(mif_lex_next_candidates(kNumbers), MIF_KW_LINE); // not scanned again
    EXPECT_STREQ(mif_lex_text(), "Line");
    mif_lex_stop();
    EXPECT_EQ(mif_lex_next_candidates(kAll), MIF_TOK_EOF);
    EXPECT_STREQ(mif_lex_text(), "");
    EXPECT_EQ(mif_lex_next_candidates(kAll), MIF_TOK_EOF); // end of input
    mif_lex_push_back();                                   // last was 0: nothing queued
    EXPECT_EQ(mif_lex_next_candidates(kAll), MIF_TOK_EOF);
    EXPECT_EQ(mif_src_error(src_).code, MIF_ERR_NONE);
}

// Level 0 with count "0" gives the end-list token at once, with empty text, and consumes nothing.
// So level 3 with count "2" still reads 1 and 2 before ending, and level 10 with "-4" allows the
// one item 3, after which the input is exhausted.
TEST_F(Lexer, CountedLists) {
    open("1 2 3");
    mif_count_start("0", 0);
    mif_count_begin(0);
    EXPECT_EQ(mif_lex_next_candidates(kNumbers), MIF_TOK_END_LIST);
    EXPECT_STREQ(mif_lex_text(), "");

    mif_count_start("2", 3);
    mif_count_begin(3);
    EXPECT_EQ(mif_lex_next_candidates(kNumbers), MIF_TOK_INTEGER);
    mif_count_step(3);
    EXPECT_EQ(mif_lex_next_candidates(kNumbers), MIF_TOK_INTEGER);
    mif_count_step(3);
    EXPECT_EQ(mif_lex_next_candidates(kNumbers), MIF_TOK_END_LIST);

    mif_count_start("-4", 10); // one item
    mif_count_begin(10);
    EXPECT_EQ(mif_lex_next_candidates(kNumbers), MIF_TOK_INTEGER);
    EXPECT_STREQ(mif_lex_text(), "3");
    mif_count_step(10);
    EXPECT_EQ(mif_lex_next_candidates(kNumbers), MIF_TOK_END_LIST);
    EXPECT_EQ(mif_lex_next_candidates(kNumbers), MIF_TOK_EOF);
}

// Levels 11, -1 and MIF_COUNT_LEVELS lie outside the allowed range. Each adds one message to the
// log instead of stopping, and the integer still reads afterwards. The log is then dumped into a
// temporary file and searched for the expected texts.
TEST_F(Lexer, CountLevelOutOfRangeOnlyWarns) {
    open("1");
    int before = F_MessageCount();
    mif_count_start("1", 11);
    mif_count_begin(-1);
    mif_count_step(MIF_COUNT_LEVELS);
    EXPECT_EQ(F_MessageCount(), before + 3);
    EXPECT_EQ(mif_lex_next_candidates(kNumbers), MIF_TOK_INTEGER);

    FILE* out = tmpfile();
    F_SetOutput(out);
    F_DumpMessages(0);
    F_SetOutput(nullptr);
    std::string text(4096, '\0');
    rewind(out);
    text.resize(fread(&text[0], 1, text.size(), out));
    fclose(out);
    for (const char* want : {"ZEV.2001", "ZEV.2003", "ZEV.2002", "Invalid loop nesting."}) {
        SCOPED_TRACE(want);
        EXPECT_NE(text.find(want), std::string::npos) << text;
    }
}

// Generated token stream: each token with the position and line after it.
struct expected_token {
    int code;
    std::string text;
    long end;
    long line;
};

// A fixed seed makes the 6000 tokens repeatable. Each separator and raw text is appended in turn,
// and the token's end offset and line are taken after it.
std::string stream_input(std::vector<expected_token>* tokens) {
    std::mt19937 rng(7);
    const char* seps[] = {" ", "\n", "\r\n", "\t", "  \n ", ""};
    const char* words[] = {"Pline", "REGION", "center", "abc", "x_y-z", "NAME12"};
    std::string in;
    long line = 1;
    for (int i = 0; i < 6000; ++i) {
        int kind = static_cast<int>(rng() % 5);
        expected_token t;
        std::string raw;
        switch (kind) {
        case 0:
            t.code = MIF_TOK_WORD;
            raw = t.text = words[rng() % 6];
            break;
        case 1:
            t.code = MIF_TOK_REAL_FRACTION;
            raw = t.text = std::to_string(rng() % 100000) + "." + std::to_string(rng() % 1000);
            break;
        case 2:
            t.code = MIF_TOK_INTEGER;
            raw = t.text = "-" + std::to_string(rng() % 1000000);
            break;
        case 3:
            t.code = MIF_TOK_STRING;
            // The text is q, a quote, a line end and a digit. The raw form doubles the quote and
            // adds outer quotes, so for digit 4 it is a quote, q, two quotes, a line end, 4 and a
            // closing quote.
            t.text = "q\"\n" + std::to_string(rng() % 10);
            raw = "\"q\"\"\n" + t.text.substr(3) + "\"";
            break;
        default:
            t.code = MIF_TOK_COMMA;
            raw = t.text = ",";
            break;
        }
        std::string sep = seps[rng() % 6];
        // Only a comma may touch the token before it; without a blank, two words, or a word and a
        // number, would read as one token.
        if (sep.empty() && kind != 4) sep = " ";
        in += sep;
        in += raw;
        // Only "\n" is counted, so a CR LF separator adds one line, as the lexer counts it.
        for (char c : sep + raw)
            if (c == '\n') ++line;
        t.end = static_cast<long>(in.size());
        t.line = line;
        tokens->push_back(t);
    }
    return in;
}

// Each window half lexes the same input and must give the same codes, texts, end offsets and
// lines. End offsets are checked both through the source fields and through mif_lex_token_end. The
// appended NUL makes the last call fail at offset in.size() - 1, which is two lines after the last
// token because of the two added line ends.
TEST_F(Lexer, WindowSizesGiveTheSameStream) {
    std::vector<expected_token> tokens;
    std::string in = stream_input(&tokens);
    in += "\n\n ";
    in += '\0';
    const int codes[] = {11, 12, 13, 15, 16, 17, 18, 19, 14, 0};
    for (int half : {16, 17, 64, 1000, 10240}) {
        SCOPED_TRACE(half);
        mif_lex_set_window_half(half);
        open(in);
        for (size_t i = 0; i < tokens.size(); ++i) {
            const expected_token& t = tokens[i];
            int code = mif_lex_next_candidates(codes);
            ASSERT_EQ(code, t.code) << "token " << i;
            ASSERT_EQ(std::string(mif_lex_text(), mif_lex_text_length()), t.text) << "token " << i;
            ASSERT_EQ(position(src_), t.end) << "token " << i;
            ASSERT_EQ(mif_lex_token_end(), t.end) << "token " << i;
            ASSERT_EQ(line_of(src_), t.line) << "token " << i;
        }
        EXPECT_EQ(mif_lex_next_candidates(codes), MIF_TOK_NO_MATCH);
        mif_error_t e = mif_src_error(src_);
        EXPECT_EQ(e.offset, static_cast<long>(in.size()) - 1);
        EXPECT_EQ(e.line, tokens.back().line + 2);
    }
}

// Words and numbers must be decided within the window; a quoted string may
// run past it (the window grows for it).
TEST_F(Lexer, TokensLongerThanTheWindowFail) {
    // With a half of 16, a word or number needs its end seen within the window. A 16-byte word
    // followed by a blank fails, while 15 bytes plus a blank, or 16 bytes that end the file, pass.
    // Strings may run longer, but a final doubled quote is an escaped quote, so that string never
    // closes.
    mif_lex_set_window_half(16);
    const std::string x40(40, 'x');
    const struct {
        std::string input;
        const int* codes;
        std::string want;
    } rows[] = {
        {std::string(15, 'a') + " b", kWord, "14:aaaaaaaaaaaaaaa 14:b 0"},
        {"b " + std::string(16, 'a') + " b", kWord, "14:b 257@2:1"},
        {std::string(16, 'a'), kWord, "14:aaaaaaaaaaaaaaaa 0"}, // ends the file
        {std::string(16, '1'), kNumbers, "19:1111111111111111 0"},
        {std::string(16, '1') + " ", kNumbers, "257@0:1"},
        {"1 " + std::string(40, '2'), kNumbers, "19:1 257@2:1"},
        {"\"" + std::string(14, 'x') + "\"", kString, "15:xxxxxxxxxxxxxx 0"},
        {"\"" + std::string(13, 'x') + "\" ", kString, "15:xxxxxxxxxxxxx 0"},
        {"\"" + std::string(14, 'x') + "\" ", kString, "15:xxxxxxxxxxxxxx 0"},
        {"\"" + std::string(14, 'x') + "\"\"", kString, "257@0:1"}, // never closes
        {"\"" + x40 + "\"\"y\" \"z\"", kString, "15:" + x40 + "\"y 15:z 0"},
        {"\"" + x40 + "\n" + x40 + x40 + "\"", kString, "15:" + x40 + "\n" + x40 + x40 + " 0"},
        {"\"" + x40 + "\0\"", kString, "257@0:1"}, // a NUL byte is no part of a string
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.input);
        open(r.input);
        EXPECT_EQ(dump(r.codes), r.want);
    }
}

TEST_F(Lexer, ErrorPositionAfterTheWindowMoved) {
    std::string in;
    for (int i = 0; i < 30000; ++i) in += i % 2 ? "1 2\r\n" : "1 2\n";
    const long offset = static_cast<long>(in.size()) + 1;
    in += " Multipoint 1 2\n";
    open(in);
    int n = 0;
    int code;
    while ((code = mif_lex_next_candidates(kAll)) == MIF_TOK_INTEGER) ++n;
    EXPECT_EQ(n, 60000);
    ASSERT_EQ(code, MIF_TOK_NO_MATCH);
    mif_error_t e = mif_src_error(src_);
    EXPECT_EQ(e.offset, offset);
    EXPECT_EQ(e.line, 30001);

    // A word far longer than the window, after the window has moved.
    in = std::string(50000, ' ') + "x\n" + std::string(MIF_WINDOW_HALF + 5, 'w') + "\n";
    open(in);
    EXPECT_EQ(dump(kWord), "14:x 257@50002:2");
}

// The number classes agree with their expressions run by the regex engine.
TEST_F(Lexer, NumberClassesMatchTheirExpressions) {
    const struct {
        int code;
        const char* pattern;
    } classes[] = {
        {16, "^[+-]?[0-9]*\\.[0-9]+([Ee][+-]?[0-9]+)?"},
        {17, "^[+-]?[0-9]+\\.[0-9]*([Ee][+-]?[0-9]+)?"},
        {18, "^[+-]?[0-9]+[Ee][+-]?[0-9]+"},
        {19, "^[+-]?[0-9]+"},
    };
    mif_lex_set_window_half(16);
    std::mt19937 rng(99);
    const char alphabet[] = "+-.0123456789eE x,";
    int compared = 0;
    for (int i = 0; i < 6000; ++i) {
        std::string s;
        int len = 1 + static_cast<int>(rng() % 10);
        for (int k = 0; k < len; ++k) s += alphabet[rng() % (sizeof alphabet - 1)];
        // Leading blanks are cut for the regex because the lexer skips them; an all-blank string
        // is skipped.
        std::string rest = s.substr(std::min(s.find_first_not_of(' '), s.size()));
        if (rest.empty()) continue;
        for (const auto& c : classes) {
            SCOPED_TRACE(s + " / " + std::to_string(c.code));
            RE_Program* re = RE_Compile(c.pattern, static_cast<const char*>(nullptr));
            ASSERT_NE(re, nullptr);
            std::string want = "257";
            // startp[0] and endp[0] bound the match, which must equal the token text. No match
            // means the lexer must fail too.
            if (RE_Exec(re, rest.c_str()) != 0)
                want = std::to_string(c.code) + ":" + std::string(re->startp[0], re->endp[0]);
            open(s);
            const int codes[] = {c.code, 0};
            int code = mif_lex_next_candidates(codes);
            std::string got = code == MIF_TOK_NO_MATCH
                                  ? "257"
                                  : std::to_string(code) + ":" +
                                        std::string(mif_lex_text(), mif_lex_text_length());
            EXPECT_EQ(got, want);
            ++compared;
        }
    }
    // 6000 strings times four classes bound this count at 24000, so passing shows that few
    // all-blank strings were skipped.
    EXPECT_GT(compared, 20000);
}

// mif_open refuses a null, empty or missing path, and mif_open_stream refuses a null stream. A
// second mif_lex_init changes nothing. mif_lex_shutdown returns 1 each time and clears the token
// text, and after init the source must be selected again. With no source selected, the next call
// gives end of input and mif_set_error is ignored.
TEST_F(Lexer, OpenAndLifecycle) {
    EXPECT_EQ(mif_open(nullptr), nullptr);
    EXPECT_EQ(mif_open(""), nullptr);
    EXPECT_EQ(mif_open("/nonexistent/dir/x.mif"), nullptr);
    EXPECT_EQ(mif_open_stream(nullptr, "x"), nullptr);
    mif_close(nullptr);

    open("Point");
    mif_lex_init(); // again: nothing changes
    EXPECT_EQ(mif_lex_shutdown(0), 1);
    EXPECT_EQ(mif_lex_shutdown(0), 1); // idempotent
    EXPECT_STREQ(mif_lex_text(), "");
    mif_lex_init();
    mif_lex_select(src_);
    EXPECT_EQ(mif_lex_next_candidates(kAll), MIF_KW_POINT);
    EXPECT_STREQ(mif_lex_text(), "Point");

    mif_lex_select(nullptr);
    EXPECT_EQ(mif_lex_next_candidates(kAll), MIF_TOK_EOF);
    mif_set_error(MIF_ERR_SYNTAX); // no source: ignored
    mif_lex_select(src_);
    EXPECT_EQ(mif_lex_current(), src_);
}

} // namespace
