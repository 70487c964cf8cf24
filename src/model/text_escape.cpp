/*
 * Quotes texts for MIF: each line feed, backslash and double quote becomes its two-character
 * escape, and a second check refuses quoted strings longer than the lexer accepts.
 */
#include "model/text_escape.h"

#include "parser/lexer.h"

#include <cstring>

std::string MIF_EscapeText(const char* text) {
    std::string out;
    if (text == nullptr) return out;
    // In the worst case every character doubles, so 2n+1 bytes cover the output.
    out.reserve(2 * std::strlen(text) + 1);
    for (const char* p = text; *p != '\0'; ++p) {
        switch (*p) {
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\"\"";
            break;
        default:
            out += *p;
            break;
        }
    }
    return out;
}

bool MIF_QuotedTextFits(const std::string& escaped) {
    // The +2 counts the surrounding quotes. An escaped text of n bytes fits only when n + 2 is
    // strictly less than MIF_STRING_MAX.
    return escaped.size() + 2 < static_cast<size_t>(MIF_STRING_MAX);
}
