// Internal: from a CoordSys clause to PROJ objects.
#ifndef MIFDRIVER_CRS_BUILD_H
#define MIFDRIVER_CRS_BUILD_H

#include "crs/proj.h"
#include "crs/tables.h"
#include "mifdriver/crs.h"

namespace mifdriver::crs::detail {

// The datum of a clause as the tables define it.
struct Geodetic {
    const DatumRow* row = nullptr; // the table's datum, named or recognised by its numbers
    const EllipsoidRow* ellipsoid = nullptr;
    double shift[7] = {}; // dx, dy, dz (m), rx, ry, rz (arc-seconds, coordinate frame), ppm
    double prime_meridian = 0;
    bool wgs84 = false; // WGS 84 itself: no shift to carry
    std::string name;
};

// The datum of an Earth clause: a table row, or the 999/9999 numbers.
Result<Geodetic> resolve_datum(const CoordSys& cs);

struct BuiltCrs {
    Pj crs;        // what transforms: a BoundCRS when the datum carries a shift
    Pj horizontal; // the CRS without its shift: what is named and identified
    Pj base;       // its geographic CRS
    std::string name;
    std::string units; // the format's unit name; "degree" when geographic
    bool geographic = false;
    Geodetic geodetic;
};

// The CRS of an Earth clause; Errors name the number at fault.
Result<BuiltCrs> build_crs(Context& ctx, const CoordSys& cs);

// A geographic CRS in degrees with longitude first, on the datum of `crs`.
Pj lonlat_degrees(Context& ctx, const PJ* geographic);

} // namespace mifdriver::crs::detail

#endif
