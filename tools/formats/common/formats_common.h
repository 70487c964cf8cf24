// What the GeoPackage and Shapefile sources and sinks share: the coordinate
// system as plain data (filled by the command from the coordinate-system
// component, so these formats do not depend on it), the NonEarth systems they
// write and read themselves, and unique names beside a layer's columns.
#ifndef MIFKIT_FORMATS_COMMON_H
#define MIFKIT_FORMATS_COMMON_H

#include <mifdriver/feature.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// The coordinate system a sink writes. Empty: unknown.
struct CrsInfo {
    // NonEarth data: written as an engineering (local) system in units.
    bool nonEarth = false;
    std::string units;    // a MIF unit name ("m", "ft", "survey ft", ...), NonEarth only
    int epsg = 0;         // 0: no EPSG code
    std::string name;     // a human name ("RGF93 v1 / Lambert-93")
    std::string wkt1;     // OGC WKT1: the GeoPackage srs definition
    std::string wkt2;     // WKT2: the GeoPackage definition_12_063 (when given)
    std::string wkt1Esri; // the WKT1 dialect of .prj files
    bool empty() const {
        return !nonEarth && epsg == 0 && wkt1.empty() && wkt2.empty() && wkt1Esri.empty();
    }
};

// The coordinate system a source found, as it found it.
struct CrsFound {
    bool nonEarth = false;
    std::string units;        // NonEarth: the MIF unit name
    int epsg = 0;             // an EPSG code, when the file names one
    std::string organization; // GeoPackage: the srs row's organization
    long long organizationId = 0;
    long long srsId = 0;  // GeoPackage: the srs_id (-1, 0: undefined)
    std::string name;     // the srs name, or the name in the WKT
    std::string wkt;      // the srs definition, or the .prj text
    std::string wkt2;     // GeoPackage: definition_12_063, when present
    bool present = false; // false: the file says nothing of it
};

// A MIF unit name with its length in metres, for the units NonEarth uses.
struct Unit {
    const char* mif;     // "m"
    const char* wktName; // "metre"
    double metres;
};
const std::vector<Unit>& Units();
// The unit of a MIF name (without regard to case); null when unknown.
const Unit* FindUnit(std::string_view mif);

// The engineering system of NonEarth data in its units, in OGC WKT1
// (LOCAL_CS), WKT2 (ENGCRS) and the .prj form. Unknown units are taken as metres.
std::string NonEarthWkt1(std::string_view units);
std::string NonEarthWkt2(std::string_view units);
std::string NonEarthPrj(std::string_view units);

// NonEarth and its unit from a WKT text: true for LOCAL_CS, ENGCRS and
// ENGINEERINGCRS definitions; units is the MIF name of the unit found
// (by its length in metres, then its name), "m" when none matches.
bool ParseNonEarth(std::string_view wkt, std::string& units);

// The CoordSys clause of NonEarth data with its Bounds.
std::string NonEarthClause(std::string_view units, const mifdriver::Box& bounds);

// The name of a WKT's outermost node ("RGF93 / Lambert-93" from PROJCS["RGF93 / ..."]).
std::string WktName(std::string_view wkt);

// base, or base with "_2", "_3", ... appended, whichever first differs from
// every name in taken (ASCII letters without regard to case). The rule by
// which a style or text column never takes the name of a real column.
std::string UniqueName(const std::string& base, const std::vector<std::string>& taken);

// ASCII case-insensitive equality.
bool SameName(std::string_view a, std::string_view b);

} // namespace formats

#endif
