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
#include "parser/parser.h"
#include "runtime/zev.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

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
    A_FIRST,  // $$ = $1
    A_SECOND, // $$ = $2 (after a comma)
};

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
    {"coord", "',' INT", A_SECOND},
    {"coord", "',' REAL_FRACTION", A_SECOND},
    {"coord", "',' REAL_POINT", A_SECOND},
    {"coord", "',' REAL_EXPONENT", A_SECOND},
};

// Clauses read since the object's coordinates, not yet in its record.
struct pending_clauses {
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

struct object_context {
    mif_obj_t* obj; // the object being read
    pending_clauses clauses;
    int* section_sizes; // points of each section or polygon read so far
    int nsections;
    int sections_capacity;
    mif_pt_t* points; // the points of those sections, in order; reused across calls
    int npoints;
    int points_capacity;
    int section_start; // where the points of the section being read begin
};

template <class T>
T* new_record() {
    T* r = (T*)F_Alloc(sizeof(T));
    std::memset(r, 0, sizeof(T));
    return r;
}

const lalr_tables_t* build_tables() {
    const char* why = nullptr;
    lalr_tables_t* t = lalr_build(object_rules, sizeof object_rules / sizeof object_rules[0], &why);
    if (!t) F_Fatal(ZEV_FACILITY, ZEV_MSG_FATAL_TROUBLE, why ? why : "object grammar");
    return t;
}

// Built by the first call of the process and only read afterwards; a build
// cut short by a stop is redone by the next call.
const lalr_tables_t* tables() {
    static const lalr_tables_t* const object_tables = build_tables();
    return object_tables;
}

std::atomic<int> fast_path_on{1};

// The state in which a section's points are read: after "section_points",
// where a coordinate (',' or a number) or the end of the list follows. The
// lexer's pair reader assumes exactly these candidates; -1 (no fast path)
// when the grammar has changed so that the state no longer matches them.
int find_point_run_state() {
    const lalr_tables_t* t = tables();
    int s = lalr_state_after_action(t, A_SECTION_POINT);
    if (s < 0) return -1;
    static const int expected[] = {MIF_TOK_COMMA,
                                   MIF_TOK_REAL_FRACTION,
                                   MIF_TOK_REAL_POINT,
                                   MIF_TOK_REAL_EXPONENT,
                                   MIF_TOK_INTEGER,
                                   MIF_TOK_END_LIST,
                                   0};
    const int* list = lalr_candidates(t)->lists[s];
    for (int k = 0;; k++) {
        if (list[k] != expected[k]) return -1;
        if (expected[k] == 0) return s;
    }
}

int point_run_state() {
    static const int state = find_point_run_state();
    return state;
}

// The fast path: pairs read straight from the lexer's window, with the
// effect of A_SECTION_POINT for each, until the count ends the list or
// anything other than a plain pair follows; the parser goes on from there.
void read_point_run(lalr_run_t* run) {
    if (!fast_path_on.load(std::memory_order_relaxed)) return;
    object_context* ctx = (object_context*)run->context;
    mif_pt_t pt;
    while (mif_lex_coord_pair(&pt.x, &pt.y)) {
        grow_for_one_more(ctx->points, ctx->npoints, ctx->points_capacity, 64);
        ctx->points[ctx->npoints++] = pt;
        mif_count_step(1);
        run->shifted_end = mif_lex_token_end();
    }
}

void free_context(void* data) {
    object_context* ctx = (object_context*)data;
    F_Free(ctx->section_sizes);
    F_Free(ctx->points);
    F_Free(ctx);
}

// The source's context: its section and point buffers are reused by every
// call on that source.
object_context* context_of(mif_src_t* src) {
    if (!src->grammar_data) {
        src->grammar_data = new_record<object_context>();
        src->free_grammar_data = free_context;
    }
    return (object_context*)src->grammar_data;
}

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
    ctx->nsections = 0;
    ctx->npoints = 0;
    return list;
}

void start_object(object_context* ctx, int type, void* data) {
    mif_free_object(ctx->obj);
    ctx->obj = new_record<mif_obj_t>();
    ctx->obj->type = type;
    ctx->obj->data = data;
    clear_clauses(&ctx->clauses);
}

template <class T>
void replace(T*& slot, T* value) {
    F_Free(slot);
    slot = value;
}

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
    return (int)(out - s);
}

// Splits text of length n at every newline into a NULL-terminated array.
char** split_lines(const char* text, int n, int* count) {
    int lines = 1;
    for (int k = 0; k < n; k++) lines += text[k] == '\n';
    char** out = (char**)F_Alloc(sizeof(char*) * ((size_t)lines + 1));
    int line = 0, start = 0;
    for (int k = 0; k <= n; k++) {
        if (k < n && text[k] != '\n') continue;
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

char* take_escaped(lalr_value_t& v) {
    char* s = v.str ? v.str : F_StrDup("");
    v.str = nullptr;
    unescape(s);
    return s;
}

void start_count(int count, int level) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", count);
    mif_count_start(text, level);
    mif_count_begin(level);
}

int object_act(lalr_run_t* run, int action, lalr_value_t* v, int n, lalr_value_t* out) {
    object_context* ctx = (object_context*)run->context;
    pending_clauses* c = &ctx->clauses;
    void* data = ctx->obj ? ctx->obj->data : nullptr;
    switch (action) {
    case A_OBJECT_DONE:
        // Hand the closing token back and accept with this one object.
        if (!run->lexical_error) mif_lex_push_back();
        run->lookahead = MIF_TOK_EOF;
        break;
    case A_EMPTY_OBJECT:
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
        start_count(1, 0);
        ctx->nsections = 0;
        ctx->npoints = 0;
        break;
    case A_COUNTED:
        start_count(v[n - 1].i, 0);
        ctx->nsections = 0;
        ctx->npoints = 0;
        break;
    case A_SECTION_START:
        start_count(v[0].i, 1);
        ctx->section_start = ctx->npoints;
        break;
    case A_SECTION_POINT:
        grow_for_one_more(ctx->points, ctx->npoints, ctx->points_capacity, 64);
        ctx->points[ctx->npoints++] = point_of(v[1], v[2]);
        mif_count_step(1);
        break;
    case A_SECTION_END:
        grow_for_one_more(ctx->section_sizes, ctx->nsections, ctx->sections_capacity, 4);
        ctx->section_sizes[ctx->nsections++] = ctx->npoints - ctx->section_start;
        mif_count_step(0);
        break;
    case A_PLINE_HEAD: {
        mif_pline_t* r = new_record<mif_pline_t>();
        r->sects = take_sections(ctx, &r->nsects);
        start_object(ctx, MIF_OBJ_PLINE, r);
        break;
    }
    case A_PLINE_END: {
        mif_pline_t* r = (mif_pline_t*)data;
        r->pen = c->pen;
        c->pen = nullptr;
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
        if (ctx->obj->type == MIF_OBJ_RECT) {
            pen = &((mif_rect_t*)data)->pen;
            brush = &((mif_rect_t*)data)->brush;
        } else if (ctx->obj->type == MIF_OBJ_RRECT) {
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
        j->value = action == A_JUSTIFY_LEFT ? 1 : action == A_JUSTIFY_CENTER ? 2 : 3;
        replace(c->justify, j);
        break;
    }
    case A_LABEL_SIMPLE:
    case A_LABEL_ARROW: {
        mif_label_t* l = new_record<mif_label_t>();
        l->linetype = action == A_LABEL_SIMPLE ? 1 : 2;
        l->pt = point_of(v[3], v[4]);
        replace(c->label, l);
        break;
    }

    case A_FIRST:
    case A_SECOND:
        *out = v[n - 1];
        v[n - 1].str = nullptr;
        break;
    default:
        break;
    }
    return 1;
}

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

} // namespace

const lalr_tables_t* mif_object_tables(void) {
    return tables();
}

void mif_set_fast_path(int on) {
    fast_path_on.store(on ? 1 : 0, std::memory_order_relaxed);
}

mif_obj_t* mif_next_object(mif_src_t* src) {
    if (!src || src->err_code != MIF_ERR_NONE) return nullptr;
    mif_lex_select(src);
    object_context* ctx = context_of(src);
    ctx->obj = nullptr;
    ctx->nsections = 0;
    ctx->npoints = 0;
    std::memset(&ctx->clauses, 0, sizeof ctx->clauses);

    lalr_run_t run;
    std::memset(&run, 0, sizeof run);
    run.tables = tables();
    run.context = ctx;
    // An object complete before text the grammar does not know is kept; the
    // error then ends the section at the next call.
    run.end_at_lexical_error = 1;
    run.fast_state = point_run_state();
    run.fast_read = run.fast_state >= 0 ? read_point_run : nullptr;
    int ok = lalr_parse(&run, object_act);
    if (!ok && src->err_code == MIF_ERR_NONE) mif_set_error(MIF_ERR_SYNTAX);

    mif_obj_t* obj = ctx->obj;
    ctx->obj = nullptr;
    clear_clauses(&ctx->clauses);
    ctx->nsections = 0; // what a failed run left
    ctx->npoints = 0;
    if (!ok) {
        mif_free_object(obj);
        return nullptr;
    }
    return obj; // NULL: the data section has ended
}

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
    default:
        break;
    }
    F_Free(obj->data);
    F_Free(obj);
}
