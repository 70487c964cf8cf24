// .dbf field names (see dbf_names.h).
#include "dbf_names.h"

#include "formats_common.h"

namespace formats::shp {

namespace {

// Names are cut to this many bytes of the output code page, the suffix included.
constexpr size_t kMaxName = 10;

// Checks every earlier name with SameName, so a name is taken only if a previous column holds it.
bool Taken(const std::vector<DbfName>& out, const std::string& bytes) {
    for (const DbfName& n : out)
        if (SameName(n.bytes, bytes)) return true;
    return false;
}

} // namespace

std::vector<DbfName> DbfNames(const std::vector<std::string>& names, Encoder& encoder) {
    std::vector<DbfName> out;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string utf8 = names[i].empty() ? "FIELD_" + std::to_string(i + 1) : names[i];
        size_t used = 0;
        DbfName n;
        n.bytes = encoder.Fit(utf8, kMaxName, used);
        n.utf8 = utf8.substr(0, used);
        // Each collision shortens the name to make room for a longer suffix: "Population" taken
        // gives "Populati_1", then "Populati_2"; from k = 10 the suffix has 3 bytes and 7 remain.
        for (int k = 1; Taken(out, n.bytes); ++k) {
            std::string suffix = "_" + std::to_string(k);
            n.bytes = encoder.Fit(utf8, kMaxName - suffix.size(), used) + suffix;
            n.utf8 = utf8.substr(0, used) + suffix;
        }
        // An empty name turned into FIELD_n also counts as renamed.
        n.renamed = n.utf8 != names[i];
        out.push_back(std::move(n));
    }
    return out;
}

} // namespace formats::shp
