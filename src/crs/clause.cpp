// The CoordSys clause as text: a tolerant reader that keeps every number as
// it stood, and a canonical writer. Numbers go through from_chars/to_chars,
// never strtod or printf, so a decimal-comma locale changes nothing.
#include "crs/tables.h"
#include "crs/text.h"
#include "mifdriver/crs.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace mifdriver::crs {

namespace {

// A token with its text and the 1-based line and column of its first character, which every Error
// uses to point into the clause. kind is End until set, so a token read at the end of input is
// already End.
struct Token {
    enum Kind { Word, Number, String, Open, Close, Comma, End } kind = End;
    std::string text; // as written (a string's content without its quotes)
    double value = 0;
    long line = 1;
    long column = 1;
};

class Lexer {
  public:
    // The lexer holds only a view, so the text must outlive it. parse_coordsys keeps the text
    // alive for the whole parse.
    explicit Lexer(std::string_view text) : m_Text(text) {}

    // The next token, or an Error for a character no token starts with.
    Result<Token> next() {
        // After the blanks, the position is the token's start. At the end of input, the End token
        // carries the position just past the last character.
        skip_blanks();
        Token t;
        t.line = m_lLine;
        t.column = column();
        if (m_nPos >= m_Text.size()) return t;
        char c = m_Text[m_nPos];
        if (c == '(' || c == ')' || c == ',') {
            t.kind = c == '(' ? Token::Open : c == ')' ? Token::Close : Token::Comma;
            t.text = std::string(1, c);
            ++m_nPos;
            return t;
        }
        if (c == '"') return string(t);
        // A sign or a dot starts a number, so "-" followed by letters is reported as not a number
        // rather than as an unexpected character.
        if (c == '+' || c == '-' || c == '.' || is_digit(c)) return number(t);
        // Words are letters, digits and underscores that start with a letter or underscore.
        // Keywords and bare unit names both come through here.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = m_nPos;
            while (
                m_nPos < m_Text.size() &&
                (std::isalnum(static_cast<unsigned char>(m_Text[m_nPos])) || m_Text[m_nPos] == '_'))
                ++m_nPos;
            t.kind = Token::Word;
            t.text = std::string(m_Text.substr(start, m_nPos - start));
            return t;
        }
        return Error("CoordSys: unexpected character '" + std::string(1, c) + "'", {}, t.line,
                     t.column);
    }

  private:
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // Columns are 1-based and counted in bytes from the last newline.
    long column() const { return static_cast<long>(m_nPos - m_nLineStart) + 1; }

    void skip_blanks() {
        while (m_nPos < m_Text.size()) {
            char c = m_Text[m_nPos];
            // Only '\n' ends a line. A '\r' before it is a blank, so CRLF text counts each line
            // once.
            if (c == '\n') {
                ++m_lLine;
                m_nLineStart = m_nPos + 1;
            } else if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v') {
                break;
            }
            ++m_nPos;
        }
    }

    Result<Token> string(Token t) {
        // There is no escape: the name ends at the next quote and may span lines.
        size_t close = m_Text.find('"', m_nPos + 1);
        if (close == std::string_view::npos)
            return Error("CoordSys: the quoted name that starts here has no closing quote", {},
                         t.line, t.column);
        t.kind = Token::String;
        t.text = std::string(m_Text.substr(m_nPos + 1, close - m_nPos - 1));
        // Newlines inside the name still advance the line count, so later tokens report correct
        // positions.
        for (size_t i = m_nPos; i < close; ++i)
            if (m_Text[i] == '\n') {
                ++m_lLine;
                m_nLineStart = i + 1;
            }
        m_nPos = close + 1;
        return t;
    }

    // [sign] [blanks] (digits [. digits] | . digits) [e [sign] digits]
    Result<Token> number(Token t) {
        size_t start = m_nPos;
        std::string digits;
        // A sign may be separated from its digits by spaces or tabs, so "- 5" reads as -5. A '+'
        // is dropped because from_chars refuses it.
        if (m_Text[m_nPos] == '+' || m_Text[m_nPos] == '-') {
            if (m_Text[m_nPos] == '-') digits += '-';
            ++m_nPos;
            while (m_nPos < m_Text.size() && (m_Text[m_nPos] == ' ' || m_Text[m_nPos] == '\t'))
                ++m_nPos;
        }
        // mantissa marks where the digits start, after the sign and any blanks.
        size_t mantissa = m_nPos;
        while (m_nPos < m_Text.size() && is_digit(m_Text[m_nPos])) ++m_nPos;
        if (m_nPos < m_Text.size() && m_Text[m_nPos] == '.') {
            ++m_nPos;
            while (m_nPos < m_Text.size() && is_digit(m_Text[m_nPos])) ++m_nPos;
        }
        bool any_digit = false;
        for (size_t i = mantissa; i < m_nPos; ++i) any_digit = any_digit || is_digit(m_Text[i]);
        // A mantissa of only a dot, or of nothing as in "-x", is an error. The message quotes the
        // text from the sign up to the next blank, bracket or comma, e.g. "-x".
        if (!any_digit) {
            size_t end = m_nPos;
            while (end < m_Text.size() && !std::isspace(static_cast<unsigned char>(m_Text[end])) &&
                   m_Text[end] != ',' && m_Text[end] != ')' && m_Text[end] != '(')
                ++end;
            return Error("CoordSys: \"" + std::string(m_Text.substr(start, end - start)) +
                             "\" is not a number",
                         {}, t.line, t.column);
        }
        // The exponent is taken only when digits follow it. In "5e" or "5e+" the number ends at
        // "5" and the rest is lexed as the next token.
        if (m_nPos < m_Text.size() && (m_Text[m_nPos] == 'e' || m_Text[m_nPos] == 'E')) {
            size_t e = m_nPos + 1;
            if (e < m_Text.size() && (m_Text[e] == '+' || m_Text[e] == '-')) ++e;
            if (e < m_Text.size() && is_digit(m_Text[e])) {
                while (e < m_Text.size() && is_digit(m_Text[e])) ++e;
                m_nPos = e;
            }
        }
        digits += std::string(m_Text.substr(mantissa, m_nPos - mantissa));
        // from_chars takes neither a leading '+' nor "5." or ".5" forms of all
        // libraries alike: give it "0.5" and "5.0".
        std::string clean;
        // Example: ".5" becomes "0.5", "-.5" becomes "-0.5" and "5." becomes "5.0". Other text
        // passes unchanged.
        for (size_t i = 0; i < digits.size(); ++i) {
            char c = digits[i];
            if (c == '.' && (i == 0 || !is_digit(digits[i - 1]))) clean += '0';
            clean += c;
            if (c == '.' && (i + 1 == digits.size() || !is_digit(digits[i + 1]))) clean += '0';
        }
        double value = 0;
        auto r = std::from_chars(clean.data(), clean.data() + clean.size(), value);
        // A value that overflows, such as "1e400", fails with an out-of-range code and is refused,
        // so every Number token holds a finite value.
        if (r.ec != std::errc() || r.ptr != clean.data() + clean.size() || !std::isfinite(value))
            return Error("CoordSys: \"" + std::string(m_Text.substr(start, m_nPos - start)) +
                             "\" is not a number",
                         {}, t.line, t.column);
        t.kind = Token::Number;
        // text keeps the number as written, sign and blanks included, for use in messages.
        t.text = std::string(m_Text.substr(start, m_nPos - start));
        t.value = value;
        return t;
    }

    std::string_view m_Text;
    size_t m_nPos = 0;
    size_t m_nLineStart = 0;
    long m_lLine = 1;
};

// Compares case-insensitively by lowering only the word, so keyword must be given in lower case.
bool same_word(const std::string& word, const char* keyword) {
    size_t n = std::char_traits<char>::length(keyword);
    if (word.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) != keyword[i]) return false;
    return true;
}

std::string describe_token(const Token& t) {
    switch (t.kind) {
    case Token::End:
        return "the end of the clause";
    case Token::String:
        // A quoted name is shown with escaped quotes inside quotes, e.g. the name abc as
        // "\"abc\"".
        return "\"\\\"" + t.text + "\\\"\"";
    default:
        return "\"" + t.text + "\"";
    }
}

// Recursive descent over the tokens, one token of lookahead.
class Parser {
  public:
    explicit Parser(std::string_view text) : m_Lexer(text) {}

    // The leading word CoordSys is optional, so a clause may start at Earth or NonEarth.
    Result<CoordSys> parse() {
        if (auto r = advance(); !r) return r.error();
        if (m_Tok.kind == Token::Word && same_word(m_Tok.text, "coordsys"))
            if (auto r = advance(); !r) return r.error();
        CoordSys cs;
        if (m_Tok.kind == Token::Word && same_word(m_Tok.text, "earth")) {
            if (auto r = advance(); !r) return r.error();
            if (auto r = earth(cs); !r) return r.error();
        } else if (m_Tok.kind == Token::Word && same_word(m_Tok.text, "nonearth")) {
            cs.earth = false;
            if (auto r = advance(); !r) return r.error();
            if (auto r = nonearth(cs); !r) return r.error();
        } else {
            return fault("expected Earth or NonEarth");
        }
        // Everything after the items must be consumed. A stray token, such as a number after
        // Bounds, fails here.
        if (m_Tok.kind != Token::End) return fault("expected Projection, Affine or Bounds");
        return cs;
    }

  private:
    Result<void> advance() {
        Result<Token> t = m_Lexer.next();
        if (!t) return t.error();
        // m_Tok is replaced only on success, so after a lexer error the old token stays current.
        m_Tok = std::move(*t);
        return {};
    }

    // An Error naming the current token.
    Error fault(const std::string& expected) const {
        return Error("CoordSys: " + expected + ", found " + describe_token(m_Tok), {}, m_Tok.line,
                     m_Tok.column);
    }

    bool at_word(const char* keyword) const {
        return m_Tok.kind == Token::Word && same_word(m_Tok.text, keyword);
    }

    // A single comma may stand before any item.
    Result<void> skip_comma() {
        // Only one comma is skipped. Two in a row leave a Comma token that the caller reports.
        if (m_Tok.kind == Token::Comma) return advance();
        return {};
    }

    // A comma, then a number, when one comes; nullopt (and the comma kept
    // consumed) otherwise.
    Result<std::optional<Token>> optional_number() {
        // The comma is consumed even when no number follows, so after ", \"m\"" the unit is the
        // current token, ready for at_unit.
        if (m_Tok.kind == Token::Comma) {
            if (auto r = advance(); !r) return r.error();
        }
        if (m_Tok.kind != Token::Number) return std::optional<Token>();
        Token t = m_Tok;
        if (auto r = advance(); !r) return r.error();
        return std::optional<Token>(t);
    }

    Result<double> number(const char* what) {
        if (auto r = skip_comma(); !r) return r.error();
        if (m_Tok.kind != Token::Number) return fault(std::string("expected ") + what);
        double v = m_Tok.value;
        if (auto r = advance(); !r) return r.error();
        return v;
    }

    Result<int> whole(const char* what, double least) {
        if (auto r = skip_comma(); !r) return r.error();
        if (m_Tok.kind != Token::Number) return fault(std::string("expected ") + what);
        double v = m_Tok.value;
        // The upper limit keeps the cast to int in range. For example, 3.5 or a negative datum
        // fails with "(a whole number)".
        if (v != std::floor(v) || v < least || v > 1e9)
            return fault(std::string("expected ") + what + " (a whole number)");
        if (auto r = advance(); !r) return r.error();
        return static_cast<int>(v);
    }

    // A quoted unit name, or a known unit name written bare.
    bool at_unit() const {
        if (m_Tok.kind == Token::String) return true;
        // Keywords are excluded first, so a bare word like Bounds is never read as a unit even if
        // unit_info knew it.
        return m_Tok.kind == Token::Word && !at_word("affine") && !at_word("bounds") &&
               !at_word("projection") && !at_word("units") && unit_info(m_Tok.text).has_value();
    }

    Result<std::string> unit_name() {
        if (auto r = skip_comma(); !r) return r.error();
        if (!at_unit()) return fault("expected a unit name in quotes");
        std::string name = m_Tok.text;
        if (auto r = advance(); !r) return r.error();
        return name;
    }

    Result<void> earth(CoordSys& cs) {
        // Items may come in any order and may repeat. A later Projection clears and replaces an
        // earlier one, and a later Affine or Bounds overwrites its predecessor.
        while (m_Tok.kind != Token::End) {
            if (at_word("projection")) {
                if (auto r = projection(cs); !r) return r;
            } else if (at_word("affine")) {
                if (auto r = affine(cs); !r) return r;
            } else if (at_word("bounds")) {
                if (auto r = bounds(cs); !r) return r;
            } else {
                return fault("expected Projection, Affine or Bounds");
            }
        }
        return {};
    }

    Result<void> nonearth(CoordSys& cs) {
        // NonEarth needs Units somewhere among its items. The flag also picks the wording of the
        // error.
        bool have_units = false;
        while (m_Tok.kind != Token::End) {
            if (at_word("units")) {
                if (auto r = advance(); !r) return r;
                Result<std::string> u = unit_name();
                if (!u) return u.error();
                cs.units = *u;
                have_units = true;
            } else if (at_word("affine")) {
                if (auto r = affine(cs); !r) return r;
            } else if (at_word("bounds")) {
                if (auto r = bounds(cs); !r) return r;
            } else {
                return fault(have_units ? "expected Affine or Bounds" : "expected Units");
            }
        }
        if (!have_units) return fault("expected Units");
        return {};
    }

    Result<void> projection(CoordSys& cs) {
        if (auto r = advance(); !r) return r;
        Result<int> type = whole("the projection type", 1);
        if (!type) return type.error();
        Result<int> datum = whole("the datum number", 0);
        if (!datum) return datum.error();
        // The fields are reset so that a repeated Projection leaves no numbers from the first.
        cs.projection = *type;
        cs.datum = *datum;
        cs.datum_params.clear();
        cs.params.clear();
        cs.units.clear();

        // The datum's own numbers, then the unit, then the projection's.
        std::vector<Token> before;
        // All numbers before the unit are gathered first, since only their count tells datum
        // numbers apart from a missing unit.
        for (;;) {
            Result<std::optional<Token>> n = optional_number();
            if (!n) return n.error();
            if (!*n) break;
            before.push_back(**n);
        }
        bool have_unit = at_unit();
        // wanted is the least count of datum numbers and most the greatest: 4 and 4 for 999, 8 and
        // 9 for 9999 (the ninth a prime meridian), 0 and 0 for any other datum.
        size_t wanted = 0, most = 0;
        if (cs.datum == detail::kDatumShift) wanted = most = 4;
        if (cs.datum == detail::kDatumHelmert) wanted = 8, most = 9;
        // Without a unit, numbers beyond most mean the unit was left out. The error points at the
        // first extra one, e.g. the 7 in "Projection 3, 74, 7".
        if (!have_unit && before.size() > most) {
            const Token& t = before[most];
            return Error("CoordSys: expected a unit name in quotes, found \"" + t.text + "\"", {},
                         t.line, t.column);
        }
        // A 999 clause with fewer than four numbers, or a 9999 clause with fewer than eight, is
        // refused with the count given.
        if (before.size() < wanted) {
            const char* what = cs.datum == detail::kDatumShift
                                   ? "datum 999 takes an ellipsoid and three shifts"
                                   : "datum 9999 takes an ellipsoid, seven parameters and "
                                     "an optional prime meridian";
            return fault(std::string(what) + " (" + std::to_string(before.size()) + " given)");
        }
        // With a unit present, too many datum numbers mean one of them belonged after the unit. A
        // 999 clause with five numbers before the unit points at the fifth.
        if (have_unit && before.size() > most) {
            const Token& t = before[most];
            return Error("CoordSys: expected a unit name in quotes before \"" + t.text + "\"", {},
                         t.line, t.column);
        }
        // The first datum number is the ellipsoid and must be a whole number from 0 to 1e6.
        if (!before.empty()) {
            const Token& e = before[0];
            if (e.value != std::floor(e.value) || e.value < 0 || e.value > 1e6)
                return Error("CoordSys: expected an ellipsoid number, found \"" + e.text + "\"", {},
                             e.line, e.column);
        }
        // By the checks above, only 999 and 9999 clauses can reach this line with numbers, so
        // every other datum gets empty datum_params.
        for (const Token& t : before) cs.datum_params.push_back(t.value);
        // A clause with no unit, such as "Projection 1, 104", ends here with no projection
        // parameters. format_coordsys writes no unit back for it.
        if (!have_unit) return {};
        Result<std::string> unit = unit_name();
        if (!unit) return unit.error();
        cs.units = *unit;
        // The projection's numbers run until a token that is not a number. Their count is checked
        // only in build_crs.
        for (;;) {
            Result<std::optional<Token>> n = optional_number();
            if (!n) return n.error();
            if (!*n) break;
            cs.params.push_back((*n)->value);
        }
        return {};
    }

    Result<void> affine(CoordSys& cs) {
        if (auto r = advance(); !r) return r;
        if (!at_word("units")) return fault("expected Units after Affine");
        if (auto r = advance(); !r) return r;
        Affine a;
        Result<std::string> unit = unit_name();
        if (!unit) return unit.error();
        a.units = *unit;
        // Exactly six coefficients are read in order a to f, each with an optional comma before
        // it.
        double* coefficients[] = {&a.a, &a.b, &a.c, &a.d, &a.e, &a.f};
        for (double* c : coefficients) {
            Result<double> v = number("six affine coefficients");
            if (!v) return v.error();
            *c = *v;
        }
        cs.affine = a;
        return {};
    }

    Result<void> point(double& x, double& y) {
        if (auto r = skip_comma(); !r) return r;
        // A corner is "(x, y)", with optional commas before it and between its numbers. bounds
        // requires both corners.
        if (m_Tok.kind != Token::Open) return fault("expected '(' of a Bounds corner");
        if (auto r = advance(); !r) return r;
        Result<double> vx = number("the corner's x");
        if (!vx) return vx.error();
        Result<double> vy = number("the corner's y");
        if (!vy) return vy.error();
        if (m_Tok.kind != Token::Close) return fault("expected ')' of a Bounds corner");
        x = *vx;
        y = *vy;
        return advance();
    }

    Result<void> bounds(CoordSys& cs) {
        if (auto r = advance(); !r) return r;
        Bounds b;
        if (auto r = point(b.x1, b.y1); !r) return r;
        if (auto r = point(b.x2, b.y2); !r) return r;
        cs.bounds = b;
        return {};
    }

    Lexer m_Lexer;
    Token m_Tok;
};

} // namespace

std::string format_number(double v) {
    // Negative zero compares equal to 0, so assigning 0 turns it into plain 0 and "-0" is never
    // written.
    if (v == 0) v = 0; // no "-0"
    char buf[400];
    // Plain decimals ("500000", "0.0001") over exponents, as the format writes them.
    double size = std::fabs(v);
    // to_chars without a precision gives the shortest text that reads back to the same double.
    // Fixed form is used from 1e-10 up to below 1e17, e.g. 500000 gives "500000". 1e-12 or 1e20 go
    // through general form, which may use an exponent.
    auto format = size == 0 || (size >= 1e-10 && size < 1e17) ? std::chars_format::fixed
                                                              : std::chars_format::general;
    auto r = std::to_chars(buf, buf + sizeof buf, v, format);
    return std::string(buf, r.ptr);
}

Result<CoordSys> parse_coordsys(std::string_view text) {
    try {
        // Only exceptions, such as a failed allocation, reach the catch. Parse errors come back as
        // Error values.
        return Parser(text).parse();
    } catch (const std::exception& e) {
        return Error(std::string("CoordSys: ") + e.what());
    }
}

std::string format_coordsys(const CoordSys& cs, bool with_bounds) {
    std::string out = "CoordSys ";
    auto affine = [&out](const Affine& a) {
        out += " Affine Units \"" + a.units + "\"";
        for (double c : {a.a, a.b, a.c, a.d, a.e, a.f}) out += ", " + format_number(c);
    };
    if (cs.earth) {
        out += "Earth";
        // Projection 0 means the clause had none, so nothing is written for it.
        if (cs.projection != 0) {
            out += " Projection " + std::to_string(cs.projection) + ", " + std::to_string(cs.datum);
            for (double p : cs.datum_params) out += ", " + format_number(p);
            // The unit is written when units or params are present, with "m" standing in when
            // params exist without a unit. Datum numbers come before it, in the order the parser
            // reads them.
            if (!cs.units.empty() || !cs.params.empty())
                out += ", \"" + (cs.units.empty() ? std::string("m") : cs.units) + "\"";
            for (double p : cs.params) out += ", " + format_number(p);
        }
        // Earth writes Affine after the projection and NonEarth writes it before Units. The parser
        // accepts items in either order.
        if (cs.affine) affine(*cs.affine);
    } else {
        out += "NonEarth";
        if (cs.affine) affine(*cs.affine);
        out += " Units \"" + cs.units + "\"";
    }
    // Bounds are written only when asked for and present.
    if (with_bounds && cs.bounds) {
        const Bounds& b = *cs.bounds;
        out += " Bounds (" + format_number(b.x1) + ", " + format_number(b.y1) + ") (" +
               format_number(b.x2) + ", " + format_number(b.y2) + ")";
    }
    return out;
}

// Every field counts, Bounds and Affine included, with doubles compared exactly. Absent optionals
// match only absent ones.
bool operator==(const CoordSys& a, const CoordSys& b) {
    auto same_affine = [](const std::optional<Affine>& x, const std::optional<Affine>& y) {
        if (!x || !y) return !x && !y;
        return x->units == y->units && x->a == y->a && x->b == y->b && x->c == y->c &&
               x->d == y->d && x->e == y->e && x->f == y->f;
    };
    auto same_bounds = [](const std::optional<Bounds>& x, const std::optional<Bounds>& y) {
        if (!x || !y) return !x && !y;
        return x->x1 == y->x1 && x->y1 == y->y1 && x->x2 == y->x2 && x->y2 == y->y2;
    };
    return a.earth == b.earth && a.projection == b.projection && a.datum == b.datum &&
           a.datum_params == b.datum_params && a.units == b.units && a.params == b.params &&
           same_affine(a.affine, b.affine) && same_bounds(a.bounds, b.bounds);
}

bool is_lonlat(const CoordSys& cs) {
    return cs.earth && cs.type() == 1;
}

// True when the box fits longitudes from -360 to 360 and latitudes from -90 to 90, within 1e-9,
// and has its minimum not above its maximum on both axes. For example, (0, 0, 400, 10) fails on x.
bool could_be_degrees(double min_x, double min_y, double max_x, double max_y) {
    const double slack = 1e-9;
    return min_x >= -360 - slack && max_x <= 360 + slack && min_y >= -90 - slack &&
           max_y <= 90 + slack && min_x <= max_x && min_y <= max_y;
}

} // namespace mifdriver::crs
