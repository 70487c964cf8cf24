// .dbf field names: at most 10 bytes in the file's code page, unique
// without regard to case.
#ifndef MIFKIT_FORMATS_SHP_DBF_NAMES_H
#define MIFKIT_FORMATS_SHP_DBF_NAMES_H

#include "codepages.h"

#include <string>
#include <vector>

namespace formats::shp {

struct DbfName {
    std::string bytes; // in the code page, as the .dbf holds it
    std::string utf8;  // the same name in UTF-8, for messages
    bool renamed = false;
};

// The field names of columns named names (UTF-8): each cut to 10 bytes of
// the code page without cutting a character; a name already taken (by an
// earlier column, without regard to case) is cut shorter and takes "_1",
// "_2", ... ; an empty name becomes "FIELD_n".
std::vector<DbfName> DbfNames(const std::vector<std::string>& names, Encoder& encoder);

} // namespace formats::shp

#endif
