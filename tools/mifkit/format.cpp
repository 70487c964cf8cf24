// Number, colour and text formatting of mifkit's output. Everything here is
// independent of the process locale: numbers go through std::to_chars.
#include "legacy.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iconv.h>

namespace mifkit {
namespace legacy {

namespace {

// The shortest round-trip digits, in plain notation for everyday magnitudes
// (500000, not 5e+05) and in exponent notation for very large or small ones.
template <class T>
std::string Shortest(T value) {
    // Writes the value in scientific form and then reads the exponent back to choose the notation.
    // Exponents from -5 to 16 switch to fixed, so 500000 ("5e+05") prints as "500000". 1e-06 and
    // 1e+17 keep the exponent form. Both forms give the shortest digits that read back to the same
    // value.
    char buf[128];
    auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string text(buf, sci.ptr);
    size_t e = text.find('e');
    if (e == std::string::npos) return text; // inf, nan
    int exponent = std::atoi(text.c_str() + e + 1);
    if (exponent < -5 || exponent >= 17) return text;
    auto fixed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, fixed.ptr);
}

} // namespace

std::string FormatDouble(double value) {
    return Shortest(value);
}

std::string FormatFloat(float value) {
    return Shortest(value);
}

// Parses the float's shortest digits as a double, so 0.1f becomes 0.1 rather than the widened
// 0.100000001490116. When the parse fails, result keeps the plain widened value.
double FloatAsShortestDouble(float value) {
    std::string text = FormatFloat(value);
    double result = value;
    // Infinities and NaN keep the widened value; from_chars does not take "inf" forms here.
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

// Values outside 0 to 0xFFFFFF print as decimal. The lowest byte is read as red, so 0x0000FF
// prints "#ff0000" and 0xFF0000 prints "#0000ff".
std::string FormatColor(long color) {
    if (color < 0 || color > 0xFFFFFF) return std::to_string(color);
    static const char digits[] = "0123456789abcdef";
    unsigned red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
    std::string text = "#";
    for (unsigned byte : {red, green, blue}) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Each run of line breaks, together with the spaces and tabs around it, becomes a single space. No
// space is added at the start or at the end. For example "a \r\n  b\n" gives "a b". Spaces that do
// not touch a line break are kept.
std::string OneLine(const char* text) {
    std::string out;
    const char* p = text;
    while (*p) {
        if (*p == '\r' || *p == '\n') {
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
            while (*p == '\r' || *p == '\n' || *p == ' ' || *p == '\t') ++p;
            if (!out.empty() && *p) out += ' ';
        } else {
            out += *p++;
        }
    }
    return out;
}

// A null pointer prints as the bare word null, with no quotes. Quotes, backslashes, \n, \r and \t
// are escaped, other control bytes and 0x7F print as \xhh, and bytes from 0x80 up pass through
// unchanged.
std::string Quote(const char* text) {
    if (text == nullptr) return "null";
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        switch (*p) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (*p < 0x20 || *p == 0x7F) {
                static const char digits[] = "0123456789abcdef";
                out += "\\x";
                out += digits[*p >> 4];
                out += digits[*p & 15];
            } else {
                out += static_cast<char>(*p);
            }
        }
    }
    out += '"';
    return out;
}

// --- UTF-8 for JSON ------------------------------------------------------------

namespace {

// Charset names of the MIF header and the code pages they stand for.
struct CharsetName {
    const char* mif;
    const char* iconv;
};

const CharsetName kCharsets[] = {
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
};

// Compares names ignoring ASCII letter case only, and both must end together. "utf-8" matches
// "UTF-8" but not "UTF-8x".
bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// Accepts only well-formed UTF-8. It rejects stray continuation bytes, truncated sequences,
// overlong forms, the surrogate range (0xED followed by 0xA0 or more) and lead bytes above 0xF4.
// For example, a lone 0xE9 at the end reads as a three-byte lead with too few bytes left, so the
// string is rejected.
bool ValidUtf8(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        if (len == 2 && c < 0xC2) return false; // overlong
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        if (len == 3) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) return false;
        } else if (len == 4) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90) || c > 0xF4) return false;
        }
        i += len;
    }
    return true;
}

// Reads each byte as a Latin-1 code point: 0xE9 becomes 0xC3 0xA9, and ASCII stays as it is.
std::string Latin1ToUtf8(const std::string& s) {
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

} // namespace

// Returns null for a null or unlisted charset.
const char* CodePageOf(const char* charset) {
    if (charset == nullptr) return nullptr;
    for (const CharsetName& name : kCharsets)
        if (SameName(charset, name.mif)) return name.iconv;
    return nullptr;
}

// m_cd stays null when the charset is null or unlisted, or when iconv_open fails. operator() then
// uses only its fallback.
Utf8Text::Utf8Text(const char* charset) : m_cd(nullptr) {
    if (charset == nullptr) return;
    for (const CharsetName& name : kCharsets) {
        if (SameName(charset, name.mif)) {
            iconv_t cd = iconv_open("UTF-8", name.iconv);
            if (cd != reinterpret_cast<iconv_t>(-1)) m_cd = cd;
            return;
        }
    }
}

Utf8Text::~Utf8Text() {
    if (m_cd != nullptr) iconv_close(static_cast<iconv_t>(m_cd));
}

// Converts with iconv only when the whole input converts. Otherwise it returns the input as it is
// when that is valid UTF-8, and reads it as Latin-1 when it is not. A null text converts like an
// empty one.
std::string Utf8Text::operator()(const char* text) const {
    std::string in = text != nullptr ? text : "";
    if (m_cd != nullptr) {
        iconv_t cd = static_cast<iconv_t>(m_cd);
        // Resets the converter's shift state, so nothing left from an earlier call affects this
        // text.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Allows four output bytes per input byte plus slack. If that is still too small, iconv
        // stops early with srcLeft above zero and the fallback is used.
        std::string out(in.size() * 4 + 16, '\0');
        char* src = in.data();
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && srcLeft == 0) {
            out.resize(out.size() - dstLeft);
            return out;
        }
    }
    return ValidUtf8(in) ? in : Latin1ToUtf8(in);
}

} // namespace legacy
} // namespace mifkit
