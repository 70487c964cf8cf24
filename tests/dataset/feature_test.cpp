// The feature model: exact geometry drawn as the library draws it, typed
// values that keep their text, and names found as the format finds them.
#include "mifdriver/feature.h"

#include "model/arcs.h"
#include "model/simple_entities.h"
#include "read_object.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mifdriver;

namespace {

// Copies each library point's x and y in list order, so index i lines up with the i-th vertex a
// Geometry draws.
std::vector<Point> ToPoints(const std::list<const CFgnPt*>& pts) {
    std::vector<Point> out;
    TFgnFmtErr err = FgnErrNone;
    for (const CFgnPt* p : pts) out.push_back({p->GetX(err), p->GetY(err)});
    return out;
}

} // namespace

// Each arc must be drawn point for point, bit-exact, as DiscretizeArc draws it from the centre and
// radii that ArcBox derives from the same two corners, with the same step.
TEST(FeatureGeometry, CurvesAreDrawnAsTheWriterDrawsThem) {
    struct Case {
        const char* name;
        Point a, b;
        // Angles are in degrees. The cases cover an arc crossing 0 (300 to 30), a box just off
        // square (10 by 10.0005) and a negative step, which both sides must handle alike.
        double start, end, step;
    } cases[] = {
        {"quarter", {0, 0}, {10, 6}, 0, 90, 5},
        {"wraps past 360", {-3, -3}, {3, 3}, 300, 30, 7.5},
        {"near circle", {0, 0}, {10, 10.0005}, 10, 350, 1},
        {"bad step", {1, 1}, {2, 4}, 0, 180, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = Geometry::arc(c.a, c.b, c.start, c.end);
        double cx, cy, rx, ry;
        ArcBox({c.a.x, c.a.y}, {c.b.x, c.b.y}, cx, cy, rx, ry);
        MIFOwnedPtList expected = DiscretizeArc(cx, cy, c.start, c.end, rx, ry, FgnTrue, c.step);
        ASSERT_TRUE(expected);
        std::vector<Part> drawn = g.parts(c.step);
        ASSERT_EQ(drawn.size(), 1u);
        std::vector<Point> want = ToPoints(*expected);
        ASSERT_EQ(drawn[0].size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(drawn[0][i], want[i]) << i;
        // The first corner and the start angle come back as given, so a start of 300 stays 300.
        EXPECT_EQ(g.corners()->first, c.a);
        EXPECT_EQ(g.start_angle(), c.start);
    }
}

TEST(FeatureGeometry, EveryKindHasPartsAndABox) {
    struct Case {
        const char* name;
        Geometry g;
        // firstPoints counts the vertices of the first part; a rectangle's five include the
        // repeated closing corner.
        size_t parts, firstPoints;
        // Fields read as xmin, ymin, xmax, ymax, valid. Text corners (3, 4) and (1, 9) give (1, 4,
        // 3, 9), and an arc's box is its ellipse's, not the extent of the 10° it sweeps.
        Box box;
    } cases[] = {
        {"point", Geometry::point(1, 2), 1, 1, {1, 2, 1, 2, true}},
        {"line", Geometry::line({0, 0}, {3, -4}), 1, 2, {0, -4, 3, 0, true}},
        {"polyline",
         Geometry::polyline({{{0, 0}, {1, 1}}, {{5, 5}, {6, 7}}}),
         2,
         2,
         {0, 0, 6, 7, true}},
        {"region with hole",
         Geometry::polygon({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{2, 2}, {2, 3}, {3, 3}}}),
         2,
         4,
         {0, 0, 10, 10, true}},
        {"multipoint", Geometry::multipoint({{1, 1}, {2, 5}, {-1, 0}}), 1, 3, {-1, 0, 2, 5, true}},
        {"rectangle", Geometry::rectangle({0, 0}, {4, 2}), 1, 5, {0, 0, 4, 2, true}},
        {"rounded rectangle",
         Geometry::rounded_rectangle({0, 0}, {4, 2}, 1),
         1,
         77,
         {0, 0, 4, 2, true}},
        {"ellipse", Geometry::ellipse({0, 0}, {4, 2}), 1, 73, {0, 0, 4, 2, true}},
        {"arc box is the ellipse's",
         Geometry::arc({0, 0}, {4, 2}, 0, 10),
         1,
         3,
         {0, 0, 4, 2, true}},
        {"text", Geometry::text("a\nb", {3, 4}, {1, 9}), 1, 1, {1, 4, 3, 9, true}},
        {"none", Geometry(), 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.g.parts().size(), c.parts);
        // An empty geometry has no part to index.
        if (c.parts > 0) {
            EXPECT_EQ(c.g.parts()[0].size(), c.firstPoints);
        }
        Box b = c.g.bbox();
        EXPECT_EQ(b.valid, c.box.valid);
        if (b.valid) {
            EXPECT_EQ(b.xmin, c.box.xmin);
            EXPECT_EQ(b.ymin, c.box.ymin);
            EXPECT_EQ(b.xmax, c.box.xmax);
            EXPECT_EQ(b.ymax, c.box.ymax);
        }
    }
    Geometry text = Geometry::text("a\nb", {3, 4}, {1, 9});
    // From corners (3, 4) and (1, 9), the text's single part starts at the smaller x and the
    // smaller y.
    EXPECT_EQ(text.parts()[0][0], (Point{1, 4})); // the lower-left corner
    Geometry rr = Geometry::rounded_rectangle({0, 0}, {4, 2}, 1);
    EXPECT_EQ(rr.parts().front().front(), rr.parts().front().back()); // closed
}

TEST(FeatureGeometry, CentreAndRadiiAreTheReaders) {
    struct Case {
        const char* name;
        Point a, b;
    } cases[] = {
        {"corners in any order", {4, 2}, {0, 0}},
        {"near circle becomes a circle", {0, 0}, {10, 10.0005}},
        {"flat", {-1, 3}, {5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double cx, cy, rx, ry;
        ArcBox({c.a.x, c.a.y}, {c.b.x, c.b.y}, cx, cy, rx, ry);
        // Arc and ellipse must both report exactly ArcBox's centre and radii, whether the corners
        // come in reverse order, the box is 10 by 10.0005, or it is flat with height 0.
        for (const Geometry& g : {Geometry::arc(c.a, c.b, 10, 20), Geometry::ellipse(c.a, c.b)}) {
            Point center;
            double gx = 0, gy = 0;
            ASSERT_TRUE(g.center_and_radii(center, gx, gy));
            EXPECT_EQ(center, (Point{cx, cy}));
            EXPECT_EQ(gx, rx);
            EXPECT_EQ(gy, ry);
        }
    }
    Point center;
    double rx = 0, ry = 0;
    // A rectangle reports no centre and radii.
    EXPECT_FALSE(Geometry::rectangle({0, 0}, {1, 1}).center_and_radii(center, rx, ry));
}

// The character height is the one the reader hands a host for the same text.
TEST(FeatureGeometry, TextHeightIsTheReaders) {
    struct Case {
        const char* mif;
        const char* text;
        Point a, b;
        double spacing;
    } cases[] = {
        {"Text \"one\" 0 0 10 3\n", "one", {0, 0}, {10, 3}, 1},
        {"Text \"a\\nb\\nc\" 0 7 5 0.2\n", "a\nb\nc", {0, 7}, {5, 0.2}, 1},
        {"Text \"a\\nb\" 0 0 5 9\n Spacing 2.0\n", "a\nb", {0, 0}, {5, 9}, 2},
        {"Text \"a\\nb\" 0 0 5 9\n Spacing 0.5\n", "a\nb", {0, 0}, {5, 9}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mif);
        auto obj = read_object(c.mif);
        ASSERT_TRUE(obj);
        const mif_text_t* record = static_cast<const mif_text_t*>(obj->data);
        double size = 0, angle = 0, spacing = 0;
        long fore = 0, back = 0;
        TFgnBool b = FgnFalse, i = FgnFalse, u = FgnFalse;
        TFgnJustification j = FgnJustLeft;
        TFgnFmtErr err = FgnErrNone;
        // GetDefinition fills the whole style, but only size is compared; const_cast lets it be
        // called through the const style GetStyle returns.
        auto definition = [&](const CFgnStyleText* style) {
            const_cast<CFgnStyleText*>(style)->GetDefinition(size, fore, back, b, i, u, j, angle,
                                                             spacing);
        };
        // The record's line count picks MIFText for one line and MIFMText for several.
        if (record->nlines == 1)
            definition(MIFText(record, "1", nullptr).GetStyle(err));
        else
            definition(MIFMText(record, "1", nullptr).GetStyle(err));
        // character_height must equal that size for the same text, corners and Spacing, including
        // three lines in a box 6.8 high and spacings of 2 and 0.5.
        EXPECT_EQ(Geometry::text(c.text, c.a, c.b).character_height(c.spacing), size);
    }
    // Anchored text keeps its height: 4 at anchor (2, 3) comes back whatever spacing is passed.
    // Its upper corner is (2, 9), and its single part starts at the anchor.
    Geometry anchored = Geometry::anchored_text("x", {2, 3}, 4);
    EXPECT_EQ(anchored.text_height(), 4.0);
    EXPECT_EQ(anchored.character_height(2), 4.0);
    EXPECT_EQ(anchored.corners()->second, (Point{2, 9}));
    EXPECT_EQ(anchored.parts()[0][0], (Point{2, 3}));
    // Text placed by corners has no stored height, and a non-text geometry has character height 0.
    EXPECT_FALSE(Geometry::text("x", {0, 0}, {1, 1}).text_height());
    EXPECT_EQ(Geometry::point(1, 1).character_height(1), 0.0);
}

TEST(FeatureGeometry, CollectionsKeepTheirMembers) {
    Geometry c = Geometry::collection({Geometry::polygon({{{0, 0}, {0, 1}, {1, 1}}}),
                                       Geometry::polyline({{5, 5}, {6, 6}}),
                                       Geometry::multipoint({{-2, 3}})});
    EXPECT_EQ(c.kind(), Kind::Collection);
    ASSERT_EQ(c.members().size(), 3u);
    EXPECT_EQ(c.members()[1].kind(), Kind::Polyline);
    EXPECT_EQ(c.parts().size(), 3u);
    // The box spans every member: xmin -2 comes from the multipoint and ymax 6 from the polyline.
    Box b = c.bbox();
    EXPECT_EQ(b.xmin, -2);
    EXPECT_EQ(b.ymax, 6);
    EXPECT_EQ(to_string(c.kind()), "Collection");
    EXPECT_EQ(to_string(Kind::RoundedRectangle), "Rounded Rectangle");
}

TEST(FeatureValue, TypedValuesKeepTheirText) {
    struct Case {
        const char* name;
        Value v;
        Value::Type type;
        const char* text;
        // text is to_string's form. raw is the file's form: T for true, and digits without
        // separators for dates and times, with three millisecond digits on times.
        const char* raw;
    } cases[] = {
        {"null", Value(), Value::Type::Null, "", ""},
        {"text", Value("abc"), Value::Type::Text, "abc", "abc"},
        {"int", Value(42), Value::Type::Integer, "42", "42"},
        {"large", Value(9007199254740993LL), Value::Type::Integer, "9007199254740993",
         "9007199254740993"},
        {"double", Value(0.1), Value::Type::Double, "0.1", "0.1"},
        {"bool", Value(true), Value::Type::Bool, "true", "T"},
        {"date", Value::date(2022, 12, 31), Value::Type::Date, "2022-12-31", "20221231"},
        {"time", Value::time(23, 59, 0), Value::Type::Time, "23:59:00", "235900000"},
        {"time ms", Value::time(1, 2, 3, 45), Value::Type::Time, "01:02:03.045", "010203045"},
        {"datetime", Value::datetime({2022, 3, 23, 14, 56, 0, 0}), Value::Type::DateTime,
         "2022-03-23T14:56:00", "20220323145600000"},
        {"decimal as read", Value::from_file(Value(12.5), "  12.50", "WindowsLatin1"),
         Value::Type::Double, "12.50", "  12.50"},
        {"cp1251 text", Value::from_file(Value("\xcf\xf0\xe8"), "\xcf\xf0\xe8", "WindowsCyrillic"),
         Value::Type::Text, "\xd0\x9f\xd1\x80\xd0\xb8", "\xcf\xf0\xe8"},
        {"unknown charset, not UTF-8", Value::from_file(Value("\xe9"), "\xe9", "Martian"),
         Value::Type::Text, "\xc3\xa9", "\xe9"},
    };
    // 9007199254740993 is 2^53 + 1, which no double holds, so the exact digits show it stays an
    // integer. from_file keeps the read text, so 12.5 shows as 12.50 and raw keeps the spaces.
    // Bytes are converted to UTF-8 even under an unknown charset name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.v.type(), c.type);
        EXPECT_EQ(c.v.to_string(), c.text);
        EXPECT_EQ(c.v.raw(), c.raw);
    }
    EXPECT_EQ(Value(7).as_double(), 7.0);
    // as_int accepts a double only when it is whole, and does not parse text.
    EXPECT_EQ(Value(2.0).as_int(), 2);
    EXPECT_FALSE(Value(2.5).as_int());
    EXPECT_FALSE(Value("7").as_int());
    EXPECT_EQ(Value(false).as_bool(), false);
    EXPECT_TRUE(Value(static_cast<const char*>(nullptr)).is_null());
    // The charset name is stored in its canonical spelling, whatever case it was given in.
    EXPECT_EQ(Value::from_file(Value("x"), "x", "windowscyrillic").charset(), "WindowsCyrillic");
}

TEST(FeatureSchema, NamesCompareAsTheFormatComparesThem) {
    auto schema = std::make_shared<Schema>();
    schema->columns = {{"Name", ColumnType::Char, 32}, {"n", ColumnType::Integer}};
    // find ignores case but needs the whole name, and returns the column index or -1.
    EXPECT_EQ(schema->find("NAME"), 0);
    EXPECT_EQ(schema->find("N"), 1);
    EXPECT_EQ(schema->find("Nam"), -1);
    Feature f(Geometry::point(1, 2), {Value("a"), Value(1)});
    // Without a schema no name resolves, so lookups give null.
    EXPECT_TRUE(f.value("name").is_null()); // no schema yet
    f.set_schema(schema);
    EXPECT_EQ(f.value("name").to_string(), "a");
    EXPECT_EQ(f.value("N").as_int(), 1);
    EXPECT_TRUE(f.value("missing").is_null());
    EXPECT_EQ(f.kind(), Kind::Point);
    // A schema without columns still has rows.
    Feature bare(Geometry::point(0, 0), {});
    EXPECT_FALSE(bare.has_row());
    bare.set_has_row(true);
    EXPECT_TRUE(bare.has_row());
}

TEST(FeatureCharsets, OneTableForEveryUse) {
    // Lookup ignores case; Neutral and unknown names map to no code page.
    EXPECT_STREQ(charset_codepage("windowslatin1"), "CP1252");
    EXPECT_STREQ(charset_codepage("UTF-8"), "UTF-8");
    EXPECT_EQ(charset_codepage("Neutral"), nullptr);
    EXPECT_EQ(charset_codepage("nonsense"), nullptr);
    EXPECT_EQ(to_utf8("caf\xe9", "WindowsLatin1"), "caf\xc3\xa9");
    EXPECT_EQ(to_utf8("plain", "WindowsJapanese"), "plain");
}
