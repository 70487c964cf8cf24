// The library follows the host's LC_CTYPE (column names are split into
// characters and classified by it), and mifkit is the host: it switches
// LC_CTYPE to a locale of the Charset's code page before reading or writing.
#ifndef MIFKIT_FORMATS_MIF_CHARSET_LOCALE_H
#define MIFKIT_FORMATS_MIF_CHARSET_LOCALE_H

#include "pipeline.h"

#include <string>

namespace mif {

// Sets LC_CTYPE to a locale of the code page the Charset stands for (the
// library's table: CP1252 also takes ISO-8859-1, CP936 GBK, CP932 SHIFT_JIS,
// UTF-8) or to the C locale for Neutral. Warns once, naming the locale, when
// none is installed, reporting about path; other or no Charsets leave the
// locale as it is.
void UseCharsetLocale(const std::string& charset, const std::string& path,
                      features::Report& report);

} // namespace mif

#endif
