// The GeoPackage sink and source: the file checked with plain SQL against
// what the standard requires, and features round-tripped through it.
#include "gpkg_blob.h"
#include "gpkg_sink.h"
#include "gpkg_source.h"
#include "mif_json.h"

#include "formats_support.h"

#include <sqlite3.h>

#include <fstream>
#include <sys/stat.h>

using namespace formats_test;
namespace gpkg = formats::gpkg;

namespace {

// A read-write connection with the SQL functions the R-tree triggers need.
struct Db {
    // Owns the connection from open to close. Tests use db directly for prepared statements that
    // bind blobs.
    sqlite3* db = nullptr;
    // A failed open is recorded as a test failure, not a crash. Later queries then report their
    // own errors.
    explicit Db(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The queries below call ST_MinX, ST_MaxX, ST_MinY and ST_MaxY, and the triggers fire on
        // UPDATE and INSERT, so the functions are registered before any SQL runs.
        gpkg::RegisterFunctions(db);
    }
    ~Db() { sqlite3_close(db); }
    // The rows of a query, each value as text ("NULL" for null).
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        // SQLite turns numbers into text itself, so a REAL of 100 reads as "100.0". The R-tree
        // checks depend on this.
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
            return out;
        }
        // Stepping stops at the first result that is not a row, so a step error looks like the end
        // of the rows.
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const unsigned char* t = sqlite3_column_text(s, i);
                row.push_back(t != nullptr ? reinterpret_cast<const char*>(t) : "NULL");
            }
            out.push_back(row);
        }
        sqlite3_finalize(s);
        return out;
    }
    // Returns the first column of the first row, or "(none)" when there is no row. That keeps "no
    // row" apart from a SQL NULL, which Rows turns into "NULL".
    std::string One(const std::string& sql) {
        auto rows = Rows(sql);
        return rows.empty() || rows[0].empty() ? "(none)" : rows[0][0];
    }
    // A failing statement marks the test failed but does not stop it, so later checks still run.
    void Exec(const std::string& sql) {
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK)
            << sql << ": " << (msg ? msg : "");
        sqlite3_free(msg);
    }
};

// Ten columns, one of each type. The tests expect these SQL types: Char 10 as TEXT(10), SmallInt
// as SMALLINT, Integer as MEDIUMINT, LargeInt as INTEGER, Float and Decimal as REAL, Logical as
// BOOLEAN, Date as DATE, DateTime as DATETIME and Time as TEXT.
std::vector<Column> AllTypes() {
    return {{"name", ColumnType::Char, 10}, {"small", ColumnType::SmallInt},
            {"count", ColumnType::Integer}, {"big", ColumnType::LargeInt},
            {"ratio", ColumnType::Float},   {"price", ColumnType::Decimal, 8, 2},
            {"ok", ColumnType::Logical},    {"day", ColumnType::Date},
            {"at", ColumnType::DateTime},   {"clock", ColumnType::Time}};
}

// Values follow the index. For example, i = 5 gives "name5", 5, 100005, 9000000005, 5.5, 12.25 and
// false, which is the row the first test reads back for fid 6.
std::vector<Value> Row(int i) {
    DateTime at{2022, 3, 23, 14, 56, 7, 250};
    return {Value("name" + std::to_string(i)),
            Value(i),
            Value(100000 + i),
            Value(9000000000LL + i),
            Value(0.5 + i),
            Value(12.25),
            Value(i % 2 == 0),
            Value::date(2020, 1, 31),
            Value::datetime(at),
            Value::time(23, 59, 1)};
}

// A pen with width 2, pattern 2 and the given color. The color is all that differs between the
// line styles.
Style PenStyle(std::uint32_t color) {
    Style s;
    s.pen = Pen{2, 2, color};
    return s;
}

// One feature of every kind, each with a style and a row.
std::vector<Feature> EveryKind(const std::shared_ptr<Schema>& schema) {
    // The hole is listed before its outer ring, so the sink has to work out which ring holds which
    // rather than trust the order.
    Geometry region = Geometry::region({{{2, 2}, {4, 2}, {4, 4}, {2, 4}},     // a hole, first
                                        {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, // its outer ring
                                        {{20, 20}, {21, 20}, {21, 21}, {20, 21}}}); // an island
    region.set_center(Point{5, 5});
    Style area;
    area.pen = Pen{1, 2, 0x111111};
    area.brush = Brush{2, 0x00FF00, 0xFFFFFF};
    Style sym;
    sym.symbol = Symbol{Symbol::Form::Numbered, 35, 0xFF0000, 12, "", 0, 0};
    Style text;
    text.font = Font{"Arial", 1, 0, 0x0000FF, std::nullopt};
    text.angle = 15;
    text.justify = Justify::Center;
    Style members;
    members.members = {area, PenStyle(0x0000FF), sym};
    std::vector<std::pair<Geometry, Style>> objects = {
        {Geometry::point(1, 2), sym},
        {Geometry::line({0, 0}, {5, 5}), PenStyle(1)},
        {Geometry::polyline(std::vector<Part>{{{0, 0}, {1, 1}, {2, 0}}, {{5, 5}, {6, 6}}}, true),
         PenStyle(2)},
        {region, area},
        {Geometry::arc({0, 0}, {8, 4}, 10, 170), PenStyle(3)},
        {Geometry::text("Hello", {1, 1}, {9, 3}), text},
        {Geometry::rectangle({0, 0}, {3, 2}), area},
        {Geometry::rounded_rectangle({0, 0}, {6, 4}, 1.5), area},
        {Geometry::ellipse({-2, -1}, {2, 1}), area},
        {Geometry::multipoint({{0, 0}, {1, 1}, {2, 2}}), sym},
        {Geometry::collection({Geometry::region({{{0, 0}, {1, 0}, {1, 1}}}),
                               Geometry::polyline(Part{{3, 3}, {4, 4}}),
                               Geometry::multipoint({{9, 9}})}),
         members},
        {Geometry(), Style()},
    };
    // Feature ids run from 1 in list order, so the text is fid 6 and the feature with no geometry
    // is the last, fid 12.
    std::vector<Feature> out;
    int i = 0;
    for (auto& [g, s] : objects) {
        Feature f = Make(g, Row(i), schema, i + 1);
        f.style() = s;
        out.push_back(std::move(f));
        ++i;
    }
    return out;
}

// Tells whether stat finds the path; any failure counts as absent.
bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

TEST(Gpkg, TheFileMeetsTheRequirementsThatMatter) {
    TempDir dir;
    auto schema = MakeSchema(AllTypes(), "WindowsLatin1", "roads");
    std::vector<Feature> features = EveryKind(schema);
    gpkg::SinkOptions o;
    // The layer is named "roads" because the schema names it. The CRS carries an EPSG code, a name
    // and a WKT1 definition, which must reach gpkg_spatial_ref_sys.
    o.path = dir / "out.gpkg";
    o.crs.epsg = 2154;
    o.crs.name = "RGF93 v1 / Lambert-93";
    o.crs.wkt1 = "PROJCS[\"RGF93 v1 / Lambert-93\",AUTHORITY[\"EPSG\",\"2154\"]]";
    gpkg::Sink sink(o);
    Collect report;
    ASSERT_TRUE(WriteAll(sink, schema, features, report)) << report.All();
    // The sink writes to a temporary file named after the path and the process id. No such file
    // may remain once WriteAll succeeds.
    EXPECT_FALSE(Exists(o.path + ".tmp-" + std::to_string(getpid())));

    Db db(o.path);
    EXPECT_EQ(db.One("PRAGMA application_id"), std::to_string(0x47504B47));
    EXPECT_EQ(db.One("PRAGMA user_version"), "10300");
    EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(db.Rows("PRAGMA foreign_key_check").empty());

    // gpkg_spatial_ref_sys: the three required rows and the layer's.
    auto srs = db.Rows("SELECT srs_id, organization, organization_coordsys_id, definition FROM "
                       "gpkg_spatial_ref_sys ORDER BY srs_id");
    // Four rows: the ids -1 and 0, the layer's 2154 and 4326, which is written even though no
    // layer uses it.
    ASSERT_EQ(srs.size(), 4u);
    EXPECT_EQ(srs[0], (std::vector<std::string>{"-1", "NONE", "-1", "undefined"}));
    EXPECT_EQ(srs[1], (std::vector<std::string>{"0", "NONE", "0", "undefined"}));
    EXPECT_EQ(srs[2][0], "2154");
    EXPECT_EQ(srs[2][1], "EPSG");
    EXPECT_EQ(srs[2][2], "2154");
    EXPECT_EQ(srs[2][3], o.crs.wkt1);
    EXPECT_EQ(srs[3][0], "4326");
    EXPECT_EQ(srs[3][2], "4326");

    // gpkg_contents with the extent of the data; gpkg_geometry_columns.
    Box extent;
    // The expected extent covers every point of every feature drawn at the default arc step. The
    // feature without geometry adds nothing.
    for (const Feature& f : features)
        for (const Part& p : f.geometry().parts(kDefaultArcStep))
            for (const Point& q : p) extent.add(q);
    auto contents = db.Rows("SELECT table_name, data_type, identifier, srs_id, min_x, min_y, "
                            "max_x, max_y, last_change FROM gpkg_contents");
    ASSERT_EQ(contents.size(), 1u);
    EXPECT_EQ(contents[0][0], "roads");
    EXPECT_EQ(contents[0][1], "features");
    EXPECT_EQ(contents[0][2], "roads");
    EXPECT_EQ(contents[0][3], "2154");
    EXPECT_DOUBLE_EQ(std::stod(contents[0][4]), extent.xmin);
    EXPECT_DOUBLE_EQ(std::stod(contents[0][5]), extent.ymin);
    EXPECT_DOUBLE_EQ(std::stod(contents[0][6]), extent.xmax);
    EXPECT_DOUBLE_EQ(std::stod(contents[0][7]), extent.ymax);
    // last_change must be exactly 24 characters long, which fits the pattern in the message.
    EXPECT_EQ(contents[0][8].size(), 24u) << "YYYY-MM-DDTHH:MM:SS.SSSZ: " << contents[0][8];
    // The layer mixes kinds, so its type is GEOMETRY. The two zeros say that z and m are absent.
    EXPECT_EQ(
        db.Rows("SELECT * FROM gpkg_geometry_columns"),
        (std::vector<std::vector<std::string>>{{"roads", "geom", "GEOMETRY", "2154", "0", "0"}}));

    // The feature table: an integer primary key, the geometry column, the columns' types.
    auto columns = db.Rows("SELECT name, type, pk FROM pragma_table_info('roads')");
    // fid and geom come first, then the schema's columns, then a "text" column for text strings.
    // Only the text feature fills that last column, as the count below checks.
    std::vector<std::vector<std::string>> want = {
        {"fid", "INTEGER", "1"},    {"geom", "GEOMETRY", "0"},   {"name", "TEXT(10)", "0"},
        {"small", "SMALLINT", "0"}, {"count", "MEDIUMINT", "0"}, {"big", "INTEGER", "0"},
        {"ratio", "REAL", "0"},     {"price", "REAL", "0"},      {"ok", "BOOLEAN", "0"},
        {"day", "DATE", "0"},       {"at", "DATETIME", "0"},     {"clock", "TEXT", "0"},
        {"text", "TEXT", "0"}};
    EXPECT_EQ(columns, want);
    auto row = db.Rows("SELECT name, small, count, big, ratio, price, ok, day, at, clock, text "
                       "FROM roads WHERE fid = 6");
    ASSERT_EQ(row.size(), 1u);
    // "ok" is 0 because i = 5 is odd. The DateTime keeps its milliseconds and a trailing Z, and
    // the Time is plain text.
    EXPECT_EQ(row[0], (std::vector<std::string>{"name5", "5", "100005", "9000000005", "5.5",
                                                "12.25", "0", "2020-01-31",
                                                "2022-03-23T14:56:07.250Z", "23:59:01", "Hello"}));
    EXPECT_EQ(db.One("SELECT count(*) FROM roads WHERE text IS NOT NULL"), "1");
    EXPECT_EQ(db.One("SELECT count(*) FROM roads WHERE geom IS NULL"), "1") << "no geometry: NULL";

    // Every blob decodes back to the object written.
    auto blobs = db.Rows("SELECT fid FROM roads ORDER BY fid");
    ASSERT_EQ(blobs.size(), features.size());
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.db, "SELECT geom FROM roads ORDER BY fid", -1, &s, nullptr),
              SQLITE_OK);
    // Rows are read in fid order, which is the order of features, so each blob is paired with the
    // feature it came from.
    for (const Feature& f : features) {
        SCOPED_TRACE(to_string(f.kind()));
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        if (f.kind() == Kind::None) {
            EXPECT_EQ(sqlite3_column_type(s, 0), SQLITE_NULL);
            continue;
        }
        Geometry g;
        gpkg::BlobHeader header;
        gpkg::DecodeNotes notes;
        std::string error;
        ASSERT_TRUE(gpkg::DecodeBlob(static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 0)),
                                     static_cast<size_t>(sqlite3_column_bytes(s, 0)), 5, g, header,
                                     notes, error))
            << error;
        EXPECT_EQ(header.srsId, 2154);
        // Closed shapes are compared as canonical rings at step 5. A text's single point needs no
        // step. A collection is checked only by its member count.
        if (f.kind() == Kind::Region || f.kind() == Kind::Rectangle || f.kind() == Kind::Ellipse ||
            f.kind() == Kind::RoundedRectangle)
            EXPECT_EQ(CanonicalRings(g.parts()), CanonicalRings(f.geometry().parts(5)));
        else if (f.kind() == Kind::Text)
            EXPECT_EQ(g.parts(), f.geometry().parts());
        else if (f.kind() != Kind::Collection)
            EXPECT_EQ(g.parts(), f.geometry().parts(5));
        else
            EXPECT_EQ(g.members().size(), 3u);
    }
    sqlite3_finalize(s);

    // The R-tree: its extension row, one entry per geometry, and its triggers.
    EXPECT_EQ(db.Rows("SELECT table_name, column_name, scope FROM gpkg_extensions WHERE "
                      "extension_name = 'gpkg_rtree_index'"),
              (std::vector<std::vector<std::string>>{{"roads", "geom", "write-only"}}));
    // The feature without geometry is not indexed, so there is one entry fewer than there are
    // features.
    EXPECT_EQ(db.One("SELECT count(*) FROM rtree_roads_geom"), std::to_string(features.size() - 1));
    // Each indexed box must enclose its own geometry's box. Enclosing rather than equal leaves
    // room for rounding in the stored coordinates.
    EXPECT_EQ(db.One("SELECT count(*) FROM roads r JOIN rtree_roads_geom t ON t.id = r.fid WHERE "
                     "t.minx <= ST_MinX(r.geom) AND t.maxx >= ST_MaxX(r.geom) AND "
                     "t.miny <= ST_MinY(r.geom) AND t.maxy >= ST_MaxY(r.geom)"),
              std::to_string(features.size() - 1));
    EXPECT_EQ(db.One("SELECT rtreecheck('rtree_roads_geom')"), "ok");
    auto triggers = db.Rows("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
    // Names come back sorted: delete, insert, then the four update triggers.
    EXPECT_EQ(triggers, (std::vector<std::vector<std::string>>{{"rtree_roads_geom_delete"},
                                                               {"rtree_roads_geom_insert"},
                                                               {"rtree_roads_geom_update1"},
                                                               {"rtree_roads_geom_update2"},
                                                               {"rtree_roads_geom_update3"},
                                                               {"rtree_roads_geom_update4"}}));
}

TEST(Gpkg, TheRtreeTriggersFollowUpdates) {
    TempDir dir;
    // The schema has no name, so the layer gets the name "layer", which all SQL below uses.
    auto schema = MakeSchema({{"n", ColumnType::Integer}});
    std::vector<Feature> features;
    for (int i = 0; i < 5; ++i)
        features.push_back(
            Make(Geometry::line({double(i), 0}, {i + 1.0, 1}), {Value(i)}, schema, i + 1));
    gpkg::SinkOptions o;
    o.path = dir / "t.gpkg";
    gpkg::Sink sink(o);
    Collect report;
    ASSERT_TRUE(WriteAll(sink, schema, features, report)) << report.All();
    Db db(o.path);
    // Every feature is a line, so both the geometry_columns row and the column's declared type
    // read LINESTRING rather than GEOMETRY.
    EXPECT_EQ(db.One("SELECT geometry_type_name FROM gpkg_geometry_columns"), "LINESTRING");
    EXPECT_EQ(db.One("SELECT type FROM pragma_table_info('layer') WHERE name = 'geom'"),
              "LINESTRING");
    EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");

    // Move feature 2 far away with a blob of our own: the index follows.
    std::string blob;
    std::uint32_t type;
    Box envelope;
    // Encodes with srs id -1. Only the geometry and its box matter to the index triggers.
    ASSERT_TRUE(
        gpkg::EncodeBlob(Geometry::line({100, 200}, {300, 400}), -1, 5, blob, type, envelope));
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.db, "UPDATE layer SET geom = ? WHERE fid = 2", -1, &s, nullptr),
              SQLITE_OK);
    // SQLITE_STATIC is enough because blob outlives both the step and the finalize.
    sqlite3_bind_blob(s, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    // The line from (100,200) to (300,400) gives minx 100, maxx 300, miny 200 and maxy 400, in
    // this query's column order.
    EXPECT_EQ(db.Rows("SELECT minx, maxx, miny, maxy FROM rtree_layer_geom WHERE id = 2"),
              (std::vector<std::vector<std::string>>{{"100.0", "300.0", "200.0", "400.0"}}));
    // To null: out of the index. A new fid: moved in the index.
    db.Exec("UPDATE layer SET geom = NULL WHERE fid = 3");
    EXPECT_EQ(db.One("SELECT count(*) FROM rtree_layer_geom WHERE id = 3"), "0");
    db.Exec("UPDATE layer SET fid = 50 WHERE fid = 4");
    EXPECT_EQ(db.One("SELECT count(*) FROM rtree_layer_geom WHERE id = 4"), "0");
    EXPECT_EQ(db.One("SELECT count(*) FROM rtree_layer_geom WHERE id = 50"), "1");
    db.Exec("DELETE FROM layer WHERE fid = 5");
    EXPECT_EQ(db.One("SELECT count(*) FROM rtree_layer_geom WHERE id = 5"), "0");
    db.Exec("INSERT INTO layer (geom, n) SELECT geom, 9 FROM layer WHERE fid = 1");
    // Five entries at first. Setting fid 3 to NULL leaves 4, moving 4 to 50 leaves 4, deleting 5
    // leaves 3, and the copied row brings it back to 4.
    EXPECT_EQ(db.One("SELECT count(*) FROM rtree_layer_geom"), "4");
    EXPECT_EQ(db.One("SELECT rtreecheck('rtree_layer_geom')"), "ok");
    EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
}

TEST(Gpkg, ThePackedRtreeIsSoundAndFindsWhatItHolds) {
    // Enough boxes for three levels of nodes, and a few counts near the edges of a node.
    for (int count : {0, 1, 51, 52, 2601, 3000}) {
        SCOPED_TRACE(count);
        TempDir dir;
        auto schema = MakeSchema({});
        std::vector<Feature> fs;
        for (int i = 0; i < count; ++i) {
            double x = (i * 7919) % 1000, y = (i * 104729) % 1000;
            fs.push_back(
                Make(i % 2 ? Geometry::point(x, y) : Geometry::line({x, y}, {x + 3, y + 2}), {},
                     schema, i + 1));
        }
        gpkg::SinkOptions o;
        o.path = dir / "packed.gpkg";
        gpkg::Sink sink(o);
        Collect report;
        ASSERT_TRUE(WriteAll(sink, schema, fs, report)) << report.All();
        Db db(o.path);
        EXPECT_EQ(db.One("SELECT rtreecheck('rtree_layer_geom')"), "ok");
        EXPECT_EQ(db.One("SELECT count(*) FROM rtree_layer_geom"), std::to_string(count));
        // A window search through the index finds what a scan of the table finds.
        const std::string window = "minx <= 600 AND maxx >= 400 AND miny <= 300 AND maxy >= 100";
        // The index is compared with a full scan of the table. With no features both sides are
        // NULL, which Rows reads as the same "NULL" text.
        EXPECT_EQ(db.One("SELECT group_concat(id) FROM (SELECT id FROM rtree_layer_geom WHERE " +
                         window + " ORDER BY id)"),
                  db.One("SELECT group_concat(fid) FROM (SELECT fid FROM layer WHERE "
                         "ST_MinX(geom) <= 600 AND ST_MaxX(geom) >= 400 AND ST_MinY(geom) <= 300 "
                         "AND ST_MaxY(geom) >= 100 ORDER BY fid)"));
        // It takes deletes and inserts as any R-tree does.
        db.Exec("DELETE FROM layer WHERE fid % 3 = 0");
        db.Exec("INSERT INTO layer (geom) SELECT geom FROM layer WHERE fid % 5 = 1");
        EXPECT_EQ(db.One("SELECT rtreecheck('rtree_layer_geom')"), "ok");
        EXPECT_EQ(db.One("SELECT count(*) FROM rtree_layer_geom"),
                  db.One("SELECT count(*) FROM layer"));
        EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
    }
}

TEST(Gpkg, EveryKindComesBackWithItsStylesThroughTheStyleColumn) {
    TempDir dir;
    auto schema = MakeSchema(AllTypes(), "WindowsLatin1", "all");
    std::vector<Feature> features = EveryKind(schema);
    gpkg::SinkOptions o;
    o.path = dir / "styles.gpkg";
    // With the style column, the sink saves what WKB cannot hold: styles and the exact definitions
    // of curves, texts and rectangles. Every kind can then come back as written.
    o.styleColumn = true;
    gpkg::Sink sink(o);
    Collect report;
    ASSERT_TRUE(WriteAll(sink, schema, features, report)) << report.All();
    EXPECT_EQ(sink.StyleColumnName(), "mif_style");

    gpkg::Source source({o.path, "", kDefaultArcStep, true});
    std::vector<Feature> back = ReadAll(source, report);
    ASSERT_TRUE(report.errors.empty()) << report.All();
    ASSERT_EQ(back.size(), features.size());
    EXPECT_EQ(source.StyleColumnName(), "mif_style");
    auto got = source.GetSchema();
    // The schema read back hides the style and text columns, so it has the same ten columns as the
    // one written.
    ASSERT_EQ(got->size(), schema->size()) << "the style and text columns are not columns";
    std::vector<ColumnType> types;
    for (const Column& c : *got) types.push_back(c.type);
    // Decimal comes back as Float and Time as Char, following their REAL and TEXT storage. Every
    // other type survives.
    EXPECT_EQ(types,
              (std::vector<ColumnType>{ColumnType::Char, ColumnType::SmallInt, ColumnType::Integer,
                                       ColumnType::LargeInt, ColumnType::Float, ColumnType::Float,
                                       ColumnType::Logical, ColumnType::Date, ColumnType::DateTime,
                                       ColumnType::Char}));
    EXPECT_EQ((*got)[0].width, 10);
    for (size_t i = 0; i < features.size(); ++i) {
        const Feature& a = features[i];
        const Feature& b = back[i];
        SCOPED_TRACE(to_string(a.kind()));
        EXPECT_EQ(b.kind(), a.kind());
        EXPECT_EQ(b.geometry().parts(5).size(), a.geometry().parts(5).size());
        if (a.kind() == Kind::Region) {
            EXPECT_EQ(CanonicalRings(b.geometry().parts()), CanonicalRings(a.geometry().parts()));
        } else if (a.kind() != Kind::Collection) {
            EXPECT_EQ(b.geometry().parts(5), a.geometry().parts(5));
        }
        // corners, text, smooth, radius and center exist only on some kinds, so comparing them
        // shows that the exact kind and its settings survived, not just its points.
        EXPECT_EQ(b.geometry().corners().has_value(), a.geometry().corners().has_value());
        EXPECT_EQ(b.geometry().text(), a.geometry().text());
        EXPECT_EQ(b.geometry().smooth(), a.geometry().smooth());
        EXPECT_EQ(b.geometry().radius(), a.geometry().radius());
        EXPECT_EQ(b.geometry().center().has_value(), a.geometry().center().has_value());
        // The read-back feature is encoded as UTF-8 and the original as WindowsLatin1, the
        // charsets of their strings, so the MIF text compares equal only if charsets are handled
        // correctly.
        EXPECT_EQ(features::EncodeMifText(b.geometry(), b.style(), "UTF-8"),
                  features::EncodeMifText(a.geometry(), a.style(), "WindowsLatin1"))
            << "the same kind, exact definition and styles";
        ASSERT_EQ(b.values().size(), a.values().size());
        for (size_t k = 0; k < a.values().size(); ++k)
            EXPECT_EQ(b.values()[k].to_string(), a.values()[k].to_string()) << (*schema)[k].name;
    }
}

TEST(Gpkg, WithoutTheStyleColumnCurvesAreDrawnAndTextsArePointsWithTheirString) {
    TempDir dir;
    auto schema = MakeSchema({{"id", ColumnType::Integer}});
    std::vector<Feature> features = {
        Make(Geometry::arc({0, 0}, {8, 4}, 0, 90), {Value(1)}, schema, 1),
        Make(Geometry::ellipse({0, 0}, {8, 4}), {Value(2)}, schema, 2),
        Make(Geometry::text("caf\xE9", {1, 1}, {3, 2}), {Value(3)}, schema, 3),
        Make(Geometry::collection(
                 {Geometry::polyline(Part{{0, 0}, {1, 1}}), Geometry::multipoint({{2, 2}})}),
             {Value(4)}, schema, 4),
    };
    gpkg::SinkOptions o;
    o.path = dir / "plain.gpkg";
    // Arc step 10 is used both to write and to read, so the arc's drawn points can be compared
    // with parts(10) of the original.
    o.arcStep = 10;
    gpkg::Sink sink(o);
    Collect report;
    ASSERT_TRUE(WriteAll(sink, schema, features, report)) << report.All();
    // Here the layer is named, and it is "layer" because the schema has no name.
    gpkg::Source source({o.path, "layer", 10, true});
    std::vector<Feature> back = ReadAll(source, report);
    ASSERT_EQ(back.size(), 4u) << report.All();
    EXPECT_EQ(back[0].kind(), Kind::Polyline);
    EXPECT_EQ(back[0].geometry().parts(), features[0].geometry().parts(10)) << "at the arc step";
    EXPECT_EQ(back[1].kind(), Kind::Region);
    // The ellipse comes back as a region whose ring has as many points as the ellipse drawn at
    // step 10.
    EXPECT_EQ(back[1].geometry().parts()[0].size(), features[1].geometry().parts(10)[0].size())
        << "a closed ring of the drawn points";
    EXPECT_EQ(back[2].kind(), Kind::Point);
    EXPECT_EQ(back[2].geometry().parts()[0][0], (Point{1, 1}));
    ASSERT_EQ(source.GetSchema()->size(), 2u);
    EXPECT_EQ((*source.GetSchema())[1].name, "text");
    // The single non-ASCII byte of the string written comes back as its two-byte UTF-8 form.
    EXPECT_EQ(back[2].value("text").to_string(), "caf\xC3\xA9") << "UTF-8 in the file";
    EXPECT_TRUE(back[0].value("text").is_null());
    EXPECT_EQ(back[3].kind(), Kind::Collection);
    ASSERT_EQ(back[3].geometry().members().size(), 2u);
    EXPECT_EQ(back[3].geometry().members()[0].kind(), Kind::Polyline);
    EXPECT_EQ(back[3].geometry().members()[1].kind(), Kind::Multipoint);
}

TEST(Gpkg, ExtraColumnsNeverTakeARealColumnsName) {
    TempDir dir;
    // Every user column takes a name the sink would use for itself. Since "TEXT" clashes with
    // "text", the clash test must ignore case.
    auto schema = MakeSchema({{"mif_style", ColumnType::Char, 5},
                              {"TEXT", ColumnType::Char, 5},
                              {"fid", ColumnType::Integer},
                              {"geom", ColumnType::Char, 3}});
    Style s = PenStyle(0xFF);
    Feature f = Make(Geometry::text("t", {0, 0}, {1, 1}),
                     {Value("a"), Value("b"), Value(7), Value("g")}, schema, 1);
    Feature l = Make(Geometry::line({0, 0}, {1, 1}), {Value("c"), Value("d"), Value(8), Value("h")},
                     schema, 2);
    l.style() = s;
    gpkg::SinkOptions o;
    o.path = dir / "names.gpkg";
    o.styleColumn = true;
    gpkg::Sink sink(o);
    Collect report;
    ASSERT_TRUE(WriteAll(sink, schema, {f, l}, report)) << report.All();
    // Each clash is settled by adding "_2". The sink's fid and geom take the suffix too, as the
    // column list below shows.
    EXPECT_EQ(sink.StyleColumnName(), "mif_style_2");
    EXPECT_EQ(sink.TextColumnName(), "text_2");
    Db db(o.path);
    auto names = db.Rows("SELECT name FROM pragma_table_info('layer')");
    std::vector<std::string> flat;
    for (auto& r : names) flat.push_back(r[0]);
    EXPECT_EQ(flat, (std::vector<std::string>{"fid_2", "geom_2", "mif_style", "TEXT", "fid", "geom",
                                              "mif_style_2", "text_2"}));
    gpkg::Source source({o.path, "", kDefaultArcStep, true});
    std::vector<Feature> back = ReadAll(source, report);
    ASSERT_EQ(back.size(), 2u) << report.All();
    EXPECT_EQ(source.StyleColumnName(), "mif_style_2");
    ASSERT_EQ(source.GetSchema()->size(), 4u);
    // The user's "mif_style" and "fid" columns keep their own values: "a" and 7, not a style or
    // the feature id.
    EXPECT_EQ(back[0].value("mif_style").to_string(), "a");
    EXPECT_EQ(back[0].value("fid").to_string(), "7");
    EXPECT_EQ(back[0].kind(), Kind::Text);
    // f has no style set; l has a pen color of 0xFF, which the style column returns.
    EXPECT_EQ(back[1].style().pen->color, 0xFFu);
}

TEST(Gpkg, NonEarthDataHasASystemOfItsOwnAndReadsBackAsNonEarth) {
    TempDir dir;
    auto schema = MakeSchema({});
    gpkg::SinkOptions o;
    o.path = dir / "plan.gpkg";
    o.crs.nonEarth = true;
    o.crs.units = "ft";
    gpkg::Sink sink(o);
    Collect report;
    ASSERT_TRUE(
        WriteAll(sink, schema, {Make(Geometry::line({10, 20}, {30, 40}), {}, schema, 1)}, report))
        << report.All();
    Db db(o.path);
    auto srs = db.Rows("SELECT s.srs_id, s.organization, s.definition, s.definition_12_063 FROM "
                       "gpkg_spatial_ref_sys s JOIN gpkg_contents c ON c.srs_id = s.srs_id");
    ASSERT_EQ(srs.size(), 1u);
    // A non-earth system gets a srs id of 100000 or more. Its WKT1 definition starts with LOCAL_CS
    // and gives ft as the factor 0.3048. Its WKT2 form needs the gpkg_crs_wkt extension row
    // checked below.
    EXPECT_GE(std::stol(srs[0][0]), 100000);
    EXPECT_EQ(srs[0][2].rfind("LOCAL_CS[", 0), 0u) << srs[0][2];
    EXPECT_NE(srs[0][2].find("0.3048"), std::string::npos) << srs[0][2];
    EXPECT_EQ(srs[0][3].rfind("ENGCRS[", 0), 0u) << srs[0][3];
    EXPECT_EQ(db.One("SELECT count(*) FROM gpkg_extensions WHERE extension_name = 'gpkg_crs_wkt'"),
              "1");
    EXPECT_TRUE(db.Rows("PRAGMA foreign_key_check").empty());

    gpkg::Source source({o.path, "", kDefaultArcStep, true});
    ASSERT_TRUE(source.Open(report)) << report.All();
    EXPECT_TRUE(source.Crs().nonEarth);
    EXPECT_EQ(source.Crs().units, "ft");
    EXPECT_EQ(source.Crs().epsg, 0);
    // The read-back coordsys takes its Bounds from the data, here the line's two ends.
    EXPECT_EQ(source.GetSchema()->coordsys,
              "CoordSys NonEarth Units \"ft\" Bounds (10, 20) (30, 40)");
}

TEST(Gpkg, LayersAreAppendedReplacedListedAndChosen) {
    TempDir dir;
    const std::string path = dir / "many.gpkg";
    auto schema = MakeSchema({{"n", ColumnType::Integer}}, "", "roads");
    // Every call writes points into the same file. The layer name, the append flag and the
    // overwrite flag are the only settings that change.
    auto write = [&](const std::string& layer, int count, bool append, bool overwrite,
                     Collect& report) {
        gpkg::SinkOptions o;
        o.path = path;
        o.layer = layer;
        o.append = append;
        o.overwrite = overwrite;
        std::vector<Feature> fs;
        for (int i = 0; i < count; ++i)
            fs.push_back(Make(Geometry::point(i, i), {Value(i)}, schema, i + 1));
        gpkg::Sink sink(o);
        return WriteAll(sink, schema, fs, report);
    };
    Collect report;
    // An empty layer name takes the schema's name, "roads", and no append flag is needed to create
    // the file.
    ASSERT_TRUE(write("", 3, false, false, report)) << report.All();
    ASSERT_TRUE(write("rivers", 2, true, false, report)) << report.All();
    Collect refused;
    // "Rivers" clashes with "rivers" while ignoring case. Without overwrite it is refused with one
    // error that names the existing layer.
    EXPECT_FALSE(write("Rivers", 5, true, false, refused));
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_NE(refused.errors[0].find("already holds a layer \"rivers\" (--overwrite"),
              std::string::npos)
        << refused.errors[0];
    ASSERT_TRUE(write("rivers", 4, true, true, report)) << report.All();
    EXPECT_TRUE(report.Warned("layer \"rivers\" replaced"));

    std::vector<gpkg::LayerInfo> layers;
    std::string error;
    ASSERT_TRUE(gpkg::ListLayers(path, layers, error)) << error;
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].name, "roads");
    EXPECT_EQ(layers[0].rows, 3);
    EXPECT_EQ(layers[0].geometryType, "POINT");
    EXPECT_EQ(layers[1].name, "rivers");
    EXPECT_EQ(layers[1].rows, 4);
    Db db(path);
    EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(db.Rows("PRAGMA foreign_key_check").empty());
    // Replacing the layer also rebuilds its index and its extension row, so 4 entries and one row
    // remain, with no leftovers from the first two rows.
    EXPECT_EQ(db.One("SELECT count(*) FROM rtree_rivers_geom"), "4");
    EXPECT_EQ(db.One("SELECT count(*) FROM gpkg_extensions WHERE table_name = 'rivers'"), "1");

    Collect choose;
    gpkg::Source any({path, "", kDefaultArcStep, true});
    // With two layers and no name, the source will not choose. It lists the layers in the order
    // ListLayers gives.
    EXPECT_FALSE(any.Open(choose));
    ASSERT_EQ(choose.errors.size(), 1u);
    EXPECT_NE(choose.errors[0].find("holds 2 layers (roads, rivers); name one with --layer"),
              std::string::npos)
        << choose.errors[0];
    // A layer name is matched while ignoring case, so "RIVERS" opens "rivers".
    gpkg::Source rivers({path, "RIVERS", kDefaultArcStep, true});
    EXPECT_EQ(ReadAll(rivers, choose).size(), 4u);
    gpkg::Source none({path, "lakes", kDefaultArcStep, true});
    Collect missing;
    EXPECT_FALSE(none.Open(missing));
    EXPECT_NE(missing.errors.at(0).find("has no layer \"lakes\"; its layers: roads, rivers"),
              std::string::npos);
}

TEST(Gpkg, BadInputGetsAClearError) {
    TempDir dir;
    // Not SQLite at all.
    std::ofstream(dir / "text.gpkg") << "this is not a database, not even close to one\n";
    // SQLite without the GeoPackage tables.
    {
        // The braces close the connection before the file is read as a source.
        Db db(dir / "plain.gpkg");
        db.Exec("CREATE TABLE t (a)");
    }
    // A GeoPackage whose table has no gpkg_geometry_columns row, and one without that table.
    auto schema = MakeSchema({{"n", ColumnType::Integer}});
    gpkg::SinkOptions o;
    o.path = dir / "ok.gpkg";
    {
        gpkg::Sink sink(o);
        Collect r;
        ASSERT_TRUE(WriteAll(sink, schema,
                             {Make(Geometry::line({0, 0}, {1, 1}), {Value(1)}, schema, 1),
                              Make(Geometry::line({0, 0}, {2, 2}), {Value(2)}, schema, 2)},
                             r));
        Db db(o.path);
        // The extra table has no geometry column, and the blob of fid 2 keeps 50 bytes. That is
        // the 8-byte header and 32 envelope bytes, leaving 10 of the line's 41 WKB bytes.
        db.Exec("CREATE TABLE attributes_only (a TEXT)");
        // A blob cut short: the header and half of its WKB.
        db.Exec("UPDATE layer SET geom = substr(geom, 1, 50) WHERE fid = 2");
    }
    // The copy is made after the writing connection closes, so nogc.gpkg differs from ok.gpkg only
    // by the dropped table.
    std::system(("cp '" + o.path + "' '" + (dir / "nogc.gpkg") + "'").c_str());
    {
        Db db(dir / "nogc.gpkg");
        db.Exec("DROP TABLE gpkg_geometry_columns");
    }
    struct Case {
        std::string path, layer, says;
    } cases[] = {
        {dir / "missing.gpkg", "", "cannot be read"},
        {dir / "text.gpkg", "", "is not a GeoPackage (not an SQLite database)"},
        {dir / "plain.gpkg", "", "is not a GeoPackage (it has no gpkg_contents"},
        {dir / "nogc.gpkg", "", "has no gpkg_geometry_columns table"},
        {o.path, "attributes_only",
         "table \"attributes_only\" has no row in gpkg_geometry_columns"},
        {o.path, "layer", "layer \"layer\", fid 2: the WKB is cut short"},
    };
    // Each case must give exactly one error. The error must start with the file's path and contain
    // the expected text, and the source must then report Failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.layer);
        gpkg::Source source({c.path, c.layer, kDefaultArcStep, true});
        Collect r;
        std::vector<Feature> got = ReadAll(source, r);
        ASSERT_EQ(r.errors.size(), 1u) << r.All();
        EXPECT_NE(r.errors[0].find(c.says), std::string::npos) << r.errors[0];
        EXPECT_EQ(r.errors[0].rfind(c.path + ": ", 0), 0u) << "names the file: " << r.errors[0];
        EXPECT_TRUE(source.Failed());
    }
    // Appending to something that is not a GeoPackage leaves it alone.
    gpkg::SinkOptions bad = o;
    bad.path = dir / "text.gpkg";
    bad.append = true;
    gpkg::Sink sink(bad);
    Collect r;
    // Begin must refuse to append to a file that is not a GeoPackage. The first line of the file
    // still matches afterwards.
    EXPECT_FALSE(sink.Begin(schema, r));
    EXPECT_NE(r.errors.at(0).find("is not a GeoPackage"), std::string::npos) << r.All();
    std::ifstream in(dir / "text.gpkg");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "this is not a database, not even close to one");
}

TEST(Gpkg, AnAbortedWriteLeavesNothingBehind) {
    TempDir dir;
    auto schema = MakeSchema({});
    gpkg::SinkOptions o;
    o.path = dir / "gone.gpkg";
    gpkg::Sink sink(o);
    Collect r;
    ASSERT_TRUE(sink.Begin(schema, r));
    ASSERT_TRUE(sink.Write(Make(Geometry::point(1, 1), {}, schema, 1), r));
    // Abort after a Write must remove both the partly written file and any temporary one. The
    // shell check passes only if the directory is empty.
    sink.Abort();
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir.path + "')\"").c_str()), 0);
}
