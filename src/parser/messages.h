// Internal header: the words of the parser's error messages.
//
// A failed parse names what it found and what the grammar's state expected,
// in the words a user of the format knows (keywords as they are written in
// files, "a number", "a quoted text"), so the grammars only add what their
// context knows (the column, the object, the counts).
#ifndef MIFDRIVER_PARSER_MESSAGES_H
#define MIFDRIVER_PARSER_MESSAGES_H

#include "parser/lexer.h"

#include <string>

// The keyword or token class as a user writes or thinks of it: "Pline",
// "Char(n)", "a number", "a quoted text"; "" for codes with no words.
std::string mif_token_words(int code);

// Whether code is in the 0-terminated list.
bool mif_codes_have(const int* codes, int code);

// The candidates of a state as "A, B or C" (at most `limit` items, then
// "…"): numbers merged into "a number" (or "a whole number"), a comma before
// a number or text left out, the end-of-list token and codes in skip left out.
// extra, when not null, is one more item at the end ("the next object").
std::string mif_expected_words(const int* codes, const int* skip = nullptr, int limit = 12,
                               const char* extra = nullptr);

// What a failed parse found: "`text`" for a token or the text a failed scan
// stopped at (cut to a readable length), "the end of the file" at the end.
std::string mif_found_words(int code);

// "A, B or C" of the given texts.
std::string mif_join_or(const std::string* items, int n);

// The source's error message: set once (the first reason wins) at pos.
void mif_fail_message(mif_src_t* src, const std::string& text, mif_pos_t pos);

#endif
