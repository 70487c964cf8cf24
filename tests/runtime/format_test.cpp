// The formatting routine and F_Printf.
#include "runtime/zev.h"
#include "runtime_output.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs zev_recover after every test, including tests whose conversions ended in a zev_stop, so the
// next test starts from a recovered runtime.
class FormatTest : public ::testing::Test {
  protected:
    void TearDown() override { zev_recover(); }
};

// Hands F_Format no target string, so the dynamic string it returns is owned here: its text is
// copied and then released with F_DStrFree.
std::string format(const char* f, ...) {
    va_list args;
    va_start(args, f);
    zev_dstr_t* ds = F_Format(nullptr, f, args);
    va_end(args);
    // Copies by ds->length rather than up to a NUL, so the result is exactly the length F_Format
    // recorded.
    std::string text(ds->text, static_cast<size_t>(ds->length));
    F_DStrFree(ds);
    return text;
}

// At 300 characters, this argument makes the cases below produce output hundreds of characters
// long, as do %300d and %.400f.
const std::string kLong(300, 'w');

// Every call in the table runs when the array is built; the loop only compares the results. A
// negative width taken from "*" left-justifies, so -4 with 7 gives "7   |". %u of -1 gives
// 4294967295 because an unsigned int here is 32 bits.
TEST_F(FormatTest, Directives) {
    const struct {
        std::string got;
        std::string expected;
    } cases[] = {
        {format("%5.2f", 3.14159), " 3.14"},
        {format("%s", static_cast<const char*>(nullptr)), "(null)"},
        {format("100%%"), "100%"},
        {format("%%d"), "%d"},
        {format("plain text"), "plain text"},
        {format("%*d", 5, 42), "   42"},
        {format("%*d|", -4, 7), "7   |"},
        {format("%.*f", 3, 2.5), "2.500"},
        {format("%*.*f", 8, 2, 3.14159), "    3.14"},
        {format("%-5s|", "ab"), "ab   |"},
        {format("%5s|", "ab"), "   ab|"},
        {format("%.3s", "abcdef"), "abc"},
        {format("%x %X %#o", 255, 255, 8), "ff FF 010"},
        {format("%u", -1), "4294967295"},
        {format("%d", INT_MIN), "-2147483648"},
        {format("%05d %+d % d", 42, 5, 5), "00042 +5  5"},
        {format("%ld", 42), "42"},
        {format("%c%3c", 'A', 'b'), "A  b"},
        {format("%e", 12345.678), "1.234568e+04"},
        {format("%E", 0.5), "5.000000E-01"},
        {format("%g %G", 0.0001, 1e-10), "0.0001 1E-10"},
        {format("%f", -0.125), "-0.125000"},
        {format("%s", kLong.c_str()), kLong},
        {format("<%s|%s>", kLong.c_str(), kLong.c_str()), "<" + kLong + "|" + kLong + ">"},
        {format("%300d", 1), std::string(299, ' ') + "1"},
        {format("%.400f", 1.0), "1." + std::string(400, '0')},
    };
    // SCOPED_TRACE puts the case index and its expected text into any failure message.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].expected);
        EXPECT_EQ(cases[i].got, cases[i].expected);
    }
}

// When given an existing string, F_Format must return that same string rather than a new one.
void format_into(zev_dstr_t* ds, const char* f, ...) {
    va_list args;
    va_start(args, f);
    EXPECT_EQ(F_Format(ds, f, args), ds);
    va_end(args);
}

// "old text" is replaced, not appended to: formatting 7 leaves text "7" and length 1.
TEST_F(FormatTest, ReusesAGivenString) {
    zev_dstr_t* ds = F_DStrCreate(0);
    F_DStrAssign(ds, "old text");
    format_into(ds, "%d", 7);
    EXPECT_STREQ(ds->text, "7");
    EXPECT_EQ(ds->length, 1);
    F_DStrFree(ds);
}

// Builds the three-line fatal report for a stop number and its text, e.g. 1401 with "FATAL
// TROUBLE".
std::string fatal_report(int number, const char* text) {
    return "\n<unknown>: ZEV." + std::to_string(number) +
           " SYSTEM SERVICES INCONSISTENCY.\n<unknown>: " + text +
           " -- UNSAFE STATE -- SHUTTING DOWN.\n"
           "<unknown>: PLEASE REPORT THESE EVENTS TO YOUR \"<unknown>\" CONTACT.\n";
}

// Each bad directive first prints a ZEV.1301 message that shows the offending conversion
// character, or nothing when the format ends inside a directive ("tail %", "%-5"). It then prints
// the 1401 fatal report and throws a zev_stop numbered ZEV_MSG_FATAL_TROUBLE. "%5.2i" and "%5%"
// count as unknown here.
TEST_F(FormatTest, UnknownConversionIsFatal) {
    const struct {
        const char* format;
        const char* shown;
    } cases[] = {{"abc %q", "q"}, {"%5.2i", "i"}, {"%5%", "%"}, {"tail %", ""}, {"%-5", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // A fresh capture for each case keeps each expected text limited to that one case.
        output_capture out;
        try {
            format(c.format, 1, 2);
            ADD_FAILURE() << "returned";
        } catch (const zev_stop& stop) {
            EXPECT_EQ(stop.number, ZEV_MSG_FATAL_TROUBLE);
        }
        EXPECT_EQ(out.text(), std::string("\n<unknown>: ZEV.1301, Unknown format <") + c.shown +
                                  "> in \"" + c.format +
                                  "\".\n"
                                  "           Consult your \"<unknown>\" contact if you require "
                                  "further help.\n" +
                                  fatal_report(1401, "FATAL TROUBLE") + "\n");
        // The fixture recovers only at TearDown, so each case recovers here before the next case
        // stops again.
        zev_recover();
    }
}

// The 100 "line N," pieces make the text far longer than 128 characters, so it is written in
// several chunks. "%.1f" of 0.25 gives "0.2".
TEST_F(FormatTest, PrintfWritesTheFormattedText) {
    output_capture out;
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + ",";
    F_Printf("%s|%d|%.1f", text.c_str(), 12, 0.25);
    EXPECT_EQ(out.text(), text + "|12|0.2");
}

// Each chunk of 128 characters is written with "%.128s", so a NUL byte hides
// the rest of its own chunk only.
TEST_F(FormatTest, PrintfWritesChunksOf128) {
    output_capture out;
    // This is 200 characters: 9 a's, a NUL and 190 b's. The first chunk holds the a's, the NUL and
    // 118 b's, but prints only the 9 a's. The second chunk prints the last 72 b's, which is 200
    // minus 128.
    F_Printf("%s%c%s", std::string(9, 'a').c_str(), 0, std::string(190, 'b').c_str());
    EXPECT_EQ(out.text(), std::string(9, 'a') + std::string(200 - 128, 'b'));
}

TEST_F(FormatTest, PrintfUnknownConversionWritesNothingOfItsText) {
    output_capture out;
    // The text "visible? " is never written. Output starts with the 1301 message, as the rfind at
    // offset 0 checks.
    EXPECT_THROW(F_Printf("visible? %y"), zev_stop);
    EXPECT_EQ(out.text().rfind("\n<unknown>: ZEV.1301, Unknown format <y>", 0), 0u);
}

// Host applications may run with a locale whose decimal point is a comma.
TEST_F(FormatTest, NumbersIgnoreTheProcessLocale) {
    // The test takes the first of these locale names that setlocale accepts.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8",  "de_DE",      "fr_FR.UTF-8",
                           "fr_FR.utf8",  "nl_NL.UTF-8", "ru_RU.UTF-8"};
    const char* found = nullptr;
    for (const char* name : names) {
        if (setlocale(LC_ALL, name)) {
            found = name;
            break;
        }
    }
    if (!found) GTEST_SKIP() << "no decimal-comma locale installed";
    char native[32];
    // Checks that the C library itself now prints a comma, which proves the locale switch took
    // effect.
    snprintf(native, sizeof native, "%.1f", 0.5);
    EXPECT_STREQ(native, "0,5") << found;
    EXPECT_EQ(format("%.2f %g %e", 3.5, 0.25, 1.5), "3.50 0.25 1.500000e+00");
    // Restores the "C" locale so that later tests format under the default.
    setlocale(LC_ALL, "C");
}

} // namespace
