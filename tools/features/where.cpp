// The --where language: lexer, recursive-descent parser, binding to a schema
// and a three-valued evaluator. See where.h for the language.
#include "where.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace features {

using mifdriver::ColumnType;
using mifdriver::DateTime;
using mifdriver::Value;

namespace {

// The kind of one operand: a column reference or one kind of literal. A Null operand survives
// parsing only as the subject of IS [NOT] NULL, because NotNull rejects it everywhere else and a
// lone NULL is refused as a condition.
enum class Lit { Column, Number, String, Date, Time, DateTime, Bool, Null };
// What the values of a comparison are compared as.
enum class Domain { None, Number, Text, Chrono, TimeOfDay, Bool };
// The lexer maps both "=" and "==" to Eq, and both "!=" and "<>" to Ne.
enum class Cmp { Eq, Ne, Lt, Le, Gt, Ge };

// A value in its domain, ready to compare.
struct Scalar {
    // Number: isInt picks which of i and d holds the value. CompareNumbers compares an integer
    // with an integer exactly and never widens it to a double.
    bool isInt = false;
    long long i = 0;
    double d = 0;
    // Text: a literal's own, or a row value's bytes borrowed for one test
    // (only scratch values borrow, so copies of a bound Where stay whole).
    std::string owned;
    std::string_view borrowed;
    bool isBorrowed = false;
    std::string_view Text() const { return isBorrowed ? borrowed : std::string_view(owned); }
    // std::array compares element by element from the year down, so the ordinary < and > on these
    // keys give chronological order for Chrono and TimeOfDay.
    std::array<int, 7> at{}; // year, month, day, hour, minute, second, millisecond
    bool b = false;
};

} // namespace

// One side of a predicate. The parser fills the kind, offset, text and literal fields. The binder
// then sets column and type for a column, or reads a literal into bound as the node's domain.
struct Where::Operand {
    Lit kind = Lit::Null;
    size_t offset = 0;  // of its first byte in the expression
    std::string text;   // a column's name, a string's bytes, a number's text
    bool isInt = false; // Number
    long long i = 0;
    double d = 0;
    DateTime at; // Date, Time, DateTime
    bool b = false;

    // Bound: the column, or the literal read as the comparison's domain.
    int column = -1;
    ColumnType type = ColumnType::Char;
    // Filled only for literals; a column's value is extracted per row into a scratch Scalar
    // instead.
    Scalar bound;
};

// One node of the expression. Nodes live in a flat vector, and a and b are indexes into it. The
// parser adds children before their parent, so each index in a or b is lower than the node's own.
struct Where::Node {
    enum Kind { And, Or, Not, Compare, Like, In, Between, IsNull, Truthy };
    Kind kind = Truthy;
    int a = -1, b = -1; // And, Or: both; Not: a
    Cmp cmp = Cmp::Eq;
    bool negate = false; // NOT LIKE, NOT IN, NOT BETWEEN, IS NOT NULL
    // Compare: lhs, rhs; Like: lhs, pattern; In: lhs, items...; Between:
    // lhs, low, high; IsNull, Truthy: the operand.
    std::vector<Operand> ops;
    // '\0' means the LIKE has no ESCAPE clause; LikeMatch then treats every byte of the pattern as
    // a pattern character.
    char escape = '\0';
    bool fold = false; // ILIKE
    size_t offset = 0; // of the operator, for faults of the whole predicate
    // Set by the binder. Compare, In and Between read every operand in this one domain, Like uses
    // Text and Truthy uses Bool.
    Domain domain = Domain::None;
};

// Copies and moves are memberwise. A bound literal's text is held in Scalar::owned, so a copy does
// not point into the object it came from.
Where::Where() = default;
Where::~Where() = default;
Where::Where(const Where&) = default;
Where& Where::operator=(const Where&) = default;
Where::Where(Where&&) noexcept = default;
Where& Where::operator=(Where&&) noexcept = default;

namespace {

// ---- characters -------------------------------------------------------------

char Lower(char c) {
    // ASCII only. Bytes of multi-byte UTF-8 characters pass unchanged, so ILIKE and the keyword
    // match fold only A to Z.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive equality for keywords, column names, the Charset name and logical words. "And"
// matches "AND", but "É" does not match "é".
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (Lower(a[k]) != Lower(b[k])) return false;
    return true;
}

// Any byte of 0x80 or above may start or continue a name, so UTF-8 letters can appear in unquoted
// column names without decoding.
bool IdentStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool IdentPart(unsigned char c) {
    return IdentStart(c) || (c >= '0' && c <= '9');
}
bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// Bytes of the UTF-8 character starting at text[at] (1 for a stray byte).
size_t CharLength(std::string_view text, size_t at) {
    // Counts the following continuation bytes (10xxxxxx). For "é" (two bytes) at 0 it gives 2. A
    // stray continuation byte at `at` still counts as 1, so callers always move forward.
    size_t n = 1;
    while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
    return n;
}

// A 1-based column for the caret, counting UTF-8 lead bytes before offset. For "é=1" at offset 2
// the result is 2, not 3. Offsets past the end, such as the End token's, add one column per
// missing byte.
size_t ColumnOf(std::string_view text, size_t offset) {
    size_t column = 1;
    for (size_t k = 0; k < offset && k < text.size(); ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++column;
    if (offset > text.size()) column += offset - text.size();
    return column;
}

// ---- dates and times --------------------------------------------------------

bool LeapYear(int y) {
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Years are limited to 1 through 9999. February gets its 29th day only in leap years.
bool ValidDate(int y, int m, int d) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    return d <= kDays[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0);
}

// Reads n digits at s[at]; false when they are not there.
bool Digits(std::string_view s, size_t& at, size_t n, int& out) {
    // On failure `at` is left unchanged, but `out` may hold a partial value, so callers must not
    // use it.
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t k = 0; k < n; ++k) {
        if (!Digit(s[at + k])) return false;
        out = out * 10 + (s[at + k] - '0');
    }
    at += n;
    return true;
}

// Accepts "YYYY-MM-DD" or the compact "YYYYMMDD". A mix such as "YYYY-MMDD" fails because, after
// the first dash, a second dash is required.
bool ReadDate(std::string_view s, size_t& at, DateTime& out) {
    size_t p = at;
    if (!Digits(s, p, 4, out.year)) return false;
    if (p < s.size() && s[p] == '-') {
        ++p;
        if (!Digits(s, p, 2, out.month) || p >= s.size() || s[p] != '-') return false;
        ++p;
        if (!Digits(s, p, 2, out.day)) return false;
    } else if (!Digits(s, p, 2, out.month) || !Digits(s, p, 2, out.day)) {
        return false;
    }
    if (!ValidDate(out.year, out.month, out.day)) return false;
    at = p;
    return true;
}

// Requires "hh:mm"; the seconds and a fraction are optional. The range check comes after reading,
// so "24:00" is read and then refused.
bool ReadTime(std::string_view s, size_t& at, DateTime& out) {
    size_t p = at;
    if (!Digits(s, p, 2, out.hour) || p >= s.size() || s[p] != ':') return false;
    ++p;
    if (!Digits(s, p, 2, out.minute)) return false;
    out.second = out.millisecond = 0;
    if (p < s.size() && s[p] == ':') {
        ++p;
        if (!Digits(s, p, 2, out.second)) return false;
        if (p < s.size() && s[p] == '.') {
            ++p;
            // Up to three fraction digits become milliseconds by place value: ".5" gives 500,
            // ".05" gives 50, ".123" gives 123. A fourth digit stops the loop, and the
            // whole-string checks in ParseTime and ParseDateTime then fail.
            size_t start = p;
            int scale = 100;
            while (p < s.size() && Digit(s[p]) && p - start < 3) {
                out.millisecond += (s[p] - '0') * scale;
                scale /= 10;
                ++p;
            }
            if (p == start) return false;
        }
    }
    if (out.hour > 23 || out.minute > 59 || out.second > 59) return false;
    at = p;
    return true;
}

// The whole of s as a date, a time or a date and time.
bool ParseDate(std::string_view s, DateTime& out) {
    size_t at = 0;
    out = DateTime{};
    return ReadDate(s, at, out) && at == s.size();
}
bool ParseTime(std::string_view s, DateTime& out) {
    size_t at = 0;
    out = DateTime{};
    return ReadTime(s, at, out) && at == s.size();
}
// A date alone, or a date and a time joined by 'T', 't' or a blank. "YYYY-MM-DD" alone is read as
// that day at midnight.
bool ParseDateTime(std::string_view s, DateTime& out) {
    size_t at = 0;
    out = DateTime{};
    if (!ReadDate(s, at, out)) return false;
    if (at == s.size()) return true; // midnight
    if (s[at] != 'T' && s[at] != 't' && s[at] != ' ') return false;
    ++at;
    return ReadTime(s, at, out) && at == s.size();
}

// Flattens a DateTime into the comparable key kept in Scalar::at.
std::array<int, 7> Key(const DateTime& t) {
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
}

// ---- numbers -------------------------------------------------------------------

// The whole of s (blanks around allowed) as a number.
bool ParseNumber(std::string_view s, bool& isInt, long long& i, double& d) {
    // Used both for number tokens and for string literals read as numbers, so "' 42 '" compares as
    // 42. Only blanks and tabs are trimmed.
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return false;
    size_t e = s.find_last_not_of(" \t") + 1;
    s = s.substr(b, e - b);
    // std::from_chars accepts no leading '+', so it is dropped here. "+7" reads as 7.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // Integer first, so "12" stays exact as a long long. "1.5", "1e3" or a 20-digit integer that
    // overflows long long fall through to the double parse; "1e3" becomes the double 1000.
    auto ri = std::from_chars(first, last, i);
    if (ri.ec == std::errc() && ri.ptr == last) {
        isInt = true;
        d = static_cast<double>(i);
        return true;
    }
    auto rd = std::from_chars(first, last, d);
    // Overflow such as 1e400, trailing bytes, and the words inf and nan all fail here. The parser
    // reports those as an out-of-range number.
    if (rd.ec != std::errc() || rd.ptr != last || !std::isfinite(d)) return false;
    isInt = false;
    return true;
}

// -1, 0, 1; or 2 when the two cannot be ordered (NaN).
int CompareNumbers(const Scalar& a, const Scalar& b) {
    if (a.isInt && b.isInt) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    if (!a.isInt && !b.isInt) {
        if (std::isnan(a.d) || std::isnan(b.d)) return 2;
        return a.d < b.d ? -1 : a.d > b.d ? 1 : 0;
    }
    // An integer with a double, exactly: a double converted to long long (or
    // the other way) would round above 2^53.
    bool flip = !a.isInt;
    long long n = flip ? b.i : a.i;
    double x = flip ? a.d : b.d;
    int r;
    if (std::isnan(x)) return 2;
    // 9223372036854775808.0 is 2^63, one above the largest long long. A double at or above it
    // exceeds every integer, and one below -2^63 is under every integer, so no cast is attempted
    // for those.
    if (x >= 9223372036854775808.0) {
        r = -1;
    } else if (x < -9223372036854775808.0) {
        r = 1;
    } else {
        // Example: n = 3 with x = 3.5. whole is 3, so w equals n, and frac 0.5 > 0 makes r = -1 (3
        // < 3.5). If the double came first, flip turns this into 1.
        double whole = std::trunc(x);
        long long w = static_cast<long long>(whole);
        if (n != w) {
            r = n < w ? -1 : 1;
        } else {
            double frac = x - whole;
            r = frac > 0 ? -1 : frac < 0 ? 1 : 0;
        }
    }
    return flip ? -r : r;
}

// ---- values of a row --------------------------------------------------------

Domain DomainOf(ColumnType type) {
    // Date and DateTime columns share Chrono, so they compare with each other. Time stays apart in
    // TimeOfDay.
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::SmallInt:
    case ColumnType::LargeInt:
    case ColumnType::Float:
    case ColumnType::Decimal:
        return Domain::Number;
    case ColumnType::Char:
        return Domain::Text;
    case ColumnType::Date:
    case ColumnType::DateTime:
        return Domain::Chrono;
    case ColumnType::Time:
        return Domain::TimeOfDay;
    case ColumnType::Logical:
        return Domain::Bool;
    }
    // Reached only for values outside the listed enumerators.
    return Domain::Text;
}

const char* DomainName(Domain d) {
    switch (d) {
    case Domain::Number:
        return "a number";
    case Domain::Text:
        return "a text";
    case Domain::Chrono:
        return "a date";
    case Domain::TimeOfDay:
        return "a time";
    case Domain::Bool:
        return "a logical";
    case Domain::None:
        break;
    }
    return "a value";
}

bool AllAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A text value as UTF-8: read from a file in another Charset it is converted.
void TextOf(const Value& v, Scalar& s) {
    const std::string& bytes = v.text();
    std::string_view charset = v.charset();
    // Borrowing avoids a copy per row. It is chosen when the bytes already are UTF-8: no Charset,
    // pure ASCII, or a Charset spelled UTF-8 in any case. The view points into v and is valid only
    // while that row value lives.
    if (charset.empty() || AllAscii(bytes) || SameLetters(charset, "UTF-8")) {
        s.borrowed = bytes;
        s.isBorrowed = true;
    } else {
        s.owned = v.to_string();
    }
}

// Both DomainOf-Bool text values and bool-domain literals go through here. "yes", "t", "1" read as
// true; "no", "f", "0" as false; anything else, including an empty text, is no logical.
bool BoolOfText(std::string_view t, bool& b) {
    for (const char* yes : {"T", "TRUE", "Y", "YES", "1"})
        if (SameLetters(t, yes)) return b = true, true;
    for (const char* no : {"F", "FALSE", "N", "NO", "0"})
        if (SameLetters(t, no)) return (b = false), true;
    return false;
}

// The value as domain; false when it is null or does not fit (unknown).
bool Extract(const Value& v, Domain domain, Scalar& s) {
    // A null cell or a value of the wrong kind yields false, which Fetch turns into Unknown rather
    // than an error.
    if (v.is_null()) return false;
    switch (domain) {
    case Domain::Number:
        // A Bool value reads as an integer, through as_int, in a number comparison.
        if (v.type() == Value::Type::Integer || v.type() == Value::Type::Bool) {
            s.isInt = true;
            s.i = *v.as_int();
            return true;
        }
        if (v.type() == Value::Type::Double) {
            s.isInt = false;
            s.d = *v.as_double();
            // A NaN cell is treated like a null: the comparison becomes Unknown.
            return !std::isnan(s.d);
        }
        return false;
    case Domain::Text:
        if (v.type() == Value::Type::Text) {
            TextOf(v, s);
        } else {
            // A non-text value is compared by its printed form, so LIKE on a number column matches
            // against the text to_string gives.
            s.owned = v.to_string();
        }
        return true;
    case Domain::Chrono:
        if (v.type() != Value::Type::Date && v.type() != Value::Type::DateTime) return false;
        s.at = Key(*v.as_datetime());
        return true;
    case Domain::TimeOfDay:
        if (v.type() != Value::Type::Time) return false;
        s.at = Key(*v.as_datetime());
        return true;
    case Domain::Bool:
        if (std::optional<bool> b = v.as_bool()) {
            s.b = *b;
            return true;
        }
        // A value with no as_bool reading may still be text such as "Y" or "N".
        return v.type() == Value::Type::Text && BoolOfText(v.text(), s.b);
    case Domain::None:
        break;
    }
    return false;
}

// -1, 0, 1, or 2 when unordered.
int CompareScalars(const Scalar& a, const Scalar& b, Domain domain) {
    switch (domain) {
    case Domain::Number:
        return CompareNumbers(a, b);
    case Domain::Text: {
        // Plain byte order on UTF-8, case-sensitive: "B" < "a".
        int c = a.Text().compare(b.Text());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case Domain::Chrono:
    case Domain::TimeOfDay:
        return a.at < b.at ? -1 : a.at > b.at ? 1 : 0;
    case Domain::Bool:
        // false orders before true.
        return a.b == b.b ? 0 : a.b ? 1 : -1;
    case Domain::None:
        break;
    }
    return 2;
}

Truth Of(bool b) {
    return b ? Truth::True : Truth::False;
}

// Three-valued NOT: Unknown stays Unknown.
Truth Not(Truth t) {
    return t == Truth::Unknown ? t : t == Truth::True ? Truth::False : Truth::True;
}

// Three-valued AND: False wins over Unknown, so Unknown AND False is False and Unknown AND True is
// Unknown.
Truth And(Truth a, Truth b) {
    if (a == Truth::False || b == Truth::False) return Truth::False;
    if (a == Truth::Unknown || b == Truth::Unknown) return Truth::Unknown;
    return Truth::True;
}

// c is CompareScalars' result. Its 2 (unordered) makes every operator Unknown, including Ne.
Truth Compared(int c, Cmp op) {
    if (c == 2) return Truth::Unknown;
    switch (op) {
    case Cmp::Eq:
        return Of(c == 0);
    case Cmp::Ne:
        return Of(c != 0);
    case Cmp::Lt:
        return Of(c < 0);
    case Cmp::Le:
        return Of(c <= 0);
    case Cmp::Gt:
        return Of(c > 0);
    case Cmp::Ge:
        return Of(c >= 0);
    }
    return Truth::Unknown;
}

// ---- lexer ---------------------------------------------------------------------

struct Token {
    // Op carries one of the six comparisons in op. Minus is kept apart so that the parser can join
    // it with a following Number into a negative literal.
    enum Type { End, Ident, Quoted, Number, String, LParen, RParen, Comma, Minus, Op };
    Type type = End;
    size_t offset = 0;
    size_t length = 0;
    std::string text; // an identifier as written; a string's or quoted name's content
    Cmp op = Cmp::Eq;
};

// Splits s into tokens with byte offsets for error carets. The first bad character fills error and
// returns false; on success the last token is always End.
bool Lex(std::string_view s, std::vector<Token>& out, WhereError& error) {
    size_t at = 0;
    auto fail = [&](size_t offset, std::string message) {
        error.message = std::move(message);
        error.offset = offset;
        return false;
    };
    while (true) {
        // Blanks, tabs and line breaks only separate tokens.
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r'))
            ++at;
        Token t;
        t.offset = at;
        if (at == s.size()) {
            // The End token lets the parser's Peek clamp to the last element without a bounds
            // check.
            out.push_back(t);
            return true;
        }
        char c = s[at];
        if (c == '\'' || c == '"') {
            t.type = c == '\'' ? Token::String : Token::Quoted;
            size_t p = at + 1;
            while (true) {
                if (p >= s.size())
                    return fail(at, c == '\'' ? "this string has no closing quote (')"
                                              : "this name has no closing quote (\")");
                // A doubled quote stands for one quote inside: 'it''s' gives it's, and "a""b"
                // names the column a"b.
                if (s[p] == c) {
                    if (p + 1 < s.size() && s[p + 1] == c) {
                        t.text += c;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                t.text += s[p++];
            }
            // An empty string literal '' is allowed; only an empty quoted name is refused.
            if (t.type == Token::Quoted && t.text.empty())
                return fail(at, "a column name in quotes cannot be empty");
            t.length = p - at;
            at = p;
        } else if (Digit(c) || (c == '.' && at + 1 < s.size() && Digit(s[at + 1]))) {
            size_t p = at;
            while (p < s.size() && Digit(s[p])) ++p;
            if (p < s.size() && s[p] == '.') {
                ++p;
                while (p < s.size() && Digit(s[p])) ++p;
            }
            // An 'e' becomes part of the number only if digits follow it, after an optional sign.
            // Otherwise p stays before the 'e' and the next check refuses it.
            if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
                size_t q = p + 1;
                if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
                if (q < s.size() && Digit(s[q])) {
                    while (q < s.size() && Digit(s[q])) ++q;
                    p = q;
                }
            }
            // Refuses "12abc", "1e" and "1.2.3" instead of splitting them into two tokens. For
            // "1.2.3" the fault points at the second dot.
            if (p < s.size() && (IdentPart(static_cast<unsigned char>(s[p])) || s[p] == '.'))
                return fail(p, "a number cannot go on with '" +
                                   std::string(s.substr(p, CharLength(s, p))) + "'");
            t.type = Token::Number;
            t.text = std::string(s.substr(at, p - at));
            t.length = p - at;
            at = p;
        } else if (IdentStart(static_cast<unsigned char>(c))) {
            size_t p = at;
            while (p < s.size() && IdentPart(static_cast<unsigned char>(s[p]))) ++p;
            t.type = Token::Ident;
            t.text = std::string(s.substr(at, p - at));
            t.length = p - at;
            at = p;
        } else {
            // Default Op with length 1. Cases that are no comparison override the type, and
            // two-character operators widen the length.
            t.length = 1;
            t.type = Token::Op;
            auto next = [&](char n) { return at + 1 < s.size() && s[at + 1] == n; };
            switch (c) {
            case '(':
                t.type = Token::LParen;
                break;
            case ')':
                t.type = Token::RParen;
                break;
            case ',':
                t.type = Token::Comma;
                break;
            case '-':
                t.type = Token::Minus;
                break;
            case '=':
                t.op = Cmp::Eq;
                // "==" is read as "=".
                if (next('=')) t.length = 2;
                break;
            case '!':
                if (!next('=')) return fail(at, "'!' goes only in '!='; for a negation write NOT");
                t.op = Cmp::Ne;
                t.length = 2;
                break;
            case '<':
                // "<=" gives Le and "<>" gives Ne; otherwise '<' alone gives Lt.
                t.op = next('=') ? Cmp::Le : next('>') ? Cmp::Ne : Cmp::Lt;
                if (next('=') || next('>')) t.length = 2;
                break;
            case '>':
                t.op = next('=') ? Cmp::Ge : Cmp::Gt;
                if (next('=')) t.length = 2;
                break;
            default:
                return fail(at, "unexpected character '" +
                                    std::string(s.substr(at, CharLength(s, at))) + "'");
            }
            // The operator as written, e.g. "<>", goes into messages such as "expected a column
            // name or a value after '<>'".
            t.text = std::string(s.substr(at, t.length));
            at += t.length;
        }
        out.push_back(std::move(t));
    }
}

// ---- parser --------------------------------------------------------------------

const char* const kKeywords[] = {"AND",  "OR",   "NOT",      "LIKE",     "ILIKE", "IN",
                                 "IS",   "NULL", "BETWEEN",  "ESCAPE",   "TRUE",  "FALSE",
                                 "DATE", "TIME", "DATETIME", "TIMESTAMP"};

// Keywords are identifiers compared case-insensitively, so "and", "And" and "AND" are the same.
bool IsKeyword(const Token& t, const char* word) {
    return t.type == Token::Ident && SameLetters(t.text, word);
}

bool IsAnyKeyword(const Token& t) {
    for (const char* k : kKeywords)
        if (IsKeyword(t, k)) return true;
    return false;
}

// Describes a token for a message. Keywords are shown in upper case whatever their spelling, and
// other tokens are quoted as written.
std::string Shown(const Token& t) {
    if (t.type == Token::End) return "the end";
    if (t.type == Token::String) return "the string '" + t.text + "'";
    if (t.type == Token::Ident && IsAnyKeyword(t)) {
        std::string upper = t.text;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return upper;
    }
    return "'" + t.text + "'";
}

// Recursive descent over the tokens, appending nodes to the caller's vector. Each rule returns the
// new node's index, or -1 after recording a fault. Precedence, from loosest: OR, AND, NOT, then
// one predicate or a parenthesised expression.
class Parser {
  public:
    Parser(std::vector<Token> tokens, std::vector<Where::Node>& nodes, WhereError& error)
        : m_Tokens(std::move(tokens)), m_Nodes(nodes), m_Error(error) {}

    // Parses the whole token list and returns the root index. Trailing tokens after a complete
    // expression are a fault, with a specific message for an unmatched ')'.
    int Whole() {
        if (Peek().type == Token::End) return Fail(Peek(), "the expression is empty");
        int root = Or();
        if (root >= 0 && Peek().type != Token::End) {
            if (Peek().type == Token::RParen) return Fail(Peek(), "this ')' closes nothing");
            return Fail(Peek(), "expected AND, OR or the end, found " + Shown(Peek()));
        }
        return root;
    }

  private:
    // Clamps to the last token, End, so looking past the end is harmless. This needs a non-empty
    // token list, which Lex guarantees.
    const Token& Peek(size_t ahead = 0) const {
        size_t k = std::min(m_nAt + ahead, m_Tokens.size() - 1);
        return m_Tokens[k];
    }
    // Never moves past End, so repeated Takes at the end keep returning End.
    const Token& Take() {
        const Token& t = m_Tokens[m_nAt];
        if (m_nAt + 1 < m_Tokens.size()) ++m_nAt;
        return t;
    }
    // Keeps the first message only. Outer rules that fail after an inner one cannot overwrite the
    // more precise fault.
    int Fail(const Token& at, std::string message) {
        if (m_Error.message.empty()) {
            m_Error.message = std::move(message);
            m_Error.offset = at.offset;
        }
        return -1;
    }
    bool Refuse(const Token& at, std::string message) {
        Fail(at, std::move(message));
        return false;
    }
    // Children are always added before their parent.
    int Add(Where::Node node) {
        m_Nodes.push_back(std::move(node));
        return static_cast<int>(m_Nodes.size() - 1);
    }
    int Binary(Where::Node::Kind kind, int a, int b) {
        Where::Node n;
        n.kind = kind;
        n.a = a;
        n.b = b;
        return Add(std::move(n));
    }

    // Left-associative: "a OR b OR c" becomes Or(Or(a, b), c).
    int Or() {
        int left = And();
        while (left >= 0 && IsKeyword(Peek(), "OR")) {
            Take();
            int right = And();
            if (right < 0) return -1;
            left = Binary(Where::Node::Or, left, right);
        }
        return left;
    }

    int And() {
        int left = Not();
        while (left >= 0 && IsKeyword(Peek(), "AND")) {
            Take();
            int right = Not();
            if (right < 0) return -1;
            left = Binary(Where::Node::And, left, right);
        }
        return left;
    }

    // NOT nests to the right and binds tighter than AND: "NOT a AND b" is And(Not(a), b).
    int Not() {
        if (IsKeyword(Peek(), "NOT")) {
            Take();
            int inner = Not();
            return inner < 0 ? -1 : Binary(Where::Node::Not, inner, -1);
        }
        if (Peek().type == Token::LParen) {
            Take();
            // "()" is refused here, with the fault at the ')'.
            if (Peek().type == Token::RParen) return Fail(Peek(), "expected a condition inside ()");
            int inner = Or();
            if (inner < 0) return -1;
            if (Peek().type != Token::RParen)
                return Fail(Peek(), "expected ')' or AND, OR, found " + Shown(Peek()));
            Take();
            return inner;
        }
        return Predicate();
    }

    // A literal that may not be NULL in this place.
    bool NotNull(const Where::Operand& op) {
        // Any comparison with NULL would always be Unknown, so such a NULL is refused when parsed.
        // The fault points at the NULL itself.
        if (op.kind != Lit::Null) return true;
        Token at;
        at.offset = op.offset;
        return Refuse(at, "nothing equals NULL, not even NULL: write IS NULL or IS NOT NULL");
    }

    // Reads one operand into op. `after` finishes the fault message, e.g. " after '='", so the
    // user learns what preceded the missing operand.
    bool Operand(Where::Operand& op, const char* after) {
        const Token& t = Peek();
        op.offset = t.offset;
        auto expected = [&]() {
            Fail(t,
                 std::string("expected a column name or a value") + after + ", found " + Shown(t));
            return false;
        };
        switch (t.type) {
        case Token::Quoted:
            op.kind = Lit::Column;
            op.text = Take().text;
            return true;
        case Token::String:
            op.kind = Lit::String;
            op.text = Take().text;
            return true;
        case Token::Number:
        // A '-' must be followed by a number token, possibly after blanks: "- 5" gives -5, and
        // "-x" is a fault.
        case Token::Minus: {
            bool negative = t.type == Token::Minus;
            if (negative) {
                Take();
                if (Peek().type != Token::Number)
                    return Refuse(Peek(), "expected a number after '-', found " + Shown(Peek()));
            }
            const Token& number = Take();
            op.kind = Lit::Number;
            op.text = (negative ? "-" : "") + number.text;
            // The sign is part of the parsed text, so "-9223372036854775808" still fits as an
            // integer.
            if (!ParseNumber(op.text, op.isInt, op.i, op.d))
                return Refuse(number, "the number " + op.text + " is out of range");
            return true;
        }
        case Token::Ident:
            break;
        default:
            return expected();
        }
        struct Chrono {
            const char* word;
            Lit kind;
            bool (*parse)(std::string_view, DateTime&);
            const char* noun;
            const char* form;
        };
        // DATE, TIME, DATETIME and TIMESTAMP followed by a string become typed literals; TIMESTAMP
        // is the same as DATETIME. The value must pass the matching whole-string parser.
        static const Chrono kChrono[] = {
            {"DATE", Lit::Date, ParseDate, "date", "DATE 'YYYY-MM-DD'"},
            {"TIME", Lit::Time, ParseTime, "time", "TIME 'hh:mm:ss'"},
            {"DATETIME", Lit::DateTime, ParseDateTime, "date and time",
             "DATETIME 'YYYY-MM-DD hh:mm:ss'"},
            {"TIMESTAMP", Lit::DateTime, ParseDateTime, "date and time",
             "TIMESTAMP 'YYYY-MM-DD hh:mm:ss'"},
        };
        for (const Chrono& c : kChrono)
            if (IsKeyword(t, c.word) && Peek(1).type == Token::String) {
                Take();
                const Token& value = Take();
                op.kind = c.kind;
                if (!c.parse(value.text, op.at))
                    return Refuse(value, "'" + value.text + "' is not a valid " + c.noun +
                                             ": write " + c.form);
                return true;
            }
        if (IsKeyword(t, "TRUE") || IsKeyword(t, "FALSE")) {
            op.kind = Lit::Bool;
            op.b = IsKeyword(Take(), "TRUE");
            return true;
        }
        if (IsKeyword(t, "NULL")) {
            Take();
            op.kind = Lit::Null;
            return true;
        }
        // Other keywords cannot be bare column names, but they can be written in double quotes,
        // e.g. "OR".
        bool chronoWord = IsKeyword(t, "DATE") || IsKeyword(t, "TIME") ||
                          IsKeyword(t, "DATETIME") || IsKeyword(t, "TIMESTAMP");
        if (IsAnyKeyword(t) && !chronoWord) return expected();
        // A name; DATE and TIME without a string after them are names too.
        op.kind = Lit::Column;
        op.text = Take().text;
        return true;
    }

    // Parses one predicate after its first operand. n.offset marks the operator so that binding
    // faults about the whole predicate point there.
    int Predicate() {
        Where::Node n;
        Where::Operand lhs;
        if (!Operand(lhs, "")) return -1;
        const Token& t = Peek();
        n.offset = t.offset;
        if (t.type == Token::Op) {
            n.kind = Where::Node::Compare;
            n.cmp = Take().op;
            Where::Operand rhs;
            std::string after = " after '" + t.text + "'";
            // NULL on either side is refused only after the right side is read, so a fault in that
            // operand is reported first.
            if (!Operand(rhs, after.c_str()) || !NotNull(lhs) || !NotNull(rhs)) return -1;
            n.ops = {std::move(lhs), std::move(rhs)};
            return Add(std::move(n));
        }
        if (IsKeyword(t, "IS")) {
            Take();
            n.kind = Where::Node::IsNull;
            if (IsKeyword(Peek(), "NOT")) {
                Take();
                n.negate = true;
            }
            if (!IsKeyword(Peek(), "NULL"))
                return Fail(Peek(), std::string("expected ") +
                                        (n.negate ? "NULL" : "NULL or NOT NULL") +
                                        " after IS, found " + Shown(Peek()));
            Take();
            n.ops = {std::move(lhs)};
            return Add(std::move(n));
        }
        // A NOT here must start NOT LIKE, NOT ILIKE, NOT IN or NOT BETWEEN. The offset then moves
        // to the operator word after the NOT.
        if (IsKeyword(t, "NOT")) {
            const Token& next = Peek(1);
            if (!IsKeyword(next, "LIKE") && !IsKeyword(next, "ILIKE") && !IsKeyword(next, "IN") &&
                !IsKeyword(next, "BETWEEN"))
                return Fail(next,
                            "expected LIKE, ILIKE, IN or BETWEEN after NOT, found " + Shown(next));
            Take();
            n.negate = true;
            n.offset = Peek().offset;
        }
        if (IsKeyword(Peek(), "LIKE") || IsKeyword(Peek(), "ILIKE")) {
            n.kind = Where::Node::Like;
            n.fold = IsKeyword(Take(), "ILIKE");
            if (!NotNull(lhs)) return -1;
            if (Peek().type != Token::String)
                return Fail(Peek(),
                            "expected a 'pattern' in quotes after LIKE, found " + Shown(Peek()));
            Where::Operand pattern;
            pattern.kind = Lit::String;
            pattern.offset = Peek().offset;
            pattern.text = Take().text;
            // Checks the pattern once at parse time, so LikeMatch can assume every escape is
            // followed by %, _ or itself. Example with ESCAPE '!': "50!%" is valid, "a!b" is a
            // fault.
            if (IsKeyword(Peek(), "ESCAPE")) {
                Take();
                if (Peek().type != Token::String || Peek().text.size() != 1)
                    return Fail(Peek(), "expected one character in quotes after ESCAPE, found " +
                                            Shown(Peek()));
                n.escape = Take().text[0];
                const std::string& p = pattern.text;
                for (size_t k = 0; k < p.size(); ++k)
                    if (p[k] == n.escape) {
                        if (k + 1 == p.size() ||
                            (p[k + 1] != '%' && p[k + 1] != '_' && p[k + 1] != n.escape)) {
                            Token at;
                            // +1 skips the opening quote of the pattern token.
                            at.offset = pattern.offset + 1 + k;
                            return Fail(at, "the escape character goes only before %, _ or "
                                            "itself");
                        }
                        ++k;
                    }
            }
            n.ops = {std::move(lhs), std::move(pattern)};
            return Add(std::move(n));
        }
        // The list needs at least one item, and trailing commas are refused because an operand
        // must follow each comma.
        if (IsKeyword(Peek(), "IN")) {
            n.kind = Where::Node::In;
            Take();
            if (!NotNull(lhs)) return -1;
            if (Peek().type != Token::LParen)
                return Fail(Peek(), "expected '(' after IN, found " + Shown(Peek()));
            Take();
            n.ops.push_back(std::move(lhs));
            while (true) {
                Where::Operand item;
                if (!Operand(item, " in the list") || !NotNull(item)) return -1;
                n.ops.push_back(std::move(item));
                if (Peek().type == Token::Comma) {
                    Take();
                    continue;
                }
                if (Peek().type == Token::RParen) break;
                return Fail(Peek(), "expected ',' or ')' in the list, found " + Shown(Peek()));
            }
            Take();
            return Add(std::move(n));
        }
        // The AND in BETWEEN ... AND is taken here, before Or and And see it. "x BETWEEN 1 AND 3
        // AND y" therefore parses as And(Between, y).
        if (IsKeyword(Peek(), "BETWEEN")) {
            n.kind = Where::Node::Between;
            Take();
            Where::Operand low, high;
            if (!Operand(low, " after BETWEEN")) return -1;
            if (!IsKeyword(Peek(), "AND"))
                return Fail(Peek(), "expected AND in BETWEEN ... AND ..., found " + Shown(Peek()));
            Take();
            if (!Operand(high, " after AND") || !NotNull(lhs) || !NotNull(low) || !NotNull(high))
                return -1;
            n.ops = {std::move(lhs), std::move(low), std::move(high)};
            return Add(std::move(n));
        }
        // A lone operand: a Logical column or TRUE/FALSE (checked when bound).
        if (lhs.kind != Lit::Column && lhs.kind != Lit::Bool) {
            // A number, string, date or time alone before the end, ')', AND or OR is no condition.
            // Columns and TRUE/FALSE go on to be checked by the binder.
            if (t.type == Token::End || t.type == Token::RParen || IsKeyword(t, "AND") ||
                IsKeyword(t, "OR")) {
                Token at;
                at.offset = lhs.offset;
                return Fail(at, "a value alone is not a condition: compare it");
            }
        }
        // Anything else after the operand means an operator is missing, e.g. "x 5". The message
        // names the column, or says "the value" for a literal.
        if (t.type != Token::End && t.type != Token::RParen && !IsKeyword(t, "AND") &&
            !IsKeyword(t, "OR"))
            return Fail(t, "expected an operator (=, <>, <, <=, >, >=, LIKE, IN, BETWEEN, IS) "
                           "after " +
                               (lhs.kind == Lit::Column ? lhs.text : std::string("the value")) +
                               ", found " + Shown(t));
        // The offset moves to the operand, so the binder's fault for a non-Logical column points
        // at its name.
        n.kind = Where::Node::Truthy;
        n.offset = lhs.offset;
        n.ops = {std::move(lhs)};
        return Add(std::move(n));
    }

    std::vector<Token> m_Tokens;
    size_t m_nAt = 0;
    std::vector<Where::Node>& m_Nodes;
    WhereError& m_Error;
};

// ---- binding -------------------------------------------------------------------

const char* TypeWithArticle(ColumnType type) {
    switch (type) {
    case ColumnType::Char:
        return "a Char";
    case ColumnType::Integer:
        return "an Integer";
    case ColumnType::SmallInt:
        return "a SmallInt";
    case ColumnType::LargeInt:
        return "a LargeInt";
    case ColumnType::Float:
        return "a Float";
    case ColumnType::Decimal:
        return "a Decimal";
    case ColumnType::Date:
        return "a Date";
    case ColumnType::Time:
        return "a Time";
    case ColumnType::DateTime:
        return "a DateTime";
    case ColumnType::Logical:
        return "a Logical";
    }
    return "a";
}

Domain LiteralDomain(Lit kind) {
    switch (kind) {
    case Lit::Number:
        return Domain::Number;
    case Lit::String:
        return Domain::Text;
    case Lit::Date:
    case Lit::DateTime:
        return Domain::Chrono;
    case Lit::Time:
        return Domain::TimeOfDay;
    case Lit::Bool:
        return Domain::Bool;
    case Lit::Column:
    case Lit::Null:
        break;
    }
    return Domain::None;
}

std::string LiteralText(const Where::Operand& op) {
    switch (op.kind) {
    case Lit::String:
        return "'" + op.text + "'";
    case Lit::Number:
        return op.text;
    case Lit::Bool:
        return op.b ? "TRUE" : "FALSE";
    case Lit::Date:
        return "the date";
    case Lit::Time:
        return "the time";
    case Lit::DateTime:
        return "the date and time";
    default:
        return "the value";
    }
}

// Resolves column names against a schema and fixes each node's domain. Literals are converted into
// that domain once, so evaluation only extracts row values. Faults go into the shared WhereError.
class Binder {
  public:
    Binder(const mifdriver::Schema& schema, WhereError& error) : m_Schema(schema), m_Error(error) {}

    // Binds one node. And, Or and Not have nothing to bind, while IsNull only needs its column
    // found. Like and Truthy have fixed domains. Compare, In and Between derive their domain from
    // their operands.
    bool Node(Where::Node& n) {
        switch (n.kind) {
        case Where::Node::And:
        case Where::Node::Or:
        case Where::Node::Not:
            return true;
        case Where::Node::IsNull:
            return Resolve(n.ops[0]);
        case Where::Node::Like:
            n.domain = Domain::Text;
            if (!Resolve(n.ops[0])) return false;
            // A literal subject of LIKE is compared as text: 5 LIKE '5%' matches against "5", and
            // TRUE as "true".
            if (n.ops[0].kind != Lit::Column) {
                n.ops[0].bound.owned =
                    n.ops[0].kind == Lit::String ? n.ops[0].text : LiteralAsText(n.ops[0]);
            }
            return true;
        case Where::Node::Truthy: {
            Where::Operand& op = n.ops[0];
            if (!Resolve(op)) return false;
            // Only a TRUE/FALSE literal or a Logical column can stand alone. A column of another
            // type is refused with a hint to compare it.
            if (op.kind == Lit::Bool ||
                (op.kind == Lit::Column && op.type == ColumnType::Logical)) {
                n.domain = Domain::Bool;
                op.bound.b = op.b;
                return true;
            }
            return Fail(op.offset, op.text + " is " + TypeWithArticle(op.type) +
                                       " column, not a condition: compare it (" + op.text +
                                       " = ...)");
        }
        case Where::Node::Compare:
        case Where::Node::In:
        case Where::Node::Between:
            break;
        }
        // Every column must exist before the domain is chosen, so an unknown name is reported
        // first.
        for (Where::Operand& op : n.ops)
            if (!Resolve(op)) return false;
        // The first column decides; without one, the first literal that is no string.
        n.domain = Domain::None;
        // Example: 'abc' = name with name a Char column gives Text. Date '1' = '2' has no column
        // and gives Text. 5 = '5' has no column, and its first non-string literal gives Number, so
        // '5' is parsed as the number 5.
        const Where::Operand* decider = nullptr;
        for (const Where::Operand& op : n.ops)
            if (op.kind == Lit::Column) {
                decider = &op;
                n.domain = DomainOf(op.type);
                break;
            }
        if (n.domain == Domain::None) {
            for (const Where::Operand& op : n.ops)
                if (op.kind != Lit::String) {
                    n.domain = LiteralDomain(op.kind);
                    break;
                }
            // Only strings, or only a NULL under IS, leave no domain; strings then compare as
            // text.
            if (n.domain == Domain::None) n.domain = Domain::Text;
        }
        // Columns must share the decider's domain. Integer with Float is fine (both Number), and
        // Date with DateTime is fine (both Chrono), but a Char column with an Integer column is a
        // fault.
        for (Where::Operand& op : n.ops) {
            if (op.kind == Lit::Column) {
                if (DomainOf(op.type) != n.domain)
                    return Fail(op.offset, "cannot compare " + op.text + ", " +
                                               TypeWithArticle(op.type) + " column, with " +
                                               decider->text + ", " +
                                               TypeWithArticle(decider->type) + " column");
                continue;
            }
            // decider is null here when no column took part, so the message has no "(x is a ...
            // column)" part.
            if (!Convert(op, n.domain, decider)) return false;
        }
        return true;
    }

  private:
    bool Fail(size_t offset, std::string message) {
        m_Error.message = std::move(message);
        m_Error.offset = offset;
        return false;
    }

    // Literals need no lookup. Columns try the schema's own lookup first, then a case-insensitive
    // comparison of each name converted to UTF-8 with what the user typed.
    bool Resolve(Where::Operand& op) {
        if (op.kind != Lit::Column) return true;
        int found = m_Schema.find(op.text);
        if (found < 0) {
            // Names in another Charset than UTF-8 are matched as the user types them.
            for (size_t k = 0; k < m_Schema.size() && found < 0; ++k)
                if (SameLetters(mifdriver::to_utf8(m_Schema[k].name, m_Schema.charset), op.text))
                    found = static_cast<int>(k);
        }
        if (found < 0) {
            std::string message = "no column named " + op.text;
            // The fault lists every column name, converted to UTF-8, to help correct a typo.
            if (m_Schema.size() == 0) {
                message += "; this layer has no columns";
            } else {
                message += "; the columns are ";
                for (size_t k = 0; k < m_Schema.size(); ++k)
                    message += (k > 0 ? ", " : "") +
                               mifdriver::to_utf8(m_Schema[k].name, m_Schema.charset);
            }
            return Fail(op.offset, message);
        }
        op.column = found;
        op.type = m_Schema[static_cast<size_t>(found)].type;
        return true;
    }

    // The printed form a literal takes when it must act as text, used for a literal subject of
    // LIKE.
    static std::string LiteralAsText(const Where::Operand& op) {
        switch (op.kind) {
        case Lit::Number:
            return op.text;
        case Lit::Bool:
            return op.b ? "true" : "false";
        case Lit::Date:
            return Value::date(op.at.year, op.at.month, op.at.day).to_string();
        case Lit::Time:
            return Value::time(op.at.hour, op.at.minute, op.at.second, op.at.millisecond)
                .to_string();
        case Lit::DateTime:
            return Value::datetime(op.at).to_string();
        default:
            return op.text;
        }
    }

    // The literal read as domain, into op.bound.
    bool Convert(Where::Operand& op, Domain domain, const Where::Operand* column) {
        // Reads op as domain into op.bound, or records a fault. When a column decided the domain,
        // the fault names it.
        Scalar& s = op.bound;
        std::string against = column != nullptr ? " (" + column->text + " is " +
                                                      TypeWithArticle(column->type) + " column)"
                                                : "";
        auto mismatch = [&]() {
            return Fail(op.offset, LiteralText(op) + " is not " + DomainName(domain) + against);
        };
        switch (domain) {
        case Domain::Number:
            // A number literal is taken as parsed; a string is accepted only if ParseNumber reads
            // the whole of it, e.g. '3.5' or ' 7 '.
            if (op.kind == Lit::Number) {
                s.isInt = op.isInt;
                s.i = op.i;
                s.d = op.d;
                return true;
            }
            if (op.kind == Lit::String && ParseNumber(op.text, s.isInt, s.i, s.d)) return true;
            return mismatch();
        case Domain::Text:
            // A number literal compared with a Char column uses its text as written: name = 5
            // matches "5" but not "5.0" or "05".
            if (op.kind == Lit::String || op.kind == Lit::Number) {
                s.owned = op.text;
                return true;
            }
            return mismatch();
        case Domain::Chrono: {
            DateTime at;
            if (op.kind == Lit::Date || op.kind == Lit::DateTime) {
                s.at = Key(op.at);
                return true;
            }
            // A string in a Chrono comparison may be a date alone or a date and time, e.g.
            // 'YYYY-MM-DD' or 'YYYY-MM-DD hh:mm:ss'. A TIME literal there is a mismatch.
            if (op.kind == Lit::String && ParseDateTime(op.text, at)) {
                s.at = Key(at);
                return true;
            }
            if (op.kind == Lit::String && ParseDate(op.text, at)) {
                s.at = Key(at);
                return true;
            }
            if (op.kind == Lit::String)
                return Fail(op.offset, LiteralText(op) + " is not a date" + against +
                                           ": write 'YYYY-MM-DD' or 'YYYY-MM-DD hh:mm:ss'");
            return mismatch();
        }
        case Domain::TimeOfDay: {
            DateTime at;
            // Only TIME literals or strings of the form 'hh:mm[:ss[.fff]]' fit a Time column; a
            // DATE is refused.
            if (op.kind == Lit::Time) {
                s.at = Key(op.at);
                return true;
            }
            if (op.kind == Lit::String && ParseTime(op.text, at)) {
                s.at = Key(at);
                return true;
            }
            if (op.kind == Lit::String)
                return Fail(op.offset,
                            LiteralText(op) + " is not a time" + against + ": write 'hh:mm:ss'");
            return mismatch();
        }
        case Domain::Bool:
            if (op.kind == Lit::Bool) {
                s.b = op.b;
                return true;
            }
            // For a Logical column, 'Y', 'no', 1 and 0 are accepted through BoolOfText, as TRUE
            // and FALSE are.
            if ((op.kind == Lit::String || op.kind == Lit::Number) && BoolOfText(op.text, s.b))
                return true;
            return mismatch();
        case Domain::None:
            break;
        }
        return mismatch();
    }

    const mifdriver::Schema& m_Schema;
    WhereError& m_Error;
};

// ---- evaluation ----------------------------------------------------------------

const Value& Cell(const std::vector<Value>& row, int column) {
    // A column index outside the row yields a shared null Value, so the test becomes Unknown
    // instead of reading out of range.
    static const Value null;
    return column >= 0 && static_cast<size_t>(column) < row.size() ? row[column] : null;
}

// The operand's value as the node's domain; null when unknown. For a column,
// scratch holds it.
const Scalar* Fetch(const Where::Operand& op, Domain domain, const std::vector<Value>& row,
                    Scalar& scratch) {
    // A literal returns its prebound value with no per-row work. A column is extracted into the
    // caller's scratch, which may borrow the row's text, so the result must not outlive the row or
    // the scratch.
    if (op.kind != Lit::Column) return &op.bound;
    return Extract(Cell(row, op.column), domain, scratch) ? &scratch : nullptr;
}

} // namespace

// ---- Where ---------------------------------------------------------------------

bool Where::Parse(std::string_view text, WhereError& error) {
    // The expression is stored before lexing because error columns and WhereCaret are computed
    // from m_Text. Any earlier parse and binding are discarded.
    m_Text = std::string(text);
    m_Nodes.clear();
    m_nRoot = -1;
    m_bBound = false;
    error = WhereError{};
    std::vector<Token> tokens;
    if (Lex(m_Text, tokens, error)) {
        Parser parser(std::move(tokens), m_Nodes, error);
        m_nRoot = parser.Whole();
    }
    // On any fault no partial tree is kept, so Bind refuses until a parse succeeds.
    if (m_nRoot < 0) {
        m_Nodes.clear();
        error.column = ColumnOf(m_Text, error.offset);
        return false;
    }
    return true;
}

// Binds nodes in vector order and stops at the first fault. m_bBound becomes true only after every
// node is bound, and Evaluate gives Unknown until then.
bool Where::Bind(const mifdriver::Schema& schema, WhereError& error) {
    error = WhereError{};
    m_bBound = false;
    if (m_nRoot < 0) {
        error.message = "no expression was read";
        return false;
    }
    Binder binder(schema, error);
    // Vector order is children before parents, so faults inside a subexpression come first.
    for (Node& n : m_Nodes)
        if (!binder.Node(n)) {
            error.column = ColumnOf(m_Text, error.offset);
            return false;
        }
    m_bBound = true;
    return true;
}

namespace {

// Evaluates node `at` for one row under three-valued logic. A null or unreadable cell yields
// Unknown rather than False.
Truth Eval(const std::vector<Where::Node>& nodes, int at, const std::vector<Value>& row) {
    const Where::Node& n = nodes[static_cast<size_t>(at)];
    switch (n.kind) {
    case Where::Node::And: {
        Truth a = Eval(nodes, n.a, row);
        // Short-circuit: the right side is skipped once the left is False, since False AND
        // anything is False.
        if (a == Truth::False) return a;
        return And(a, Eval(nodes, n.b, row));
    }
    case Where::Node::Or: {
        Truth a = Eval(nodes, n.a, row);
        if (a == Truth::True) return a;
        // Short-circuit on True. Otherwise OR is computed as NOT(NOT a AND NOT b): Unknown OR
        // False is Unknown, and Unknown OR True is True.
        return Not(And(Not(a), Not(Eval(nodes, n.b, row))));
    }
    case Where::Node::Not:
        return Not(Eval(nodes, n.a, row));
    case Where::Node::IsNull: {
        const Where::Operand& op = n.ops[0];
        // IS [NOT] NULL is never Unknown. A NULL literal as the subject is always null.
        bool null =
            op.kind == Lit::Null || (op.kind == Lit::Column && Cell(row, op.column).is_null());
        return Of(null != n.negate);
    }
    case Where::Node::Truthy: {
        Scalar scratch;
        const Scalar* v = Fetch(n.ops[0], Domain::Bool, row, scratch);
        return v == nullptr ? Truth::Unknown : Of(v->b);
    }
    case Where::Node::Like: {
        Scalar scratch;
        const Scalar* v = Fetch(n.ops[0], Domain::Text, row, scratch);
        if (v == nullptr) return Truth::Unknown;
        // NOT LIKE flips a definite result, but a null subject stays Unknown through the early
        // return.
        return Of(LikeMatch(v->Text(), n.ops[1].text, n.escape, n.fold) != n.negate);
    }
    case Where::Node::Compare: {
        Scalar sa, sb;
        const Scalar* a = Fetch(n.ops[0], n.domain, row, sa);
        const Scalar* b = Fetch(n.ops[1], n.domain, row, sb);
        // A null on either side makes the comparison Unknown, even for <>.
        if (a == nullptr || b == nullptr) return Truth::Unknown;
        return Compared(CompareScalars(*a, *b, n.domain), n.cmp);
    }
    case Where::Node::In: {
        Scalar sa;
        const Scalar* a = Fetch(n.ops[0], n.domain, row, sa);
        if (a == nullptr) return Truth::Unknown;
        // True once any item is equal. Otherwise Unknown if some item could not be compared, else
        // False. NOT IN then gives Unknown in the middle case: x NOT IN (1, y) with x = 2 and y
        // null is Unknown, not True.
        Truth result = Truth::False;
        for (size_t k = 1; k < n.ops.size(); ++k) {
            Scalar sb;
            const Scalar* b = Fetch(n.ops[k], n.domain, row, sb);
            Truth t =
                b == nullptr ? Truth::Unknown : Compared(CompareScalars(*a, *b, n.domain), Cmp::Eq);
            if (t == Truth::True) {
                result = t;
                break;
            }
            // An Unknown is kept while the scan goes on, since a later True item still wins.
            if (t == Truth::Unknown) result = t;
        }
        return n.negate ? Not(result) : result;
    }
    case Where::Node::Between: {
        Scalar sa, sl, sh;
        const Scalar* a = Fetch(n.ops[0], n.domain, row, sa);
        const Scalar* lo = Fetch(n.ops[1], n.domain, row, sl);
        const Scalar* hi = Fetch(n.ops[2], n.domain, row, sh);
        // Inclusive at both ends: low <= a <= high. With 5 BETWEEN 1 AND 3, low is True and high
        // is False, so the result is False. Bounds are not swapped, so BETWEEN 3 AND 1 never
        // matches.
        Truth low = a == nullptr || lo == nullptr
                        ? Truth::Unknown
                        : Compared(CompareScalars(*a, *lo, n.domain), Cmp::Ge);
        Truth high = a == nullptr || hi == nullptr
                         ? Truth::Unknown
                         : Compared(CompareScalars(*a, *hi, n.domain), Cmp::Le);
        Truth result = And(low, high);
        return n.negate ? Not(result) : result;
    }
    }
    return Truth::Unknown;
}

} // namespace

Truth Where::Evaluate(const std::vector<Value>& row) const {
    // Unknown before a successful Bind; callers that keep only True rows then drop every row.
    if (!m_bBound || m_nRoot < 0) return Truth::Unknown;
    return Eval(m_Nodes, m_nRoot, row);
}

// Distinct indexes of every column the expression reads, sorted ascending; empty until bound.
std::vector<size_t> Where::Columns() const {
    std::vector<size_t> columns;
    if (!m_bBound) return columns;
    for (const Node& n : m_Nodes)
        for (const Operand& op : n.ops)
            if (op.kind == Lit::Column && op.column >= 0)
                columns.push_back(static_cast<size_t>(op.column));
    // Sort and unique leave each index once, however often a column appears.
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    return columns;
}

// Prints the expression and a caret under error.column, e.g. column 3 gets two blanks before the
// '^'.
std::string WhereCaret(std::string_view text, const WhereError& error) {
    std::string out;
    // Line breaks and tabs become blanks so the expression stays on one line and each character
    // takes one column, matching ColumnOf's count.
    for (char c : text) out += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    out += '\n';
    // column 0, as when no fault position was set, puts the caret at the start.
    out += std::string(error.column > 0 ? error.column - 1 : 0, ' ');
    out += "^\n";
    return out;
}

// SQL LIKE matching: '%' matches any run of bytes, '_' one UTF-8 character, and anything else one
// byte, folded to ASCII lower case when foldCase is set. It backtracks only to the last '%', which
// suffices because an earlier '%' could only take less.
bool LikeMatch(std::string_view text, std::string_view pattern, char escape, bool foldCase) {
    size_t t = 0, p = 0;
    // starP is the pattern position after the last '%' seen, and starT the text position where
    // that '%' began matching; npos means no '%' yet.
    size_t starP = std::string_view::npos, starT = 0;
    auto same = [foldCase](char a, char b) { return foldCase ? Lower(a) == Lower(b) : a == b; };
    while (t < text.size()) {
        if (p < pattern.size()) {
            char c = pattern[p];
            size_t step = 1;
            bool literal = false;
            // The escape makes the next pattern byte a literal, so "!%" matches only a '%'. An
            // escape as the last byte is taken as itself.
            if (escape != '\0' && c == escape && p + 1 < pattern.size()) {
                c = pattern[p + 1];
                step = 2;
                literal = true;
            }
            // A '%' first matches nothing; the backtrack below widens it.
            if (!literal && c == '%') {
                starP = ++p;
                starT = t;
                continue;
            }
            // '_' takes one whole UTF-8 character, so "_" matches "é" (two bytes) but "__" does
            // not.
            if (!literal && c == '_') {
                t += CharLength(text, t);
                ++p;
                continue;
            }
            // Example: pattern "a%c" on text "abcc". 'a' matches, and '%' records the position
            // after it. 'c' fails against 'b', so '%' takes "b" and 'c' matches. At the text's
            // last 'c' the pattern is used up, so '%' takes "bc" and the final 'c' matches.
            if (same(text[t], c)) {
                ++t;
                p += step;
                continue;
            }
        }
        // A mismatch with no '%' to widen is final.
        if (starP == std::string_view::npos) return false;
        // Let the last % take one more character and try again from there.
        starT += CharLength(text, starT);
        t = starT;
        p = starP;
    }
    while (p < pattern.size() && pattern[p] == '%') ++p;
    // Text used up: trailing '%'s match nothing, and any other leftover pattern fails. An empty
    // pattern matches only empty text.
    return p == pattern.size();
}

} // namespace features
