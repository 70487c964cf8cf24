// NonEarth systems, units and unique names, shared by the formats.
#include "formats_common.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace formats {

namespace {

// Folds only the ASCII letters A to Z, so bytes of UTF-8 characters outside ASCII pass through
// unchanged and must match exactly.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Number(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    // the shortest of %.15g..%.17g that reads back the same
    for (int p = 15; p <= 17; ++p) {
        std::snprintf(buffer, sizeof buffer, "%.*g", p, v);
        if (std::strtod(buffer, nullptr) == v) break;
    }
    return buffer;
}

// Units()[0] is the metre, so an unknown or empty unit name writes metres.
const Unit& UnitOrMetre(std::string_view mif) {
    const Unit* u = FindUnit(mif);
    return u != nullptr ? *u : Units()[0];
}

} // namespace

// A length mismatch rejects at once; otherwise the names are compared byte by byte after ASCII
// folding.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

const std::vector<Unit>& Units() {
    // Lengths as the international and US survey definitions give them.
    static const std::vector<Unit> units = {
        {"m", "metre", 1.0},        {"km", "kilometre", 1000.0},
        {"cm", "centimetre", 0.01}, {"mm", "millimetre", 0.001},
        {"ft", "foot", 0.3048},     {"survey ft", "US survey foot", 1200.0 / 3937.0},
        {"in", "inch", 0.0254},     {"yd", "yard", 0.9144},
        {"mi", "mile", 1609.344},   {"nmi", "nautical mile", 1852.0},
        {"li", "link", 0.201168},   {"ch", "chain", 20.1168},
        {"rd", "rod", 5.0292},
    };
    return units;
}

const Unit* FindUnit(std::string_view mif) {
    for (const Unit& u : Units())
        if (SameName(mif, u.mif)) return &u;
    return nullptr;
}

std::string NonEarthWkt1(std::string_view units) {
    const Unit& u = UnitOrMetre(units);
    return std::string("LOCAL_CS[\"NonEarth (") + u.mif +
           ")\",LOCAL_DATUM[\"NonEarth\",32767],UNIT[\"" + u.wktName + "\"," + Number(u.metres) +
           "],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]";
}

std::string NonEarthWkt2(std::string_view units) {
    const Unit& u = UnitOrMetre(units);
    return std::string("ENGCRS[\"NonEarth (") + u.mif +
           ")\",EDATUM[\"NonEarth\"],CS[Cartesian,2],AXIS[\"easting (X)\",east,ORDER[1]],"
           "AXIS[\"northing (Y)\",north,ORDER[2]],LENGTHUNIT[\"" +
           u.wktName + "\"," + Number(u.metres) + "]]";
}

std::string NonEarthPrj(std::string_view units) {
    return NonEarthWkt1(units);
}

bool ParseNonEarth(std::string_view wkt, std::string& units) {
    size_t start = 0;
    while (start < wkt.size() && std::isspace(static_cast<unsigned char>(wkt[start]))) ++start;
    // The word must be followed by at least one more character, and that character must be '[' or
    // '('; this keeps "LOCAL_CSX[" from matching.
    auto starts = [&](const char* word) {
        std::string_view w(word);
        return wkt.size() - start > w.size() && SameName(wkt.substr(start, w.size()), w) &&
               (wkt[start + w.size()] == '[' || wkt[start + w.size()] == '(');
    };
    if (!starts("LOCAL_CS") && !starts("ENGCRS") && !starts("ENGINEERINGCRS")) return false;
    // Any recognised engineering system defaults to metres, and that default stands when no unit
    // can be read.
    units = "m";
    // The last UNIT[...] or LENGTHUNIT[...]: its name and its length in metres.
    size_t at = std::string_view::npos;
    // LENGTHUNIT is searched before UNIT, and each scan keeps the last hit. The rule that no
    // letter may come before the match stops "UNIT[" from matching inside "LENGTHUNIT[".
    for (const char* key : {"LENGTHUNIT[", "UNIT["}) {
        for (size_t p = 0; p < wkt.size(); ++p) {
            std::string_view k(key);
            if (p + k.size() <= wkt.size() && SameName(wkt.substr(p, k.size()), k) &&
                (p == 0 || !std::isalpha(static_cast<unsigned char>(wkt[p - 1]))))
                at = p + k.size();
        }
        if (at != std::string_view::npos) break;
    }
    if (at == std::string_view::npos) return true;
    // The unit's name is the first quoted text after the bracket; without a closing quote the
    // function keeps "m" and still returns true.
    size_t q1 = wkt.find('"', at);
    size_t q2 = q1 == std::string_view::npos ? q1 : wkt.find('"', q1 + 1);
    if (q2 == std::string_view::npos) return true;
    std::string name(wkt.substr(q1 + 1, q2 - q1 - 1));
    size_t comma = wkt.find(',', q2);
    // Only the 40 characters after the comma are read. A missing or unreadable number gives 0, and
    // 0 skips the length match below.
    double metres = comma == std::string_view::npos
                        ? 0
                        : std::strtod(std::string(wkt.substr(comma + 1, 40)).c_str(), nullptr);
    // A length within a relative 1e-9 of a known unit wins over the name, so UNIT["US survey
    // foot",0.304800609601219] gives "survey ft" whatever the quoted name says.
    for (const Unit& u : Units())
        if (metres > 0 && std::fabs(u.metres - metres) <= 1e-9 * u.metres) {
            units = u.mif;
            return true;
        }
    for (const Unit& u : Units())
        if (SameName(name, u.wktName) || SameName(name, u.mif)) {
            units = u.mif;
            return true;
        }
    // These spellings are checked last, only when neither the length nor a listed name matched.
    if (SameName(name, "Meter") || SameName(name, "metre")) units = "m";
    if (SameName(name, "Foot_US")) units = "survey ft";
    if (SameName(name, "Foot")) units = "ft";
    return true;
}

std::string NonEarthClause(std::string_view units, const mifdriver::Box& b) {
    mifdriver::Box box = b;
    // An empty box is written as Bounds (0, 0) (1, 1).
    if (box.empty()) box = mifdriver::Box{0, 0, 1, 1, true};
    return "CoordSys NonEarth Units \"" + std::string(UnitOrMetre(units).mif) + "\" Bounds (" +
           Number(box.xmin) + ", " + Number(box.ymin) + ") (" + Number(box.xmax) + ", " +
           Number(box.ymax) + ")";
}

std::string WktName(std::string_view wkt) {
    // Uses the first bracket, '[' before '(', and returns the first quoted text after it. Without
    // a bracket or a closing quote the result is empty.
    size_t open = wkt.find('[');
    if (open == std::string_view::npos) open = wkt.find('(');
    if (open == std::string_view::npos) return std::string();
    size_t q1 = wkt.find('"', open);
    size_t q2 = q1 == std::string_view::npos ? q1 : wkt.find('"', q1 + 1);
    if (q2 == std::string_view::npos) return std::string();
    return std::string(wkt.substr(q1 + 1, q2 - q1 - 1));
}

std::string UniqueName(const std::string& base, const std::vector<std::string>& taken) {
    auto used = [&](const std::string& name) {
        for (const std::string& t : taken)
            if (SameName(t, name)) return true;
        return false;
    };
    if (!used(base)) return base;
    // The loop always ends because taken is finite. For base "Style" with taken {"style",
    // "STYLE_2"}, it skips "Style_2" and returns "Style_3".
    for (int n = 2;; ++n) {
        std::string name = base + "_" + std::to_string(n);
        if (!used(name)) return name;
    }
}

} // namespace formats
