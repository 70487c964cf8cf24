// From a CoordSys clause to a PROJ CRS. The geographic base is the EPSG CRS
// of the table's datum where it has one (so that the result can be named),
// else a CRS made of the ellipsoid and prime meridian. The format's datum
// shift is carried as a BoundCRS to WGS 84, so transformations use the
// format's own parameters and need no grid files. The two rules readers get
// wrong are kept by construction: false easting and northing are passed in
// the clause's unit, and longitudes are relative to the datum's prime
// meridian, as PROJ's conversions count them.
#include "crs/build.h"
#include "crs/text.h"

#include <proj_experimental.h>

#include <cmath>
#include <string>

namespace mifdriver::crs::detail {

namespace {

// Ellipsoids match only on exactly equal semi-major axis and inverse flattening. Names are not
// compared, so two table rows with the same numbers count as one ellipsoid.
bool same_ellipsoid(const EllipsoidRow& a, const EllipsoidRow& b) {
    return a.a == b.a && a.rf == b.rf;
}

// The row whose numbers a 999/9999 clause repeats, when they point at a
// single EPSG datum; nullptr otherwise.
const DatumRow* recognise(const EllipsoidRow& ellipsoid, const double* shift, double pm) {
    // Scans the whole datum table. A row qualifies only when its ellipsoid, prime meridian and all
    // seven shift numbers equal the clause's exactly, with no tolerance.
    size_t count = 0;
    const DatumRow* rows = datum_rows(count);
    const DatumRow* found = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const DatumRow& r = rows[i];
        const EllipsoidRow* e = find_ellipsoid(r.ellipsoid);
        if (!e || !same_ellipsoid(*e, ellipsoid) || r.prime_meridian != pm) continue;
        const double row_shift[7] = {r.dx, r.dy, r.dz, r.rx, r.ry, r.rz, r.ppm};
        bool same = true;
        for (int k = 0; k < 7; ++k) same = same && row_shift[k] == shift[k];
        // The Web Mercator row is skipped, so a clause that repeats its numbers is never sent to
        // the sphere-only datum and its projection restriction in build_crs.
        if (!same || r.number == kDatumWebMercator) continue;
        // WGS 84's numbers are WGS 84, whatever other datum shares them.
        if (r.number == kDatumWgs84) return &r;
        // Two qualifying rows with different EPSG codes make the match ambiguous, so no row is
        // chosen. Rows that share the first row's code just confirm it.
        if (found && found->epsg != r.epsg) return nullptr;
        if (!found) found = &r;
    }
    // A match without an EPSG code is dropped, since the row is only wanted to name the base CRS
    // from the EPSG database.
    return found && found->epsg ? found : nullptr;
}

// Lets the error show the ellipsoid number as the clause gave it, e.g. 23.5 rather than the
// truncated 23.
std::string ellipsoid_number_text(double v) {
    return format_number(v);
}

} // namespace

Result<Geodetic> resolve_datum(const CoordSys& cs) {
    Geodetic g;
    // A clause without Projection, or with datum 0, is taken as WGS 84.
    int number = cs.projection == 0 || cs.datum == 0 ? kDatumWgs84 : cs.datum;
    if (number == kDatumShift || number == kDatumHelmert) {
        const std::vector<double>& p = cs.datum_params;
        // 999 needs the ellipsoid plus dx, dy, dz. 9999 needs the ellipsoid plus all seven Helmert
        // numbers, and may add a prime meridian as a ninth.
        size_t need = number == kDatumShift ? 4 : 8;
        if (p.size() < need)
            return Error("CoordSys: datum " + std::to_string(number) + " takes " +
                         std::to_string(need) + " numbers before the unit, the clause gives " +
                         std::to_string(p.size()));
        // The cast truncates, so 23.5 would find row 23. The floor test right after rejects such a
        // fractional number even when the truncated row exists.
        g.ellipsoid = find_ellipsoid(static_cast<int>(p[0]));
        if (!g.ellipsoid || p[0] != std::floor(p[0]))
            return Error("CoordSys: ellipsoid " + ellipsoid_number_text(p[0]) +
                         " is not in the format's table");
        // Numbers after the ellipsoid fill shift in order, up to seven. For 999 only dx, dy, dz
        // are set and the rotations and scale stay 0, which make_bound later reads as a
        // translation-only shift.
        for (size_t k = 1; k < p.size() && k <= 7; ++k) g.shift[k - 1] = p[k];
        if (p.size() > 8) g.prime_meridian = p[8];
        // A recognised row gives the datum its table name and EPSG code. Otherwise a name is made
        // up, e.g. "datum 999 on " followed by the ellipsoid's name.
        g.row = recognise(*g.ellipsoid, g.shift, g.prime_meridian);
        g.name =
            g.row ? g.row->name : "datum " + std::to_string(number) + " on " + g.ellipsoid->name;
    } else {
        g.row = find_datum(number);
        if (!g.row)
            return Error("CoordSys: datum " + std::to_string(number) +
                         " is not in the format's table");
        // For a table datum the shift and prime meridian come from the row, so the clause's
        // datum_params are not read.
        g.ellipsoid = find_ellipsoid(g.row->ellipsoid);
        const DatumRow& r = *g.row;
        const double shift[7] = {r.dx, r.dy, r.dz, r.rx, r.ry, r.rz, r.ppm};
        std::copy(shift, shift + 7, g.shift);
        g.prime_meridian = r.prime_meridian;
        g.name = r.name;
    }
    // Both the WGS 84 row and the Web Mercator row count as WGS 84, so build_crs carries no shift
    // for either and clones the CRS instead of binding it.
    g.wgs84 = g.row && (g.row->number == kDatumWgs84 || g.row->number == kDatumWebMercator);
    return g;
}

Pj lonlat_degrees(Context& ctx, const PJ* geographic) {
    PJ_CONTEXT* c = ctx.get();
    Pj cs(proj_crs_get_coordinate_system(c, geographic));
    // factor is the first axis's conversion to radians. It stays 0 when the coordinate system
    // can't be read, which then forces the unit change below.
    double factor = 0;
    if (cs)
        proj_cs_get_axis_info(c, cs.get(), 0, nullptr, nullptr, nullptr, &factor, nullptr, nullptr,
                              nullptr);
    Pj degrees;
    // Only a CRS whose angular unit differs from the degree is rewritten to degrees (EPSG 9122).
    // The tolerance absorbs rounding in the stored factor.
    if (std::fabs(factor - kDegree) > 1e-15)
        degrees.reset(
            proj_crs_alter_cs_angular_unit(c, geographic, "degree", kDegree, "EPSG", "9122"));
    // Normalising for visualisation puts longitude first, so an EPSG geographic CRS defined
    // latitude-first, such as 4326, comes out as lon/lat.
    return Pj(proj_normalize_for_visualization(c, degrees ? degrees.get() : geographic));
}

namespace {

Pj make_base(Context& ctx, const Geodetic& g) {
    PJ_CONTEXT* c = ctx.get();
    // A datum with an EPSG code takes that code's CRS from the database, which keeps the result
    // identifiable. The table's ellipsoid and prime meridian are then not used here.
    if (g.row && g.row->epsg)
        return Pj(proj_create_from_database(c, "EPSG", std::to_string(g.row->epsg).c_str(),
                                            PJ_CATEGORY_CRS, 0, nullptr));
    // Otherwise the CRS is built from the tables: longitude-latitude axes in degrees, the
    // ellipsoid's a and inverse flattening, and the prime meridian in degrees from Greenwich.
    Pj cs(proj_create_ellipsoidal_2D_cs(c, PJ_ELLPS2D_LONGITUDE_LATITUDE, "degree", kDegree));
    const char* pm_name = g.prime_meridian == 0 ? "Greenwich" : "Reference meridian";
    std::string datum = std::string("Unknown based on ") + g.ellipsoid->name + " ellipsoid";
    return Pj(proj_create_geographic_crs(c, g.name.c_str(), datum.c_str(), g.ellipsoid->name,
                                         g.ellipsoid->a, g.ellipsoid->rf, pm_name, g.prime_meridian,
                                         "degree", kDegree, cs.get()));
}

// The BoundCRS of `crs` to WGS 84 by the datum's own parameters.
Pj make_bound(Context& ctx, const PJ* crs, const PJ* base, const Geodetic& g) {
    PJ_CONTEXT* c = ctx.get();
    Pj wgs84(proj_create_from_database(c, "EPSG", "4326", PJ_CATEGORY_CRS, 0, nullptr));
    bool helmert = false;
    // Any nonzero rotation or scale picks the seven-parameter method. With all four at zero, the
    // three translations suffice.
    for (int k = 3; k < 7; ++k) helmert = helmert || g.shift[k] != 0;
    // The rotations are given in arc-seconds with their conversion to radians, and the scale in
    // parts per million, so PROJ receives the clause's numbers unchanged.
    PJ_PARAM_DESCRIPTION params[7] = {
        {"X-axis translation", "EPSG", "8605", g.shift[0], "metre", 1.0, PJ_UT_LINEAR},
        {"Y-axis translation", "EPSG", "8606", g.shift[1], "metre", 1.0, PJ_UT_LINEAR},
        {"Z-axis translation", "EPSG", "8607", g.shift[2], "metre", 1.0, PJ_UT_LINEAR},
        {"X-axis rotation", "EPSG", "8608", g.shift[3], "arc-second", kDegree / 3600,
         PJ_UT_ANGULAR},
        {"Y-axis rotation", "EPSG", "8609", g.shift[4], "arc-second", kDegree / 3600,
         PJ_UT_ANGULAR},
        {"Z-axis rotation", "EPSG", "8610", g.shift[5], "arc-second", kDegree / 3600,
         PJ_UT_ANGULAR},
        {"Scale difference", "EPSG", "8611", g.shift[6], "parts per million", 1e-6, PJ_UT_SCALE},
    };
    std::string name = g.name + " to WGS 84 (format parameters)";
    // The transformation runs from the geographic base, not the projected CRS, to WGS 84. With the
    // translation method only the first three parameters are passed, and -1 leaves its accuracy
    // unknown.
    Pj transformation(proj_create_transformation(
        c, name.c_str(), nullptr, nullptr, const_cast<PJ*>(base), wgs84.get(), nullptr,
        helmert ? "Coordinate Frame rotation (geog2D domain)"
                : "Geocentric translations (geog2D domain)",
        "EPSG", helmert ? "9607" : "9603", helmert ? 7 : 3, params, -1));
    if (!transformation) return nullptr;
    // The BoundCRS wraps the full CRS (projected or lon/lat) and carries the transformation. A
    // null here, like a failed transformation above, is reported by build_crs.
    return Pj(proj_crs_create_bound_crs(c, crs, wgs84.get(), transformation.get()));
}

// Each entry of row.params is an index into names. For a row with roles 0, 1, 6 the text is
// "origin longitude, origin latitude, false easting". Used only to explain a wrong parameter
// count.
std::string param_names(const ProjectionRow& row) {
    static const char* const names[] = {
        "origin longitude",    "origin latitude", "standard parallel 1",
        "standard parallel 2", "azimuth",         "scale factor",
        "false easting",       "false northing",  "range"};
    std::string out;
    for (int i = 0; i < row.count; ++i)
        out += (i ? ", " : "") + std::string(names[static_cast<int>(row.params[i])]);
    return out;
}

Result<Pj> make_conversion(Context& ctx, const CoordSys& cs, const ProjectionRow& row,
                           const UnitRow& unit, bool web_mercator) {
    // v is indexed by role, not by position in the clause: v[row.params[i]] receives the i-th
    // clause number, and roles the row lacks stay 0. For example, a row listing roles 0, 1, 5, 6,
    // 7 sends the clause's third number to v[5], the scale factor.
    double v[9] = {};
    bool have[9] = {};
    for (int i = 0; i < row.count; ++i) {
        v[static_cast<int>(row.params[i])] = cs.params[i];
        have[static_cast<int>(row.params[i])] = true;
    }
    (void)have;
    const double lon = v[0], lat = v[1], sp1 = v[2], sp2 = v[3], az = v[4], k = v[5], fe = v[6],
                 fn = v[7];
    PJ_CONTEXT* c = ctx.get();
    const char* deg = "degree";
    // Linear values such as false easting go to PROJ in the clause's unit, together with that
    // unit's size in metres, so no conversion to metres happens here.
    const char* lu = unit.proj_name;
    const double lf = unit.metres;
    PJ* out = nullptr;
    switch (row.type) {
    case 2:
        out = proj_create_conversion_lambert_cylindrical_equal_area(c, sp1, lon, 0, 0, deg, kDegree,
                                                                    lu, lf);
        break;
    case 3:
        out = proj_create_conversion_lambert_conic_conformal_2sp(c, lat, lon, sp1, sp2, fe, fn, deg,
                                                                 kDegree, lu, lf);
        break;
    case 4:
        out = proj_create_conversion_lambert_azimuthal_equal_area(c, lat, lon, 0, 0, deg, kDegree,
                                                                  lu, lf);
        break;
    case 5:
        out = proj_create_conversion_azimuthal_equidistant(c, lat, lon, 0, 0, deg, kDegree, lu, lf);
        break;
    case 6:
        out = proj_create_conversion_equidistant_conic(c, lat, lon, sp1, sp2, fe, fn, deg, kDegree,
                                                       lu, lf);
        break;
    case 7:
        // The format gives no rectified grid angle: the grid follows the initial line.
        out = proj_create_conversion_hotine_oblique_mercator_variant_a(c, lat, lon, az, az, k, fe,
                                                                       fn, deg, kDegree, lu, lf);
        break;
    // The three transverse Mercator types share one PROJ method. They differ only in how
    // default_bounds computes their Bounds.
    case 8:
    case 24:
    case 34:
        out = proj_create_conversion_transverse_mercator(c, lat, lon, k, fe, fn, deg, kDegree, lu,
                                                         lf);
        break;
    case 9:
        out = proj_create_conversion_albers_equal_area(c, lat, lon, sp1, sp2, fe, fn, deg, kDegree,
                                                       lu, lf);
        break;
    case 10:
        // The Web Mercator datum gets the pseudo Mercator method. Other datums get the ellipsoidal
        // Mercator with its natural origin on the equator at scale 1.
        out = web_mercator ? proj_create_conversion_popular_visualisation_pseudo_mercator(
                                 c, 0, lon, 0, 0, deg, kDegree, lu, lf)
                           : proj_create_conversion_mercator_variant_a(c, 0, lon, 1, 0, 0, deg,
                                                                       kDegree, lu, lf);
        break;
    case 11:
        out = proj_create_conversion_miller_cylindrical(c, lon, 0, 0, deg, kDegree, lu, lf);
        break;
    case 12:
        out = proj_create_conversion_robinson(c, lon, 0, 0, deg, kDegree, lu, lf);
        break;
    case 13:
        out = proj_create_conversion_mollweide(c, lon, 0, 0, deg, kDegree, lu, lf);
        break;
    case 14:
        out = proj_create_conversion_eckert_iv(c, lon, 0, 0, deg, kDegree, lu, lf);
        break;
    case 15:
        out = proj_create_conversion_eckert_vi(c, lon, 0, 0, deg, kDegree, lu, lf);
        break;
    case 16:
        out = proj_create_conversion_sinusoidal(c, lon, 0, 0, deg, kDegree, lu, lf);
        break;
    case 17:
        out = proj_create_conversion_gall(c, lon, 0, 0, deg, kDegree, lu, lf);
        break;
    case 18:
        out = proj_create_conversion_new_zealand_mapping_grid(c, lat, lon, fe, fn, deg, kDegree, lu,
                                                              lf);
        break;
    case 19:
        out = proj_create_conversion_lambert_conic_conformal_2sp_belgium(c, lat, lon, sp1, sp2, fe,
                                                                         fn, deg, kDegree, lu, lf);
        break;
    case 20:
        // An origin latitude of exactly +90 or -90 selects polar stereographic. Any other latitude
        // selects the general stereographic method.
        out = std::fabs(lat) == 90 ? proj_create_conversion_polar_stereographic_variant_a(
                                         c, lat, lon, k, fe, fn, deg, kDegree, lu, lf)
                                   : proj_create_conversion_stereographic(c, lat, lon, k, fe, fn,
                                                                          deg, kDegree, lu, lf);
        break;
    case 25:
        // The Swiss oblique Mercator: an oblique Mercator whose initial line
        // runs east-west through the centre, at scale 1.
        out = proj_create_conversion_hotine_oblique_mercator_variant_b(c, lat, lon, 90, 90, 1, fe,
                                                                       fn, deg, kDegree, lu, lf);
        break;
    case 26:
        out = proj_create_conversion_mercator_variant_b(c, lat, lon, 0, 0, deg, kDegree, lu, lf);
        break;
    case 27:
        out = proj_create_conversion_american_polyconic(c, lat, lon, fe, fn, deg, kDegree, lu, lf);
        break;
    case 28:
        out =
            proj_create_conversion_azimuthal_equidistant(c, lat, lon, fe, fn, deg, kDegree, lu, lf);
        break;
    case 29:
        out = proj_create_conversion_lambert_azimuthal_equal_area(c, lat, lon, fe, fn, deg, kDegree,
                                                                  lu, lf);
        break;
    case 30:
        out = proj_create_conversion_cassini_soldner(c, lat, lon, fe, fn, deg, kDegree, lu, lf);
        break;
    case 31:
        out = proj_create_conversion_oblique_stereographic(c, lat, lon, k, fe, fn, deg, kDegree, lu,
                                                           lf);
        break;
    default:
        break;
    }
    // A type without a case here leaves out null and ends in this error, the same as when PROJ
    // refuses the numbers.
    if (!out)
        return proj_failure(ctx, "CoordSys: projection " + std::to_string(row.type) + " (" +
                                     row.name + ") could not be made");
    return Pj(out);
}

} // namespace

Result<BuiltCrs> build_crs(Context& ctx, const CoordSys& cs) {
    // Checks run from the clause's shape to its numbers: NonEarth and Affine clauses are refused
    // first, then an unknown or unsupported type, then a wrong parameter count, all before any
    // PROJ object is made.
    if (!cs.earth) return Error("CoordSys: a NonEarth coordinate system has no geographic CRS");
    if (cs.affine)
        return Error("CoordSys: a clause with Affine Units has no CRS in this component");
    int type = cs.type();
    const ProjectionRow* row = find_projection(type);
    if (!row)
        return Error("CoordSys: projection type " + std::to_string(type) +
                     " is not in the format's table");
    if (!row->supported)
        return Error("CoordSys: projection type " + std::to_string(type) + " (" + row->name +
                     ") has no PROJ method");
    // The count must match the table exactly. A type whose row takes five parameters rejects both
    // four and six, and the error lists the expected names.
    if (cs.params.size() != static_cast<size_t>(row->count)) {
        std::string takes = row->count == 0 ? "no parameters"
                                            : std::to_string(row->count) + " parameters (" +
                                                  param_names(*row) + ")";
        return Error("CoordSys: projection " + std::to_string(type) + " (" + row->name +
                     ") takes " + takes + "; the clause gives " + std::to_string(cs.params.size()));
    }
    Result<Geodetic> geodetic = resolve_datum(cs);
    if (!geodetic) return geodetic.error();
    BuiltCrs out;
    out.geodetic = *geodetic;
    const Geodetic& g = out.geodetic;
    // This is true only when the clause names the Web Mercator datum itself, since recognise never
    // returns that row.
    bool web_mercator = g.row && g.row->number == kDatumWebMercator;
    if (web_mercator && type != 1 && type != 10)
        return Error("CoordSys: datum 157 (WGS 84 on a sphere) is defined only with projection "
                     "1 or 10");
    PJ_CONTEXT* c = ctx.get();
    Pj base = make_base(ctx, g);
    if (!base) return proj_failure(ctx, "CoordSys: the geographic CRS of " + g.name);

    // Type 1 is longitude/latitude. horizontal and base are made by separate calls, so they are
    // two objects with the same definition.
    if (type == 1) {
        out.horizontal = lonlat_degrees(ctx, base.get());
        out.base = lonlat_degrees(ctx, base.get());
        out.geographic = true;
        out.units = "degree";
        out.name = g.name + " (longitude/latitude)";
    } else {
        const UnitRow* unit = find_unit(cs.units);
        if (!unit) return Error("CoordSys: \"" + cs.units + "\" is not a unit name of the format");
        // A unit with no size in metres is angular or unknown and cannot scale projected axes.
        if (unit->metres == 0)
            return Error("CoordSys: projection " + std::to_string(type) +
                         " needs a unit of length, not \"" + cs.units + "\"");
        Result<Pj> conversion = make_conversion(ctx, cs, *row, *unit, web_mercator);
        if (!conversion) return conversion.error();
        Pj axes(proj_create_cartesian_2D_cs(c, PJ_CART2D_EASTING_NORTHING, unit->proj_name,
                                            unit->metres));
        out.name = g.name + " / " + row->name;
        // The projected CRS is made from base before base is moved into out.base below. Reversing
        // these steps would hand PROJ an empty object.
        out.horizontal.reset(proj_create_projected_crs(c, out.name.c_str(), base.get(),
                                                       conversion->get(), axes.get()));
        out.base = std::move(base);
        out.units = unit->name;
    }
    if (!out.horizontal) return proj_failure(ctx, "CoordSys: the CRS of the clause");
    // For WGS 84, crs is a clone, so crs and horizontal own separate objects.
    if (g.wgs84) {
        out.crs.reset(proj_clone(c, out.horizontal.get()));
    } else {
        out.crs = make_bound(ctx, out.horizontal.get(), out.base.get(), g);
        if (!out.crs) return proj_failure(ctx, "CoordSys: the shift of " + g.name + " to WGS 84");
    }
    return out;
}

} // namespace mifdriver::crs::detail
