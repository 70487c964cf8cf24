// The Bounds the format writes by default for a coordinate system.
//
// For the transverse Mercator types the format's rule is known from the
// files it writes: the x range reaches 60 degrees of longitude either side of
// the central meridian along the equator, and the y range a meridian
// quadrant either side of the false northing, both at the scale factor. For
// type 8 (and the KKJ type) the x distance comes from the classic truncated
// series (three terms of A = cos(lat)·dlon), which is how the format computes
// that type; for the extended type 34 it is the exact projection. Longitude/
// latitude takes the whole globe. Other types have no rule known here: their
// Bounds are the projected extent of the EPSG area of use where the CRS has
// an EPSG code, else of the 120-degree square around the origin.
#include "crs/build.h"
#include "crs/crs_access.h"
#include "crs/identify.h"

#include <proj_experimental.h>

#include <algorithm>
#include <cmath>

namespace mifdriver::crs {

using namespace detail;

namespace {

struct Extent {
    double min_x = HUGE_VAL, min_y = HUGE_VAL, max_x = -HUGE_VAL, max_y = -HUGE_VAL;
    void add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e15 || std::fabs(y) > 1e15)
            return;
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    }
    bool empty() const { return min_x > max_x; }
};

// The projected extent of a lon/lat box sampled on a 41 x 41 grid.
Extent sample(PJ* conversion, double west, double south, double east, double north) {
    Extent e;
    const int steps = 40;
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps; ++j) {
            double lon = west + (east - west) * i / steps;
            double lat = south + (north - south) * j / steps;
            PJ_COORD r = proj_trans(conversion, PJ_FWD, proj_coord(lon, lat, 0, 0));
            e.add(r.xy.x, r.xy.y);
        }
    return e;
}

} // namespace

Result<Bounds> default_bounds(const CoordSys& cs) {
    try {
        if (!cs.earth) return Error("NonEarth Bounds come from the data");
        if (cs.type() == 1) return Bounds{-180, -90, 180, 90};
        Context& ctx = thread_context();
        Result<BuiltCrs> built = build_crs(ctx, cs);
        if (!built) return built.error();
        PJ_CONTEXT* c = ctx.get();
        Pj lonlat = lonlat_degrees(ctx, built->base.get());
        Pj altered(proj_crs_alter_geodetic_crs(c, built->horizontal.get(), lonlat.get()));
        Pj conversion(altered ? proj_crs_get_coordoperation(c, altered.get()) : nullptr);
        if (!conversion) return proj_failure(ctx, "the projection of the clause");
        const UnitRow* unit = find_unit(cs.units);
        const int type = cs.type();
        if (type == 8 || type == 24 || type == 34) {
            const double lon0 = cs.params[0], k = cs.params[2], fe = cs.params[3],
                         fn = cs.params[4];
            PJ_COORD pole = proj_trans(conversion.get(), PJ_FWD, proj_coord(lon0, 90, 0, 0));
            double half_y = pole.xy.y - fn;
            double half_x = 0;
            if (type == 34) {
                PJ_COORD r = proj_trans(conversion.get(), PJ_FWD, proj_coord(lon0 + 60, 0, 0, 0));
                half_x = r.xy.x - fe;
            } else {
                const EllipsoidRow* e = built->geodetic.ellipsoid;
                Pj ellipsoid(proj_get_ellipsoid(c, built->horizontal.get()));
                double a = e->a, b = 0, rf = e->rf;
                int computed = 0;
                if (ellipsoid)
                    proj_ellipsoid_get_parameters(c, ellipsoid.get(), &a, &b, &computed, &rf);
                double f = rf == 0 ? 0 : 1 / rf;
                double e2 = f * (2 - f), ep2 = e2 / (1 - e2);
                double A = 60 * kDegree;
                double series = A + (1 + ep2) * std::pow(A, 3) / 6 +
                                (5 + 72 * ep2 - 58 * ep2) * std::pow(A, 5) / 120;
                half_x = k * a * series / unit->metres;
            }
            if (!std::isfinite(half_x) || !std::isfinite(half_y))
                return Error("no Bounds for the clause's projection");
            return Bounds{fe - half_x, fn - half_y, fe + half_x, fn + half_y};
        }
        Extent e;
        Pj area_crs;
        if (int code = identify_epsg(ctx, built->horizontal.get())) {
            Pj named(proj_create_from_database(c, "EPSG", std::to_string(code).c_str(),
                                               PJ_CATEGORY_CRS, 0, nullptr));
            double w = 0, s = 0, east = 0, n = 0;
            if (named && proj_get_area_of_use(c, named.get(), &w, &s, &east, &n, nullptr)) {
                double pm = built->geodetic.prime_meridian;
                if (east < w) east += 360;
                e = sample(conversion.get(), w - pm, s, east - pm, n);
            }
        }
        if (e.empty()) {
            double lon0 = cs.params.empty() ? 0 : cs.params[0];
            double lat0 = cs.params.size() > 1 ? cs.params[1] : 0;
            e = sample(conversion.get(), lon0 - 60, std::max(-89.0, lat0 - 60), lon0 + 60,
                       std::min(89.0, lat0 + 60));
        }
        ctx.take_error();
        if (e.empty()) return Error("no Bounds for the clause's projection");
        return Bounds{e.min_x, e.min_y, e.max_x, e.max_y};
    } catch (const std::exception& e) {
        return Error(std::string("internal error: ") + e.what());
    }
}

} // namespace mifdriver::crs
