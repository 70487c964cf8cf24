// Test support: one-line canonical texts of parse records, so test tables can
// state expected records as short strings.
#ifndef MIFDRIVER_TESTS_RECORD_DUMP_H
#define MIFDRIVER_TESTS_RECORD_DUMP_H

#include "parser/parser.h"

#include <string>

std::string dump_header(const mif_hdr_t* hdr);
std::string dump_object(const mif_obj_t* obj);
std::string dump_error(const mif_src_t* src); // "code@offset:line"

// The whole parse of a source, one line each: the header, every object with
// the end offset of the lexer's last token after it, then the error. Reads
// at most max_objects objects; closes src.
std::string dump_parse(mif_src_t* src, size_t max_objects);

// Opens text as a source named path (through a memory stream).
mif_src_t* open_text(const std::string& text, const char* path = "test.mif");

#endif
