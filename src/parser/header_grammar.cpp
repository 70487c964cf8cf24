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
#include "parser/messages.h"
#include "parser/parser.h"
#include "runtime/numbers.h"
#include "runtime/regex.h"
#include "runtime/zev.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Action codes carried by the grammar rules; header_act switches on the code of each rule the
// parser reduces. Rules marked A_NONE do nothing when reduced. The codes after the
// tolerant-reading comment occur only in rules from tolerant_replaced and tolerant_added.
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
    // tolerant reading
    A_TYPE_LARGEINT,
    A_TYPE_TIME,
    A_TYPE_DATETIME,
    A_COLUMN_UNTYPED,
    A_PROJNUMS_START,
    A_PROJNUMS_ADD,
    A_PARAMS_START,
    A_PARAMS_ADD,
    A_PROJ_UNITS,
    A_PROJECTION_T,
    A_AFFINE,
    A_NONEARTH_T,
    A_TRANSFORM_T,
};

// The grammar of the contract's reading. The empty rule header_start is reduced before any
// statement is read, so the mif_hdr_t exists before the first statement's action runs;
// coordsys_start does the same for the CoordSys record. Lists such as intlist are left-recursive
// with an empty start, so their start action runs once and their add action runs once per element.
// Because of the int, str and num rules, "Transform 1,2,3,4" parses the same as "Transform 1 2 3
// 4".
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

// Tolerant reading: rules of the contract replaced (same left side and right
// side), then rules added. Everything the contract reads reads the same.
const lalr_rule_t tolerant_replaced[][2] = {
    {{"column", "WORD coltype", A_COLUMN}, {"column", "COLNAME coltype", A_COLUMN}},
    // Decimals among the Projection numbers (a custom datum's shifts), kept as written.
    {{"projection", "PROJECTION intlist projparams", A_PROJECTION},
     {"projection", "PROJECTION projnums projparams_t", A_PROJECTION_T}},
    {{"transform", "TRANSFORM int int int int", A_TRANSFORM},
     {"transform", "TRANSFORM num num num num", A_TRANSFORM_T}},
    // NonEarth: Affine before Units, Bounds optional.
    {{"csbody", "NONEARTH UNITS str bounds", A_NONEARTH},
     {"csbody", "NONEARTH ne_affine UNITS str ne_bounds", A_NONEARTH_T}},
};

// Rules found only in the tolerant grammar: they define the nonterminals the replaced rules use
// and add three column types. Because ne_affine and ne_bounds may be empty, `NonEarth Units "m"`
// parses with neither Affine nor Bounds.
const lalr_rule_t tolerant_added[] = {
    {"column", "COLNAME_UNTYPED", A_COLUMN_UNTYPED},
    {"coltype", "LARGEINT", A_TYPE_LARGEINT},
    {"coltype", "TIME", A_TYPE_TIME},
    {"coltype", "DATETIME", A_TYPE_DATETIME},
    {"projnums", "", A_PROJNUMS_START},
    {"projnums", "projnums num", A_PROJNUMS_ADD},
    {"projparams_t", "", A_NONE},
    {"projparams_t", "str paramnums", A_PROJ_UNITS},
    {"paramnums", "", A_PARAMS_START},
    {"paramnums", "paramnums num", A_PARAMS_ADD},
    {"earthclause", "affine", A_NONE},
    {"affine", "AFFINE UNITS str num num num num num num", A_AFFINE},
    {"ne_affine", "", A_NONE},
    {"ne_affine", "affine", A_NONE},
    {"ne_bounds", "", A_NONE},
    {"ne_bounds", "bounds", A_NONE},
};

// State shared by header_act and header_fail during one mif_read_header call. It is zeroed before
// parsing, so every owned pointer starts null. Finished pieces are moved into hdr and their
// pointer here is cleared. Whatever is still held when parsing stops is freed by mif_read_header.
struct header_context {
    mif_src_t* src;
    mif_hdr_t* hdr;
    long coordsys_start; // file offset of the CoordSys keyword
    mif_intlist_t* list; // integer list being read
    // Allocated slots of list->values, as kept by grow_for_one_more; reset to 0 whenever a new
    // list starts.
    int list_capacity;
    mif_col_t** cols; // column list being read
    int ncols;
    // Counts the slot for the terminating null as well as the columns.
    int cols_capacity;
    // tolerant reading: number lists being read, and the unit name read
    mif_numlist_t* nums;
    int nums_capacity;
    mif_numlist_t* params;
    int params_capacity;
    // Owned string that A_PROJECTION_T moves into the coordsys record.
    char* proj_units;
    // for messages
    int statement; // the last statement or clause keyword shifted
    int keyword;   // the last keyword shifted
    long date_end; // the end of the last Date type keyword
};

// For tolerant reading, builds from a copy of header_rules in which every rule whose left and
// right sides both match a pair's first rule (compared as strings) is overwritten by that pair's
// second rule. lalr_build reports its reason through why when it fails.
const lalr_tables_t* build_tables(bool tolerant) {
    const char* why = nullptr;
    lalr_tables_t* t;
    if (!tolerant) {
        t = lalr_build(header_rules, sizeof header_rules / sizeof header_rules[0], &why);
    } else {
        // Works on a copy so that header_rules stays the strict grammar that tables() builds.
        std::vector<lalr_rule_t> rules(std::begin(header_rules), std::end(header_rules));
        for (const auto& pair : tolerant_replaced)
            for (lalr_rule_t& r : rules)
                if (std::strcmp(r.lhs, pair[0].lhs) == 0 && std::strcmp(r.rhs, pair[0].rhs) == 0)
                    r = pair[1];
        // The added rules are appended after the replacement loop, so they are never compared
        // against the replaced pairs.
        rules.insert(rules.end(), std::begin(tolerant_added), std::end(tolerant_added));
        t = lalr_build(rules.data(), static_cast<int>(rules.size()), &why);
    }
    // A grammar that fails to build stops the process through F_Fatal, with lalr_build's reason or
    // a generic label.
    if (!t) F_Fatal(ZEV_FACILITY, ZEV_MSG_FATAL_TROUBLE, why ? why : "header grammar");
    return t;
}

// Built by the first call of the process and only read afterwards; a build
// cut short by a stop is redone by the next call.
const lalr_tables_t* tables() {
    static const lalr_tables_t* const header_tables = build_tables(false);
    return header_tables;
}

const lalr_tables_t* tolerant_tables() {
    // A separate static, so the tolerant tables are built only when a tolerant read first asks for
    // them.
    static const lalr_tables_t* const header_tables = build_tables(true);
    return header_tables;
}

template <class T>
T* new_record() {
    // Zero-fills the block, so every pointer starts null and every count at 0; each record the
    // actions create relies on this.
    T* r = (T*)F_Alloc(sizeof(T));
    std::memset(r, 0, sizeof(T));
    return r;
}

void free_intlist(mif_intlist_t* l) {
    // Accepts null, so callers can free whatever a field holds before they replace it.
    if (!l) return;
    F_Free(l->values);
    F_Free(l);
}

void free_numlist(mif_numlist_t* l) {
    if (!l) return;
    // Only the texts are owned one by one; values is a plain array.
    for (int k = 0; k < l->count; k++) F_Free(l->texts[k]);
    F_Free(l->texts);
    F_Free(l->values);
    F_Free(l);
}

// Appends the number's text (its value as read) to *list, made on first use.
void numlist_add(mif_numlist_t*& list, int& capacity, lalr_value_t& v) {
    // The list is created on first use, and capacity is reset so that the first growth allocates 8
    // slots.
    if (!list) {
        list = new_record<mif_numlist_t>();
        capacity = 0;
    }
    // texts and values grow together by doubling (8, 16, 32 and so on), so both always have
    // capacity slots.
    if (list->count >= capacity) {
        int grown = capacity ? capacity * 2 : 8;
        list->texts = (char**)F_Realloc(list->texts, sizeof(char*) * (size_t)grown);
        list->values = (double*)F_Realloc(list->values, sizeof(double) * (size_t)grown);
        capacity = grown;
    }
    // Takes over the token's text and nulls it in v, so that the parser does not free it a second
    // time. A number read without its text is stored as "0", while values keeps v.x.
    list->texts[list->count] = v.str ? v.str : F_StrDup("0");
    v.str = nullptr;
    list->values[list->count] = v.x;
    list->count++;
}

// Whether a number was written as an integer (sign and digits only).
bool integer_text(const char* text) {
    // One optional sign, then at least one digit and nothing else: "-12" gives true, while "+",
    // "1.0", "1e3", an empty string and null give false.
    if (!text || !*text) return false;
    const char* p = text + (*text == '+' || *text == '-');
    if (!*p) return false;
    for (; *p; p++)
        if (*p < '0' || *p > '9') return false;
    return true;
}

void free_coordsys(mif_coordsys_t* cs) {
    // Also frees the lists kept only by tolerant reading; in strict reading they stay null.
    if (!cs) return;
    free_intlist(cs->projection);
    F_Free(cs->bounds);
    F_Free(cs->units);
    free_numlist(cs->proj_numbers);
    F_Free(cs->proj_units);
    free_numlist(cs->proj_params);
    F_Free(cs->affine_units);
    free_numlist(cs->affine);
    F_Free(cs);
}

void free_columns(mif_col_t** cols, int n) {
    // Frees the first n entries, each of which may be null. The null terminator at index n owns
    // nothing.
    if (!cols) return;
    for (int i = 0; i < n; i++) {
        if (cols[i]) F_Free(cols[i]->name);
        F_Free(cols[i]);
    }
    F_Free(cols);
}

// Rounds a Decimal width or precision as written, kept within int.
int round_half_up(double v) {
    // Truncation toward zero after adding 0.5: 10.5 gives 11 and 2.4 gives 2, but -2.4 gives -1.
    // Values beyond int are clamped, so 1e12 gives INT_MAX.
    double r = v + 0.5;
    if (!(r > (double)INT_MIN)) return INT_MIN; // NaN too
    if (r >= (double)INT_MAX) return INT_MAX;
    return (int)r;
}

// Called for every reduction. v holds the values of the right side's symbols (v[0] is the first),
// n is their count and out receives the left side's value. Each string moved into a record has its
// v slot nulled, so the parser does not free it as well. hdr is read before the switch; it is
// still null only for A_HEADER_START, the first reduction. Always returns 1.
int header_act(lalr_run_t* run, int action, lalr_value_t* v, int n, lalr_value_t* out) {
    header_context* ctx = (header_context*)run->context;
    mif_hdr_t* hdr = ctx->hdr;
    switch (action) {
    case A_HEADER_START:
        ctx->hdr = new_record<mif_hdr_t>();
        break;
    case A_VERSION:
        // version is a pointer so that an absent Version stays null; a repeated Version frees the
        // earlier value.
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
        // Stores a one-byte block holding only the first character, with no terminator: `Delimiter
        // ";"` gives ';', and an empty string or one with no text gives '\0'.
        hdr->delimiter = (char*)F_Alloc(1);
        hdr->delimiter[0] = v[1].str ? v[1].str[0] : '\0';
        break;
    case A_LIST_START:
        // Frees a list left unfinished. A finished list has already been moved out, and its
        // pointer cleared.
        free_intlist(ctx->list);
        ctx->list = new_record<mif_intlist_t>();
        ctx->list_capacity = 0;
        break;
    case A_LIST_ADD: {
        mif_intlist_t* l = ctx->list;
        // Grows the values array to 4, then 8, 16 and so on.
        grow_for_one_more(l->values, l->count, ctx->list_capacity, 4);
        l->values[l->count++] = v[1].i;
        break;
    }
    case A_UNIQUE:
        free_intlist(hdr->unique);
        // The statement takes over the list; nulling ctx->list keeps the next A_LIST_START from
        // freeing it.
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
        // When the empty coordsys_start is reduced, CoordSys is the lookahead, so the token start
        // is the offset of the keyword itself.
        ctx->coordsys_start = mif_lex_token_start(); // the keyword is the lookahead
        break;
    case A_COORDSYS_END:
        // The record drops the unit name and parameters; tools want the clause whole.
        F_Free(hdr->coordsys_text);
        // Copies the source from the keyword to the end of the last token shifted; a keyword at
        // offset 120 and a last token ending at 180 give 60 bytes.
        hdr->coordsys_text =
            mif_src_text(ctx->src, ctx->coordsys_start, run->shifted_end - ctx->coordsys_start);
        break;
    case A_EARTH:
        // earth holds 0 for Earth and 1 for NonEarth.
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
        // Each point value comes from A_POINT, which packs the two numbers into x and y.
        b->pt1.x = v[1].x;
        b->pt1.y = v[1].y;
        b->pt2.x = v[2].x;
        b->pt2.y = v[2].y;
        F_Free(hdr->coordsys->bounds);
        hdr->coordsys->bounds = b;
        break;
    }
    case A_POINT:
        // v[0] is the '(', so the numbers are v[1] and v[2]; a num carries its value in x.
        out->x = v[1].x;
        out->y = v[2].x;
        break;
    case A_TRANSFORM: {
        // A repeated Transform frees the earlier list and replaces it.
        mif_intlist_t* l = new_record<mif_intlist_t>();
        l->count = 4;
        l->values = (int*)F_Alloc(4 * sizeof(int));
        for (int k = 0; k < 4; k++) l->values[k] = v[1 + k].i;
        free_intlist(hdr->transform);
        hdr->transform = l;
        break;
    }
    case A_COLUMNS_START:
        // A repeated Columns discards any partial array. The announced count goes to the lexer's
        // counting level 0 as decimal text, and A_COLUMN steps it once for each column.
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
        // Grows for ncols + 1 so that the null written after each column always fits. With
        // capacity 8, adding the eighth column (ncols 7) needs index 8, so the block first grows
        // to 16.
        grow_for_one_more(ctx->cols, ctx->ncols + 1, ctx->cols_capacity, 8); // and the NULL
        mif_col_t* c = new_record<mif_col_t>();
        c->name = v[0].str;
        v[0].str = nullptr;
        c->type = v[1].i;
        c->width = v[1].i2;
        c->decimals = v[1].i3;
        ctx->cols[ctx->ncols++] = c;
        ctx->cols[ctx->ncols] = nullptr;
        // Types from MIF_COL_LARGEINT on index these three-element tables by their distance from
        // it; only the tolerant grammar yields such types.
        static const int forms[] = {MIF_FORM_LARGEINT, MIF_FORM_TIME, MIF_FORM_DATETIME};
        if (c->type >= MIF_COL_LARGEINT &&
            mif_warn_wanted(ctx->src, forms[c->type - MIF_COL_LARGEINT])) {
            static const char* const names[] = {"LargeInt", "Time", "DateTime"};
            static const char* const hosts[] = {"a Decimal(20,0) number", "Char(12) text HH:MM:SS",
                                                "Char(23) text YYYY-MM-DDTHH:MM:SS"};
            int k = c->type - MIF_COL_LARGEINT;
            mif_warn(forms[k],
                     (std::string("read column `") + (c->name ? c->name : "") + "` of type " +
                      names[k] + ", a type of Version 900 files; hosts see " + hosts[k])
                         .c_str());
        }
        // Advances the lexer's count, which produces END once the announced number of columns is
        // reached.
        mif_count_step(0);
        break;
    }
    case A_COLUMNS_END:
        // Even "Columns 0" leaves a one-slot array holding just the null, so hdr->cols is non-null
        // after any Columns statement.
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
        // For CHAR '(' int ')', the width is the third symbol, v[2].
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
        // The point's x is the width and its y the decimals: Decimal(10,2) gives 10 and 2, and a
        // written 10.5 becomes 11.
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
        // Stops the lexer at Data, so the parse ends with the header and the records after it are
        // not read here.
        mif_lex_stop();
        break;

    // ---- tolerant reading
    case A_TYPE_LARGEINT:
        out->i = MIF_COL_LARGEINT;
        break;
    case A_TYPE_TIME:
        out->i = MIF_COL_TIME;
        break;
    case A_TYPE_DATETIME:
        out->i = MIF_COL_DATETIME;
        break;
    case A_COLUMN_UNTYPED: {
        // Grows the same way as in A_COLUMN, keeping room for the terminating null.
        grow_for_one_more(ctx->cols, ctx->ncols + 1, ctx->cols_capacity, 8);
        mif_col_t* c = new_record<mif_col_t>();
        c->name = v[0].str;
        v[0].str = nullptr;
        // A name with no type becomes Char(254).
        c->type = MIF_COL_CHAR;
        c->width = 254;
        ctx->cols[ctx->ncols++] = c;
        ctx->cols[ctx->ncols] = nullptr;
        mif_count_step(0);
        break;
    }
    case A_PROJNUMS_START:
        // Also clears the units and parameters of an earlier Projection. projparams_t may be
        // empty, and without this, older values would be attached to this clause.
        free_numlist(ctx->nums);
        ctx->nums = nullptr;
        free_numlist(ctx->params);
        ctx->params = nullptr;
        F_Free(ctx->proj_units);
        ctx->proj_units = nullptr;
        break;
    case A_PROJNUMS_ADD:
        // v[1] is the num after the projnums already read.
        numlist_add(ctx->nums, ctx->nums_capacity, v[1]);
        break;
    case A_PARAMS_START:
        free_numlist(ctx->params);
        ctx->params = nullptr;
        break;
    case A_PARAMS_ADD:
        numlist_add(ctx->params, ctx->params_capacity, v[1]);
        break;
    case A_PROJ_UNITS:
        F_Free(ctx->proj_units);
        // By this reduction, the numbers after the unit name have gone to params through
        // paramnums.
        ctx->proj_units = v[0].str;
        v[0].str = nullptr;
        break;
    case A_PROJECTION_T: {
        // Builds the strict integer record from the kept texts through F_Atoi, then moves the
        // numbers, unit name and parameters into the coordsys. For "Projection 1, 999, 7, 1.5"
        // decimals is set, and the warning lists "1, 999, 7, 1.5".
        mif_coordsys_t* cs = hdr->coordsys;
        // The contract's record: the numbers before the unit name as integers.
        mif_intlist_t* l = new_record<mif_intlist_t>();
        int count = ctx->nums ? ctx->nums->count : 0;
        // Allocates at least one slot, so a Projection with no numbers still gets a values array,
        // with count 0.
        l->values = (int*)F_Alloc(sizeof(int) * (size_t)(count ? count : 1));
        bool decimals = false;
        for (int k = 0; k < count; k++) {
            l->values[k] = F_Atoi(ctx->nums->texts[k]);
            if (!integer_text(ctx->nums->texts[k])) decimals = true;
        }
        l->count = count;
        free_intlist(cs->projection);
        cs->projection = l;
        free_numlist(cs->proj_numbers);
        cs->proj_numbers = ctx->nums;
        ctx->nums = nullptr;
        F_Free(cs->proj_units);
        cs->proj_units = ctx->proj_units;
        ctx->proj_units = nullptr;
        free_numlist(cs->proj_params);
        cs->proj_params = ctx->params;
        ctx->params = nullptr;
        // Warns only when some number is not integer text and that warning form is wanted for this
        // source.
        if (decimals && mif_warn_wanted(ctx->src, MIF_FORM_PROJ_DECIMALS)) {
            std::string numbers;
            for (int k = 0; k < count; k++)
                numbers += (k ? ", " : "") + std::string(cs->proj_numbers->texts[k]);
            mif_warn(MIF_FORM_PROJ_DECIMALS,
                     ("read decimals among the Projection numbers before the unit name (" +
                      numbers + "), as a custom datum's parameters; kept as written")
                         .c_str());
        }
        break;
    }
    case A_AFFINE: {
        // In AFFINE UNITS str followed by six nums, v[2] is the unit name and v[3] to v[8] the
        // numbers, which are kept as texts and values. This warning is issued every time, without
        // asking mif_warn_wanted.
        mif_coordsys_t* cs = hdr->coordsys;
        F_Free(cs->affine_units);
        cs->affine_units = v[2].str;
        v[2].str = nullptr;
        free_numlist(cs->affine);
        cs->affine = nullptr;
        int capacity = 0;
        for (int k = 3; k < 9; k++) numlist_add(cs->affine, capacity, v[k]);
        mif_warn(MIF_FORM_AFFINE, "read an Affine Units clause in CoordSys; its numbers are kept "
                                  "as written and do not change the coordinates");
        break;
    }
    case A_NONEARTH_T:
        // v[0] is NonEarth, v[1] ne_affine, v[2] Units and v[3] the unit name. Any Bounds was
        // stored before this reduction, on the fresh record from A_COORDSYS_START.
        hdr->coordsys->earth = 1;
        F_Free(hdr->coordsys->units);
        hdr->coordsys->units = v[3].str;
        v[3].str = nullptr;
        if (!hdr->coordsys->bounds) {
            // The lookahead after the clause is read by now: name the unit name's line.
            mif_pos_t at = mif_lex_prev_token_pos();
            mif_warn_at(ctx->src, MIF_FORM_NONEARTH_NOBOUNDS, at.offset, at.line, at.column,
                        "read CoordSys NonEarth without Bounds; the extents come from the data");
        }
        break;
    case A_TRANSFORM_T: {
        // Each value comes from the number's text through F_Atoi, or from .i when there is no
        // text. reals is set when any of the four is not integer text, as in "Transform 1 0 0.5
        // 0".
        mif_intlist_t* l = new_record<mif_intlist_t>();
        l->count = 4;
        l->values = (int*)F_Alloc(4 * sizeof(int));
        bool reals = false;
        for (int k = 0; k < 4; k++) {
            l->values[k] = v[1 + k].str ? F_Atoi(v[1 + k].str) : v[1 + k].i;
            if (!integer_text(v[1 + k].str)) reals = true;
        }
        free_intlist(hdr->transform);
        hdr->transform = l;
        free_numlist(hdr->transform_numbers);
        hdr->transform_numbers = nullptr;
        int capacity = 0;
        // The four numbers are also kept as written, with numlist_add taking each text.
        for (int k = 1; k <= 4; k++) numlist_add(hdr->transform_numbers, capacity, v[k]);
        if (reals)
            mif_warn(MIF_FORM_TRANSFORM_REALS,
                     "read real numbers in Transform; they are kept as written");
        break;
    }
    default:
        break;
    }
    return 1;
}

// The table name: the path after its last ':', '/' or '\', cut at its last '.'.
char* table_name(const char* path) {
    // Both patterns are greedy: "C:/maps/roads.MIF" gives "roads", "a.b.mif" gives "a.b" and
    // "roads" stays "roads". When a pattern does not compile, its step is skipped. The caller owns
    // the returned string.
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

// ---- messages

bool is_statement(int code) {
    // The eight keywords that begin a header statement; messages use them to tell statements from
    // clause keywords.
    switch (code) {
    case MIF_KW_VERSION:
    case MIF_KW_CHARSET:
    case MIF_KW_DELIMITER:
    case MIF_KW_UNIQUE:
    case MIF_KW_INDEX:
    case MIF_KW_COORDSYS:
    case MIF_KW_TRANSFORM:
    case MIF_KW_COLUMNS:
        return true;
    default:
        return false;
    }
}

// Called for shifted keyword tokens. The end offset of Date lets date_time find "DateTime" read as
// "Date" with "Time" glued right after it.
void header_note(lalr_run_t* run, int code) {
    header_context* ctx = (header_context*)run->context;
    if (is_statement(code)) ctx->statement = code;
    ctx->keyword = code;
    if (code == MIF_KW_DATE) ctx->date_end = mif_lex_token_end();
}

// ASCII-only case folding, true only when both strings end together: "UTF-8" and "utf-8" match,
// while "Time" and "Times" do not.
bool same_nocase(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? (char)(*a - 'A' + 'a') : *a;
        char y = *b >= 'A' && *b <= 'Z' ? (char)(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// The column types listed in messages; tolerant reading adds three.
std::string column_types(bool tolerant) {
    return tolerant ? "Char(n), Integer, SmallInt, Float, Decimal(w,d), Date, Logical, LargeInt, "
                      "Time or DateTime"
                    : "Char(n), Integer, SmallInt, Float, Decimal(w,d), Date or Logical";
}

// What tolerant reading would have read, for a message in the contract's reading.
std::string strict_hint(const mif_src_t* src, int code, const std::string& found) {
    // Only a failed scan in strict reading gets a hint; every other case gets an empty string.
    if (src->tolerant || code != MIF_TOK_NO_MATCH) return std::string();
    char word[48];
    mif_lex_peek_word(word, sizeof word);
    const unsigned char* w = (const unsigned char*)word;
    if (w[0] == 0xEF && w[1] == 0xBB && w[2] == 0xBF)
        return "; a UTF-8 byte order mark begins the file, which tolerant reading drops";
    char lower[48];
    // Lower-case copy, stopping after the terminator.
    for (int k = 0; k < (int)sizeof lower; k++) {
        lower[k] = word[k] >= 'A' && word[k] <= 'Z' ? (char)(word[k] - 'A' + 'a') : word[k];
        if (!word[k]) break;
    }
    static const char* const later[] = {"largeint", "time", "datetime"};
    // A prefix match, so "Timestamp" also gets the later-versions hint.
    for (const char* t : later)
        if (std::strncmp(lower, t, std::strlen(t)) == 0)
            return "; " + found +
                   " is a column type of later versions, which tolerant reading reads";
    // A sign standing alone, as in "- 5".
    if ((word[0] == '-' || word[0] == '+') && word[1] == 0)
        return "; a blank between a sign and its number is read by tolerant reading";
    // A word beginning with a digit and holding a dot, as in "1.5".
    if (std::strchr(word, '.') != nullptr && word[0] >= '0' && word[0] <= '9')
        return "; tolerant reading reads decimals here";
    return std::string();
}

// Called once when the parse fails. cands lists the tokens the failing state could accept. The
// checks run in order (a split DateTime, a column type, a column name, end of file, a number that
// is not whole, a statement start, NonEarth without Bounds, then a generic message), and the first
// that applies writes the only message.
void header_fail(lalr_run_t* run, int state, int code, const lalr_value_t* values, int sp) {
    header_context* ctx = (header_context*)run->context;
    mif_src_t* src = ctx->src;
    const int* cands = lalr_candidates(run->tables)->lists[state];
    const std::string found = mif_found_words(code);
    // A failed scan or the end of the file leaves no token, so the lexer cursor gives the
    // position.
    const mif_pos_t at = code == MIF_TOK_NO_MATCH || code == MIF_TOK_EOF ? mif_lex_cursor_pos()
                                                                         : mif_lex_token_pos();
    // Counting level 0 is the column count that A_COLUMNS_START sets up.
    const mif_count_level_t columns = src->counts[0];
    auto counted = [&](const std::string& before) {
        return "Columns: " + std::to_string(columns.target) + " announced, " +
               std::to_string(columns.done) + " found before " + before;
    };

    // "DateTime" in the contract's reading is "Date" and then "Time", read as
    // the next column's name or as a statement: name the column it belongs to.
    auto date_time = [&](const char* text, mif_pos_t text_at) {
        // The last column is taken from the array being read, or else from the header's finished
        // list.
        const mif_col_t* last = ctx->ncols > 0 ? ctx->cols[ctx->ncols - 1]
                                : ctx->hdr && ctx->hdr->ncols > 0
                                    ? ctx->hdr->cols[ctx->hdr->ncols - 1]
                                    : nullptr;
        // Applies only in strict reading, right after a Date keyword, when the text starts exactly
        // where Date ended and begins with "time" in any case: "DateTime" matches, "Date Time"
        // does not.
        if (src->tolerant || ctx->keyword != MIF_KW_DATE || ctx->date_end != text_at.offset ||
            last == nullptr || std::strlen(text) < 4 ||
            !same_nocase(std::string(text, 4).c_str(), "time"))
            return false;
        // Moves back over the four characters of "Date": column 20 becomes 16.
        text_at.column = text_at.column > 4 ? text_at.column - 4 : 1;
        mif_fail_message(src,
                         "column `" + std::string(last->name ? last->name : "") +
                             "`: `DateTime` is not a column type (expected " + column_types(false) +
                             "); `DateTime` is a column type of later versions, which tolerant "
                             "reading reads",
                         text_at);
        return true;
    };
    if (code == MIF_TOK_NO_MATCH) {
        char word[16];
        mif_lex_peek_word(word, sizeof word);
        if (date_time(word, mif_lex_cursor_pos())) return;
    }

    // A column's type.
    if (mif_codes_have(cands, MIF_KW_CHAR) && mif_codes_have(cands, MIF_KW_INTEGER)) {
        // The column name is on top of the value stack, at sp.
        const char* name = sp > 0 && values[sp].str ? values[sp].str : "";
        // Only a failed scan or the end of the file stops here: the name is the last token.
        const mif_pos_t name_at = mif_lex_token_pos();
        if (date_time(name, name_at)) return;
        // "Data" read as a name while the count lasts: "Columns 3" with two columns and then Data
        // gives "Columns: 3 announced, 2 found before `Data`".
        if (same_nocase(name, "data") && columns.done < columns.target) {
            mif_fail_message(src, counted("`Data`"), name_at);
            return;
        }
        const mif_pos_t name_end = mif_lex_prev_end_pos();
        // When the failing token is on a later line or the file has ended, the column has no type
        // at all, and the message points at the end of its name.
        if (at.line > name_end.line || code == MIF_TOK_EOF) {
            mif_fail_message(src,
                             "column `" + std::string(name) + "` has no type (expected " +
                                 column_types(src->tolerant) + ")",
                             name_end);
            return;
        }
        mif_fail_message(src,
                         "column `" + std::string(name) + "`: " + found +
                             " is not a column type (expected " + column_types(src->tolerant) +
                             ")" + strict_hint(src, code, found),
                         at);
        return;
    }
    // A column's name.
    if (mif_codes_have(cands, MIF_TOK_WORD) || mif_codes_have(cands, MIF_TOK_COLNAME)) {
        // A name was expected because the announced count is not yet reached.
        mif_fail_message(src, counted(found), at);
        return;
    }
    if (code == MIF_TOK_EOF) {
        mif_fail_message(src, "the file ends in the header, before `Data`", at);
        return;
    }
    // A Projection or Transform number that is not a whole number ("1.5" stops after "1").
    if ((ctx->keyword == MIF_KW_PROJECTION || ctx->statement == MIF_KW_TRANSFORM) &&
        code == MIF_TOK_NO_MATCH) {
        char before[48];
        // Text glued before the unmatched part, like the "1" of "1.5", shows that a number ran
        // into a decimal part.
        mif_lex_glued_token(before, sizeof before);
        if (before[0] != 0) {
            const std::string where =
                ctx->statement == MIF_KW_TRANSFORM ? "Transform" : "CoordSys Projection";
            mif_fail_message(
                src,
                where + ": " + found + " is not a whole number" +
                    (src->tolerant ? std::string() : "; tolerant reading reads decimals here"),
                mif_lex_token_pos());
            return;
        }
    }
    // Where a statement may start.
    if (mif_codes_have(cands, MIF_KW_DATA) && mif_codes_have(cands, MIF_KW_VERSION)) {
        std::string expected =
            "Version, Charset, Delimiter, Unique, Index, CoordSys, Transform, Columns or Data";
        // The Columns statement was the last statement, but a later keyword was shifted, so the
        // list was complete and something followed it.
        if (ctx->statement == MIF_KW_COLUMNS && ctx->keyword != MIF_KW_COLUMNS) {
            mif_fail_message(src,
                             "Columns: " + std::to_string(columns.target) + " announced, but " +
                                 found + " follows the last of them (expected " + expected + ")",
                             at);
            return;
        }
        mif_fail_message(src,
                         found + " is not a header statement (expected " + expected + ")" +
                             strict_hint(src, code, found),
                         at);
        return;
    }
    // Strict reading after `NonEarth Units "m"` when Bounds was expected.
    if (!src->tolerant && ctx->keyword == MIF_KW_UNITS && mif_codes_have(cands, MIF_KW_BOUNDS)) {
        mif_fail_message(src,
                         "CoordSys NonEarth: found " + found +
                             ", expected Bounds; tolerant reading reads NonEarth without Bounds",
                         at);
        return;
    }
    // Names the place by the last statement keyword; within CoordSys, the last clause keyword is
    // added after it.
    std::string where = ctx->statement ? mif_token_words(ctx->statement) : "header";
    if (ctx->keyword && ctx->keyword != ctx->statement && !is_statement(ctx->keyword) &&
        ctx->statement == MIF_KW_COORDSYS)
        where += " " + mif_token_words(ctx->keyword);
    mif_fail_message(src,
                     where + ": found " + found + ", expected " + mif_expected_words(cands) +
                         strict_hint(src, code, found),
                     at);
}

} // namespace

const lalr_tables_t* mif_header_tables(void) {
    // Both accessors return the shared tables, building them on their first call.
    return tables();
}

const lalr_tables_t* mif_header_tolerant_tables(void) {
    return tolerant_tables();
}

// Returns a header the caller frees with mif_free_header, or null for a null source or for any
// error recorded on src. The parse fills ctx.hdr through header_act.
mif_hdr_t* mif_read_header(mif_src_t* src) {
    if (!src) return nullptr;
    mif_lex_select(src);
    header_context ctx;
    // Zeroing makes every owned pointer null and every count 0, which the cleanup below relies on.
    std::memset(&ctx, 0, sizeof ctx);
    ctx.src = src;
    lalr_run_t run;
    std::memset(&run, 0, sizeof run);
    run.tables = src->tolerant ? tolerant_tables() : tables();
    run.context = &ctx;
    // Number texts are kept only in tolerant reading, where numlist_add and A_TRANSFORM_T use
    // them.
    run.number_text = src->tolerant;
    run.note_shift = header_note;
    run.note_from = MIF_KW_DATETIME;
    run.on_fail = header_fail;
    mif_lex_skip_bom(src);
    src->keep_positions = 1; // the messages about columns look one token back
    int ok = lalr_parse(&run, header_act);
    src->keep_positions = 0;
    // A failed parse that set no specific error is recorded as a syntax error, so the check below
    // sees it.
    if (!ok && src->err_code == MIF_ERR_NONE) mif_set_error(MIF_ERR_SYNTAX);
    // Frees lists or columns still being built when the parse stopped; after a complete parse they
    // are null.
    free_intlist(ctx.list);
    free_columns(ctx.cols, ctx.ncols);
    free_numlist(ctx.nums);
    free_numlist(ctx.params);
    F_Free(ctx.proj_units);
    if (src->err_code != MIF_ERR_NONE) {
        // On any error the partial header is discarded; it may still be null, which
        // mif_free_header accepts.
        mif_free_header(ctx.hdr);
        return nullptr;
    }
    mif_hdr_t* hdr = ctx.hdr;
    // The path and table name are attached only on success: "/data/roads.mif" gives the name
    // "roads".
    hdr->path = F_StrDup(src->path);
    hdr->name = table_name(hdr->path);
    if (src->bom) {
        // A byte order mark belongs to UTF-8 text; in another charset it is suspicious.
        const char* cs = hdr->charset ? hdr->charset : "";
        // Warns unless the Charset is UTF-8 or Neutral in any case; an absent Charset compares as
        // "" and warns too.
        if (!same_nocase(cs, "UTF-8") && !same_nocase(cs, "Neutral"))
            mif_warn_at(src, MIF_FORM_BOM, 0, 1, 1,
                        (std::string("dropped a UTF-8 byte order mark at the start of the .MIF, ") +
                         (hdr->charset ? std::string("whose Charset is \"") + cs + "\""
                                       : std::string("which names no Charset")))
                            .c_str());
    }
    return hdr;
}

void mif_free_header(mif_hdr_t* hdr) {
    // Accepts null; frees every owned member, the column array with its ncols entries included.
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
    free_numlist(hdr->transform_numbers);
    F_Free(hdr);
}
