// The MIF Charset names and the code pages they stand for, and conversion of
// their text to UTF-8 through iconv (part of the C library).
#include "dataset/charsets.h"

#include "common/text.h"
#include "mifdriver/feature.h"

#include <iconv.h>

#include <memory>
#include <vector>

namespace mifdriver {
namespace charsets {
namespace {

struct Entry {
    const char* mif;
    const char* iconv; // null: no conversion ("Neutral" is plain ASCII)
};

// Looked up in order by a case-insensitive full-name match, so a Charset's index is its row
// position plus one; for example "utf8" matches the sixteenth row and gets index 16, and
// "Neutral", the last row, gets the highest index.
const Entry kTable[] = {
    {"WindowsLatin1", "CP1252"}, {"WindowsLatin2", "CP1250"},     {"WindowsCyrillic", "CP1251"},
    {"WindowsGreek", "CP1253"},  {"WindowsTurkish", "CP1254"},    {"WindowsHebrew", "CP1255"},
    {"WindowsArabic", "CP1256"}, {"WindowsBalticRim", "CP1257"},  {"WindowsVietnamese", "CP1258"},
    {"WindowsThai", "CP874"},    {"WindowsJapanese", "CP932"},    {"WindowsSimpChinese", "CP936"},
    {"WindowsKorean", "CP949"},  {"WindowsTradChinese", "CP950"}, {"UTF-8", "UTF-8"},
    {"UTF8", "UTF-8"},           {"ISO8859_1", "ISO-8859-1"},     {"ISO8859_2", "ISO-8859-2"},
    {"ISO8859_3", "ISO-8859-3"}, {"ISO8859_4", "ISO-8859-4"},     {"ISO8859_5", "ISO-8859-5"},
    {"ISO8859_6", "ISO-8859-6"}, {"ISO8859_7", "ISO-8859-7"},     {"ISO8859_8", "ISO-8859-8"},
    {"ISO8859_9", "ISO-8859-9"}, {"ISO8859_15", "ISO-8859-15"},   {"CodePage437", "CP437"},
    {"CodePage850", "CP850"},    {"CodePage852", "CP852"},        {"CodePage855", "CP855"},
    {"CodePage857", "CP857"},    {"CodePage860", "CP860"},        {"CodePage861", "CP861"},
    {"CodePage863", "CP863"},    {"CodePage864", "CP864"},        {"CodePage865", "CP865"},
    {"CodePage866", "CP866"},    {"CodePage869", "CP869"},        {"MacRoman", "MACINTOSH"},
    {"Neutral", nullptr},
};
constexpr std::uint16_t kCount = sizeof kTable / sizeof kTable[0];

// True only when every character matches ignoring ASCII case and both names end together, so "UTF"
// does not match "UTF-8".
bool SameName(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return i == a.size() && b[i] == 0;
}

bool ValidUtf8(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte fixes the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
        // 11110xxx is 4; continuation bytes and 11111xxx give 0 and fail.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        if (len == 2 && c < 0xC2) return false; // overlong
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        if (len == 3) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            // Rejects overlong three-byte forms (E0 followed by less than A0, such as E0 80 80)
            // and the UTF-16 surrogate range (ED followed by A0 or more).
            if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) return false;
        } else if (len == 4) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            // Rejects overlong four-byte forms, code points above U+10FFFF (F4 followed by 90 or
            // more) and lead bytes F5 to F7.
            if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90) || c > 0xF4) return false;
        }
        i += len;
    }
    return true;
}

// Takes each byte as its Latin-1 code point: 0xE9 becomes C3 A9. The output is at most twice the
// input, hence the reservation.
std::string Latin1ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// One converter per code page and thread, opened on first use.
struct Converters {
    // Slot 0 is never used, so a Charset index addresses its own slot directly; cd[i] is read only
    // once tried[i] is set.
    iconv_t cd[kCount + 1];
    bool tried[kCount + 1] = {};
    ~Converters() {
        for (std::uint16_t i = 0; i <= kCount; ++i)
            if (tried[i] && cd[i] != reinterpret_cast<iconv_t>(-1)) iconv_close(cd[i]);
    }
    iconv_t Get(std::uint16_t index) {
        // Opens at most once per slot; a failed open stays cached as (iconv_t)-1, so an unknown
        // code page is not retried on every call.
        if (!tried[index]) {
            tried[index] = true;
            cd[index] = iconv_open("UTF-8", kTable[index - 1].iconv);
        }
        return cd[index];
    }
};

bool Convert(iconv_t cd, std::string_view in, std::string& out) {
    // Resets the converter's shift state left by an earlier, possibly failed, conversion before
    // reusing it.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // The output buffer starts at four bytes per input byte plus 16 and is trimmed to the bytes
    // written once conversion succeeds.
    out.assign(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    // Any iconv error, or input left unconverted, fails the whole text, so the caller falls back
    // rather than keeping a partial result.
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0)
        return false;
    out.resize(out.size() - dstLeft);
    return true;
}

} // namespace

std::uint16_t Index(std::string_view charset) {
    // An empty or unmatched name gives 0, which Name and CodePage treat as out of range.
    if (charset.empty()) return 0;
    for (std::uint16_t i = 0; i < kCount; ++i)
        if (SameName(charset, kTable[i].mif)) return static_cast<std::uint16_t>(i + 1);
    return 0;
}

std::string_view Name(std::uint16_t index) {
    return index >= 1 && index <= kCount ? kTable[index - 1].mif : "";
}

const char* CodePage(std::uint16_t index) {
    return index >= 1 && index <= kCount ? kTable[index - 1].iconv : nullptr;
}

std::string ToUtf8(std::string_view text, std::uint16_t index) {
    bool ascii = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    // Pure ASCII is returned as is whatever the Charset, which also skips opening any converter.
    if (ascii) return std::string(text);
    if (CodePage(index) != nullptr) {
        // Each thread gets its own converters, created on its first non-ASCII conversion, because
        // an iconv_t carries conversion state.
        thread_local std::unique_ptr<Converters> converters;
        if (!converters) converters = std::make_unique<Converters>();
        iconv_t cd = converters->Get(index);
        std::string out;
        if (cd != reinterpret_cast<iconv_t>(-1) && Convert(cd, text, out)) return out;
    }
    // Reached for index 0, for "Neutral" and when iconv cannot open or convert: text that is
    // already valid UTF-8 is kept, anything else is read as Latin-1.
    return ValidUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
}

} // namespace charsets

const char* charset_codepage(std::string_view charset) {
    return charsets::CodePage(charsets::Index(charset));
}

// An unknown Charset name leads to index 0, so such text goes straight to the UTF-8-or-Latin-1
// fallback.
std::string to_utf8(std::string_view text, std::string_view charset) {
    return charsets::ToUtf8(text, charsets::Index(charset));
}

} // namespace mifdriver
