// Internal header: multibyte text services of the process's narrow code page.
//
// Column and layer names are narrow text in the host's code page. Comparing
// them without regard to case, or replacing the characters that cannot stand
// in a column name, must step over whole characters: the trail byte of a
// double-byte character may look like an ASCII letter, a quote or a blank.
//
// The code page follows the codeset of the current LC_CTYPE locale
// (nl_langinfo(CODESET)), looked up by ActiveCodePage() on each call, so a
// host that switches locales is followed; callers look it up once per
// operation and pass it on. The codesets fall in four groups:
// - UTF-8. The plain "C"/POSIX codeset (ANSI_X3.4-1968, ASCII) counts as
//   UTF-8 too, since narrow text on Linux is UTF-8 unless the host says
//   otherwise. A well-formed sequence of 2 to 4 bytes (no overlong forms, no
//   surrogates, nothing above U+10FFFF) is one multibyte character; any other
//   byte above 127 is a single byte of its own.
// - Double-byte: GBK, GB18030, GB2312/EUC-CN, CP936, BIG5, BIG5-HKSCS, EUC-KR,
//   CP949. A lead byte 0x81-0xFE followed by a trail byte 0x40-0x7E or
//   0x80-0xFE is one character; so is the four-byte GB18030 form (lead,
//   0x30-0x39, lead, 0x30-0x39).
// - Shift-JIS (SHIFT_JIS, SJIS, CP932, WINDOWS-31J): lead bytes 0x81-0x9F and
//   0xE0-0xFC followed by a trail byte 0x40-0x7E or 0x80-0xFC; the bytes
//   0xA1-0xDF are single-byte katakana.
// - Every other codeset (ISO-8859-x and the like): one byte, one character.
// A lead byte whose trail byte is missing or out of range is a single byte.
// Case folding touches ASCII letters only, in every code page, so the trail
// bytes of multibyte characters are never folded.
//
// No function allocates or throws; a null text counts as empty.
#ifndef MIFDRIVER_PLATFORM_CODEPAGE_H
#define MIFDRIVER_PLATFORM_CODEPAGE_H

#include <cstddef>

namespace mifdriver::platform {

enum class CodePage {
    Utf8,       // UTF-8, and the plain C/POSIX codeset
    DoubleByte, // GBK and the other lead/trail-byte code pages
    ShiftJis,   // double-byte characters and single-byte katakana
    SingleByte, // one byte per character
};

// The group of a codeset name as nl_langinfo(CODESET) gives it; compared
// without regard to case, '-' and '_'. Null or empty: Utf8.
CodePage CodePageOfCodeset(const char* codeset);
// The group of the current LC_CTYPE codeset, looked up now.
CodePage ActiveCodePage();

// Bytes of the character that starts at s: 1 to 4, 0 at the terminator.
int CharLength(CodePage cp, const char* s);
// The character after the one at s; s itself at the terminator.
const char* NextChar(CodePage cp, const char* s);
// The start of the character before s within the text that starts at start;
// start when s <= start. Scans from start, since lead and trail bytes cannot
// be told apart going backwards.
const char* PrevChar(CodePage cp, const char* start, const char* s);
// Characters of the text.
size_t CharCount(CodePage cp, const char* s);
// Compares character by character, ASCII letters without regard to case,
// everything else byte by byte: < 0, 0 or > 0.
int CompareNoCase(CodePage cp, const char* a, const char* b);
// The character at s is a single-byte ASCII letter or digit.
bool IsLetterOrDigit(CodePage cp, const char* s);
// The character at s is one byte above 127 that the LC_CTYPE locale
// classifies as a letter (isalpha): a Cyrillic or accented Latin letter of a
// single-byte code page.
bool IsSingleByteLetter(CodePage cp, const char* s);
// c may start a multibyte character of the code page (whether it does
// depends on the bytes after it, see CharLength).
bool IsLeadByte(CodePage cp, unsigned char c);
// c is a single-byte katakana character (Shift-JIS 0xA1-0xDF only).
bool IsSingleByteKatakana(CodePage cp, unsigned char c);

} // namespace mifdriver::platform

#endif
