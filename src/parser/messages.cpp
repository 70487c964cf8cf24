// The words of the parser's error messages.
#include "parser/messages.h"

#include <cstring>

namespace {

struct token_words {
    int code;
    const char* words;
};

// Maps each token or keyword code to the words a user knows. The lookup reads it in order and
// stops at the first match, so the three real-number forms can share "a number" without clashing.
const token_words words_of[] = {
    {MIF_TOK_LPAREN, "`(`"},
    {MIF_TOK_RPAREN, "`)`"},
    {MIF_TOK_COMMA, "`,`"},
    {MIF_TOK_WORD, "a name"},
    {MIF_TOK_STRING, "a quoted text"},
    {MIF_TOK_REAL_FRACTION, "a number"},
    {MIF_TOK_REAL_POINT, "a number"},
    {MIF_TOK_REAL_EXPONENT, "a number"},
    {MIF_TOK_INTEGER, "a whole number"},
    {MIF_TOK_COLNAME, "a column name"},
    {MIF_TOK_COLNAME_UNTYPED, "a column name"},
    {MIF_KW_DATETIME, "DateTime"},
    {MIF_KW_BOUNDS, "Bounds"},
    {MIF_KW_CHAR, "Char(n)"},
    {MIF_KW_CHARSET, "Charset"},
    {MIF_KW_COLUMNS, "Columns"},
    {MIF_KW_COORDSYS, "CoordSys"},
    {MIF_KW_DATE, "Date"},
    {MIF_KW_DECIMAL, "Decimal(w,d)"},
    {MIF_KW_DELIMITER, "Delimiter"},
    {MIF_KW_EARTH, "Earth"},
    {MIF_KW_FLOAT, "Float"},
    {MIF_KW_INDEX, "Index"},
    {MIF_KW_INTEGER, "Integer"},
    {MIF_KW_LOGICAL, "Logical"},
    {MIF_KW_NONEARTH, "NonEarth"},
    {MIF_KW_PROJECTION, "Projection"},
    {MIF_KW_SMALLINT, "SmallInt"},
    {MIF_KW_TRANSFORM, "Transform"},
    {MIF_KW_UNIQUE, "Unique"},
    {MIF_KW_UNITS, "Units"},
    {MIF_KW_VERSION, "Version"},
    {MIF_KW_LARGEINT, "LargeInt"},
    {MIF_KW_TIME, "Time"},
    {MIF_KW_AFFINE, "Affine"},
    {MIF_KW_ANGLE, "Angle"},
    {MIF_KW_ARC, "Arc"},
    {MIF_KW_ARROW, "Arrow"},
    {MIF_KW_BRUSH, "Brush"},
    {MIF_KW_CENTER, "Center"},
    {MIF_KW_DATA, "Data"},
    {MIF_KW_ELLIPSE, "Ellipse"},
    {MIF_KW_FONT, "Font"},
    {MIF_KW_JUSTIFY, "Justify"},
    {MIF_KW_LABEL, "Label"},
    {MIF_KW_LEFT, "Left"},
    {MIF_KW_LINE, "Line"},
    {MIF_KW_MULTIPLE, "Multiple"},
    {MIF_KW_NONE, "None"},
    {MIF_KW_PEN, "Pen"},
    {MIF_KW_POINT, "Point"},
    {MIF_KW_PLINE, "Pline"},
    {MIF_KW_ROUNDRECT, "RoundRect"},
    {MIF_KW_RECT, "Rect"},
    {MIF_KW_REGION, "Region"},
    {MIF_KW_RIGHT, "Right"},
    {MIF_KW_SIMPLE, "Simple"},
    {MIF_KW_SMOOTH, "Smooth"},
    {MIF_KW_SPACING, "Spacing"},
    {MIF_KW_SYMBOL, "Symbol"},
    {MIF_KW_TEXT, "Text"},
    {MIF_KW_MULTIPOINT, "Multipoint"},
    {MIF_KW_COLLECTION, "Collection"},
};

// Integers and all three real forms count as numbers. This lets the expected list merge them into
// a single item.
bool is_number_code(int code) {
    return code == MIF_TOK_INTEGER || code == MIF_TOK_REAL_FRACTION || code == MIF_TOK_REAL_POINT ||
           code == MIF_TOK_REAL_EXPONENT;
}

// Text cut to a readable length, in backquotes.
std::string quoted(const char* text) {
    // Line breaks and tabs become blanks so the quoted text stays on one line. A 50-byte text
    // keeps its first 37 bytes plus "...", making 40, then gets backquotes.
    std::string t = text;
    for (char& c : t)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    if (t.size() > 40) t = t.substr(0, 37) + "...";
    return "`" + t + "`";
}

} // namespace

std::string mif_token_words(int code) {
    // A linear scan of the table. Codes missing from it give an empty string, which callers treat
    // as "no words".
    for (const token_words& w : words_of)
        if (w.code == code) return w.words;
    return std::string();
}

bool mif_codes_have(const int* codes, int code) {
    // A null list counts as empty. Since 0 ends the list, a code of 0 is never found.
    for (const int* c = codes; c != nullptr && *c != 0; ++c)
        if (*c == code) return true;
    return false;
}

std::string mif_join_or(const std::string* items, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) {
        // For three items A, B, C this gives "A, B or C". One item stays as it is, and n <= 0
        // gives an empty string.
        if (k > 0) out += k == n - 1 ? " or " : ", ";
        out += items[k];
    }
    return out;
}

std::string mif_expected_words(const int* codes, const int* skip, int limit, const char* extra) {
    // The first pass only decides how numbers will be worded, so the second pass can merge all
    // number codes into one item.
    bool real = false;
    bool number = false;
    bool text = false;
    for (const int* c = codes; c != nullptr && *c != 0; ++c) {
        if (is_number_code(*c)) number = true;
        // Any real form among the candidates makes even the integer read "a number". With INTEGER
        // and REAL_POINT both present, "a number" is added once and the second copy is dropped as
        // a duplicate.
        if (is_number_code(*c) && *c != MIF_TOK_INTEGER) real = true;
        if (*c == MIF_TOK_STRING) text = true;
    }
    std::string items[64];
    int n = 0;
    bool more = false;
    for (const int* c = codes; c != nullptr && *c != 0; ++c) {
        if (*c == MIF_TOK_END_LIST || mif_codes_have(skip, *c)) continue;
        if (*c == MIF_TOK_COMMA && (number || text)) continue; // only ever before a number or text
        std::string w =
            is_number_code(*c) ? (real ? "a number" : "a whole number") : mif_token_words(*c);
        if (w.empty()) continue;
        bool seen = false;
        // Duplicates are checked by comparing words, so two codes with the same words appear only
        // once.
        for (int k = 0; k < n && !seen; ++k) seen = items[k] == w;
        if (seen) continue;
        // The cap of 63 leaves room in the 64-slot array for extra. Reaching the limit stops the
        // scan and marks the last kept item with "…".
        if (n == limit || n == 63) {
            more = true;
            break;
        }
        items[n++] = w;
    }
    if (more) items[n - 1] += "…";
    if (extra != nullptr) items[n++] = extra;
    // Reached only when every code was skipped and no extra was given.
    if (n == 0) return "nothing more";
    return mif_join_or(items, n);
}

std::string mif_found_words(int code) {
    if (code == MIF_TOK_EOF) return "the end of the file";
    // A failed scan has no token text. The glued text goes first, then the peeked word, and a
    // trailing comma is dropped unless it is the whole text.
    if (code == MIF_TOK_NO_MATCH) {
        char word[48];
        mif_lex_peek_word(word, sizeof word);
        if (word[0] == 0) return "the end of the file";
        // "1.5" stopped after "1": show what the user wrote, up to a separating comma.
        char before[48];
        mif_lex_glued_token(before, sizeof before);
        std::string text = std::string(before) + word;
        if (text.size() > 1 && text.back() == ',') text.pop_back();
        return quoted(text.c_str());
    }
    if (code == MIF_TOK_END_LIST) return "the end of the list";
    const char* text = mif_lex_text();
    // With no token text, the table's words are shown in backquotes; a code missing from the table
    // gives a generic phrase.
    if (text == nullptr || *text == 0) {
        std::string w = mif_token_words(code);
        return w.empty() ? "an unexpected token" : "`" + w + "`";
    }
    // A string is wrapped back in its double quotes before quoting, so those quotes count toward
    // the 40-byte cut.
    if (code == MIF_TOK_STRING) return quoted(("\"" + std::string(text) + "\"").c_str());
    return quoted(text);
}

void mif_fail_message(mif_src_t* src, const std::string& text, mif_pos_t pos) {
    // Only the first message is kept, so a later, more general failure cannot replace the first
    // reason. A null source is ignored.
    if (src == nullptr || src->err_message != nullptr) return;
    mif_set_error_message(src, text.c_str(), pos.line, pos.column);
}
