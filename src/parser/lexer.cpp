// The MIF lexer: a grammar-directed scanner over a sliding read window.
//
// Each call gets the candidate classes of the calling grammar's state and
// tries them in order; the first that matches wins. Nothing else decides
// between a keyword, a word and a number, so the candidate order is the whole
// disambiguation.
//
// Window. A source reads into one buffer of 2*half+1 bytes. Before a token,
// when fewer than `half` unread bytes are visible and the file has more, the
// unread bytes move to the start of the buffer and the rest of it is filled
// in one read. So at every token start at least `half` unread bytes, or all
// the rest of the file, are visible, while reads and moves happen about once
// per `half` bytes consumed rather than once per token. A token is matched in
// its view: the first min(avail, half) bytes. A class whose decision needs a
// byte past the view while input continues does not match, so a token of
// `half` bytes or more is a lexical error instead of being cut in two; the
// result never depends on how the file happens to fall into reads.
// A quoted string that runs past its view is the one exception: the window
// (and the token text area) grows for it up to MIF_STRING_MAX bytes, and
// shrinks back before the next token, so a text the writer escaped onto one
// long line reads back.
//
// Numbers. The four number classes are compiled as expressions at start-up
// (the class table stays the single definition), but matched by one pass that
// measures sign, digits, point, fraction and exponent at the position and then
// answers each of the four anchored patterns from those counts. The patterns
// have no ambiguity a backtracking matcher could resolve differently: every
// quantifier is greedy over a character set the following atom cannot start
// with, so the greedy reading is the match.
//
// Positions. err_offset is moved_bytes plus the bytes consumed in the buffer;
// lines count LF characters in everything consumed (white space, words and
// strings), so CR LF counts once.
#include "parser/lexer.h"

#include "platform/files.h"

#include "runtime/numbers.h"
#include "runtime/regex.h"
#include "runtime/zev.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct token_def {
    int code;
    int kind;         // 0: a token no class matches, named for the grammars only
    const char* text; // lower-case keyword, pattern, or the kind's name
    const char* name; // the token as the grammars spell it
};

// The tokens, each spelled once: the class definitions, in the order the class
// table is built from, and the names the grammars' productions use.
const token_def token_defs[] = {
    {MIF_KW_BOUNDS, MIF_KIND_KEYWORD, "bounds", "BOUNDS"},
    {MIF_KW_CHAR, MIF_KIND_KEYWORD, "char", "CHAR"},
    {MIF_KW_CHARSET, MIF_KIND_KEYWORD, "charset", "CHARSET"},
    {MIF_KW_COLUMNS, MIF_KIND_KEYWORD, "columns", "COLUMNS"},
    {MIF_KW_COORDSYS, MIF_KIND_KEYWORD, "coordsys", "COORDSYS"},
    {MIF_KW_DATE, MIF_KIND_KEYWORD, "date", "DATE"},
    {MIF_KW_DECIMAL, MIF_KIND_KEYWORD, "decimal", "DECIMAL"},
    {MIF_KW_DELIMITER, MIF_KIND_KEYWORD, "delimiter", "DELIMITER"},
    {MIF_KW_EARTH, MIF_KIND_KEYWORD, "earth", "EARTH"},
    {MIF_KW_FLOAT, MIF_KIND_KEYWORD, "float", "FLOAT"},
    {MIF_KW_INDEX, MIF_KIND_KEYWORD, "index", "INDEX"},
    {MIF_KW_INTEGER, MIF_KIND_KEYWORD, "integer", "INTEGER"},
    {MIF_KW_LOGICAL, MIF_KIND_KEYWORD, "logical", "LOGICAL"},
    {MIF_KW_NONEARTH, MIF_KIND_KEYWORD, "nonearth", "NONEARTH"},
    {MIF_KW_PROJECTION, MIF_KIND_KEYWORD, "projection", "PROJECTION"},
    {MIF_KW_SMALLINT, MIF_KIND_KEYWORD, "smallint", "SMALLINT"},
    {MIF_KW_TRANSFORM, MIF_KIND_KEYWORD, "transform", "TRANSFORM"},
    {MIF_KW_UNIQUE, MIF_KIND_KEYWORD, "unique", "UNIQUE"},
    {MIF_KW_UNITS, MIF_KIND_KEYWORD, "units", "UNITS"},
    {MIF_KW_VERSION, MIF_KIND_KEYWORD, "version", "VERSION"},
    {MIF_KW_ANGLE, MIF_KIND_KEYWORD, "angle", "ANGLE"},
    {MIF_KW_ARC, MIF_KIND_KEYWORD, "arc", "ARC"},
    {MIF_KW_ARROW, MIF_KIND_KEYWORD, "arrow", "ARROW"},
    {MIF_KW_BRUSH, MIF_KIND_KEYWORD, "brush", "BRUSH"},
    {MIF_KW_CENTER, MIF_KIND_KEYWORD, "center", "CENTER"},
    {MIF_KW_DATA, MIF_KIND_KEYWORD, "data", "DATA"},
    {MIF_KW_ELLIPSE, MIF_KIND_KEYWORD, "ellipse", "ELLIPSE"},
    {MIF_KW_FONT, MIF_KIND_KEYWORD, "font", "FONT"},
    {MIF_KW_JUSTIFY, MIF_KIND_KEYWORD, "justify", "JUSTIFY"},
    {MIF_KW_LABEL, MIF_KIND_KEYWORD, "label", "LABEL"},
    {MIF_KW_LEFT, MIF_KIND_KEYWORD, "left", "LEFT"},
    {MIF_KW_LINE, MIF_KIND_KEYWORD, "line", "LINE"},
    {MIF_KW_MULTIPLE, MIF_KIND_KEYWORD, "multiple", "MULTIPLE"},
    {MIF_KW_NONE, MIF_KIND_KEYWORD, "none", "NONE"},
    {MIF_KW_PEN, MIF_KIND_KEYWORD, "pen", "PEN"},
    {MIF_KW_POINT, MIF_KIND_KEYWORD, "point", "POINT"},
    {MIF_KW_PLINE, MIF_KIND_KEYWORD, "pline", "PLINE"},
    {MIF_KW_ROUNDRECT, MIF_KIND_KEYWORD, "roundrect", "ROUNDRECT"},
    {MIF_KW_RECT, MIF_KIND_KEYWORD, "rect", "RECT"},
    {MIF_KW_REGION, MIF_KIND_KEYWORD, "region", "REGION"},
    {MIF_KW_RIGHT, MIF_KIND_KEYWORD, "right", "RIGHT"},
    {MIF_KW_SIMPLE, MIF_KIND_KEYWORD, "simple", "SIMPLE"},
    {MIF_KW_SMOOTH, MIF_KIND_KEYWORD, "smooth", "SMOOTH"},
    {MIF_KW_SPACING, MIF_KIND_KEYWORD, "spacing", "SPACING"},
    {MIF_KW_SYMBOL, MIF_KIND_KEYWORD, "symbol", "SYMBOL"},
    {MIF_KW_TEXT, MIF_KIND_KEYWORD, "text", "TEXT"},
    {MIF_KW_DATETIME, MIF_KIND_KEYWORD, "datetime", "DATETIME"},
    {MIF_KW_LARGEINT, MIF_KIND_KEYWORD, "largeint", "LARGEINT"},
    {MIF_KW_TIME, MIF_KIND_KEYWORD, "time", "TIME"},
    {MIF_KW_AFFINE, MIF_KIND_KEYWORD, "affine", "AFFINE"},
    {MIF_KW_MULTIPOINT, MIF_KIND_KEYWORD, "multipoint", "MULTIPOINT"},
    {MIF_KW_COLLECTION, MIF_KIND_KEYWORD, "collection", "COLLECTION"},
    {MIF_TOK_LPAREN, MIF_KIND_KEYWORD, "(", "'('"},
    {MIF_TOK_RPAREN, MIF_KIND_KEYWORD, ")", "')'"},
    {MIF_TOK_COMMA, MIF_KIND_KEYWORD, ",", "','"},
    {MIF_TOK_INTEGER, MIF_KIND_PATTERN, "^[+-]?[0-9]+", "INT"},
    {MIF_TOK_REAL_FRACTION, MIF_KIND_PATTERN, "^[+-]?[0-9]*\\.[0-9]+([Ee][+-]?[0-9]+)?",
     "REAL_FRACTION"},
    {MIF_TOK_REAL_POINT, MIF_KIND_PATTERN, "^[+-]?[0-9]+\\.[0-9]*([Ee][+-]?[0-9]+)?", "REAL_POINT"},
    {MIF_TOK_REAL_EXPONENT, MIF_KIND_PATTERN, "^[+-]?[0-9]+[Ee][+-]?[0-9]+", "REAL_EXPONENT"},
    {MIF_TOK_WORD, MIF_KIND_WORD, "word", "WORD"},
    {MIF_TOK_STRING, MIF_KIND_STRING, "string", "STRING"},
    {MIF_TOK_COLNAME, MIF_KIND_COLNAME, "column name", "COLNAME"},
    {MIF_TOK_COLNAME_UNTYPED, MIF_KIND_COLNAME_UNTYPED, "untyped column", "COLNAME_UNTYPED"},
    {MIF_TOK_END_LIST, 0, nullptr, "END"}, // only from the counted-list mechanism
    {0, 0, nullptr, nullptr},
};

// The delimiter set of the word class; fixed.
const char word_delimiters[] = ",";

// Byte classes, built once at start-up.
enum : unsigned char {
    BYTE_SPACE = 1,     // skipped between tokens
    BYTE_WORD_STOP = 2, // ends a word: white space, delimiter, NUL
    BYTE_DIGIT = 4,
};

// The tables every source is scanned with: built once for the process
// (ensure_tables) and never changed afterwards, so threads share them freely.
// What a scan changes lives in the source.
struct lexer_tables {
    mif_tokclass_t classes[256];
    unsigned char byte_class[256];
    unsigned char lower[256];
};

lexer_tables lex = {};

// The source the scanner and the counted lists work on: each thread selects
// its own, so readers on different threads never meet here. Read a few times
// per token: the initial-exec model makes that one load instead of a call
// into the dynamic linker (a library loaded with dlopen takes it from the
// static TLS space the C library sets aside for such libraries).
thread_local mif_src_t* current __attribute__((tls_model("initial-exec"))) = nullptr;

std::atomic<int> window_half{0}; // test hook, for sources opened next
const mif_tokclass_t* const no_candidates[1] = {nullptr};
char empty_text[1] = {0};

void build_byte_tables() {
    for (int c = 0; c < 256; ++c) {
        lex.lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        lex.byte_class[c] = 0;
    }
    for (const char* s = " \t\n\v\f\r"; *s; ++s)
        lex.byte_class[static_cast<unsigned char>(*s)] |= BYTE_SPACE | BYTE_WORD_STOP;
    for (const char* s = word_delimiters; *s; ++s)
        lex.byte_class[static_cast<unsigned char>(*s)] |= BYTE_WORD_STOP;
    lex.byte_class[0] |= BYTE_WORD_STOP;
    for (int c = '0'; c <= '9'; ++c) lex.byte_class[c] |= BYTE_DIGIT;
}

void build_classes() {
    for (const token_def* d = token_defs; d->code != 0; ++d) {
        if (d->code <= 0 || d->code >= 256 || d->kind == 0) continue;
        mif_tokclass_t* slot = &lex.classes[d->code];
        switch (d->kind) {
        case MIF_KIND_KEYWORD: {
            slot->text = F_StrDup(d->text);
            slot->length = static_cast<int>(strlen(d->text));
            for (char* p = slot->text; *p; ++p)
                *p = static_cast<char>(lex.lower[static_cast<unsigned char>(*p)]);
            break;
        }
        case MIF_KIND_PATTERN: {
            // Checked, not kept: numbers are measured by the scanner, and a
            // program would belong to this thread's dictionary.
            RE_Program* re = RE_Compile(d->text, static_cast<const char*>(nullptr));
            if (re == nullptr) {
                F_Printf("Invalid RE token (%s) specified.\n", d->text);
                continue; // the slot stays unused
            }
            RE_Free(re);
            slot->text = F_StrDup(d->text);
            break;
        }
        case MIF_KIND_WORD:
        case MIF_KIND_STRING:
        case MIF_KIND_COLNAME:
        case MIF_KIND_COLNAME_UNTYPED:
            break;
        default:
            F_Printf("Unknown token type (%s) specified.\n", d->text);
            continue;
        }
        slot->code = d->code;
        slot->kind = d->kind;
    }
}

} // namespace

// Per grammar: one NULL-terminated array of class pointers per state, all in
// one allocation.
struct mif_lex_states {
    int nstates;
    const mif_tokclass_t*** states;
};

namespace {

// Turns a grammar's code lists into class pointer arrays.
void build_candidates(mif_lex_states* set, const mif_candidate_table_t* table) {
    set->nstates = 0;
    set->states = nullptr;
    if (table == nullptr || table->nstates <= 0 || table->lists == nullptr) return;
    size_t entries = 0;
    for (int s = 0; s < table->nstates; ++s) {
        for (const int* c = table->lists[s]; c != nullptr && *c != 0; ++c) ++entries;
        ++entries; // terminator
    }
    size_t head = static_cast<size_t>(table->nstates) * sizeof(const mif_tokclass_t**);
    char* block = static_cast<char*>(F_Alloc(head + entries * sizeof(const mif_tokclass_t*)));
    set->states = reinterpret_cast<const mif_tokclass_t***>(block);
    const mif_tokclass_t** out = reinterpret_cast<const mif_tokclass_t**>(block + head);
    for (int s = 0; s < table->nstates; ++s) {
        set->states[s] = out;
        for (const int* c = table->lists[s]; c != nullptr && *c != 0; ++c)
            if (*c > 0 && *c < 256 && lex.classes[*c].kind != 0) *out++ = &lex.classes[*c];
        *out++ = nullptr;
    }
    set->nstates = table->nstates;
}

int half_setting() {
    int half = window_half.load(std::memory_order_relaxed);
    return half > 0 ? half : MIF_WINDOW_HALF;
}

// ---- window ---------------------------------------------------------------

// Moves the unread bytes to the start of the window, counting what is dropped
// so that positions stay those of the file.
void drop_consumed(mif_src_t* src) {
    long consumed = static_cast<long>(src->cur - src->buf);
    if (consumed > 0) {
        src->moved_bytes += consumed;
        src->moved_lines += src->window_lines;
        src->window_lines = 0;
        memmove(src->buf, src->cur, static_cast<size_t>(src->avail));
        src->cur = src->buf;
    }
}

// Makes at least `half` unread bytes visible, or all that the file has left.
void refill(mif_src_t* src) {
    if (src->file == nullptr) return;
    drop_consumed(src);
    if (src->cap > 2 * src->half) { // grown for a long string: back to the usual size
        src->buf = static_cast<char*>(F_Realloc(src->buf, static_cast<size_t>(2 * src->half + 1)));
        src->cap = 2 * src->half;
        src->cur = src->buf;
    }
    size_t want = static_cast<size_t>(2 * src->half - src->avail);
    size_t got = fread(src->buf + src->avail, 1, want, src->file);
    if (got < want) src->eof = 1; // end of file, or a failed read ends the input here
    src->avail += static_cast<int>(got);
    src->buf[src->avail] = 0;
}

inline void fill(mif_src_t* src) {
    if (!src->eof && src->avail < src->half) refill(src);
}

// True when nothing follows the unread bytes in the file.
int input_ends_after_window(mif_src_t* src) {
    if (src->eof || src->file == nullptr) return 1;
    int c = getc(src->file);
    if (c == EOF) {
        src->eof = 1;
        return 1;
    }
    ungetc(c, src->file);
    return 0;
}

// Skips white space, refilling as needed; returns once a non-space byte is
// visible or the input is exhausted.
void skip_space(mif_src_t* src) {
    for (;;) {
        fill(src);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(src->cur);
        const unsigned char* end = p + src->avail;
        int lines = 0;
        const unsigned char* nl = nullptr;
        while (p < end && (lex.byte_class[*p] & BYTE_SPACE)) {
            if (*p == '\n') {
                ++lines;
                nl = p;
            }
            ++p;
        }
        if (nl != nullptr)
            src->line_start = src->moved_bytes +
                              static_cast<long>(reinterpret_cast<const char*>(nl) - src->buf) + 1;
        int skipped = static_cast<int>(p - reinterpret_cast<const unsigned char*>(src->cur));
        src->cur += skipped;
        src->avail -= skipped;
        src->window_lines += lines;
        if (src->avail > 0 || src->eof) break;
    }
    fill(src); // the token's view
}

// ---- matching -------------------------------------------------------------

// The bytes a token may be matched in.
struct view {
    const unsigned char* p;
    int len;   // min(avail, half)
    int final; // nothing follows p[len - 1] in the input; p[len] is then 0
    // Tolerant forms of numbers: blanks between a sign and the digits, and a
    // comma between digits as the decimal point.
    int sign_gap;
    int comma_point;
};

// Sign, digits, point, fraction and exponents at the view start, measured
// once per scan and shared by the four number classes.
struct number_shape {
    int measured;
    int undecided;          // needed a byte past the view while input continues
    int sign;               // 0 or 1
    int gap;                // blanks after the sign (tolerant reading)
    int lead;               // sign + gap
    int comma;              // the point is a decimal comma
    int digits;             // integer digits
    int point;              // a '.' follows the integer digits
    int fraction;           // digits after the point
    int exp_after_fraction; // exponent length after sign+digits+point+fraction
    int exp_after_digits;   // exponent length right after the integer digits
};

inline bool is_digit(unsigned char c) {
    return static_cast<unsigned>(c - '0') < 10u;
}

// Length of [Ee][+-]?[0-9]+ at i, 0 when none; *stop is the last index read.
int exponent_at(const unsigned char* p, int i, int* stop) {
    if (p[i] != 'e' && p[i] != 'E') {
        *stop = i;
        return 0;
    }
    int j = i + 1;
    if (p[j] == '+' || p[j] == '-') ++j;
    if (!(is_digit(p[j]))) {
        *stop = j;
        return 0;
    }
    while (is_digit(p[j])) ++j;
    *stop = j;
    return j - i;
}

// Reads the window itself, which always ends in a 0 byte at `avail` that no
// number contains; a number that needed bytes past the view is then
// undecided unless the view ends the input.
void measure_number(const view& v, number_shape* n) {
    const unsigned char* p = v.p;
    n->measured = 1;
    n->sign = (p[0] == '+' || p[0] == '-') ? 1 : 0;
    n->gap = 0;
    n->comma = 0;
    int furthest = 0;
    if (n->sign && v.sign_gap && (p[1] == ' ' || p[1] == '\t')) {
        int j = 1;
        while (j < v.len && (p[j] == ' ' || p[j] == '\t')) ++j;
        furthest = j;
        if (is_digit(p[j]) || (p[j] == '.' && is_digit(p[j + 1]))) n->gap = j - 1;
    }
    n->lead = n->sign + n->gap;
    int i = n->lead;
    while (is_digit(p[i])) ++i;
    if (i > furthest) furthest = i;
    int stop;
    n->digits = i - n->lead;
    n->exp_after_digits = 0;
    if (n->digits > 0) {
        n->exp_after_digits = exponent_at(p, i, &stop);
        if (stop > furthest) furthest = stop;
    }
    n->point = p[i] == '.';
    if (!n->point && v.comma_point && p[i] == ',' && n->digits > 0 && is_digit(p[i + 1])) {
        n->point = 1;
        n->comma = 1;
    }
    n->fraction = 0;
    n->exp_after_fraction = 0;
    if (n->point) {
        int j = i + 1;
        while (is_digit(p[j])) ++j;
        if (j > furthest) furthest = j;
        n->fraction = j - i - 1;
        if (n->fraction > 0 || n->digits > 0) {
            n->exp_after_fraction = exponent_at(p, j, &stop);
            if (stop > furthest) furthest = stop;
        }
    }
    n->undecided = furthest >= v.len && !v.final;
}

// Length of the anchored match of one number pattern, 0 when none.
int number_length(int code, const number_shape& n) {
    switch (code) {
    case MIF_TOK_REAL_FRACTION: // [+-]?[0-9]*\.[0-9]+(exp)?
        if (!n.point || n.fraction == 0) return 0;
        return n.lead + n.digits + 1 + n.fraction + n.exp_after_fraction;
    case MIF_TOK_REAL_POINT: // [+-]?[0-9]+\.[0-9]*(exp)?
        if (n.digits == 0 || !n.point) return 0;
        return n.lead + n.digits + 1 + n.fraction + n.exp_after_fraction;
    case MIF_TOK_REAL_EXPONENT: // [+-]?[0-9]+[Ee][+-]?[0-9]+
        if (n.digits == 0 || n.exp_after_digits == 0) return 0;
        return n.lead + n.digits + n.exp_after_digits;
    case MIF_TOK_INTEGER: // [+-]?[0-9]+
        return n.digits == 0 ? 0 : n.lead + n.digits;
    default:
        return 0;
    }
}

int match_keyword(const mif_tokclass_t* cls, const view& v) {
    if (v.len < cls->length) return 0;
    const char* kw = cls->text;
    for (int i = 0; i < cls->length; ++i)
        if (lex.lower[v.p[i]] != static_cast<unsigned char>(kw[i])) return 0;
    return cls->length;
}

// Word into the text area; returns the bytes consumed (leading white space
// included), 0 when none.
int match_word(mif_src_t* src, const view& v, int* lines) {
    int i = 0;
    int nl = 0;
    while (i < v.len && (lex.byte_class[v.p[i]] & BYTE_SPACE)) {
        if (v.p[i] == '\n') ++nl;
        ++i;
    }
    if (i == v.len) return 0;
    int start = i;
    if (strchr(word_delimiters, v.p[i]) != nullptr && v.p[i] != 0) {
        ++i;
    } else {
        while (i < v.len && !(lex.byte_class[v.p[i]] & BYTE_WORD_STOP)) ++i;
        if (i == start) return 0;             // a NUL byte
        if (i == v.len && !v.final) return 0; // may go on past the view
    }
    memcpy(src->text, v.p + start, static_cast<size_t>(i - start));
    src->text_length = i - start;
    *lines = nl;
    return i;
}

// Quoted string content into the text area, "" reduced to one quote;
// returns the bytes consumed (both quotes included), 0 when none. *open
// tells that the string ran to the end of the view while input continues.
int match_string(mif_src_t* src, const view& v, int* lines, int* open) {
    *open = 0;
    if (v.len == 0 || v.p[0] != '"') return 0;
    int out = 0;
    int nl = 0;
    for (int i = 1; i < v.len; ++i) {
        unsigned char c = v.p[i];
        if (c == 0) return 0;
        if (c == '"') {
            if (i + 1 < v.len && v.p[i + 1] == '"') {
                src->text[out++] = '"';
                ++i;
                continue;
            }
            if (i + 1 == v.len && !v.final) { // could be the first of a pair
                *open = 1;
                return 0;
            }
            src->text_length = out;
            *lines = nl;
            return i + 1;
        }
        if (c == '\n') ++nl;
        src->text[out++] = static_cast<char>(c);
    }
    *open = !v.final; // no closing quote in the view
    return 0;
}

// The usual view at the current position: the first min(avail, half) bytes.
view token_view(mif_src_t* src) {
    view v;
    v.p = reinterpret_cast<const unsigned char*>(src->cur);
    v.len = src->avail < src->half ? src->avail : src->half;
    v.final = src->avail <= src->half ? input_ends_after_window(src) : 0;
    v.sign_gap = src->tolerant;
    v.comma_point = src->decimal_comma;
    return v;
}

// Widens *v for a quoted string that ran past it: first over the rest of the
// window, then by moving the unread bytes to the start of the window and
// reading on into a grown one, up to MIF_STRING_MAX bytes. Grows the token
// text area to match. False when the view cannot grow.
bool widen_string_view(mif_src_t* src, view* v) {
    if (v->final || v->len >= MIF_STRING_MAX) return false;
    if (src->avail <= v->len) {
        if (src->eof || src->file == nullptr) return false;
        drop_consumed(src);
        if (src->avail == src->cap) {
            long grown = 2L * src->cap;
            if (grown > MIF_STRING_MAX) grown = MIF_STRING_MAX;
            src->buf = static_cast<char*>(F_Realloc(src->buf, static_cast<size_t>(grown) + 1));
            src->cap = static_cast<int>(grown);
            src->cur = src->buf;
        }
        size_t want = static_cast<size_t>(src->cap - src->avail);
        size_t got = fread(src->buf + src->avail, 1, want, src->file);
        if (got < want) src->eof = 1;
        src->avail += static_cast<int>(got);
        src->buf[src->avail] = 0;
    }
    const int len = src->avail < MIF_STRING_MAX ? src->avail : MIF_STRING_MAX;
    if (len + 1 > src->text_cap) {
        src->text = static_cast<char*>(F_Realloc(src->text, static_cast<size_t>(len) + 1));
        src->text_cap = len + 1;
    }
    const int was_final = v->final;
    const int was_len = v->len;
    v->p = reinterpret_cast<const unsigned char*>(src->cur);
    v->len = len;
    v->final = src->avail <= MIF_STRING_MAX ? input_ends_after_window(src) : 0;
    return v->len > was_len || v->final != was_final;
}

void set_text_empty(mif_src_t* src) {
    src->text[0] = 0;
    src->text_length = 0;
}

// Gives the token text area back its usual size after a long string.
void shrink_text(mif_src_t* src) {
    if (src->text_cap <= MIF_WINDOW_HALF + 1) return;
    src->text = static_cast<char*>(F_Realloc(src->text, MIF_WINDOW_HALF + 1));
    src->text_cap = MIF_WINDOW_HALF + 1;
    set_text_empty(src);
}

// Candidates from a prepared array of class pointers.
struct class_cursor {
    const mif_tokclass_t* const* p;
    const mif_tokclass_t* next() { return *p != nullptr ? *p++ : nullptr; }
};

// Candidates from a 0-terminated code list; codes without a class are skipped.
struct code_cursor {
    const int* p;
    const mif_tokclass_t* next() {
        for (; p != nullptr && *p != 0; ++p)
            if (*p > 0 && *p < 256 && lex.classes[*p].kind != 0) return &lex.classes[*p++];
        return nullptr;
    }
};

// ---- column names (tolerant reading) ---------------------------------------

// The type words of a column line, as keywords (any case, next byte not examined).
const char* const column_types[] = {"char", "integer", "smallint", "decimal", "float",
                                    "date", "logical", "largeint", "time",    "datetime"};

bool starts_with_nocase(const unsigned char* p, int n, const char* word) {
    int k = 0;
    for (; word[k] != 0; ++k)
        if (k >= n || lex.lower[p[k]] != static_cast<unsigned char>(word[k])) return false;
    return true;
}

// Whether a column type keyword starts at p, as the type classes would match
// it; also when the n bytes end (more input following: not final) where one
// could still start.
bool type_keyword_at(const unsigned char* p, int n, bool final = true) {
    for (const char* type : column_types) {
        if (starts_with_nocase(p, n, type)) return true;
        const int k = static_cast<int>(strlen(type));
        if (!final && n < k && starts_with_nocase(p, n, std::string(type, n).c_str())) return true;
    }
    return false;
}

// Whether the blank-separated word p[0..n) is a type word: a type keyword
// alone, or followed by "(".
bool is_type_word(const unsigned char* p, int n) {
    for (const char* type : column_types) {
        int k = static_cast<int>(strlen(type));
        if (n >= k && starts_with_nocase(p, n, type) && (n == k || p[k] == '(')) return true;
    }
    return false;
}

bool is_blank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Whether p[from..eol) reads as column definitions of one word each (a
// name, then a type keyword matched as the grammar matches it, in the order
// it tries them, with its "(...)"), every one complete. A name alone at the
// end reads so when its type may follow on the next line (next_typed) or
// when it is no type word.
bool reads_as_plain_columns(const unsigned char* p, int from, int eol, bool next_typed) {
    static const char* const types_in_order[] = {"datetime", "char",    "date",    "decimal",
                                                 "float",    "integer", "logical", "smallint",
                                                 "largeint", "time"};
    int k = from;
    auto blanks = [&] {
        while (k < eol && is_blank(p[k])) ++k;
    };
    // '(' number [','] [number] ')', blanks and commas between; the line may end inside.
    auto arguments = [&] {
        blanks();
        if (k == eol) return true;
        if (p[k++] != '(') return false;
        while (k < eol && (is_blank(p[k]) || p[k] == ',' || is_digit(p[k]) || p[k] == '.' ||
                           p[k] == '+' || p[k] == '-'))
            ++k;
        return k == eol || p[k++] == ')';
    };
    for (;;) {
        blanks();
        if (k == eol) return true;
        const int name = k;
        if (p[k] == ',')
            ++k;
        else
            while (k < eol && !(lex.byte_class[p[k]] & BYTE_WORD_STOP)) ++k;
        const int name_end = k;
        blanks();
        if (k == eol) return next_typed || !is_type_word(p + name, name_end - name);
        const char* type = nullptr;
        for (const char* t : types_in_order)
            if (starts_with_nocase(p + k, eol - k, t)) {
                type = t;
                break;
            }
        if (type == nullptr) return false;
        k += static_cast<int>(strlen(type));
        const bool sized = strcmp(type, "char") == 0 || strcmp(type, "decimal") == 0;
        if (sized && !arguments()) return false;
    }
}

// A column name for the tolerant header grammar; the line decides.
// - The first word followed by a type keyword on a later line, or by words
//   that read as the contract reads them: that word, as the contract's word
//   class reads it (class `typed`).
// - Otherwise a line with a type word after the first word: the name is all
//   before the last type word, of several words (typed).
// - A line of one word: a column without a type (untyped), unless it is
//   "Data".
// - Anything else: the first word again, so that the contract's error names
//   the type that is not one.
// Inner blanks of a name become '_'. Sets src->colname_form; 0 when the
// class does not match.
int match_colname(mif_src_t* src, const view& v, int* lines, bool typed) {
    const unsigned char* p = v.p;
    int i = 0;
    int nl = 0;
    while (i < v.len && (lex.byte_class[p[i]] & BYTE_SPACE)) nl += p[i++] == '\n';
    if (i == v.len) return 0;
    const int start = i;
    src->colname_form = 0;
    auto plain = [&](int end) {
        if (!typed) return 0;
        memcpy(src->text, p + start, static_cast<size_t>(end - start));
        src->text_length = end - start;
        *lines = nl;
        return end;
    };
    if (p[i] == ',') return plain(i + 1);
    while (i < v.len && !(lex.byte_class[p[i]] & BYTE_WORD_STOP)) ++i;
    if (i == start || (i == v.len && !v.final)) return 0;
    const int first_end = i;
    int q = first_end;
    bool same_line = true;
    for (; q < v.len && (lex.byte_class[p[q]] & BYTE_SPACE); ++q)
        if (p[q] == '\n') same_line = false;
    if (q == v.len && !v.final) return plain(first_end);
    const bool type_next = q < v.len && type_keyword_at(p + q, v.len - q, v.final);
    if (type_next && !same_line) return plain(first_end);

    int eol = first_end;
    while (eol < v.len && p[eol] != '\n') ++eol;
    if (eol == v.len && !v.final) return plain(first_end);
    // The words of the line (the first one included), and the last type word after the first.
    int n = 0;
    int type_at = -1;
    for (int k = start; k < eol; ++n) {
        while (k < eol && is_blank(p[k])) ++k;
        int w = k;
        while (k < eol && !is_blank(p[k])) ++k;
        if (k == w) break;
        if (n > 0 && is_type_word(p + w, k - w)) type_at = w;
    }
    if (type_next) {
        int r = eol + 1;
        while (r < v.len && (lex.byte_class[p[r]] & BYTE_SPACE)) ++r;
        const bool next_typed = r >= v.len ? !v.final : type_keyword_at(p + r, v.len - r, v.final);
        if (type_at <= q || reads_as_plain_columns(p, start, eol, next_typed))
            return plain(first_end);
    }
    if (type_at < 0) {
        if (n > 1) return plain(first_end);
        if (first_end - start == 4 && starts_with_nocase(p + start, 4, "data")) return 0;
    }
    if (typed != (type_at >= 0)) return 0;
    int name_end = type_at >= 0 ? type_at : first_end;
    while (name_end > start && is_blank(p[name_end - 1])) --name_end;
    int out = 0;
    for (int k = start; k < name_end;) {
        if (is_blank(p[k])) {
            while (k < name_end && is_blank(p[k])) ++k;
            src->text[out++] = '_';
            continue;
        }
        src->text[out++] = static_cast<char>(p[k++]);
    }
    src->text_length = out;
    src->colname_form = typed ? MIF_FORM_COLNAME_WORDS : MIF_FORM_COLNAME_UNTYPED;
    *lines = nl;
    return typed ? type_at : first_end;
}

// The digits around a ',' at c (digits, ',', digits) into out, as a number
// written with a decimal comma would read.
void glued_text(const mif_src_t* src, const char* c, char* out, size_t size) {
    const char* from = c;
    while (from > src->buf && c - from < 15 && is_digit(static_cast<unsigned char>(from[-1])))
        --from;
    if (from > src->buf && (from[-1] == '-' || from[-1] == '+')) --from;
    const char* to = c + 1;
    const char* end = src->cur + src->avail;
    while (to < end && to - c < 16 && is_digit(static_cast<unsigned char>(*to))) ++to;
    size_t n = static_cast<size_t>(to - from);
    if (n >= size) n = size - 1;
    memcpy(out, from, n);
    out[n] = 0;
}

long position_now(const mif_src_t* src) {
    return src->moved_bytes + static_cast<long>(src->cur - src->buf);
}

long line_now(const mif_src_t* src) {
    return src->moved_lines + src->window_lines + 1;
}

// The text of a number written in a tolerant form, as it reads: no blanks
// after the sign, a point for a decimal comma.
void reshape_number(mif_src_t* src, const number_shape& shape, int consumed) {
    int out = 0;
    for (int k = 0; k < consumed; ++k) {
        if (k >= shape.sign && k < shape.lead) continue;
        char c = src->cur[k];
        src->text[out++] = c == ',' ? '.' : c;
    }
    src->text_length = out;
}

// The warning of the token just read (from before to the scan position) when
// it was written in a tolerant form; kept out of the scan's way.
__attribute__((noinline)) void warn_token_form(mif_src_t* src, int reshaped, const char* before) {
    const int form = reshaped != 0 ? reshaped : src->colname_form;
    src->colname_form = 0;
    if (!mif_warn_wanted(src, form)) return;
    const char* from = before;
    while (from < src->cur && (lex.byte_class[static_cast<unsigned char>(*from)] & BYTE_SPACE))
        ++from;
    const char* to = src->cur;
    while (to > from && is_blank(static_cast<unsigned char>(to[-1]))) --to;
    const std::string raw(from, static_cast<size_t>(to - from));
    std::string text;
    switch (form) {
    case MIF_FORM_SIGN_BLANK:
        text = "read `" + raw + "` as the number " + src->text +
               " (a blank between a sign and its number)";
        break;
    case MIF_FORM_DECIMAL_COMMA:
        text = "read `" + raw + "` as the number " + src->text + " (the decimal-comma setting)";
        break;
    case MIF_FORM_COLNAME_WORDS:
        text = "read the column name of several words `" + raw + "` as `" + src->text + "`";
        break;
    default:
        text = "read the column line `" + raw + "`, which has no type, as `" + src->text +
               "` Char(254)";
        break;
    }
    mif_warn(form, text.c_str());
}

// Steps 4 to 8 of a scan, after the flags have been served.
template <typename Cursor>
int scan(mif_src_t* src, Cursor cands) {
    shrink_text(src);
    if (src->line_start_stale) {
        // Lines the fast path consumed: the last LF before here is still in the window
        // (when it is not, the line began before the window and line_start stays).
        const void* nl = memrchr(src->buf, '\n', static_cast<size_t>(src->cur - src->buf));
        if (nl != nullptr)
            src->line_start =
                src->moved_bytes + static_cast<long>(static_cast<const char*>(nl) - src->buf) + 1;
        src->line_start_stale = 0;
    }
    if (src->keep_positions) {
        // The end of the previous token, for messages about what is missing after it.
        src->gap_offset = position_now(src);
        src->gap_line = line_now(src);
        src->gap_line_start = src->line_start;
    }
    skip_space(src);
    if (src->avail == 0) {
        src->last = MIF_TOK_EOF;
        set_text_empty(src);
        return MIF_TOK_EOF;
    }
    view v = token_view(src);

    number_shape shape;
    shape.measured = 0;
    const long start = position_now(src);
    while (const mif_tokclass_t* cls = cands.next()) {
        int consumed = 0;
        int lines = 0;
        int copy = 0; // kinds 1 and 2 copy the covered bytes as the text
        switch (cls->kind) {
        case MIF_KIND_KEYWORD:
            consumed = match_keyword(cls, v);
            copy = 1;
            break;
        case MIF_KIND_PATTERN:
            if (!shape.measured) measure_number(v, &shape);
            if (!shape.undecided) consumed = number_length(cls->code, shape);
            copy = 1;
            break;
        case MIF_KIND_WORD:
            consumed = match_word(src, v, &lines);
            break;
        case MIF_KIND_STRING: {
            int open = 0;
            consumed = match_string(src, v, &lines, &open);
            if (consumed == 0 && open) {
                while (consumed == 0 && open && widen_string_view(src, &v))
                    consumed = match_string(src, v, &lines, &open);
                // Any later class sees the usual view again (the window may have moved).
                if (consumed == 0) v = token_view(src);
            }
            break;
        }
        case MIF_KIND_COLNAME:
        case MIF_KIND_COLNAME_UNTYPED:
            consumed = match_colname(src, v, &lines, cls->kind == MIF_KIND_COLNAME);
            break;
        default:
            break;
        }
        if (consumed == 0) continue;
        int reshaped = 0; // a number written in a tolerant form
        if (copy) {
            if (cls->kind == MIF_KIND_PATTERN && (shape.gap > 0 || shape.comma)) {
                reshape_number(src, shape, consumed);
                reshaped = shape.gap > 0 ? MIF_FORM_SIGN_BLANK : MIF_FORM_DECIMAL_COMMA;
            } else {
                memcpy(src->text, src->cur, static_cast<size_t>(consumed));
                src->text_length = consumed;
            }
        }
        src->text[src->text_length] = 0;
        if (cls->code == MIF_TOK_COMMA) {
            // Between two digits it may be a decimal comma (the messages say so).
            const char* c = src->cur;
            src->comma_glued = c > src->buf && is_digit(static_cast<unsigned char>(c[-1])) &&
                               is_digit(static_cast<unsigned char>(c[1]));
        }
        if (src->keep_positions) {
            src->prev_start = src->token_start;
            src->prev_line = src->token_line;
            src->prev_line_start = src->token_line_start;
        }
        src->token_line = line_now(src);
        src->token_line_start = src->line_start;
        const char* before = src->cur;
        src->cur += consumed;
        src->avail -= consumed;
        src->window_lines += lines;
        if (lines > 0) {
            const void* nl = memrchr(before, '\n', static_cast<size_t>(consumed));
            if (nl != nullptr)
                src->line_start =
                    start + static_cast<long>(static_cast<const char*>(nl) - before) + 1;
        }
        src->last = cls->code;
        src->token_start = start;
        src->token_end = start + consumed;
        if (reshaped != 0 || src->colname_form != 0) warn_token_form(src, reshaped, before);
        return cls->code;
    }
    set_text_empty(src);
    mif_set_error(MIF_ERR_LEXICAL);
    return MIF_TOK_NO_MATCH;
}

// ---- coordinate pairs ------------------------------------------------------

const double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// One coordinate read from offset *at of the unread bytes: white space, an
// optional ',' (and white space after it), then a number. Only what the
// general scan would decide the same way is taken: every token must be
// decided within the unread bytes and within `half` bytes of its start.
struct coord_token {
    int start; // offset of the number
    int length;
    int code;
    double value;
};

// The number at p as the general scan matches it (measure_number, then the
// classes in the candidates' order) and converts it (F_AtofN); false when
// none matches or the match is undecided in a view of len bytes.
bool general_number(const unsigned char* p, int len, coord_token* out) {
    view v;
    v.p = p;
    v.len = len;
    v.final = 0;
    v.sign_gap = 0;
    v.comma_point = 0;
    number_shape shape;
    measure_number(v, &shape);
    if (shape.undecided) return false;
    static const int order[] = {MIF_TOK_REAL_FRACTION, MIF_TOK_REAL_POINT, MIF_TOK_REAL_EXPONENT,
                                MIF_TOK_INTEGER};
    for (int code : order) {
        int length = number_length(code, shape);
        if (length == 0) continue;
        out->length = length;
        out->code = code;
        out->value = F_AtofN(reinterpret_cast<const char*>(p), length);
        return true;
    }
    return false;
}

// The common number, [+-]?digits[.digits] not followed by an exponent mark,
// measured and converted in one pass. Its class follows from the same counts
// measure_number takes; with at most 19 digits and a value up to 2^53,
// digits/10^fraction is exactly what F_AtofN's short decimal path computes, in
// the same operations (F_AtofN otherwise). An exponent, or a number that may
// run past the view, goes to general_number.
bool read_number(const unsigned char* p, int len, coord_token* out) {
    int k = (p[0] == '+' || p[0] == '-') ? 1 : 0;
    const int sign = k;
    unsigned long long m = 0;
    while (is_digit(p[k])) m = m * 10 + (p[k++] - '0');
    const int digits = k - sign;
    const int point = p[k] == '.';
    int fraction = 0;
    if (point) {
        const int first = ++k;
        while (is_digit(p[k])) m = m * 10 + (p[k++] - '0');
        fraction = k - first;
    }
    // k is the byte that ended the number, the last one examined.
    if (k >= len || p[k] == 'e' || p[k] == 'E') return general_number(p, len, out);
    if (digits == 0 && fraction == 0) return false;
    out->length = k;
    out->code = fraction > 0 ? MIF_TOK_REAL_FRACTION : point ? MIF_TOK_REAL_POINT : MIF_TOK_INTEGER;
    if (digits + fraction > 19 || m > (1ULL << 53)) {
        out->value = F_AtofN(reinterpret_cast<const char*>(p), k);
        return true;
    }
    double v = static_cast<double>(m);
    v = fraction > 0 ? v / exact_powers_of_ten[fraction] : v * exact_powers_of_ten[0];
    out->value = p[0] == '-' ? -v : v;
    return true;
}

bool peek_coord(const mif_src_t* src, int* at, int* lines, coord_token* out) {
    const unsigned char* base = reinterpret_cast<const unsigned char*>(src->cur);
    const int avail = src->avail;
    int i = *at;
    int nl = 0;
    for (int pass = 0;; ++pass) {
        while (i < avail && (lex.byte_class[base[i]] & BYTE_SPACE)) nl += base[i++] == '\n';
        if (i >= avail) return false;
        if (base[i] != ',' || pass > 0) break;
        // A comma between two digits may be a decimal comma: the general path
        // reads it and notes it for the messages.
        const bool digit_before =
            i > 0 ? is_digit(base[i - 1]) : (src->cur > src->buf && is_digit(base[-1]));
        if (digit_before && is_digit(base[i + 1])) return false;
        ++i; // the ',' token; the number must follow
    }
    if (!read_number(base + i, avail - i < src->half ? avail - i : src->half, out)) return false;
    out->start = i;
    *at = i + out->length;
    *lines += nl;
    return true;
}

// Steps 1 to 3: stop, end of counted list, pushed-back token. Returns -1
// when a real scan is needed.
int serve_flags(mif_src_t* src) {
    if (src->stop) {
        src->stop = 0;
        set_text_empty(src);
        return MIF_TOK_EOF;
    }
    if (src->count_done) {
        src->count_done = 0;
        set_text_empty(src);
        return MIF_TOK_END_LIST;
    }
    if (src->pending != 0) {
        int code = src->pending; // its text was taken when it was first scanned
        src->pending = 0;
        return code;
    }
    return -1;
}

int count_level_ok(int level, int number) {
    if (level >= 0 && level < MIF_COUNT_LEVELS) return 1;
    F_Message(ZEV_FACILITY, number, "", "Invalid loop nesting.");
    return 0;
}

void count_signal_end() {
    if (current != nullptr) current->count_done = 1;
}

void free_tables() {
    for (mif_tokclass_t& slot : lex.classes) {
        F_Free(slot.text);
        slot = mif_tokclass_t{};
    }
}

bool build_tables() {
    try {
        build_byte_tables();
        build_classes();
    } catch (...) {
        // A stop or exhausted memory: the next start-up begins afresh.
        free_tables();
        throw;
    }
    return true;
}

// Builds the tables on the first call of the process; a build cut short by
// a stop is tried again by the next call. Every thread passes here before
// it scans, which also makes the finished tables visible to it.
void ensure_tables() {
    static const bool built = build_tables();
    (void)built;
}

} // namespace

void mif_lex_init(void) {
    ensure_tables();
}

int mif_lex_shutdown(int /*exit_after*/) {
    // The shared tables stay for the life of the process: another thread
    // may be scanning with them.
    return 1;
}

mif_src_t* mif_open(const char* path) {
    if (path == nullptr || *path == 0) return nullptr;
    FILE* file = mifdriver::platform::OpenRegularFile(path);
    if (file == nullptr) return nullptr;
    return mif_open_stream(file, path);
}

mif_src_t* mif_open_stream(FILE* file, const char* path) {
    if (file == nullptr) return nullptr;
    ensure_tables();
    mif_src_t* src = static_cast<mif_src_t*>(F_Alloc(sizeof(mif_src_t)));
    *src = mif_src_t{};
    src->file = file;
    src->half = half_setting();
    src->path = F_StrDup(path);
    src->cap = 2 * src->half;
    src->buf = static_cast<char*>(F_Alloc(static_cast<size_t>(src->cap + 1)));
    src->buf[0] = 0;
    src->cur = src->buf;
    src->text = static_cast<char*>(F_Alloc(MIF_WINDOW_HALF + 1));
    src->text_cap = MIF_WINDOW_HALF + 1;
    set_text_empty(src);
    return src;
}

void mif_close(mif_src_t* src) {
    if (src == nullptr) return;
    if (current == src) current = nullptr;
    if (src->file != nullptr) fclose(src->file);
    if (src->free_grammar_data != nullptr) src->free_grammar_data(src->grammar_data);
    F_Free(src->err_message);
    F_Free(src->text);
    F_Free(src->buf);
    F_Free(src->path);
    F_Free(src);
}

void mif_lex_select(mif_src_t* src) {
    current = src;
}

mif_src_t* mif_lex_current(void) {
    return current;
}

mif_lex_states_t* mif_lex_prepare(const mif_candidate_table_t* table) {
    ensure_tables();
    mif_lex_states_t* set = static_cast<mif_lex_states_t*>(F_Alloc(sizeof(mif_lex_states_t)));
    *set = mif_lex_states_t{0, nullptr};
    try {
        build_candidates(set, table);
    } catch (...) {
        F_Free(set);
        throw;
    }
    return set;
}

void mif_lex_states_free(mif_lex_states_t* states) {
    if (states == nullptr) return;
    F_Free(states->states);
    F_Free(states);
}

int mif_terminal_code(const char* name) {
    for (const token_def* d = token_defs; d->code != 0; ++d)
        if (strcmp(d->name, name) == 0) return d->code;
    return -1;
}

int mif_lex_next(const mif_lex_states_t* states, int state) {
    mif_src_t* src = current;
    if (src == nullptr) return MIF_TOK_EOF;
    int code = serve_flags(src);
    if (code >= 0) return code;
    const mif_tokclass_t* const* cands = no_candidates;
    if (states != nullptr && state >= 0 && state < states->nstates) cands = states->states[state];
    return scan(src, class_cursor{cands});
}

int mif_lex_next_candidates(const int* codes) {
    mif_src_t* src = current;
    if (src == nullptr) return MIF_TOK_EOF;
    int code = serve_flags(src);
    if (code >= 0) return code;
    return scan(src, code_cursor{codes});
}

long mif_lex_token_start(void) {
    mif_src_t* src = current;
    return src != nullptr ? src->token_start : 0;
}

long mif_lex_token_end(void) {
    mif_src_t* src = current;
    return src != nullptr ? src->token_end : 0;
}

char* mif_src_text(mif_src_t* src, long offset, long length) {
    if (src == nullptr || src->file == nullptr || offset < 0 || length < 0 || length > (1L << 20))
        return nullptr;
    // The window reads ahead of the tokens; the stream's own position is put back.
    long here = std::ftell(src->file);
    if (here < 0 || std::fseek(src->file, offset, SEEK_SET) != 0) return nullptr;
    char* text = static_cast<char*>(F_Alloc(static_cast<size_t>(length) + 1));
    size_t got = std::fread(text, 1, static_cast<size_t>(length), src->file);
    text[got] = 0;
    std::clearerr(src->file);
    if (std::fseek(src->file, here, SEEK_SET) != 0 || got != static_cast<size_t>(length)) {
        F_Free(text);
        return nullptr;
    }
    return text;
}

const char* mif_lex_text(void) {
    mif_src_t* src = current;
    return src != nullptr ? src->text : empty_text;
}

int mif_lex_text_length(void) {
    mif_src_t* src = current;
    return src != nullptr ? src->text_length : 0;
}

int mif_lex_coord_pair(double* x, double* y) {
    mif_src_t* src = current;
    if (src == nullptr || src->stop || src->count_done || src->pending != 0 || src->decimal_comma)
        return 0;
    fill(src); // what the next scan would do first
    int at = 0;
    int lines = 0;
    coord_token first;
    coord_token second;
    if (!peek_coord(src, &at, &lines, &first) || !peek_coord(src, &at, &lines, &second)) return 0;
    const long start = src->moved_bytes + static_cast<long>(src->cur - src->buf) + second.start;
    if (lines > 0) src->line_start_stale = 1; // found again by the next scan
    memcpy(src->text, src->cur + second.start, static_cast<size_t>(second.length));
    src->text[second.length] = 0;
    src->text_length = second.length;
    src->cur += at;
    src->avail -= at;
    src->window_lines += lines;
    src->last = second.code;
    src->token_start = start;
    src->token_end = start + second.length;
    *x = first.value;
    *y = second.value;
    return 1;
}

void mif_lex_push_back(void) {
    if (current != nullptr) current->pending = current->last;
}

void mif_lex_stop(void) {
    if (current != nullptr) current->stop = 1;
}

void mif_count_start(const char* text, int level) {
    if (!count_level_ok(level, ZEV_MSG_LOOP_START)) return;
    int target = F_Atoi(text);
    if (current == nullptr) return;
    current->counts[level].target = target < 0 ? 1 : target;
    current->counts[level].done = 0;
}

void mif_count_begin(int level) {
    if (!count_level_ok(level, ZEV_MSG_LOOP_BEGIN)) return;
    if (current != nullptr && current->counts[level].target == 0) count_signal_end();
}

void mif_count_step(int level) {
    if (!count_level_ok(level, ZEV_MSG_LOOP_STEP)) return;
    if (current == nullptr) return;
    mif_count_level_t& c = current->counts[level];
    if (c.done < c.target) ++c.done; // no overflow on surplus steps
    if (c.done >= c.target) count_signal_end();
}

void mif_set_error(int code) {
    mif_src_t* src = current;
    if (src == nullptr || src->err_code != MIF_ERR_NONE) return;
    src->err_code = code;
    src->err_offset = src->moved_bytes + static_cast<long>(src->cur - src->buf);
    src->err_line = src->moved_lines + src->window_lines + 1;
}

mif_error_t mif_src_error(const mif_src_t* src) {
    mif_error_t e = {0, 0, 0};
    if (src == nullptr) return e;
    e.code = src->err_code;
    e.offset = src->err_offset;
    e.line = src->err_line;
    return e;
}

void mif_lex_set_window_half(int bytes) {
    if (bytes < MIF_WINDOW_HALF_MIN) bytes = MIF_WINDOW_HALF_MIN;
    if (bytes > MIF_WINDOW_HALF) bytes = MIF_WINDOW_HALF;
    window_half.store(bytes, std::memory_order_relaxed);
}

// ---- tolerant reading, messages, skipping -----------------------------------

int mif_warn_wanted(const mif_src_t* src, int form) {
    return src != nullptr && src->warn != nullptr && form > 0 && form < 32 &&
           !(src->warned & (1u << form));
}

void mif_warn_at(mif_src_t* src, int form, long offset, long line, long column, const char* text) {
    if (!mif_warn_wanted(src, form)) return;
    src->warned |= 1u << form;
    src->warn(src->warn_sink, form, offset, line, column, text != nullptr ? text : "");
}

void mif_warn(int form, const char* text) {
    mif_src_t* src = current;
    if (src == nullptr) return;
    mif_pos_t at = mif_lex_token_pos();
    mif_warn_at(src, form, at.offset, at.line, at.column, text);
}

void mif_lex_skip_bom(mif_src_t* src) {
    if (src == nullptr || !src->tolerant || position_now(src) != 0) return;
    fill(src);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(src->cur);
    if (src->avail >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        src->cur += 3;
        src->avail -= 3;
        src->bom = 1;
        src->line_start = 3; // columns count from the first character after it
    }
}

namespace {

mif_pos_t make_pos(long offset, long line, long line_start) {
    mif_pos_t at;
    at.offset = offset;
    at.line = line;
    at.column = offset >= line_start ? offset - line_start + 1 : 1;
    return at;
}

} // namespace

mif_pos_t mif_lex_cursor_pos(void) {
    mif_src_t* src = current;
    if (src == nullptr) return make_pos(0, 0, 0);
    long line_start = src->line_start;
    if (src->line_start_stale) {
        const void* nl = memrchr(src->buf, '\n', static_cast<size_t>(src->cur - src->buf));
        if (nl != nullptr)
            line_start =
                src->moved_bytes + static_cast<long>(static_cast<const char*>(nl) - src->buf) + 1;
    }
    return make_pos(position_now(src), line_now(src), line_start);
}

mif_pos_t mif_lex_token_pos(void) {
    mif_src_t* src = current;
    if (src == nullptr) return make_pos(0, 0, 0);
    if (src->token_line == 0) return mif_lex_cursor_pos();
    return make_pos(src->token_start, src->token_line, src->token_line_start);
}

mif_pos_t mif_lex_prev_token_pos(void) {
    mif_src_t* src = current;
    if (src == nullptr || src->prev_line == 0) return mif_lex_token_pos();
    return make_pos(src->prev_start, src->prev_line, src->prev_line_start);
}

mif_pos_t mif_lex_prev_end_pos(void) {
    mif_src_t* src = current;
    if (src == nullptr || src->gap_line == 0) return mif_lex_token_pos();
    return make_pos(src->gap_offset, src->gap_line, src->gap_line_start);
}

void mif_lex_peek_word(char* out, int size) {
    if (out == nullptr || size <= 0) return;
    out[0] = 0;
    mif_src_t* src = current;
    if (src == nullptr) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(src->cur);
    int n = 0;
    while (n < src->avail && n < size - 1 && p[n] != 0 && !(lex.byte_class[p[n]] & BYTE_SPACE)) ++n;
    memcpy(out, p, static_cast<size_t>(n));
    out[n] = 0;
}

void mif_set_error_message(mif_src_t* src, const char* text, long line, long column) {
    if (src == nullptr) return;
    F_Free(src->err_message);
    src->err_message = F_StrDup(text != nullptr ? text : "");
    src->err_msg_line = line;
    src->err_msg_column = column;
}

const char* mif_src_error_message(const mif_src_t* src, long* line, long* column) {
    if (src == nullptr || src->err_message == nullptr) return nullptr;
    if (line != nullptr) *line = src->err_msg_line;
    if (column != nullptr) *column = src->err_msg_column;
    return src->err_message;
}

namespace {

// Moves the scan position n bytes on (within the window), counting lines.
void consume(mif_src_t* src, int n) {
    const char* from = src->cur;
    int lines = 0;
    const char* nl = nullptr;
    for (int k = 0; k < n; ++k)
        if (from[k] == '\n') {
            ++lines;
            nl = from + k;
        }
    if (nl != nullptr) src->line_start = position_now(src) + static_cast<long>(nl - from) + 1;
    src->cur += n;
    src->avail -= n;
    src->window_lines += lines;
}

// Whether one of the keywords, as a whole word in any case, is at p (n bytes).
bool keyword_at(const unsigned char* p, int n, const int* keywords) {
    for (const int* k = keywords; k != nullptr && *k != 0; ++k) {
        if (*k <= 0 || *k >= 256 || lex.classes[*k].kind != MIF_KIND_KEYWORD) continue;
        const mif_tokclass_t& cls = lex.classes[*k];
        if (n < cls.length) continue;
        bool same = true;
        for (int i = 0; same && i < cls.length; ++i)
            same = lex.lower[p[i]] == static_cast<unsigned char>(cls.text[i]);
        if (!same) continue;
        unsigned char after = n > cls.length ? p[cls.length] : 0;
        bool word = (after >= 'a' && after <= 'z') || (after >= 'A' && after <= 'Z') ||
                    (after >= '0' && after <= '9') || after == '_';
        if (!word) return true;
    }
    return false;
}

// Whether only blanks stand between the start of the line and offset (as far
// as the window still holds the line).
bool starts_line(const mif_src_t* src, long offset, long line_start) {
    long from = line_start > src->moved_bytes ? line_start : src->moved_bytes;
    for (long at = from; at < offset; ++at) {
        long k = at - src->moved_bytes;
        if (k < 0 || k >= static_cast<long>(src->cur - src->buf) + src->avail) break;
        if (!is_blank(static_cast<unsigned char>(src->buf[k]))) return false;
    }
    return true;
}

} // namespace

void mif_lex_resync(mif_src_t* src, const int* keywords) {
    if (src == nullptr) return;
    mif_src_t* was = current;
    current = src;
    const int code = src->err_code;
    bool resumed = false;
    if (code == MIF_ERR_LEXICAL) {
        // A scan that failed stopped at the text; a keyword there begins the next object.
        fill(src);
        const long at = position_now(src);
        resumed =
            at > src->obj_start && starts_line(src, at, src->line_start) &&
            keyword_at(reinterpret_cast<const unsigned char*>(src->cur), src->avail, keywords);
    } else if (code == MIF_ERR_SYNTAX && src->token_start > src->obj_start &&
               src->token_end == position_now(src)) {
        // The grammar refused the token it had just read: give it back when it begins an object.
        bool listed = false;
        for (const int* k = keywords; k != nullptr && *k != 0; ++k)
            listed = listed || *k == src->last;
        if (listed && starts_line(src, src->token_start, src->token_line_start)) {
            src->pending = src->last;
            resumed = true;
        }
    }
    src->err_code = MIF_ERR_NONE;
    src->err_offset = 0;
    src->err_line = 0;
    F_Free(src->err_message);
    src->err_message = nullptr;
    src->stop = 0;
    src->count_done = 0;
    if (!resumed) src->pending = 0;
    for (mif_count_level_t& c : src->counts) c = mif_count_level_t{0, 0};
    if (!resumed) {
        // On to the end of this line, then to the first line whose first word is a keyword.
        bool line_begins = false;
        for (;;) {
            fill(src);
            if (src->avail == 0) break;
            if (line_begins) {
                int k = 0;
                while (k < src->avail && is_blank(static_cast<unsigned char>(src->cur[k]))) ++k;
                if (k == src->avail && !src->eof) {
                    consume(src, k);
                    continue;
                }
                consume(src, k);
                fill(src);
                if (keyword_at(reinterpret_cast<const unsigned char*>(src->cur), src->avail,
                               keywords))
                    break;
                line_begins = false;
            }
            const void* nl = memchr(src->cur, '\n', static_cast<size_t>(src->avail));
            if (nl == nullptr) {
                consume(src, src->avail);
                continue;
            }
            consume(src, static_cast<int>(static_cast<const char*>(nl) - src->cur) + 1);
            line_begins = true;
        }
    }
    current = was;
}

void mif_lex_comma_number(char* out, int size) {
    if (out == nullptr || size <= 0) return;
    out[0] = 0;
    mif_src_t* src = current;
    if (src == nullptr || src->token_start < src->moved_bytes + 1) return;
    // The comma stands right before the number just read.
    const char* comma = src->buf + (src->token_start - src->moved_bytes) - 1;
    if (*comma != ',') return;
    glued_text(src, comma, out, static_cast<size_t>(size));
}

void mif_lex_glued_token(char* out, int size) {
    if (out == nullptr || size <= 0) return;
    out[0] = 0;
    mif_src_t* src = current;
    if (src == nullptr || src->token_end != position_now(src) ||
        src->token_start < src->moved_bytes)
        return;
    long n = src->token_end - src->token_start;
    if (n <= 0 || n >= size) return;
    memcpy(out, src->buf + (src->token_start - src->moved_bytes), static_cast<size_t>(n));
    out[n] = 0;
}
