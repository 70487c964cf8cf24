// The Shapefile source (see shp_source.h).
#include "shp_source.h"

#include "codepages.h"

#include <shapefil.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace formats::shp {

using mifdriver::Column;
using mifdriver::ColumnType;
using mifdriver::Feature;
using mifdriver::Geometry;
using mifdriver::Part;
using mifdriver::Point;
using mifdriver::Value;

namespace {

// Strips a final ".shp" in any letter case, so "roads.SHP" gives "roads"; any other path, or one
// of four characters or fewer, comes back unchanged and the sidecar files are looked for beside it
// as it is.
std::string BaseOf(const std::string& path) {
    if (path.size() > 4 && SameName(path.substr(path.size() - 4), ".shp"))
        return path.substr(0, path.size() - 4);
    return path;
}

// The file beside base with extension ext, in lower or upper case.
std::string Beside(const std::string& base, const char* ext) {
    // The lower-case name wins when both exist; with neither, the empty result tells Open that the
    // sidecar file is absent.
    std::string lower = base + ext, upper = base;
    for (const char* e = ext; *e != 0; ++e)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*e)));
    struct stat st;
    if (stat(lower.c_str(), &st) == 0) return lower;
    if (stat(upper.c_str(), &st) == 0) return upper;
    return std::string();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only spaces, tabs, CR and LF count; a text of nothing else becomes "", which Open treats like an
// absent .cpg or .prj.
std::string Trim(std::string s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The EPSG code of the outermost AUTHORITY["EPSG","n"] of a WKT; 0 when none.
int EpsgOf(const std::string& wkt) {
    // depth counts the brackets opened before the current character, so at the 'A' of a top-level
    // AUTHORITY it is 1, while one nested inside GEOGCS sits at 2 and is skipped; e.g.
    // PROJCS[...,GEOGCS[...,AUTHORITY["EPSG","111"]],AUTHORITY["EPSG","222"]] gives 222, and a
    // later top-level match overwrites an earlier one.
    int depth = 0, found = 0;
    for (size_t i = 0; i < wkt.size(); ++i) {
        char c = wkt[i];
        if (c == '[' || c == '(') ++depth;
        if (c == ']' || c == ')') --depth;
        if (depth == 1 && wkt.compare(i, 10, "AUTHORITY[") == 0) {
            size_t q = wkt.find("\"EPSG\"", i);
            // "EPSG" must begin within two characters of the end of "AUTHORITY[" (which is 10
            // long), so an AUTHORITY of another body is not paired with an EPSG further on; atoi
            // then reads the digits that follow.
            if (q != std::string::npos && q < i + 12) {
                size_t d = wkt.find_first_of("0123456789", q + 6);
                if (d != std::string::npos) found = std::atoi(wkt.c_str() + d);
            }
        }
    }
    return found;
}

} // namespace

struct Source::Impl {
    // Both handles are owned here and closed by the destructor, so a second Open, which replaces
    // m_I, also closes the first file's handles.
    SHPHandle shp = nullptr;
    DBFHandle dbf = nullptr;
    // count is the shape count from SHPGetInfo and bounds Next; records can differ from it, and
    // shapes past records get no attribute values.
    int count = 0;
    int records = 0; // in the .dbf
    // at is the next shape index: Next advances it, Rewind resets it and BytesRead scales it.
    int at = 0;
    // The size of the .shp alone, taken by Open's stat and used for the progress figures.
    long long fileSize = 0;
    std::vector<ColumnType> types;
    ~Impl() {
        if (shp != nullptr) SHPClose(shp);
        if (dbf != nullptr) DBFClose(dbf);
    }
};

Source::Source(SourceOptions options) : m_O(std::move(options)) {}
Source::~Source() = default;

// Returns false so callers can write return Fail(...); the flag makes Next return false until
// Rewind clears it.
bool Source::Fail(features::Report& report, const std::string& what) {
    report.Error(m_O.path + ": " + what);
    m_bFailed = true;
    return false;
}

bool Source::Open(features::Report& report) {
    m_I = std::make_unique<Impl>();
    Impl& I = *m_I;
    const std::string base = BaseOf(m_O.path);
    struct stat st;
    // The stat comes first so a missing path reports the system error rather than the library's
    // failure, and its size feeds BytesTotal.
    if (stat(m_O.path.c_str(), &st) != 0)
        return Fail(report, "cannot be read: " + std::string(std::strerror(errno)));
    I.fileSize = st.st_size;
    I.shp = SHPOpen(m_O.path.c_str(), "rb");
    if (I.shp == nullptr)
        return Fail(report, "is not a shapefile (or its .shx is missing or broken)");
    int type = 0;
    double lo[4], hi[4];
    SHPGetInfo(I.shp, &I.count, &type, lo, hi);
    if (type == SHPT_POINTZ || type == SHPT_ARCZ || type == SHPT_POLYGONZ ||
        type == SHPT_MULTIPOINTZ || type == SHPT_POINTM || type == SHPT_ARCM ||
        type == SHPT_POLYGONM || type == SHPT_MULTIPOINTM || type == SHPT_MULTIPATCH)
        report.Warning(m_O.path + ": Z and M values are dropped (MIF objects are flat)");
    if (type == SHPT_MULTIPATCH)
        report.Warning(m_O.path + ": multipatch parts are read as the rings of regions");

    auto schema = std::make_shared<mifdriver::Schema>();
    // For a bare name find_last_of gives npos, and npos + 1 wraps to 0, so the whole base becomes
    // the name.
    schema->name = base.substr(base.find_last_of('/') + 1);

    // The code page: the option, the .cpg, the language byte.
    std::string dbfPath = Beside(base, ".dbf");
    if (!dbfPath.empty()) I.dbf = DBFOpen(dbfPath.c_str(), "rb");
    if (I.dbf == nullptr) {
        report.Warning(m_O.path + ": no .dbf beside it; the objects have no attributes");
    } else {
        m_nLdid = I.dbf->iLanguageDriver;
        I.records = DBFGetRecordCount(I.dbf);
        if (I.records != I.count)
            report.Warning(m_O.path + ": the .dbf holds " + std::to_string(I.records) +
                           " rows for " + std::to_string(I.count) + " shapes");
    }
    std::string cpgPath = Beside(base, ".cpg");
    if (!cpgPath.empty()) m_Cpg = Trim(ReadAll(cpgPath));
    // The option comes first, then the .cpg, then the language byte; an unknown .cpg leaves the
    // charset empty without falling back to the byte, and a byte of 0 is skipped.
    if (!m_O.charset.empty()) {
        schema->charset = m_O.charset;
        m_CharsetFrom = "option";
    } else if (!m_Cpg.empty()) {
        schema->charset = CharsetOfCpg(m_Cpg);
        if (schema->charset.empty())
            report.Warning(m_O.path + ": its .cpg names \"" + m_Cpg +
                           "\", which is not known; texts are read as they are");
        else
            m_CharsetFrom = ".cpg";
    } else if (m_nLdid != 0) {
        schema->charset = CharsetOfLdid(m_nLdid);
        if (!schema->charset.empty()) m_CharsetFrom = "language byte";
    }

    // The fields.
    if (I.dbf != nullptr) {
        const int n = DBFGetFieldCount(I.dbf);
        std::vector<int> scan; // N(w,0) fields whose values decide their type
        for (int i = 0; i < n; ++i) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {0};
            int width = 0, decimals = 0;
            DBFGetFieldInfo(I.dbf, i, name, &width, &decimals);
            char native = DBFGetNativeFieldType(I.dbf, i);
            Column c;
            c.name = name;
            switch (native) {
            case 'C':
                c.type = ColumnType::Char;
                // The width is clamped to 1..254, e.g. 0 becomes 1 and 300 becomes 254.
                c.width = std::max(1, std::min(width, 254));
                break;
            case 'N':
                // Four-digit values (at most 9999) are taken as SmallInt and nine-digit ones (at
                // most 999999999, below INT_MAX) as Integer; ten digits or more might not fit, so
                // those columns are settled by their values below.
                if (decimals > 0) {
                    c.type = ColumnType::Decimal;
                    c.width = width;
                    c.decimals = decimals;
                } else if (width <= 4) {
                    c.type = ColumnType::SmallInt;
                } else if (width <= 9) {
                    c.type = ColumnType::Integer;
                } else {
                    c.type = ColumnType::Integer;
                    scan.push_back(i);
                }
                break;
            case 'F':
                c.type = ColumnType::Float;
                break;
            case 'L':
                c.type = ColumnType::Logical;
                break;
            case 'D':
                c.type = ColumnType::Date;
                break;
            default:
                report.Warning(m_O.path + ": field \"" + c.name + "\" of dBASE type '" +
                               std::string(1, native) + "' is read as text");
                c.type = ColumnType::Char;
                c.width = std::max(1, std::min(width, 254));
                break;
            }
            schema->columns.push_back(c);
        }
        // Wide integers: Integer when every value fits 32 bits, else LargeInt,
        // else (more than 19 digits) Decimal(w,0).
        for (int i : scan) {
            bool fits32 = true, fits64 = true;
            // Rows are read until one value overflows 64 bits, after which nothing can change and
            // the scan stops; NULL values are skipped and count against neither fit.
            for (int r = 0; r < I.records && fits64; ++r) {
                if (DBFIsAttributeNULL(I.dbf, r, i)) continue;
                const char* text = DBFReadStringAttribute(I.dbf, r, i);
                errno = 0;
                char* end = nullptr;
                long long v = std::strtoll(text, &end, 10);
                // A value with no digits (end == text), such as a blank that is not flagged NULL,
                // also counts as not fitting and makes the column Decimal.
                if (errno == ERANGE || end == text) fits64 = false;
                // E.g. "12345678901" fits 64 bits but exceeds INT_MAX and makes the column
                // LargeInt; a 20-digit value sets ERANGE and makes it Decimal with the field's
                // width.
                if (v < INT_MIN || v > INT_MAX) fits32 = false;
            }
            Column& c = schema->columns[static_cast<size_t>(i)];
            int width = 0, decimals = 0;
            DBFGetFieldInfo(I.dbf, i, nullptr, &width, &decimals);
            if (!fits64) {
                c.type = ColumnType::Decimal;
                c.width = width;
            } else if (!fits32) {
                c.type = ColumnType::LargeInt;
            }
        }
        // types is filled only after the scan so that Next decodes each column by its final type.
        for (const Column& c : schema->columns) I.types.push_back(c.type);
    }

    // The .prj.
    m_Crs = CrsFound();
    std::string prjPath = Beside(base, ".prj");
    if (!prjPath.empty()) {
        m_Crs.wkt = Trim(ReadAll(prjPath));
        m_Crs.present = !m_Crs.wkt.empty();
        m_Crs.name = WktName(m_Crs.wkt);
        m_Crs.epsg = EpsgOf(m_Crs.wkt);
        std::string units;
        if (ParseNonEarth(m_Crs.wkt, units)) {
            m_Crs.nonEarth = true;
            m_Crs.units = units;
            mifdriver::Box box;
            if (I.count > 0) {
                box.add(Point{lo[0], lo[1]});
                box.add(Point{hi[0], hi[1]});
            }
            schema->coordsys = NonEarthClause(units, box);
        } else if (m_Crs.wkt.rfind("GEOGCS[", 0) == 0 &&
                   (m_Crs.wkt.find("WGS_1984") != std::string::npos ||
                    m_Crs.wkt.find("WGS 84") != std::string::npos) &&
                   m_Crs.wkt.find("PROJCS") == std::string::npos) {
            // Only a WKT starting GEOGCS[, naming WGS 84 in either spelling and holding no PROJCS
            // gets this fixed clause; any other CRS leaves coordsys as the schema had it.
            schema->coordsys = "CoordSys Earth Projection 1, 104";
        }
    }
    m_Schema = schema;
    return true;
}

bool Source::Next(Feature& out, features::Report& report) {
    if (m_bFailed || !m_I) return false;
    Impl& I = *m_I;
    if (I.at >= I.count) return false;
    // at is advanced before reading, so a shape that cannot be read is not retried; Fail then
    // halts the walk until Rewind.
    const int i = I.at++;
    SHPObject* o = SHPReadObject(I.shp, i);
    if (o == nullptr) return Fail(report, "shape " + std::to_string(i + 1) + " cannot be read");
    Geometry g;
    // Part k runs from its start index to the next part's start, or to nVertices for the last
    // part; e.g. starts {0,5} with 9 vertices give 0..4 and 5..8. Without part starts, or with k
    // at or past nParts, from is 0, so a multipoint's part(0) takes every vertex.
    auto part = [&](int k) {
        int from = o->panPartStart != nullptr && k < o->nParts ? o->panPartStart[k] : 0;
        int to =
            o->panPartStart != nullptr && k + 1 < o->nParts ? o->panPartStart[k + 1] : o->nVertices;
        Part p;
        for (int v = std::max(0, from); v < to && v < o->nVertices; ++v)
            p.push_back(Point{o->padfX[v], o->padfY[v]});
        return p;
    };
    // A shape with no vertices, or of a type not listed here, leaves g default-constructed: an
    // object without geometry.
    switch (o->nSHPType) {
    case SHPT_POINT:
    case SHPT_POINTZ:
    case SHPT_POINTM:
        if (o->nVertices > 0) g = Geometry::point(o->padfX[0], o->padfY[0]);
        break;
    case SHPT_MULTIPOINT:
    case SHPT_MULTIPOINTZ:
    case SHPT_MULTIPOINTM:
        if (o->nVertices > 0) g = Geometry::multipoint(part(0));
        break;
    case SHPT_ARC:
    case SHPT_ARCZ:
    case SHPT_ARCM: {
        std::vector<Part> sections;
        // max(1, nParts) gives at least one section even when the object reports no parts; part(0)
        // then takes every vertex.
        for (int k = 0; k < std::max(1, o->nParts); ++k) sections.push_back(part(k));
        if (o->nVertices > 0) g = Geometry::polyline(std::move(sections));
        break;
    }
    case SHPT_POLYGON:
    case SHPT_POLYGONZ:
    case SHPT_POLYGONM:
    case SHPT_MULTIPATCH: {
        std::vector<Part> rings;
        // Every part, outer ring or hole, goes into the one region in file order, multipatch parts
        // included.
        for (int k = 0; k < std::max(1, o->nParts); ++k) rings.push_back(part(k));
        if (o->nVertices > 0) g = Geometry::region(std::move(rings));
        break;
    }
    default:
        break;
    }
    // The coordinates are already copied into g, so the object can be freed before the attributes
    // are read.
    SHPDestroyObject(o);

    std::vector<Value> values;
    // When the .dbf holds fewer rows than there are shapes, the extra shapes get no values.
    if (I.dbf != nullptr && i < I.records) {
        const std::string& charset = m_Schema->charset;
        for (size_t f = 0; f < I.types.size(); ++f) {
            const int fi = static_cast<int>(f);
            if (DBFIsAttributeNULL(I.dbf, i, fi)) {
                values.emplace_back();
                continue;
            }
            std::string raw = DBFReadStringAttribute(I.dbf, i, fi);
            switch (I.types[f]) {
            case ColumnType::Char: {
                // dBASE pads text fields with spaces; only trailing ones are cut, and an all-space
                // value becomes "". The trimmed bytes go in as both value and file text, with the
                // schema charset.
                size_t e = raw.find_last_not_of(' ');
                raw.resize(e == std::string::npos ? 0 : e + 1);
                values.push_back(Value::from_file(Value(raw), raw, charset));
                break;
            }
            case ColumnType::SmallInt:
            case ColumnType::Integer:
            case ColumnType::LargeInt: {
                // The text is trimmed and parsed in base 10, so text that does not parse gives 0;
                // the trimmed text is kept as the file's text, with no charset.
                std::string t = Trim(raw);
                values.push_back(
                    Value::from_file(Value(std::strtoll(t.c_str(), nullptr, 10)), t, ""));
                break;
            }
            case ColumnType::Decimal:
            case ColumnType::Float: {
                std::string t = Trim(raw);
                values.push_back(Value::from_file(Value(std::strtod(t.c_str(), nullptr)), t, ""));
                break;
            }
            case ColumnType::Logical: {
                // Only the first character decides: T, t, Y or y gives true, F, f, N or n gives
                // false, and an empty value, '?' or anything else gives NULL.
                char c = raw.empty() ? '?' : raw[0];
                if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
                    values.emplace_back(true);
                else if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
                    values.emplace_back(false);
                else
                    values.emplace_back();
                break;
            }
            case ColumnType::Date: {
                std::string t = Trim(raw);
                int y = 0, m = 0, d = 0;
                // The value must be exactly eight characters, read as a four-digit year, a
                // two-digit month and a two-digit day; a zero year, as in an all-zero field, gives
                // NULL, and month and day are not checked.
                if (t.size() == 8 && std::sscanf(t.c_str(), "%4d%2d%2d", &y, &m, &d) == 3 && y > 0)
                    values.push_back(Value::date(y, m, d));
                else
                    values.emplace_back();
                break;
            }
            default:
                values.push_back(Value::from_file(Value(raw), raw, charset));
                break;
            }
        }
    }
    out = Feature(std::move(g), std::move(values));
    out.set_schema(m_Schema);
    // Index and key are the 1-based shape number, so the first shape has key "1" whatever its row
    // holds.
    out.set_index(i + 1);
    out.set_key(std::to_string(i + 1));
    return true;
}

bool Source::Rewind(features::Report& report) {
    // Rewinding a source that was never opened is a failure; once it is open, the handles stay and
    // only the position and the failed flag are reset.
    if (!m_I) return Fail(report, "is not open");
    m_I->at = 0;
    m_bFailed = false;
    return true;
}

long long Source::BytesRead() const {
    if (!m_I || m_I->count == 0) return 0;
    // The share of shapes read times the .shp size, computed in double so the product cannot
    // overflow; e.g. a 1000-byte file with 4 shapes gives 250 after one shape.
    return static_cast<long long>(static_cast<double>(m_I->fileSize) * m_I->at / m_I->count);
}

long long Source::BytesTotal() const {
    return m_I ? m_I->fileSize : 0;
}

} // namespace formats::shp
