// mifkit convert as a user runs it: the outputs are parsed back and checked
// object kind by object kind, and a failed conversion leaves nothing behind.
#include "corpus.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using namespace tool_run;

// One object of each kind; the region is a square with a hole holding an island.
const char kMif[] = "Version 300\n"
                    "Charset \"WindowsLatin1\"\n"
                    "Delimiter \",\"\n"
                    "CoordSys Earth Projection 1, 104\n"
                    "Columns 7\n"
                    "  Name Char(10)\n  N Integer\n  S Smallint\n  D Decimal(8,2)\n"
                    "  F Float\n  W Date\n  L Logical\n"
                    "Data\n"
                    "Point 1 2\n    Symbol (35,16711680,12)\n"
                    "Line 0 0 1 1\n    Pen (2,2,255)\n"
                    "Pline 3\n0 0\n1 0\n1 1\n"
                    "Pline Multiple 2\n  2\n0 0\n1 0\n  2\n2 2\n3 3\n"
                    "Region 3\n  4\n0 0\n0 10\n10 10\n10 0\n  4\n2 2\n8 2\n8 8\n2 8\n"
                    "  4\n4 4\n4 6\n6 6\n6 4\n    Brush (1,0,16777215)\n"
                    "Arc 0 0 2 2 0 90\n"
                    "Ellipse 0 0 2 2\n"
                    "Text \"Hi\"\n  1 1 2 2\n"
                    "Rect 0 0 1 1\n"
                    "None\n";
// The objects of kMif in order: Point, Line, Pline, Pline Multiple, Region, Arc, Ellipse, Text,
// Rect and None.
const int kObjects = 10;

// The first row tests quoting, a doubled quote, a comma inside the text and a non-ASCII byte.
// Every later row has N equal to its 1-based object index, an empty date and a false Logical, so
// tests can tell which row went with which object.
std::string Mid() {
    std::string mid = "\"a,\"\"b\xe9\",1,-2,3.5,0.1,20240131,T\n";
    for (int i = 2; i <= kObjects; ++i) mid += "\"r\"," + std::to_string(i) + ",0,0,0,,F\n";
    return mid;
}

// SetUp writes k.mif and k.mid afresh for each test, so a test may change the directory freely.
class ConvertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(dir / "k.mif", kMif);
        WriteFile(dir / "k.mid", Mid());
    }
    // Converts the fixture to k.geojson and returns it parsed. EXPECT, not ASSERT, is used here
    // because an ASSERT cannot return a value.
    Json Collection() {
        Result r = Mifkit({"convert", dir / "k.mif", dir / "k.geojson"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, ""); // longitude/latitude: no warning
        return Json::parse(ReadFile(dir / "k.geojson"));
    }
    Scratch dir;
};

// Twice the signed area of a closed ring: positive when counterclockwise.
double Area2(const Json& ring) {
    double sum = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        sum += ring[i][0].get<double>() * ring[i + 1][1].get<double>() -
               ring[i + 1][0].get<double>() * ring[i][1].get<double>();
    return sum;
}

// Line and Pline give LineString, and a Pline with two sections gives MultiLineString. The Region
// with an island gives MultiPolygon, Arc and Ellipse are traced as LineStrings, Text gives a
// Point, Rect gives a Polygon, and None gives a null geometry.
TEST_F(ConvertTest, EachObjectKindBecomesItsGeometry) {
    Json doc = Collection();
    EXPECT_EQ(doc["type"], "FeatureCollection");
    EXPECT_EQ(doc["mif:coordsys"], "CoordSys Earth Projection 1, 104");
    const char* kTypes[kObjects] = {"Point",        "LineString", "LineString", "MultiLineString",
                                    "MultiPolygon", "LineString", "LineString", "Point",
                                    "Polygon",      nullptr};
    const Json& features = doc["features"];
    ASSERT_EQ(features.size(), static_cast<size_t>(kObjects));
    for (int i = 0; i < kObjects; ++i) {
        const Json& g = features[i]["geometry"];
        if (kTypes[i] == nullptr)
            EXPECT_TRUE(g.is_null()) << i;
        else
            EXPECT_EQ(g["type"], kTypes[i]) << i;
        // Every object keeps its row.
        EXPECT_EQ(features[i]["properties"]["N"], i + 1);
    }
    // The quarter arc at 5 degrees: 18 steps and the end point.
    const Json& arc = features[5]["geometry"]["coordinates"];
    EXPECT_EQ(arc.size(), 19u);
    EXPECT_DOUBLE_EQ(arc[0][0].get<double>(), 2);
    EXPECT_NEAR(arc[18][1].get<double>(), 2, 1e-12);
    // 360 / 5 = 72 steps, plus the point that closes the ellipse, give 73.
    EXPECT_EQ(features[6]["geometry"]["coordinates"].size(), 73u); // the full ellipse
}

// In kMif the outer ring (0 0, 0 10, 10 10, 10 0) turns clockwise (Area2 -200) and the hole (2 2,
// 8 2, 8 8, 2 8) counterclockwise (+72), so the converter must reverse both. The island (4 4, 4 6,
// 6 6, 6 4) goes from -8 to 8.
TEST_F(ConvertTest, RingsNestAndTurnTheRightWay) {
    Json doc = Collection();
    const Json& polygons = doc["features"][4]["geometry"]["coordinates"];
    ASSERT_EQ(polygons.size(), 2u); // the square with its hole, and the island
    ASSERT_EQ(polygons[0].size(), 2u);
    ASSERT_EQ(polygons[1].size(), 1u);
    EXPECT_DOUBLE_EQ(Area2(polygons[0][0]), 200); // exterior, counterclockwise
    EXPECT_DOUBLE_EQ(Area2(polygons[0][1]), -72); // hole, clockwise
    EXPECT_DOUBLE_EQ(Area2(polygons[1][0]), 8);   // island, counterclockwise again
    for (const Json& polygon : polygons)
        for (const Json& ring : polygon) EXPECT_EQ(ring.front(), ring.back()); // closed
}

TEST_F(ConvertTest, PropertiesFollowColumnTypesAndStyles) {
    Json doc = Collection();
    const Json& p = doc["features"][0]["properties"];
    // The one Latin-1 byte of the .MID comes out as two UTF-8 bytes, and the doubled quote becomes
    // a single one.
    EXPECT_EQ(p["Name"], "a,\"b\xc3\xa9"); // from WindowsLatin1 to UTF-8
    EXPECT_TRUE(p["N"].is_number_integer());
    EXPECT_EQ(p["S"], -2);
    EXPECT_EQ(p["D"], 3.5);
    EXPECT_EQ(p["F"].get<double>(), 0.1); // the Float as the .MID holds it
    EXPECT_EQ(p["W"], "2024-01-31");
    EXPECT_EQ(p["L"], true);
    EXPECT_EQ(p["marker-color"], "#ff0000");
    EXPECT_EQ(p["marker-size"], 12);
    EXPECT_EQ(p["mif:symbol"], 35);
    const Json& line = doc["features"][1]["properties"];
    EXPECT_EQ(line["stroke"], "#0000ff");
    EXPECT_EQ(line["stroke-width"], 2);
    EXPECT_TRUE(line["W"].is_null());
    const Json& region = doc["features"][4]["properties"];
    // The hollow brush pattern 1 is kept both as fill-opacity 0 and as the raw pattern.
    EXPECT_EQ(region["fill-opacity"], 0); // hollow brush
    EXPECT_EQ(region["mif:brush-pattern"], 1);
    // The Rect carries no Brush line, which also gives fill-opacity 0.
    EXPECT_EQ(doc["features"][8]["properties"]["fill-opacity"], 0); // no brush
    const Json& text = doc["features"][7]["properties"];
    EXPECT_EQ(text["text"], "Hi");
    EXPECT_TRUE(text.contains("size") && text.contains("angle"));
}

// The header must start with WKT, then the seven columns in declared order, then the style keys
// starting at "stroke".
TEST_F(ConvertTest, CsvHasWktFirstThenColumnsThenStyles) {
    Result r = Mifkit({"convert", dir / "k.mif", dir / "k.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream csv(ReadFile(dir / "k.csv"));
    std::string header, first, second;
    std::getline(csv, header);
    std::getline(csv, first);
    std::getline(csv, second);
    EXPECT_EQ(header.rfind("WKT,Name,N,S,D,F,W,L,stroke,", 0), 0u) << header;
    EXPECT_EQ(first.rfind("POINT (1 2),\"a,\"\"b\xc3\xa9\",1,-2,3.5,0.1,2024-01-31,true,", 0), 0u)
        << first;
    // The line's WKT contains a comma and is quoted. The point's WKT and the plain text "r" have
    // none and are not.
    EXPECT_EQ(second.rfind("\"LINESTRING (0 0, 1 1)\",r,2,", 0), 0u) << second;
}

TEST_F(ConvertTest, FeaturesOnePerLine) {
    // The output extension picks the form: .geojsonl writes bare lines, .geojsons starts each line
    // with 0x1E.
    for (const char* name : {"k.geojsonl", "k.geojsons"}) {
        Result r = Mifkit({"convert", dir / "k.mif", dir / name});
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream in(ReadFile(dir / name));
        std::string line;
        int n = 0;
        bool separated = std::string(name) == "k.geojsons";
        while (std::getline(in, line)) {
            EXPECT_EQ(!line.empty() && line[0] == '\x1e', separated) << name;
            Json f = Json::parse(separated ? line.substr(1) : line);
            EXPECT_EQ(f["type"], "Feature");
            ++n;
        }
        EXPECT_EQ(n, kObjects) << name;
    }
}

TEST_F(ConvertTest, FailureLeavesNothingBehind) {
    // A broken object after the first: nothing is written, an old output stays.
    std::string broken = kMif;
    broken.replace(broken.find("Line 0 0 1 1"), 12, "Line 0 0 oops");
    WriteFile(dir / "bad.mif", broken);
    WriteFile(dir / "bad.mid", Mid());
    WriteFile(dir / "old.geojson", "old");
    // The file count before the failing runs, compared afterwards, catches any output or temporary
    // left behind.
    size_t before = dir.Count();
    Result r = Mifkit({"convert", dir / "bad.mif", dir / "new.geojson"});
    EXPECT_EQ(r.status, 1);
    // The error counts the objects read before the failure: the Point.
    EXPECT_NE(r.err.find("1 object read before it"), std::string::npos) << r.err;
    r = Mifkit({"convert", dir / "bad.mif", dir / "old.geojson"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(dir / "old.geojson"), "old");
    EXPECT_EQ(dir.Count(), before); // no output, no temporary left
    // An unknown output extension exits with 2, not the 1 of a failed conversion. --format csv
    // makes the .txt name acceptable, yet writing to k.mid is still refused with 2.
    EXPECT_EQ(Mifkit({"convert", dir / "k.mif", dir / "k.txt"}).status, 2);
    EXPECT_EQ(Mifkit({"convert", "--format", "csv", dir / "k.mif", dir / "k.mid"}).status, 2);
    EXPECT_EQ(Mifkit({"convert", "--format", "csv", dir / "k.mif", dir / "k.txt"}).status, 0);
}

// Many rings in one region: squares, each with a hole holding an island,
// nest as they do one by one (the sweep must not miss a holder).
TEST(ConvertRings, ManyRingsNest) {
    Scratch dir;
    // Cells are 10 apart, and each holds an 8-wide square, a 6-wide hole (inset 1) and a 2-wide
    // island (inset 3), so 20 × 20 cells give 1200 rings in one Region.
    const int n = 20; // n x n squares, three rings each
    std::string mif = "Version 300\nCharset \"Neutral\"\nColumns 1\n  A Integer\nData\nRegion " +
                      std::to_string(3 * n * n) + "\n";
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int inset : {0, 1, 3}) {
                int x0 = i * 10 + inset, y0 = j * 10 + inset, x1 = i * 10 + 8 - inset,
                    y1 = j * 10 + 8 - inset;
                mif += "  4\n" + std::to_string(x0) + " " + std::to_string(y0) + "\n" +
                       std::to_string(x1) + " " + std::to_string(y0) + "\n" + std::to_string(x1) +
                       " " + std::to_string(y1) + "\n" + std::to_string(x0) + " " +
                       std::to_string(y1) + "\n";
            }
    WriteFile(dir / "r.mif", mif);
    // One row for the single Region object.
    WriteFile(dir / "r.mid", "1\n");
    Result r = Mifkit({"convert", dir / "r.mif", dir / "r.geojson"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json g = Json::parse(ReadFile(dir / "r.geojson"))["features"][0]["geometry"];
    ASSERT_EQ(g["type"], "MultiPolygon");
    const Json& polygons = g["coordinates"];
    // Each cell gives two polygons, the square with its hole and the island: 2 × 400 = 800.
    ASSERT_EQ(polygons.size(), 2u * n * n);
    for (size_t k = 0; k < polygons.size(); ++k) {
        SCOPED_TRACE(k);
        const Json& p = polygons[k];
        // Even indices must be squares with one hole and odd ones islands, so polygons come out
        // cell by cell.
        ASSERT_EQ(p.size(), k % 2 == 0 ? 2u : 1u); // square with its hole, then the island
        EXPECT_GT(Area2(p[0]), 0);
        if (p.size() == 2) {
            EXPECT_LT(Area2(p[1]), 0);
            // The hole's first x is one past its square's first x, so the hole was given to its
            // own square and not to a neighbour's.
            EXPECT_EQ(p[1][0][0].get<int>(), p[0][0][0].get<int>() + 1); // its own hole
        }
    }
}

// Every corpus file the reader reads whole converts to one feature per object;
// the others fail and leave no output.
TEST(ConvertCorpus, EveryFileConverts) {
    MIFDRIVER_SKIP_WITHOUT_CORPUS();
    Scratch dir;
    for (const std::string& name : corpus::Files(".mif")) {
        std::string out = dir / (name + ".geojson");
        Result r = Mifkit({"convert", corpus::Path(name), out});
        // info is the check for whether the reader reads the file whole. A file it rejects must
        // also fail convert, with status 1 and no output.
        Result info = Mifkit({"info", corpus::Path(name)});
        if (info.status != 0) {
            EXPECT_EQ(r.status, 1) << name;
            EXPECT_FALSE(fs::exists(out)) << name;
            continue;
        }
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        Json doc = Json::parse(ReadFile(out));
        EXPECT_FALSE(doc["features"].empty()) << name;
    }
    // No temporary is left beside the outputs.
    for (const auto& e : fs::directory_iterator(fs::path(dir / "")))
        EXPECT_EQ(e.path().extension(), ".geojson") << e.path();
}

TEST(ConvertCorpus, RegionWithHole) {
    MIFDRIVER_SKIP_WITHOUT_CORPUS();
    Scratch dir;
    Result r = Mifkit({"convert", corpus::Path("cyr_parcels_hole_nonearth.mif"), dir / "p.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A projected system: one warning.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    Json doc = Json::parse(ReadFile(dir / "p.json"));
    int holes = 0;
    for (const Json& f : doc["features"]) {
        ASSERT_EQ(f["geometry"]["type"], "Polygon");
        const Json& rings = f["geometry"]["coordinates"];
        EXPECT_GT(Area2(rings[0]), 0);
        for (size_t i = 1; i < rings.size(); ++i, ++holes) {
            EXPECT_LT(Area2(rings[i]), 0);
            // Each hole's area, made positive, must be smaller than its exterior's area.
            EXPECT_LT(-Area2(rings[i]), Area2(rings[0]));
        }
    }
    // Exactly one hole is counted over all features of the file.
    EXPECT_EQ(holes, 1);
}

} // namespace
