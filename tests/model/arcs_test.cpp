/*
 * Tests for MIFArc and the arc routines beside it. One group builds arcs from arc and ellipse
 * records, or from a centre, angles and radii, and reads them back through view(). Another checks
 * the Print text and result codes on good and failed streams. The printed text is fed back through
 * the MIF reader, and a decimal-comma locale must leave it unchanged. DiscretizeArc is checked for
 * point counts, sweep direction, fallback steps and the MIF_ARC_MAX_STEPS bound.
 */
#include "model/arcs.h"

#include "locale_guard.h"
#include "parser/parser.h"

#include "print_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Inputs for the discretization rows: a NaN or infinite angle or step must still yield a bounded
// list.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Centre and full definition of one arc, gathered so each row can compare all of them at once.
struct ArcView {
    double cx, cy, start, end, rx, ry;
    TFgnBool ccw;
};

// Reads the centre through GetCenterPt and the rest through GetDefinition, and also requires that
// GetDefinition answers FgnErrNone.
ArcView view(MIFArc& arc) {
    ArcView v{};
    TFgnFmtErr err;
    const CFgnPt* c = arc.GetCenterPt(err);
    v.cx = c->GetX(err);
    v.cy = c->GetY(err);
    EXPECT_EQ(arc.GetDefinition(v.start, v.end, v.rx, v.ry, v.ccw), FgnErrNone);
    return v;
}

// Each pair of corners builds both an arc record and an ellipse record. Radii are half the box
// width and height, and the centre is the box midpoint: (0,0)-(10,4) gives rx 5, ry 2 and centre
// (5,2). Radii 5 and 5.00025 are close enough to be merged into their mean, 5.000125. Radii 5 and
// 5.001 are kept apart.
TEST(Arcs, FromRecords) {
    mif_pen_t pen{1, 2, 0};
    struct Row {
        const char* what;
        mif_pt_t p1, p2;
        double rx, ry, cx, cy;
    } rows[] = {
        {"box corners", {0, 0}, {10, 4}, 5, 2, 5, 2},
        {"corners reversed", {10, 4}, {0, 0}, 5, 2, 5, 2},
        {"near-circle becomes a circle", {0, 0}, {10, 10.0005}, 5.000125, 5.000125, 5, 5.00025},
        {"ratio just outside stays", {0, 0}, {10, 10.002}, 5, 5.001, 5, 5.001},
        {"zero size", {5, 5}, {5, 5}, 0, 0, 5, 5},
        {"zero height", {0, 0}, {10, 0}, 5, 0, 5, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The arc record's own angles, 30 and 120, must come back unchanged and counter-clockwise,
        // whatever the box.
        mif_arc_t rec{r.p1, r.p2, 30, 120, &pen};
        MIFArc arc(&rec, "3", nullptr);
        ArcView v = view(arc);
        EXPECT_DOUBLE_EQ(v.rx, r.rx);
        EXPECT_DOUBLE_EQ(v.ry, r.ry);
        EXPECT_DOUBLE_EQ(v.cx, r.cx);
        EXPECT_DOUBLE_EQ(v.cy, r.cy);
        EXPECT_EQ(v.start, 30);
        EXPECT_EQ(v.end, 120);
        EXPECT_EQ(v.ccw, FgnTrue);

        // The same corners as an ellipse give the same radii, but always a full counter-clockwise
        // turn from 0 to 360.
        mif_ellipse_t ell{r.p1, r.p2, &pen, nullptr};
        MIFArc ellipse(&ell, "3", nullptr);
        ArcView e = view(ellipse);
        EXPECT_DOUBLE_EQ(e.rx, r.rx);
        EXPECT_DOUBLE_EQ(e.ry, r.ry);
        EXPECT_EQ(e.start, 0);
        EXPECT_EQ(e.end, 360);
        EXPECT_EQ(e.ccw, FgnTrue);
    }
}

TEST(Arcs, Answers) {
    MIFStyleLine pen(short(1), "2", 0L, nullptr);
    // The arguments are centre (1,2), start 350, end 10, radii 3 and 4, then pen, key and layer,
    // as the checks below read them back.
    MIFArc arc(1, 2, 350, 10, 3, 4, &pen, "k", "roads");
    // err starts as a failure, so the check after GetType proves that GetType wrote FgnErrNone
    // itself.
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(arc.GetType(err), FgnEntityArc);
    EXPECT_EQ(err, FgnErrNone);
    EXPECT_STREQ(arc.GetKey(err), "k");
    EXPECT_STREQ(arc.GetLayer(err), "roads");
    ArcView v = view(arc);
    EXPECT_EQ(v.cx, 1);
    EXPECT_EQ(v.cy, 2);
    EXPECT_EQ(v.start, 350); // kept as given, not normalised
    EXPECT_EQ(v.end, 10);
    EXPECT_EQ(v.rx, 3);
    EXPECT_EQ(v.ry, 4);
    EXPECT_STREQ(arc.GetStyle(err)->GetLinePattern(err), "2");

    // An arc built from a record gets layer "0", and the string argument becomes its key.
    // GetLastError is not implemented and says so through err.
    mif_arc_t rec{{0, 0}, {2, 2}, 0, 90, nullptr};
    MIFArc read(&rec, "9", nullptr);
    EXPECT_STREQ(read.GetLayer(err), "0");
    EXPECT_STREQ(read.GetKey(err), "9");
    EXPECT_EQ(read.GetLastError(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
}

// The printed line is the bounding box (x1 y1 x2 y2) followed by the start and end angles, then a
// tab-indented Pen line. In the host row, centre (5,5) with radii 2.5 and 1 gives the box 2.5 4
// 7.5 6.
TEST(Arcs, Print) {
    mif_pen_t pen{2, 2, 0xFF0000};
    mif_arc_t rec{{0, 0}, {10, 4}, 0, 90, &pen};
    mif_ellipse_t ell{{-1, -2}, {1, 2}, &pen, nullptr};
    MIFStyleLine host_pen(short(1), "5", 0xFFL, nullptr);
    struct Row {
        const char* what;
        std::shared_ptr<MIFArc> arc;
        const char* text;
        TFgnFmtErr result;
    } rows[] = {
        {"record", std::make_shared<MIFArc>(&rec, "1", nullptr),
         "Arc 0 0 10 4 0 90\n\tPen (2,2,16711680)\n", FgnErrNone},
        {"ellipse", std::make_shared<MIFArc>(&ell, "1", nullptr),
         "Arc -1 -2 1 2 0 360\n\tPen (2,2,16711680)\n", FgnErrNone},
        {"from host", std::make_shared<MIFArc>(5, 5, 45, 270.5, 2.5, 1, &host_pen, "k", "0"),
         "Arc 2.5 4 7.5 6 45 270.5\n\tPen (1,5,16711680)\n", FgnErrNone},
        // Unlike the other entities, a missing pen is reported.
        {"no pen", std::make_shared<MIFArc>(0, 0, 0, 90, 1, 1, nullptr, "k", "0"),
         "Arc -1 -1 1 1 0 90\n", FgnErrNoStyle},
        {"null record",
         std::make_shared<MIFArc>(static_cast<const mif_arc_t*>(nullptr), "1", nullptr),
         "Arc 0 0 0 0 0 0\n", FgnErrNoStyle},
        {"null ellipse",
         std::make_shared<MIFArc>(static_cast<const mif_ellipse_t*>(nullptr), "1", nullptr),
         "Arc 0 0 0 0 0 360\n", FgnErrNoStyle},
    };
    // Each row prints twice. On a good stream it must give the expected text and result. On a
    // stream with badbit set it must answer FgnErrFailed and leave the stream empty.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::ostringstream os = writer_stream();
        EXPECT_EQ(r.arc->Print(os), r.result);
        EXPECT_EQ(os.str(), r.text);
        std::ostringstream failed = writer_stream();
        failed.setstate(std::ios::badbit);
        EXPECT_EQ(r.arc->Print(failed), FgnErrFailed);
        EXPECT_EQ(failed.str(), "");
    }
}

TEST(Arcs, PrintRoundTripsThroughTheReader) {
    MIFStyleLine pen(short(3), "7", 0x123456L, nullptr);
    // The values mix a negative fraction, a large coordinate and unequal radii, so the round trip
    // exercises more than small integers.
    MIFArc arc(-7.25, 1e6, 12.5, 300, 3.5, 0.25, &pen, "k", "0");
    std::ostringstream os = writer_stream();
    ASSERT_EQ(arc.Print(os), FgnErrNone);

    // The lexer is initialised before the stream is opened.
    mif_lex_init();
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The "Data" line in front gives mif_read_header a header to consume, so mif_next_object then
    // reads the printed arc.
    const std::string text = "Data\n" + os.str();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    mif_src_t* src = mif_open_stream(f, "arc.mif");
    mif_hdr_t* hdr = mif_read_header(src);
    mif_obj_t* obj = hdr != nullptr ? mif_next_object(src) : nullptr;
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->type, MIF_OBJ_ARC);
    // Printing the arc read back must give the first text exactly: nothing was lost in writing or
    // parsing.
    MIFArc read(static_cast<const mif_arc_t*>(obj->data), "1", nullptr);
    std::ostringstream again = writer_stream();
    EXPECT_EQ(read.Print(again), FgnErrNone);
    EXPECT_EQ(again.str(), os.str());
    // The resources are freed in reverse order of creation: object, header, then source.
    mif_free_object(obj);
    mif_free_header(hdr);
    mif_close(src);
}

TEST(Arcs, DecimalCommaLocaleChangesNothing) {
    MIFStyleLine pen(short(1), "2", 0L, nullptr);
    // Centre 1234.5 with rx 2.5 gives x from 1232 to 1237, and -0.5 with ry 1.5 gives y from -2 to
    // 1. The 1234.5 is what a decimal-comma locale would print with a comma.
    MIFArc arc(1234.5, -0.5, 12.25, 300.75, 2.5, 1.5, &pen, "k", "0");
    std::ostringstream os = writer_stream();
    arc.Print(os);
    EXPECT_EQ(os.str(), "Arc 1232 -2 1237 1 12.25 300.75\n\tPen (1,2,0)\n");
    // Once the guard has switched the locale, the same arc must still print with decimal points.
    LocaleGuard comma;
    std::ostringstream again = writer_stream();
    arc.Print(again);
    EXPECT_EQ(again.str(), os.str());
}

TEST(Arcs, ArcPoint) {
    double x = 0, y = 0;
    // Angles are in degrees. At 90 degrees the point is (cx, cy + ry) = (10, 21). At 180 degrees
    // it is (cx - rx, cy) = (8, 20). EXPECT_NEAR covers the coordinate where the cosine or sine of
    // the angle is not exactly zero in floating point.
    ArcPoint(10, 20, 90, 2, 1, x, y);
    EXPECT_NEAR(x, 10, 1e-12);
    EXPECT_DOUBLE_EQ(y, 21);
    ArcPoint(10, 20, 180, 2, 1, x, y);
    EXPECT_DOUBLE_EQ(x, 8);
    EXPECT_NEAR(y, 20, 1e-12);
}

// The angles of the discretized points, recovered from a unit circle.
std::vector<double> angles_of(const std::list<const CFgnPt*>& pts) {
    std::vector<double> out;
    for (const CFgnPt* pt : pts) {
        TFgnFmtErr err;
        // atan2 gives radians in (-180, 180] degrees once divided by pi/180. For example, 350
        // comes back as -10, so the rows compare angles with same_angle.
        out.push_back(std::atan2(pt->GetY(err), pt->GetX(err)) / 0.017453292519943295);
    }
    return out;
}

// Same direction on the circle (angles compared modulo 360).
bool same_angle(double a, double b) {
    // Both near 0 and near 360 mean the same direction. For -10 against 350 the difference is 360,
    // and fmod turns it into 0.
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d < 1e-9 || 360.0 - d < 1e-9;
}

// With a shorter last step, the count is the sweep divided by the step, rounded up, plus one. 0 to
// 20 by 7 gives 0, 7, 14, 20, four points, and a full turn by 5 gives 73. Counter-clockwise from
// 350 to 10 crosses 0 upward, and clockwise from 10 to 350 crosses it downward. A step that is not
// positive and finite falls back to 5. A very small step is widened until there are
// MIF_ARC_MAX_STEPS + 1 points. A start above the end counter-clockwise, or a NaN start, leaves
// only the end point.
TEST(Arcs, DiscretizationCounts) {
    struct Row {
        const char* what;
        double start, end;
        TFgnBool ccw;
        double step;
        size_t count;
        std::vector<double> angles; // all expected angles, or empty (not checked one by one)
        double first, last;         // checked always (NaN: not checked)
    } rows[] = {
        {"full turn", 0, 360, FgnTrue, 5, 73, {}, 0, 360},
        {"quarter", 0, 90, FgnTrue, 5, 19, {}, 0, 90},
        {"last step shorter", 0, 20, FgnTrue, 7, 4, {0, 7, 14, 20}, 0, 20},
        {"through 0 counter-clockwise", 350, 10, FgnTrue, 5, 5, {350, 355, 360, 365, 370}, 350, 10},
        {"through 0 clockwise", 10, 350, FgnFalse, 5, 5, {370, 365, 360, 355, 350}, 10, 350},
        {"clockwise down", 90, 0, FgnFalse, 30, 4, {90, 60, 30, 0}, 90, 0},
        {"direction other than FgnTrue is clockwise",
         90,
         0,
         static_cast<TFgnBool>(7),
         30,
         4,
         {90, 60, 30, 0},
         90,
         0},
        {"equal angles", 45, 45, FgnTrue, 5, 1, {45}, 45, 45},
        {"equal angles clockwise", 45, 45, FgnFalse, 5, 1, {45}, 45, 45},
        {"start far above end", 1000, 10, FgnTrue, 5, 1, {10}, 10, 10},
        {"step 0 counts as 5", 0, 90, FgnTrue, 0, 19, {}, 0, 90},
        {"negative step counts as 5", 0, 90, FgnTrue, -1, 19, {}, 0, 90},
        {"step NaN counts as 5", 0, 90, FgnTrue, kNaN, 19, {}, 0, 90},
        {"infinite step counts as 5", 0, 90, FgnTrue, kInf, 19, {}, 0, 90},
        {"tiny step is widened", 0, 360, FgnTrue, 1e-300, MIF_ARC_MAX_STEPS + 1, {}, 0, 360},
        {"tiny step clockwise", 360, 0, FgnFalse, 1e-9, MIF_ARC_MAX_STEPS + 1, {}, 360, 0},
        {"NaN start: end point only", kNaN, 90, FgnTrue, 5, 1, {90}, 90, 90},
        {"infinite end: end point only", 0, kInf, FgnTrue, 5, 1, {}, kNaN, kNaN},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A unit circle at the origin makes each point's direction equal its angle, which
        // angles_of recovers.
        MIFOwnedPtList pts = DiscretizeArc(0, 0, r.start, r.end, 1, 1, r.ccw, r.step);
        ASSERT_TRUE(pts);
        EXPECT_EQ(pts->size(), r.count);
        const std::vector<double> got = angles_of(*pts);
        if (!r.angles.empty()) {
            ASSERT_EQ(got.size(), r.angles.size());
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_TRUE(same_angle(got[i], r.angles[i])) << i << ": " << got[i];
        }
        // A NaN in first marks rows whose end points cannot be compared, such as the infinite end.
        if (!std::isnan(r.first)) {
            EXPECT_TRUE(same_angle(got.front(), r.first)) << got.front();
            EXPECT_TRUE(same_angle(got.back(), r.last)) << got.back();
        }
    }
}

TEST(Arcs, DiscretizationUsesCentreAndRadii) {
    // Centre (10,20), rx 3, ry 2 and step 45 over 0..90 give three points: (13,20), the 45-degree
    // point and (10,22). Z is 0 for each.
    MIFOwnedPtList pts = DiscretizeArc(10, 20, 0, 90, 3, 2, FgnTrue, 45);
    ASSERT_TRUE(pts);
    std::vector<std::pair<double, double>> expected = {
        {13, 20},
        {10 + 3 * std::cos(0.785398163397448), 20 + 2 * std::sin(0.785398163397448)},
        {10, 22}};
    ASSERT_EQ(pts->size(), expected.size());
    size_t i = 0;
    for (const CFgnPt* pt : *pts) {
        TFgnFmtErr err;
        EXPECT_NEAR(pt->GetX(err), expected[i].first, 1e-12) << i;
        EXPECT_NEAR(pt->GetY(err), expected[i].second, 1e-12) << i;
        EXPECT_EQ(pt->GetZ(err), 0);
        ++i;
    }
}

TEST(Arcs, DiscretizationOfHugeAnglesStaysBounded) {
    // At 1e17 the step of 5 degrees is lost in rounding: the running angle
    // would never move on. The sweep itself is bounded too.
    const struct {
        double start, end, step;
    } rows[] = {{1e17, 1e17 + 720, 5}, {0, 1e12, 5}, {-1e308, 1e308, 5}, {0, 1e300, 1e-300}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.end);
        MIFOwnedPtList pts = DiscretizeArc(0, 0, r.start, r.end, 1, 1, FgnTrue, r.step);
        ASSERT_TRUE(pts);
        // Whatever the input, the list holds at least one point and at most MIF_ARC_MAX_STEPS + 1.
        EXPECT_GE(pts->size(), 1u);
        EXPECT_LE(pts->size(), static_cast<size_t>(MIF_ARC_MAX_STEPS) + 1);
    }
}

} // namespace
