// Internal header: quoting of texts written between double quotes in MIF.
#ifndef MIFDRIVER_MODEL_TEXT_ESCAPE_H
#define MIFDRIVER_MODEL_TEXT_ESCAPE_H

#include <string>

// Text as it goes between the double quotes of a Text object: a line feed
// becomes backslash n, a backslash two backslashes and a double quote two
// double quotes, so that reading it back gives text unchanged. Null gives "".
// May throw std::bad_alloc.
std::string MIF_EscapeText(const char* text);

// Whether the escaped text, once between its quotes, stays within what the
// lexer reads as one string (shorter than MIF_STRING_MAX bytes). A longer one
// would make a file that cannot be read, so it is not written at all.
bool MIF_QuotedTextFits(const std::string& escaped);

#endif
