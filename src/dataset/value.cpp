// Typed attribute values that keep the text they were read from.
#include "mifdriver/feature.h"

#include "dataset/charsets.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace mifdriver {

namespace {

// Formats with std::to_chars and no format argument, which gives the shortest text that reads back
// to the same double, e.g. 0.1 becomes "0.1" and not "0.10000000000000001"; to_chars writes no
// terminator, so the string ends at r.ptr.
std::string Shortest(double v) {
    char buffer[40];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// Strips only spaces and tabs from both ends, e.g. "  42 \t" gives b = 2, e = 3 and so "42"; empty
// or all-blank input gives the empty string, which to_string takes to mean there is no usable file
// text.
std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Pads with zeros to at least width characters and never cuts a wider number, e.g. Digits(7, 2) is
// "07" and Digits(12345, 4) is "12345"; a minus sign counts toward the width, so Digits(-5, 3) is
// "-05".
std::string Digits(int value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

std::string IsoDate(const DateTime& at) {
    return Digits(at.year, 4) + "-" + Digits(at.month, 2) + "-" + Digits(at.day, 2);
}

// Milliseconds are added only when nonzero, so a time with 5 ms ends in ".005" and a whole-second
// time stops at the seconds.
std::string IsoTime(const DateTime& at) {
    std::string out = Digits(at.hour, 2) + ":" + Digits(at.minute, 2) + ":" + Digits(at.second, 2);
    if (at.millisecond != 0) out += "." + Digits(at.millisecond, 3);
    return out;
}

} // namespace

std::string to_string(ColumnType type) {
    switch (type) {
    case ColumnType::Char:
        return "Char";
    case ColumnType::Integer:
        return "Integer";
    case ColumnType::SmallInt:
        return "SmallInt";
    case ColumnType::LargeInt:
        return "LargeInt";
    case ColumnType::Float:
        return "Float";
    case ColumnType::Decimal:
        return "Decimal";
    case ColumnType::Date:
        return "Date";
    case ColumnType::Time:
        return "Time";
    case ColumnType::DateTime:
        return "DateTime";
    case ColumnType::Logical:
        return "Logical";
    }
    // Reached only when type holds a value that matches no enumerator, e.g. one cast from an
    // integer.
    return "Char";
}

// A null pointer returns before m_Type is set, so it never makes a Text value.
Value::Value(const char* text) {
    if (text == nullptr) return;
    m_Type = Type::Text;
    m_Text = text;
}

Value::Value(std::string text) : m_Type(Type::Text), m_Text(std::move(text)) {}

Value::Value(long long v) : m_Type(Type::Integer) {
    m_llInt = v;
}

Value::Value(double v) : m_Type(Type::Double) {
    m_dDouble = v;
}

// Bool shares m_llInt with Integer, storing 1 or 0, which lets as_int and as_double serve both
// types with one case.
Value::Value(bool v) : m_Type(Type::Bool) {
    m_llInt = v ? 1 : 0;
}

// Sets only the date fields; the time fields keep whatever a default DateTime holds.
Value Value::date(int year, int month, int day) {
    Value v;
    v.m_Type = Type::Date;
    v.m_At.year = year;
    v.m_At.month = month;
    v.m_At.day = day;
    return v;
}

Value Value::time(int hour, int minute, int second, int millisecond) {
    Value v;
    v.m_Type = Type::Time;
    v.m_At.hour = hour;
    v.m_At.minute = minute;
    v.m_At.second = second;
    v.m_At.millisecond = millisecond;
    return v;
}

Value Value::datetime(const DateTime& at) {
    Value v;
    v.m_Type = Type::DateTime;
    v.m_At = at;
    return v;
}

// Keeps the parsed value's type but stores the raw file text beside it and records the charset as
// an index. For a Text value the raw text replaces the string itself, and for numbers to_string
// prefers that text over the parsed number.
Value Value::from_file(Value value, std::string raw, std::string_view charset) {
    value.m_bFromFile = true;
    value.m_Text = std::move(raw);
    value.m_nCharset = charsets::Index(charset);
    return value;
}

// A Double converts only when it is finite, whole and within [-2^63, 2^63). The upper bound is
// exclusive because 2^63 does not fit in a long long, e.g. 3.0 gives 3 while 3.5 and 1e19 give
// nullopt.
std::optional<long long> Value::as_int() const {
    switch (m_Type) {
    case Type::Integer:
    case Type::Bool:
        return m_llInt;
    case Type::Double:
        if (std::isfinite(m_dDouble) && std::trunc(m_dDouble) == m_dDouble &&
            m_dDouble >= -9223372036854775808.0 && m_dDouble < 9223372036854775808.0)
            return static_cast<long long>(m_dDouble);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<double> Value::as_double() const {
    switch (m_Type) {
    case Type::Integer:
    case Type::Bool:
        // Integers above 2^53 in magnitude may round when they become a double.
        return static_cast<double>(m_llInt);
    case Type::Double:
        return m_dDouble;
    default:
        return std::nullopt;
    }
}

std::optional<bool> Value::as_bool() const {
    if (m_Type == Type::Bool) return m_llInt != 0;
    // Only an Integer of exactly 0 or 1 converts, so 2 gives nullopt; a Double never converts.
    if (m_Type == Type::Integer && (m_llInt == 0 || m_llInt == 1)) return m_llInt != 0;
    return std::nullopt;
}

std::optional<DateTime> Value::as_datetime() const {
    if (m_Type == Type::Date || m_Type == Type::Time || m_Type == Type::DateTime) return m_At;
    return std::nullopt;
}

// Non-Text values return a reference to one function-static empty string, so the reference stays
// valid whatever the type; the raw text kept by from_file for numbers is not exposed here.
const std::string& Value::text() const {
    static const std::string empty;
    return m_Type == Type::Text ? m_Text : empty;
}

std::string Value::to_string() const {
    switch (m_Type) {
    case Type::Null:
        return std::string();
    case Type::Text:
        // File text is converted from its recorded charset to UTF-8; text built in code is
        // returned as stored.
        return m_bFromFile ? charsets::ToUtf8(m_Text, m_nCharset) : m_Text;
    case Type::Integer:
        if (m_bFromFile) {
            // The trimmed file text wins so the number keeps its written form, e.g. "  007" prints
            // as "007" and not "7"; blank raw text falls back to the parsed number.
            std::string t = Trimmed(m_Text);
            if (!t.empty()) return t;
        }
        return std::to_string(m_llInt);
    case Type::Double:
        if (m_bFromFile) {
            std::string t = Trimmed(m_Text);
            if (!t.empty()) return t;
        }
        return Shortest(m_dDouble);
    case Type::Date:
        return IsoDate(m_At);
    case Type::Time:
        return IsoTime(m_At);
    case Type::DateTime:
        return IsoDate(m_At) + "T" + IsoTime(m_At);
    case Type::Bool:
        return m_llInt != 0 ? "true" : "false";
    }
    return std::string();
}

// A file value returns its raw text untouched, untrimmed and unconverted. Other values get a
// compact form without separators, e.g. 9:05:03 gives "090503000" because milliseconds are always
// included here, unlike in to_string.
std::string Value::raw() const {
    if (m_bFromFile) return m_Text;
    switch (m_Type) {
    case Type::Null:
        return std::string();
    case Type::Text:
        return m_Text;
    case Type::Integer:
        return std::to_string(m_llInt);
    case Type::Double:
        return Shortest(m_dDouble);
    case Type::Date:
        return Digits(m_At.year, 4) + Digits(m_At.month, 2) + Digits(m_At.day, 2);
    case Type::Time:
        return Digits(m_At.hour, 2) + Digits(m_At.minute, 2) + Digits(m_At.second, 2) +
               Digits(m_At.millisecond, 3);
    case Type::DateTime:
        return Digits(m_At.year, 4) + Digits(m_At.month, 2) + Digits(m_At.day, 2) +
               Digits(m_At.hour, 2) + Digits(m_At.minute, 2) + Digits(m_At.second, 2) +
               Digits(m_At.millisecond, 3);
    case Type::Bool:
        // Booleans use single letters here, unlike the "true"/"false" of to_string.
        return m_llInt != 0 ? "T" : "F";
    }
    return std::string();
}

std::string_view Value::charset() const {
    return charsets::Name(m_nCharset);
}

} // namespace mifdriver
