// The Bounds of a written .MIF: arc extents, the points each entity kind
// contributes, and the Bounds line's number formatting.
#include "writer/bounds.h"

#include "writer_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Degrees become radians through this constant for ArcCovers and NormAngle, which take radians;
// ArcExtent is given degrees directly.
const double kPi = 3.141592653589793;

// Each case probes the sweep at the four quarter angles. For 100 to 10 counter-clockwise, the
// sweep runs through 180, 270 and 0 before it reaches 10, so only the 90 probe lies outside. The
// last case shows that a start and end a ten-millionth of a degree apart count as no sweep at all,
// so every probe is covered.
TEST(ArcCovers, ProbesOfTheSweep) {
    struct Case {
        double start, end; // degrees
        TFgnBool ccw;
        std::vector<bool> covers; // probes 0, 90, 180, 270 degrees
    };
    const std::vector<Case> cases = {
        {0, 180, FgnTrue, {true, true, true, false}}, // the sweep's end counts
        {0, 90, FgnTrue, {true, true, false, false}},
        {350, 10, FgnTrue, {true, false, false, false}}, // wraps through 0
        {10, 350, FgnTrue, {false, true, true, true}},
        {90, 0, FgnFalse, {true, true, false, false}}, // clockwise: the same quarter
        {100, 10, FgnTrue, {true, false, true, true}},
        {45, 45, FgnTrue, {true, true, true, true}}, // no sweep: the full ellipse
        {0, 360, FgnTrue, {true, true, true, true}},
        {30, 30.0000001, FgnTrue, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end) +
                     (c.ccw == FgnTrue ? " ccw" : " cw"));
        // Start, end and probe all go in as radians; q times a quarter turn gives the probes 0,
        // 90, 180 and 270 degrees, in the order that covers is indexed.
        for (int q = 0; q < 4; q++)
            EXPECT_EQ(ArcCovers(c.start * kPi / 180, c.end * kPi / 180, c.ccw, q * kPi / 2),
                      c.covers[q])
                << "probe " << q * 90;
    }
}

// Runs ArcExtent on a center and the radii and joins the two corners into "minX minY maxX maxY"
// through the fixture's Num, so each case can compare one string; the error out-parameter of the
// getters is not checked.
std::string Extent(double cx, double cy, double start, double end, double rx, double ry,
                   TFgnBool ccw) {
    const MIFPt center(cx, cy);
    MIFPt lowerLeft, upperRight;
    ArcExtent(&center, start, end, rx, ry, ccw, lowerLeft, upperRight);
    TFgnFmtErr err = FgnErrNone;
    return Num(lowerLeft.GetX(err)) + " " + Num(lowerLeft.GetY(err)) + " " +
           Num(upperRight.GetX(err)) + " " + Num(upperRight.GetY(err));
}

// The expected corners combine the sweep's end points with every axis direction the sweep passes.
// In the first quarter, the end point at 90 degrees has X = 2 * cos(pi/2), about 1.22e-16 rather
// than 0, and that value becomes minX. For 350 to 10 with radius 1, the end points give minX cos
// 10 = 0.9848 and Y of plus and minus sin 10, while passing 0 degrees raises maxX to 1.
TEST(ArcExtent, CornersOfTheSweep) {
    struct Case {
        const char* what;
        double cx, cy, start, end, rx, ry;
        TFgnBool ccw;
        const char* corners;
    };
    const std::vector<Case> cases = {
        {"upper half", 0, 0, 0, 180, 2, 1, FgnTrue, "-2 0 2 1"},
        {"first quarter: the smallest X and Y from the end points", 0, 0, 0, 90, 2, 1, FgnTrue,
         "1.22464679914735e-16 0 2 1"},
        {"equal angles: the full ellipse", 5, 6, 30, 30, 2, 1, FgnTrue, "3 5 7 7"},
        {"0 to 360: the full ellipse", 5, 6, 0, 360, 2, 1, FgnTrue, "3 5 7 7"},
        {"350 to 10 passes 0", 0, 0, 350, 10, 1, 1, FgnTrue,
         "0.984807753012208 -0.17364817766693 1 0.17364817766693"},
        {"clockwise 90 to 0 is the first quarter", 0, 0, 90, 0, 2, 1, FgnFalse,
         "1.22464679914735e-16 0 2 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Extent(c.cx, c.cy, c.start, c.end, c.rx, c.ry, c.ccw), c.corners);
    }
}

// NormAngle maps an angle into [0, 2*pi): minus a quarter turn becomes three quarters, and five
// half turns become one. The timer bounds the calls on 1e300 and infinity, where stepping by 2*pi
// could never finish, since 1e300 minus 2*pi is again 1e300 in a double.
TEST(NormAngle, BringsAnglesIntoOneTurnWithoutEndlessLoops) {
    const double twoPi = 6.283185307179586;
    EXPECT_EQ(NormAngle(0), 0);
    EXPECT_DOUBLE_EQ(NormAngle(-kPi / 2), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(NormAngle(5 * kPi), kPi);
    // Huge and infinite angles must come back at once.
    const auto started = std::chrono::steady_clock::now();
    const double huge = NormAngle(1e300);
    EXPECT_GE(huge, 0);
    EXPECT_LT(huge, twoPi);
    // Infinity and NaN come back as they are, not as a number within the turn.
    EXPECT_TRUE(std::isinf(NormAngle(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(NormAngle(std::numeric_limits<double>::quiet_NaN())));
    // An infinite end angle makes ArcCovers report the probe as covered, and this call also falls
    // under the time bound.
    EXPECT_TRUE(ArcCovers(0, std::numeric_limits<double>::infinity(), FgnTrue, kPi));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

// ---- bounds over the entities -------------------------------------------------------

TEST_F(WriterTest, EachEntityKindContributesItsPoints) {
    // Each case fills a fresh writer through add and names the Bounds string expected afterwards.
    struct Case {
        const char* what;
        std::function<void(CFgnWriter&)> add;
        const char* bounds; // minX minY maxX maxY
    };
    // Makes a left-justified Arial text style of the given size; the returned style stays with the
    // caller, which deletes it once the text is added.
    auto textStyle = [](CFgnWriter& w, double size) {
        TFgnFmtErr err = FgnErrFailed;
        return w.AddTextStyle("Arial", size, 0, 0, FgnFalse, FgnFalse, FgnFalse, FgnJustLeft, 0, 1,
                              err);
    };
    // The expected strings show what each kind adds: place holders and an empty element add
    // nothing, and a region's label point is left out. A styled text reaches one character size
    // above its anchor (20 + 5 = 25). AddArc is bounded counter-clockwise whatever its flag,
    // unlike an arc element of a compound region.
    const std::vector<Case> cases = {
        {"nothing", [](CFgnWriter&) {}, "0 0 0 0"},
        {"place holders only",
         [](CFgnWriter& w) {
             w.AddUnknown("1", nullptr, "x");
             w.AddUnknown("2", nullptr, "y");
         },
         "0 0 0 0"},
        {"one point", [](CFgnWriter& w) { w.AddPnt("1", nullptr, 3, 4, nullptr); }, "3 4 3 4"},
        {"a line", [](CFgnWriter& w) { w.AddLine("1", nullptr, 5, -1, 2, 7, nullptr); },
         "-1 2 5 7"},
        {"a polyline",
         [](CFgnWriter& w) {
             TFgnFmtErr err;
             CFgnPline* p = w.AddPline("1", nullptr, FgnFalse, nullptr, err);
             p->AddPt(1, 9);
             p->AddPt(-3, 2);
             p->AddPt(4, 5);
         },
         "-3 2 4 9"},
        {"a region: its label point does not count",
         [](CFgnWriter& w) {
             TFgnFmtErr err;
             CFgnPly* p = w.AddPly("1", nullptr, 100, 100, 0, nullptr, err);
             p->AddPt(0, 0);
             p->AddPt(1, 2);
         },
         "0 0 1 2"},
        {"a compound region with a clockwise arc element",
         [](CFgnWriter& w) {
             TFgnFmtErr err;
             CFgnCPly* p = w.AddCPly("1", nullptr, 100, 100, nullptr, FgnFalse, err);
             p->AddPtGeom(err)->AddPt(-1, -1);
             // Clockwise from 90 to 0 with radii 2 and 3 covers the first quarter, 0..2 by 0..3,
             // which together with the point (-1,-1) gives -1 -1 2 3.
             p->AddArcGeom(0, 0, 90, 0, 2, 3, FgnFalse);
         },
         "-1 -1 2 3"},
        {"a compound polyline counts before its cleaning",
         [](CFgnWriter& w) {
             TFgnFmtErr err;
             CFgnCPline* p = w.AddCPline("1", nullptr, nullptr, FgnFalse, err);
             // An element left without points contributes nothing; only the second element's (8,9)
             // counts.
             p->AddPtGeom(err);
             p->AddPtGeom(err)->AddPt(8, 9);
         },
         "8 9 8 9"},
        {"a text and one character size above it",
         [&](CFgnWriter& w) {
             const CFgnStyleText* style = textStyle(w, 5);
             w.AddText("1", nullptr, "abc", 10, 20, style);
             delete style;
         },
         "10 20 10 25"},
        {"a text without style",
         [](CFgnWriter& w) { w.AddText("1", nullptr, "abc", 10, 20, nullptr); }, "10 20 10 20"},
        {"a boxed text", [&](CFgnWriter& w) { w.AddMText("1", nullptr, "t", 1, 3, 2, 4, nullptr); },
         "1 2 3 4"},
        {"an arc, always counter-clockwise",
         [](CFgnWriter& w) { w.AddArc("1", nullptr, 0, 0, 0, 180, 2, 1, FgnFalse, nullptr); },
         "-2 0 2 1"},
        {"a block insertion",
         [](CFgnWriter& w) {
             TFgnFmtErr err;
             w.AddBlkInst("1", nullptr, nullptr, nullptr, -7, 8, nullptr, err);
         },
         "-7 8 -7 8"},
        {"everything together",
         [](CFgnWriter& w) {
             w.AddPnt("1", nullptr, 3, 4, nullptr);
             w.AddLine("2", nullptr, 5, -1, 2, 7, nullptr);
             w.AddUnknown("3", nullptr, "x");
             // A full turn with radii 10 and 1 spans X -10..10 and Y -1..1; joined with the point
             // and the line, the result is -10 -1 10 7.
             w.AddArc("4", nullptr, 0, 0, 0, 360, 10, 1, FgnTrue, nullptr);
         },
         "-10 -1 10 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new writer per case keeps one case's points out of the next case's bounds.
        TestWriter writer(mif_.c_str(), mid_.c_str(), noIni_.c_str());
        c.add(writer);
        EXPECT_EQ(writer.Bounds(), c.bounds);
    }
}

TEST_F(WriterTest, BoundsWithoutPointsKeepTheirPreviousValues) {
    TestWriter writer(mif_.c_str(), mid_.c_str(), noIni_.c_str());
    ASSERT_EQ(writer.AddPnt("1", nullptr, 3, 4, nullptr), FgnErrNone);
    ASSERT_EQ(writer.Bounds(), "3 4 3 4");
    ASSERT_EQ(writer.AddPnt("2", nullptr, -3, 40, nullptr), FgnErrNone);
    ASSERT_EQ(writer.Bounds(), "-3 4 3 40"); // a new walk starts afresh
    // A writer whose only entity is a place holder never sees a point, so it reports the starting
    // zeros.
    TestWriter empty(mif_.c_str(), mid_.c_str(), noIni_.c_str());
    ASSERT_EQ(empty.AddUnknown("1", nullptr, "x"), FgnErrNone);
    EXPECT_EQ(empty.Bounds(), "0 0 0 0");
}

// The Bounds line prints like the coordinates, so it contains them as written.
TEST_F(WriterTest, BoundsPrintLikeTheDataOnEverySave) {
    // The loop saves twice on one writer, reloading before the second save, to show that the
    // second save writes the same Bounds and data as the first.
    auto writer = Loaded();
    for (int save = 0; save < 2; save++) {
        SCOPED_TRACE(save == 0 ? "first save" : "second save");
        if (save == 1) {
            ASSERT_EQ(writer->LoadData(), FgnErrNone);
        }
        KeyedTable(*writer);
        // These values have eight and twelve significant digits; a six-significant-digit form
        // would print 1234567.8 as 1.23457e+06. The checks below therefore show that both the
        // Bounds line and the Point lines keep every digit written.
        ASSERT_EQ(writer->AddPnt("1", nullptr, 1234567.8, 0.1, nullptr), FgnErrNone);
        ASSERT_EQ(writer->AddPnt("2", nullptr, 1234567.9, 123456789.123, nullptr), FgnErrNone);
        ASSERT_EQ(writer->SaveData(), FgnErrNone);
        const std::string mif = Read(mif_);
        EXPECT_NE(mif.find("Bounds (1234567.8,0.1) (1234567.9,123456789.123)\n"), std::string::npos)
            << mif;
        EXPECT_EQ(DataSection(mif), "\nPoint 1234567.8 0.1\n\nPoint 1234567.9 123456789.123\n");
    }
}

} // namespace
