// The Shapefile sink and source: files checked through shapelib, the .dbf
// name and type rules, the split by kind, ring orientation, code pages, and
// round trips.
#include "codepages.h"
#include "dbf_names.h"
#include "shp_sink.h"
#include "shp_source.h"

#include "formats_support.h"

#include <shapefil.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace formats_test;
namespace shp = formats::shp;

namespace {

bool Exists(const std::string& path) {
    // True when stat succeeds on the path.
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string Slurp(const std::string& path) {
    // Opened in binary so bytes come back with no newline translation.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Files(const TempDir& dir) {
    std::vector<std::string> out;
    // Lists names through ls, which sorts them by default; the exact file list check relies on
    // that order. Each line loses its trailing newline.
    FILE* p = popen(("ls '" + dir.path + "'").c_str(), "r");
    char line[512];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string s = line;
        s.pop_back();
        out.push_back(s);
    }
    pclose(p);
    return out;
}

// Returns the record count from shapelib and, if asked, the shape type. A file that cannot be
// opened gives -1, so a missing file fails the count check.
int ShapeCount(const std::string& path, int* type = nullptr) {
    SHPHandle h = SHPOpen(path.c_str(), "rb");
    if (h == nullptr) return -1;
    int n = 0, t = 0;
    SHPGetInfo(h, &n, &t, nullptr, nullptr);
    SHPClose(h);
    if (type != nullptr) *type = t;
    return n;
}

} // namespace

// Each name is encoded in the output code page and cut to at most 10 bytes. A cut name that
// collides with a taken one is shortened further to fit a "_N" suffix. For example,
// "population_2020" cut to "population" collides with the first name, so it becomes "populati_1",
// 10 bytes. The last case shows collisions ignore case: "A_LONG_NAM" meets "a_long_nam" and
// becomes "A_LONG_N_2". An empty name becomes FIELD_1.
TEST(Dbf, FieldNamesAreCutTo10BytesAndKeptUnique) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> want; // UTF-8
        std::string codepage;          // iconv name of the output
    } cases[] = {
        {{"id", "name"}, {"id", "name"}, "UTF-8"},
        {{"population", "population_2020", "population_2021"},
         {"population", "populati_1", "populati_2"},
         "UTF-8"},
        {{"ABCDEFGHIJK", "abcdefghijXY"}, {"ABCDEFGHIJ", "abcdefgh_1"}, "UTF-8"},
        {{"", "x"}, {"FIELD_1", "x"}, "UTF-8"},
        // Cyrillic: two bytes each in UTF-8, one in CP1251; never half a character.
        {{"\xD0\xBF\xD0\xBB\xD0\xBE\xD1\x89\xD0\xB0\xD0\xB4\xD1\x8C"},
         {"\xD0\xBF\xD0\xBB\xD0\xBE\xD1\x89\xD0\xB0"},
         "UTF-8"},
        {{"\xD0\xBF\xD0\xBB\xD0\xBE\xD1\x89\xD0\xB0\xD0\xB4\xD1\x8C"},
         {"\xD0\xBF\xD0\xBB\xD0\xBE\xD1\x89\xD0\xB0\xD0\xB4\xD1\x8C"},
         "CP1251"},
        {{"a_long_name_1", "a_long_name_2", "A_LONG_NAME_3", "a_long_nam"},
         {"a_long_nam", "a_long_n_1", "A_LONG_N_2", "a_long_n_3"},
         "UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.at(0));
        shp::Encoder encoder(c.codepage);
        std::vector<shp::DbfName> got = shp::DbfNames(c.names, encoder);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].utf8, c.want[i]) << i;
            EXPECT_LE(got[i].bytes.size(), 10u);
            // renamed is true exactly when the UTF-8 result differs from the input name.
            EXPECT_EQ(got[i].renamed, got[i].utf8 != c.names[i]);
        }
    }
}

TEST(Dbf, CodePagesByCpgAndLanguageByte) {
    struct Case {
        const char* cpg;
        const char* charset;
    } cases[] = {{"UTF-8", "UTF-8"},
                 {"utf8", "UTF-8"},
                 {"1251", "WindowsCyrillic"},
                 {"CP1251", "WindowsCyrillic"},
                 {"ANSI 1252", "WindowsLatin1"},
                 {"ISO-8859-5", "ISO8859_5"},
                 {"88595", "ISO8859_5"},
                 {"866", "CodePage866"},
                 {"klingon", ""}};
    // Several spellings of one code page in a .cpg map to the same charset, and an unknown one
    // maps to an empty string.
    for (const auto& c : cases) EXPECT_EQ(shp::CharsetOfCpg(c.cpg), c.charset) << c.cpg;
    EXPECT_EQ(shp::CharsetOfLdid(0xC9), "WindowsCyrillic");
    EXPECT_EQ(shp::CharsetOfLdid(0x57), "WindowsLatin1");
    // A zero language byte names no charset.
    EXPECT_EQ(shp::CharsetOfLdid(0), "");
    // The reverse lookup gives both the .cpg text and the language byte to write.
    EXPECT_EQ(shp::CodePageOfCharset("WindowsCyrillic").cpg, "1251");
    EXPECT_EQ(shp::CodePageOfCharset("WindowsCyrillic").ldid, 0xC9);
}

TEST(Shp, AMixedLayerSplitsIntoOneFilePerKind) {
    TempDir dir;
    auto schema = MakeSchema({{"id", ColumnType::Integer}}, "WindowsLatin1", "mixed");
    std::vector<Feature> fs = {
        Make(Geometry(), {Value(0)}, schema, 1), // leads: goes to the first file opened
        Make(Geometry::point(1, 1), {Value(1)}, schema, 2),
        Make(Geometry::line({0, 0}, {1, 1}), {Value(2)}, schema, 3),
        Make(Geometry::text("label", {2, 2}, {4, 3}), {Value(3)}, schema, 4),
        Make(Geometry::region({{{0, 0}, {1, 0}, {1, 1}}}), {Value(4)}, schema, 5),
        Make(Geometry::multipoint({{0, 0}, {2, 2}}), {Value(5)}, schema, 6),
        Make(Geometry::arc({0, 0}, {2, 2}, 0, 90), {Value(6)}, schema, 7),
        Make(Geometry::ellipse({0, 0}, {2, 2}), {Value(7)}, schema, 8),
        Make(Geometry::collection({Geometry::region({{{5, 5}, {6, 5}, {6, 6}}}),
                                   Geometry::polyline(Part{{7, 7}, {8, 8}})}),
             {Value(8)}, schema, 9),
    };
    shp::SinkOptions o;
    o.path = dir / "mixed.shp";
    // Called before writing; every file that actually appears must be one of these announced
    // paths.
    std::vector<std::string> may = shp::Sink::OutputFiles(o.path);
    shp::Sink sink(o);
    Collect report;
    ASSERT_TRUE(WriteAll(sink, schema, fs, report)) << report.All();
    EXPECT_TRUE(report.Warned("the layer is split into mixed_point.shp (3 points and texts), "
                              "mixed_line.shp (3 lines), mixed_polygon.shp (3 polygons), "
                              "mixed_multipoint.shp (1 multipoints)"))
        << report.All();
    EXPECT_TRUE(report.Warned("1 collections are split into their parts"));
    EXPECT_FALSE(Exists(dir / "mixed.shp"));
    for (const std::string& f : Files(dir))
        EXPECT_NE(std::find(may.begin(), may.end(), dir / f), may.end())
            << f << " was not announced";
    EXPECT_EQ(Files(dir).size(), 16u) << "shp, shx, dbf, cpg of four kinds";
    int type = 0;
    // Each kind's file carries the matching shapelib shape type; lines are SHPT_ARC.
    EXPECT_EQ(ShapeCount(dir / "mixed_point.shp", &type), 3);
    EXPECT_EQ(type, SHPT_POINT);
    EXPECT_EQ(ShapeCount(dir / "mixed_line.shp", &type), 3);
    EXPECT_EQ(type, SHPT_ARC);
    EXPECT_EQ(ShapeCount(dir / "mixed_polygon.shp", &type), 3);
    EXPECT_EQ(type, SHPT_POLYGON);
    EXPECT_EQ(ShapeCount(dir / "mixed_multipoint.shp", &type), 1);
    EXPECT_EQ(type, SHPT_MULTIPOINT);

    // The point file: the leading object without geometry, a point, a text with its string.
    shp::Source points({dir / "mixed_point.shp", ""});
    std::vector<Feature> back = ReadAll(points, report);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].kind(), Kind::None);
    EXPECT_EQ(back[0].value("id").to_string(), "0");
    EXPECT_EQ(back[1].kind(), Kind::Point);
    // A text's string comes back in a "text" column, which is null for a plain point; the text
    // itself is placed at its corner point.
    EXPECT_TRUE(back[1].value("text").is_null());
    EXPECT_EQ(back[2].kind(), Kind::Point);
    EXPECT_EQ(back[2].geometry().parts()[0][0], (Point{2, 2}));
    EXPECT_EQ(back[2].value("text").to_string(), "label");
    EXPECT_EQ(back[2].value("id").to_string(), "3");
}

// With one kind, there is no split and the names stay plain. The geometry-less object sits in the
// same file, giving three records. The .prj holds the given WKT as written. Reading back takes the
// CRS name from the PROJCS name and the charset from the .cpg.
TEST(Shp, ALayerOfOneKindKeepsThePlainName) {
    TempDir dir;
    auto schema = MakeSchema({{"id", ColumnType::Integer}}, "UTF-8", "roads");
    shp::SinkOptions o;
    o.path = dir / "roads.shp";
    o.crs.wkt1Esri = "PROJCS[\"RGF93_Lambert_93\",GEOGCS[\"GCS_RGF_1993\"]]";
    shp::Sink sink(o);
    Collect report;
    ASSERT_TRUE(
        WriteAll(sink, schema,
                 {Make(Geometry::line({0, 0}, {1, 1}), {Value(1)}, schema, 1),
                  Make(Geometry(), {Value(2)}, schema, 2),
                  Make(Geometry::polyline(Part{{0, 0}, {1, 1}, {2, 3}}), {Value(3)}, schema, 3)},
                 report))
        << report.All();
    EXPECT_FALSE(report.Warned("split"));
    // This exact list and order rely on ls sorting.
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"roads.cpg", "roads.dbf", "roads.prj",
                                                    "roads.shp", "roads.shx"}));
    EXPECT_EQ(Slurp(dir / "roads.prj"), o.crs.wkt1Esri);
    EXPECT_EQ(Slurp(dir / "roads.cpg"), "UTF-8");
    EXPECT_EQ(ShapeCount(dir / "roads.shp"), 3);
    shp::Source source({dir / "roads.shp", ""});
    ASSERT_TRUE(source.Open(report));
    EXPECT_EQ(source.Crs().wkt, o.crs.wkt1Esri);
    EXPECT_EQ(source.Crs().name, "RGF93_Lambert_93");
    EXPECT_FALSE(source.Crs().nonEarth);
    EXPECT_EQ(source.GetSchema()->charset, "UTF-8");
    EXPECT_EQ(source.CharsetFrom(), ".cpg");
}

// The rings arrive in the other convention. The sink must put each outer ring before its holes,
// turn outer rings clockwise (negative SignedArea2) and holes counter-clockwise. SHPRewindObject
// returning 0 confirms shapelib agrees.
TEST(Shp, PolygonRingsRunClockwiseAndHolesCounterClockwise) {
    TempDir dir;
    auto schema = MakeSchema({});
    // MIF order and direction: a hole first and clockwise, its outer ring
    // counter-clockwise, an island clockwise.
    Part hole = {{2, 2}, {2, 4}, {4, 4}, {4, 2}};
    Part outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Part island = {{20, 20}, {20, 21}, {21, 21}, {21, 20}};
    shp::SinkOptions o;
    o.path = dir / "rings.shp";
    shp::Sink sink(o);
    Collect report;
    ASSERT_TRUE(WriteAll(sink, schema,
                         {Make(Geometry::region({hole, outer, island}), {}, schema, 1)}, report));
    SHPHandle h = SHPOpen(o.path.c_str(), "rb");
    ASSERT_NE(h, nullptr);
    SHPObject* obj = SHPReadObject(h, 0);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->nParts, 3);
    std::vector<double> areas;
    for (int k = 0; k < obj->nParts; ++k) {
        int from = obj->panPartStart[k];
        // Ring k ends where ring k+1 starts; the last ring ends at nVertices.
        int to = k + 1 < obj->nParts ? obj->panPartStart[k + 1] : obj->nVertices;
        Part ring;
        for (int v = from; v < to; ++v) ring.push_back({obj->padfX[v], obj->padfY[v]});
        EXPECT_EQ(ring.front(), ring.back()) << "closed";
        areas.push_back(features::SignedArea2(ring));
    }
    // Outer ring, its hole, then the island.
    EXPECT_LT(areas[0], 0) << "outer clockwise";
    EXPECT_GT(areas[1], 0) << "hole counter-clockwise";
    EXPECT_LT(areas[2], 0) << "island clockwise";
    EXPECT_EQ(SHPRewindObject(h, obj), 0) << "shapelib finds nothing to turn";
    SHPDestroyObject(obj);
    SHPClose(h);

    shp::Source source({o.path, ""});
    std::vector<Feature> back = ReadAll(source, report);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].kind(), Kind::Region) << "one region of every ring";
    // The ring order and direction in the file differ from the input's, so both sides go through
    // CanonicalRings before comparing.
    EXPECT_EQ(CanonicalRings(back[0].geometry().parts()), CanonicalRings({hole, outer, island}));
}

// Each column type maps to a dBASE type, width and decimals. DateTime and Time are stored as C
// text, wide enough for their written form: 23 characters with milliseconds, and 12 for a time. On
// reading, SmallInt comes back as Integer, and DateTime and Time come back as Char.
TEST(Shp, DbfTypesAndValuesRoundTrip) {
    TempDir dir;
    auto schema = MakeSchema({{"name", ColumnType::Char, 12},
                              {"small", ColumnType::SmallInt},
                              {"count", ColumnType::Integer},
                              {"big", ColumnType::LargeInt},
                              {"ratio", ColumnType::Float},
                              {"price", ColumnType::Decimal, 8, 2},
                              {"ok", ColumnType::Logical},
                              {"day", ColumnType::Date},
                              {"at", ColumnType::DateTime},
                              {"clock", ColumnType::Time}},
                             "WindowsLatin1", "typed");
    DateTime at{2022, 3, 23, 14, 56, 7, 250};
    std::vector<Feature> fs = {
        Make(Geometry::point(1, 2),
             {Value("caf\xE9"), Value(-12), Value(2147483647), Value(9007199254740993LL),
              Value(0.1), Value(1234.5), Value(true), Value::date(2020, 1, 31), Value::datetime(at),
              Value::time(23, 59, 1)},
             schema, 1),
        Make(Geometry::point(3, 4),
             {Value(""), Value(), Value(), Value(), Value(1e300), Value(), Value(false), Value(),
              Value(), Value()},
             schema, 2),
    };
    // The Char value comes from a file in WindowsLatin1 (its byte E9 is é).
    fs[0].values()[0] = Value::from_file(Value("caf\xE9"), "caf\xE9", "WindowsLatin1");
    shp::SinkOptions o;
    o.path = dir / "typed.shp";
    shp::Sink sink(o);
    Collect report;
    ASSERT_TRUE(WriteAll(sink, schema, fs, report)) << report.All();

    DBFHandle dbf = DBFOpen((dir / "typed.dbf").c_str(), "rb");
    ASSERT_NE(dbf, nullptr);
    struct Want {
        char type;
        int width, decimals;
    } want[] = {{'C', 12, 0}, {'N', 6, 0}, {'N', 11, 0}, {'N', 20, 0}, {'F', 24, 15},
                {'N', 8, 2},  {'L', 1, 0}, {'D', 8, 0},  {'C', 23, 0}, {'C', 12, 0}};
    ASSERT_EQ(DBFGetFieldCount(dbf), 10);
    for (int i = 0; i < 10; ++i) {
        int w = 0, d = 0;
        DBFGetFieldInfo(dbf, i, nullptr, &w, &d);
        EXPECT_EQ(DBFGetNativeFieldType(dbf, i), want[i].type) << i;
        EXPECT_EQ(w, want[i].width) << i;
        EXPECT_EQ(d, want[i].decimals) << i;
    }
    EXPECT_STREQ(DBFReadStringAttribute(dbf, 0, 0), "caf\xE9") << "the source's bytes, CP1252";
    // This number is 2^53 + 1, which a double cannot hold. Getting it exactly shows the value
    // never passed through floating point.
    EXPECT_STREQ(DBFReadStringAttribute(dbf, 0, 3), "9007199254740993") << "past 2^53, exact";
    EXPECT_STREQ(DBFReadStringAttribute(dbf, 0, 5), "1234.50");
    // Numeric fields are padded on the left to full width: the 7 characters of the text sit in an
    // 8-wide field.
    EXPECT_NE(Slurp(dir / "typed.dbf").find(" 1234.50"), std::string::npos) << "right-aligned";
    EXPECT_STREQ(DBFReadStringAttribute(dbf, 0, 7), "20200131");
    EXPECT_STREQ(DBFReadStringAttribute(dbf, 0, 8), "2022-03-23T14:56:07.250");
    // The missing SmallInt and Date values are written as dBASE nulls.
    EXPECT_TRUE(DBFIsAttributeNULL(dbf, 1, 1));
    EXPECT_TRUE(DBFIsAttributeNULL(dbf, 1, 7));
    EXPECT_EQ(dbf->iLanguageDriver, 0x03);
    DBFClose(dbf);
    // With no output charset set, the .cpg follows the schema's charset.
    EXPECT_EQ(Slurp(dir / "typed.cpg"), "1252");

    shp::Source source({o.path, ""});
    std::vector<Feature> back = ReadAll(source, report);
    ASSERT_EQ(back.size(), 2u) << report.All();
    auto got = source.GetSchema();
    EXPECT_EQ(got->charset, "WindowsLatin1");
    std::vector<ColumnType> types;
    for (const Column& c : *got) types.push_back(c.type);
    EXPECT_EQ(types,
              (std::vector<ColumnType>{ColumnType::Char, ColumnType::Integer, ColumnType::Integer,
                                       ColumnType::LargeInt, ColumnType::Float, ColumnType::Decimal,
                                       ColumnType::Logical, ColumnType::Date, ColumnType::Char,
                                       ColumnType::Char}));
    std::vector<std::string> first;
    for (const Value& v : back[0].values()) first.push_back(v.to_string());
    EXPECT_EQ(first, (std::vector<std::string>{
                         "caf\xC3\xA9", "-12", "2147483647", "9007199254740993", "0.1", "1234.50",
                         "true", "2020-01-31", "2022-03-23T14:56:07.250", "23:59:01"}));
    // 1e300 survives the F field of width 24 with 15 decimals.
    EXPECT_EQ(back[1].values()[4].as_double(), 1e300);
    EXPECT_TRUE(back[1].values()[1].is_null());
    EXPECT_EQ(back[1].values()[6].as_bool(), false);
}

// Texts are written in the sink's output code page, which defaults to the schema's. Values longer
// than the field are cut, with a warning naming the file, object and column. For UTF-8 output, the
// field is widened to three bytes per schema character: 3 × 3 = 9.
TEST(Shp, TextsGoToTheOutputCodePageAndLongOnesAreCut) {
    TempDir dir;
    // Cyrillic in CP1251: "мир" is three bytes there, six in UTF-8.
    auto schema = MakeSchema({{"name", ColumnType::Char, 3}}, "WindowsCyrillic", "cyr");
    std::vector<Feature> fs = {
        Make(Geometry::point(0, 0),
             {Value::from_file(Value("\xEC\xE8\xF0"), "\xEC\xE8\xF0", "WindowsCyrillic")}, schema,
             1),
        Make(Geometry::point(0, 0), {Value("\xD0\xBC\xD0\xB8\xD1\x80\xD1\x8B\xD0\xB9")}, schema,
             2), // UTF-8, 5 letters
    };
    {
        shp::SinkOptions o;
        o.path = dir / "same.shp";
        shp::Sink sink(o);
        Collect report;
        ASSERT_TRUE(WriteAll(sink, schema, fs, report)) << report.All();
        EXPECT_TRUE(
            report.Warned("same.shp: object 2, column \"name\": the value is cut to 3 bytes"))
            << report.All();
        EXPECT_EQ(Slurp(dir / "same.cpg"), "1251");
        DBFHandle dbf = DBFOpen((dir / "same.dbf").c_str(), "rb");
        EXPECT_EQ(dbf->iLanguageDriver, 0xC9);
        EXPECT_STREQ(DBFReadStringAttribute(dbf, 0, 0), "\xEC\xE8\xF0");
        // The second value has 5 two-byte UTF-8 letters; in a 3-byte single-byte field it keeps
        // three letters.
        EXPECT_STREQ(DBFReadStringAttribute(dbf, 1, 0), "\xEC\xE8\xF0") << "cut to three letters";
        DBFClose(dbf);
    }
    {
        shp::SinkOptions o;
        o.path = dir / "utf8.shp";
        o.charset = "UTF-8";
        shp::Sink sink(o);
        Collect report;
        ASSERT_TRUE(WriteAll(sink, schema, fs, report)) << report.All();
        EXPECT_TRUE(
            report.Warned("utf8.shp: object 2, column \"name\": the value is cut to 9 bytes"))
            << report.All();
        EXPECT_EQ(Slurp(dir / "utf8.cpg"), "UTF-8");
        DBFHandle dbf = DBFOpen((dir / "utf8.dbf").c_str(), "rb");
        int width = 0;
        DBFGetFieldInfo(dbf, 0, nullptr, &width, nullptr);
        EXPECT_EQ(width, 9)
            << "a CP1251 character takes up to three bytes in UTF-8 (the euro sign)";
        EXPECT_STREQ(DBFReadStringAttribute(dbf, 0, 0), "\xD0\xBC\xD0\xB8\xD1\x80");
        // Its 10 UTF-8 bytes do not fit 9, and byte 9 would split the fifth letter, so 8 bytes
        // (four letters) are kept.
        EXPECT_STREQ(DBFReadStringAttribute(dbf, 1, 0), "\xD0\xBC\xD0\xB8\xD1\x80\xD1\x8B")
            << "cut at a character, not in one";
        DBFClose(dbf);
        shp::Source source({dir / "utf8.shp", ""});
        std::vector<Feature> back = ReadAll(source, report);
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0].values()[0].to_string(), "\xD0\xBC\xD0\xB8\xD1\x80");
    }
    // Without .cpg the language byte names the code page.
    std::remove((dir / "same.cpg").c_str());
    shp::Source source({dir / "same.shp", ""});
    Collect report;
    std::vector<Feature> back = ReadAll(source, report);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(source.GetSchema()->charset, "WindowsCyrillic");
    EXPECT_EQ(source.CharsetFrom(), "language byte");
    // text() gives the bytes as stored in the file, while to_string converts them to UTF-8.
    EXPECT_EQ(back[0].values()[0].text(), "\xEC\xE8\xF0") << "the bytes as read";
    EXPECT_EQ(back[0].values()[0].to_string(), "\xD0\xBC\xD0\xB8\xD1\x80");
}

// A non-earth CRS with units is written as a LOCAL_CS .prj. It reads back as non-earth with the
// same units, and the CoordSys clause takes its bounds from the data's extent: points (100,200)
// and (300,400) give those two corners.
TEST(Shp, NonEarthDataGetsALocalSystemAndReadsBackAsNonEarth) {
    TempDir dir;
    auto schema = MakeSchema({});
    shp::SinkOptions o;
    o.path = dir / "plan.shp";
    o.crs.nonEarth = true;
    o.crs.units = "survey ft";
    shp::Sink sink(o);
    Collect report;
    ASSERT_TRUE(WriteAll(sink, schema,
                         {Make(Geometry::point(100, 200), {}, schema, 1),
                          Make(Geometry::point(300, 400), {}, schema, 2)},
                         report));
    std::string prj = Slurp(dir / "plan.prj");
    // rfind with position 0 checks only that the text starts with LOCAL_CS[.
    EXPECT_EQ(prj.rfind("LOCAL_CS[", 0), 0u) << prj;
    shp::Source source({o.path, ""});
    ASSERT_TRUE(source.Open(report));
    EXPECT_TRUE(source.Crs().nonEarth);
    EXPECT_EQ(source.Crs().units, "survey ft");
    EXPECT_EQ(source.GetSchema()->coordsys,
              "CoordSys NonEarth Units \"survey ft\" Bounds (100, 200) (300, 400)");
}

TEST(Shp, TheSizeLimitIsCheckedBeforeWritingAndNothingIsLeft) {
    TempDir dir;
    auto schema = MakeSchema({{"n", ColumnType::Integer}});
    shp::SinkOptions o;
    o.path = dir / "big.shp";
    // A 100-byte header plus 28 bytes per point record (an 8-byte record header and 20 bytes of
    // content) gives 156 for two points, and 10 bytes of slack makes 166. A third point needs 184,
    // so it fails.
    o.maxFileSize = 100 + 2 * 28 + 10; // room for two points
    shp::Sink sink(o);
    Collect report;
    std::vector<Feature> fs;
    for (int i = 0; i < 3; ++i)
        fs.push_back(Make(Geometry::point(i, i), {Value(i)}, schema, i + 1));
    EXPECT_FALSE(WriteAll(sink, schema, fs, report));
    ASSERT_EQ(report.errors.size(), 1u);
    // The message names the 2 GB limit even though the limit here is lowered, along with the split
    // file and the 1-based object number.
    EXPECT_NE(
        report.errors[0].find("big_point.shp would pass the 2 GB limit of a shapefile at object 3"),
        std::string::npos)
        << report.errors[0];
    // The check happens before anything is written, so even the two points that fit leave no file.
    EXPECT_TRUE(Files(dir).empty()) << "nothing left behind";
}

// The files are built directly with shapelib as PointZ. Reading keeps x and y, drops Z, and warns
// once for the file rather than once per record. Point i is at (i, 2i), so the third is (2,4).
TEST(Shp, ZAndMAreDroppedWithOneWarning) {
    TempDir dir;
    SHPHandle h = SHPCreate((dir / "z.shp").c_str(), SHPT_POINTZ);
    DBFHandle d = DBFCreate((dir / "z.dbf").c_str());
    DBFAddField(d, "n", FTInteger, 5, 0);
    for (int i = 0; i < 3; ++i) {
        double x = i, y = i * 2, z = 100;
        SHPObject* o = SHPCreateSimpleObject(SHPT_POINTZ, 1, &x, &y, &z);
        SHPWriteObject(h, -1, o);
        SHPDestroyObject(o);
        DBFWriteIntegerAttribute(d, i, 0, i);
    }
    SHPClose(h);
    DBFClose(d);
    shp::Source source({dir / "z.shp", ""});
    Collect report;
    std::vector<Feature> back = ReadAll(source, report);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2].geometry().parts()[0][0], (Point{2, 4}));
    EXPECT_EQ(back[2].value("n").to_string(), "2");
    EXPECT_EQ(
        std::count_if(report.warnings.begin(), report.warnings.end(),
                      [](const std::string& w) { return w.find("Z and M") != std::string::npos; }),
        1);
}

// Every kind goes to its kind's file and is read back. Curves are sampled with arcStep 15 and
// compared against parts(15), regions through CanonicalRings, and texts by their string.
TEST(Shp, EveryKindRoundTrips) {
    TempDir dir;
    auto schema = MakeSchema({{"id", ColumnType::Integer}}, "UTF-8", "all");
    Part hole = {{2, 2}, {4, 2}, {4, 4}, {2, 4}};
    Part outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* name;
        Geometry g;
        const char* file;
        Kind back;
    } cases[] = {
        {"point", Geometry::point(1.25, -3.5), "all_point", Kind::Point},
        {"text", Geometry::text("hi", {5, 6}, {7, 8}), "all_point", Kind::Point},
        {"line", Geometry::line({0, 0}, {5, 5}), "all_line", Kind::Polyline},
        {"polyline",
         Geometry::polyline(std::vector<Part>{{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}, {4, 2}}}),
         "all_line", Kind::Polyline},
        {"arc", Geometry::arc({0, 0}, {8, 4}, 0, 180), "all_line", Kind::Polyline},
        {"region with hole", Geometry::region({hole, outer}), "all_polygon", Kind::Region},
        {"rectangle", Geometry::rectangle({0, 0}, {2, 1}), "all_polygon", Kind::Region},
        {"rounded rectangle", Geometry::rounded_rectangle({0, 0}, {4, 2}, 1), "all_polygon",
         Kind::Region},
        {"ellipse", Geometry::ellipse({0, 0}, {4, 2}), "all_polygon", Kind::Region},
        {"multipoint", Geometry::multipoint({{1, 1}, {2, 2}, {3, 3}}), "all_multipoint",
         Kind::Multipoint},
    };
    std::vector<Feature> fs;
    int i = 0;
    for (const Case& c : cases) fs.push_back(Make(c.g, {Value(i++)}, schema, i));
    shp::SinkOptions o;
    o.path = dir / "all.shp";
    o.arcStep = 15;
    shp::Sink sink(o);
    Collect report;
    ASSERT_TRUE(WriteAll(sink, schema, fs, report)) << report.All();
    std::map<std::string, std::vector<Feature>> read;
    for (const char* file : {"all_point", "all_line", "all_polygon", "all_multipoint"}) {
        shp::Source source({dir / (std::string(file) + ".shp"), ""});
        read[file] = ReadAll(source, report);
    }
    // next counts the records taken from each file so far, which relies on each file keeping the
    // input order.
    std::map<std::string, size_t> next;
    i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Feature& b = read[c.file].at(next[c.file]++);
        EXPECT_EQ(b.kind(), c.back);
        EXPECT_EQ(b.value("id").to_string(), std::to_string(i++));
        if (c.back == Kind::Region)
            EXPECT_EQ(CanonicalRings(b.geometry().parts()), CanonicalRings(c.g.parts(15)));
        else if (c.g.kind() == Kind::Text)
            EXPECT_EQ(b.value("text").to_string(), "hi");
        else
            EXPECT_EQ(b.geometry().parts(), c.g.parts(15));
    }
}
