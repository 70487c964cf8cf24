// Internal header: splitting .MID lines into one string per column.
//
// A row is the fields of one line, split at the delimiter; a field that
// starts with a double quote runs to its closing quote (a doubled quote
// inside does not close it) and loses its quotes, with each doubled quote
// reduced to one. No white space is trimmed. CR LF ends a line like LF.
//
// Bounds and odd input:
// - A line is read up to MID_MAX_LINE bytes. A longer line is not split: it
//   counts as incomplete, so mid_next_row returns NULL for it and for every
//   later call until mid_rewind (rows end there, as at a short line).
// - Lines are scanned by length, so a NUL byte never hides the rest of the
//   line from the splitter; but values are C strings, so a NUL byte inside a
//   field ends that value's text (the rest of the field is dropped).
// - An unterminated quoted field runs to the end of the line and leaves no
//   delimiter after it: the row is incomplete.
#ifndef MIFDRIVER_PARSER_MID_H
#define MIFDRIVER_PARSER_MID_H

#include "runtime/zev.h"

#include <cstdio>

#define MID_MAX_LINE (64 * 1024 * 1024)

typedef struct mid_src {
    FILE* file;     // read in binary mode
    char delimiter; // the header's delimiter character, TAB when it has none
    int ncols;      // columns of the header
    zev_dstr_t* line;
    int overlong; // a line exceeded MID_MAX_LINE: no more rows until a rewind
} mid_src_t;

// delimiter is the header's delimiter cell (may be NULL: TAB). A cell
// holding 0 (an empty Delimiter string) also means TAB, so the usual
// TAB-separated files lose no field. NULL when path is NULL or empty or the
// file cannot be opened.
mid_src_t* mid_open(const char* path, const char* delimiter, int ncols);
// ncols strings and a NULL, owned by the caller; NULL at end of file, for a
// line with fewer than ncols fields, and for a NULL source. With ncols <= 0
// every line gives a row holding only the NULL entry.
char** mid_next_row(mid_src_t* mid);
void mid_free_row(char** row); // NULL is ignored
// 0 for a NULL source; else back to the first line and 1.
int mid_rewind(mid_src_t* mid);
void mid_close(mid_src_t* mid); // NULL is ignored

#endif
