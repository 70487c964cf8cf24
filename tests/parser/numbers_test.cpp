/*
 * Checks the runtime's number readers against the C library. F_Atoi is held to a table of expected
 * ints, including clamping to INT_MIN and INT_MAX outside the int range. F_Atof and F_AtofN are
 * compared bit for bit with strtod_l in the C locale, over fixed edge cases and 40000 seeded
 * random texts. Further tests show that F_AtofN reads no more than its byte count, and that both
 * double readers keep '.' as the decimal point after the process locale switches to one that
 * writes a comma.
 */
#include "runtime/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Reference parse with strtod_l and an explicit C locale, so the expected value never depends on
// the process locale that IgnoresDecimalCommaLocale changes. The locale object is created on the
// first call and reused by every later one.
double c_strtod(const std::string& s) {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(s.c_str(), nullptr, c);
}

// Same value, bit for bit; NaNs need only agree in sign.
::testing::AssertionResult same_double(const std::string& text, double got, double want) {
    // This check comes before memcmp because memcmp compares every bit, so two NaNs with different
    // payload bits would fail there.
    if (std::isnan(want) && std::isnan(got) && std::signbit(want) == std::signbit(got))
        return ::testing::AssertionSuccess();
    // Comparing bytes rather than using == tells -0.0 from 0.0, so a reader that loses the sign of
    // "-0" or "-1e-400" fails here.
    if (memcmp(&got, &want, sizeof got) == 0) return ::testing::AssertionSuccess();
    // The message quotes the input text, so a failing random case can be found in the log.
    return ::testing::AssertionFailure() << "\"" << text << "\": got " << got << " want " << want;
}

// The rows follow atoi: leading whitespace and one sign are skipped, and reading stops at the
// first non-digit, so "1.9" gives 1 and "- 5" gives 0. Values past the int range clamp, so
// "2147483648" gives INT_MAX and "-2147483649" gives INT_MIN.
TEST(Numbers, AtoiClampsAndFollowsAtoi) {
    const struct {
        const char* text;
        int want;
    } rows[] = {
        {"", 0},
        {"42", 42},
        {" \t\n-17xyz", -17},
        {"+8", 8},
        {"- 5", 0},
        {"abc", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
        {"0012", 12},
        {"1.9", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(F_Atoi(r.text), r.want);
    }
    // A null pointer is expected to give 0.
    EXPECT_EQ(F_Atoi(nullptr), 0);
}

// Each text goes through F_Atof and through F_AtofN with its full length, and both must equal
// strtod_l bit for bit. The fixed texts cover partial syntax, subnormal and overflow boundaries,
// hexadecimal floats, inf and nan spellings, and digit strings longer than a double can hold.
TEST(Numbers, AtofMatchesCLocaleStrtod) {
    std::vector<std::string> texts = {
        "",
        "0",
        "-0",
        "-0.0",
        "1.5",
        "  +.5",
        "1.",
        ".5e3",
        "1e5",
        "-3",
        "1e",
        "1e+",
        "+-5",
        "--5",
        ".",
        "e5",
        "\t\n\v\f\r 7",
        "1,5",
        "123456789012345678901234567890",
        "0.1000000000000000055511151231257827",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "4.9e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "1e-400",
        "-1e-400",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "1e400",
        "-1e400",
        "0x1p3",
        "0X1.8P1",
        "-0x.8",
        "0x",
        "0xg",
        "0x-1",
        "0xinf",
        "-0XNaN",
        "0x.",
        "0x.8",
        "0x1.p1",
        "  -0x1P-3x",
        "0x1p-1075",
        "0x1p1024",
        "0x1.fffffffffffffp1023",
        "inf",
        "-Infinity",
        "INFINIT",
        "nan",
        "-NaN",
        "nan(123)",
        "in",
        "9007199254740992",
        "9007199254740993",
        "-9007199254740993.5",
        "1e22",
        "1e23",
        "8.5e-23",
        "123456789012345678e-5",
        "0.000000000000000000000000000001",
        "1e99999999999999999999",
        std::string(400, '9'),
        "0." + std::string(400, '0') + "1",
    };
    // A fixed seed makes the 40000 generated texts the same on every run, so a failure can be
    // replayed.
    std::mt19937 rng(12345);
    // The alphabet holds the characters of decimal numbers plus a blank, 'x' and ','. The sizeof -
    // 1 below leaves out the terminating NUL.
    const char alphabet[] = "+-.0123456789eE x,";
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        // Lengths run from 0 to 12, so the empty text is drawn too.
        int len = static_cast<int>(rng() % 13);
        for (int k = 0; k < len; ++k) s += alphabet[rng() % (sizeof alphabet - 1)];
        texts.push_back(s);
    }
    // Texts of the number patterns with random digit counts and exponents.
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        if (rng() % 2) s += (rng() % 2) ? '-' : '+';
        // Up to 21 integer digits and 21 fraction digits go past what a double holds exactly, so
        // rounding of long mantissas is exercised.
        int ndig = static_cast<int>(rng() % 22);
        for (int k = 0; k < ndig; ++k) s += static_cast<char>('0' + rng() % 10);
        if (rng() % 2) {
            s += '.';
            int nfrac = static_cast<int>(rng() % 22);
            for (int k = 0; k < nfrac; ++k) s += static_cast<char>('0' + rng() % 10);
        }
        if (rng() % 2) {
            s += 'e';
            // With range 700 the exponent lies in [-350, 349], which reaches past the double range
            // both ways; with range 60 it lies in [-30, 29].
            int range = (rng() % 2) ? 700 : 60; // often near the exact powers of ten
            s += std::to_string(static_cast<int>(rng() % range) - range / 2);
        }
        texts.push_back(s);
    }
    for (const std::string& t : texts) {
        EXPECT_TRUE(same_double(t, F_Atof(t.c_str()), c_strtod(t)));
        // F_AtofN gets exactly the text's size, and its result must still match the parse of the
        // whole NUL-terminated text.
        EXPECT_TRUE(same_double(t, F_AtofN(t.data(), static_cast<int>(t.size())), c_strtod(t)));
    }
}

// Each n cuts the text. "1.25e3" with n 4 reads "1.25", and "1e400" with n 3 reads "1e4", giving
// 10000 rather than overflowing. An n of 0 or below reads nothing and gives 0.
TEST(Numbers, AtofNReadsOnlyNBytes) {
    const struct {
        const char* text;
        int n;
        double want;
    } rows[] = {
        {"1.25e3", 4, 1.25}, {"12345", 2, 12.0}, {"7", 0, 0.0}, {"7", -1, 0.0}, {"1e400", 3, 1e4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(F_AtofN(r.text, r.n), r.want);
    }
    // A null text gives 0 from both readers, whatever n is.
    EXPECT_EQ(F_AtofN(nullptr, 3), 0.0);
    EXPECT_EQ(F_Atof(nullptr), 0.0);
}

// setlocale changes the process-wide locale, which plain strtod follows. The readers must still
// treat '.' as the point, so "1,5" stops at the comma and gives 1.
TEST(Numbers, IgnoresDecimalCommaLocale) {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                           "de_DE",       "fr_FR",      "nl_NL.UTF-8", "ru_RU.UTF-8"};
    const char* set = nullptr;
    // The first installed name wins. If none is installed, the test is skipped rather than passing
    // without checking anything.
    for (const char* n : names)
        if ((set = setlocale(LC_ALL, n)) != nullptr) break;
    if (set == nullptr) GTEST_SKIP() << "no decimal-comma locale installed";
    EXPECT_EQ(F_Atof("1.5"), 1.5);
    EXPECT_EQ(F_Atof("1,5"), 1.0);
    EXPECT_EQ(F_AtofN("-2.25e1", 7), -22.5);
    // Overflow must still give HUGE_VAL under the changed locale.
    EXPECT_EQ(F_Atof("1e400"), HUGE_VAL);
    // Puts the C locale back so later tests in the same process parse as before.
    setlocale(LC_ALL, "C");
}

} // namespace
