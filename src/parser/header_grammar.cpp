// The header grammar: from the first byte of a .MIF file up to and including
// "Data", building one mif_hdr_t.
//
// Statements come in any order and may repeat; a repeated statement replaces
// the earlier value. Where a production takes an int, a str or a num, one
// comma may stand before the token. The column list is counted: after as many
// definitions as "Columns n" says, the lexer produces the end-of-list token,
// so a keyword such as "Data" is read as a column name while the count lasts.
#include "parser/growth.h"
#include "parser/lalr.h"
#include "parser/parser.h"
#include "runtime/regex.h"
#include "runtime/zev.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

enum header_action {
    A_NONE,
    A_HEADER_START,
    A_VERSION,
    A_CHARSET,
    A_DELIMITER,
    A_UNIQUE,
    A_INDEX,
    A_LIST_START,
    A_LIST_ADD,
    A_COORDSYS_START,
    A_COORDSYS_END,
    A_EARTH,
    A_NONEARTH,
    A_PROJECTION,
    A_BOUNDS,
    A_POINT,
    A_TRANSFORM,
    A_COLUMNS_START,
    A_COLUMNS_END,
    A_COLUMN,
    A_TYPE_CHAR,
    A_TYPE_INTEGER,
    A_TYPE_SMALLINT,
    A_TYPE_DECIMAL,
    A_TYPE_FLOAT,
    A_TYPE_DATE,
    A_TYPE_LOGICAL,
    A_FIRST,  // $$ = $1
    A_SECOND, // $$ = $2 (after a comma)
    A_DATA,
};

const lalr_rule_t header_rules[] = {
    {"header", "header_start statements data", A_NONE},
    {"header_start", "", A_HEADER_START},
    {"statements", "", A_NONE},
    {"statements", "statements statement", A_NONE},
    {"statement", "version", A_NONE},
    {"statement", "charset", A_NONE},
    {"statement", "delimiter", A_NONE},
    {"statement", "unique", A_NONE},
    {"statement", "index", A_NONE},
    {"statement", "coordsys", A_NONE},
    {"statement", "transform", A_NONE},
    {"statement", "columns", A_NONE},

    {"version", "VERSION int", A_VERSION},
    {"charset", "CHARSET str", A_CHARSET},
    {"delimiter", "DELIMITER str", A_DELIMITER},
    {"unique", "UNIQUE intlist", A_UNIQUE},
    {"index", "INDEX intlist", A_INDEX},
    {"intlist", "", A_LIST_START},
    {"intlist", "intlist int", A_LIST_ADD},

    // The record exists before the keyword is consumed.
    {"coordsys", "coordsys_start COORDSYS csbody", A_COORDSYS_END},
    {"coordsys_start", "", A_COORDSYS_START},
    {"csbody", "EARTH earthclauses", A_EARTH},
    {"csbody", "NONEARTH UNITS str bounds", A_NONEARTH},
    {"earthclauses", "", A_NONE},
    {"earthclauses", "earthclauses earthclause", A_NONE},
    {"earthclause", "projection", A_NONE},
    {"earthclause", "bounds", A_NONE},
    // The unit name and the parameters after the integers are read and dropped.
    {"projection", "PROJECTION intlist projparams", A_PROJECTION},
    {"projparams", "", A_NONE},
    {"projparams", "str nums", A_NONE},
    {"nums", "", A_NONE},
    {"nums", "nums num", A_NONE},
    {"bounds", "BOUNDS point point", A_BOUNDS},
    {"point", "'(' num num ')'", A_POINT},

    {"transform", "TRANSFORM int int int int", A_TRANSFORM},

    {"columns", "columns_start columnlist END", A_COLUMNS_END},
    {"columns_start", "COLUMNS int", A_COLUMNS_START},
    {"columnlist", "", A_NONE},
    {"columnlist", "columnlist column", A_NONE},
    {"column", "WORD coltype", A_COLUMN},
    {"coltype", "CHAR '(' int ')'", A_TYPE_CHAR},
    {"coltype", "INTEGER", A_TYPE_INTEGER},
    {"coltype", "SMALLINT", A_TYPE_SMALLINT},
    {"coltype", "DECIMAL point", A_TYPE_DECIMAL},
    {"coltype", "FLOAT", A_TYPE_FLOAT},
    {"coltype", "DATE", A_TYPE_DATE},
    {"coltype", "LOGICAL", A_TYPE_LOGICAL},

    {"int", "INT", A_FIRST},
    {"int", "',' INT", A_SECOND},
    {"str", "STRING", A_FIRST},
    {"str", "',' STRING", A_SECOND},
    {"num", "INT", A_FIRST},
    {"num", "REAL_FRACTION", A_FIRST},
    {"num", "REAL_POINT", A_FIRST},
    {"num", "REAL_EXPONENT", A_FIRST},
    {"num", "',' INT", A_SECOND},
    {"num", "',' REAL_FRACTION", A_SECOND},
    {"num", "',' REAL_POINT", A_SECOND},
    {"num", "',' REAL_EXPONENT", A_SECOND},

    {"data", "DATA", A_DATA},
};

struct header_context {
    mif_src_t* src;
    mif_hdr_t* hdr;
    long coordsys_start; // file offset of the CoordSys keyword
    mif_intlist_t* list; // integer list being read
    int list_capacity;
    mif_col_t** cols; // column list being read
    int ncols;
    int cols_capacity;
};

const lalr_tables_t* build_tables() {
    const char* why = nullptr;
    lalr_tables_t* t = lalr_build(header_rules, sizeof header_rules / sizeof header_rules[0], &why);
    if (!t) F_Fatal(ZEV_FACILITY, ZEV_MSG_FATAL_TROUBLE, why ? why : "header grammar");
    return t;
}

// Built by the first call of the process and only read afterwards; a build
// cut short by a stop is redone by the next call.
const lalr_tables_t* tables() {
    static const lalr_tables_t* const header_tables = build_tables();
    return header_tables;
}

template <class T>
T* new_record() {
    T* r = (T*)F_Alloc(sizeof(T));
    std::memset(r, 0, sizeof(T));
    return r;
}

void free_intlist(mif_intlist_t* l) {
    if (!l) return;
    F_Free(l->values);
    F_Free(l);
}

void free_coordsys(mif_coordsys_t* cs) {
    if (!cs) return;
    free_intlist(cs->projection);
    F_Free(cs->bounds);
    F_Free(cs->units);
    F_Free(cs);
}

void free_columns(mif_col_t** cols, int n) {
    if (!cols) return;
    for (int i = 0; i < n; i++) {
        if (cols[i]) F_Free(cols[i]->name);
        F_Free(cols[i]);
    }
    F_Free(cols);
}

// Rounds a Decimal width or precision as written, kept within int.
int round_half_up(double v) {
    double r = v + 0.5;
    if (!(r > (double)INT_MIN)) return INT_MIN; // NaN too
    if (r >= (double)INT_MAX) return INT_MAX;
    return (int)r;
}

int header_act(lalr_run_t* run, int action, lalr_value_t* v, int n, lalr_value_t* out) {
    header_context* ctx = (header_context*)run->context;
    mif_hdr_t* hdr = ctx->hdr;
    switch (action) {
    case A_HEADER_START:
        ctx->hdr = new_record<mif_hdr_t>();
        break;
    case A_VERSION:
        F_Free(hdr->version);
        hdr->version = (int*)F_Alloc(sizeof(int));
        *hdr->version = v[1].i;
        break;
    case A_CHARSET:
        F_Free(hdr->charset);
        hdr->charset = v[1].str;
        v[1].str = nullptr;
        break;
    case A_DELIMITER:
        F_Free(hdr->delimiter);
        hdr->delimiter = (char*)F_Alloc(1);
        hdr->delimiter[0] = v[1].str ? v[1].str[0] : '\0';
        break;
    case A_LIST_START:
        free_intlist(ctx->list);
        ctx->list = new_record<mif_intlist_t>();
        ctx->list_capacity = 0;
        break;
    case A_LIST_ADD: {
        mif_intlist_t* l = ctx->list;
        grow_for_one_more(l->values, l->count, ctx->list_capacity, 4);
        l->values[l->count++] = v[1].i;
        break;
    }
    case A_UNIQUE:
        free_intlist(hdr->unique);
        hdr->unique = ctx->list;
        ctx->list = nullptr;
        break;
    case A_INDEX:
        free_intlist(hdr->index);
        hdr->index = ctx->list;
        ctx->list = nullptr;
        break;
    case A_COORDSYS_START:
        free_coordsys(hdr->coordsys);
        hdr->coordsys = new_record<mif_coordsys_t>();
        ctx->coordsys_start = mif_lex_token_start(); // the keyword is the lookahead
        break;
    case A_COORDSYS_END:
        // The record drops the unit name and parameters; tools want the clause whole.
        F_Free(hdr->coordsys_text);
        hdr->coordsys_text =
            mif_src_text(ctx->src, ctx->coordsys_start, run->shifted_end - ctx->coordsys_start);
        break;
    case A_EARTH:
        hdr->coordsys->earth = 0;
        break;
    case A_NONEARTH:
        hdr->coordsys->earth = 1;
        F_Free(hdr->coordsys->units);
        hdr->coordsys->units = v[2].str;
        v[2].str = nullptr;
        break;
    case A_PROJECTION:
        free_intlist(hdr->coordsys->projection);
        hdr->coordsys->projection = ctx->list;
        ctx->list = nullptr;
        break;
    case A_BOUNDS: {
        mif_bounds_t* b = new_record<mif_bounds_t>();
        b->pt1.x = v[1].x;
        b->pt1.y = v[1].y;
        b->pt2.x = v[2].x;
        b->pt2.y = v[2].y;
        F_Free(hdr->coordsys->bounds);
        hdr->coordsys->bounds = b;
        break;
    }
    case A_POINT:
        out->x = v[1].x;
        out->y = v[2].x;
        break;
    case A_TRANSFORM: {
        mif_intlist_t* l = new_record<mif_intlist_t>();
        l->count = 4;
        l->values = (int*)F_Alloc(4 * sizeof(int));
        for (int k = 0; k < 4; k++) l->values[k] = v[1 + k].i;
        free_intlist(hdr->transform);
        hdr->transform = l;
        break;
    }
    case A_COLUMNS_START:
        free_columns(ctx->cols, ctx->ncols);
        ctx->cols = nullptr;
        ctx->ncols = ctx->cols_capacity = 0;
        {
            char count[16];
            std::snprintf(count, sizeof count, "%d", v[1].i);
            mif_count_start(count, 0);
        }
        mif_count_begin(0);
        break;
    case A_COLUMN: {
        grow_for_one_more(ctx->cols, ctx->ncols + 1, ctx->cols_capacity, 8); // and the NULL
        mif_col_t* c = new_record<mif_col_t>();
        c->name = v[0].str;
        v[0].str = nullptr;
        c->type = v[1].i;
        c->width = v[1].i2;
        c->decimals = v[1].i3;
        ctx->cols[ctx->ncols++] = c;
        ctx->cols[ctx->ncols] = nullptr;
        mif_count_step(0);
        break;
    }
    case A_COLUMNS_END:
        free_columns(hdr->cols, hdr->ncols);
        if (!ctx->cols) ctx->cols = (mif_col_t**)F_Alloc(sizeof(mif_col_t*));
        ctx->cols[ctx->ncols] = nullptr;
        hdr->cols = ctx->cols;
        hdr->ncols = ctx->ncols;
        ctx->cols = nullptr;
        ctx->ncols = ctx->cols_capacity = 0;
        break;
    case A_TYPE_CHAR:
        out->i = MIF_COL_CHAR;
        out->i2 = v[2].i;
        break;
    case A_TYPE_INTEGER:
        out->i = MIF_COL_INTEGER;
        break;
    case A_TYPE_SMALLINT:
        out->i = MIF_COL_SMALLINT;
        break;
    case A_TYPE_DECIMAL:
        out->i = MIF_COL_DECIMAL;
        out->i2 = round_half_up(v[1].x);
        out->i3 = round_half_up(v[1].y);
        break;
    case A_TYPE_FLOAT:
        out->i = MIF_COL_FLOAT;
        break;
    case A_TYPE_DATE:
        out->i = MIF_COL_DATE;
        break;
    case A_TYPE_LOGICAL:
        out->i = MIF_COL_LOGICAL;
        break;
    case A_FIRST:
    case A_SECOND:
        *out = v[n - 1];
        v[n - 1].str = nullptr;
        break;
    case A_DATA:
        mif_lex_stop();
        break;
    default:
        break;
    }
    return 1;
}

// The table name: the path after its last ':', '/' or '\', cut at its last '.'.
char* table_name(const char* path) {
    char* name = nullptr;
    RE_Program* after_dir = RE_Compile(".*[:/\\\\](.*)", (const char*)nullptr);
    if (after_dir && RE_Exec(after_dir, path))
        name = RE_Group(after_dir, 1);
    else
        name = F_StrDup(path);
    if (after_dir) RE_Free(after_dir);
    RE_Program* before_ext = RE_Compile("(.*)\\..*$", (const char*)nullptr);
    if (before_ext && RE_Exec(before_ext, name)) {
        char* cut = RE_Group(before_ext, 1);
        F_Free(name);
        name = cut;
    }
    if (before_ext) RE_Free(before_ext);
    return name;
}

} // namespace

const lalr_tables_t* mif_header_tables(void) {
    return tables();
}

mif_hdr_t* mif_read_header(mif_src_t* src) {
    if (!src) return nullptr;
    mif_lex_select(src);
    header_context ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.src = src;
    lalr_run_t run;
    std::memset(&run, 0, sizeof run);
    run.tables = tables();
    run.context = &ctx;
    int ok = lalr_parse(&run, header_act);
    if (!ok && src->err_code == MIF_ERR_NONE) mif_set_error(MIF_ERR_SYNTAX);
    free_intlist(ctx.list);
    free_columns(ctx.cols, ctx.ncols);
    if (src->err_code != MIF_ERR_NONE) {
        mif_free_header(ctx.hdr);
        return nullptr;
    }
    mif_hdr_t* hdr = ctx.hdr;
    hdr->path = F_StrDup(src->path);
    hdr->name = table_name(hdr->path);
    return hdr;
}

void mif_free_header(mif_hdr_t* hdr) {
    if (!hdr) return;
    F_Free(hdr->path);
    F_Free(hdr->name);
    F_Free(hdr->version);
    F_Free(hdr->charset);
    F_Free(hdr->delimiter);
    free_intlist(hdr->unique);
    free_intlist(hdr->index);
    free_coordsys(hdr->coordsys);
    free_intlist(hdr->transform);
    free_columns(hdr->cols, hdr->ncols);
    F_Free(hdr->coordsys_text);
    F_Free(hdr);
}
