/*
 * Tests for the geometry model types. MIFPt is checked for its constructors, setters and
 * locale-independent printing. MIFGeomPts is writable when built empty and read-only when built
 * from a mif_pl_t record, and copies keep that flag along with their own points. MIFGeomArc must
 * return its definition unchanged, and MIFPtRun must hand out one list that keeps growing with its
 * appends. The list helpers build and free lists of points and geometries.
 */
#include "model/geometry.h"
#include "model/point.h"

#include "locale_guard.h"

#include "print_cases.h"

#include <gtest/gtest.h>

#include <locale>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// A mif_pl_t over its own storage, as the object grammar would build it.
struct PlRecord {
    // The storage the record's pts points into. pl is only valid while this vector is neither
    // resized nor destroyed.
    std::vector<mif_pt_t> coords;
    mif_pl_t pl{};

    // npts and pts are taken from the vector once, in the constructor.
    explicit PlRecord(std::vector<mif_pt_t> points) : coords(std::move(points)) {
        pl.npts = static_cast<int>(coords.size());
        pl.pts = coords.data();
    }
};

// Writes each point as "x,y", separated by spaces. Every getter must also report FgnErrNone.
std::string dump(const std::list<const CFgnPt*>& pts) {
    std::string text;
    for (const CFgnPt* pt : pts) {
        TFgnFmtErr err = FgnErrFailed;
        std::ostringstream os = writer_stream();
        os << pt->GetX(err) << ',' << pt->GetY(err);
        EXPECT_EQ(err, FgnErrNone);
        text += (text.empty() ? "" : " ") + os.str();
    }
    return text;
}

// A null point or record gives the origin, and Z is 0 in every case.
TEST(MIFPt, Constructors) {
    mif_pt_t record{1.5, -2.25};
    MIFPt source(7, 8);
    struct Case {
        const char* what;
        MIFPt pt;
        double x, y;
    } cases[] = {
        {"default", MIFPt(), 0, 0},
        {"copy of null", MIFPt(static_cast<const MIFPt*>(nullptr)), 0, 0},
        {"copy", MIFPt(&source), 7, 8},
        {"values", MIFPt(-1e300, 4.5), -1e300, 4.5},
        {"record", MIFPt(&record), 1.5, -2.25},
        {"null record", MIFPt(static_cast<const mif_pt_t*>(nullptr)), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // err is reset before each getter, so each check proves that this getter wrote FgnErrNone.
        TFgnFmtErr err = FgnErrFailed;
        EXPECT_EQ(c.pt.GetX(err), c.x);
        EXPECT_EQ(err, FgnErrNone);
        err = FgnErrFailed;
        EXPECT_EQ(c.pt.GetY(err), c.y);
        EXPECT_EQ(err, FgnErrNone);
        err = FgnErrFailed;
        EXPECT_EQ(c.pt.GetZ(err), 0.0);
        EXPECT_EQ(err, FgnErrNone);
    }
}

TEST(MIFPt, SettersAndInterfaceDefaults) {
    MIFPt pt;
    // The values set through MIFPt are read back through the CFgnPt interface.
    CFgnPt& base = pt;
    EXPECT_EQ(pt.SetX(3.5), FgnErrNone);
    EXPECT_EQ(pt.SetY(-9), FgnErrNone);
    TFgnFmtErr err = FgnErrNone;
    EXPECT_EQ(base.GetX(err), 3.5);
    EXPECT_EQ(base.GetY(err), -9);
    EXPECT_EQ(base.GetZ(err), 0.0);
    EXPECT_EQ(base.GetLastError(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
}

// Print writes "x y" with no newline, using general notation: 12.5 stays fixed, while -1e-7 and
// 1e20 switch to exponent form.
TEST(MIFPt, Print) {
    struct Case {
        double x, y;
        const char* text;
    } cases[] = {
        {12.5, -3, "12.5 -3"},
        {0, 0, "0 0"},
        {1234567.125, 0.1, "1234567.125 0.1"},
        {-1e-7, 1e20, "-1e-07 1e+20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream os = writer_stream();
        EXPECT_EQ(MIFPt(c.x, c.y).Print(os), FgnErrNone);
        EXPECT_EQ(os.str(), c.text);
    }
}

TEST(MIFPt, PrintOnFailedStream) {
    std::ostringstream os = writer_stream();
    // On a failed stream Print must answer FgnErrFailed and write nothing.
    os.setstate(std::ios::failbit);
    EXPECT_EQ(MIFPt(1, 2).Print(os), FgnErrFailed);
    EXPECT_EQ(os.str(), "");
}

TEST(MIFPt, PrintIgnoresDecimalCommaLocale) {
    LocaleGuard guard;
    std::ostringstream host_default; // what a stream left in the host's locale would do
    host_default << 1234.5;
    // This proves the guard really switched the locale, since a plain stream now prints "1.234,5".
    // Without it, the check below would pass trivially.
    ASSERT_EQ(host_default.str(), "1.234,5") << "the guard did not switch the locale";
    std::ostringstream os = writer_stream();
    EXPECT_EQ(MIFPt(1234.5, -0.25).Print(os), FgnErrNone);
    EXPECT_EQ(os.str(), "1234.5 -0.25");
}

// An empty MIFGeomPts accepts 2D points only. A point with Z is refused with FgnErr3DNotSupported
// and not added, so just two points are listed.
TEST(MIFGeomPts, WritableElement) {
    MIFGeomPts geom;
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(geom.GetType(err), FgnGeomPts);
    EXPECT_EQ(err, FgnErrNone);
    EXPECT_EQ(geom.AddPt(1, 2), FgnErrNone);
    EXPECT_EQ(geom.AddPt(3, 4, 5), FgnErr3DNotSupported);
    EXPECT_EQ(geom.AddPt(-1.5, 6), FgnErrNone);
    const std::list<const CFgnPt*>* pts = geom.GetPts(err);
    EXPECT_EQ(err, FgnErrNone);
    ASSERT_NE(pts, nullptr);
    EXPECT_EQ(dump(*pts), "1,2 -1.5,6");
    for (const CFgnPt* pt : *pts) EXPECT_EQ(pt->GetZ(err), 0.0);
}

// A geometry built from a record refuses both AddPt forms, and its points stay those of the
// record.
TEST(MIFGeomPts, ReadOnlyElementRefusesChanges) {
    PlRecord record({{1, 2}, {3, 4}, {5, 6}});
    MIFGeomPts geom(&record.pl);
    EXPECT_EQ(geom.AddPt(7, 8), FgnErrReadOnly);
    EXPECT_EQ(geom.AddPt(7, 8, 9), FgnErrReadOnly);
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(dump(*geom.GetPts(err)), "1,2 3,4 5,6");
}

// An empty record, a record with no array and a null record all give an empty list, and all are
// still read-only.
TEST(MIFGeomPts, EmptyAndNullRecords) {
    PlRecord empty({});
    mif_pl_t no_array{0, nullptr};
    TFgnFmtErr err = FgnErrFailed;
    const mif_pl_t* records[] = {&empty.pl, &no_array, nullptr};
    for (const mif_pl_t* pl : records) {
        MIFGeomPts geom(pl);
        EXPECT_TRUE(geom.GetPts(err)->empty());
        EXPECT_EQ(geom.AddPt(1, 1), FgnErrReadOnly);
    }
}

TEST(MIFGeomPts, AreaTypeAndLastError) {
    MIFGeomPts geom;
    CFgnGeom& base = geom;
    TFgnFmtErr err = FgnErrFailed;
    // Any area type, even an out-of-range one, is refused, and the type read back stays
    // FgnAreaUndefined.
    for (int area : {0, 1, -5}) {
        EXPECT_EQ(base.SetAreaType(static_cast<TFgnAreaType>(area)), FgnErrNotImplemented);
        EXPECT_EQ(base.GetAreaType(err), FgnAreaUndefined);
        EXPECT_EQ(err, FgnErrNone);
    }
    EXPECT_EQ(base.GetLastError(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
}

// The copy must outlive the original's deletion with its points intact, so it holds points of its
// own. Copying keeps the read-only flag, and assignment carries both the flag and the points over
// a writable geometry.
TEST(MIFGeomPts, CopyKeepsFlagAndOwnsItsPoints) {
    PlRecord record({{1, 2}});
    auto original = std::make_unique<MIFGeomPts>(&record.pl);
    MIFGeomPts copy(*original);
    original.reset();
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(copy.AddPt(0, 0), FgnErrReadOnly);
    EXPECT_EQ(dump(*copy.GetPts(err)), "1,2");

    MIFGeomPts writable;
    writable.AddPt(5, 5);
    writable = copy;
    EXPECT_EQ(writable.AddPt(0, 0), FgnErrReadOnly);
    EXPECT_EQ(dump(*writable.GetPts(err)), "1,2");
}

TEST(MIFGeomArc, KeepsDefinitionUnchanged) {
    struct Case {
        double cx, cy, start, end, rx, ry;
        TFgnBool ccw;
    } cases[] = {
        {1, 2, 0, 90, 3, 4, FgnTrue},
        {-5, 6, 270, 10, 0, 0, FgnFalse},     // start above end, zero radii
        {0, 0, -720, 1000, -1, 2.5, FgnTrue}, // angles outside 0..360, negative radius
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Angles outside 0..360, start above end, and zero or negative radii are all returned
        // unchanged, never normalised.
        MIFGeomArc arc(c.cx, c.cy, c.start, c.end, c.rx, c.ry, c.ccw);
        TFgnFmtErr err = FgnErrFailed;
        EXPECT_EQ(arc.GetType(err), FgnGeomArc);
        EXPECT_EQ(err, FgnErrNone);
        const CFgnPt* center = arc.GetCenterPt(err);
        EXPECT_EQ(err, FgnErrNone);
        ASSERT_NE(center, nullptr);
        EXPECT_EQ(center->GetX(err), c.cx);
        EXPECT_EQ(center->GetY(err), c.cy);
        double start = 0, end = 0, rx = 0, ry = 0;
        TFgnBool ccw = FgnFalse;
        EXPECT_EQ(arc.GetDefinition(start, end, rx, ry, ccw), FgnErrNone);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(rx, c.rx);
        EXPECT_EQ(ry, c.ry);
        EXPECT_EQ(ccw, c.ccw);
        EXPECT_EQ(arc.SetAreaType(FgnAreaUndefined), FgnErrNotImplemented);
        EXPECT_EQ(arc.GetAreaType(err), FgnAreaUndefined);
    }
}

TEST(MIFPtRun, ListFollowsTheRunAndKeepsItsPoints) {
    // Append of a record adds its points, Append of nullptr adds none, and Append of coordinates
    // reports success. That makes three points.
    PlRecord record({{1, 1}, {2, 2}});
    MIFPtRun run;
    run.Append(&record.pl);
    run.Append(nullptr);
    EXPECT_TRUE(run.Append(3, 3));
    ASSERT_EQ(run.Size(), 3u);
    EXPECT_EQ(run.Data()[2].x, 3);

    TFgnFmtErr err = FgnErrFailed;
    const std::list<const CFgnPt*>* list = run.List(err);
    EXPECT_EQ(err, FgnErrNone);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(dump(*list), "1,1 2,2 3,3");
    // Kept so that, after many appends, the list's first element can be checked to be the same
    // object.
    const CFgnPt* first = list->front();
    // Appends after the list was handed out show in it; what it held stays put.
    for (int i = 4; i < 2000; ++i) ASSERT_TRUE(run.Append(i, i));
    EXPECT_EQ(run.List(err), list);
    EXPECT_EQ(list->size(), 1999u);
    EXPECT_EQ(list->front(), first);
    EXPECT_EQ(list->back()->GetX(err), 1999);

    // A copy has the points, and a list of its own.
    MIFPtRun copy(run);
    EXPECT_EQ(copy.Size(), 1999u);
    // The copy's list is a different object but holds the same points.
    EXPECT_NE(copy.List(err), list);
    EXPECT_EQ(dump(*copy.List(err)), dump(*list));
    copy = MIFPtRun();
    EXPECT_TRUE(copy.List(err)->empty());
    // Trim leaves the number of points unchanged.
    run.Trim();
    EXPECT_EQ(run.Size(), 1999u);
}

// MIF_AppendPt takes coordinates or a ready point, and a null point is refused and not added.
// MIF_FreePtList deletes the points but keeps the entries as nulls, so a second call finds nothing
// to free.
TEST(ListRoutines, PointLists) {
    std::list<const CFgnPt*> pts;
    EXPECT_TRUE(MIF_AppendPt(pts, 1, 1));
    EXPECT_TRUE(MIF_AppendPt(pts, 2, 2));
    EXPECT_TRUE(MIF_AppendPt(pts, 3, 3));
    EXPECT_TRUE(MIF_AppendPt(pts, new MIFPt(4, 4)));
    EXPECT_FALSE(MIF_AppendPt(pts, nullptr));
    EXPECT_EQ(dump(pts), "1,1 2,2 3,3 4,4");
    MIF_FreePtList(pts);
    ASSERT_EQ(pts.size(), 4u);
    for (const CFgnPt* pt : pts) EXPECT_EQ(pt, nullptr);
    MIF_FreePtList(pts); // entries already null: nothing happens
}

TEST(ListRoutines, GeometryLists) {
    PlRecord first({{1, 1}, {2, 2}});
    PlRecord second({});
    PlRecord third({{5, 5}});
    // The array ends at a null entry. Each section, even an empty one, becomes one read-only point
    // geometry, and a null array adds nothing.
    mif_pl_t* sects[] = {&first.pl, &second.pl, &third.pl, nullptr};
    std::list<const CFgnGeom*> geoms;
    MIF_MakeGeomList(geoms, sects);
    MIF_MakeGeomList(geoms, nullptr);
    ASSERT_EQ(geoms.size(), 3u);
    std::vector<std::string> texts;
    for (const CFgnGeom* geom : geoms) {
        // The const_cast is needed because AddPt is not const, and calling it here proves that
        // each listed geometry is read-only.
        auto* pts = const_cast<CFgnGeomPts*>(dynamic_cast<const CFgnGeomPts*>(geom));
        ASSERT_NE(pts, nullptr);
        TFgnFmtErr err = FgnErrFailed;
        EXPECT_EQ(pts->AddPt(0, 0), FgnErrReadOnly);
        texts.push_back(dump(*pts->GetPts(err)));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"1,1 2,2", "", "5,5"}));
    // Freeing leaves the list entries in place but sets each one to null.
    MIF_FreeGeomList(geoms);
    for (const CFgnGeom* geom : geoms) EXPECT_EQ(geom, nullptr);
}

} // namespace
