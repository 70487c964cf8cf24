// The GeoPackage sink (see gpkg_sink.h).
#include "gpkg_sink.h"

#include "gpkg_blob.h"
#include "gpkg_sql.h"
#include "mif_json.h"
#include "rtree_pack.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace formats::gpkg {

using mifdriver::Box;
using mifdriver::ColumnType;
using mifdriver::Feature;
using mifdriver::Geometry;
using mifdriver::Kind;
using mifdriver::Value;

namespace {

// The tables every GeoPackage has, written only into a new file, together with the spatial
// reference systems -1, 0 and 4326.
const char kCoreTables[] = R"sql(
CREATE TABLE gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL PRIMARY KEY,
  organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL,
  definition TEXT NOT NULL,
  description TEXT
);
CREATE TABLE gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY,
  data_type TEXT NOT NULL,
  identifier TEXT UNIQUE,
  description TEXT DEFAULT '',
  last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE,
  min_y DOUBLE,
  max_x DOUBLE,
  max_y DOUBLE,
  srs_id INTEGER,
  CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id)
);
INSERT INTO gpkg_spatial_ref_sys VALUES ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined',
  'undefined cartesian coordinate reference system');
INSERT INTO gpkg_spatial_ref_sys VALUES ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined',
  'undefined geographic coordinate reference system');
INSERT INTO gpkg_spatial_ref_sys VALUES ('WGS 84 geodetic', 4326, 'EPSG', 4326,
  'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AXIS["Latitude",NORTH],AXIS["Longitude",EAST],AUTHORITY["EPSG","4326"]]',
  'longitude/latitude coordinates in decimal degrees on the WGS 84 spheroid');
)sql";

// IF NOT EXISTS, so an existing GeoPackage without this table gets it, and one that has it keeps
// its rows.
const char kGeometryColumnsTable[] = R"sql(
CREATE TABLE IF NOT EXISTS gpkg_geometry_columns (
  table_name TEXT NOT NULL,
  column_name TEXT NOT NULL,
  geometry_type_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL,
  z TINYINT NOT NULL,
  m TINYINT NOT NULL,
  CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),
  CONSTRAINT uk_gc_table_name UNIQUE (table_name),
  CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),
  CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id)
);
)sql";

const char kExtensionsTable[] = R"sql(
CREATE TABLE IF NOT EXISTS gpkg_extensions (
  table_name TEXT,
  column_name TEXT,
  extension_name TEXT NOT NULL,
  definition TEXT NOT NULL,
  scope TEXT NOT NULL,
  CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name)
);
)sql";

// The schema extension's tables, created only when the style or text column is described. OR
// IGNORE keeps a second layer from failing on the unique constraint.
const char kSchemaTables[] = R"sql(
CREATE TABLE IF NOT EXISTS gpkg_data_columns (
  table_name TEXT NOT NULL,
  column_name TEXT NOT NULL,
  name TEXT,
  title TEXT,
  description TEXT,
  mime_type TEXT,
  constraint_name TEXT,
  CONSTRAINT pk_gdc PRIMARY KEY (table_name, column_name),
  CONSTRAINT gdc_tn UNIQUE (table_name, name)
);
CREATE TABLE IF NOT EXISTS gpkg_data_column_constraints (
  constraint_name TEXT NOT NULL,
  constraint_type TEXT NOT NULL,
  value TEXT,
  min NUMERIC,
  min_is_inclusive BOOLEAN,
  max NUMERIC,
  max_is_inclusive BOOLEAN,
  description TEXT,
  CONSTRAINT gdcc_ntv UNIQUE (constraint_name, constraint_type, value)
);
INSERT OR IGNORE INTO gpkg_extensions VALUES ('gpkg_data_columns', NULL, 'gpkg_schema',
  'http://www.geopackage.org/spec/#extension_schema', 'read-write');
INSERT OR IGNORE INTO gpkg_extensions VALUES ('gpkg_data_column_constraints', NULL, 'gpkg_schema',
  'http://www.geopackage.org/spec/#extension_schema', 'read-write');
)sql";

} // namespace

// The descriptions that mark the extra columns in gpkg_data_columns; the
// source looks for them.
extern const char kStyleColumnDescription[] =
    "mifkit: the MIF kind, exact geometry and styles of the object, as JSON";
extern const char kTextColumnDescription[] = "mifkit: the string of a MIF text object";

struct Sink::Impl {
    sqlite3* db = nullptr;
    std::string writePath; // the file SQLite writes (a temporary one unless appending)
    bool created = false;  // the file is ours to remove on failure
    bool inTransaction = false;
    std::shared_ptr<const mifdriver::Schema> schema;
    // The column types in schema order, used to bind each value.
    std::vector<ColumnType> types;
    // Renamed in Begin when a MIF column already takes either name.
    std::string fid = "fid", geom = "geom";
    Statement insert;
    Statement box; // the boxes of the R-tree, kept aside until the end
    // -1 is the undefined cartesian row of the core tables, kept when the options give no system.
    int srsId = -1;
    // The encoded geometry, reused for each row. It is bound without a copy, so it must not change
    // between the bind and the step.
    std::string blob;
    Box extent;
    // Every WKB type written; if only one type was written, it names the layer's geometry type in
    // Finish.
    std::set<std::uint32_t> wkbTypes;
    // Set once the text column has been added to the table.
    bool hasText = false;
    long long rows = 0;
    bool anyGeometry = false;

    ~Impl() {
        if (db != nullptr) sqlite3_close_v2(db); // closes once the statements are gone
    }
};

Sink::Sink(SinkOptions options) : m_O(std::move(options)) {}

Sink::~Sink() {
    // A sink destroyed before Finish rolls back and removes its file. After Finish, m_I is gone
    // and this does nothing.
    Abort();
}

// Always returns false, so callers can return it directly; the abort undoes everything written.
bool Sink::Fail(features::Report& report, const std::string& what) {
    report.Error(m_O.path + ": " + what);
    Abort();
    return false;
}

namespace {

std::string ColumnSql(const mifdriver::Column& c) {
    switch (c.type) {
    case ColumnType::Char:
        // A width of 0 means no declared limit.
        return c.width > 0 ? "TEXT(" + std::to_string(c.width) + ")" : "TEXT";
    case ColumnType::SmallInt:
        return "SMALLINT";
    case ColumnType::Integer:
        // In GeoPackage, MEDIUMINT is the 32-bit integer and INTEGER the 64-bit one.
        return "MEDIUMINT";
    case ColumnType::LargeInt:
        return "INTEGER";
    case ColumnType::Float:
    case ColumnType::Decimal:
        return "REAL";
    case ColumnType::Logical:
        return "BOOLEAN";
    case ColumnType::Date:
        return "DATE";
    case ColumnType::DateTime:
        return "DATETIME";
    case ColumnType::Time:
        // GeoPackage has no time type, so times are stored as text.
        return "TEXT";
    }
    return "TEXT";
}

std::string Digits(int v, int width) {
    char buffer[16];
    // Zero-padded to the width: Digits(7, 2) is "07" and Digits(987, 4) is "0987".
    std::snprintf(buffer, sizeof buffer, "%0*d", width, v);
    return buffer;
}

void BindValue(Statement& s, int i, ColumnType type, const Value& v) {
    // A null value is stored as NULL whatever the column type.
    if (v.is_null()) {
        s.Null(i);
        return;
    }
    switch (type) {
    case ColumnType::SmallInt:
    case ColumnType::Integer:
    case ColumnType::LargeInt:
        // Each typed case returns when the value converts. One that does not falls through and is
        // stored as its text.
        if (auto n = v.as_int()) return s.Int(i, *n);
        break;
    case ColumnType::Float:
    case ColumnType::Decimal:
        if (auto d = v.as_double()) return s.Double(i, *d);
        break;
    case ColumnType::Logical:
        if (auto b = v.as_bool()) return s.Int(i, *b ? 1 : 0);
        break;
    case ColumnType::Date:
        if (auto at = v.as_datetime()) {
            // An all-zero date means unset and is stored as NULL.
            if (at->year == 0 && at->month == 0 && at->day == 0) return s.Null(i);
            return s.Text(i, Digits(at->year, 4) + "-" + Digits(at->month, 2) + "-" +
                                 Digits(at->day, 2));
        }
        break;
    case ColumnType::DateTime:
        if (auto at = v.as_datetime()) {
            if (at->year == 0 && at->month == 0 && at->day == 0) return s.Null(i);
            // Stored as text of the form YYYY-MM-DDTHH:MM:SS.mmmZ.
            return s.Text(i, Digits(at->year, 4) + "-" + Digits(at->month, 2) + "-" +
                                 Digits(at->day, 2) + "T" + Digits(at->hour, 2) + ":" +
                                 Digits(at->minute, 2) + ":" + Digits(at->second, 2) + "." +
                                 Digits(at->millisecond, 3) + "Z");
        }
        break;
    default:
        break;
    }
    // Char and Time, and a value of another type than its column's: its text.
    std::string text = v.to_string();
    // Empty text stays '' in a Char column but becomes NULL in any other column.
    if (text.empty() && type != ColumnType::Char) return s.Null(i);
    s.Text(i, text);
}

// mifkit_hilbert(minx, maxx, miny, maxy): the Hilbert distance of a box's
// centre within the layer's extent, the order in which the R-tree is packed.
void HilbertOf(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The user data is the sink's extent, passed when Finish registers the function. It lives in
    // Impl, so it stays valid while the function can be called.
    const Box& extent = *static_cast<const Box*>(sqlite3_user_data(ctx));
    // The SQL arguments come as minx, maxx, miny, maxy and are reordered for the Box initializer.
    // Finish reads the boxes back the same way.
    Box b{sqlite3_value_double(argv[0]), sqlite3_value_double(argv[2]),
          sqlite3_value_double(argv[1]), sqlite3_value_double(argv[3]), true};
    sqlite3_result_int64(ctx, HilbertKey(b, extent));
}

bool TableExists(sqlite3* db, const std::string& name) {
    // Case-insensitive, as SQLite names are, and views count too, since tables and views share one
    // namespace.
    Statement s(db, "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND "
                    "lower(name) = lower(?)");
    s.Text(1, name);
    return s.Step() == SQLITE_ROW;
}

} // namespace

bool Sink::Begin(const std::shared_ptr<const mifdriver::Schema>& schema, features::Report& report) {
    m_I = std::make_unique<Impl>();
    Impl& I = *m_I;
    I.schema = schema;
    const std::string& charset = schema->charset;
    // The layer option comes first, then the MIF table's name in UTF-8, then "layer".
    m_Table = !m_O.layer.empty() ? m_O.layer : mifdriver::to_utf8(schema->name, charset);
    if (m_Table.empty()) m_Table = "layer";
    // The gpkg_ prefix is matched without regard to case.
    if (m_Table.size() >= 5 && SameName(m_Table.substr(0, 5), "gpkg_"))
        return Fail(report, "a layer cannot be named \"" + m_Table + "\" (gpkg_ is reserved)");

    bool exists = access(m_O.path.c_str(), F_OK) == 0;
    if (m_O.append && exists) {
        I.writePath = m_O.path;
    } else {
        // A new file is written under a temporary name carrying the process id and renamed onto
        // the path in Finish, so a failed run leaves any existing file untouched. Appending to a
        // missing file writes the path itself.
        I.writePath = m_O.append ? m_O.path : m_O.path + ".tmp-" + std::to_string(getpid());
        // Clears any leftover file of the same name.
        std::remove(I.writePath.c_str());
        I.created = true;
    }
    // CREATE is passed only for a file this sink made, so appending never creates an empty
    // database.
    int flags = SQLITE_OPEN_READWRITE | (I.created ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(I.writePath.c_str(), &I.db, flags, nullptr) != SQLITE_OK)
        return Fail(report, std::string("cannot open: ") + sqlite3_errmsg(I.db));
    // Registered before any table or trigger work, so the ST_ functions that the R-tree triggers
    // call exist on this connection.
    RegisterFunctions(I.db);
    std::string error;
    if (I.created) {
        // A new file is removed whole on failure: no journal is needed.
        if (!Exec(I.db,
                  "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                  "PRAGMA application_id = " +
                      std::to_string(kApplicationId) +
                      "; PRAGMA user_version = " + std::to_string(kUserVersion) + ";",
                  error))
            return Fail(report, error);
    } else {
        Statement app(I.db, "PRAGMA application_id");
        long id = app && app.Step() == SQLITE_ROW ? sqlite3_column_int(app.get(), 0) : 0;
        if (!app)
            return Fail(report,
                        "is not a GeoPackage (not an SQLite database); it is not appended to");
        if (!TableExists(I.db, "gpkg_contents") || !TableExists(I.db, "gpkg_spatial_ref_sys"))
            return Fail(report, "is not a GeoPackage (it has no gpkg_contents); it is not "
                                "appended to");
        // A different application_id only warns; the presence of the core tables is what decides.
        if (id != kApplicationId)
            report.Warning(m_O.path +
                           ": its application_id is not \"GPKG\"; appended all the same");
        // An existing file keeps its journal, so the transaction can be rolled back without
        // harming it.
        Exec(I.db, "PRAGMA synchronous = NORMAL", error);
    }
    // Everything from here to Finish is one transaction, so a failure leaves an appended file as
    // it was.
    if (!Exec(I.db, "BEGIN", error)) return Fail(report, error);
    I.inTransaction = true;
    if (I.created && !Exec(I.db, kCoreTables, error)) return Fail(report, error);
    if (!Exec(I.db, kGeometryColumnsTable, error)) return Fail(report, error);
    if (!Exec(I.db, kExtensionsTable, error)) return Fail(report, error);

    // A layer of the same name.
    {
        Statement s(I.db,
                    "SELECT table_name FROM gpkg_contents WHERE lower(table_name) = lower(?)");
        s.Text(1, m_Table);
        bool inContents = s.Step() == SQLITE_ROW;
        // The stored spelling is used from here on, since the match ignores case.
        std::string existing = inContents ? s.ColumnText(0) : m_Table;
        // A plain table of that name counts too, even without a gpkg_contents row.
        if (inContents || TableExists(I.db, m_Table)) {
            if (!m_O.overwrite)
                return Fail(report,
                            "already holds a layer \"" + existing + "\" (--overwrite replaces it)");
            // Reset so the pending read no longer holds gpkg_contents while it is changed below.
            s.Reset();
            std::string sql;
            {
                Statement triggers(I.db,
                                   "SELECT name FROM sqlite_master WHERE type = 'trigger' AND "
                                   "lower(tbl_name) = lower(?)");
                triggers.Text(1, existing);
                // Every trigger on the old table, including its R-tree triggers, is dropped by
                // name.
                while (triggers.Step() == SQLITE_ROW)
                    sql += "DROP TRIGGER " + Quote(triggers.ColumnText(0)) + ";";
                // The R-tree of each indexed column, by the name the extension gives it.
                Statement rtrees(I.db, "SELECT column_name FROM gpkg_extensions WHERE "
                                       "extension_name = 'gpkg_rtree_index' AND "
                                       "lower(table_name) = lower(?)");
                rtrees.Text(1, existing);
                // A layer "roads" indexed on "geom", for example, has the R-tree table
                // rtree_roads_geom.
                while (rtrees.Step() == SQLITE_ROW)
                    sql += "DROP TABLE IF EXISTS " +
                           Quote("rtree_" + existing + "_" + rtrees.ColumnText(0)) + ";";
            }
            sql += "DROP TABLE IF EXISTS " + Quote(existing) + ";";
            for (const char* table : {"gpkg_geometry_columns", "gpkg_extensions", "gpkg_contents"})
                sql += std::string("DELETE FROM ") + table + " WHERE lower(table_name) = lower(" +
                       Literal(existing) + ");";
            // gpkg_data_columns is optional, so its rows are deleted only when the table exists.
            if (TableExists(I.db, "gpkg_data_columns"))
                sql += "DELETE FROM gpkg_data_columns WHERE lower(table_name) = lower(" +
                       Literal(existing) + ");";
            // All drops and deletes run as one script inside the transaction.
            if (!Exec(I.db, sql, error)) return Fail(report, error);
            report.Warning(m_O.path + ": layer \"" + existing + "\" replaced");
        }
    }

    // The spatial reference system.
    const CrsInfo& crs = m_O.crs;
    if (!crs.wkt2.empty() || crs.nonEarth) {
        // The WKT2 definitions go in the column of the CRS WKT extension.
        Statement has(I.db, "SELECT 1 FROM pragma_table_info('gpkg_spatial_ref_sys') WHERE name = "
                            "'definition_12_063'");
        // The column is added once per file and its extension recorded; existing rows get
        // 'undefined'.
        if (has.Step() != SQLITE_ROW &&
            !Exec(I.db,
                  "ALTER TABLE gpkg_spatial_ref_sys ADD COLUMN definition_12_063 TEXT NOT NULL "
                  "DEFAULT 'undefined'; INSERT OR IGNORE INTO gpkg_extensions VALUES "
                  "('gpkg_spatial_ref_sys', 'definition_12_063', 'gpkg_crs_wkt', "
                  "'http://www.geopackage.org/spec/#extension_crs_wkt', 'read-write');",
                  error))
            return Fail(report, error);
    }
    // A system of its own is needed for NonEarth and for one known only by its WKT.
    if (crs.nonEarth || (crs.epsg == 0 && (!crs.wkt1.empty() || !crs.wkt2.empty()))) {
        std::string wkt1 = crs.nonEarth ? NonEarthWkt1(crs.units) : crs.wkt1;
        std::string wkt2 = crs.nonEarth ? NonEarthWkt2(crs.units) : crs.wkt2;
        // The name is NonEarth with its unit, else the given name, else the name found inside the
        // WKT.
        std::string name =
            crs.nonEarth
                ? "NonEarth (" + std::string(FindUnit(crs.units) ? FindUnit(crs.units)->mif : "m") +
                      ")"
            : !crs.name.empty() ? crs.name
                                : WktName(wkt1.empty() ? wkt2 : wkt1);
        if (wkt1.empty()) wkt1 = "undefined";
        // The same system written before keeps its row.
        Statement same(I.db, "SELECT srs_id FROM gpkg_spatial_ref_sys WHERE definition = ? AND "
                             "srs_id > 0 AND organization = 'NONE'");
        same.Text(1, wkt1);
        // A definition of "undefined" is never reused, since it says nothing about the system.
        if (wkt1 != "undefined" && same.Step() == SQLITE_ROW) {
            I.srsId = sqlite3_column_int(same.get(), 0);
        } else {
            // New rows are numbered from 100000. If 4326 is the highest id, the new id is 100000;
            // if 100003 is, it is 100004.
            Statement top(I.db, "SELECT max(max(srs_id) + 1, 100000) FROM gpkg_spatial_ref_sys");
            top.Step();
            I.srsId = sqlite3_column_int(top.get(), 0);
            // The WKT2 goes in definition_12_063 only when there is one, and the column was added
            // above in that case.
            bool ext = !wkt2.empty();
            Statement ins(I.db, std::string("INSERT INTO gpkg_spatial_ref_sys (srs_name, srs_id, "
                                            "organization, organization_coordsys_id, definition, "
                                            "description") +
                                    (ext ? ", definition_12_063" : "") +
                                    ") VALUES (?, ?, 'NONE', ?, ?, ?" + (ext ? ", ?" : "") + ")");
            ins.Text(1, name);
            ins.Int(2, I.srsId);
            // The organization's own id repeats the srs_id, since the organization is NONE.
            ins.Int(3, I.srsId);
            ins.Text(4, wkt1);
            ins.Text(5, crs.nonEarth
                            ? "NonEarth: plane coordinates in " + crs.units + ", on no datum"
                            : std::string("from the MIF CoordSys"));
            if (ext) ins.Text(6, wkt2);
            if (ins.Step() != SQLITE_DONE) return Fail(report, sqlite3_errmsg(I.db));
        }
    } else if (crs.epsg != 0) {
        // An EPSG code is its own srs_id; the row is added only when the file lacks it.
        I.srsId = crs.epsg;
        Statement has(I.db, "SELECT 1 FROM gpkg_spatial_ref_sys WHERE srs_id = ?");
        has.Int(1, crs.epsg);
        if (has.Step() != SQLITE_ROW) {
            bool ext = !crs.wkt2.empty();
            Statement ins(I.db, std::string("INSERT INTO gpkg_spatial_ref_sys (srs_name, srs_id, "
                                            "organization, organization_coordsys_id, definition, "
                                            "description") +
                                    (ext ? ", definition_12_063" : "") +
                                    ") VALUES (?, ?, 'EPSG', ?, ?, NULL" + (ext ? ", ?" : "") +
                                    ")");
            ins.Text(1, !crs.name.empty() ? crs.name : "EPSG:" + std::to_string(crs.epsg));
            ins.Int(2, crs.epsg);
            ins.Int(3, crs.epsg);
            ins.Text(4, !crs.wkt1.empty() ? crs.wkt1 : std::string("undefined"));
            if (ext) ins.Text(5, crs.wkt2);
            if (ins.Step() != SQLITE_DONE) return Fail(report, sqlite3_errmsg(I.db));
        }
    }

    // Column names: the MIF columns' in UTF-8, made unique; then the extra ones.
    std::vector<std::string> names;
    for (const mifdriver::Column& c : *schema) {
        std::string n = mifdriver::to_utf8(c.name, charset);
        // An empty name becomes "column". UniqueName makes each name differ from those before it,
        // and any change is reported.
        std::string u = UniqueName(n.empty() ? "column" : n, names);
        if (u != n) report.Warning(m_O.path + ": column \"" + n + "\" is written as \"" + u + "\"");
        names.push_back(u);
        I.types.push_back(c.type);
    }
    // The fid, geometry, style and text columns take names no other column uses; each is added to
    // taken before the next is chosen.
    std::vector<std::string> taken = names;
    I.fid = UniqueName("fid", taken);
    taken.push_back(I.fid);
    I.geom = UniqueName("geom", taken);
    taken.push_back(I.geom);
    if (m_O.styleColumn) {
        m_StyleName = UniqueName("mif_style", taken);
        taken.push_back(m_StyleName);
    }
    // The text column's name is reserved now, but the column is added only with the first text.
    if (m_O.textColumn) m_TextName = UniqueName("text", taken);

    // The geometry column is declared GEOMETRY until Finish knows which types were written.
    std::string create = "CREATE TABLE " + Quote(m_Table) + " (" + Quote(I.fid) +
                         " INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, " + Quote(I.geom) +
                         " GEOMETRY";
    for (size_t i = 0; i < names.size(); ++i)
        create += ", " + Quote(names[i]) + " " + ColumnSql(schema->columns[i]);
    if (m_O.styleColumn) create += ", " + Quote(m_StyleName) + " TEXT";
    create += ")";
    if (!Exec(I.db, create, error)) return Fail(report, error);

    // The identifier is the table name, or NULL when another layer already uses it, since the
    // column is unique. ?1 is the table name; the next two ? are 2 (description) and 3 (srs_id).
    Statement contents(I.db, "INSERT INTO gpkg_contents (table_name, data_type, identifier, "
                             "description, srs_id) VALUES (?, 'features', (SELECT CASE WHEN "
                             "EXISTS (SELECT 1 FROM gpkg_contents WHERE identifier = ?1) THEN "
                             "NULL ELSE ?1 END), ?, ?)");
    contents.Text(1, m_Table);
    contents.Text(2, m_O.description);
    contents.Int(3, I.srsId);
    if (contents.Step() != SQLITE_DONE) return Fail(report, sqlite3_errmsg(I.db));
    // GEOMETRY for now, with z and m 0, since only x and y are written.
    Statement columns(I.db, "INSERT INTO gpkg_geometry_columns VALUES (?, ?, 'GEOMETRY', ?, 0, 0)");
    columns.Text(1, m_Table);
    columns.Text(2, I.geom);
    columns.Int(3, I.srsId);
    if (columns.Step() != SQLITE_DONE) return Fail(report, sqlite3_errmsg(I.db));

    // The boxes go to a temporary table while writing, so the R-tree can be packed in one pass at
    // the end. A leftover table is dropped first.
    if (m_O.spatialIndex &&
        (!Exec(I.db,
               "DROP TABLE IF EXISTS temp.mifkit_boxes; CREATE TEMP TABLE mifkit_boxes (id INTEGER "
               "PRIMARY KEY, minx REAL, maxx REAL, miny REAL, maxy REAL)",
               error) ||
         I.box.Prepare(I.db, "INSERT INTO temp.mifkit_boxes VALUES (?, ?, ?, ?, ?)") != SQLITE_OK))
        return Fail(report, error.empty() ? sqlite3_errmsg(I.db) : error);
    // Parameter 1 is the geometry, then one per MIF column, then the style. The fid is left for
    // SQLite to assign.
    std::string insert = "INSERT INTO " + Quote(m_Table) + " (" + Quote(I.geom);
    std::string params = "?";
    for (const std::string& n : names) {
        insert += ", " + Quote(n);
        params += ", ?";
    }
    if (m_O.styleColumn) {
        insert += ", " + Quote(m_StyleName);
        params += ", ?";
    }
    // Any earlier statement is finalized before the new one is prepared.
    m_I->insert = Statement();
    if (m_I->insert.Prepare(I.db, insert + ") VALUES (" + params + ")") != SQLITE_OK)
        return Fail(report, sqlite3_errmsg(I.db));
    return true;
}

bool Sink::Write(const Feature& f, features::Report& report) {
    Impl& I = *m_I;
    if (f.kind() == Kind::Text && m_O.textColumn && !I.hasText) {
        // The first text: its column joins the table, and the insert with it.
        std::string error;
        if (!Exec(I.db,
                  "ALTER TABLE " + Quote(m_Table) + " ADD COLUMN " + Quote(m_TextName) + " TEXT",
                  error))
            return Fail(report, error);
        I.hasText = true;
        std::string sql = sqlite3_sql(I.insert.get());
        // "INSERT INTO t (g, a) VALUES (?, ?)" becomes "INSERT INTO t (g, a, text) VALUES (?, ?,
        // ?)". The SQL is cut around the 10 characters of ") VALUES (" and the final ")" is
        // dropped.
        size_t close = sql.rfind(") VALUES (");
        sql = sql.substr(0, close) + ", " + Quote(m_TextName) + ") VALUES (" +
              sql.substr(close + 10, sql.size() - close - 11) + ", ?)";
        // The new statement replaces the old one and loses its bindings; every parameter is bound
        // again below.
        if (I.insert.Prepare(I.db, sql) != SQLITE_OK) return Fail(report, sqlite3_errmsg(I.db));
    }
    Statement& s = I.insert;
    std::uint32_t type = 0;
    Box envelope;
    if (EncodeBlob(f.geometry(), I.srsId, m_O.arcStep, I.blob, type, envelope)) {
        // SQLITE_STATIC means the buffer is not copied, so blob must stay untouched until the step
        // below.
        sqlite3_bind_blob(s.get(), 1, I.blob.data(), static_cast<int>(I.blob.size()),
                          SQLITE_STATIC);
        I.wkbTypes.insert(type);
        // Merged only for geometries that have points; an empty envelope leaves the extent as it
        // is.
        I.extent.add(envelope);
        I.anyGeometry = true;
    } else {
        // An object without geometry (Kind::None) is stored as NULL.
        s.Null(1);
    }
    const auto& values = f.values();
    int at = 2;
    for (size_t i = 0; i < I.types.size(); ++i, ++at)
        BindValue(s, at, I.types[i], i < values.size() ? values[i] : Value());
    // The feature's own schema decides its charset when it has one.
    const std::string& charset = f.schema() ? f.schema()->charset : I.schema->charset;
    if (m_O.styleColumn) s.Text(at++, features::EncodeMifText(f.geometry(), f.style(), charset));
    // Once the text column exists, every later row binds it, with NULL for anything that is not a
    // text.
    if (I.hasText) {
        if (f.kind() == Kind::Text)
            s.Text(at, mifdriver::to_utf8(f.geometry().text(), charset));
        else
            s.Null(at);
    }
    if (s.Step() != SQLITE_DONE)
        return Fail(report, "object " + std::to_string(f.index()) + ": " + sqlite3_errmsg(I.db));
    // Reset keeps the bindings, which each row overwrites in full.
    s.Reset();
    // Only rows whose geometry has points go into the index, just as the insert trigger skips
    // empty ones.
    if (I.box && !envelope.empty()) {
        // The rowid just inserted is the fid, since the fid is the INTEGER PRIMARY KEY.
        I.box.Int(1, sqlite3_last_insert_rowid(I.db));
        I.box.Double(2, envelope.xmin);
        I.box.Double(3, envelope.xmax);
        I.box.Double(4, envelope.ymin);
        I.box.Double(5, envelope.ymax);
        if (I.box.Step() != SQLITE_DONE) return Fail(report, sqlite3_errmsg(I.db));
        I.box.Reset();
    }
    ++I.rows;
    return true;
}

bool Sink::Finish(features::Report& report) {
    Impl& I = *m_I;
    std::string error;
    // The insert is finalized first, because sqlite3_close below fails while a statement is open.
    I.insert = Statement();
    // The layer's geometry type: the one type written, else GEOMETRY.
    std::string typeName = I.wkbTypes.size() == 1 ? WkbTypeName(*I.wkbTypes.begin()) : "GEOMETRY";
    if (typeName != "GEOMETRY") {
        Statement u(I.db, "UPDATE gpkg_geometry_columns SET geometry_type_name = ? WHERE "
                          "table_name = ?");
        u.Text(1, typeName);
        u.Text(2, m_Table);
        if (u.Step() != SQLITE_DONE) return Fail(report, sqlite3_errmsg(I.db));
    }
    {
        Statement u(I.db,
                    "UPDATE gpkg_contents SET min_x = ?, min_y = ?, max_x = ?, max_y = ?, "
                    "last_change = strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE table_name = ?");
        // An empty extent leaves the four bounds unbound, so they are set to NULL.
        if (!I.extent.empty()) {
            u.Double(1, I.extent.xmin);
            u.Double(2, I.extent.ymin);
            u.Double(3, I.extent.xmax);
            u.Double(4, I.extent.ymax);
        }
        u.Text(5, m_Table);
        if (u.Step() != SQLITE_DONE) return Fail(report, sqlite3_errmsg(I.db));
    }
    if (m_O.spatialIndex) {
        const std::string t = m_Table, c = I.geom, i = I.fid;
        const std::string rt = Quote("rtree_" + t + "_" + c);
        const std::string qt = Quote(t), qc = Quote(c), qi = Quote(i);
        auto trig = [&](const std::string& suffix) {
            return Quote("rtree_" + t + "_" + c + "_" + suffix);
        };
        // The box of the new row's geometry, computed by the ST_ functions registered in Begin.
        const std::string values = "VALUES (NEW." + qi + ", ST_MinX(NEW." + qc + "), ST_MaxX(NEW." +
                                   qc + "), ST_MinY(NEW." + qc + "), ST_MaxY(NEW." + qc + "))";
        // The R-tree, packed from the boxes kept aside, in Hilbert order.
        I.box = Statement();
        if (!Exec(I.db, "CREATE VIRTUAL TABLE " + rt + " USING rtree(id, minx, maxx, miny, maxy)",
                  error))
            return Fail(report, error);
        // The layer's whole extent is passed as user data; each box's centre is placed on the
        // Hilbert curve within it.
        sqlite3_create_function(I.db, "mifkit_hilbert", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                &I.extent, HilbertOf, nullptr, nullptr);
        {
            RtreePacker packer;
            Statement boxes(I.db, "SELECT id, minx, maxx, miny, maxy FROM temp.mifkit_boxes "
                                  "ORDER BY mifkit_hilbert(minx, maxx, miny, maxy)");
            if (!boxes || !packer.Begin(I.db, "rtree_" + t + "_" + c, error))
                return Fail(report, error.empty() ? sqlite3_errmsg(I.db) : error);
            int rc;
            while ((rc = boxes.Step()) == SQLITE_ROW) {
                sqlite3_stmt* b = boxes.get();
                // Reordered as in HilbertOf, since columns 1 to 4 are minx, maxx, miny, maxy.
                Box box{sqlite3_column_double(b, 1), sqlite3_column_double(b, 3),
                        sqlite3_column_double(b, 2), sqlite3_column_double(b, 4), true};
                if (!packer.Add(sqlite3_column_int64(b, 0), box, error)) return Fail(report, error);
            }
            // A step ending on anything but DONE is an error part way through the read.
            if (rc != SQLITE_DONE) return Fail(report, sqlite3_errmsg(I.db));
            if (!packer.Finish(error)) return Fail(report, error);
        }
        // From here on, only these triggers keep the R-tree in step with later edits of the table.
        std::string sql =
            "DROP TABLE temp.mifkit_boxes;"
            // The triggers of the R-tree extension, as the standard gives them.
            "CREATE TRIGGER " +
            trig("insert") + " AFTER INSERT ON " + qt + " WHEN (new." + qc +
            " NOT NULL AND NOT ST_IsEmpty(NEW." + qc + ")) BEGIN INSERT OR REPLACE INTO " + rt +
            " " + values +
            "; END;"
            "CREATE TRIGGER " +
            trig("update1") + " AFTER UPDATE OF " + qc + " ON " + qt + " WHEN OLD." + qi +
            " = NEW." + qi + " AND (NEW." + qc + " NOTNULL AND NOT ST_IsEmpty(NEW." + qc +
            ")) BEGIN INSERT OR REPLACE INTO " + rt + " " + values +
            "; END;"
            "CREATE TRIGGER " +
            trig("update2") + " AFTER UPDATE OF " + qc + " ON " + qt + " WHEN OLD." + qi +
            " = NEW." + qi + " AND (NEW." + qc + " ISNULL OR ST_IsEmpty(NEW." + qc +
            ")) BEGIN DELETE FROM " + rt + " WHERE id = OLD." + qi +
            "; END;"
            "CREATE TRIGGER " +
            trig("update3") + " AFTER UPDATE ON " + qt + " WHEN OLD." + qi + " != NEW." + qi +
            " AND (NEW." + qc + " NOTNULL AND NOT ST_IsEmpty(NEW." + qc + ")) BEGIN DELETE FROM " +
            rt + " WHERE id = OLD." + qi + "; INSERT OR REPLACE INTO " + rt + " " + values +
            "; END;"
            "CREATE TRIGGER " +
            trig("update4") + " AFTER UPDATE ON " + qt + " WHEN OLD." + qi + " != NEW." + qi +
            " AND (NEW." + qc + " ISNULL OR ST_IsEmpty(NEW." + qc + ")) BEGIN DELETE FROM " + rt +
            " WHERE id IN (OLD." + qi + ", NEW." + qi +
            "); END;"
            "CREATE TRIGGER " +
            trig("delete") + " AFTER DELETE ON " + qt + " WHEN old." + qc +
            " NOT NULL BEGIN DELETE FROM " + rt + " WHERE id = OLD." + qi +
            "; END;"
            "INSERT INTO gpkg_extensions VALUES (" +
            Literal(t) + ", " + Literal(c) +
            ", 'gpkg_rtree_index', 'http://www.geopackage.org/spec/#extension_rtree', "
            "'write-only');";
        if (!Exec(I.db, sql, error)) return Fail(report, error);
    }
    // The data-columns rows describe the extra columns so a reader can find them by their
    // descriptions. The tables are created only when such a column is written.
    if ((m_O.styleColumn || I.hasText) &&
        (!Exec(I.db, kSchemaTables, error) ||
         (m_O.styleColumn &&
          !Exec(I.db,
                "INSERT INTO gpkg_data_columns (table_name, column_name, title, "
                "description, mime_type) VALUES (" +
                    Literal(m_Table) + ", " + Literal(m_StyleName) + ", 'MIF style', " +
                    Literal(kStyleColumnDescription) + ", 'application/json')",
                error)) ||
         (I.hasText && !Exec(I.db,
                             "INSERT INTO gpkg_data_columns (table_name, column_name, title, "
                             "description, mime_type) VALUES (" +
                                 Literal(m_Table) + ", " + Literal(m_TextName) + ", 'MIF text', " +
                                 Literal(kTextColumnDescription) + ", 'text/plain')",
                             error))))
        return Fail(report, error);
    if (typeName != "GEOMETRY") {
        // The geometry column was declared GEOMETRY before the kinds were
        // known; its declared type must be the layer's type. Only the type
        // name in the table's definition changes, which leaves the stored
        // rows as they are.
        Statement q(I.db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?");
        q.Text(1, m_Table);
        std::string sql = q.Step() == SQLITE_ROW ? q.ColumnText(0) : std::string();
        // Finalized before the schema is written.
        q = Statement();
        std::string from = Quote(I.geom) + " GEOMETRY";
        size_t at = sql.find(from);
        if (at != std::string::npos) {
            // Only the first match is replaced, which is the geometry column's declaration.
            sql.replace(at, from.size(), Quote(I.geom) + " " + typeName);
            Statement v(I.db, "PRAGMA schema_version");
            // Raising schema_version makes SQLite reload the schema and see the new declaration.
            long long version = v.Step() == SQLITE_ROW ? sqlite3_column_int64(v.get(), 0) : 0;
            v = Statement();
            // writable_schema lets sqlite_master be updated directly; it is turned off again right
            // after.
            if (!Exec(I.db, "PRAGMA writable_schema = ON", error)) return Fail(report, error);
            Statement u(I.db, "UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND name = ?");
            u.Text(1, sql);
            u.Text(2, m_Table);
            bool ok = u.Step() == SQLITE_DONE;
            u = Statement();
            if (!ok || !Exec(I.db,
                             "PRAGMA schema_version = " + std::to_string(version + 1) +
                                 "; PRAGMA writable_schema = OFF",
                             error))
                return Fail(report, ok ? error : sqlite3_errmsg(I.db));
        }
    }
    if (!Exec(I.db, "COMMIT", error)) return Fail(report, error);
    I.inTransaction = false;
    // sqlite3_close rather than close_v2, so a statement left open shows up as a failure here.
    if (sqlite3_close(I.db) != SQLITE_OK) return Fail(report, sqlite3_errmsg(I.db));
    I.db = nullptr;
    if (I.writePath != m_O.path && std::rename(I.writePath.c_str(), m_O.path.c_str()) != 0)
        return Fail(report, "cannot be put in place: " + std::string(std::strerror(errno)));
    // Cleared only after the rename, so a failed rename leaves it set and Abort removes the
    // temporary file.
    I.created = false;
    m_I.reset();
    return true;
}

void Sink::Abort() {
    if (!m_I) return;
    Impl& I = *m_I;
    // The statements are finalized before the close, so the connection does not linger.
    I.insert = Statement();
    I.box = Statement();
    if (I.db != nullptr) {
        if (I.inTransaction) sqlite3_exec(I.db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(I.db); // closes once the statements still alive are gone
        I.db = nullptr;
    }
    if (I.created) {
        std::remove(I.writePath.c_str());
        // The rollback journal is removed as well, in case SQLite left one beside the file.
        std::remove((I.writePath + "-journal").c_str());
    }
    m_I.reset();
}

} // namespace formats::gpkg
