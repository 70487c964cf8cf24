// Internal header: the MIF lexer and its source.
//
// The lexer is directed by the grammar that calls it: each call hands over the
// grammar's prepared candidates and its current parser state, and only the
// token classes that state can accept are tried, in the state's candidate
// order. That is what lets
// keywords such as "data" or "center" serve as column names or in several
// roles. It also owns the counted-list mechanism (an artificial end-of-list
// token after a count given in the file) and the push-back with forced end
// that stops the object grammar after one object.
//
// A token is matched within the first `half` unread bytes (MIF_WINDOW_HALF
// unless a test changed it): a token that cannot be decided there, because it
// would run past them while more input follows, matches no class and is a
// lexical error instead of being split. A quoted string is the exception: it
// may run past the view, and the window grows for that one token, up to
// MIF_STRING_MAX bytes (quotes included). NUL bytes are never part of a token
// and are not white space.
//
// Threads. The class table is built once for the process, a grammar's
// prepared candidates once with its parse tables, and both are then only
// read. Everything a scan changes (the token text, the counted lists, the
// token positions) lives in the source, and the current source is chosen per
// thread, so sources on different threads are scanned at the same time; one
// source is used by one thread at a time.
#ifndef MIFDRIVER_PARSER_LEXER_H
#define MIFDRIVER_PARSER_LEXER_H

#include <cstdio>

// Token codes. Codes below 256 index the token class table.
enum {
    MIF_TOK_EOF = 0,
    MIF_TOK_LPAREN = 11,
    MIF_TOK_RPAREN = 12,
    MIF_TOK_COMMA = 13,
    MIF_TOK_WORD = 14,
    MIF_TOK_STRING = 15,
    MIF_TOK_REAL_FRACTION = 16, // .5, 1.5e3
    MIF_TOK_REAL_POINT = 17,    // 1., 1.5
    MIF_TOK_REAL_EXPONENT = 18, // 1e5
    MIF_TOK_INTEGER = 19,
    MIF_TOK_END_LIST = 20, // only from the counted-list mechanism
    // Tolerant reading: a column name (possibly of several words) whose line
    // holds a type, and a column line without a type.
    MIF_TOK_COLNAME = 21,
    MIF_TOK_COLNAME_UNTYPED = 22,

    // Tolerant reading: tried before "date", which is a prefix of it.
    MIF_KW_DATETIME = 100,

    // header keywords
    MIF_KW_BOUNDS = 101,
    MIF_KW_CHAR,
    MIF_KW_CHARSET,
    MIF_KW_COLUMNS,
    MIF_KW_COORDSYS,
    MIF_KW_DATE,
    MIF_KW_DECIMAL,
    MIF_KW_DELIMITER,
    MIF_KW_EARTH,
    MIF_KW_FLOAT,
    MIF_KW_INDEX,
    MIF_KW_INTEGER,
    MIF_KW_LOGICAL,
    MIF_KW_NONEARTH,
    MIF_KW_PROJECTION,
    MIF_KW_SMALLINT,
    MIF_KW_TRANSFORM,
    MIF_KW_UNIQUE,
    MIF_KW_UNITS,
    MIF_KW_VERSION, // 120
    // Tolerant reading
    MIF_KW_LARGEINT = 121,
    MIF_KW_TIME,
    MIF_KW_AFFINE,

    // object keywords
    MIF_KW_ANGLE = 200,
    MIF_KW_ARC,
    MIF_KW_ARROW,
    MIF_KW_BRUSH,
    MIF_KW_CENTER,
    MIF_KW_DATA, // 205, also ends the header
    MIF_KW_ELLIPSE,
    MIF_KW_FONT,
    MIF_KW_JUSTIFY,
    MIF_KW_LABEL,
    MIF_KW_LEFT,
    MIF_KW_LINE,
    MIF_KW_MULTIPLE,
    MIF_KW_NONE,
    MIF_KW_PEN,
    MIF_KW_POINT,
    MIF_KW_PLINE,
    MIF_KW_ROUNDRECT,
    MIF_KW_RECT,
    MIF_KW_REGION,
    MIF_KW_RIGHT,
    MIF_KW_SIMPLE,
    MIF_KW_SMOOTH,
    MIF_KW_SPACING,
    MIF_KW_SYMBOL,
    MIF_KW_TEXT, // 225
    // Tolerant reading
    MIF_KW_MULTIPOINT = 226,
    MIF_KW_COLLECTION,

    MIF_TOK_NO_MATCH = 257,
};

// Error codes kept in a source.
enum {
    MIF_ERR_NONE = 0,
    MIF_ERR_LEXICAL = 1, // no acceptable token class matches
    MIF_ERR_SYNTAX = 3,  // the grammar rejected the input
};

#define MIF_WINDOW_HALF 10240
// A quoted string shorter than this many bytes, its quotes included, is
// always read whole; the writer writes none longer (1 MiB).
#define MIF_STRING_MAX (1 << 20)
#define MIF_WINDOW_HALF_MIN 16 // room for the longest keyword
#define MIF_COUNT_LEVELS 11

// Kinds of token classes.
enum {
    MIF_KIND_KEYWORD = 1, // fixed text, any case, next character not examined
    MIF_KIND_PATTERN = 2, // one of the number patterns
    MIF_KIND_WORD = 5,    // run up to white space or ','; ',' alone is a word
    MIF_KIND_STRING = 7,  // "..." with "" standing for one quote
    // Tolerant reading: the rest of a column line up to its last type word
    // (typed) or the whole line when it holds none (untyped); see lexer.cpp.
    MIF_KIND_COLNAME = 8,
    MIF_KIND_COLNAME_UNTYPED = 9,
};

// The forms tolerant reading accepts; each is reported once per form as a
// warning through the source's sink.
enum {
    MIF_FORM_LARGEINT = 1,      // LargeInt columns (a type of Version 900 files)
    MIF_FORM_TIME,              // Time columns (likewise)
    MIF_FORM_DATETIME,          // DateTime columns (likewise)
    MIF_FORM_MULTIPOINT,        // Multipoint objects
    MIF_FORM_COLLECTION,        // Collection objects
    MIF_FORM_PROJ_DECIMALS,     // decimals among the Projection numbers (custom datum)
    MIF_FORM_NONEARTH_NOBOUNDS, // NonEarth without Bounds
    MIF_FORM_SIGN_BLANK,        // a blank between a sign and its number
    MIF_FORM_BOM,               // a UTF-8 byte order mark
    MIF_FORM_COLNAME_WORDS,     // a column name of several words
    MIF_FORM_COLNAME_UNTYPED,   // a column line without a type
    MIF_FORM_AFFINE,            // Affine Units in a CoordSys clause
    MIF_FORM_TRANSFORM_REALS,   // real numbers in Transform
    MIF_FORM_DECIMAL_COMMA,     // decimal commas, read by the decimal-comma setting
    MIF_FORM_COUNT
};

// Where a warning goes: form, file offset, 1-based line and byte column, text.
typedef void (*mif_warn_fn)(void* sink, int form, long offset, long line, long column,
                            const char* text);

// One slot of the 256-entry class table, indexed by token code; kind 0 never
// matches. Words and strings are matched straight into the source's token
// text area, so a slot keeps no match text of its own and a scan never
// writes to the table. A pattern is compiled at start-up only to check it:
// the scanner measures numbers itself.
typedef struct mif_tokclass {
    int code;
    int kind;   // MIF_KIND_*, 0 for an unused slot
    int length; // keyword length in bytes
    char* text; // lower-case keyword or pattern text, owned
} mif_tokclass_t;

typedef struct mif_count_level {
    int target;
    int done;
} mif_count_level_t;

// An open .MIF source.
typedef struct mif_src {
    char* path;       // copy of the path given to mif_open
    FILE* file;       // read in binary mode
    char* buf;        // window: cap bytes and a terminating zero byte
    int cap;          // 2 * half, more only while a long string is read
    char* cur;        // current position in the window
    int pending;      // pushed-back token code, 0 when none
    int last;         // code of the last token the scanner returned
    int count_done;   // a counted list reached its count: next token is 20
    int stop;         // a stop was requested: next token is 0
    int avail;        // unread bytes from cur on
    int half;         // window half size, fixed when the source is opened
    int window_lines; // newlines consumed since the window last moved
    long moved_bytes; // bytes moved out of the window before
    long moved_lines; // newlines among them
    int eof;          // the file has no more bytes to give (or a read failed)
    int err_code;     // MIF_ERR_*
    long err_offset;  // byte offset of the error in the file
    long err_line;    // 1-based line of that offset
    char* text;       // token text area: text_cap bytes, a terminator among them
    int text_length;
    int text_cap;     // MIF_WINDOW_HALF + 1, more only after a long string
    long token_start; // file offsets of the last token returned
    long token_end;
    mif_count_level_t counts[MIF_COUNT_LEVELS];
    // A grammar's buffers kept from one run to the next; freed by mif_close.
    void* grammar_data;
    void (*free_grammar_data)(void* data);

    // Reading options, set right after opening; 0 is the contract's reading.
    int tolerant;      // the tolerant grammars, sign-blank numbers, a byte order mark
    int decimal_comma; // set after the header: a comma between digits is a decimal point
    int bom;           // a UTF-8 byte order mark was dropped at the start
    mif_warn_fn warn;  // where tolerant forms are reported (NULL: nowhere)
    void* warn_sink;
    unsigned warned; // bit 1 << form: that form was reported from this source

    // Positions for messages: lines start after a LF; columns count bytes from 1.
    long line_start; // file offset of the current line's first byte
    // The fast path consumed lines: line_start is found again before a scan.
    int line_start_stale;
    // Keep the prev_ and gap_ positions (the header's messages; not the data section's).
    int keep_positions;
    long token_line; // line of the last token's start
    long token_line_start;
    long prev_start; // start of the token before the last one
    long prev_line;
    long prev_line_start;
    long gap_offset; // end of the token before the last one
    long gap_line;
    long gap_line_start;
    long obj_start;  // offset of the first token of the last object run
    long obj_line;   // and its line
    int glued_comma; // the last object run read "digits,digits" as two coordinates
    long glued_line; // the line and column of the first such comma
    long glued_column;
    char glued_text[40];
    int comma_glued;   // the last ',' token stood between two digits
    int colname_form;  // the column name matched last: 0 plain, else its MIF_FORM_*
    char* err_message; // why the parse failed, in the user's words; NULL when none
    long err_msg_line; // where the fault is (may differ from err_offset/err_line)
    long err_msg_column;
} mif_src_t;

typedef struct mif_error {
    int code;    // MIF_ERR_*
    long offset; // byte offset in the file
    long line;   // 1-based; LF counts, CR LF counts once
} mif_error_t;

// Candidate code lists of one grammar: for each parser state, the token codes
// to try in order (the classes the state shifts, ascending, then those it
// reduces on, ascending), each list ending with 0.
typedef struct mif_candidate_table {
    int nstates;
    const int* const* lists;
} mif_candidate_table_t;

// A grammar's candidate table prepared for scanning; made by the grammar
// (through its parse tables) and only read afterwards.
typedef struct mif_lex_states mif_lex_states_t;

// Prepares table (NULL: no states). Codes without a class (20, unused slots,
// out of range) are left out: they never match. Builds the shared tables
// first, as mif_lex_init does.
mif_lex_states_t* mif_lex_prepare(const mif_candidate_table_t* table);
void mif_lex_states_free(mif_lex_states_t* states); // NULL is ignored

// Token code of a token's name in the grammars ("INT", "'('", "DATA",
// "END", ...), -1 if none. The lexer's token table is the one list of them.
int mif_terminal_code(const char* name);

// Builds the shared tables on the first call of the process (safe from any
// thread; a build cut short by a stop is redone by the next call); later
// calls do nothing. mif_open does the same.
void mif_lex_init(void);
// Returns 1 so the next clean-up runs. The shared tables stay until the
// process ends, since other threads may be scanning.
int mif_lex_shutdown(int exit_after);

// NULL when path is NULL or empty or the file cannot be opened.
mif_src_t* mif_open(const char* path);
// Takes ownership of an already open stream (for example from fmemopen);
// NULL when file is NULL. path is only recorded.
mif_src_t* mif_open_stream(FILE* file, const char* path);
// Closes the file and frees the source; NULL is ignored. Deselects it when
// it is the current source.
void mif_close(mif_src_t* src);

// Makes src (may be NULL) the source the scanner and the counted lists use
// on the calling thread.
void mif_lex_select(mif_src_t* src);
mif_src_t* mif_lex_current(void); // NULL when none is selected

// The scanner: the next token code in the given state of a grammar's
// prepared candidates. 0 at end of input or after a stop (and when no source
// is selected), 20 after a counted list ended, 257 when input remains but no
// acceptable class matches (error 1 recorded). A state outside the table
// (or NULL states) has no candidates.
int mif_lex_next(const mif_lex_states_t* states, int state);
// The scanner over an explicit 0-terminated candidate code list (NULL: none);
// codes without a class (0 kind, >= 256) are skipped.
int mif_lex_next_candidates(const int* codes);
// Text of the token last returned: keyword as written, matched text, word,
// or quoted string content with doubled quotes reduced; "" for 0, 20 and 257.
// Valid until the next scan; never NULL. At most `half` bytes, or less than
// MIF_STRING_MAX for a string.
const char* mif_lex_text(void);
int mif_lex_text_length(void);
// File offsets of the first byte of the token last returned and of the byte
// after it.
long mif_lex_token_start(void);
long mif_lex_token_end(void);
// A new F_Alloc'd copy of length bytes of the source's file from offset (the
// read position is kept), or NULL when they cannot be read.
char* mif_src_text(mif_src_t* src, long offset, long length);

// Fast path for a run of coordinates. Reads one pair of coordinates, each an
// optional ',' token and a number token, exactly as mif_lex_next would in a
// state whose candidates are ',' and the four number classes (in that order),
// and converts both numbers as the parser does (F_AtofN of the text). Returns
// 1 with the pair consumed and *x, *y set; the text, code and positions of
// the last token are those of the second number. Returns 0 with no token
// consumed when the pair is not plainly there in the unread bytes of the
// window: a flag pending (stop, end of a counted list, push-back), anything
// else in the input, or a number near the end of the window or of its view.
// The general path then reads on and reaches the same result.
int mif_lex_coord_pair(double* x, double* y);

void mif_lex_push_back(void); // re-queues the code of the last token scanned
void mif_lex_stop(void);      // the next call returns 0

// Counted lists on levels 0 to 10; another level only issues the non-fatal
// message "Invalid loop nesting." (2001 start, 2003 begin, 2002 step).
// start: target = F_Atoi(text), a negative target counting as 1.
void mif_count_start(const char* text, int level);
void mif_count_begin(int level); // target 0: the next token is 20
void mif_count_step(int level);  // after target items: the next token is 20

// Records an error at the current position of the current source; an error
// already recorded is kept. No current source: nothing happens.
void mif_set_error(int code);
mif_error_t mif_src_error(const mif_src_t* src); // all 0 for NULL

// ---- tolerant reading, messages, skipping --------------------------------

// Whether a warning of form would still be reported from src (it has a sink
// and has not reported that form yet); lets callers skip building its text.
int mif_warn_wanted(const mif_src_t* src, int form);
// Reports form at the start of the last token returned (or at offset/line/
// column when line > 0) to the current source's sink; nothing without one.
void mif_warn(int form, const char* text);
void mif_warn_at(mif_src_t* src, int form, long offset, long line, long column, const char* text);

// Drops a UTF-8 byte order mark at the very start of a tolerant source
// (sets bom); called by the header grammar before its first token.
void mif_lex_skip_bom(mif_src_t* src);

// A position in the file: byte offset, 1-based line and byte column.
typedef struct mif_pos {
    long offset;
    long line;
    long column;
} mif_pos_t;
// The scan position of the current source (where a failed scan stopped).
mif_pos_t mif_lex_cursor_pos(void);
// The start of the last token returned, the start of the token before it,
// and the end of the token before it.
mif_pos_t mif_lex_token_pos(void);
mif_pos_t mif_lex_prev_token_pos(void);
mif_pos_t mif_lex_prev_end_pos(void);
// Up to size - 1 bytes of the text at the scan position, up to white space
// (what a failed scan stopped at), into out; "" at the end of input.
void mif_lex_peek_word(char* out, int size);
// When the last token is a number right after a ',' between two digits: the
// digits around that comma into out (up to size - 1), as a number written
// with a decimal comma reads ("34,7403083"); "" otherwise.
void mif_lex_comma_number(char* out, int size);
// The last token's bytes as written into out (up to size - 1), when the scan
// position follows it with nothing between (a failed scan stopped in what a
// user reads as one word, "1" of "1.5"); "" otherwise.
void mif_lex_glued_token(char* out, int size);

// Keeps a copy of text as the source's error message, at line and column.
void mif_set_error_message(mif_src_t* src, const char* text, long line, long column);
// The message of the source's error, or NULL; line and column when not NULL.
const char* mif_src_error_message(const mif_src_t* src, long* line, long* column);

// After an object run failed: clears the error and goes on at the next line
// that starts with one of the keywords (0-terminated codes), or at the end of
// input. The token the run failed at is taken when it starts a line with such
// a keyword and lies after the object's first token (obj_start).
void mif_lex_resync(mif_src_t* src, const int* keywords);

// Test hook: the window half size (default and maximum MIF_WINDOW_HALF,
// minimum MIF_WINDOW_HALF_MIN); takes effect for sources opened afterwards.
void mif_lex_set_window_half(int bytes);

#endif
