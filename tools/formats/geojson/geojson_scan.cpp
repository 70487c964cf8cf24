// The GeoJSON reader's first pass: the whole text checked as JSON, byte by
// byte, without recursion (a stack of open brackets, bounded), so invalid
// input gets the line and column of its first fault. On the way it notes the
// spans that the second pass parses: each element of the top-level
// "features" array, or each top-level value of a sequence, and the
// document's "type" and "mif:coordsys" members.
#include "geojson_scan.h"

#include <cstring>

namespace geojson {
namespace {

constexpr size_t kMaxDepth = 1024; // simdjson's own bound on nesting

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Length of the valid UTF-8 sequence at p (at most n bytes), 0 when invalid.
size_t Utf8Length(const unsigned char* p, size_t n) {
    unsigned char c = p[0];
    size_t len = c < 0x80                 ? 1
                 : c >= 0xC2 && c <= 0xDF ? 2
                 : c >= 0xE0 && c <= 0xEF ? 3
                 : c >= 0xF0 && c <= 0xF4 ? 4
                                          : 0;
    if (len == 0 || len > n) return 0;
    for (size_t k = 1; k < len; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;
    if (len == 3 && c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (len == 3 && c == 0xED && p[1] >= 0xA0) return 0; // surrogate
    if (len == 4 && c == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (len == 4 && c == 0xF4 && p[1] >= 0x90) return 0; // beyond U+10FFFF
    return len;
}

class Scanner {
  public:
    Scanner(const char* text, size_t size, Layout& out) : s(text), n(size), out(out) {}
    bool Run(size_t& at, std::string& why);

  private:
    bool Fail(size_t where, const char* message) {
        at = where;
        why = message;
        return false;
    }
    bool String(size_t& i);
    bool Number(size_t& i);
    bool Word(size_t& i, const char* word);
    // A value starts at i (depth = stack size before it).
    void ValueStarts(size_t i);
    // A value ended before i; depth is the stack size after it.
    void ValueEnds(size_t i);

    const char* s;
    size_t n;
    Layout& out;
    std::vector<char> stack; // the open brackets
    size_t at = 0;
    std::string why;
    std::string rootKey; // the member of the top-level object being read
    size_t keyStart = 0; // the last key's span
    size_t keyEnd = 0;
    size_t valueStart = 0;  // where the current top-level or feature value began
    size_t memberStart = 0; // where the current root member's value began
};

void Scanner::ValueStarts(size_t i) {
    size_t depth = stack.size();
    if (depth == 0) valueStart = i;
    if (depth == 1 && stack[0] == '{') memberStart = i;
    if (depth == 2 && stack[0] == '{' && stack[1] == '[' && rootKey == "features") valueStart = i;
}

void Scanner::ValueEnds(size_t i) {
    size_t depth = stack.size();
    if (depth == 0) {
        out.values.push_back({valueStart, i});
        out.rootObject = s[valueStart] == '{';
    } else if (depth == 1 && stack[0] == '{') {
        if (rootKey == "type") out.type = {memberStart, i};
        if (rootKey == "mif:coordsys") out.coordsys = {memberStart, i};
        if (rootKey == "features") {
            out.hasFeatures = true;
            out.featuresArray = s[memberStart] == '[';
        }
    } else if (depth == 2 && stack[0] == '{' && stack[1] == '[' && rootKey == "features") {
        out.features.push_back({valueStart, i});
    }
}

bool Scanner::String(size_t& i) {
    size_t start = i++;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"') {
            ++i;
            return true;
        }
        if (c < 0x20) return Fail(i, "control character in a string");
        if (c == '\\') {
            if (i + 1 >= n) break;
            char e = s[i + 1];
            if (e == 'u') {
                for (size_t k = 2; k < 6; ++k)
                    if (i + k >= n || !std::strchr("0123456789abcdefABCDEF", s[i + k]) ||
                        s[i + k] == '\0')
                        return Fail(i, "bad \\u escape in a string");
                i += 6;
            } else if (std::strchr("\"\\/bfnrt", e) != nullptr && e != '\0') {
                i += 2;
            } else {
                return Fail(i, "bad escape in a string");
            }
            continue;
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = Utf8Length(reinterpret_cast<const unsigned char*>(s + i), n - i);
        if (len == 0) return Fail(i, "invalid UTF-8 in a string");
        i += len;
    }
    return Fail(start, "string not closed");
}

bool Scanner::Number(size_t& i) {
    size_t start = i;
    auto digits = [&] {
        size_t from = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        return i > from;
    };
    if (s[i] == '-') ++i;
    if (i < n && s[i] == '0') {
        ++i;
    } else if (!digits()) {
        return Fail(start, "bad number");
    }
    if (i < n && s[i] == '.') {
        ++i;
        if (!digits()) return Fail(start, "bad number");
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return Fail(start, "bad number");
    }
    return true;
}

bool Scanner::Word(size_t& i, const char* word) {
    size_t len = std::strlen(word);
    if (n - i < len || std::memcmp(s + i, word, len) != 0) return Fail(i, "unexpected character");
    i += len;
    return true;
}

bool Scanner::Run(size_t& errAt, std::string& errWhy) {
    // expect: what may come next. kValue a value; kAfter a ',' or the close
    // of the open bracket; kKey a member name (or '}' when first); kColon.
    enum { kValue, kAfter, kKey, kColon } expect = kValue;
    bool first = false; // just after an opening bracket
    size_t i = 0;
    if (n >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0) i = 3;
    bool ok = true;
    while (ok) {
        while (i < n && (Blank(s[i]) || (stack.empty() && s[i] == '\x1e'))) ++i;
        if (i >= n) break;
        char c = s[i];
        if (expect == kKey) {
            if (c == '}' && first) {
                stack.pop_back();
                ValueEnds(++i);
                expect = kAfter;
                first = false;
                continue;
            }
            if (c != '"') {
                ok = Fail(i, "expected a member name in quotes");
                break;
            }
            keyStart = i;
            if (!(ok = String(i))) break;
            keyEnd = i;
            if (stack.size() == 1) rootKey.assign(s + keyStart + 1, keyEnd - keyStart - 2);
            expect = kColon;
            continue;
        }
        if (expect == kColon) {
            if (c != ':') {
                ok = Fail(i, "expected ':' after the member name");
                break;
            }
            ++i;
            expect = kValue;
            first = false;
            continue;
        }
        if (expect == kAfter) {
            if (stack.empty()) {
                expect = kValue; // the next value of a sequence
                continue;
            }
            char open = stack.back();
            if (c == ',') {
                ++i;
                expect = open == '{' ? kKey : kValue;
                first = false;
                continue;
            }
            if ((open == '{' && c == '}') || (open == '[' && c == ']')) {
                stack.pop_back();
                ValueEnds(++i);
                continue;
            }
            ok = Fail(i, open == '{' ? "expected ',' or '}'" : "expected ',' or ']'");
            break;
        }
        // expect == kValue
        if (c == ']' && first && !stack.empty() && stack.back() == '[') {
            stack.pop_back();
            ValueEnds(++i);
            expect = kAfter;
            first = false;
            continue;
        }
        ValueStarts(i);
        if (c == '{' || c == '[') {
            if (stack.size() >= kMaxDepth) {
                ok = Fail(i, "nested deeper than 1024 levels");
                break;
            }
            stack.push_back(c);
            ++i;
            expect = c == '{' ? kKey : kValue;
            first = true;
            continue;
        }
        if (c == '"')
            ok = String(i);
        else if (c == '-' || (c >= '0' && c <= '9'))
            ok = Number(i);
        else if (c == 't')
            ok = Word(i, "true");
        else if (c == 'f')
            ok = Word(i, "false");
        else if (c == 'n')
            ok = Word(i, "null");
        else
            ok = Fail(i, c == '\0' ? "unexpected NUL byte" : "unexpected character");
        if (!ok) break;
        ValueEnds(i);
        expect = kAfter;
        first = false;
    }
    if (ok && !stack.empty()) ok = Fail(n, "unexpected end of the text");
    if (ok && out.values.empty()) ok = Fail(n, "no JSON value");
    if (!ok) {
        errAt = at;
        errWhy = why;
    }
    return ok;
}

} // namespace

bool Scan(const char* text, size_t size, Layout& out, size_t& at, std::string& why) {
    Scanner scanner(text, size, out);
    return scanner.Run(at, why);
}

void LineColumn(const char* text, size_t size, size_t at, long& line, long& column) {
    line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < at && i < size; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    column = static_cast<long>(at - lineStart) + 1;
}

} // namespace geojson
