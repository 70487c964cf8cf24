// The object grammar: one graphic object of the data section per call.
//
// A run reads one object and its style clauses. The clauses of an object
// are closed by the keyword of the next object (or the end of input); that
// keyword is handed back to the lexer and the run's own lookahead becomes the
// end of input, so the run accepts with exactly one object and the next run
// starts at that keyword.
//
// When an object's coordinates have been read its record is created and the
// pending clauses are cleared; each clause replaces an earlier one of its
// kind; at the end of the object the clauses move into the record. Sections,
// polygons and their points are counted lists: the count written before them
// makes the lexer produce the end-of-list token after that many items.
#include "parser/growth.h"
#include "parser/lalr.h"
#include "parser/messages.h"
#include "parser/parser.h"
#include "runtime/zev.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Action codes carried by the grammar rules. object_act switches on them after each reduction, and
// A_NONE does nothing. find_point_run_state also uses A_SECTION_POINT to find the state in which a
// section's points are read.
enum object_action {
    A_NONE,
    A_OBJECT_DONE,
    A_EMPTY_OBJECT,
    A_POINT_HEAD,
    A_POINT_END,
    A_LINE_HEAD,
    A_LINE_END,
    A_PLINE_ONE,
    A_COUNTED,
    A_PLINE_HEAD,
    A_PLINE_END,
    A_REGION_HEAD,
    A_REGION_END,
    A_SECTION_START,
    A_SECTION_POINT,
    A_SECTION_END,
    A_ARC_HEAD,
    A_ARC_END,
    A_TEXT_HEAD,
    A_TEXT_END,
    A_RECT_HEAD,
    A_RRECT_HEAD,
    A_ELLIPSE_HEAD,
    A_AREA_END,
    A_SYMBOL_NUMBERS,
    A_SYMBOL_FONT,
    A_SYMBOL_FILE,
    A_PEN,
    A_PEN_FOUR,
    A_BRUSH,
    A_BRUSH_NO_BACK,
    A_SMOOTH,
    A_CENTER,
    A_FONT,
    A_FONT_BACK,
    A_SPACING,
    A_ANGLE,
    A_JUSTIFY_LEFT,
    A_JUSTIFY_CENTER,
    A_JUSTIFY_RIGHT,
    A_LABEL_SIMPLE,
    A_LABEL_ARROW,
    A_FIRST,        // $$ = $1
    A_SECOND,       // $$ = $2 (after a comma)
    A_COORD_SECOND, // $$ = $2, a coordinate after a comma
    // tolerant reading
    A_MULTIPOINT_START,
    A_MULTIPOINT_HEAD,
    A_MULTIPOINT_END,
    A_COLLECTION_START,
    A_COLLECTION_END,
    A_PART,
};

// In these rules, lowercase names are defined by other rules in the table, while uppercase names
// and quoted characters are not. The int, str and coord rules take an optional leading comma, so
// "PEN (1,2,3)" reads as PEN '(' int int int ')', and its numbers arrive in v[2], v[3] and v[4].
// "objects" is a left-recursive list, but A_OBJECT_DONE stops each run after one object.
const lalr_rule_t object_rules[] = {
    {"objects", "", A_NONE},
    {"objects", "objects object", A_OBJECT_DONE},
    {"object", "none", A_NONE},
    {"object", "point", A_NONE},
    {"object", "line", A_NONE},
    {"object", "pline", A_NONE},
    {"object", "region", A_NONE},
    {"object", "arc", A_NONE},
    {"object", "text", A_NONE},
    {"object", "rect", A_NONE},
    {"object", "roundrect", A_NONE},
    {"object", "ellipse", A_NONE},

    // End-of-list tokens after "None" are accepted and ignored.
    {"none", "NONE ends", A_EMPTY_OBJECT},
    {"ends", "", A_NONE},
    {"ends", "ends END", A_NONE},

    {"point", "point_head symbols", A_POINT_END},
    {"point_head", "POINT coord coord", A_POINT_HEAD},
    {"symbols", "", A_NONE},
    {"symbols", "symbols symbol", A_NONE},

    {"line", "line_head pens", A_LINE_END},
    {"line_head", "LINE coord coord coord coord", A_LINE_HEAD},
    {"pens", "", A_NONE},
    {"pens", "pens pen", A_NONE},

    {"pline", "pline_head pline_clauses", A_PLINE_END},
    {"pline_head", "pline_count sections END", A_PLINE_HEAD},
    {"pline_count", "PLINE", A_PLINE_ONE},
    {"pline_count", "PLINE MULTIPLE int", A_COUNTED},
    {"pline_clauses", "", A_NONE},
    {"pline_clauses", "pline_clauses pen", A_NONE},
    {"pline_clauses", "pline_clauses smooth", A_NONE},

    {"region", "region_head region_clauses", A_REGION_END},
    {"region_head", "region_count sections END", A_REGION_HEAD},
    {"region_count", "REGION int", A_COUNTED},
    {"region_clauses", "", A_NONE},
    {"region_clauses", "region_clauses pen", A_NONE},
    {"region_clauses", "region_clauses brush", A_NONE},
    {"region_clauses", "region_clauses center", A_NONE},

    {"sections", "", A_NONE},
    {"sections", "sections section", A_NONE},
    {"section", "section_count section_points END", A_SECTION_END},
    {"section_count", "int", A_SECTION_START},
    {"section_points", "", A_NONE},
    {"section_points", "section_points coord coord", A_SECTION_POINT},

    {"arc", "arc_head pens", A_ARC_END},
    {"arc_head", "ARC coord coord coord coord coord coord", A_ARC_HEAD},

    {"text", "text_head text_clauses", A_TEXT_END},
    {"text_head", "TEXT str coord coord coord coord", A_TEXT_HEAD},
    {"text_clauses", "", A_NONE},
    {"text_clauses", "text_clauses font", A_NONE},
    {"text_clauses", "text_clauses spacing", A_NONE},
    {"text_clauses", "text_clauses justify", A_NONE},
    {"text_clauses", "text_clauses angle", A_NONE},
    {"text_clauses", "text_clauses label", A_NONE},

    {"rect", "rect_head area_clauses", A_AREA_END},
    {"rect_head", "RECT coord coord coord coord", A_RECT_HEAD},
    {"roundrect", "roundrect_head area_clauses", A_AREA_END},
    {"roundrect_head", "ROUNDRECT coord coord coord coord coord", A_RRECT_HEAD},
    {"ellipse", "ellipse_head area_clauses", A_AREA_END},
    {"ellipse_head", "ELLIPSE coord coord coord coord", A_ELLIPSE_HEAD},
    {"area_clauses", "", A_NONE},
    {"area_clauses", "area_clauses pen", A_NONE},
    {"area_clauses", "area_clauses brush", A_NONE},

    {"symbol", "SYMBOL '(' int int int ')'", A_SYMBOL_NUMBERS},
    {"symbol", "SYMBOL '(' int int int str int coord ')'", A_SYMBOL_FONT},
    {"symbol", "SYMBOL '(' str int int int ')'", A_SYMBOL_FILE},
    {"pen", "PEN '(' int int int ')'", A_PEN},
    {"pen", "PEN '(' int int int int ')'", A_PEN_FOUR},
    {"brush", "BRUSH '(' int int int ')'", A_BRUSH},
    {"brush", "BRUSH '(' int int ')'", A_BRUSH_NO_BACK},
    {"smooth", "SMOOTH", A_SMOOTH},
    {"center", "CENTER coord coord", A_CENTER},
    {"font", "FONT '(' str int int int ')'", A_FONT},
    {"font", "FONT '(' str int int int int ')'", A_FONT_BACK},
    {"spacing", "SPACING coord", A_SPACING},
    {"angle", "ANGLE coord", A_ANGLE},
    {"justify", "JUSTIFY LEFT", A_JUSTIFY_LEFT},
    {"justify", "JUSTIFY CENTER", A_JUSTIFY_CENTER},
    {"justify", "JUSTIFY RIGHT", A_JUSTIFY_RIGHT},
    {"label", "LABEL LINE SIMPLE coord coord", A_LABEL_SIMPLE},
    {"label", "LABEL LINE ARROW coord coord", A_LABEL_ARROW},

    {"int", "INT", A_FIRST},
    {"int", "',' INT", A_SECOND},
    {"str", "STRING", A_FIRST},
    {"str", "',' STRING", A_SECOND},
    {"coord", "INT", A_FIRST},
    {"coord", "REAL_FRACTION", A_FIRST},
    {"coord", "REAL_POINT", A_FIRST},
    {"coord", "REAL_EXPONENT", A_FIRST},
    {"coord", "',' INT", A_COORD_SECOND},
    {"coord", "',' REAL_FRACTION", A_COORD_SECOND},
    {"coord", "',' REAL_POINT", A_COORD_SECOND},
    {"coord", "',' REAL_EXPONENT", A_COORD_SECOND},
};

// Tolerant reading: Multipoint and Collection objects (a Collection's parts
// are Points, Lines, Plines, Regions and Multipoints with their clauses).
// The contract's rules stay as they are.
const lalr_rule_t tolerant_added[] = {
    {"object", "multipoint", A_NONE},
    {"object", "collection", A_NONE},
    {"multipoint", "multipoint_head symbols", A_MULTIPOINT_END},
    // The points are one section, so the fast path reads them as a section's.
    {"multipoint_head", "multipoint_start section", A_MULTIPOINT_HEAD},
    {"multipoint_start", "MULTIPOINT", A_MULTIPOINT_START},
    {"collection", "collection_head parts END", A_COLLECTION_END},
    {"collection_head", "COLLECTION int", A_COLLECTION_START},
    {"parts", "", A_NONE},
    {"parts", "parts part", A_PART},
    {"part", "point", A_NONE},
    {"part", "line", A_NONE},
    {"part", "pline", A_NONE},
    {"part", "region", A_NONE},
    {"part", "multipoint", A_NONE},
};

// Clauses read since the object's coordinates, not yet in its record.
struct pending_clauses {
    // Each pointer stays null until its clause is read. A record is owned here until the object's
    // *_END action moves it into the object and nulls the field. smooth is a flag, not a record.
    mif_pen_t* pen;
    mif_brush_t* brush;
    mif_symbol_t* symbol;
    int smooth;
    mif_pt_t* center;
    mif_font_t* font;
    mif_spacing_t* spacing;
    mif_justify_t* justify;
    mif_angle_t* angle;
    mif_label_t* label;
};

// There is one context per source, kept in grammar_data. mif_next_object resets the per-call
// fields at its start and clears them again before it returns. The three growable buffers keep
// their memory from call to call.
struct object_context {
    mif_obj_t* obj;  // the object being read
    mif_obj_t* part; // the Collection part being read (tolerant reading)
    // Makes start_object fill part instead of obj, and makes object_act read the part's record for
    // the *_END actions.
    int collecting;  // reading a Collection's parts
    // While set, A_SECTION_END skips the level-0 count step, because a Multipoint starts no
    // section count.
    int in_multipoint;
    mif_obj_t** parts; // the parts read so far
    int nparts;
    int parts_capacity;
    int kind;             // for messages: the keyword of the object or part being read
    int clause;           // the keyword of the clause being read, 0 outside clauses
    // object_note uses this to tell the LINE of a LABEL clause from a Line object.
    int last;             // the last keyword shifted
    mif_pos_t keyword_at; // where the last Collection keyword stands
    pending_clauses clauses;
    // Together with points, this gives take_sections its layout. For example, sizes {3,2} mean
    // points[0..2] form the first section and points[3..4] the second.
    int* section_sizes; // points of each section or polygon read so far
    int nsections;
    int sections_capacity;
    mif_pt_t* points; // the points of those sections, in order; reused across calls
    int npoints;
    int points_capacity;
    // A_SECTION_END subtracts this from npoints to get the section's size.
    int section_start; // where the points of the section being read begin
};

// Zeroes the record, so all its pointers start null and unset clauses remain null.
template <class T>
T* new_record() {
    T* r = (T*)F_Alloc(sizeof(T));
    std::memset(r, 0, sizeof(T));
    return r;
}

// The tolerant grammar is the contract's rules followed by tolerant_added, built as one table. If
// the build fails, the process stops through F_Fatal with the builder's reason, or with "object
// grammar" when none is given.
const lalr_tables_t* build_tables(bool tolerant) {
    const char* why = nullptr;
    lalr_tables_t* t;
    if (!tolerant) {
        t = lalr_build(object_rules, sizeof object_rules / sizeof object_rules[0], &why);
    } else {
        std::vector<lalr_rule_t> rules(std::begin(object_rules), std::end(object_rules));
        rules.insert(rules.end(), std::begin(tolerant_added), std::end(tolerant_added));
        t = lalr_build(rules.data(), static_cast<int>(rules.size()), &why);
    }
    if (!t) F_Fatal(ZEV_FACILITY, ZEV_MSG_FATAL_TROUBLE, why ? why : "object grammar");
    return t;
}

// Built by the first call of the process and only read afterwards; a build
// cut short by a stop is redone by the next call.
const lalr_tables_t* tables() {
    static const lalr_tables_t* const object_tables = build_tables(false);
    return object_tables;
}

const lalr_tables_t* tolerant_tables() {
    // This is a separate static, so the tolerant tables are built only when a tolerant source
    // first asks for them.
    static const lalr_tables_t* const object_tables = build_tables(true);
    return object_tables;
}

// Checked at each fast-path entry. Relaxed ordering is used because the flag only decides whether
// pairs are read by the fast loop or token by token; the resulting points are the same either way.
std::atomic<int> fast_path_on{1};

// The state in which a section's points are read: after "section_points",
// where a coordinate (',' or a number) or the end of the list follows. The
// lexer's pair reader assumes exactly these candidates; -1 (no fast path)
// when the grammar has changed so that the state no longer matches them.
int find_point_run_state(const lalr_tables_t* t) {
    // A negative state means the tables report no state for A_SECTION_POINT, so the fast path is
    // not used.
    int s = lalr_state_after_action(t, A_SECTION_POINT);
    if (s < 0) return -1;
    static const int expected[] = {MIF_TOK_COMMA,
                                   MIF_TOK_REAL_FRACTION,
                                   MIF_TOK_REAL_POINT,
                                   MIF_TOK_REAL_EXPONENT,
                                   MIF_TOK_INTEGER,
                                   MIF_TOK_END_LIST,
                                   0};
    // The state's candidate list must equal the expected list exactly and in order, including the
    // closing 0. One extra, missing or reordered code returns -1.
    const int* list = lalr_candidates(t)->lists[s];
    for (int k = 0;; k++) {
        if (list[k] != expected[k]) return -1;
        if (expected[k] == 0) return s;
    }
}

// The state is computed once per process for each grammar and cached in a static.
int point_run_state() {
    static const int state = find_point_run_state(tables());
    return state;
}

int tolerant_point_run_state() {
    static const int state = find_point_run_state(tolerant_tables());
    return state;
}

// The fast path: pairs read straight from the lexer's window, with the
// effect of A_SECTION_POINT for each, until the count ends the list or
// anything other than a plain pair follows; the parser goes on from there.
void read_point_run(lalr_run_t* run) {
    // When the fast path is off, the function returns without reading, and the parser reads the
    // pairs as ordinary tokens.
    if (!fast_path_on.load(std::memory_order_relaxed)) return;
    object_context* ctx = (object_context*)run->context;
    mif_pt_t pt;
    // Each pair does what A_SECTION_POINT does: append the point and step the level-1 count. The
    // loop stops when the lexer reports no plain pair, and the parser reads what follows.
    // shifted_end tracks the end of the last pair read.
    while (mif_lex_coord_pair(&pt.x, &pt.y)) {
        grow_for_one_more(ctx->points, ctx->npoints, ctx->points_capacity, 64);
        ctx->points[ctx->npoints++] = pt;
        mif_count_step(1);
        run->shifted_end = mif_lex_token_end();
    }
}

// Installed as the source's free_grammar_data. The pending clauses and the object records are not
// freed here, because mif_next_object releases them before each call returns.
void free_context(void* data) {
    object_context* ctx = (object_context*)data;
    F_Free(ctx->section_sizes);
    F_Free(ctx->points);
    F_Free(ctx->parts);
    F_Free(ctx);
}

// The source's context: its section and point buffers are reused by every
// call on that source.
object_context* context_of(mif_src_t* src) {
    // The context is created on the first call for this source and kept until the source frees it.
    if (!src->grammar_data) {
        src->grammar_data = new_record<object_context>();
        src->free_grammar_data = free_context;
    }
    return (object_context*)src->grammar_data;
}

// Accepts null. A symbol owns its font name and file name, so it cannot be freed with a plain
// F_Free.
void free_symbol(mif_symbol_t* s) {
    if (!s) return;
    F_Free(s->fontname);
    F_Free(s->filename);
    F_Free(s);
}

void free_font(mif_font_t* f) {
    if (!f) return;
    F_Free(f->name);
    F_Free(f);
}

// Frees every pending clause and zeroes the struct, which also resets smooth. start_object calls
// this so no earlier clause carries into the new object; mif_next_object calls it again to drop
// what a run left behind.
void clear_clauses(pending_clauses* c) {
    F_Free(c->pen);
    F_Free(c->brush);
    free_symbol(c->symbol);
    F_Free(c->center);
    free_font(c->font);
    F_Free(c->spacing);
    F_Free(c->justify);
    F_Free(c->angle);
    F_Free(c->label);
    std::memset(c, 0, sizeof *c);
}

// Hands the sections read so far to a record as a NULL-terminated array. The
// array, the section records and all their points are one block, freed with
// the array.
mif_pl_t** take_sections(object_context* ctx, int* count) {
    // The block holds n+1 pointers, then n section records, then all points. For example, sizes
    // {3,2}: list[0] points at records[0], whose pts are points[0..2]; list[1] points at
    // records[1], whose pts are points[3..4]; list[2] is NULL.
    static_assert(sizeof(mif_pl_t) % alignof(mif_pt_t) == 0, "points follow the records");
    const size_t n = (size_t)ctx->nsections;
    const size_t head = sizeof(mif_pl_t*) * (n + 1);
    char* block =
        (char*)F_Alloc(head + sizeof(mif_pl_t) * n + sizeof(mif_pt_t) * (size_t)ctx->npoints);
    mif_pl_t** list = (mif_pl_t**)block;
    mif_pl_t* records = (mif_pl_t*)(block + head);
    mif_pt_t* points = (mif_pt_t*)(records + n);
    if (ctx->npoints) std::memcpy(points, ctx->points, sizeof(mif_pt_t) * (size_t)ctx->npoints);
    for (size_t k = 0; k < n; k++) {
        records[k].npts = ctx->section_sizes[k];
        records[k].pts = points;
        points += ctx->section_sizes[k];
        list[k] = &records[k];
    }
    list[n] = nullptr;
    *count = ctx->nsections;
    // The counters are reset so the next object's sections start empty, while ctx->points and
    // ctx->section_sizes keep their memory.
    ctx->nsections = 0;
    ctx->npoints = 0;
    return list;
}

// Any record still in the slot is freed before the new one is made. data becomes the object's
// record, and the object takes ownership of it.
void start_object(object_context* ctx, int type, void* data) {
    // Within a Collection the object is its next part.
    mif_obj_t*& slot = ctx->collecting ? ctx->part : ctx->obj;
    mif_free_object(slot);
    slot = nullptr;
    slot = new_record<mif_obj_t>();
    slot->type = type;
    slot->data = data;
    // Clauses are read after the head, so anything pending at this point belongs to no object.
    clear_clauses(&ctx->clauses);
}

// Drops the parts of a Collection read so far.
void free_parts(object_context* ctx) {
    for (int k = 0; k < ctx->nparts; k++) mif_free_object(ctx->parts[k]);
    ctx->nparts = 0;
}

// A later clause of the same kind replaces an earlier one. Only plain records go through this;
// symbols and fonts own strings and use their own free functions.
template <class T>
void replace(T*& slot, T* value) {
    F_Free(slot);
    slot = value;
}

// Every coord value carries its number in x, so y is taken from the second value's x.
mif_pt_t point_of(const lalr_value_t& x, const lalr_value_t& y) {
    mif_pt_t p;
    p.x = x.x;
    p.y = y.x;
    return p;
}

// Escapes in strings of the data section: \" \\ \f \n \r \t, and a digit 0-7
// starts three characters read as an octal number. Any other escaped
// character, 8 and 9 included, keeps its backslash. Works in place.
int unescape(char* s) {
    char* out = s;
    const char* in = s;
    while (*in) {
        if (*in != '\\') {
            *out++ = *in++;
            continue;
        }
        char c = in[1];
        switch (c) {
        // A backslash just before the terminator is copied alone. The pointer advances by one, so
        // the loop ends at the terminator.
        case '\0':
            *out++ = *in++; // a final backslash stays
            continue;
        case '"':
        case '\\':
            *out++ = c;
            break;
        case 'f':
            *out++ = '\f';
            break;
        case 'n':
            *out++ = '\n';
            break;
        case 'r':
            *out++ = '\r';
            break;
        case 't':
            *out++ = '\t';
            break;
        default:
            if (c >= '0' && c <= '7') {
                in++; // the three characters start at the digit
                int value = 0, taken = 0;
                while (taken < 3 && in[taken]) taken++;
                for (int k = 0; k < taken && in[k] >= '0' && in[k] <= '7'; k++)
                    value = value * 8 + (in[k] - '0');
                *out++ = (char)value;
                in += taken;
                continue;
            }
            *out++ = '\\';
            *out++ = c;
            break;
        }
        in += 2;
    }
    *out = '\0';
    // Returns the new length. The output is never longer than the input, so working in place is
    // possible.
    return (int)(out - s);
}

// Splits text of length n at every newline into a NULL-terminated array.
char** split_lines(const char* text, int n, int* count) {
    // There is one line more than there are newlines. "ab\ncd" gives "ab" and "cd", "ab\n" gives
    // "ab" and "", and an empty text gives one empty line.
    int lines = 1;
    for (int k = 0; k < n; k++) lines += text[k] == '\n';
    char** out = (char**)F_Alloc(sizeof(char*) * ((size_t)lines + 1));
    int line = 0, start = 0;
    for (int k = 0; k <= n; k++) {
        if (k < n && text[k] != '\n') continue;
        // Each line is a separate allocation. free_text frees each one, then the array.
        char* part = (char*)F_Alloc((size_t)(k - start) + 1);
        std::memcpy(part, text + start, (size_t)(k - start));
        part[k - start] = '\0';
        out[line++] = part;
        start = k + 1;
    }
    out[line] = nullptr;
    *count = lines;
    return out;
}

// Takes the string out of the value and nulls the value's pointer, so the caller becomes its only
// holder. A value with no string gives an empty string. The result is unescaped.
char* take_escaped(lalr_value_t& v) {
    char* s = v.str ? v.str : F_StrDup("");
    v.str = nullptr;
    unescape(s);
    return s;
}

// The count is passed as decimal text with its level. object_fail reads level 0 as sections or
// polygons, level 1 as the points of one section, and level 2 as a Collection's parts.
void start_count(int count, int level) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", count);
    mif_count_start(text, level);
    mif_count_begin(level);
}

// v holds the n values of the rule's right side, and out receives the rule's own value. The *_END
// actions complete the current record, which is the part inside a Collection and the object
// otherwise. Every action returns 1.
int object_act(lalr_run_t* run, int action, lalr_value_t* v, int n, lalr_value_t* out) {
    object_context* ctx = (object_context*)run->context;
    pending_clauses* c = &ctx->clauses;
    mif_obj_t* current = ctx->collecting ? ctx->part : ctx->obj;
    void* data = current ? current->data : nullptr;
    switch (action) {
    case A_OBJECT_DONE:
        // Hand the closing token back and accept with this one object. (A
        // Collection ends at its count, with no token read after it.)
        if (!run->lexical_error && run->lookahead >= 0) mif_lex_push_back();
        // Whatever the lookahead was, the run now sees end of input. The "objects" list therefore
        // cannot take a second object, and the parse accepts.
        run->lookahead = MIF_TOK_EOF;
        break;
    case A_EMPTY_OBJECT:
        // A None object has no data record. Its trailing END tokens are matched by "ends" and
        // ignored.
        start_object(ctx, MIF_OBJ_NONE, nullptr);
        break;

    case A_POINT_HEAD: {
        mif_point_t* r = new_record<mif_point_t>();
        r->pt = point_of(v[1], v[2]);
        start_object(ctx, MIF_OBJ_POINT, r);
        break;
    }
    case A_POINT_END:
        ((mif_point_t*)data)->symbol = c->symbol;
        c->symbol = nullptr;
        break;
    case A_LINE_HEAD: {
        mif_line_t* r = new_record<mif_line_t>();
        r->pt1 = point_of(v[1], v[2]);
        r->pt2 = point_of(v[3], v[4]);
        start_object(ctx, MIF_OBJ_LINE, r);
        break;
    }
    case A_LINE_END:
        ((mif_line_t*)data)->pen = c->pen;
        c->pen = nullptr;
        break;

    case A_PLINE_ONE:
        // A plain PLINE has one section, so a level-0 count of 1 is started, and the point and
        // section buffers are emptied.
        start_count(1, 0);
        ctx->nsections = 0;
        ctx->npoints = 0;
        break;
    case A_COUNTED:
        // The count is the rule's last value: v[2] in "PLINE MULTIPLE int" and v[1] in "REGION
        // int".
        start_count(v[n - 1].i, 0);
        ctx->nsections = 0;
        ctx->npoints = 0;
        break;
    case A_SECTION_START:
        // v[0] is the section's point count, started at level 1. section_start marks where the
        // section's points begin.
        start_count(v[0].i, 1);
        ctx->section_start = ctx->npoints;
        break;
    case A_SECTION_POINT:
        grow_for_one_more(ctx->points, ctx->npoints, ctx->points_capacity, 64);
        // v[0] is the points read so far in this section, and v[1] and v[2] are the new pair.
        ctx->points[ctx->npoints++] = point_of(v[1], v[2]);
        mif_count_step(1);
        break;
    case A_SECTION_END:
        grow_for_one_more(ctx->section_sizes, ctx->nsections, ctx->sections_capacity, 4);
        // For example, with section_start 3 and npoints 7, the section has 4 points. The level-0
        // step counts one finished section.
        ctx->section_sizes[ctx->nsections++] = ctx->npoints - ctx->section_start;
        if (!ctx->in_multipoint) mif_count_step(0); // a Multipoint's points are its only section
        break;
    case A_PLINE_HEAD: {
        mif_pline_t* r = new_record<mif_pline_t>();
        // The head rule ends with the list's END, so every section has been read before the record
        // takes them.
        r->sects = take_sections(ctx, &r->nsects);
        start_object(ctx, MIF_OBJ_PLINE, r);
        break;
    }
    case A_PLINE_END: {
        mif_pline_t* r = (mif_pline_t*)data;
        r->pen = c->pen;
        c->pen = nullptr;
        // The smooth flag is stored as an allocated int only when SMOOTH was read; otherwise the
        // record's pointer stays null.
        if (c->smooth) {
            r->smooth = (int*)F_Alloc(sizeof(int));
            *r->smooth = 1;
        }
        break;
    }
    case A_REGION_HEAD: {
        mif_region_t* r = new_record<mif_region_t>();
        r->polys = take_sections(ctx, &r->npolys);
        start_object(ctx, MIF_OBJ_REGION, r);
        break;
    }
    case A_REGION_END: {
        // Pen, brush and center move into the record, and the pending fields are nulled so
        // clearing will not free them.
        mif_region_t* r = (mif_region_t*)data;
        r->pen = c->pen;
        r->brush = c->brush;
        r->center = c->center;
        c->pen = nullptr;
        c->brush = nullptr;
        c->center = nullptr;
        break;
    }

    case A_ARC_HEAD: {
        mif_arc_t* r = new_record<mif_arc_t>();
        r->pt1 = point_of(v[1], v[2]);
        r->pt2 = point_of(v[3], v[4]);
        // v[5] and v[6] are the fifth and sixth coordinates, read as the start and end angles.
        r->start_angle = v[5].x;
        r->end_angle = v[6].x;
        start_object(ctx, MIF_OBJ_ARC, r);
        break;
    }
    case A_ARC_END:
        ((mif_arc_t*)data)->pen = c->pen;
        c->pen = nullptr;
        break;

    case A_TEXT_HEAD: {
        mif_text_t* r = new_record<mif_text_t>();
        // Escapes are resolved before splitting, so an escaped \n also starts a new line. The
        // lines are copies, so the joined text is freed.
        char* text = take_escaped(v[1]);
        r->lines = split_lines(text, (int)std::strlen(text), &r->nlines);
        F_Free(text);
        r->pt1 = point_of(v[2], v[3]);
        r->pt2 = point_of(v[4], v[5]);
        start_object(ctx, MIF_OBJ_TEXT, r);
        break;
    }
    case A_TEXT_END: {
        mif_text_t* r = (mif_text_t*)data;
        r->font = c->font;
        r->spacing = c->spacing;
        r->justify = c->justify;
        r->angle = c->angle;
        r->label = c->label;
        c->font = nullptr;
        c->spacing = nullptr;
        c->justify = nullptr;
        c->angle = nullptr;
        c->label = nullptr;
        break;
    }

    case A_RECT_HEAD: {
        mif_rect_t* r = new_record<mif_rect_t>();
        r->pt1 = point_of(v[1], v[2]);
        r->pt2 = point_of(v[3], v[4]);
        start_object(ctx, MIF_OBJ_RECT, r);
        break;
    }
    case A_RRECT_HEAD: {
        mif_rrect_t* r = new_record<mif_rrect_t>();
        r->pt1 = point_of(v[1], v[2]);
        r->pt2 = point_of(v[3], v[4]);
        r->radius = v[5].x;
        start_object(ctx, MIF_OBJ_RRECT, r);
        break;
    }
    case A_ELLIPSE_HEAD: {
        mif_ellipse_t* r = new_record<mif_ellipse_t>();
        r->pt1 = point_of(v[1], v[2]);
        r->pt2 = point_of(v[3], v[4]);
        start_object(ctx, MIF_OBJ_ELLIPSE, r);
        break;
    }
    case A_AREA_END: {
        // Rectangles, rounded rectangles and ellipses share the pen/brush tail.
        mif_pen_t** pen = nullptr;
        mif_brush_t** brush = nullptr;
        if (current->type == MIF_OBJ_RECT) {
            pen = &((mif_rect_t*)data)->pen;
            brush = &((mif_rect_t*)data)->brush;
        } else if (current->type == MIF_OBJ_RRECT) {
            pen = &((mif_rrect_t*)data)->pen;
            brush = &((mif_rrect_t*)data)->brush;
        } else {
            pen = &((mif_ellipse_t*)data)->pen;
            brush = &((mif_ellipse_t*)data)->brush;
        }
        *pen = c->pen;
        *brush = c->brush;
        c->pen = nullptr;
        c->brush = nullptr;
        break;
    }

    case A_SYMBOL_NUMBERS: {
        // The three symbol forms are recorded as form 1, 2 and 3. A new symbol frees the pending
        // one through free_symbol, because a symbol owns its strings.
        mif_symbol_t* s = new_record<mif_symbol_t>();
        s->form = 1;
        s->shape = v[2].i;
        s->color = v[3].i;
        s->size = v[4].i;
        free_symbol(c->symbol);
        c->symbol = s;
        break;
    }
    case A_SYMBOL_FONT: {
        mif_symbol_t* s = new_record<mif_symbol_t>();
        s->form = 2;
        s->shape = v[2].i;
        s->color = v[3].i;
        s->size = v[4].i;
        // In this rule, v[5] is the font name, v[6] the style and v[7] the rotation, read as a
        // coordinate.
        s->fontname = take_escaped(v[5]);
        s->style = v[6].i;
        s->rotation = v[7].x;
        free_symbol(c->symbol);
        c->symbol = s;
        break;
    }
    case A_SYMBOL_FILE: {
        mif_symbol_t* s = new_record<mif_symbol_t>();
        s->form = 3;
        // The file form sets no shape, so shape stays 0 from new_record.
        s->filename = take_escaped(v[2]);
        s->color = v[3].i;
        s->size = v[4].i;
        s->style = v[5].i;
        free_symbol(c->symbol);
        c->symbol = s;
        break;
    }
    case A_PEN:
    case A_PEN_FOUR: {
        // In both forms, v[2] is the width and v[3] the pattern. The three-number form takes its
        // color from v[4], and the four-number form takes it from v[5].
        mif_pen_t* p = new_record<mif_pen_t>();
        p->width = v[2].i;
        p->pattern = v[3].i;
        p->color = action == A_PEN ? v[4].i : v[5].i; // of four numbers the third is dropped
        replace(c->pen, p);
        break;
    }
    case A_BRUSH:
    case A_BRUSH_NO_BACK: {
        mif_brush_t* b = new_record<mif_brush_t>();
        // Form 0 has a background color from v[4]. Form 1 has none, and its backcolor is 0.
        b->form = action == A_BRUSH ? 0 : 1;
        b->pattern = v[2].i;
        b->forecolor = v[3].i;
        b->backcolor = action == A_BRUSH ? v[4].i : 0;
        replace(c->brush, b);
        break;
    }
    case A_SMOOTH:
        c->smooth = 1;
        break;
    case A_CENTER: {
        mif_pt_t* p = new_record<mif_pt_t>();
        *p = point_of(v[1], v[2]);
        replace(c->center, p);
        break;
    }
    case A_FONT:
    case A_FONT_BACK: {
        // Form 0 has no background color (it stays 0); form 1 takes one from v[6]. The name is
        // unescaped and owned by the font record.
        mif_font_t* f = new_record<mif_font_t>();
        f->form = action == A_FONT ? 0 : 1;
        f->name = take_escaped(v[2]);
        f->style = v[3].i;
        f->size = v[4].i;
        f->forecolor = v[5].i;
        f->backcolor = action == A_FONT ? 0 : v[6].i;
        free_font(c->font);
        c->font = f;
        break;
    }
    case A_SPACING: {
        mif_spacing_t* s = new_record<mif_spacing_t>();
        s->value = v[1].x;
        replace(c->spacing, s);
        break;
    }
    case A_ANGLE: {
        mif_angle_t* a = new_record<mif_angle_t>();
        a->value = v[1].x;
        replace(c->angle, a);
        break;
    }
    case A_JUSTIFY_LEFT:
    case A_JUSTIFY_CENTER:
    case A_JUSTIFY_RIGHT: {
        mif_justify_t* j = new_record<mif_justify_t>();
        // The values are 1, 2 and 3 for left, center and right.
        j->value = action == A_JUSTIFY_LEFT ? 1 : action == A_JUSTIFY_CENTER ? 2 : 3;
        replace(c->justify, j);
        break;
    }
    case A_LABEL_SIMPLE:
    case A_LABEL_ARROW: {
        mif_label_t* l = new_record<mif_label_t>();
        l->linetype = action == A_LABEL_SIMPLE ? 1 : 2;
        // v[0] to v[2] are LABEL, LINE and SIMPLE or ARROW, so the point is v[3] and v[4].
        l->pt = point_of(v[3], v[4]);
        replace(c->label, l);
        break;
    }

    case A_FIRST:
    case A_SECOND:
        *out = v[n - 1];
        v[n - 1].str = nullptr;
        break;
    case A_COORD_SECOND: {
        *out = v[n - 1];
        v[n - 1].str = nullptr;
        // "12,5" read as two coordinates: a decimal comma, perhaps (for the messages).
        mif_src_t* src = mif_lex_current();
        // Only the first comma-glued number of an object is recorded, so later ones do not
        // overwrite the text and position used in messages.
        if (src && src->comma_glued && !src->glued_comma) {
            src->glued_comma = 1;
            mif_lex_comma_number(src->glued_text, sizeof src->glued_text);
            // The comma stands right before the number just read.
            mif_pos_t number = mif_lex_token_pos();
            src->glued_line = number.line;
            // For example, a number at column 9 gives the comma column 8. A number at column 1
            // gives column 1.
            src->glued_column = number.column > 1 ? number.column - 1 : 1;
        }
        break;
    }

    // ---- tolerant reading
    case A_MULTIPOINT_START:
        // Set before the section is read, so A_SECTION_END does not step a level-0 count. The
        // buffers are emptied for the Multipoint's single section.
        ctx->in_multipoint = 1;
        ctx->nsections = 0;
        ctx->npoints = 0;
        mif_warn(MIF_FORM_MULTIPOINT, "read a Multipoint object");
        break;
    case A_MULTIPOINT_HEAD: {
        ctx->in_multipoint = 0;
        mif_multipoint_t* r = new_record<mif_multipoint_t>();
        int count = 0;
        // The section count is not kept in the record; sects is NULL-terminated.
        r->sects = take_sections(ctx, &count);
        start_object(ctx, MIF_OBJ_MULTIPOINT, r);
        break;
    }
    case A_MULTIPOINT_END:
        ((mif_multipoint_t*)data)->symbol = c->symbol;
        c->symbol = nullptr;
        break;
    case A_COLLECTION_START: {
        // collecting is still 0 at this point, so the Collection record fills obj. Setting
        // collecting afterwards sends every later start_object to part. free_parts drops parts
        // left by an earlier run, and the part count is started at level 2.
        start_object(ctx, MIF_OBJ_COLLECTION, new_record<mif_collection_t>());
        ctx->collecting = 1;
        free_parts(ctx);
        start_count(v[1].i, 2);
        if (mif_warn_wanted(mif_lex_current(), MIF_FORM_COLLECTION)) {
            // keyword_at was recorded by object_note when COLLECTION was shifted, so the warning
            // points at the keyword rather than the count.
            const mif_pos_t at = ctx->keyword_at; // the keyword, before its count
            mif_warn_at(mif_lex_current(), MIF_FORM_COLLECTION, at.offset, at.line, at.column,
                        "read a Collection object; hosts see its regions (or else its lines, or "
                        "else its points) as one object");
        }
        break;
    }
    case A_PART:
        // The part is complete: into the Collection, and one part of the count is done.
        if (ctx->part) {
            grow_for_one_more(ctx->parts, ctx->nparts, ctx->parts_capacity, 4);
            ctx->parts[ctx->nparts++] = ctx->part;
            ctx->part = nullptr;
        }
        mif_count_step(2);
        break;
    case A_COLLECTION_END: {
        // Cleared first, so the Collection itself is read back from obj. The parts move into a
        // NULL-terminated array owned by the record. nparts returns to 0, so free_parts at the end
        // of the call will not free them, and the ctx->parts buffer is kept.
        ctx->collecting = 0;
        mif_collection_t* r = (mif_collection_t*)ctx->obj->data;
        r->parts = (mif_obj_t**)F_Alloc(sizeof(mif_obj_t*) * ((size_t)ctx->nparts + 1));
        for (int k = 0; k < ctx->nparts; k++) r->parts[k] = ctx->parts[k];
        r->parts[ctx->nparts] = nullptr;
        r->nparts = ctx->nparts;
        ctx->nparts = 0;
        break;
    }
    default:
        break;
    }
    return 1;
}

// Frees what a text record owns, but not the record itself; mif_free_object frees that afterwards.
void free_text(mif_text_t* t) {
    if (t->lines)
        for (int k = 0; t->lines[k]; k++) F_Free(t->lines[k]);
    F_Free(t->lines);
    free_font(t->font);
    F_Free(t->spacing);
    F_Free(t->justify);
    F_Free(t->angle);
    F_Free(t->label);
}

// ---- messages

bool is_object_keyword(int code) {
    switch (code) {
    case MIF_KW_POINT:
    case MIF_KW_LINE:
    case MIF_KW_PLINE:
    case MIF_KW_REGION:
    case MIF_KW_ARC:
    case MIF_KW_TEXT:
    case MIF_KW_RECT:
    case MIF_KW_ROUNDRECT:
    case MIF_KW_ELLIPSE:
    case MIF_KW_NONE:
    case MIF_KW_MULTIPOINT:
    case MIF_KW_COLLECTION:
        return true;
    default:
        return false;
    }
}

bool is_clause_keyword(int code) {
    switch (code) {
    case MIF_KW_PEN:
    case MIF_KW_BRUSH:
    case MIF_KW_SYMBOL:
    case MIF_KW_FONT:
    case MIF_KW_SPACING:
    case MIF_KW_JUSTIFY:
    case MIF_KW_ANGLE:
    case MIF_KW_LABEL:
    case MIF_KW_CENTER:
    case MIF_KW_SMOOTH:
        return true;
    default:
        return false;
    }
}

void object_note(lalr_run_t* run, int code) {
    object_context* ctx = (object_context*)run->context;
    // In "LABEL LINE ARROW", the LINE follows LABEL, so it is treated as the clause's word and
    // keeps the Text as the kind. Any other object keyword resets the clause, and COLLECTION also
    // records its position.
    if (is_object_keyword(code) && !(code == MIF_KW_LINE && ctx->last == MIF_KW_LABEL)) {
        ctx->kind = code;
        ctx->clause = 0;
        if (code == MIF_KW_COLLECTION) ctx->keyword_at = mif_lex_token_pos();
    } else if (is_clause_keyword(code)) {
        ctx->clause = code;
    }
    ctx->last = code;
}

// Zero-terminated. It is returned as the tolerant list by mif_object_keywords, and it is passed to
// mif_expected_words as the object words after an object's coordinates.
const int object_keywords[] = {MIF_KW_ARC,
                               MIF_KW_ELLIPSE,
                               MIF_KW_LINE,
                               MIF_KW_NONE,
                               MIF_KW_POINT,
                               MIF_KW_PLINE,
                               MIF_KW_ROUNDRECT,
                               MIF_KW_RECT,
                               MIF_KW_REGION,
                               MIF_KW_TEXT,
                               MIF_KW_MULTIPOINT,
                               MIF_KW_COLLECTION,
                               0};

// "; the numbers look like decimal commas ..." when the object read one.
std::string comma_hint(const mif_src_t* src) {
    // Empty unless this object read a comma-glued number, so the hint is appended only then.
    if (!src->glued_comma) return std::string();
    return std::string("; the numbers look like decimal commas (`") + src->glued_text +
           "`), which the reader's decimal-comma setting reads (mifkit: --decimal-comma)";
}

// Number tokens count as numeric. An unmatched word also counts when it starts with a digit, a
// sign or a dot, as in "-3x".
bool looks_numeric(int code) {
    if (code == MIF_TOK_INTEGER || code == MIF_TOK_REAL_FRACTION || code == MIF_TOK_REAL_POINT ||
        code == MIF_TOK_REAL_EXPONENT)
        return true;
    if (code != MIF_TOK_NO_MATCH) return false;
    char word[8];
    mif_lex_peek_word(word, sizeof word);
    return (word[0] >= '0' && word[0] <= '9') || word[0] == '-' || word[0] == '+' || word[0] == '.';
}

// The message depends on what the failing state would accept. The tests run from most to least
// specific: section points, section counts, Collection parts, the start of an object, an object's
// clauses, and finally any other clause.
void object_fail(lalr_run_t* run, int state, int code, const lalr_value_t*, int) {
    object_context* ctx = (object_context*)run->context;
    mif_src_t* src = mif_lex_current();
    if (!src) return;
    const int* cands = lalr_candidates(run->tables)->lists[state];
    const std::string found = mif_found_words(code);
    // For an unmatched word or the end of input, the message points at the cursor; otherwise it
    // points at the failing token.
    const mif_pos_t at = code == MIF_TOK_NO_MATCH || code == MIF_TOK_EOF ? mif_lex_cursor_pos()
                                                                         : mif_lex_token_pos();
    const std::string kind = ctx->kind ? mif_token_words(ctx->kind) : std::string();
    const std::string hint = comma_hint(src);
    const mif_count_level_t sections = src->counts[0];
    const mif_count_level_t points = src->counts[1];
    const mif_count_level_t parts = src->counts[2];
    const bool ends = mif_codes_have(cands, MIF_TOK_END_LIST);
    const bool reals = mif_codes_have(cands, MIF_TOK_REAL_POINT);
    const bool objects =
        mif_codes_have(cands, MIF_KW_POINT) && mif_codes_have(cands, MIF_KW_REGION);
    const std::string where = (ctx->collecting ? "Collection, " : "") + kind;

    // Only the point state accepts both the end of a list and a real number, so this is the middle
    // of a section.
    if (ends && reals) { // the points of a section
        std::string which;
        // The section or polygon is named only when more than one was announced; done+1 is the one
        // being read. For example, target 3 with done 1 gives "section 2:".
        if (ctx->kind == MIF_KW_REGION && sections.target > 1)
            which = " polygon " + std::to_string(sections.done + 1) + ":";
        else if (ctx->kind == MIF_KW_PLINE && sections.target > 1)
            which = " section " + std::to_string(sections.done + 1) + ":";
        mif_fail_message(src,
                         where + ":" + which + " " + std::to_string(points.target) +
                             " points announced, " + std::to_string(points.done) +
                             " found before " + found + hint,
                         at);
        return;
    }
    // Expects an integer or the end of the list, with no reals and no object words: a section
    // count, or the end of the sections.
    if (ends && mif_codes_have(cands, MIF_TOK_INTEGER) && !reals && !objects) { // sections
        const char* noun = ctx->kind == MIF_KW_REGION ? " polygons" : " sections";
        mif_fail_message(src,
                         where + ": " + std::to_string(sections.target) + noun + " announced, " +
                             std::to_string(sections.done) + " found before " + found + hint,
                         at);
        return;
    }
    if (ends && ctx->collecting && objects) { // a Collection's parts
        mif_fail_message(src,
                         "Collection: " + std::to_string(parts.target) + " parts announced, " +
                             std::to_string(parts.done) + " found before " + found +
                             " (a part is a Point, Line, Pline, Region or Multipoint)" + hint,
                         at);
        return;
    }
    // In the contract's reading, the objects tolerant reading adds.
    std::string strict;
    // Only in the contract's reading, and only for an unknown word. The first 15 characters are
    // lowercased and compared with the two tolerant keywords.
    if (!src->tolerant && code == MIF_TOK_NO_MATCH) {
        char word[16];
        mif_lex_peek_word(word, sizeof word);
        for (char* p = word; *p; p++)
            if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
        if (std::strncmp(word, "multipoint", 10) == 0 || std::strncmp(word, "collection", 10) == 0)
            strict = "; tolerant reading reads Multipoint and Collection objects";
    }
    // kind is 0 when no object keyword has been shifted in this run, so the failure is at the very
    // start.
    if (objects && ctx->kind == 0) { // where an object starts
        mif_fail_message(src,
                         found + " is not an object (expected " +
                             mif_expected_words(cands, nullptr, 14) + ")" + strict + hint,
                         at);
        return;
    }
    if (objects) { // after an object's coordinates: its clauses or the next object
        std::string expected = mif_expected_words(cands, object_keywords, 12, "the next object");
        // For counted objects, a number where clauses or the next object are expected means the
        // text holds more points than its counts announce.
        if (looks_numeric(code) && (ctx->kind == MIF_KW_PLINE || ctx->kind == MIF_KW_REGION ||
                                    ctx->kind == MIF_KW_MULTIPOINT)) {
            mif_fail_message(src,
                             where + ": more numbers than announced: found " + found +
                                 " after the last point (expected " + expected + ")" + hint,
                             at);
            return;
        }
        mif_fail_message(src, where + ": found " + found + ", expected " + expected + strict + hint,
                         at);
        return;
    }
    // The fallback names the object, or "object" when there is none, followed by the clause being
    // read.
    std::string prefix = where.empty() ? std::string("object") : where;
    if (ctx->clause) prefix += " " + mif_token_words(ctx->clause);
    mif_fail_message(
        src, prefix + ": found " + found + ", expected " + mif_expected_words(cands) + hint, at);
}

} // namespace

// The tables for the contract's grammar, built on first use.
const lalr_tables_t* mif_object_tables(void) {
    return tables();
}

// The tables with Multipoint and Collection added, built on first use.
const lalr_tables_t* mif_object_tolerant_tables(void) {
    return tolerant_tables();
}

// Both lists are zero-terminated. The tolerant list is the contract list followed by MULTIPOINT
// and COLLECTION.
const int* mif_object_keywords(int tolerant) {
    // The contract's object keywords come first; the tolerant ones end the list.
    static const int contract[] = {MIF_KW_ARC,
                                   MIF_KW_ELLIPSE,
                                   MIF_KW_LINE,
                                   MIF_KW_NONE,
                                   MIF_KW_POINT,
                                   MIF_KW_PLINE,
                                   MIF_KW_ROUNDRECT,
                                   MIF_KW_RECT,
                                   MIF_KW_REGION,
                                   MIF_KW_TEXT,
                                   0};
    return tolerant ? object_keywords : contract;
}

// Any non-zero value turns the fast path on. Changing it affects the next section reads, from any
// thread.
void mif_set_fast_path(int on) {
    fast_path_on.store(on ? 1 : 0, std::memory_order_relaxed);
}

mif_obj_t* mif_next_object(mif_src_t* src) {
    // Once a source carries an error, every later call returns NULL without reading.
    if (!src || src->err_code != MIF_ERR_NONE) return nullptr;
    mif_lex_select(src);
    object_context* ctx = context_of(src);
    ctx->obj = nullptr;
    ctx->part = nullptr;
    ctx->collecting = 0;
    ctx->in_multipoint = 0;
    ctx->nparts = 0;
    ctx->kind = ctx->clause = ctx->last = 0;
    ctx->nsections = 0;
    ctx->npoints = 0;
    // The clauses are zeroed, not freed: the previous call ended by clearing them, and a new
    // context starts zeroed.
    std::memset(&ctx->clauses, 0, sizeof ctx->clauses);
    src->glued_comma = 0;

    lalr_run_t run;
    std::memset(&run, 0, sizeof run);
    // The grammar is chosen per source, so contract and tolerant sources can be read side by side.
    run.tables = src->tolerant ? tolerant_tables() : tables();
    run.context = ctx;
    // An object complete before text the grammar does not know is kept; the
    // error then ends the section at the next call.
    run.end_at_lexical_error = 1;
    run.keep_lookahead_at_count_end = src->tolerant; // a Collection's last part
    // A fast state of -1 leaves fast_read null, and every point is then read through the grammar.
    run.fast_state = src->tolerant ? tolerant_point_run_state() : point_run_state();
    run.fast_read = run.fast_state >= 0 ? read_point_run : nullptr;
    run.note_shift = object_note;
    run.note_from = MIF_KW_ANGLE;
    run.on_fail = object_fail;
    int ok = lalr_parse(&run, object_act);
    // A negative first_start means no token started the object, so the object's start is the
    // cursor position.
    if (run.first_start >= 0) {
        src->obj_start = run.first_start;
        src->obj_line = run.first_line;
    } else {
        mif_pos_t here = mif_lex_cursor_pos();
        src->obj_start = here.offset;
        src->obj_line = here.line;
    }
    // A failed run that set no error itself is recorded as a syntax error.
    if (!ok && src->err_code == MIF_ERR_NONE) mif_set_error(MIF_ERR_SYNTAX);
    if (ok && run.lexical_error) {
        // In tolerant reading, a lexical error after comma-glued numbers means the coordinates
        // were cut at decimal commas. The object is dropped, and the message points at the first
        // comma.
        if (src->tolerant && src->glued_comma) {
            // Coordinates cut at decimal commas are not kept: the object fails with the reason.
            ok = 0;
            mif_pos_t comma;
            comma.offset = 0;
            comma.line = src->glued_line;
            comma.column = src->glued_column;
            mif_fail_message(src,
                             (ctx->kind ? mif_token_words(ctx->kind) : std::string("object")) +
                                 ": the numbers look like decimal commas (`" + src->glued_text +
                                 "`), which the reader's decimal-comma setting reads (mifkit: "
                                 "--decimal-comma)",
                             comma);
        } else {
            // The object is kept; the message is about the text after it.
            object_fail(&run, run.lexical_state, MIF_TOK_NO_MATCH, nullptr, 0);
        }
    }

    // The object is taken out of the context. Then, whatever the outcome, a leftover part,
    // Collection parts, pending clauses and buffered sections are released.
    mif_obj_t* obj = ctx->obj;
    ctx->obj = nullptr;
    mif_free_object(ctx->part); // what a failed run left
    ctx->part = nullptr;
    free_parts(ctx);
    ctx->collecting = 0;
    ctx->in_multipoint = 0;
    clear_clauses(&ctx->clauses);
    ctx->nsections = 0;
    ctx->npoints = 0;
    // A failed run frees even a completed object, so a caller receives either an object or NULL.
    if (!ok) {
        mif_free_object(obj);
        return nullptr;
    }
    return obj; // NULL: the data section has ended
}

// Accepts null. Each type frees what its record owns, then the record and the object are freed.
// Section arrays are single blocks, so one F_Free releases their sections and points.
void mif_free_object(mif_obj_t* obj) {
    if (!obj) return;
    switch (obj->type) {
    case MIF_OBJ_POINT:
        if (obj->data) free_symbol(((mif_point_t*)obj->data)->symbol);
        break;
    case MIF_OBJ_LINE:
        if (obj->data) F_Free(((mif_line_t*)obj->data)->pen);
        break;
    case MIF_OBJ_PLINE:
        if (obj->data) {
            mif_pline_t* r = (mif_pline_t*)obj->data;
            F_Free(r->sects); // with its sections and points
            F_Free(r->pen);
            F_Free(r->smooth);
        }
        break;
    case MIF_OBJ_REGION:
        if (obj->data) {
            mif_region_t* r = (mif_region_t*)obj->data;
            F_Free(r->polys); // with its polygons and points
            F_Free(r->pen);
            F_Free(r->brush);
            F_Free(r->center);
        }
        break;
    case MIF_OBJ_ARC:
        if (obj->data) F_Free(((mif_arc_t*)obj->data)->pen);
        break;
    case MIF_OBJ_TEXT:
        if (obj->data) free_text((mif_text_t*)obj->data);
        break;
    case MIF_OBJ_RECT:
        if (obj->data) {
            F_Free(((mif_rect_t*)obj->data)->pen);
            F_Free(((mif_rect_t*)obj->data)->brush);
        }
        break;
    case MIF_OBJ_RRECT:
        if (obj->data) {
            F_Free(((mif_rrect_t*)obj->data)->pen);
            F_Free(((mif_rrect_t*)obj->data)->brush);
        }
        break;
    case MIF_OBJ_ELLIPSE:
        if (obj->data) {
            F_Free(((mif_ellipse_t*)obj->data)->pen);
            F_Free(((mif_ellipse_t*)obj->data)->brush);
        }
        break;
    case MIF_OBJ_MULTIPOINT:
        if (obj->data) {
            F_Free(((mif_multipoint_t*)obj->data)->sects); // with its points
            free_symbol(((mif_multipoint_t*)obj->data)->symbol);
        }
        break;
    case MIF_OBJ_COLLECTION:
        if (obj->data) {
            mif_collection_t* r = (mif_collection_t*)obj->data;
            // The parts are freed recursively until the NULL that ends the array.
            if (r->parts)
                for (int k = 0; r->parts[k]; k++) mif_free_object(r->parts[k]);
            F_Free(r->parts);
        }
        break;
    default:
        break;
    }
    F_Free(obj->data);
    F_Free(obj);
}
