// The public face of the component: tables, Crs values, descriptions and the
// clause of a CRS. Every entry point catches what the standard library may
// throw, so nothing crosses the API.
#include "crs/build.h"
#include "crs/crs_access.h"
#include "crs/identify.h"

#include <proj_experimental.h>

#include <cctype>
#include <cmath>
#include <map>

namespace mifdriver::crs {

using namespace detail;

namespace {

// Turns a table row into its public form: each of the row's first count parameter codes indexes
// the nine names below, so a code of 6 yields "false easting".
ProjectionInfo to_info(const ProjectionRow& row) {
    static const char* const names[] = {
        "origin longitude",    "origin latitude", "standard parallel 1",
        "standard parallel 2", "azimuth",         "scale factor",
        "false easting",       "false northing",  "range"};
    ProjectionInfo info;
    info.type = row.type;
    info.name = row.name;
    // Only the first row.count entries of row.params are read; the order of the names follows the
    // row's own parameter order.
    for (int i = 0; i < row.count; ++i)
        info.params.push_back(names[static_cast<int>(row.params[i])]);
    info.supported = row.supported;
    return info;
}

DatumInfo to_info(const DatumRow& row) {
    DatumInfo info;
    info.number = row.number;
    info.name = row.name;
    info.ellipsoid = row.ellipsoid;
    info.shift[0] = row.dx;
    info.shift[1] = row.dy;
    info.shift[2] = row.dz;
    info.rotation[0] = row.rx;
    info.rotation[1] = row.ry;
    info.rotation[2] = row.rz;
    info.scale_ppm = row.ppm;
    info.prime_meridian = row.prime_meridian;
    info.epsg_geographic = row.epsg;
    return info;
}

EllipsoidInfo to_info(const EllipsoidRow& row) {
    return {row.number, row.name, row.a, row.rf};
}
UnitInfo to_info(const UnitRow& row) {
    return {row.name, row.metres};
}

// Lists a whole table: the row function reports its length through count and returns the first
// row, and each row is converted by the matching to_info overload.
template <class Info, class Row>
std::vector<Info> all(const Row* (*rows)(std::size_t&)) {
    std::size_t count = 0;
    const Row* r = rows(count);
    std::vector<Info> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(to_info(r[i]));
    return out;
}

// Wraps a standard-library exception as an Error whose message starts with "internal error: ", so
// every entry point's catch block returns a Result instead of throwing.
Error internal(const std::exception& e) {
    return Error(std::string("internal error: ") + e.what());
}

// Strips leading and trailing whitespace and lowercases the rest, so "  CoordSys Earth " becomes
// "coordsys earth"; characters go through unsigned char so bytes above 127 are valid arguments to
// isspace and tolower.
std::string lower_trimmed(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::string out(text.substr(b, e - b));
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Decides whether text is a clause rather than a name, WKT or PROJ string for PROJ to parse.
bool looks_like_clause(std::string_view text) {
    std::string t = lower_trimmed(text);
    for (const char* start : {"coordsys", "earth", "nonearth"}) {
        size_t n = std::char_traits<char>::length(start);
        // The keyword must end at the end of the text or before a non-alphanumeric character, so
        // "Earth Projection 1, 104" and "nonearth" match while "earthquake" does not.
        if (t.compare(0, n, start) == 0 &&
            (t.size() == n || !std::isalnum(static_cast<unsigned char>(t[n]))))
            return true;
    }
    return false;
}

// Finds the word for a horizontal CRS's unit from the first axis of its coordinate system; with no
// coordinate system, factor stays 0 and name null, so the result is an empty string.
std::string unit_words(Context& ctx, const PJ* horizontal) {
    Pj cs(proj_crs_get_coordinate_system(ctx.get(), horizontal));
    const char* name = nullptr;
    double factor = 0;
    const char* category = nullptr;
    if (cs)
        proj_cs_get_axis_info(ctx.get(), cs.get(), 0, nullptr, nullptr, nullptr, &factor, &name,
                              nullptr, nullptr);
    (void)category;
    bool angular = proj_get_type(horizontal) == PJ_TYPE_GEOGRAPHIC_2D_CRS ||
                   proj_get_type(horizontal) == PJ_TYPE_GEOGRAPHIC_3D_CRS;
    // Geographic CRSs give "degree" when the factor equals kDegree within 1e-15, otherwise PROJ's
    // axis unit name.
    if (angular) return std::fabs(factor - kDegree) < 1e-15 ? "degree" : (name ? name : "");
    std::size_t count = 0;
    const UnitRow* rows = unit_rows(count);
    // A linear factor takes the table's name when a row's metres agree within a relative 1e-12;
    // rows with metres 0 are skipped, as they are not lengths.
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i].metres != 0 && std::fabs(rows[i].metres - factor) <= 1e-12 * factor)
            return rows[i].name;
    // No table row matched, so PROJ's unit name is used, or an empty string when there is none.
    return name ? name : "";
}

// Peels a CRS down to its horizontal part on a clone, leaving the caller's object untouched: a
// bound CRS gives its source CRS and a compound CRS its first sub-CRS.
Pj horizontal_part(Context& ctx, const PJ* crs) {
    Pj current(proj_clone(ctx.get(), crs));
    // At most four levels are unwrapped; a CRS still nested deeper is returned as it stands, and a
    // failed step leaves a null Pj that ends the loop.
    for (int depth = 0; current && depth < 4; ++depth) {
        PJ_TYPE type = proj_get_type(current.get());
        if (type == PJ_TYPE_BOUND_CRS)
            current.reset(proj_get_source_crs(ctx.get(), current.get()));
        else if (type == PJ_TYPE_COMPOUND_CRS)
            current.reset(proj_crs_get_sub_crs(ctx.get(), current.get(), 0));
        else
            break;
    }
    return current;
}

// Made Crs values of this thread, by their source text: naming a CRS asks
// the database, which is worth doing once.
std::map<std::string, Crs>& crs_cache() {
    thread_local std::map<std::string, Crs> cache;
    // The whole cache is dropped once it holds more than 256 entries, which bounds its size; later
    // lookups simply rebuild.
    if (cache.size() > 256) cache.clear();
    return cache;
}

} // namespace

std::optional<ProjectionInfo> projection_info(int type) {
    // Only the last three digits select the row, so 1003 and 3 find the same projection.
    const ProjectionRow* row = find_projection(type % 1000);
    return row ? std::optional<ProjectionInfo>(to_info(*row)) : std::nullopt;
}
std::optional<DatumInfo> datum_info(int number) {
    const DatumRow* row = find_datum(number);
    return row ? std::optional<DatumInfo>(to_info(*row)) : std::nullopt;
}
std::optional<EllipsoidInfo> ellipsoid_info(int number) {
    const EllipsoidRow* row = find_ellipsoid(number);
    return row ? std::optional<EllipsoidInfo>(to_info(*row)) : std::nullopt;
}
std::optional<UnitInfo> unit_info(std::string_view name) {
    const UnitRow* row = find_unit(name);
    return row ? std::optional<UnitInfo>(to_info(*row)) : std::nullopt;
}
std::vector<ProjectionInfo> projections() {
    return all<ProjectionInfo>(projection_rows);
}
std::vector<DatumInfo> datums() {
    return all<DatumInfo>(datum_rows);
}
std::vector<EllipsoidInfo> ellipsoids() {
    return all<EllipsoidInfo>(ellipsoid_rows);
}
std::vector<UnitInfo> units() {
    return all<UnitInfo>(unit_rows);
}

// Exports the full CRS as single-line WKT2 2019, which also becomes the definition that later
// calls give back to proj_create.
Result<Crs> CrsAccess::make(Context& ctx, const PJ* full, const PJ* horizontal,
                            const std::string& name, const std::string& units) {
    Crs crs;
    PJ_CONTEXT* c = ctx.get();
    const char* single_line[] = {"MULTILINE=NO", nullptr};
    const char* wkt = proj_as_wkt(c, full, PJ_WKT2_2019, single_line);
    if (!wkt) return proj_failure(ctx, "the CRS has no WKT");
    crs.m_Wkt = wkt;
    crs.m_Definition = crs.m_Wkt;
    // A missing PROJ string is allowed and left empty, since only the WKT is required.
    const char* proj = proj_as_proj_string(c, full, PJ_PROJ_5, nullptr);
    crs.m_Proj = proj ? proj : "";
    ctx.take_error();
    PJ_TYPE type = proj_get_type(horizontal);
    // The geographic flag comes from the horizontal part, so a compound CRS over a geographic CRS
    // counts as geographic.
    crs.m_bGeographic = type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
    // An identified EPSG code renames the CRS with the database's name; if that lookup fails, the
    // name falls back below.
    if (int code = identify_epsg(ctx, horizontal)) crs.m_nEpsg = code;
    if (crs.m_nEpsg) {
        Pj named(proj_create_from_database(c, "EPSG", std::to_string(*crs.m_nEpsg).c_str(),
                                           PJ_CATEGORY_CRS, 0, nullptr));
        if (named) crs.m_Name = proj_get_name(named.get());
    }
    // Name priority: EPSG name, then the caller's name, then PROJ's name of the horizontal CRS.
    if (crs.m_Name.empty()) crs.m_Name = !name.empty() ? name : proj_get_name(horizontal);
    crs.m_Units = !units.empty() ? units : unit_words(ctx, horizontal);
    ctx.take_error();
    return crs;
}

Result<Crs> Crs::from_coordsys(const CoordSys& cs) {
    try {
        // The cache key is the formatted clause, so clauses that differ only in spacing or case
        // share one entry.
        std::string key = format_coordsys(cs, false);
        auto& cache = crs_cache();
        if (auto it = cache.find(key); it != cache.end()) return it->second;
        Context& ctx = thread_context();
        Result<BuiltCrs> built = build_crs(ctx, cs);
        if (!built) return built.error();
        Result<Crs> crs = CrsAccess::make(ctx, built->crs.get(), built->horizontal.get(),
                                          built->name, built->units);
        // Only successful results are cached; a failure is rebuilt and reported again on the next
        // call.
        if (crs) cache.emplace(key, *crs);
        return crs;
    } catch (const std::exception& e) {
        return internal(e);
    }
}

Result<Crs> Crs::from_user(std::string_view text) {
    try {
        // A clause goes through parse_coordsys and the clause cache; anything else is handed to
        // proj_create as text.
        if (looks_like_clause(text)) {
            Result<CoordSys> cs = parse_coordsys(text);
            if (!cs) return cs.error();
            return from_coordsys(*cs);
        }
        // This key is the exact text, so " EPSG:4326" and "EPSG:4326" are separate cache entries.
        std::string key(text);
        auto& cache = crs_cache();
        if (auto it = cache.find(key); it != cache.end()) return it->second;
        Context& ctx = thread_context();
        Pj crs(proj_create(ctx.get(), key.c_str()));
        if (!crs || !proj_is_crs(crs.get()))
            return proj_failure(ctx, "\"" + key + "\" is not a CRS");
        // A CRS without a horizontal part cannot be named or given units, so it is rejected.
        Pj horizontal = horizontal_part(ctx, crs.get());
        if (!horizontal) return proj_failure(ctx, "\"" + key + "\" has no horizontal CRS");
        Result<Crs> out = CrsAccess::make(ctx, crs.get(), horizontal.get(), "", "");
        if (out) cache.emplace(key, *out);
        return out;
    } catch (const std::exception& e) {
        return internal(e);
    }
}

Result<std::string> Crs::wkt1_esri() const {
    try {
        Context& ctx = thread_context();
        // Rebuilds the CRS from its WKT2 definition and exports just its horizontal part as ESRI
        // WKT1.
        Pj crs(proj_create(ctx.get(), m_Definition.c_str()));
        if (!crs) return proj_failure(ctx, "the CRS");
        Pj horizontal = horizontal_part(ctx, crs.get());
        const char* wkt =
            horizontal ? proj_as_wkt(ctx.get(), horizontal.get(), PJ_WKT1_ESRI, nullptr) : nullptr;
        if (!wkt) return proj_failure(ctx, "no ESRI WKT for " + m_Name);
        return std::string(wkt);
    } catch (const std::exception& e) {
        return internal(e);
    }
}

Result<CoordSys> to_coordsys(const Crs& crs) {
    try {
        Context& ctx = thread_context();
        Pj pj(proj_create(ctx.get(), crs.definition().c_str()));
        if (!pj) return proj_failure(ctx, "the CRS");
        Result<CoordSys> cs = coordsys_of(ctx, pj.get());
        // Clause errors are prefixed with the CRS name so the message says which CRS could not be
        // written as a clause.
        if (!cs) return Error(crs.name() + ": " + cs.error().message());
        return cs;
    } catch (const std::exception& e) {
        return internal(e);
    }
}

Result<CoordSys> coordsys_from_user(std::string_view text) {
    if (looks_like_clause(text)) {
        Result<CoordSys> cs = parse_coordsys(text);
        if (!cs) return cs;
        // Bounds are dropped from a parsed clause.
        cs->bounds.reset();
        // An Earth clause is checked by building its Crs, which is then discarded; only a failure
        // is passed on, and a NonEarth clause is returned without this check.
        if (cs->earth)
            if (Result<Crs> crs = Crs::from_coordsys(*cs); !crs) return crs.error();
        return cs;
    }
    Result<Crs> crs = Crs::from_user(text);
    if (!crs) return crs.error();
    return to_coordsys(*crs);
}

Result<std::string> nonearth_wkt(std::string_view units) {
    try {
        const UnitRow* unit = find_unit(units);
        if (!unit) return Error("\"" + std::string(units) + "\" is not a unit name of the format");
        // A NonEarth plane is measured in a length, so a table unit with metres 0 is refused.
        if (unit->metres == 0)
            return Error("a NonEarth plane needs a unit of length, not \"" + std::string(units) +
                         "\"");
        Context& ctx = thread_context();
        // The name uses the table's spelling of the unit, not the caller's text.
        std::string name = "NonEarth (" + std::string(unit->name) + ")";
        Pj engineering(proj_create_engineering_crs(ctx.get(), name.c_str()));
        Pj in_unit(engineering ? proj_crs_alter_cs_linear_unit(ctx.get(), engineering.get(),
                                                               unit->proj_name, unit->metres,
                                                               nullptr, nullptr)
                               : nullptr);
        const char* single_line[] = {"MULTILINE=NO", nullptr};
        const char* wkt =
            in_unit ? proj_as_wkt(ctx.get(), in_unit.get(), PJ_WKT2_2019, single_line) : nullptr;
        if (!wkt) return proj_failure(ctx, "the engineering CRS of " + name);
        return std::string(wkt);
    } catch (const std::exception& e) {
        return internal(e);
    }
}

Result<Description> describe(const CoordSys& cs) {
    try {
        Description d;
        if (!cs.earth) {
            d.earth = false;
            d.name = "NonEarth (" + cs.units + ")";
            d.units = cs.units;
            // A failed WKT for a NonEarth plane is ignored, leaving wkt empty while the rest of
            // the description still returns.
            if (Result<std::string> wkt = nonearth_wkt(cs.units)) d.wkt = *wkt;
            return d;
        }
        Result<Crs> crs = Crs::from_coordsys(cs);
        if (!crs) return crs.error();
        d.name = crs->name();
        d.epsg = crs->epsg();
        d.units = crs->units();
        d.geographic = crs->is_geographic();
        d.proj = crs->proj();
        d.wkt = crs->wkt();
        return d;
    } catch (const std::exception& e) {
        return internal(e);
    }
}

// Each transformer owns its own context; op is declared after ctx, so it is destroyed first, while
// its context still exists.
struct Transformer::Impl {
    Context ctx;
    Pj op;
};

Transformer::Transformer(std::unique_ptr<Impl> impl) : m_pImpl(std::move(impl)) {}
Transformer::Transformer(Transformer&& other) noexcept = default;
Transformer& Transformer::operator=(Transformer&& other) noexcept = default;
Transformer::~Transformer() = default;

Result<Transformer> Transformer::create(const Crs& from, const Crs& to) {
    try {
        auto impl = std::make_unique<Impl>();
        // Identical definitions give a transformer with no operation, which is_identity reports
        // and transform leaves untouched.
        if (from.definition() == to.definition()) return Transformer(std::move(impl));
        Context& ctx = impl->ctx;
        Pj source(proj_create(ctx.get(), from.definition().c_str()));
        Pj target(proj_create(ctx.get(), to.definition().c_str()));
        if (!source || !target) return proj_failure(ctx, "the CRSs of the transformation");
        Pj op(proj_create_crs_to_crs_from_pj(ctx.get(), source.get(), target.get(), nullptr,
                                             nullptr));
        if (!op)
            return proj_failure(ctx, "no transformation from " + from.name() + " to " + to.name());
        // The operation is normalized so input and output take longitude or easting first,
        // whatever axis order the CRSs declare.
        impl->op.reset(proj_normalize_for_visualization(ctx.get(), op.get()));
        if (!impl->op)
            return proj_failure(ctx, "no transformation from " + from.name() + " to " + to.name());
        return Transformer(std::move(impl));
    } catch (const std::exception& e) {
        return internal(e);
    }
}

// A moved-from transformer, with no Impl, also counts as identity.
bool Transformer::is_identity() const {
    return !m_pImpl || !m_pImpl->op;
}

namespace {

// Counts failed points and sets both coordinates of each one to HUGE_VAL; stride counts doubles,
// so interleaved pairs use 2 and separate arrays use 1.
std::size_t mark_failures(double* x, double* y, std::size_t n, std::size_t stride) {
    std::size_t failed = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double& xi = x[i * stride];
        double& yi = y[i * stride];
        // A point fails when either coordinate is infinite or NaN, so one bad coordinate marks the
        // whole pair.
        if (!std::isfinite(xi) || !std::isfinite(yi) || xi == HUGE_VAL || yi == HUGE_VAL) {
            xi = yi = HUGE_VAL;
            ++failed;
        }
    }
    return failed;
}

} // namespace

std::size_t Transformer::transform(double* xy, std::size_t n) {
    if (is_identity() || n == 0) return 0;
    // Transforms in place over an interleaved buffer x0,y0,x1,y1,...: x starts at xy and y at
    // xy+1, each stepping 2*sizeof(double) bytes; the return value is the count of failed points.
    proj_trans_generic(m_pImpl->op.get(), PJ_FWD, xy, 2 * sizeof(double), n, xy + 1,
                       2 * sizeof(double), n, nullptr, 0, 0, nullptr, 0, 0);
    return mark_failures(xy, xy + 1, n, 2);
}

std::size_t Transformer::transform(double* x, double* y, std::size_t n) {
    if (is_identity() || n == 0) return 0;
    // Same as above with separate x and y arrays, each stepping one double.
    proj_trans_generic(m_pImpl->op.get(), PJ_FWD, x, sizeof(double), n, y, sizeof(double), n,
                       nullptr, 0, 0, nullptr, 0, 0);
    return mark_failures(x, y, n, 1);
}

} // namespace mifdriver::crs
