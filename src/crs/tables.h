// Internal: the format's tables of projection types, datums, ellipsoids and
// unit names, written from the format's published numbers.
#ifndef MIFDRIVER_CRS_TABLES_H
#define MIFDRIVER_CRS_TABLES_H

#include <cstddef>
#include <string_view>

namespace mifdriver::crs::detail {

// What a projection parameter means, in the format's written order.
enum class Param {
    OriginLongitude,
    OriginLatitude,
    StandardParallel1,
    StandardParallel2,
    Azimuth,
    ScaleFactor,
    FalseEasting,
    FalseNorthing,
    Range, // the polar and all-origin azimuthals' extent in degrees; not part of the CRS
};

struct ProjectionRow {
    int type;
    const char* name;
    int count;
    Param params[6];
    bool supported; // false: a known type that no PROJ method stands for
};

struct DatumRow {
    int number;
    const char* name;
    int ellipsoid;
    double dx, dy, dz;
    double rx, ry, rz; // arc-seconds, coordinate-frame convention
    double ppm;
    double prime_meridian; // degrees east of Greenwich
    int epsg;              // EPSG geographic CRS of the datum, 0 when none
};

struct EllipsoidRow {
    int number;
    const char* name;
    double a;
    double rf; // 0 for a sphere
};

struct UnitRow {
    const char* name; // as the format writes it
    double metres;    // 0 for the angular unit
    const char* proj_name;
};

// The rows in number order; lookups return nullptr for unknown numbers.
const ProjectionRow* projection_rows(std::size_t& count);
const DatumRow* datum_rows(std::size_t& count);
const EllipsoidRow* ellipsoid_rows(std::size_t& count);
const UnitRow* unit_rows(std::size_t& count);
const ProjectionRow* find_projection(int type);
const DatumRow* find_datum(int number);
const EllipsoidRow* find_ellipsoid(int number);
// Compared without regard to case.
const UnitRow* find_unit(std::string_view name);

// The datum numbers that take explicit parameters.
constexpr int kDatumShift = 999;
constexpr int kDatumHelmert = 9999;
// The datum of Web Mercator: WGS 84 projected on its semi-major axis sphere.
constexpr int kDatumWebMercator = 157;
constexpr int kDatumWgs84 = 104;

} // namespace mifdriver::crs::detail

#endif
