/*
 * Tests the code-page helpers. They check how a codeset name maps to one of four groups, how each
 * group splits bytes into characters forwards and backwards, and how null and empty texts behave.
 * They also check that case-insensitive comparison folds only ASCII letters outside multibyte
 * characters, and that the active code page follows the LC_CTYPE locale. Each table-driven test
 * runs its cases under SCOPED_TRACE, so a failure names its case, and code pages are compared as
 * names so that mismatches print readably.
 */
#include "platform/codepage.h"

#include "locale_guard.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace cp = mifdriver::platform;
using cp::CodePage;

namespace {

// Splits s into the byte lengths CharLength reports, stepping by each length until it returns zero
// or less at the terminator. For the first UTF-8 case the steps are 1, 3, 3 and 1.
std::vector<int> lengths(CodePage page, const char* s) {
    std::vector<int> out;
    for (int n; (n = cp::CharLength(page, s)) > 0; s += n) out.push_back(n);
    return out;
}

// Gives the enumerator's name so EXPECT_STREQ can compare and print code pages; a value outside
// the four cases gives "?".
const char* name_of(CodePage page) {
    switch (page) {
    case CodePage::Utf8:
        return "Utf8";
    case CodePage::DoubleByte:
        return "DoubleByte";
    case CodePage::ShiftJis:
        return "ShiftJis";
    case CodePage::SingleByte:
        return "SingleByte";
    }
    return "?";
}

TEST(CodePage, CodesetNamesFallInTheirGroups) {
    const struct {
        const char* codeset;
        CodePage expected;
    } cases[] = {
        {nullptr, CodePage::Utf8},
        {"", CodePage::Utf8},
        {"UTF-8", CodePage::Utf8},
        {"utf8", CodePage::Utf8},
        {"ANSI_X3.4-1968", CodePage::Utf8},
        {"GBK", CodePage::DoubleByte},
        {"GB18030", CodePage::DoubleByte},
        {"gb2312", CodePage::DoubleByte},
        {"BIG5-HKSCS", CodePage::DoubleByte},
        {"SHIFT_JIS", CodePage::ShiftJis},
        {"SJIS", CodePage::ShiftJis},
        {"CP932", CodePage::ShiftJis},
        {"ISO-8859-1", CodePage::SingleByte},
        {"KOI8-R", CodePage::SingleByte},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codeset != nullptr ? c.codeset : "(null)");
        // A null codeset, an empty one and the plain ASCII codeset all land in the UTF-8 group, as
        // the first cases expect.
        EXPECT_STREQ(name_of(cp::CodePageOfCodeset(c.codeset)), name_of(c.expected));
    }
}

TEST(CodePage, CharactersSplitByCodePage) {
    const struct {
        CodePage page;
        const char* text;
        std::vector<int> expected;
    } cases[] = {
        // 道路 in UTF-8, e with acute, an emoji, ASCII around them.
        {CodePage::Utf8,
         "a\xE9\x81\x93\xE8\xB7\xAF"
         "b",
         {1, 3, 3, 1}},
        {CodePage::Utf8, "\xC3\xA9\xF0\x9F\x98\x80", {2, 4}},
        // Broken sequences count byte by byte.
        {CodePage::Utf8, "\xC3", {1}},
        {CodePage::Utf8,
         "\xE9\x81"
         "A",
         {1, 1, 1}},
        {CodePage::Utf8, "\xC0\xAF", {1, 1}},        // overlong
        {CodePage::Utf8, "\xED\xA0\x80", {1, 1, 1}}, // surrogate
        {CodePage::Utf8, "\x80\xBF", {1, 1}},        // stray continuation bytes
        // 道路 in GBK; a trail byte in the ASCII range; the GB18030 four-byte form.
        {CodePage::DoubleByte, "\xB5\xC0\xC2\xB7", {2, 2}},
        {CodePage::DoubleByte, "\x81\x41z", {2, 1}},
        {CodePage::DoubleByte, "\x81\x30\x81\x30", {4}},
        {CodePage::DoubleByte, "\x81", {1}},
        {CodePage::DoubleByte, "\x81 ", {1, 1}},
        // Shift-JIS: 道 (trail byte 0xB9), a trail byte 0x5C, katakana single bytes.
        {CodePage::ShiftJis, "\x93\xB9\x81\x5C", {2, 2}},
        {CodePage::ShiftJis, "\xB1\xB2", {1, 1}},
        {CodePage::ShiftJis, "\xE0", {1}},
        {CodePage::SingleByte, "\xC3\xA9\xB5\xC0", {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name_of(c.page)) + " " + c.text);
        EXPECT_EQ(lengths(c.page, c.text), c.expected);
        // CharCount must agree with the forward split, so it counts one per character, and one per
        // byte of a broken sequence.
        EXPECT_EQ(cp::CharCount(c.page, c.text), c.expected.size());
        // Stepping back visits the same character starts.
        const char* start = c.text;
        const char* end = start + std::string(start).size();
        std::vector<int> backwards;
        // Walks from the terminator back to the start with PrevChar and puts each step's length at
        // the front, so the vector ends up in forward order. For the case expecting {2, 4}, the
        // first step back covers 4 bytes and the second covers 2.
        for (const char* s = end; s > start;) {
            const char* prev = cp::PrevChar(c.page, start, s);
            backwards.insert(backwards.begin(), static_cast<int>(s - prev));
            s = prev;
        }
        EXPECT_EQ(backwards, c.expected);
    }
}

TEST(CodePage, NullAndEmptyTexts) {
    // A null text behaves like an empty one: no character, a count of zero, and a null text
    // compares equal to "".
    EXPECT_EQ(cp::CharLength(CodePage::Utf8, nullptr), 0);
    EXPECT_EQ(cp::CharLength(CodePage::Utf8, ""), 0);
    EXPECT_EQ(cp::CharCount(CodePage::DoubleByte, nullptr), 0u);
    const char* empty = "";
    // At the terminator, NextChar and PrevChar stay in place instead of moving past either end of
    // the text.
    EXPECT_EQ(cp::NextChar(CodePage::Utf8, empty), empty);
    EXPECT_EQ(cp::PrevChar(CodePage::Utf8, empty, empty), empty);
    EXPECT_EQ(cp::CompareNoCase(CodePage::Utf8, nullptr, ""), 0);
}

TEST(CodePage, CaseFoldingTouchesAsciiLettersOnly) {
    const struct {
        CodePage page;
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {CodePage::Utf8, "Roads", "rOADS", 0},
        {CodePage::Utf8, "abc", "abd", -1},
        {CodePage::Utf8, "ab", "abc", -1},
        {CodePage::Utf8, "\xE9\x81\x93", "\xE9\x81\x93", 0},
        {CodePage::Utf8, "\xC3\x89", "\xC3\xA9", -1}, // no folding beyond ASCII
        // The trail byte 0x41 ('A') of a double-byte character is not a letter.
        {CodePage::DoubleByte, "\x81\x41", "\x81\x61", -1},
        {CodePage::SingleByte, "\x81\x41", "\x81\x61", 0},
        {CodePage::ShiftJis, "x\x83\x41", "X\x83\x41", 0},
        {CodePage::ShiftJis, "\x83\x41", "\x83\x61", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name_of(c.page)) + " " + c.a + " / " + c.b);
        int r = cp::CompareNoCase(c.page, c.a, c.b);
        // Only the sign of CompareNoCase matters, so it is reduced to -1, 0 or 1; swapping the
        // operands must flip it.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        int back = cp::CompareNoCase(c.page, c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

TEST(CodePage, ByteClassTests) {
    EXPECT_TRUE(cp::IsLetterOrDigit(CodePage::Utf8, "a"));
    EXPECT_TRUE(cp::IsLetterOrDigit(CodePage::Utf8, "7"));
    EXPECT_FALSE(cp::IsLetterOrDigit(CodePage::Utf8, "_"));
    EXPECT_FALSE(cp::IsLetterOrDigit(CodePage::Utf8, "\xC3\xA9"));
    EXPECT_FALSE(cp::IsLetterOrDigit(CodePage::SingleByte, "\xE9"));
    // 0x81 opens a double-byte character while 0x80 does not. In Shift-JIS, 0xE0 leads while 0xB1
    // does not, and the single-byte page treats no byte as a lead byte.
    EXPECT_TRUE(cp::IsLeadByte(CodePage::DoubleByte, 0x81));
    EXPECT_FALSE(cp::IsLeadByte(CodePage::DoubleByte, 0x80));
    EXPECT_TRUE(cp::IsLeadByte(CodePage::ShiftJis, 0xE0));
    EXPECT_FALSE(cp::IsLeadByte(CodePage::ShiftJis, 0xB1));
    EXPECT_FALSE(cp::IsLeadByte(CodePage::SingleByte, 0xE0));
    // The cases take 0xA1 and 0xDF as single-byte katakana in Shift-JIS, but not 0xE0; no other
    // page has single-byte katakana, so 0xB1 under DoubleByte is false.
    EXPECT_TRUE(cp::IsSingleByteKatakana(CodePage::ShiftJis, 0xA1));
    EXPECT_TRUE(cp::IsSingleByteKatakana(CodePage::ShiftJis, 0xDF));
    EXPECT_FALSE(cp::IsSingleByteKatakana(CodePage::ShiftJis, 0xE0));
    EXPECT_FALSE(cp::IsSingleByteKatakana(CodePage::DoubleByte, 0xB1));
}

TEST(CodePage, ActiveCodePageFollowsTheCtypeLocale) {
    const struct {
        const char* locale;
        CodePage expected;
    } cases[] = {
        {"C", CodePage::Utf8},
        {"C.UTF-8", CodePage::Utf8},
        {"zh_CN.GBK", CodePage::DoubleByte},
        {"ja_JP.SJIS", CodePage::ShiftJis},
        {"en_US.ISO-8859-1", CodePage::SingleByte},
    };
    int tried = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        CtypeLocale locale(c.locale);
        // CtypeLocale switches LC_CTYPE for the loop body; a locale the host lacks reports !ok(),
        // and its case is skipped instead of failed.
        if (!locale.ok()) continue;
        ++tried;
        EXPECT_STREQ(name_of(cp::ActiveCodePage()), name_of(c.expected));
    }
    EXPECT_GE(tried, 1); // "C" is always there
}

} // namespace
