// Internal header: the parse records the MIF grammars build.
//
// Plain structures; every pointer a record holds is owned by the record and
// released by mif_free_header / mif_free_object. NULL-terminated arrays carry
// their count beside them. A polyline's sections (a region's polygons) are one
// block: the array, the section records and all their points.
#ifndef MIFDRIVER_PARSER_RECORDS_H
#define MIFDRIVER_PARSER_RECORDS_H

// ---- header -------------------------------------------------------------

enum {
    MIF_COL_CHAR = 1,
    MIF_COL_INTEGER = 2,
    MIF_COL_SMALLINT = 3,
    MIF_COL_DECIMAL = 4,
    MIF_COL_FLOAT = 5,
    MIF_COL_DATE = 6,
    MIF_COL_LOGICAL = 7,
    // Tolerant reading only: the column types of later versions.
    MIF_COL_LARGEINT = 8,
    MIF_COL_TIME = 9,
    MIF_COL_DATETIME = 10,
};

typedef struct mif_pt {
    double x;
    double y;
} mif_pt_t;

typedef struct mif_intlist {
    int count;
    int* values; // count values, not terminated
} mif_intlist_t;

// Numbers kept as written (tolerant reading): the text of each and its value.
typedef struct mif_numlist {
    int count;
    char** texts;   // count texts, not terminated
    double* values; // count values (atof of the text)
} mif_numlist_t;

typedef struct mif_bounds {
    mif_pt_t pt1; // corners as written
    mif_pt_t pt2;
} mif_bounds_t;

typedef struct mif_coordsys {
    int earth;                 // 0 Earth, 1 NonEarth
    mif_intlist_t* projection; // NULL when absent
    mif_bounds_t* bounds;      // NULL when absent
    char* units;               // NonEarth only
    // Tolerant reading only (NULL otherwise): the clause's numbers as written.
    mif_numlist_t* proj_numbers; // the Projection numbers before its unit name
    char* proj_units;            // the Projection clause's unit name
    mif_numlist_t* proj_params;  // the numbers after the unit name
    char* affine_units;          // Affine Units name
    mif_numlist_t* affine;       // the six Affine numbers
} mif_coordsys_t;

typedef struct mif_col {
    char* name;
    int type;     // MIF_COL_*
    int width;    // Char and Decimal, else 0
    int decimals; // Decimal, else 0
} mif_col_t;

typedef struct mif_hdr {
    char* path; // the .MIF path as opened
    char* name; // table name derived from the path
    int* version;
    char* charset;
    char* delimiter; // one character; NULL when the header names none
    mif_intlist_t* unique;
    mif_intlist_t* index; // 1-based column numbers
    mif_coordsys_t* coordsys;
    mif_intlist_t* transform; // count 4
    int ncols;
    mif_col_t** cols;    // ncols entries and a NULL
    char* coordsys_text; // the last CoordSys statement as written, or NULL
    // Tolerant reading only: the Transform numbers as written (NULL otherwise).
    mif_numlist_t* transform_numbers;
} mif_hdr_t;

// ---- objects ------------------------------------------------------------

enum {
    MIF_OBJ_NONE = 0,
    MIF_OBJ_POINT = 1,
    MIF_OBJ_LINE = 2,
    MIF_OBJ_PLINE = 3,
    MIF_OBJ_REGION = 4,
    MIF_OBJ_ARC = 5,
    MIF_OBJ_TEXT = 6,
    MIF_OBJ_RECT = 7,
    MIF_OBJ_RRECT = 8,
    MIF_OBJ_ELLIPSE = 9,
    // Tolerant reading only.
    MIF_OBJ_MULTIPOINT = 10,
    MIF_OBJ_COLLECTION = 11,
};

typedef struct mif_pen {
    int width;
    int pattern;
    int color;
} mif_pen_t;

typedef struct mif_brush {
    int form; // 0 with background colour, 1 without
    int pattern;
    int forecolor;
    int backcolor; // 0 for form 1
} mif_brush_t;

typedef struct mif_symbol {
    int form;  // 1 three numbers, 2 font symbol, 3 bitmap file
    int shape; // 0 for form 3
    int color;
    int size;
    char* fontname;  // form 2 only
    int style;       // form 2 font style, form 3 custom style, form 1 0
    double rotation; // form 2 only
    char* filename;  // form 3 only
} mif_symbol_t;

typedef struct mif_font {
    int form; // 0 without background colour, 1 with
    char* name;
    int style;
    int size;
    int forecolor;
    int backcolor; // 0 for form 0
} mif_font_t;

typedef struct mif_spacing {
    double value;
} mif_spacing_t;

typedef struct mif_angle {
    double value;
} mif_angle_t;

typedef struct mif_justify {
    int value; // 1 left, 2 center, 3 right
} mif_justify_t;

typedef struct mif_label {
    int linetype; // 1 simple, 2 arrow
    mif_pt_t pt;
} mif_label_t;

typedef struct mif_pl {
    int npts;
    mif_pt_t* pts; // npts points, contiguous
} mif_pl_t;

typedef struct mif_point {
    mif_pt_t pt;
    mif_symbol_t* symbol;
} mif_point_t;

typedef struct mif_line {
    mif_pt_t pt1;
    mif_pt_t pt2;
    mif_pen_t* pen;
} mif_line_t;

typedef struct mif_pline {
    int nsects;
    mif_pl_t** sects; // nsects entries and a NULL
    mif_pen_t* pen;
    int* smooth; // non-NULL (pointing at 1) exactly when Smooth was given
} mif_pline_t;

typedef struct mif_region {
    int npolys;
    mif_pl_t** polys; // npolys entries and a NULL
    mif_pen_t* pen;
    mif_brush_t* brush;
    mif_pt_t* center;
} mif_region_t;

typedef struct mif_arc {
    mif_pt_t pt1; // bounding rectangle corners as written
    mif_pt_t pt2;
    double start_angle; // degrees
    double end_angle;
    mif_pen_t* pen;
} mif_arc_t;

typedef struct mif_text {
    int nlines;
    char** lines; // nlines entries and a NULL
    mif_pt_t pt1;
    mif_pt_t pt2;
    mif_font_t* font;
    mif_spacing_t* spacing;
    mif_justify_t* justify;
    mif_angle_t* angle;
    mif_label_t* label;
} mif_text_t;

typedef struct mif_rect {
    mif_pt_t pt1;
    mif_pt_t pt2;
    mif_pen_t* pen;
    mif_brush_t* brush;
} mif_rect_t;

typedef struct mif_rrect {
    mif_pt_t pt1;
    mif_pt_t pt2;
    double radius; // corner rounding as written
    mif_pen_t* pen;
    mif_brush_t* brush;
} mif_rrect_t;

typedef struct mif_ellipse {
    mif_pt_t pt1;
    mif_pt_t pt2;
    mif_pen_t* pen;
    mif_brush_t* brush;
} mif_ellipse_t;

typedef struct mif_obj {
    int type;   // MIF_OBJ_*
    void* data; // the kind's record; NULL for MIF_OBJ_NONE
} mif_obj_t;

// A Multipoint: its points are the one section of sects (as a polyline keeps
// them, in one block).
typedef struct mif_multipoint {
    mif_pl_t** sects; // one entry and a NULL
    mif_symbol_t* symbol;
} mif_multipoint_t;

// A Collection: its parts, each a Point, Line, Pline, Region or Multipoint
// object with its own clauses.
typedef struct mif_collection {
    int nparts;
    mif_obj_t** parts; // nparts entries and a NULL
} mif_collection_t;

#endif
