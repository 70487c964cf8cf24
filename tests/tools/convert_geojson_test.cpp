// mifkit convert from GeoJSON to MIF/MID as a user runs it: the pair written
// is read back (as GeoJSON again, or as its header and .MID lines), and bad
// input gives its line and column or its feature and member, leaving nothing.
#include "corpus.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using namespace tool_run;

// A FeatureCollection of the given features (JSON texts).
std::string Collection(const std::vector<std::string>& features) {
    std::string text = "{\"type\":\"FeatureCollection\",\"features\":[";
    // The first feature gets only a newline before it, and each later one gets ",\n", so the array
    // never has a leading or trailing comma.
    for (size_t i = 0; i < features.size(); ++i) text += (i ? ",\n" : "\n") + features[i];
    return text + "\n]}\n";
}

// The properties text is pasted in verbatim, so the caller must pass a JSON object, array or null.
// std::to_string prints six decimals (x = 1 becomes "1.000000"), which is still a valid JSON
// number.
std::string PointFeature(const std::string& properties, double x = 1, double y = 2) {
    return "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[" +
           std::to_string(x) + "," + std::to_string(y) + "]},\"properties\":" + properties + "}";
}

// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    // Splits on '\n' and drops the newlines. "a\nb\n" gives {"a", "b"} with no empty last line,
    // "a\n\nb" keeps the empty middle line, and an empty text gives no lines.
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    // A last piece without a closing newline is kept.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The column declarations of a .MIF header, "name type" each, without the key column.
std::vector<std::string> Columns(const std::string& mif) {
    // Collects the lines strictly between the line starting with "Columns" (the count line itself
    // is skipped) and the first line starting with "Data". Leading blanks and tabs are stripped. A
    // header without a "Columns" line gives an empty list.
    std::vector<std::string> columns;
    bool in = false;
    for (std::string line : Lines(mif)) {
        if (line.rfind("Columns", 0) == 0) {
            in = true;
            continue;
        }
        // This is tested before the indentation is stripped, so an indented column whose name
        // starts with "Data" is still collected and does not end the list.
        if (line.rfind("Data", 0) == 0) break;
        if (!in) continue;
        while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.erase(0, 1);
        columns.push_back(line);
    }
    return columns;
}

// Each test gets its own Scratch directory. Convert always writes in.geojson and out.mif in it, so
// the looped cases below overwrite the previous case's files.
class GeoJsonToMif : public ::testing::Test {
  protected:
    // Converts text (as in.geojson) to out.mif; the result of the run.
    Result Convert(const std::string& text, std::vector<std::string> options = {}) {
        WriteFile(dir / "in.geojson", text);
        options.insert(options.begin(), "convert");
        options.push_back(dir / "in.geojson");
        options.push_back(dir / "out.mif");
        return Mifkit(options);
    }
    Scratch dir;
};

// Each case is one property "p" carried by one feature per value. The declared type must fit every
// value: null never decides the type unless all values are null, which gives Char(1). Any mix of
// kinds falls back to Char sized to the longest text. The Decimal scale is the most decimals of
// any value, so 2.5 gives 1 and -0.125 gives 3. -2147483648 still fits Integer, while 3000000000
// does not and becomes Decimal(11,0).
TEST_F(GeoJsonToMif, ColumnsFollowTheValues) {
    // 300 bytes, over the 254-byte cap of a Char column, so this is the only case that is cut and
    // warns.
    const std::string longText(300, 'x');
    struct Case {
        std::vector<std::string> values; // of one property, one feature each
        const char* column;              // as declared
    } cases[] = {
        {{"1", "-2147483648", "null"}, "Integer"},
        {{"1", "2.5"}, "Decimal(4,1)"},
        {{"3000000000"}, "Decimal(11,0)"},
        {{"-0.125", "100"}, "Decimal(8,3)"},
        // Extreme magnitudes: the writer declares at most 20 digits but
        // prints every digit the value needs.
        {{"1e-20"}, "Decimal(20,20)"},
        {{"-1e300", "0.5"}, "Decimal(20,1)"},
        {{"true", "false"}, "Logical"},
        {{"\"2024-01-31\"", "null"}, "Date"},
        {{"\"2024-13-01\""}, "Char(10)"},
        {{"\"2023-02-29\""}, "Char(10)"},
        {{"\"2024-02-29\""}, "Date"},
        {{"\"ab\"", "\"abcd\""}, "Char(4)"},
        {{"\"\xc3\xa9t\xc3\xa9\""}, "Char(3)"}, // WindowsLatin1: one byte a letter
        {{"1", "\"a\""}, "Char(1)"},            // mixed: text
        {{"true", "\"2024-01-31\""}, "Char(10)"},
        {{"[1,2]"}, "Char(5)"},
        {{"null"}, "Char(1)"},
        {{"\"" + longText + "\""}, "Char(254)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values[0]);
        std::vector<std::string> features;
        for (const std::string& v : c.values) features.push_back(PointFeature("{\"p\":" + v + "}"));
        // The wrap of one point per value keeps the geometry fixed, so only the column type varies
        // between cases.
        Result r = Convert(Collection(features));
        // ASSERT stops the whole test at the first failing case. SCOPED_TRACE names it by its
        // first value.
        ASSERT_EQ(r.status, 0) << Trace(r);
        std::vector<std::string> columns = Columns(ReadFile(dir / "out.mif"));
        ASSERT_EQ(columns.size(), 1u) << ReadFile(dir / "out.mif");
        EXPECT_EQ(columns[0], std::string("p ") + c.column);
        // Only a cut text warns, once.
        bool cut = c.values[0].size() > 254;
        EXPECT_EQ(Contains(r.err, "warning: 1 text(s) longer than 254 bytes were cut"), cut)
            << r.err;
    }
}

// Twelve features, so that the numbers 10 to 12 would sort between 1 and 2 if order followed key
// text rather than feature order.
TEST_F(GeoJsonToMif, ValuesAndKeysInFeatureOrder) {
    std::vector<std::string> features;
    // The date's day digit is i % 9 + 1, so feature 1 gets day 2 and feature 12 gets day 4, as the
    // two checked rows show. Coordinates are (i, -i).
    for (int i = 1; i <= 12; ++i)
        features.push_back(PointFeature("{\"n\":" + std::to_string(i) + ",\"d\":\"2020-02-0" +
                                            std::to_string(i % 9 + 1) +
                                            "\",\"t\":\"a,\\\"b\\\"\",\"ok\":true}",
                                        i, -i));
    Result r = Convert(Collection(features));
    ASSERT_EQ(r.status, 0) << Trace(r);
    std::vector<std::string> rows = Lines(ReadFile(dir / "out.mid"));
    ASSERT_EQ(rows.size(), 12u);
    // In the .MID the text is quoted with inner quotes doubled, the date is written month first
    // with slashes, and the Logical is written as T.
    EXPECT_EQ(rows[0], "1,02/02/2020,\"a,\"\"b\"\"\",T");
    EXPECT_EQ(rows[11], "12,02/04/2020,\"a,\"\"b\"\"\",T");
    // Objects in feature order, though the writer sorts by key text.
    r = Mifkit({"convert", dir / "out.mif", dir / "back.geojson"});
    ASSERT_EQ(r.status, 0) << Trace(r);
    Json back = Json::parse(ReadFile(dir / "back.geojson"));
    ASSERT_EQ(back["features"].size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(back["features"][i]["properties"]["n"], i + 1);
        EXPECT_EQ(back["features"][i]["geometry"]["coordinates"][0], i + 1);
    }
}

// Colours become RGB integers: "#ff0000" is 255·65536 = 16711680, "#00f" expands to 255, and
// "#102030" is 16·65536 + 32·256 + 48 = 1056816. A Pen lists width, pattern, colour, with pattern
// 2 unless mif:pen-pattern gives one. A Brush lists pattern, fore, back, where fill-opacity 0
// makes pattern 1 and fill-opacity 0 without a fill writes no Brush at all. Point markers default
// to symbol 35 and size 12. No style keys means no style lines.
TEST_F(GeoJsonToMif, StylesFromSimplestyleAndMifKeys) {
    const char* line = "{\"type\":\"LineString\",\"coordinates\":[[0,0],[1,1]]}";
    const char* square = "{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[1,0],[1,1],[0,1],[0,0]]]}";
    const char* point = "{\"type\":\"Point\",\"coordinates\":[1,2]}";
    struct Case {
        const char* geometry;
        const char* properties;
        const char* style; // the style lines of the object, as written
    } cases[] = {
        {line, "{\"stroke\":\"#ff0000\",\"stroke-width\":3,\"mif:pen-pattern\":5}",
         "Pen (3,5,16711680)"},
        {line, "{\"stroke\":\"#00f\"}", "Pen (1,2,255)"},
        {line, "{}", ""},
        {square, "{\"fill\":\"#00ff00\"}", "Brush (2, 65280, 16777215)"},
        {square, "{\"fill\":\"#00ff00\",\"fill-opacity\":0,\"stroke\":\"#000000\"}",
         "Pen (1, 2, 0)|Brush (1, 65280, 16777215)"},
        {square, "{\"fill-opacity\":0,\"stroke\":\"#0000ff\",\"stroke-width\":2}",
         "Pen (2, 2, 255)"},
        {square, "{\"fill\":\"#102030\",\"mif:brush-pattern\":4,\"mif:brush-back\":\"#ffffff\"}",
         "Brush (4, 1056816, 16777215)"},
        {point, "{\"marker-color\":\"#ff0000\",\"marker-size\":14,\"mif:symbol\":40}",
         "Symbol (40, 16711680, 14)"},
        {point, "{\"marker-color\":\"#00ff00\"}", "Symbol (35, 65280, 12)"},
        {point, "{}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        // The geometry and properties of a case are pasted into one feature, and the result is
        // converted as a collection of one.
        std::string feature = std::string("{\"type\":\"Feature\",\"geometry\":") + c.geometry +
                              ",\"properties\":" + c.properties + "}";
        Result r = Convert(Collection({feature}));
        ASSERT_EQ(r.status, 0) << Trace(r);
        std::string styles;
        bool data = false;
        for (std::string l : Lines(ReadFile(dir / "out.mif"))) {
            // The flag is set only on an exact "Data" line, so the header is never searched. The
            // flag stays on for every later line.
            data = data || l == "Data";
            while (!l.empty() && (l[0] == ' ' || l[0] == '\t')) l.erase(0, 1);
            // Style lines are recognised after stripping indentation and joined with "|" in file
            // order. The expected strings compare exactly, spacing included.
            if (data &&
                (l.rfind("Pen", 0) == 0 || l.rfind("Brush", 0) == 0 || l.rfind("Symbol", 0) == 0))
                styles += (styles.empty() ? "" : "|") + l;
        }
        EXPECT_EQ(styles, c.style);
    }
}

// A point whose properties hold "text" becomes a text object. Reading it back as GeoJSON shows
// which text properties survive the pair.
TEST_F(GeoJsonToMif, TextPointsBecomeTexts) {
    Result r = Convert(Collection({PointFeature(
        "{\"text\":\"Hi\",\"font\":\"Arial\",\"size\":2,\"angle\":30,\"mif:font-bold\":true,"
        "\"mif:text-color\":\"#0000ff\"}")}));
    ASSERT_EQ(r.status, 0) << Trace(r);
    r = Mifkit({"convert", dir / "out.mif", dir / "back.geojson"});
    ASSERT_EQ(r.status, 0) << Trace(r);
    Json p = Json::parse(ReadFile(dir / "back.geojson"))["features"][0]["properties"];
    EXPECT_EQ(p["text"], "Hi");
    EXPECT_EQ(p["font"], "Arial");
    EXPECT_EQ(p["angle"], 30);
    EXPECT_EQ(p["mif:font-bold"], true);
    EXPECT_EQ(p["mif:text-color"], "#0000ff");
}

// MultiPoint and GeometryCollection: one object a part, each with the row; one note.
TEST_F(GeoJsonToMif, CollectionsSplitWithOneNote) {
    std::string multi = "{\"type\":\"Feature\",\"geometry\":{\"type\":\"MultiPoint\","
                        "\"coordinates\":[[1,2],[3,4]]},\"properties\":{\"n\":\"a\"}}";
    std::string collection =
        "{\"type\":\"Feature\",\"geometry\":{\"type\":\"GeometryCollection\",\"geometries\":["
        "{\"type\":\"Point\",\"coordinates\":[5,6]},"
        "{\"type\":\"LineString\",\"coordinates\":[[0,0],[1,1]]}]},\"properties\":{\"n\":\"b\"}}";
    // A null geometry keeps its row in the .MID but adds no object and no note.
    std::string none = "{\"type\":\"Feature\",\"geometry\":null,\"properties\":{\"n\":\"c\"}}";
    Result r = Convert(Collection({multi, collection, none}));
    ASSERT_EQ(r.status, 0) << Trace(r);
    // Exactly one line on stderr: the note counts both split features (2) once instead of warning
    // per feature.
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(Contains(r.err, "note: 2 MultiPoint or GeometryCollection feature(s) became one "
                                "object per part"))
        << r.err;
    // Each part repeats its feature's row: "a" for both points, "b" for the point and the line,
    // and "c" once for the feature without geometry.
    EXPECT_EQ(Lines(ReadFile(dir / "out.mid")),
              (std::vector<std::string>{"\"a\"", "\"a\"", "\"b\"", "\"b\"", "\"c\""}));
    r = Mifkit({"convert", dir / "out.mif", dir / "back.geojson"});
    Json back = Json::parse(ReadFile(dir / "back.geojson"))["features"];
    ASSERT_EQ(back.size(), 5u);
    // Index 3 is the second part of the GeometryCollection, the line after its point at index 2.
    EXPECT_EQ(back[3]["geometry"]["type"], "LineString");
    EXPECT_TRUE(back[4]["geometry"].is_null()); // a row without an object
}

// WindowsLatin1 is written when every text maps into it, and UTF-8 otherwise. --charset forces a
// set, and a character outside the forced set is written as "?".
TEST_F(GeoJsonToMif, CharsetIsLatin1WhenEverythingFits) {
    struct Case {
        const char* text;    // a property value, UTF-8
        const char* option;  // --charset, or none
        const char* charset; // written
        const char* row;     // the .MID line
    } cases[] = {
        {"caf\xc3\xa9", nullptr, "WindowsLatin1", "\"caf\xe9\""},
        {"\xe2\x82\xac", nullptr, "WindowsLatin1", "\"\x80\""}, // the euro sign of CP1252
        {"\xd0\x94", nullptr, "UTF-8", "\"\xd0\x94\""},
        {"\xd0\x94", "WindowsCyrillic", "WindowsCyrillic", "\"\xc4\""},
        {"\xe6\x97\xa5", "WindowsLatin1", "WindowsLatin1", "\"?\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> options;
        // Without an option the list stays empty and the charset is chosen from the texts.
        if (c.option != nullptr) options = {"--charset", c.option};
        Result r =
            Convert(Collection({PointFeature(std::string("{\"s\":\"") + c.text + "\"}")}), options);
        ASSERT_EQ(r.status, 0) << Trace(r);
        EXPECT_TRUE(
            Contains(ReadFile(dir / "out.mif"), std::string("Charset \"") + c.charset + "\""));
        // Only the first .MID line is checked, since each case converts a single feature.
        EXPECT_EQ(Lines(ReadFile(dir / "out.mid"))[0], c.row);
    }
}

TEST_F(GeoJsonToMif, FeaturesOnePerLineAndCoordSys) {
    std::string a = PointFeature("{\"n\":1}"), b = PointFeature("{\"n\":2}");
    // Features one per line, bare or each prefixed by the record separator 0x1E of a GeoJSON text
    // sequence, must give the same two rows in order.
    for (const std::string& text : {a + "\n" + b + "\n", "\x1e" + a + "\n\x1e" + b + "\n"}) {
        Result r = Convert(text);
        ASSERT_EQ(r.status, 0) << Trace(r);
        EXPECT_EQ(Lines(ReadFile(dir / "out.mid")), (std::vector<std::string>{"1", "2"}));
    }
    // The foreign member names the system; its Bounds are the writer's.
    Result r = Convert("{\"type\":\"FeatureCollection\",\"mif:coordsys\":\"CoordSys NonEarth "
                       "Units \\\"m\\\" Bounds (0, 0) (10, 10)\",\"features\":[" +
                       PointFeature("{}") + "]}");
    ASSERT_EQ(r.status, 0) << Trace(r);
    EXPECT_TRUE(Contains(ReadFile(dir / "out.mif"), "CoordSys NonEarth Units \"m\"\nBounds (1,2)"))
        << ReadFile(dir / "out.mif");
}

// Each error names the input path, then either line:column for JSON syntax or the 0-based feature
// index and member path for GeoJSON. The output pair is never created.
TEST_F(GeoJsonToMif, BadInputNamesWhereAndLeavesNothing) {
    const std::string point = "{\"type\":\"Point\",\"coordinates\":[1,2]}";
    auto feature = [](const std::string& geometry) {
        return "{\"type\":\"Feature\",\"geometry\":" + geometry + ",\"properties\":{}}";
    };
    struct Case {
        std::string text;
        const char* message; // after "mifkit: PATH"
    } cases[] = {
        {"{\"type\":\"FeatureCollection\",\n\"features\":[1,]}", ":2:15: invalid JSON"},
        {"{\"type\":\"FeatureCollection\",\"features\":[\"a\x01\"]}",
         ":1:43: invalid JSON: control character in a string"},
        {"{\"a\":1} x", ":1:9: invalid JSON: unexpected character"},
        {"{\"type\":\"FeatureCollection\",\"features\":[", ":1:41: invalid JSON: unexpected end"},
        {"[1,2]", ": not GeoJSON"},
        {"{\"type\":\"Topology\"}", ": \"type\": not GeoJSON"},
        {"{\"type\":\"FeatureCollection\"}", ": \"features\": missing"},
        {Collection({feature(point), "{\"type\":\"Feature\",\"properties\":{}}"}),
         ": feature 1: \"geometry\": missing"},
        {Collection({feature(point), feature(point),
                     feature("{\"type\":\"LineString\","
                             "\"coordinates\":[[1,2],[3]]}")}),
         ": feature 2: \"geometry.coordinates[1]\": expected a position"},
        {Collection({feature("{\"type\":\"Point\",\"coordinates\":[1,\"x\"]}")}),
         ": feature 0: \"geometry.coordinates[1]\": expected a number"},
        {Collection({feature("{\"type\":\"Polygon\",\"coordinates\":[[1,2]]}")}),
         ": feature 0: \"geometry.coordinates[0][0]\": expected a position"},
        {Collection({feature("{\"type\":\"Circle\",\"coordinates\":[1,2]}")}),
         ": feature 0: \"geometry.type\": unknown geometry type \"Circle\""},
        {Collection({feature("{\"type\":\"GeometryCollection\",\"geometries\":[" + point +
                             ",{\"type\":\"MultiPolygon\",\"coordinates\":3}]}")}),
         ": feature 0: \"geometry.geometries[1].coordinates\": expected an array of polygons"},
        {Collection({"{\"type\":\"Feature\",\"geometry\":null,\"properties\":[]}"}),
         ": feature 0: \"properties\": expected an object or null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Result r = Convert(c.text);
        EXPECT_EQ(r.status, 1) << Trace(r);
        // The message must follow the path directly, with no space, since each expected message
        // starts with ":".
        EXPECT_TRUE(Contains(r.err, "mifkit: " + (dir / "in.geojson").string() + c.message))
            << r.err;
        // Only the input remains: no out.mif, out.mid or temporary file is left after any failure.
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"in.geojson"});
    }
}

// --- the round trip over the corpus ------------------------------------------------------

// Numbers equal to the 15 significant digits that the writer prints.
bool Same(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        double x = a.get<double>(), y = b.get<double>();
        return x == y || std::fabs(x - y) <= 1e-14 * std::max(std::fabs(x), std::fabs(y));
    }
    // Objects are compared key by key only after their sizes match, so equal sizes plus every key
    // of a found in b means equal key sets.
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!Same(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !Same(it.value(), b[it.key()])) return false;
        return true;
    }
    return a == b;
}

// The clause without its Bounds, which the writer computes, in single blanks.
std::string System(const Json& clause) {
    std::string text = clause.is_string() ? clause.get<std::string>() : "";
    size_t bounds = text.find("Bounds");
    text = text.substr(0, bounds);
    std::string out;
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// MIF to GeoJSON to MIF to GeoJSON gives the same features, for every corpus
// file that converts and holds no arcs or rounded rectangles. What the writer
// itself does not keep (as in mifkit copy) is named per file.
TEST(GeoJsonRoundTrip, CorpusFiles) {
    MIFDRIVER_SKIP_WITHOUT_CORPUS();
    struct Loss {
        const char* file;
        const char* key; // a property the writer changes
    } losses[] = {
        {"cadastre_mixed_text_nomid.mif", "stroke"},     // a white pen is written black
        {"mid_multiline_quoted.mif", "mif:pen-pattern"}, // pen pattern 104 is written as 1
    };
    Scratch dir;
    int tried = 0;
    for (const std::string& name : corpus::Files(".mif")) {
        std::string text = ReadFile(corpus::Path(name));
        std::string lower;
        // Lowercasing makes the keyword search below case-insensitive.
        for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Arc, rounded-rectangle and ellipse keywords are matched only at a line start with no
        // indentation. "multipoint" is matched anywhere. The other tests show arcs and ellipses
        // read back as lines and multipoints split into one feature per part, so these files
        // cannot give the same features back.
        if (lower.find("\narc") != std::string::npos ||
            lower.find("\nroundrect") != std::string::npos ||
            lower.find("\nellipse") != std::string::npos ||
            lower.find("multipoint") != std::string::npos)
            continue;
        SCOPED_TRACE(name);
        Result first = Mifkit({"convert", corpus::Path(name), dir / "1.geojson"});
        // A file the first conversion rejects is skipped and not counted.
        if (first.status != 0) continue; // the reader does not read it whole
        ++tried;
        Result r = Mifkit({"convert", dir / "1.geojson", dir / "2.mif"});
        ASSERT_EQ(r.status, 0) << Trace(r);
        r = Mifkit({"convert", dir / "2.mif", dir / "3.geojson"});
        ASSERT_EQ(r.status, 0) << Trace(r);
        Json a = Json::parse(ReadFile(dir / "1.geojson"));
        Json b = Json::parse(ReadFile(dir / "3.geojson"));
        // The coordinate system must survive, apart from its Bounds and its spacing. If b lacks
        // the member, indexing the non-const Json inserts null, and System gives "" there.
        if (a.contains("mif:coordsys")) {
            EXPECT_EQ(System(a["mif:coordsys"]), System(b["mif:coordsys"]));
        }
        // ASSERT ends the whole test here, since the features below are paired by index.
        ASSERT_EQ(a["features"].size(), b["features"].size());
        // Stays true only if every property without a colon in its key is one of the style keys
        // below; "mif:" keys never count as attribute columns.
        bool rowless = true; // the source has no attribute columns (or no .MID)
        for (const Json& f : a["features"])
            for (auto it = f["properties"].begin(); it != f["properties"].end(); ++it)
                if (it.key() == "text" || it.key().find(':') == std::string::npos) {
                    bool style = false;
                    for (const char* k :
                         {"stroke", "stroke-width", "fill", "fill-opacity", "marker-color",
                          "marker-size", "text", "font", "size", "angle", "bbox"})
                        style = style || it.key() == k;
                    rowless = rowless && style;
                }
        for (size_t i = 0; i < a["features"].size(); ++i) {
            // Copies, so erasing keys for one comparison does not change a or b.
            Json x = a["features"][i], y = b["features"][i];
            // Every pair has a table: a source without one gets its MAPKEY column.
            if (rowless) y["properties"].erase("MAPKEY");
            for (const Loss& loss : losses)
                if (name == loss.file) {
                    x["properties"].erase(loss.key);
                    y["properties"].erase(loss.key);
                }
            EXPECT_TRUE(Same(x, y)) << "feature " << i << "\n" << x.dump() << "\n" << y.dump();
        }
    }
    // Guards against a corpus where every file was skipped, which would pass with nothing checked.
    EXPECT_GT(tried, 0);
}

} // namespace
