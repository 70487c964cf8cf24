// Internal header: quoting of texts written between double quotes in MIF.
#ifndef MIFDRIVER_MODEL_TEXT_ESCAPE_H
#define MIFDRIVER_MODEL_TEXT_ESCAPE_H

#include <string>

// Text as it goes between the double quotes of a Text object: a line feed
// becomes backslash n, a backslash two backslashes and a double quote two
// double quotes, so that reading it back gives text unchanged. Null gives "".
// May throw std::bad_alloc.
std::string MIF_EscapeText(const char* text);

#endif
