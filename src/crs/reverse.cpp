// From a CRS to the CoordSys clause that stands for it. The projection comes
// from the CRS's conversion, turned into the method the format has where PROJ
// knows an equivalent one (Lambert conic with one parallel into two, Mercator
// with a scale into a standard parallel, polar stereographic by standard
// parallel into one by scale). The datum is the table's number for the CRS's
// EPSG datum, or for its shift to WGS 84; else 999 or 9999 with the shift
// itself, in the format's coordinate-frame convention.
#include "crs/build.h"
#include "crs/crs_access.h"
#include "crs/identify.h"

#include <proj_experimental.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

namespace mifdriver::crs::detail {

namespace {

// Numbers that came through unit arithmetic, cut to 13 significant digits
// (below 0.01 mm and 1e-10 degree) so that "500000.00000000006" reads
// 500000; never -0. Shift parameters, which PROJ keeps as a scale of
// 1.0000067 for 6.7 ppm, keep 10.
double tidy(double v, int digits = 13) {
    // Forty characters are enough for 13 significant digits, a sign, a point and an exponent.
    char buf[40];
    // General format drops trailing zeros, so at 13 digits 500000.00000000006 prints as 500000 and
    // 0.99960000000000004 as 0.9996.
    auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits).ptr;
    double out = v;
    // If parsing fails, out keeps v and the value passes through unchanged.
    std::from_chars(buf, end, out);
    // -0 compares equal to 0, so this writes +0 in its place.
    return out == 0 ? 0 : out;
}

// The table row for each EPSG datum code, the lowest number first.
const std::map<int, const DatumRow*>& rows_by_datum(Context& ctx) {
    // Kept per thread and filled through the calling thread's context, because each thread has its
    // own PROJ context.
    thread_local std::map<int, const DatumRow*> by_code;
    thread_local bool made = false;
    if (made) return by_code;
    // Set before filling, so rows whose CRS PROJ cannot build are left out and never retried.
    made = true;
    size_t count = 0;
    const DatumRow* rows = datum_rows(count);
    for (size_t i = 0; i < count; ++i) {
        if (!rows[i].epsg || rows[i].number == kDatumWebMercator) continue;
        Pj crs(proj_create_from_database(ctx.get(), "EPSG", std::to_string(rows[i].epsg).c_str(),
                                         PJ_CATEGORY_CRS, 0, nullptr));
        Pj datum(crs ? proj_crs_get_datum_forced(ctx.get(), crs.get()) : nullptr);
        int code = epsg_code(datum.get());
        // The first row for a datum code wins, and the rows are in ascending number. For example,
        // the NAD 27 rows 62 to 72 all name CRS 4267, so a CRS on that datum with no explicit
        // shift becomes row 62.
        if (code && !by_code.count(code)) by_code[code] = &rows[i];
    }
    return by_code;
}

const EllipsoidRow* ellipsoid_number(double a, double rf) {
    size_t count = 0;
    const EllipsoidRow* rows = ellipsoid_rows(count);
    for (size_t i = 0; i < count; ++i)
        if (std::fabs(rows[i].a - a) <= 1e-3 && std::fabs(rows[i].rf - rf) <= 1e-6) return &rows[i];
    return nullptr;
}

// A shift in the format's convention: dx, dy, dz, rx, ry, rz (coordinate frame), ppm.
struct Shift {
    double v[7] = {};
    // True when any rotation or the scale is nonzero; choose_datum then writes the seven-parameter
    // Helmert form instead of three translations.
    bool helmert() const { return v[3] != 0 || v[4] != 0 || v[5] != 0 || v[6] != 0; }
};

bool same_shift(const Shift& s, const DatumRow& r) {
    const double row[7] = {r.dx, r.dy, r.dz, r.rx, r.ry, r.rz, r.ppm};
    for (int k = 0; k < 7; ++k)
        if (std::fabs(s.v[k] - row[k]) > (k < 3 ? 1e-3 : 1e-6)) return false;
    return true;
}

// PROJ's towgs84 values count rotations as a position-vector rotation.
bool towgs84_of(Context& ctx, const PJ* bound, Shift& out) {
    Pj transformation(proj_crs_get_coordoperation(ctx.get(), bound));
    double values[7] = {};
    if (!transformation ||
        !proj_coordoperation_get_towgs84_values(ctx.get(), transformation.get(), values, 7, 0))
        return false;
    // Indices 3 to 5 change sign, turning PROJ's position-vector rotations into the
    // coordinate-frame ones the table uses. Translations and the scale pass through unchanged, so
    // a PROJ rx of 1.04 is stored as -1.04.
    for (int k = 0; k < 7; ++k) out.v[k] = tidy(k >= 3 && k < 6 ? -values[k] : values[k], 10);
    return true;
}

// The shift to WGS 84 of PROJ's first choice among the database's Helmert
// transformations from the geodetic CRS.
bool database_shift(Context& ctx, const PJ* geodetic, Shift& out) {
    PJ_CONTEXT* c = ctx.get();
    if (!geodetic) return false;
    Pj wgs84(proj_create_from_database(c, "EPSG", "4326", PJ_CATEGORY_CRS, 0, nullptr));
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(c, nullptr);
    if (!factory || !wgs84) return false;
    // Operations whose area only overlaps the CRS's are kept. Ruling out intermediate CRSs leaves
    // direct transformations, which are the only ones that can reduce to towgs84 values.
    proj_operation_factory_context_set_spatial_criterion(
        c, factory, PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    proj_operation_factory_context_set_allow_use_intermediate_crs(c, factory,
                                                                  PROJ_INTERMEDIATE_CRS_USE_NEVER);
    PJ_OBJ_LIST* ops = proj_create_operations(c, geodetic, wgs84.get(), factory);
    bool found = false;
    int n = ops ? proj_list_get_count(ops) : 0;
    // Candidates come in PROJ's order of preference. The first one that yields towgs84 values is
    // used; the others, such as grid-based ones, are skipped.
    for (int i = 0; i < n && !found; ++i) {
        Pj op(proj_list_get(c, ops, i));
        double values[7] = {};
        if (op && proj_coordoperation_get_towgs84_values(c, op.get(), values, 7, 0)) {
            for (int k = 0; k < 7; ++k)
                out.v[k] = tidy(k >= 3 && k < 6 ? -values[k] : values[k], 10);
            found = true;
        }
    }
    proj_list_destroy(ops);
    proj_operation_factory_context_destroy(factory);
    // Throws away anything logged during the search, so it cannot show up as the message of a
    // later, unrelated proj_failure.
    ctx.take_error();
    return found;
}

struct Datum {
    int number = 0;
    std::vector<double> params;
};

// Chooses the datum in this order. Without an explicit shift, datum code 6326 maps straight to WGS
// 84 and a datum code with a table row maps to that row; failing both, the database's shift is
// looked up. With a shift, a row with the same ellipsoid values, meridian and shift is chosen. If
// no row matches, the ellipsoid number and the shift itself are written as parameters.
Result<Datum> choose_datum(Context& ctx, const PJ* horizontal, const Shift* explicit_shift) {
    PJ_CONTEXT* c = ctx.get();
    Pj geodetic(proj_crs_get_geodetic_crs(c, horizontal));
    Pj datum(geodetic ? proj_crs_get_datum_forced(c, geodetic.get()) : nullptr);
    int code = datum_code(ctx, horizontal);
    Pj ellipsoid(proj_get_ellipsoid(c, horizontal));
    double a = 0, b = 0, rf = 0;
    int computed = 0;
    if (ellipsoid) proj_ellipsoid_get_parameters(c, ellipsoid.get(), &a, &b, &computed, &rf);
    Pj meridian(proj_get_prime_meridian(c, horizontal));
    double pm = 0, pm_factor = 0;
    if (meridian) proj_prime_meridian_get_parameters(c, meridian.get(), &pm, &pm_factor, nullptr);
    // PROJ gives the meridian in its own unit together with a factor to radians, and this turns it
    // into degrees. Paris's 2.5969213 grad × 0.015707963 / 0.017453293 gives 2.3372292, which is
    // within 1e-8 of row 1002. Without a meridian, both values stay 0.
    pm *= pm_factor / kDegree;
    const EllipsoidRow* ell = ellipsoid_number(a, rf);

    const auto& by_code = rows_by_datum(ctx);
    auto coded = by_code.find(code);
    Shift shift;
    bool have_shift = explicit_shift != nullptr;
    if (have_shift) shift = *explicit_shift;
    // An explicit shift skips these shortcuts, so a bound CRS is matched by its numbers even when
    // its datum has a row.
    if (!have_shift && code == 6326) return Datum{kDatumWgs84, {}};
    if (!have_shift && coded != by_code.end()) return Datum{coded->second->number, {}};
    if (!have_shift) have_shift = database_shift(ctx, geodetic.get(), shift);
    if (have_shift && ell) {
        // A row with the same numbers, that of the CRS's own datum first.
        const DatumRow* any = nullptr;
        size_t count = 0;
        const DatumRow* rows = datum_rows(count);
        for (size_t i = 0; i < count; ++i) {
            const DatumRow& r = rows[i];
            const EllipsoidRow* e = find_ellipsoid(r.ellipsoid);
            if (!e || e->a != ell->a || e->rf != ell->rf ||
                std::fabs(r.prime_meridian - pm) > 1e-8 || !same_shift(shift, r) ||
                r.number == kDatumWebMercator)
                continue;
            // Among matching rows, one that names the same EPSG CRS as the datum's own row is
            // returned at once.
            if (coded != by_code.end() && coded->second->epsg == r.epsg) return Datum{r.number, {}};
            if (!any) any = &r;
        }
        // Otherwise the lowest-numbered matching row is used, because the loop runs in table
        // order.
        if (any) return Datum{any->number, {}};
    }
    if (!ell)
        return Error("the ellipsoid (a = " + std::to_string(a) + " m, 1/f = " + std::to_string(rf) +
                     ") has no number in the format's table");
    // With no shift, only the WGS 84 ellipsoid (number 1) is written as plain WGS 84; GRS 80 goes
    // on to the check below.
    if (!have_shift && ell->number == 1) return Datum{kDatumWgs84, {}};
    if (!have_shift) {
        // Without a known shift only the modern geocentric datums, which sit
        // on WGS 84 within a metre, may be written with none.
        bool geocentric =
            (ell->a == 6378137.0 && (ell->rf == 298.257222101 || ell->rf == 298.257223563));
        if (!geocentric)
            return Error(std::string("no shift to WGS 84 is known for the datum ") +
                         (datum ? proj_get_name(datum.get()) : "of the CRS"));
    }
    Datum out;
    // Parameters are the ellipsoid number followed by the three translations, e.g. {0, 0, 0, 0}
    // for a GRS 80 datum with no known shift.
    out.params.push_back(ell->number);
    for (int k = 0; k < 3; ++k) out.params.push_back(shift.v[k]);
    // A nonzero meridian also forces the Helmert form, since only that form has a slot for it
    // after the four rotation and scale values.
    if (shift.helmert() || pm != 0) {
        out.number = kDatumHelmert;
        for (int k = 3; k < 7; ++k) out.params.push_back(shift.v[k]);
        if (pm != 0) out.params.push_back(pm);
    } else {
        out.number = kDatumShift;
    }
    return out;
}

// Parameter values by EPSG code: angles in degrees, lengths in the CRS's unit.
std::map<int, double> conversion_values(Context& ctx, const PJ* conversion, double unit) {
    std::map<int, double> out;
    int n = proj_coordoperation_get_param_count(ctx.get(), conversion);
    for (int i = 0; i < n; ++i) {
        const char* code = nullptr;
        const char* category = nullptr;
        double value = 0, factor = 0;
        proj_coordoperation_get_param(ctx.get(), conversion, i, nullptr, nullptr, &code, &value,
                                      nullptr, &factor, nullptr, nullptr, nullptr, &category);
        // Parameters without a code are dropped, since the map is keyed by code.
        if (!code) continue;
        std::string kind = category ? category : "";
        double v = value;
        // PROJ gives each value in its own unit with a factor to SI, so dividing converts to
        // degrees or CRS units. A false easting of 500000 m in a US-survey-foot CRS becomes
        // 1640416.67. Values of any other category keep their raw value.
        if (kind == "angular")
            v = value * factor / kDegree;
        else if (kind == "linear")
            v = value * factor / unit;
        else if (kind == "scale")
            v = value * factor;
        out[std::atoi(code)] = v;
    }
    return out;
}

// The scale factor at the pole of a polar stereographic projection whose
// scale is true at latitude lat_ts (degrees) on an ellipsoid of flattening 1/rf.
double polar_scale(double lat_ts, double rf) {
    // A sphere (rf 0) gets f = 0 and e = 0, which reduces the formula to the spherical case.
    double f = rf == 0 ? 0 : 1 / rf;
    double e2 = f * (2 - f), e = std::sqrt(e2);
    // The sign is dropped here; the caller sets the hemisphere through the ±90 origin latitude.
    double phi = std::fabs(lat_ts) * kDegree;
    double s = std::sin(phi);
    double m = std::cos(phi) / std::sqrt(1 - e2 * s * s);
    double t = std::tan(M_PI / 4 - phi / 2) / std::pow((1 - e * s) / (1 + e * s), e / 2);
    // The scale at the pole, k = mc·√((1+e)^(1+e)(1−e)^(1−e)) / (2tc), where mc and tc are
    // evaluated at the standard parallel. This is the scale that a stereographic projection with
    // its origin at the pole needs to match.
    return m * std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e)) / (2 * t);
}

struct Projection {
    int type = 0;
    std::vector<double> params;
    bool web_mercator = false;
};

Result<Projection> choose_projection(Context& ctx, const PJ* projected, double unit, double rf) {
    PJ_CONTEXT* c = ctx.get();
    Pj conversion(proj_crs_get_coordoperation(c, projected));
    if (!conversion) return Error("the CRS has no conversion");
    const char* method_name = nullptr;
    const char* method_code = nullptr;
    proj_coordoperation_get_method_info(c, conversion.get(), &method_name, nullptr, &method_code);
    std::string name = method_name ? method_name : "";
    int method = method_code ? std::atoi(method_code) : 0;
    // Equivalent forms the format has.
    int other = method == 9801 ? 9802 : method == 9804 ? 9805 : 0;
    if (other) {
        Pj converted(proj_convert_conversion_to_other_method(c, conversion.get(), other, nullptr));
        if (converted) {
            conversion = std::move(converted);
            method = other;
        }
    }
    std::map<int, double> v = conversion_values(ctx, conversion.get(), unit);
    // A missing parameter reads as 0, so a method that lacks offsets counts as having none.
    auto at = [&v](int code) { return v.count(code) ? v[code] : 0.0; };
    auto no_offsets = [&](int e, int n) { return at(e) == 0 && at(n) == 0; };
    Projection p;
    auto set = [&p](int type, std::initializer_list<double> params) {
        p.type = type;
        p.params = params;
    };
    switch (method) {
    case 9807:
        set(8, {at(8802), at(8801), at(8805), at(8806), at(8807)});
        break;
    case 9802:
        set(3, {at(8822), at(8821), at(8823), at(8824), at(8826), at(8827)});
        break;
    case 9803:
        set(19, {at(8822), at(8821), at(8823), at(8824), at(8826), at(8827)});
        break;
    case 9822:
        set(9, {at(8822), at(8821), at(8823), at(8824), at(8826), at(8827)});
        break;
    case 1119:
        set(6, {at(8822), at(8821), at(8823), at(8824), at(8826), at(8827)});
        break;
    case 9804:
        // Type 10 carries only a central meridian. A Mercator is therefore written only with a
        // scale of exactly 1 and no false origin; otherwise the type stays 0 and the error below
        // follows.
        if (at(8805) == 1 && no_offsets(8806, 8807)) set(10, {at(8802)});
        break;
    case 9805:
        if (no_offsets(8806, 8807))
            at(8823) == 0 ? set(10, {at(8802)}) : set(26, {at(8802), at(8823)});
        break;
    case 1024:
        if (no_offsets(8806, 8807)) {
            set(10, {at(8802)});
            // The flag makes coordsys_of write the fixed Web Mercator datum instead of choosing
            // one.
            p.web_mercator = true;
        }
        break;
    case 9809:
        set(31, {at(8802), at(8801), at(8805), at(8806), at(8807)});
        break;
    case 9810:
        set(20, {at(8802), at(8801), at(8805), at(8806), at(8807)});
        break;
    case 9829:
        set(20,
            {at(8833), at(8832) < 0 ? -90.0 : 90.0, polar_scale(at(8832), rf), at(8806), at(8807)});
        break;
    case 9812:
        // Type 7 has no slot for a separate grid angle, so Hotine is written only when that angle
        // equals the azimuth.
        if (std::fabs(at(8814) - at(8813)) < 1e-9)
            set(7, {at(8812), at(8811), at(8813), at(8815), at(8806), at(8807)});
        break;
    case 9815:
        // Only the form with azimuth and grid angle both 90 and scale 1 is accepted, since type 25
        // carries neither an azimuth nor a scale.
        if (at(8813) == 90 && at(8814) == 90 && at(8815) == 1)
            set(25, {at(8812), at(8811), at(8816), at(8817)});
        break;
    case 9806:
        set(30, {at(8802), at(8801), at(8806), at(8807)});
        break;
    case 9811:
        set(18, {at(8802), at(8801), at(8806), at(8807)});
        break;
    case 9820:
        set(29, {at(8802), at(8801), 90, at(8806), at(8807)});
        break;
    case 1125:
        set(28, {at(8802), at(8801), 90, at(8806), at(8807)});
        break;
    case 9818:
        set(27, {at(8802), at(8801), at(8806), at(8807)});
        break;
    case 9835:
        if (no_offsets(8806, 8807)) set(2, {at(8802), at(8823)});
        break;
    default: {
        // PROJ's own methods, known by name.
        static const std::pair<const char*, int> named[] = {
            {"Stereographic", 20}, {"Miller Cylindrical", 11}, {"Robinson", 12},
            {"Mollweide", 13},     {"Eckert IV", 14},          {"Eckert VI", 15},
            {"Sinusoidal", 16},    {"Gall Stereographic", 17}};
        // Methods that PROJ knows only by name must match exactly. Stereographic keeps its origin
        // and scale; the others are written only when they have no offsets.
        for (const auto& [n, type] : named) {
            if (name != n) continue;
            if (type == 20)
                set(20, {at(8802), at(8801), at(8805), at(8806), at(8807)});
            else if (no_offsets(8806, 8807))
                set(type, {at(8802)});
        }
    }
    }
    if (p.type == 0)
        return Error("the projection \"" + name + "\" has no projection type in the format" +
                     " with these parameters");
    // Tidied last, so values that went through unit conversions read as round numbers.
    for (double& param : p.params) param = tidy(param);
    return p;
}

const UnitRow* unit_named_by_factor(double metres) {
    size_t count = 0;
    const UnitRow* rows = unit_rows(count);
    for (size_t i = 0; i < count; ++i)
        if (rows[i].metres != 0 && std::fabs(rows[i].metres - metres) <= 1e-12 * metres)
            return &rows[i];
    return nullptr;
}

// The horizontal CRS of any CRS, and the shift it carries to WGS 84.
Pj horizontal_of(Context& ctx, const PJ* crs, Shift& shift, bool& has_shift) {
    PJ_CONTEXT* c = ctx.get();
    Pj current(proj_clone(c, crs));
    // Peels at most four layers. A bound CRS records its shift and continues with its source, a
    // compound CRS continues with its first sub-CRS, 3D geographic and projected CRSs are made 2D,
    // and anything else is returned as it is. compound(bound(projected 3D), vertical) takes three
    // steps.
    for (int depth = 0; current && depth < 4; ++depth) {
        PJ_TYPE type = proj_get_type(current.get());
        if (type == PJ_TYPE_BOUND_CRS) {
            // When bound CRSs are nested, the innermost one's result is the one kept.
            has_shift = towgs84_of(ctx, current.get(), shift);
            current.reset(proj_get_source_crs(c, current.get()));
        } else if (type == PJ_TYPE_COMPOUND_CRS) {
            current.reset(proj_crs_get_sub_crs(c, current.get(), 0));
        } else if (type == PJ_TYPE_GEOGRAPHIC_3D_CRS || type == PJ_TYPE_PROJECTED_CRS) {
            Pj flat(proj_crs_demote_to_2D(c, nullptr, current.get()));
            // If demotion fails, the 3D CRS is returned; a 3D geographic CRS is then rejected by
            // coordsys_of.
            return flat ? std::move(flat) : std::move(current);
        } else {
            return current;
        }
    }
    return current;
}

} // namespace

Result<CoordSys> coordsys_of(Context& ctx, const PJ* crs) {
    Shift shift;
    bool has_shift = false;
    Pj horizontal = horizontal_of(ctx, crs, shift, has_shift);
    // The message comes from PROJ, from the clone or a layer that failed.
    if (!horizontal) return proj_failure(ctx, "the CRS");
    PJ_TYPE type = proj_get_type(horizontal.get());
    CoordSys cs;
    if (type == PJ_TYPE_GEOGRAPHIC_2D_CRS) {
        cs.projection = 1;
    } else if (type == PJ_TYPE_PROJECTED_CRS) {
        Pj axes(proj_crs_get_coordinate_system(ctx.get(), horizontal.get()));
        double unit = 0;
        // Only the first axis's unit factor is read. Without axes the factor stays 0, which no
        // unit row matches.
        if (axes)
            proj_cs_get_axis_info(ctx.get(), axes.get(), 0, nullptr, nullptr, nullptr, &unit,
                                  nullptr, nullptr, nullptr);
        const UnitRow* named = unit_named_by_factor(unit);
        if (!named)
            return Error("the unit of the CRS (" + std::to_string(unit) +
                         " m) has no name in the format");
        Pj ellipsoid(proj_get_ellipsoid(ctx.get(), horizontal.get()));
        double a = 0, b = 0, rf = 0;
        int computed = 0;
        if (ellipsoid)
            proj_ellipsoid_get_parameters(ctx.get(), ellipsoid.get(), &a, &b, &computed, &rf);
        // rf is passed only for the polar stereographic scale.
        Result<Projection> p = choose_projection(ctx, horizontal.get(), unit, rf);
        if (!p) return p.error();
        cs.projection = p->type;
        cs.params = p->params;
        cs.units = named->name;
        if (p->web_mercator) {
            // Web Mercator needs the WGS 84 datum and gets a fixed datum number, skipping
            // choose_datum.
            if (datum_code(ctx, horizontal.get()) != 6326)
                return Error("Web Mercator is written only on WGS 84");
            cs.datum = kDatumWebMercator;
            return cs;
        }
    } else {
        return Error("only geographic and projected CRSs have a CoordSys clause");
    }
    // A shift taken from a bound CRS takes the place of the database's, and it is matched against
    // the table's rows before being written out.
    Result<Datum> d = choose_datum(ctx, horizontal.get(), has_shift ? &shift : nullptr);
    if (!d) return d.error();
    cs.datum = d->number;
    cs.datum_params = d->params;
    return cs;
}

} // namespace mifdriver::crs::detail
