// Naming a CRS by its EPSG code: the candidates come from PROJ's database,
// and a candidate counts only when it is the same CRS in numbers. PROJ's own
// identification misses equivalent forms of one projection (Lambert conic
// with two parallels against one parallel and a scale factor, polar
// stereographic by scale against by standard parallel, the two Mercator
// variants) and, on a datum without a name, offers CRSs of other datums with
// the same ellipsoid. So each candidate is checked here: the same datum (or,
// for a datum without an EPSG code, the same ellipsoid and prime meridian),
// the same unit and axes, and the same projected coordinates within a
// millimetre at points around the projection's origin. When PROJ offers no
// candidate that passes, the database's projected CRSs of the same method
// family whose area of use lies near the projection are checked the same way.
#include "crs/identify.h"
#include "crs/build.h"

#include <proj_experimental.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace mifdriver::crs::detail {

namespace {

struct Geometry {
    double a = 0, rf = 0, pm = 0;
};

Geometry geometry_of(Context& ctx, const PJ* crs) {
    Geometry out;
    Pj ellipsoid(proj_get_ellipsoid(ctx.get(), crs));
    if (ellipsoid) {
        double b = 0;
        int computed = 0;
        proj_ellipsoid_get_parameters(ctx.get(), ellipsoid.get(), &out.a, &b, &computed, &out.rf);
    }
    Pj pm(proj_get_prime_meridian(ctx.get(), crs));
    if (pm) {
        double factor = 0;
        proj_prime_meridian_get_parameters(ctx.get(), pm.get(), &out.pm, &factor, nullptr);
        out.pm *= factor / kDegree;
    }
    return out;
}

bool same_geometry(const Geometry& x, const Geometry& y) {
    return std::fabs(x.a - y.a) < 1e-4 && std::fabs(x.rf - y.rf) < 1e-7 * std::max(1.0, x.rf) &&
           std::fabs(x.pm - y.pm) < 1e-8;
}

// The unit factor of a projected CRS's two axes, 0 unless they share one.
// Directions are left to the comparison of coordinates: polar CRSs name
// both axes "south" and still count easting and northing.
double axes_unit(Context& ctx, const PJ* crs) {
    Pj cs(proj_crs_get_coordinate_system(ctx.get(), crs));
    if (!cs || proj_cs_get_axis_count(ctx.get(), cs.get()) != 2) return 0;
    double factor[2] = {};
    for (int i = 0; i < 2; ++i)
        proj_cs_get_axis_info(ctx.get(), cs.get(), i, nullptr, nullptr, nullptr, &factor[i],
                              nullptr, nullptr, nullptr);
    return factor[0] == factor[1] ? factor[0] : 0;
}

// The projected CRS on a longitude-first, degree version of its own base, and
// the conversion from that base: degrees in, easting and northing in the
// CRS's units out.
Pj degree_conversion(Context& ctx, const PJ* projected) {
    Pj base(proj_crs_get_geodetic_crs(ctx.get(), projected));
    if (!base) return nullptr;
    Pj lonlat = lonlat_degrees(ctx, base.get());
    Pj east_north(proj_normalize_for_visualization(ctx.get(), projected));
    if (!lonlat || !east_north) return nullptr;
    Pj altered(proj_crs_alter_geodetic_crs(ctx.get(), east_north.get(), lonlat.get()));
    if (!altered) return nullptr;
    return Pj(proj_crs_get_coordoperation(ctx.get(), altered.get()));
}

// The origin of a conversion in degrees, from its parameters.
void conversion_origin(Context& ctx, const PJ* conversion, double& lon, double& lat) {
    lon = lat = 0;
    bool polar_b = false;
    const char* method = nullptr;
    proj_coordoperation_get_method_info(ctx.get(), conversion, &method, nullptr, nullptr);
    if (method && std::strstr(method, "Polar Stereographic (variant B)")) polar_b = true;
    int n = proj_coordoperation_get_param_count(ctx.get(), conversion);
    for (int i = 0; i < n; ++i) {
        const char* code = nullptr;
        double value = 0, factor = 0;
        proj_coordoperation_get_param(ctx.get(), conversion, i, nullptr, nullptr, &code, &value,
                                      nullptr, &factor, nullptr, nullptr, nullptr, nullptr);
        if (!code) continue;
        int c = std::atoi(code);
        double degrees = value * factor / kDegree;
        if (c == 8802 || c == 8822 || c == 8812 || c == 8833) lon = degrees;
        if (c == 8801 || c == 8821 || c == 8811) lat = degrees;
        if (c == 8832 && polar_b) lat = degrees < 0 ? -90 : 90;
    }
}

struct Sample {
    double lon, lat, x, y;
};

// What a candidate must match.
struct Target {
    int datum = 0; // EPSG datum code, 0 when the datum has none
    Geometry geometry;
    double unit = 0;
    std::vector<Sample> samples;
    std::string family;
    std::vector<std::pair<double, double>> probes; // Greenwich lon/lat near the projection
};

std::string method_family(const char* method) {
    std::string m = method ? method : "";
    size_t paren = m.find(" (");
    return paren == std::string::npos ? m : m.substr(0, paren);
}

bool matches(Context& ctx, const Target& target, const PJ* candidate) {
    if (proj_get_type(candidate) != PJ_TYPE_PROJECTED_CRS || proj_is_deprecated(candidate))
        return false;
    double unit = axes_unit(ctx, candidate);
    if (unit == 0 || std::fabs(unit - target.unit) > 1e-12 * target.unit) return false;
    if (target.datum) {
        if (datum_code(ctx, candidate) != target.datum) return false;
    } else if (!same_geometry(target.geometry, geometry_of(ctx, candidate))) {
        return false;
    }
    Pj conversion = degree_conversion(ctx, candidate);
    if (!conversion) return false;
    const double tolerance = 0.001 / target.unit;
    for (const Sample& s : target.samples) {
        PJ_COORD r = proj_trans(conversion.get(), PJ_FWD, proj_coord(s.lon, s.lat, 0, 0));
        if (!std::isfinite(r.xy.x) || std::fabs(r.xy.x - s.x) > tolerance ||
            std::fabs(r.xy.y - s.y) > tolerance)
            return false;
    }
    return true;
}

struct Entry {
    int code;
    std::string family;
    double west, south, east, north;
};

// The database's projected CRSs, listed once per thread.
const std::vector<Entry>& projected_entries(Context& ctx) {
    thread_local std::vector<Entry> entries;
    thread_local bool listed = false;
    if (listed) return entries;
    listed = true;
    PROJ_CRS_LIST_PARAMETERS* params = proj_get_crs_list_parameters_create();
    PJ_TYPE types[] = {PJ_TYPE_PROJECTED_CRS};
    params->types = types;
    params->typesCount = 1;
    params->allow_deprecated = 0;
    int count = 0;
    PROJ_CRS_INFO** list = proj_get_crs_info_list_from_database(ctx.get(), "EPSG", params, &count);
    for (int i = 0; list && i < count; ++i) {
        const PROJ_CRS_INFO* info = list[i];
        if (!info->bbox_valid) continue;
        entries.push_back({std::atoi(info->code), method_family(info->projection_method_name),
                           info->west_lon_degree, info->south_lat_degree, info->east_lon_degree,
                           info->north_lat_degree});
    }
    proj_crs_info_list_destroy(list);
    proj_get_crs_list_parameters_destroy(params);
    return entries;
}

bool near(const Entry& e, double lon, double lat) {
    const double margin = 1.0;
    if (lat < e.south - margin || lat > e.north + margin) return false;
    auto wrap = [](double x) { return std::fmod(std::fmod(x + 180, 360) + 360, 360) - 180; };
    lon = wrap(lon);
    if (e.west <= e.east) return lon >= e.west - margin && lon <= e.east + margin;
    return lon >= e.west - margin || lon <= e.east + margin; // across the antimeridian
}

Result<Target> make_target(Context& ctx, const PJ* crs) {
    Target t;
    t.datum = datum_code(ctx, crs);
    t.geometry = geometry_of(ctx, crs);
    t.unit = axes_unit(ctx, crs);
    if (t.unit == 0) return Error("axes");
    Pj conversion = degree_conversion(ctx, crs);
    Pj raw(proj_crs_get_coordoperation(ctx.get(), crs));
    if (!conversion || !raw) return Error("conversion");
    const char* method = nullptr;
    proj_coordoperation_get_method_info(ctx.get(), raw.get(), &method, nullptr, nullptr);
    t.family = method_family(method);
    double lon0 = 0, lat0 = 0;
    conversion_origin(ctx, raw.get(), lon0, lat0);
    for (double dlat : {-1.0, 0.0, 1.0})
        for (double dlon : {-1.0, 0.0, 1.0}) {
            double lat = std::max(-89.5, std::min(89.5, lat0 + dlat));
            PJ_COORD r = proj_trans(conversion.get(), PJ_FWD, proj_coord(lon0 + dlon, lat, 0, 0));
            if (std::isfinite(r.xy.x) && std::isfinite(r.xy.y))
                t.samples.push_back({lon0 + dlon, lat, r.xy.x, r.xy.y});
        }
    if (t.samples.empty()) return Error("samples");
    // Where the projection is used: around its origin and up to thousands of
    // kilometres north and south of it (a false origin may lie outside the
    // area of use, as the equator does for most zones).
    PJ_COORD origin = proj_trans(conversion.get(), PJ_FWD, proj_coord(lon0, lat0, 0, 0));
    t.probes.push_back({lon0 + t.geometry.pm, lat0});
    if (std::isfinite(origin.xy.x))
        for (double dy : {-7e6, -5e6, -3e6, -1e6, 0.0, 1e6, 3e6, 5e6, 7e6})
            for (double dx : {-3e5, 0.0, 3e5}) {
                PJ_COORD q = proj_coord(origin.xy.x + dx / t.unit, origin.xy.y + dy / t.unit, 0, 0);
                PJ_COORD g = proj_trans(conversion.get(), PJ_INV, q);
                if (std::isfinite(g.lp.lam) && std::isfinite(g.lp.phi))
                    t.probes.push_back({g.lp.lam + t.geometry.pm, g.lp.phi});
            }
    return t;
}

int identify_projected(Context& ctx, const PJ* crs) {
    Result<Target> target = make_target(ctx, crs);
    if (!target) return 0;
    // PROJ's candidates, best first; equal confidence goes to the lower code.
    std::vector<std::pair<int, int>> found; // (-confidence, code)
    int* confidence = nullptr;
    PJ_OBJ_LIST* list = proj_identify(ctx.get(), crs, "EPSG", nullptr, &confidence);
    int n = list ? proj_list_get_count(list) : 0;
    for (int i = 0; i < n && i < 64; ++i) {
        Pj candidate(proj_list_get(ctx.get(), list, i));
        if (candidate && matches(ctx, *target, candidate.get()))
            found.push_back({-confidence[i], epsg_code(candidate.get())});
    }
    proj_int_list_destroy(confidence);
    proj_list_destroy(list);
    if (found.empty()) {
        int checked = 0;
        for (const Entry& e : projected_entries(ctx)) {
            if (e.family != target->family) continue;
            bool close = false;
            for (const auto& p : target->probes) close = close || near(e, p.first, p.second);
            if (!close || ++checked > 600) continue;
            Pj candidate(proj_create_from_database(
                ctx.get(), "EPSG", std::to_string(e.code).c_str(), PJ_CATEGORY_CRS, 0, nullptr));
            if (candidate && matches(ctx, *target, candidate.get())) found.push_back({0, e.code});
        }
    }
    found.erase(std::remove_if(found.begin(), found.end(), [](auto& f) { return f.second == 0; }),
                found.end());
    if (found.empty()) return 0;
    return std::min_element(found.begin(), found.end())->second;
}

// A geographic CRS is named by the EPSG geographic 2D CRS of its datum with
// the same prime meridian and angular unit (axis order aside).
int identify_geographic(Context& ctx, const PJ* crs) {
    int datum = datum_code(ctx, crs);
    if (datum == 0) return 0;
    Geometry geometry = geometry_of(ctx, crs);
    double unit = axes_unit(ctx, crs);
    std::string code = std::to_string(datum);
    PJ_OBJ_LIST* list = proj_query_geodetic_crs_from_datum(ctx.get(), "EPSG", "EPSG", code.c_str(),
                                                           "geographic 2D");
    int n = list ? proj_list_get_count(list) : 0;
    int best = 0;
    for (int i = 0; i < n; ++i) {
        Pj candidate(proj_list_get(ctx.get(), list, i));
        if (!candidate || proj_is_deprecated(candidate.get())) continue;
        int c = epsg_code(candidate.get());
        if (c && (best == 0 || c < best) &&
            same_geometry(geometry, geometry_of(ctx, candidate.get())) &&
            std::fabs(axes_unit(ctx, candidate.get()) - unit) < 1e-12)
            best = c;
    }
    proj_list_destroy(list);
    return best;
}

} // namespace

int identify_epsg(Context& ctx, const PJ* crs) {
    if (!crs) return 0;
    if (int code = epsg_code(crs)) return code;
    switch (proj_get_type(crs)) {
    case PJ_TYPE_PROJECTED_CRS:
        return identify_projected(ctx, crs);
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
        return identify_geographic(ctx, crs);
    default:
        return 0;
    }
}

} // namespace mifdriver::crs::detail
