// Internal header: splitting .MID lines into one string per column.
//
// A row is the fields of one line, split at the delimiter; a field that
// starts with a double quote runs to its closing quote (a doubled quote
// inside does not close it) and loses its quotes, with each doubled quote
// reduced to one. No white space is trimmed. CR LF ends a line like LF.
//
// Bounds and odd input:
// - A line longer than MID_MAX_LINE bytes (its CR LF included) is not split:
//   it counts as incomplete, so mid_next_row returns NULL for it and for
//   every later call until mid_rewind (rows end there, as at a short line).
//   Memory for a line therefore stays below MID_MAX_LINE plus a few bytes.
// - Lines are scanned by length, so a NUL byte never hides the rest of the
//   line from the splitter; but values are C strings, so a NUL byte inside a
//   field ends that value's text (the rest of the field is dropped).
// - A quoted field may hold line ends: while one of a line's first ncols
//   fields opens a quote that the line does not close, the next line is
//   joined to it (its LF kept in the value). A quote that never closes thus
//   runs to the end of the file and leaves no delimiter after it: the row is
//   incomplete, and the rows end there, as they would at the broken line.
#ifndef MIFDRIVER_PARSER_MID_H
#define MIFDRIVER_PARSER_MID_H

#include "runtime/zev.h"

#include <cstdio>

#define MID_MAX_LINE (64 * 1024 * 1024) // bytes of one line, CR and LF included
#define MID_READ_BLOCK 65536

typedef struct mid_src {
    FILE* file;       // read in binary mode, only through `block`
    char delimiter;   // the header's delimiter character, TAB when it has none
    int ncols;        // columns of the header
    zev_dstr_t* line; // the current line; grown geometrically, not by +256
    char* block;      // read-ahead of MID_READ_BLOCK bytes from file
    int block_len;    // bytes in block
    int block_pos;    // next unread byte in block
    int overlong;     // a line exceeded MID_MAX_LINE: no more rows until a rewind
    int drop_bom;     // tolerant reading: a UTF-8 byte order mark at the start is dropped
    int bom;          // one was dropped
    int at_start;     // nothing read since the opening or the last rewind
} mid_src_t;

// delimiter is the header's delimiter cell (may be NULL: TAB). A cell
// holding 0 (an empty Delimiter string) also means TAB, so the usual
// TAB-separated files lose no field. NULL when path is NULL or empty or the
// file cannot be opened.
mid_src_t* mid_open(const char* path, const char* delimiter, int ncols);
// ncols strings and a NULL, in one block the caller frees with mid_free_row;
// NULL at end of file, for a line with fewer than ncols fields, and for a
// NULL source. With ncols <= 0 every line gives a row holding only the NULL
// entry.
char** mid_next_row(mid_src_t* mid);
void mid_free_row(char** row); // NULL is ignored
// 0 for a NULL source; else back to the first line and 1.
int mid_rewind(mid_src_t* mid);
void mid_close(mid_src_t* mid); // NULL is ignored

#endif
