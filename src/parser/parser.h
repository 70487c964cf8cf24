// Internal header: the two MIF grammars' entry points.
//
// mif_read_header runs once from the start of a source up to and including
// "Data"; mif_next_object then returns one object per call. Errors are kept
// in the source (mif_src_error): code, byte offset and line.
#ifndef MIFDRIVER_PARSER_PARSER_H
#define MIFDRIVER_PARSER_PARSER_H

#include "parser/lexer.h"
#include "parser/records.h"

// The header record, or NULL when the source holds an error afterwards.
mif_hdr_t* mif_read_header(mif_src_t* src);
void mif_free_header(mif_hdr_t* hdr); // NULL is ignored

// The next object, or NULL at the end of the data section (error code 0)
// and on error; once NULL, later calls keep returning NULL.
mif_obj_t* mif_next_object(mif_src_t* src);
void mif_free_object(mif_obj_t* obj); // NULL is ignored

// The keywords that begin an object (0-terminated), those of tolerant reading
// included when tolerant is not 0; the reader resynchronises on them.
const int* mif_object_keywords(int tolerant);

// Test hook: 0 turns off the object grammar's fast path for runs of points
// (on every thread), nonzero turns it back on (the default). Both paths give
// the same records and errors.
void mif_set_fast_path(int on);

#endif
