// PROJ used directly by the tests, as the yardstick the component is held to.
#ifndef MIFDRIVER_TESTS_PROJ_CHECK_H
#define MIFDRIVER_TESTS_PROJ_CHECK_H

#include <proj.h>
#include <proj_experimental.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace proj_check {

struct Free {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Pj = std::unique_ptr<PJ, Free>;

// One context for the calling thread.
inline PJ_CONTEXT* ctx() {
    struct Holder {
        PJ_CONTEXT* c = proj_context_create();
        ~Holder() { proj_context_destroy(c); }
    };
    thread_local Holder holder;
    return holder.c;
}

inline Pj make(const std::string& text) {
    return Pj(proj_create(ctx(), text.c_str()));
}

// The horizontal CRS without a shift (the source of a BoundCRS).
inline Pj without_shift(const PJ* crs) {
    if (proj_get_type(crs) == PJ_TYPE_BOUND_CRS) return Pj(proj_get_source_crs(ctx(), crs));
    return Pj(proj_clone(ctx(), crs));
}

// The geographic CRS of a CRS in degrees, longitude first.
inline Pj lonlat_of(const PJ* crs) {
    Pj geodetic(proj_crs_get_geodetic_crs(ctx(), crs));
    Pj degrees(proj_crs_alter_cs_angular_unit(ctx(), geodetic.get(), "degree", 0.017453292519943295,
                                              "EPSG", "9122"));
    return Pj(proj_normalize_for_visualization(ctx(), degrees.get()));
}

// The conversion of a projected CRS from its own geographic CRS: longitude
// and latitude in degrees (from the datum's prime meridian) in, easting and
// northing out.
inline Pj projection_of(const PJ* projected) {
    Pj lonlat = lonlat_of(projected);
    Pj op(proj_create_crs_to_crs_from_pj(ctx(), lonlat.get(), projected, nullptr, nullptr));
    return Pj(op ? proj_normalize_for_visualization(ctx(), op.get()) : nullptr);
}

struct XY {
    double x, y;
};

inline XY forward(PJ* op, double lon, double lat) {
    PJ_COORD r = proj_trans(op, PJ_FWD, proj_coord(lon, lat, 0, 0));
    return {r.xy.x, r.xy.y};
}

} // namespace proj_check

#endif
