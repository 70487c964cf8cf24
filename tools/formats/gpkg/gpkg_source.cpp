// The GeoPackage source (see gpkg_source.h).
#include "gpkg_source.h"

#include "gpkg_blob.h"
#include "gpkg_sql.h"
#include "mif_json.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace formats::gpkg {

// Open compares each gpkg_data_columns description of the chosen layer with these two strings
// exactly, to find the style column and the text column a mifkit sink marked.
extern const char kStyleColumnDescription[];
extern const char kTextColumnDescription[];

using mifdriver::Column;
using mifdriver::ColumnType;
using mifdriver::Feature;
using mifdriver::Geometry;
using mifdriver::Value;

namespace {

// Only ASCII letters change and other bytes pass through, so declared types compare without regard
// to case: "text(20)" becomes "TEXT(20)".
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Views count as tables here. The name is bound as a parameter, so it needs no quoting, and one
// matching row is enough for true.
bool HasTable(sqlite3* db, const char* name) {
    Statement s(db, "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ?");
    s.Text(1, name);
    return s.Step() == SQLITE_ROW;
}

// Opens path read-only and checks that it is a GeoPackage with feature layers.
bool OpenGpkg(const std::string& path, sqlite3*& db, std::string& error, std::string& warning) {
    // The stat call comes first so that a missing or unreadable path is reported with the
    // operating system's reason from errno rather than SQLite's message.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = "cannot be read: " + std::string(std::strerror(errno));
        return false;
    }
    // On failure db may still hold a handle, which sqlite3_errmsg reads. Both callers close db
    // whatever the result: ListLayers directly and Source through Impl's destructor.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = std::string("cannot be opened: ") + sqlite3_errmsg(db);
        return false;
    }
    // SQLite reads the file only when a statement runs, so a file that is not a database fails to
    // prepare or step here.
    Statement app(db, "PRAGMA application_id");
    if (!app || app.Step() != SQLITE_ROW) {
        error = "is not a GeoPackage (not an SQLite database)";
        return false;
    }
    long id = sqlite3_column_int(app.get(), 0);
    // The tables every GeoPackage has are checked first, then the one a feature layer needs, so
    // the error says which case applies.
    if (!HasTable(db, "gpkg_contents") || !HasTable(db, "gpkg_spatial_ref_sys")) {
        error = "is not a GeoPackage (it has no gpkg_contents or gpkg_spatial_ref_sys table)";
        return false;
    }
    if (!HasTable(db, "gpkg_geometry_columns")) {
        error = "has no gpkg_geometry_columns table, so no feature layer";
        return false;
    }
    // "GPKG", and "GP10"/"GP11" of the first releases.
    if (id != kApplicationId && id != 0x47503130 && id != 0x47503131)
        warning = "its application_id is not \"GPKG\"; read as a GeoPackage all the same";
    return true;
}

// The inner join keeps only contents rows that have a geometry column. The left join keeps layers
// whose srs_id has no row in gpkg_spatial_ref_sys; their srs_name is NULL and reads as "".
// Ordering by rowid gives the order of gpkg_contents.
const char kLayersSql[] =
    "SELECT c.table_name, g.column_name, g.geometry_type_name, g.srs_id, c.description, "
    "c.min_x, c.min_y, c.max_x, c.max_y, s.srs_name FROM gpkg_contents c "
    "JOIN gpkg_geometry_columns g ON g.table_name = c.table_name "
    "LEFT JOIN gpkg_spatial_ref_sys s ON s.srs_id = g.srs_id ORDER BY c.rowid";

// A statement that fails to prepare yields an empty list, just as a file with no layers does.
std::vector<LayerInfo> Layers(sqlite3* db) {
    std::vector<LayerInfo> out;
    Statement s(db, kLayersSql);
    while (s && s.Step() == SQLITE_ROW) {
        LayerInfo l;
        l.name = s.ColumnText(0);
        l.geometryColumn = s.ColumnText(1);
        l.geometryType = s.ColumnText(2);
        l.srsId = sqlite3_column_int64(s.get(), 3);
        l.description = s.ColumnText(4);
        // The extent is taken only when min_x is written. For example, 0, 0, 10, 5 adds the two
        // corners (0,0) and (10,5), giving that box.
        if (sqlite3_column_type(s.get(), 5) != SQLITE_NULL) {
            l.extent.add(mifdriver::Point{sqlite3_column_double(s.get(), 5),
                                          sqlite3_column_double(s.get(), 6)});
            l.extent.add(mifdriver::Point{sqlite3_column_double(s.get(), 7),
                                          sqlite3_column_double(s.get(), 8)});
        }
        l.srsName = s.ColumnText(9);
        out.push_back(std::move(l));
    }
    return out;
}

// The names are joined with ", ", as in "roads, rivers", and an empty list gives "".
std::string Names(const std::vector<LayerInfo>& layers) {
    std::string out;
    for (const LayerInfo& l : layers) out += (out.empty() ? "" : ", ") + l.name;
    return out;
}

// "2020-01-31", "2020-01-31T10:20:30.5Z" and "2020-01-31 10:20" as dates and date-times.
bool ParseIso(const std::string& s, mifdriver::DateTime& at, bool& hasTime) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, n = 0;
    double sec = 0;
    hasTime = false;
    // The %n count must be exactly 10, so "2020-1-31" (count 9) is rejected. The day is only
    // checked to lie in 1..31.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &n) != 3 || n != 10) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    at = mifdriver::DateTime{y, mo, d, 0, 0, 0, 0};
    // A bare date ends here with hasTime false and the time left at zero.
    if (s.size() == 10) return true;
    if (s[10] != 'T' && s[10] != ' ') return false;
    int m2 = 0;
    // Trace of "2020-01-31T10:20:30.5Z": this reads 10 and 20 with m2 5, so p is 16. s[16] is ':',
    // strtod reads 30.5 and stops at 'Z' with p 21, and the check below accepts the 'Z'.
    if (std::sscanf(s.c_str() + 11, "%2d:%2d%n", &h, &mi, &m2) != 2) return false;
    size_t p = 11 + static_cast<size_t>(m2);
    if (p < s.size() && s[p] == ':') {
        char* end = nullptr;
        sec = std::strtod(s.c_str() + p + 1, &end);
        p = static_cast<size_t>(end - s.c_str());
    }
    // Only the character after the time is checked; a trailing Z or offset is accepted and the
    // time is kept as written.
    if (p < s.size() && s[p] != 'Z' && s[p] != '+' && s[p] != '-') return false;
    // Seconds up to just below 61 allow a leap second of 60.
    if (h > 23 || mi > 59 || !(sec >= 0 && sec < 61)) return false;
    at.hour = h;
    at.minute = mi;
    at.second = static_cast<int>(sec);
    // 30.5 gives 500 ms. 59.9996 gives second 59 and 0.9996*1000+0.5 = 1000.1, truncated to 1000,
    // which is then clamped to 999 so the second is not carried.
    at.millisecond = static_cast<int>((sec - at.second) * 1000 + 0.5);
    if (at.millisecond > 999) at.millisecond = 999;
    hasTime = true;
    return true;
}

} // namespace

// Each layer's rows come from its own count(*). A count that fails to prepare or step leaves rows
// at 0. The path prefixes the error only when opening fails.
bool ListLayers(const std::string& path, std::vector<LayerInfo>& layers, std::string& error) {
    sqlite3* db = nullptr;
    std::string warning;
    bool ok = OpenGpkg(path, db, error, warning);
    if (ok) {
        layers = Layers(db);
        for (LayerInfo& l : layers) {
            // Table names come from the file, so they are quoted as identifiers. Each statement is
            // finalized at the end of its iteration, before db is closed.
            Statement c(db, "SELECT count(*) FROM " + Quote(l.name));
            if (c && c.Step() == SQLITE_ROW) l.rows = sqlite3_column_int64(c.get(), 0);
        }
    }
    if (!ok) error = path + ": " + error;
    sqlite3_close_v2(db);
    return ok;
}

// This holds the connection and the one prepared select that Next steps through. Column 0 of the
// select is the fid and column 1 is the geometry, so the data fields start at 2. The fields run in
// schema order. index counts the features returned since Open or Rewind. total and fileSize feed
// BytesRead. The warned flags limit two warnings to once per Source. styleOnly and styleErrors
// count within a pass.
struct Source::Impl {
    sqlite3* db = nullptr;
    Statement select;
    struct Field {
        int column; // in the select
        ColumnType type;
    };
    std::vector<Field> fields;
    int styleAt = -1; // in the select
    long long index = 0;
    long long total = 0;
    long long fileSize = 0;
    bool warnedZM = false, warnedCurves = false;
    long long styleOnly = 0, styleErrors = 0;
    ~Impl() {
        // The select is finalized before the connection closes, so no statement still holds it.
        select = Statement();
        if (db != nullptr) sqlite3_close_v2(db);
    }
};

Source::Source(SourceOptions options) : m_O(std::move(options)) {}
Source::~Source() = default;

// Fail always returns false so that callers can write return Fail(...). m_bFailed stops Next until
// Rewind clears it.
bool Source::Fail(features::Report& report, const std::string& what) {
    report.Error(m_O.path + ": " + what);
    m_bFailed = true;
    return false;
}

bool Source::Open(features::Report& report) {
    // Each Open builds a fresh Impl, and the previous one's destructor closes any earlier
    // connection.
    m_I = std::make_unique<Impl>();
    Impl& I = *m_I;
    std::string error, warning;
    if (!OpenGpkg(m_O.path, I.db, error, warning)) return Fail(report, error);
    if (!warning.empty()) report.Warning(m_O.path + ": " + warning);
    std::vector<LayerInfo> layers = Layers(I.db);
    const LayerInfo* layer = nullptr;
    if (!m_O.layer.empty()) {
        for (const LayerInfo& l : layers)
            if (SameName(l.name, m_O.layer)) layer = &l;
        if (layer == nullptr) {
            // This second lookup matches with SQLite's lower(), which covers ASCII only. It tells
            // a table that exists but is not a feature layer apart from a name that matches
            // nothing.
            Statement t(I.db, "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND "
                              "lower(name) = lower(?)");
            t.Text(1, m_O.layer);
            if (t.Step() == SQLITE_ROW)
                return Fail(report, "table \"" + t.ColumnText(0) +
                                        "\" has no row in gpkg_geometry_columns, so no geometry");
            return Fail(report, "has no layer \"" + m_O.layer + "\"" +
                                    (layers.empty() ? std::string(" (it has none)")
                                                    : "; its layers: " + Names(layers)));
        }
    } else if (layers.empty()) {
        return Fail(report, "holds no feature layer");
    } else if (layers.size() > 1) {
        return Fail(report, "holds " + std::to_string(layers.size()) + " layers (" + Names(layers) +
                                "); name one with --layer");
    } else {
        // With no layer named, the file's single layer is used.
        layer = &layers[0];
    }

    // The coordinate system.
    m_Crs = CrsFound();
    m_Crs.srsId = layer->srsId;
    {
        // The definition_12_063 column is optional, so its presence is checked before the select
        // names it.
        Statement has(I.db, "SELECT 1 FROM pragma_table_info('gpkg_spatial_ref_sys') WHERE name = "
                            "'definition_12_063'");
        bool wkt2 = has.Step() == SQLITE_ROW;
        Statement s(I.db, std::string("SELECT srs_name, organization, organization_coordsys_id, "
                                      "definition") +
                              (wkt2 ? ", definition_12_063" : "") +
                              " FROM gpkg_spatial_ref_sys WHERE srs_id = ?");
        s.Int(1, layer->srsId);
        if (s && s.Step() == SQLITE_ROW) {
            m_Crs.name = s.ColumnText(0);
            m_Crs.organization = s.ColumnText(1);
            m_Crs.organizationId = sqlite3_column_int64(s.get(), 2);
            m_Crs.wkt = s.ColumnText(3);
            if (wkt2) m_Crs.wkt2 = s.ColumnText(4);
            // The text "undefined" counts as no definition.
            if (m_Crs.wkt2 == "undefined") m_Crs.wkt2.clear();
            if (m_Crs.wkt == "undefined") m_Crs.wkt.clear();
            // srs_id -1 and 0 are GeoPackage's undefined Cartesian and geographic systems, so they
            // are not reported as present even though their rows exist.
            m_Crs.present = layer->srsId != -1 && layer->srsId != 0;
            // The code is kept only for organization EPSG with an id in 1..INT_MAX-1; for example,
            // EPSG with 4326 gives epsg 4326.
            if (SameName(m_Crs.organization, "EPSG") && m_Crs.organizationId > 0 &&
                m_Crs.organizationId < INT_MAX)
                m_Crs.epsg = static_cast<int>(m_Crs.organizationId);
            std::string units;
            // A NonEarth definition in either WKT wins over any EPSG code, which is zeroed so the
            // 4326 branch below cannot apply.
            if (ParseNonEarth(m_Crs.wkt, units) || ParseNonEarth(m_Crs.wkt2, units)) {
                m_Crs.nonEarth = true;
                m_Crs.units = units;
                m_Crs.epsg = 0;
            }
        } else {
            // A missing row only warns; name and definitions stay empty.
            report.Warning(m_O.path + ": layer \"" + layer->name + "\" names srs_id " +
                           std::to_string(layer->srsId) + ", which gpkg_spatial_ref_sys lacks");
        }
    }

    // The style and text columns a mifkit sink marked.
    std::string textName;
    // gpkg_data_columns is optional. For each marker the last matching row wins.
    if (HasTable(I.db, "gpkg_data_columns")) {
        Statement s(I.db, "SELECT column_name, description FROM gpkg_data_columns WHERE "
                          "table_name = ?");
        s.Text(1, layer->name);
        while (s && s.Step() == SQLITE_ROW) {
            std::string d = s.ColumnText(1);
            if (d == kStyleColumnDescription) m_StyleName = s.ColumnText(0);
            if (d == kTextColumnDescription) textName = s.ColumnText(0);
        }
    }

    // The columns.
    struct Col {
        std::string name, type;
        bool pk;
    };
    std::vector<Col> cols;
    {
        Statement s(I.db, "SELECT name, type, pk FROM pragma_table_info(?)");
        s.Text(1, layer->name);
        while (s && s.Step() == SQLITE_ROW)
            cols.push_back(
                {s.ColumnText(0), Upper(s.ColumnText(1)), sqlite3_column_int(s.get(), 2) != 0});
    }
    if (cols.empty()) return Fail(report, "layer \"" + layer->name + "\" has no table");
    // When gpkg_data_columns marked no style column, a column named mif_style whose type starts
    // with TEXT serves instead.
    if (m_StyleName.empty())
        for (const Col& c : cols)
            if (c.name == "mif_style" && c.type.rfind("TEXT", 0) == 0) m_StyleName = c.name;
    // With the option off, both columns are read as plain columns.
    if (!m_O.useStyleColumn) {
        m_StyleName.clear();
        textName.clear();
    }
    std::string pkName;
    for (const Col& c : cols)
        if (c.pk && (c.type == "INTEGER" || c.type == "INT")) pkName = c.name;

    auto schema = std::make_shared<mifdriver::Schema>();
    schema->name = layer->name;
    schema->charset = "UTF-8";
    std::string select = "SELECT " + (pkName.empty() ? std::string("rowid") : Quote(pkName)) +
                         ", " + Quote(layer->geometryColumn);
    std::string stats;
    struct Pending {
        size_t column;
        bool text;
    };
    std::vector<Pending> pending;
    // Indices 0 and 1 of the select are taken by the fid and the geometry.
    int at = 2;
    for (const Col& c : cols) {
        if (c.name == pkName || c.name == layer->geometryColumn) continue;
        if (!m_StyleName.empty() && c.name == m_StyleName) continue;
        // The text column is dropped only when the style column is read, because the style
        // restores the texts' strings.
        if (!textName.empty() && c.name == textName && !m_StyleName.empty()) continue;
        Column column;
        column.name = c.name;
        const std::string& t = c.type;
        if (t == "BLOB" || t == "GEOMETRY" || WkbTypeFromName(t) > 0) {
            report.Warning(m_O.path + ": column \"" + c.name + "\" (" + t + ") is left out");
            continue;
        }
        bool textStats = false, intStats = false;
        // The order of tests matters. TINYINT, SMALLINT and MEDIUMINT are matched before the
        // generic "INT" substring, and REAL, FLOA and DOUB before it too. For example, "BIGINT"
        // falls through to Integer with range stats, and "TEXT(20)" becomes Char.
        if (t == "BOOLEAN") {
            column.type = ColumnType::Logical;
        } else if (t == "TINYINT" || t == "SMALLINT") {
            column.type = ColumnType::SmallInt;
        } else if (t == "MEDIUMINT") {
            column.type = ColumnType::Integer;
        } else if (t == "DATE") {
            column.type = ColumnType::Date;
        } else if (t == "DATETIME") {
            column.type = ColumnType::DateTime;
        } else if (t == "REAL" || t == "DOUBLE" || t == "FLOAT" ||
                   t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos ||
                   t.find("DOUB") != std::string::npos) {
            column.type = ColumnType::Float;
        } else if (t.find("INT") != std::string::npos) {
            column.type = ColumnType::Integer;
            intStats = true;
        } else {
            column.type = ColumnType::Char;
            size_t open = t.find('(');
            // atoi reads the number after '(': "TEXT(20)" gives 20, and "TEXT" or an empty type
            // gives 0.
            column.width = open != std::string::npos ? std::atoi(t.c_str() + open + 1) : 0;
            textStats = true;
        }
        if (textStats)
            stats += std::string(stats.empty() ? "" : ", ") + "max(length(CAST(" + Quote(c.name) +
                     " AS BLOB)))";
        if (intStats)
            stats += std::string(stats.empty() ? "" : ", ") + "min(" + Quote(c.name) + "), max(" +
                     Quote(c.name) + ")";
        // The index is taken before the push_back below, so it is the new column's index. fields
        // and schema columns grow together, which lets p.column index I.fields later.
        if (textStats || intStats) pending.push_back({schema->columns.size(), textStats});
        I.fields.push_back({at++, column.type});
        select += ", " + Quote(c.name);
        schema->columns.push_back(column);
    }
    // Widths of texts and the range of integers, in one pass over the table.
    if (!stats.empty()) {
        Statement s(I.db, "SELECT " + stats + " FROM " + Quote(layer->name));
        if (!s || s.Step() != SQLITE_ROW) return Fail(report, sqlite3_errmsg(I.db));
        // k walks the result in pending order: a text column uses one value and an integer column
        // uses two.
        int k = 0;
        for (const Pending& p : pending) {
            Column& c = schema->columns[p.column];
            if (p.text) {
                long long longest = sqlite3_column_int64(s.get(), k++);
                // The width is the larger of the declared width and the longest value, clamped to
                // 1..254. TEXT(10) with a longest value of 300 bytes gives 254. A column whose
                // values are all NULL reads 0 and gives 1.
                long long width = std::max<long long>(c.width, longest);
                c.width = static_cast<int>(std::clamp<long long>(width, 1, 254));
            } else {
                long long lo = sqlite3_column_int64(s.get(), k++);
                long long hi = sqlite3_column_int64(s.get(), k++);
                // For example, a maximum of 3000000000 exceeds INT_MAX and makes the column
                // LargeInt. An empty table reads 0 and 0 and stays Integer.
                if (lo < INT_MIN || hi > INT_MAX) c.type = ColumnType::LargeInt;
                I.fields[p.column].type = c.type;
            }
        }
    }
    if (!m_StyleName.empty()) {
        // The style column is selected last, after every field.
        I.styleAt = at++;
        select += ", " + Quote(m_StyleName);
    }
    select += " FROM " + Quote(layer->name);
    if (I.select.Prepare(I.db, select) != SQLITE_OK) return Fail(report, sqlite3_errmsg(I.db));

    if (m_Crs.nonEarth) {
        mifdriver::Box extent = layer->extent;
        // An unwritten extent in gpkg_contents is computed from the geometries. An empty table
        // gives NULL, and the extent stays empty.
        if (extent.empty()) {
            Statement e(I.db, "SELECT min(ST_MinX(g)), min(ST_MinY(g)), max(ST_MaxX(g)), "
                              "max(ST_MaxY(g)) FROM (SELECT " +
                                  Quote(layer->geometryColumn) + " AS g FROM " +
                                  Quote(layer->name) + ")");
            RegisterFunctions(I.db);
            if (e && e.Step() == SQLITE_ROW && sqlite3_column_type(e.get(), 0) != SQLITE_NULL) {
                extent.add(mifdriver::Point{sqlite3_column_double(e.get(), 0),
                                            sqlite3_column_double(e.get(), 1)});
                extent.add(mifdriver::Point{sqlite3_column_double(e.get(), 2),
                                            sqlite3_column_double(e.get(), 3)});
            }
        }
        schema->coordsys = NonEarthClause(m_Crs.units, extent);
    } else if (m_Crs.epsg == 4326) {
        schema->coordsys = "CoordSys Earth Projection 1, 104";
    }
    {
        // The row count and the file size drive the progress that BytesRead reports.
        Statement c(I.db, "SELECT count(*) FROM " + Quote(layer->name));
        if (c && c.Step() == SQLITE_ROW) I.total = sqlite3_column_int64(c.get(), 0);
        struct stat st;
        if (stat(m_O.path.c_str(), &st) == 0) I.fileSize = st.st_size;
    }
    // The schema is set only when Open succeeds.
    m_Schema = schema;
    return true;
}

bool Source::Next(Feature& out, features::Report& report) {
    // This returns false both at the end and after a failure; Failed() tells the two apart.
    if (m_bFailed || !m_I) return false;
    Impl& I = *m_I;
    Statement& s = I.select;
    int rc = s.Step();
    if (rc == SQLITE_DONE) {
        // The count is reported once at the end of a pass and then zeroed, so further steps past
        // the end do not repeat it.
        if (I.styleOnly > 0)
            report.Warning(m_O.path + ": " + std::to_string(I.styleOnly) +
                           " objects no longer match their " + m_StyleName +
                           " (edited since): kept as they are, with the styles that fit");
        I.styleOnly = 0;
        return false;
    }
    if (rc != SQLITE_ROW) return Fail(report, sqlite3_errmsg(I.db));
    sqlite3_stmt* st = s.get();
    const long long fid = sqlite3_column_int64(st, 0);
    Geometry geometry;
    // A NULL geometry gives an empty Geometry. Any other value that is not a blob fails the read.
    if (sqlite3_column_type(st, 1) == SQLITE_BLOB) {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 1));
        size_t size = static_cast<size_t>(sqlite3_column_bytes(st, 1));
        BlobHeader header;
        DecodeNotes notes;
        std::string error;
        if (!DecodeBlob(data, size, m_O.arcStep, geometry, header, notes, error))
            return Fail(report, "layer \"" + m_Schema->name + "\", fid " + std::to_string(fid) +
                                    ": " + error);
        // These warnings are given once per Source, and Rewind does not re-arm them.
        if ((notes.droppedZ || notes.droppedM) && !I.warnedZM) {
            report.Warning(m_O.path + ": Z and M values are dropped (MIF objects are flat)");
            I.warnedZM = true;
        }
        if (notes.drewCurves && !I.warnedCurves) {
            report.Warning(m_O.path + ": curves are drawn as lines at the arc step");
            I.warnedCurves = true;
        }
    } else if (sqlite3_column_type(st, 1) != SQLITE_NULL) {
        return Fail(report, "layer \"" + m_Schema->name + "\", fid " + std::to_string(fid) +
                                ": the geometry is not a blob");
    }
    std::vector<Value> values;
    values.reserve(I.fields.size());
    // SQLite stores each value by its own class whatever the declared type, so each case falls
    // back on the stored class. For example, 'abc' in an INTEGER column comes out as text.
    for (const Impl::Field& f : I.fields) {
        int type = sqlite3_column_type(st, f.column);
        if (type == SQLITE_NULL) {
            values.emplace_back();
            continue;
        }
        switch (f.type) {
        case ColumnType::SmallInt:
        case ColumnType::Integer:
        case ColumnType::LargeInt:
            if (type == SQLITE_INTEGER)
                values.emplace_back(static_cast<long long>(sqlite3_column_int64(st, f.column)));
            else if (type == SQLITE_FLOAT)
                values.emplace_back(sqlite3_column_double(st, f.column));
            else
                values.emplace_back(s.ColumnText(f.column));
            break;
        case ColumnType::Float:
        case ColumnType::Decimal:
            if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
                values.emplace_back(sqlite3_column_double(st, f.column));
            else
                values.emplace_back(s.ColumnText(f.column));
            break;
        case ColumnType::Logical:
            // Only integers become Logical; the text 'true' stays text.
            if (type == SQLITE_INTEGER)
                values.emplace_back(sqlite3_column_int64(st, f.column) != 0);
            else
                values.emplace_back(s.ColumnText(f.column));
            break;
        case ColumnType::Date:
        case ColumnType::DateTime: {
            std::string text = s.ColumnText(f.column);
            mifdriver::DateTime at;
            bool hasTime = false;
            // Text that does not parse is kept as text. A Date column drops any time part.
            if (ParseIso(text, at, hasTime))
                values.push_back(f.type == ColumnType::Date ? Value::date(at.year, at.month, at.day)
                                                            : Value::datetime(at));
            else
                values.emplace_back(std::move(text));
            break;
        }
        default:
            values.emplace_back(s.ColumnText(f.column));
            break;
        }
    }
    out = Feature(std::move(geometry), std::move(values));
    // The feature is built first so that DecodeMifText can compare the stored geometry with the
    // style column's objects. On success the exact geometry replaces the stored one.
    if (I.styleAt >= 0 && sqlite3_column_type(st, I.styleAt) != SQLITE_NULL) {
        std::string json = s.ColumnText(I.styleAt);
        Geometry exact;
        mifdriver::Style style;
        features::MifFit fit;
        std::string error;
        if (features::DecodeMifText(json, out.geometry(), exact, style, fit, error)) {
            out.geometry() = std::move(exact);
            out.style() = std::move(style);
            if (fit == features::MifFit::StyleOnly) ++I.styleOnly;
        } else if (I.styleErrors++ == 0) {
            report.Warning(m_O.path + ": fid " + std::to_string(fid) + ": its " + m_StyleName +
                           " is not read (" + error + ")");
        }
    }
    out.set_schema(m_Schema);
    // The index starts at 1 for the first feature of each pass.
    out.set_index(++I.index);
    out.set_key(std::to_string(fid));
    return true;
}

bool Source::Rewind(features::Report& report) {
    if (!m_I) return Fail(report, "is not open");
    // Resetting the select restarts it at the first row. Clearing m_bFailed lets a failed read be
    // tried again.
    sqlite3_reset(m_I->select.get());
    m_I->index = 0;
    m_I->styleErrors = 0;
    m_bFailed = false;
    return true;
}

// Progress in bytes of the file, taken as spread evenly over the rows.
long long Source::BytesRead() const {
    // A zero or unknown row count gives 0 rather than a division by zero. For example, a file of
    // 1000000 bytes with 250 of 1000 rows read gives 250000. Doubles keep fileSize*index from
    // overflowing.
    if (!m_I || m_I->total <= 0) return 0;
    return static_cast<long long>(static_cast<double>(m_I->fileSize) *
                                  static_cast<double>(m_I->index) /
                                  static_cast<double>(m_I->total));
}

long long Source::BytesTotal() const {
    // This is 0 before Open or when stat failed.
    return m_I ? m_I->fileSize : 0;
}

} // namespace formats::gpkg
