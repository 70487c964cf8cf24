// Number, colour and text formatting, independent of the process locale:
// numbers go through std::to_chars.
#include "text_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace features {

namespace {

// The shortest round-trip digits, in plain notation for everyday magnitudes
// (500000, not 5e+05) and in exponent notation for very large or small ones.
template <class T>
std::string Shortest(T value) {
    // Scientific form gives the shortest round-trip digits; for example, 500000 gives "5e+05",
    // exponent 5, so the fixed form "500000" is returned, while 1e-6 keeps "1e-06".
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

// Widening goes through the shortest decimal, so 0.1f becomes the double 0.1 rather than
// 0.100000001490116.
double FloatAsShortestDouble(float value) {
    std::string text = FormatFloat(value);
    double result = value;
    // Infinities and NaN keep the widened value; from_chars does not take "inf" forms here.
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

// Six hex digits, from shift 20 down to 0, so any bits above 24 are ignored.
std::string FormatRgb(std::uint32_t rgb) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "#";
    for (int shift = 20; shift >= 0; shift -= 4) text += digits[(rgb >> shift) & 15];
    return text;
}

// Each run of line breaks, together with the spaces and tabs around it, becomes one space; for
// example, "a \r\n  b\n" gives "a b". Breaks at the start or end add nothing. Reading stops at the
// first NUL byte.
std::string OneLine(const std::string& text) {
    std::string out;
    const char* p = text.c_str();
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

void AppendQuoted(std::string& out, std::string_view text, Escapes escapes) {
    static const char kHex[] = "0123456789abcdef";
    const bool json = escapes == Escapes::Json;
    out += '"';
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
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
            if (json && (c == '\b' || c == '\f')) {
                out += c == '\b' ? "\\b" : "\\f";
            } else if (u < 0x20 || (!json && u == 0x7F)) {
                out += json ? "\\u00" : "\\x";
                out += kHex[u >> 4];
                out += kHex[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::string Quote(const std::string& text) {
    std::string out;
    AppendQuoted(out, text, Escapes::Dump);
    return out;
}

// Non-finite values become null. Otherwise to_chars picks its shortest form, and exponents from -5
// to 16 are rewritten in fixed form; for example, 500000 first comes out as "5e+05", then as
// "500000".
void AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    // Everyday magnitudes read better without an exponent (500000, not 5e+05).
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', r.ptr - buf));
    if (e != nullptr) {
        int exponent = 0;
        // The exponent is read past an optional '+', since from_chars does not accept one.
        std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
        if (exponent >= -5 && exponent < 17)
            r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    }
    out.append(buf, r.ptr);
}

void AppendInteger(std::string& out, long long value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// Only ASCII A to Z are lowered; every other byte is kept as it is.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace features
