// The CoordSys clause text. The writer prints its own Bounds
// line right after the clause, so the clause is given without its Bounds: a
// NonEarth clause with two Bounds would not read back, and an Earth clause
// would carry two. A copy never moves data into another coordinate system, so
// a clause named by a --settings file must name the source's system.
#include "settings.h"
#include "text_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace mif {

using features::FormatDouble;
using features::Lower;

std::string WithoutBounds(const std::string& clause) {
    std::string out;
    size_t i = 0, n = clause.size();
    bool quoted = false;
    while (i < n) {
        char c = clause[i];
        if (c == '"') quoted = !quoted;
        bool wordStart = i == 0 || clause[i - 1] == ' ' || clause[i - 1] == '\t' ||
                         clause[i - 1] == ',' || clause[i - 1] == ')';
        if (!quoted && wordStart && i + 6 <= n && Lower(clause.substr(i, 6)) == "bounds" &&
            (i + 6 == n || !std::isalnum(static_cast<unsigned char>(clause[i + 6])))) {
            // Skip "Bounds (x, y) (x, y)": up to and including the second ')'.
            size_t j = i + 6;
            for (int closed = 0; j < n && closed < 2; ++j)
                if (clause[j] == ')') ++closed;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    // Collapse the blanks left where the Bounds stood.
    std::string tidy;
    for (char c : out) {
        if ((c == ' ' || c == '\t') && (tidy.empty() || tidy.back() == ' ')) continue;
        tidy += c == '\t' ? ' ' : c;
    }
    while (!tidy.empty() && tidy.back() == ' ') tidy.pop_back();
    if (!tidy.empty() && tidy.front() == ' ') tidy.erase(0, 1);
    return tidy;
}

namespace {

// A plain decimal number: digits with at most one point, a sign before.
bool PlainNumber(const std::string& word) {
    size_t i = word.empty() || (word[0] != '-' && word[0] != '+') ? 0 : 1;
    bool digits = false, point = false;
    for (; i < word.size(); ++i) {
        if (word[i] >= '0' && word[i] <= '9')
            digits = true;
        else if (word[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

// The tokens of a clause, compared without regard to blanks, letter case and
// the spelling of plain decimal numbers (0.50 is 0.5), to tell whether two
// clauses name the same system. Commas count: the writer prints a named
// clause as it is, so one that differs from a clause read in its commas (or
// spells a number otherwise than in plain decimals) might not read back.
std::vector<std::string> ClauseTokens(const std::string& clause) {
    std::vector<std::string> tokens;
    size_t i = 0, n = clause.size();
    while (i < n) {
        char c = clause[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '"') {
            size_t close = clause.find('"', i + 1);
            if (close == std::string::npos) close = n;
            tokens.push_back("\"" + clause.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '(' || c == ')' || c == ',') {
            tokens.push_back(std::string(1, c));
            ++i;
        } else {
            size_t j = i;
            while (j < n && !std::strchr(" \t,\r\n\"()", clause[j])) ++j;
            std::string word = clause.substr(i, j - i);
            double value = 0;
            auto r = std::from_chars(word.data(), word.data() + word.size(), value);
            if (PlainNumber(word) && r.ec == std::errc() && r.ptr == word.data() + word.size()) {
                word = "#" + FormatDouble(value);
            } else {
                for (char& ch : word)
                    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            }
            tokens.push_back(word);
            i = j;
        }
    }
    for (std::string& t : tokens)
        if (!t.empty() && t[0] == '"')
            for (char& ch : t)
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return tokens;
}

} // namespace

bool NamesBounds(const std::string& clause) {
    std::vector<std::string> tokens = ClauseTokens(clause);
    return std::find(tokens.begin(), tokens.end(), "bounds") != tokens.end();
}

bool SameSystem(const std::string& a, const std::string& b) {
    return ClauseTokens(a) == ClauseTokens(b);
}

} // namespace mif
