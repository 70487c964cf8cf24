// Multibyte text services over the codeset of the current LC_CTYPE locale.
#include "platform/codepage.h"

#include "common/text.h"

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <langinfo.h>

namespace mifdriver::platform {

namespace {

bool in(unsigned char c, unsigned lo, unsigned hi) {
    return c >= lo && c <= hi;
}

using mifdriver::ascii_lower;

// The codeset name without '-' and '_', upper case, cut to the room given.
void normalise(const char* codeset, char* out, int room) {
    int n = 0;
    for (const char* p = codeset; *p != 0 && n < room - 1; ++p) {
        if (*p == '-' || *p == '_') continue;
        out[n++] = *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 'a' + 'A') : *p;
    }
    out[n] = 0;
}

bool same(const char* a, const char* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

// Length of a well-formed UTF-8 sequence at s, 1 for anything else.
int utf8_length(const unsigned char* s) {
    unsigned char c = s[0];
    if (c < 0xC2 || c > 0xF4) return 1; // ASCII, stray continuation, overlong lead, beyond U+10FFFF
    auto cont = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
    if (c < 0xE0) return cont(s[1]) ? 2 : 1;
    if (c < 0xF0) {
        unsigned lo = c == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        unsigned hi = c == 0xED ? 0x9F : 0xBF; // no surrogates
        return in(s[1], lo, hi) && cont(s[2]) ? 3 : 1;
    }
    unsigned lo = c == 0xF0 ? 0x90 : 0x80;
    unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
    return in(s[1], lo, hi) && cont(s[2]) && cont(s[3]) ? 4 : 1;
}

int double_byte_length(const unsigned char* s) {
    if (!in(s[0], 0x81, 0xFE)) return 1;
    if (in(s[1], 0x40, 0x7E) || in(s[1], 0x80, 0xFE)) return 2;
    // GB18030 four-byte form; the terminator fails the range tests in time.
    if (in(s[1], 0x30, 0x39) && in(s[2], 0x81, 0xFE) && in(s[3], 0x30, 0x39)) return 4;
    return 1;
}

int shift_jis_length(const unsigned char* s) {
    if (!IsLeadByte(CodePage::ShiftJis, s[0])) return 1;
    return in(s[1], 0x40, 0x7E) || in(s[1], 0x80, 0xFC) ? 2 : 1;
}

} // namespace

CodePage CodePageOfCodeset(const char* codeset) {
    if (codeset == nullptr || *codeset == 0) return CodePage::Utf8;
    char name[32];
    normalise(codeset, name, sizeof name);
    for (const char* utf8 : {"UTF8", "ANSIX3.41968", "ASCII", "USASCII", "POSIX", "C"})
        if (same(name, utf8)) return CodePage::Utf8;
    for (const char* dbcs :
         {"GBK", "GB18030", "GB2312", "EUCCN", "CP936", "BIG5", "BIG5HKSCS", "EUCKR", "CP949"})
        if (same(name, dbcs)) return CodePage::DoubleByte;
    for (const char* sjis : {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MSKANJI"})
        if (same(name, sjis)) return CodePage::ShiftJis;
    return CodePage::SingleByte;
}

CodePage ActiveCodePage() {
    // Asked for every field a table sets or writes: the last codeset's page
    // is kept per thread, and the name compared, not only its pointer.
    thread_local char lastName[32] = "";
    thread_local CodePage lastPage = CodePage::Utf8;
    thread_local bool known = false;
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr) return CodePageOfCodeset(codeset);
    if (known && std::strncmp(codeset, lastName, sizeof lastName) == 0) return lastPage;
    lastPage = CodePageOfCodeset(codeset);
    known = std::strlen(codeset) < sizeof lastName;
    if (known) std::strcpy(lastName, codeset);
    return lastPage;
}

int CharLength(CodePage cp, const char* s) {
    if (s == nullptr || *s == 0) return 0;
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    // Every multibyte test stops at the first byte out of range, and the
    // terminator is out of every range, so no test reads past it.
    switch (cp) {
    case CodePage::Utf8:
        return utf8_length(u);
    case CodePage::DoubleByte:
        return double_byte_length(u);
    case CodePage::ShiftJis:
        return shift_jis_length(u);
    case CodePage::SingleByte:
        break;
    }
    return 1;
}

const char* NextChar(CodePage cp, const char* s) {
    if (s == nullptr) return s;
    return s + CharLength(cp, s);
}

const char* PrevChar(CodePage cp, const char* start, const char* s) {
    if (start == nullptr || s <= start) return start;
    const char* p = start;
    for (;;) {
        const char* next = NextChar(cp, p);
        if (next >= s || next == p) return p;
        p = next;
    }
}

size_t CharCount(CodePage cp, const char* s) {
    size_t n = 0;
    if (s == nullptr) return 0;
    for (int len; (len = CharLength(cp, s)) > 0; s += len) ++n;
    return n;
}

int CompareNoCase(CodePage cp, const char* a, const char* b) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (;;) {
        int la = CharLength(cp, a);
        int lb = CharLength(cp, b);
        if (la == 1 && lb == 1) {
            auto ca = static_cast<unsigned char>(ascii_lower(*a));
            auto cb = static_cast<unsigned char>(ascii_lower(*b));
            if (ca != cb) return ca < cb ? -1 : 1;
        } else {
            // A multibyte character (or the terminator) against anything:
            // bytes decide, and the shorter character is a prefix.
            int n = la < lb ? la : lb;
            for (int i = 0; i < n; ++i) {
                auto ca = static_cast<unsigned char>(a[i]);
                auto cb = static_cast<unsigned char>(b[i]);
                if (ca != cb) return ca < cb ? -1 : 1;
            }
            if (la != lb) return la < lb ? -1 : 1;
            if (la == 0) return 0;
        }
        a += la;
        b += lb;
    }
}

bool IsLetterOrDigit(CodePage cp, const char* s) {
    if (CharLength(cp, s) != 1) return false;
    char c = *s;
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsSingleByteLetter(CodePage cp, const char* s) {
    auto c = static_cast<unsigned char>(*s);
    return c > 127 && CharLength(cp, s) == 1 && std::isalpha(c) != 0;
}

bool IsLeadByte(CodePage cp, unsigned char c) {
    switch (cp) {
    case CodePage::Utf8:
        return in(c, 0xC2, 0xF4);
    case CodePage::DoubleByte:
        return in(c, 0x81, 0xFE);
    case CodePage::ShiftJis:
        return in(c, 0x81, 0x9F) || in(c, 0xE0, 0xFC);
    case CodePage::SingleByte:
        break;
    }
    return false;
}

bool IsSingleByteKatakana(CodePage cp, unsigned char c) {
    return cp == CodePage::ShiftJis && in(c, 0xA1, 0xDF);
}

} // namespace mifdriver::platform
