// The coordinate-system component, a library of its own (mifdriver::crs)
// beside the dependency-free core: the CoordSys clause of a MIF header read
// and written with its numbers as read; its meaning as a CRS through PROJ,
// with the EPSG code found by comparing with PROJ's database; the clause to
// write for any CRS; and transformations of whole arrays of points.
//
// Everything is a value: nothing here holds PROJ objects across calls except
// a Transformer, which owns its own PROJ context. Functions may be called
// from any thread; a Transformer is used by one thread at a time. Nothing is
// thrown across this API.
#ifndef MIFDRIVER_CRS_H
#define MIFDRIVER_CRS_H

#include "mifdriver/result.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#define MIFDRIVER_CRS_API __attribute__((visibility("default")))

namespace mifdriver::crs {

// The two corners of a Bounds clause, first and second as written.
struct Bounds {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// "Affine Units unit, A, B, C, D, E, F": x' = A·x + B·y + C, y' = D·x + E·y + F.
struct Affine {
    std::string units;
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
};

// A CoordSys clause as read: every number is kept as it stood.
struct CoordSys {
    bool earth = true;
    // The projection type as written, a +1000/+2000/+3000 modifier included;
    // 0 for an Earth clause without Projection (read as longitude/latitude).
    int projection = 0;
    // The datum number; 0 when none was written (read as WGS 84).
    int datum = 0;
    // The numbers of datum 999 (ellipsoid, dx, dy, dz) or 9999 (ellipsoid, dx,
    // dy, dz, rx, ry, rz in arc-seconds, scale in ppm, prime meridian in degrees,
    // the last optional); rotations count as a coordinate-frame rotation.
    std::vector<double> datum_params;
    // Earth: the unit after the datum, empty when none; NonEarth: the Units.
    std::string units;
    // The projection parameters in their written order (see projection_info).
    std::vector<double> params;
    std::optional<Affine> affine;
    std::optional<Bounds> bounds;

    // The projection type without its modifier; 1 when no Projection was written.
    int type() const {
        int t = projection % 1000;
        return projection == 0 ? 1 : t;
    }
};

// Equal field by field, numbers compared exactly.
MIFDRIVER_CRS_API bool operator==(const CoordSys& a, const CoordSys& b);
inline bool operator!=(const CoordSys& a, const CoordSys& b) {
    return !(a == b);
}

// Reads a clause, with or without its leading "CoordSys": any letter case,
// line breaks anywhere, decimals wherever a number stands ("104.0" for a datum),
// a blank between a sign and its number, an optional comma before any item,
// and Projection, Affine and Bounds in any order. On failure the Error names
// the word at fault, with its line and column in the text.
MIFDRIVER_CRS_API Result<CoordSys> parse_coordsys(std::string_view text);

// The clause in one canonical line starting with "CoordSys", numbers in their
// shortest exact form; Bounds are left out when with_bounds is false or absent.
MIFDRIVER_CRS_API std::string format_coordsys(const CoordSys& cs, bool with_bounds = true);

// True for an Earth clause in longitude/latitude (projection type 1 or none).
MIFDRIVER_CRS_API bool is_lonlat(const CoordSys& cs);

// True when the extent could hold longitudes and latitudes in degrees
// (x within -360..360, y within -90..90), for files without a CoordSys.
MIFDRIVER_CRS_API bool could_be_degrees(double min_x, double min_y, double max_x, double max_y);

// One projection type of the format's table.
struct ProjectionInfo {
    int type = 0;
    std::string name;
    // The names of its parameters in written order ("origin longitude", ...).
    std::vector<std::string> params;
    // False for types the table knows but no PROJ method stands for.
    bool supported = true;
};

// One datum of the format's table: a number, its ellipsoid and its shift to
// WGS 84 (a coordinate-frame rotation; only translations for most).
struct DatumInfo {
    int number = 0;
    std::string name;
    int ellipsoid = 0;
    double shift[3] = {0, 0, 0};    // metres
    double rotation[3] = {0, 0, 0}; // arc-seconds, coordinate frame
    double scale_ppm = 0;
    double prime_meridian = 0; // degrees east of Greenwich
    int epsg_geographic = 0;   // the EPSG geographic CRS of the datum, 0 when none
};

// One ellipsoid of the format's table; inverse_flattening is 0 for a sphere.
struct EllipsoidInfo {
    int number = 0;
    std::string name;
    double semi_major = 0;
    double inverse_flattening = 0;
};

// One unit name of the format; metres is 0 for "degree".
struct UnitInfo {
    std::string name;
    double metres = 0;
};

// The table entry for a projection type (modifier ignored), or nullopt.
MIFDRIVER_CRS_API std::optional<ProjectionInfo> projection_info(int type);
// The datum of that number, or nullopt (999 and 9999 are not table rows).
MIFDRIVER_CRS_API std::optional<DatumInfo> datum_info(int number);
// The ellipsoid of that number, or nullopt.
MIFDRIVER_CRS_API std::optional<EllipsoidInfo> ellipsoid_info(int number);
// The unit of that name, compared without regard to case, or nullopt.
MIFDRIVER_CRS_API std::optional<UnitInfo> unit_info(std::string_view name);
// Every row of each table, in number order (units in the format's order).
MIFDRIVER_CRS_API std::vector<ProjectionInfo> projections();
MIFDRIVER_CRS_API std::vector<DatumInfo> datums();
MIFDRIVER_CRS_API std::vector<EllipsoidInfo> ellipsoids();
MIFDRIVER_CRS_API std::vector<UnitInfo> units();

// A coordinate reference system, held as its PROJ definition together with
// what a tool shows of it. Copies are cheap to make and independent.
class MIFDRIVER_CRS_API Crs {
  public:
    // The CRS of an Earth clause; an Error for NonEarth (no CRS: see
    // nonearth_wkt), for unknown numbers, and for missing parameters. Datums
    // defined by shift parameters carry them (towgs84), so transformations use
    // them whatever grid files the machine has.
    static Result<Crs> from_coordsys(const CoordSys& cs);
    // A CRS given by a user: "EPSG:n", an OGC URN, a PROJ string, WKT,
    // PROJJSON, or a CoordSys clause.
    static Result<Crs> from_user(std::string_view text);

    // The name: the EPSG name when one matches, else one made of the parts.
    const std::string& name() const { return m_Name; }
    // The EPSG code of an equivalent CRS in PROJ's database, if one matches.
    std::optional<int> epsg() const { return m_nEpsg; }
    // True for a geographic (longitude/latitude) CRS.
    bool is_geographic() const { return m_bGeographic; }
    // The unit of the coordinates: a format name ("m", "survey ft",
    // "degree") where one fits, else PROJ's name.
    const std::string& units() const { return m_Units; }
    // The PROJ string; empty when PROJ cannot write one.
    const std::string& proj() const { return m_Proj; }
    // WKT2 (2019), with the shift to WGS 84 when the CRS carries one.
    const std::string& wkt() const { return m_Wkt; }
    // WKT1 in the ESRI dialect, for .prj files; an Error when PROJ cannot write it.
    Result<std::string> wkt1_esri() const;
    // The full definition a Transformer rebuilds the CRS from.
    const std::string& definition() const { return m_Definition; }

  private:
    friend struct CrsAccess;
    std::string m_Definition;
    std::string m_Name;
    std::optional<int> m_nEpsg;
    bool m_bGeographic = false;
    std::string m_Units;
    std::string m_Proj;
    std::string m_Wkt;
};

// The clause to write for a CRS: the datum number where the table has one,
// else 999/9999 with explicit parameters; the shortest clause that reads back
// to the same CRS. No Bounds (see default_bounds). An Error when the format
// has no projection type, ellipsoid or unit for it.
MIFDRIVER_CRS_API Result<CoordSys> to_coordsys(const Crs& crs);
// The clause to write for a CRS given as in Crs::from_user; a CoordSys clause
// is returned as given (without Bounds), NonEarth included.
MIFDRIVER_CRS_API Result<CoordSys> coordsys_from_user(std::string_view text);

// The Bounds the format writes by default for the clause's system; an Error
// for NonEarth (whose Bounds come from the data) and for clauses with no CRS.
MIFDRIVER_CRS_API Result<Bounds> default_bounds(const CoordSys& cs);

// What a tool shows of a clause. For NonEarth: earth false, no EPSG code, the
// clause's units, and wkt holding an engineering CRS in those units.
struct Description {
    bool earth = true;
    std::string name;
    std::optional<int> epsg;
    std::string units;
    bool geographic = false;
    std::string proj;
    std::string wkt;
};
MIFDRIVER_CRS_API Result<Description> describe(const CoordSys& cs);

// WKT2 of an engineering (local) CRS whose two axes are in the NonEarth unit;
// an Error for a unit the format does not know or that is not a length.
MIFDRIVER_CRS_API Result<std::string> nonearth_wkt(std::string_view units);

// Transforms points from one CRS to another, x = longitude for geographic
// CRSs. It owns its PROJ context: use one Transformer on one thread at a time;
// distinct Transformers never share a context, so each thread may have its own.
class MIFDRIVER_CRS_API Transformer {
  public:
    // The transformation from one CRS to the other through PROJ's choice of
    // operations (a datum shift by the CRS's own parameters where it has some).
    static Result<Transformer> create(const Crs& from, const Crs& to);
    Transformer(Transformer&& other) noexcept;
    Transformer& operator=(Transformer&& other) noexcept;
    ~Transformer();

    // True when both CRSs are the same and transform() leaves points as they are.
    bool is_identity() const;
    // Transforms n points in place, given as x0, y0, x1, y1, ... Points that
    // cannot be transformed become HUGE_VAL in both coordinates; returns their count.
    std::size_t transform(double* xy, std::size_t n);
    // The same over separate arrays of x and y.
    std::size_t transform(double* x, double* y, std::size_t n);

  private:
    struct Impl;
    explicit Transformer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_pImpl;
};

} // namespace mifdriver::crs

#endif
