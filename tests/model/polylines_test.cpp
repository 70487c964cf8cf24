/*
 * Exercises the polyline and compound polyline entities built in two ways: from parsed records,
 * which PlineRecord assembles by hand, and as writable host objects filled through AddPt,
 * AddPtGeom and AddArcGeom. Each case prints through check_prints or a writer_stream and compares
 * the text exactly, so counts, spacing and number format are all checked. Other tests cover
 * several things: the error codes for read-only and 3-D calls, that Clean drops empty runs, that
 * bad arc angles and steps still return, that a decimal-comma locale changes nothing, and that
 * printed text parses back and prints the same.
 */
#include "model/polylines.h"

#include "locale_guard.h"
#include "parser/parser.h"

#include "read_object.h"

#include "print_cases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Points = std::vector<mif_pt_t>;

// A polyline record with its sections (kept alive by the object).
struct PlineRecord {
    // Owns the point storage that pls and sects point into, so none of these vectors may grow
    // after the constructor or the record would dangle.
    std::vector<Points> points;
    std::vector<mif_pl_t> pls;
    // One pointer per section plus a trailing null, the layout the record's sects field is given.
    std::vector<mif_pl_t*> sects;
    // rec.smooth points here for a smoothed record and is null otherwise.
    int smooth = 1;
    mif_pline_t rec{};

    // Two runs give nsects 2 and sects {&pls[0], &pls[1], nullptr}; pen is stored as given, so the
    // caller's mif_pen_t must outlive the record.
    PlineRecord(std::vector<Points> p, mif_pen_t* pen, bool smoothed) : points(std::move(p)) {
        pls.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            pls[i].npts = static_cast<int>(points[i].size());
            pls[i].pts = points[i].data();
            sects.push_back(&pls[i]);
        }
        sects.push_back(nullptr);
        rec.nsects = static_cast<int>(points.size());
        rec.sects = sects.data();
        rec.pen = pen;
        rec.smooth = smoothed ? &smooth : nullptr;
    }
    // Copying is deleted because a copy's rec would still point into the original's vectors.
    PlineRecord(const PlineRecord&) = delete;
    PlineRecord& operator=(const PlineRecord&) = delete;
};

// The lambda captures the shared_ptr, so the entity lives as long as the row that prints it.
Printer print_of(std::shared_ptr<MIFPline> p) {
    return [p](std::ostream& os) { return p->Print(os); };
}
// Compound polylines print with a step, 5 by default, which sets how arc elements are split into
// points.
Printer print_of(std::shared_ptr<MIFCPline> p, double step = 5) {
    return [p, step](std::ostream& os) { return p->Print(os, step); };
}

// A writable polyline with the given points.
std::shared_ptr<MIFPline> host_pline(const Points& pts, const MIFStyleLine* pen, bool smoothed) {
    // Smoothing is passed as FgnTrue or FgnFalse; each point goes in through AddPt, and every call
    // must succeed.
    auto p = std::make_shared<MIFPline>(smoothed ? FgnTrue : FgnFalse, pen, "k", "0");
    for (const mif_pt_t& pt : pts) EXPECT_EQ(p->AddPt(pt.x, pt.y), FgnErrNone);
    return p;
}

// A writable compound polyline with one point run per entry of runs.
std::shared_ptr<MIFCPline> host_cpline(const std::vector<Points>& runs, const MIFStyleLine* pen,
                                       bool contiguous) {
    auto p = std::make_shared<MIFCPline>(pen, "k", "0", contiguous ? FgnTrue : FgnFalse);
    for (const Points& run : runs) {
        // err starts as FgnErrFailed, so the check below proves AddPtGeom set it.
        TFgnFmtErr err = FgnErrFailed;
        CFgnGeomPts* geom = p->AddPtGeom(err);
        EXPECT_EQ(err, FgnErrNone);
        // Points go into the run that AddPtGeom returned, and runs print in the order they were
        // added.
        for (const mif_pt_t& pt : run) EXPECT_EQ(geom->AddPt(pt.x, pt.y), FgnErrNone);
    }
    return p;
}

// The Pen line as polylines print it, with no spaces after the commas.
const char* const kPen = "\tPen (1,2,0)\n";

TEST(Polylines, PlinePrint) {
    mif_pen_t pen{1, 2, 0};
    PlineRecord smooth({{{0, 0}, {1, 1.5}, {2, 0}}}, &pen, true);
    // A record with no pen and a null smooth pointer prints neither clause; 1e6 prints as 1000000.
    PlineRecord plain({{{0, 0}, {-1, 1e6}}}, nullptr, false);
    // A host pen that prints the same Pen (1,2,0) line as the record pen {1, 2, 0}.
    MIFStyleLine host_pen(short(1), "2", 0L, nullptr);
    check_prints({
        {"record, smoothed", print_of(std::make_shared<MIFPline>(&smooth.rec, "1", nullptr)),
         "Pline 3\n0 0\n1 1.5\n2 0\n\tPen (1,2,0)\n\tSmooth\n", FgnErrNone},
        {"record without pen", print_of(std::make_shared<MIFPline>(&plain.rec, "1", nullptr)),
         "Pline 2\n0 0\n-1 1000000\n", FgnErrNone},
        {"from host", print_of(host_pline({{0.5, 0.25}, {3, 4}}, &host_pen, false)),
         "Pline 2\n0.5 0.25\n3 4\n" + std::string(kPen), FgnErrNone},
        {"from host, smoothed, no pen", print_of(host_pline({{1, 2}, {3, 4}}, nullptr, true)),
         "Pline 2\n1 2\n3 4\n\tSmooth\n", FgnErrNone},
        {"no points", print_of(host_pline({}, &host_pen, false)), "Pline 0\n" + std::string(kPen),
         FgnErrNone},
    });
}

TEST(Polylines, PlineAnswersAndRefusals) {
    mif_pen_t pen{1, 2, 0};
    PlineRecord rec({{{0, 0}, {1, 1}}}, &pen, true);
    // Built from a record, the polyline is read-only. GetLayer reports "0" even though the layer
    // argument is null, and the pen's pattern comes back as the string "2".
    MIFPline read(&rec.rec, "5", nullptr);
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(read.GetType(err), FgnEntityPline);
    EXPECT_EQ(read.GetSmoothed(err), FgnTrue);
    EXPECT_EQ(err, FgnErrNone);
    EXPECT_STREQ(read.GetLayer(err), "0");
    EXPECT_STREQ(read.GetStyle(err)->GetLinePattern(err), "2");
    // Both AddPt forms answer FgnErrReadOnly, the 3-D one included, so the read-only check comes
    // before the 3-D check.
    EXPECT_EQ(read.AddPt(5, 5), FgnErrReadOnly);
    EXPECT_EQ(read.AddPt(5, 5, 5), FgnErrReadOnly);
    EXPECT_EQ(read.GetPts(err)->size(), 2u);

    MIFPline host(FgnFalse, nullptr, "k", nullptr);
    EXPECT_EQ(host.GetSmoothed(err), FgnFalse);
    // On a host polyline the 3-D AddPt is refused with FgnErr3DNotSupported and adds nothing, as
    // the size of 0 that follows shows.
    EXPECT_EQ(host.AddPt(1, 2, 3), FgnErr3DNotSupported);
    EXPECT_EQ(host.GetPts(err)->size(), 0u);
    EXPECT_EQ(host.AddPt(1, 2), FgnErrNone);
    const std::list<const CFgnPt*>* pts = host.GetPts(err);
    ASSERT_EQ(pts->size(), 1u);
    EXPECT_EQ(pts->front()->GetX(err), 1);
    // A point added in 2-D reports Z as 0.
    EXPECT_EQ(pts->front()->GetZ(err), 0);

    // A record with no section at all, or none: an empty polyline.
    mif_pline_t empty{};
    // empty has nsects 0 and null sects and yields no points. A null record gives an empty,
    // unsmoothed polyline rather than a failure.
    MIFPline none(&empty, "1", nullptr);
    EXPECT_EQ(none.GetPts(err)->size(), 0u);
    MIFPline null(static_cast<const mif_pline_t*>(nullptr), "1", nullptr);
    EXPECT_EQ(null.GetSmoothed(err), FgnFalse);
}

TEST(Polylines, CPlinePrint) {
    mif_pen_t pen{1, 2, 0};
    // Two sections of 3 and 2 points. The record is smoothed, yet the compound print has no Smooth
    // clause.
    PlineRecord two({{{0, 0}, {1, 1}, {2, 0}}, {{5, 5}, {6, 6}}}, &pen, true);
    MIFStyleLine host_pen(short(1), "2", 0L, nullptr);
    const std::string three_two = "0 0\n1 1\n2 0\n\t2\n5 5\n6 6\n";

    // A counter-clockwise quarter arc of radius 1 around the origin, from 0 to 90 degrees.
    auto with_arc = std::make_shared<MIFCPline>(&host_pen, "k", "0", FgnFalse);
    EXPECT_EQ(with_arc->AddArcGeom(0, 0, 0, 90, 1, 1, FgnTrue), FgnErrNone);
    std::string quarter = "\t19\n";
    // At step 5 the points at 0, 5, ..., 85 come from ArcPoint, 18 in all. The end point at 90 is
    // appended as fixed text, which makes the count 19 in the header line.
    for (int a = 0; a < 90; a += 5) {
        std::ostringstream pt = writer_stream();
        double x, y;
        ArcPoint(0, 0, a, 1, 1, x, y);
        pt << x << ' ' << y << '\n';
        quarter += pt.str();
    }
    quarter += "6.12323399573677e-17 1\n";

    std::ostringstream at45 = writer_stream();
    double dx, dy;
    // The middle point of the arc at step 45, with centre (10, 0), radius 10 and angle 45.
    ArcPoint(10, 0, 45, 10, 10, dx, dy);
    at45 << dx << ' ' << dy << '\n';
    const std::string diagonal = at45.str(); // about 17.0710678118655 7.07106781186547
    // In contiguous mode the run's 2 points and the arc's 3 print as one Pline 5. The run's last
    // point 10 10 and the arc's first point 10 10 both stay.
    auto mixed = host_cpline({{{9, 9}, {10, 10}}}, &host_pen, true);
    EXPECT_EQ(mixed->AddArcGeom(10, 0, 90, 0, 10, 10, FgnFalse), FgnErrNone); // 90, 45, 0

    // Each row holds a case name, a printer, the exact text expected and the error code expected.
    check_prints({
        {"record: smoothing dropped", print_of(std::make_shared<MIFCPline>(&two.rec, "1", nullptr)),
         "Pline Multiple 2\n\t3\n" + three_two + kPen, FgnErrNone},
        {"from host",
         print_of(host_cpline({{{0, 0}, {1, 1}, {2, 0}}, {{5, 5}, {6, 6}}}, &host_pen, false)),
         "Pline Multiple 2\n\t3\n" + three_two + kPen, FgnErrNone},
        {"contiguous",
         print_of(host_cpline({{{0, 0}, {1, 1}, {2, 0}}, {{5, 5}, {6, 6}}}, nullptr, true)),
         "Pline 5\n0 0\n1 1\n2 0\n5 5\n6 6\n", FgnErrNone},
        {"arc element at step 5", print_of(with_arc), "Pline Multiple 1\n" + quarter + kPen,
         FgnErrNone},
        {"contiguous with an arc at step 45", print_of(mixed, 45),
         "Pline 5\n9 9\n10 10\n10 10\n" + diagonal + "20 0\n" + std::string(kPen), FgnErrNone},
        {"no elements", print_of(host_cpline({}, &host_pen, false)),
         "Pline Multiple 0\n" + std::string(kPen), FgnErrNone},
    });
}

// Checks that a compound polyline built from a record refuses every change, and how a host one
// handles 3-D calls and arc definitions.
TEST(Polylines, CPlineRefusals) {
    PlineRecord rec({{{0, 0}, {1, 1}}, {{2, 2}}}, nullptr, false);
    MIFCPline read(&rec.rec, "1", nullptr);
    TFgnFmtErr err = FgnErrNone;
    EXPECT_EQ(read.AddArcGeom(0, 0, 0, 90, 1, 1, FgnTrue), FgnErrReadOnly);
    EXPECT_EQ(read.AddArcGeom(0, 0, 0, 0, 90, 1, 1, FgnTrue), FgnErrReadOnly);
    // AddPtGeom returns null and reports the refusal through its err argument, which started as
    // FgnErrNone.
    EXPECT_EQ(read.AddPtGeom(err), nullptr);
    EXPECT_EQ(err, FgnErrReadOnly);
    const std::list<const CFgnGeom*>* geoms = read.GetGeometry(err);
    ASSERT_EQ(geoms->size(), 2u);
    // The elements of a read polyline refuse points too.
    CFgnGeomPts* first = const_cast<CFgnGeomPts*>(static_cast<const CFgnGeomPts*>(geoms->front()));
    EXPECT_EQ(first->AddPt(3, 3), FgnErrReadOnly);
    // A compound polyline built from a record reports that it is not contiguous.
    EXPECT_EQ(read.IsContiguous(err), FgnFalse);
    EXPECT_EQ(read.GetType(err), FgnEntityCPline);

    MIFCPline host(nullptr, "k", nullptr, FgnTrue);
    EXPECT_EQ(host.IsContiguous(err), FgnTrue);
    // The 8-argument AddArcGeom also takes a Z. A host refuses it with FgnErr3DNotSupported and
    // adds nothing, as the size of 0 that follows shows.
    EXPECT_EQ(host.AddArcGeom(0, 0, 0, 0, 90, 1, 1, FgnTrue), FgnErr3DNotSupported);
    EXPECT_EQ(host.GetGeometry(err)->size(), 0u);
    // An arc centred at (1, 2), from 0 to 90 degrees, with radii 3 and 4, clockwise; GetDefinition
    // later returns the radius and direction given here.
    EXPECT_EQ(host.AddArcGeom(1, 2, 0, 90, 3, 4, FgnFalse), FgnErrNone);
    CFgnGeomPts* run = host.AddPtGeom(err);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(err, FgnErrNone);
    // The run rejects a 3-D point with the same code the polyline uses.
    EXPECT_EQ(run->AddPt(1, 1, 1), FgnErr3DNotSupported);
    ASSERT_EQ(host.GetGeometry(err)->size(), 2u);
    // The arc was added before the run, so it is at the front of the list.
    CFgnGeom* arc = const_cast<CFgnGeom*>(host.GetGeometry(err)->front());
    EXPECT_EQ(arc->GetType(err), FgnGeomArc);
    double s, e, rx, ry;
    TFgnBool ccw;
    static_cast<CFgnGeomArc*>(arc)->GetDefinition(s, e, rx, ry, ccw);
    EXPECT_EQ(ccw, FgnFalse);
    EXPECT_EQ(ry, 4);
}

// Clean keeps point runs that have points and keeps arcs, in their order, and removes runs left
// empty.
TEST(Polylines, CleanDropsEmptyRuns) {
    MIFStyleLine pen(short(1), "2", 0L, nullptr);
    MIFCPline p(&pen, "k", "0", FgnFalse);
    TFgnFmtErr err;
    p.AddPtGeom(err); // stays empty
    p.AddPtGeom(err)->AddPt(1, 1);
    p.AddArcGeom(0, 0, 0, 90, 1, 1, FgnTrue);
    p.AddPtGeom(err); // stays empty
    p.AddPtGeom(err)->AddPt(2, 2);
    p.Clean();
    const std::list<const CFgnGeom*>* geoms = p.GetGeometry(err);
    std::vector<TFgnGeomType> kinds;
    for (const CFgnGeom* g : *geoms) kinds.push_back(const_cast<CFgnGeom*>(g)->GetType(err));
    EXPECT_EQ(kinds, (std::vector<TFgnGeomType>{FgnGeomPts, FgnGeomArc, FgnGeomPts}));
    std::ostringstream os = writer_stream();
    // At step 90 the quarter arc has two points, 1 0 and its end point, so the middle element
    // prints a count of 2.
    EXPECT_EQ(p.Print(os, 90), FgnErrNone);
    EXPECT_EQ(os.str(), "Pline Multiple 3\n\t1\n1 1\n\t2\n1 0\n6.12323399573677e-17 1\n\t1\n2 2\n" +
                            std::string(kPen));

    // A run left empty without Clean still prints (with no points).
    MIFCPline unclean(nullptr, "k", "0", FgnFalse);
    // Without Clean the empty run prints as a section count of 0. With no pen there is no Pen
    // line.
    unclean.AddPtGeom(err);
    std::ostringstream os2 = writer_stream();
    EXPECT_EQ(unclean.Print(os2, 5), FgnErrNone);
    EXPECT_EQ(os2.str(), "Pline Multiple 1\n\t0\n");
    // Clean on a polyline whose only run is empty leaves no elements.
    unclean.Clean();
    EXPECT_EQ(unclean.GetGeometry(err)->size(), 0u);
}

// Arcs with non-finite angles, centre or radius, and steps that are zero, negative, NaN, infinite
// or 1e-300, must still let Print and PrintContig return FgnErrNone. The loop finishing at 1e-300
// is part of what this checks.
TEST(Polylines, BadArcsAndStepsStayBounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    MIFCPline p(nullptr, "k", "0", FgnFalse);
    p.AddArcGeom(0, 0, nan, 90, 1, 1, FgnTrue);   // end point only
    p.AddArcGeom(0, 0, 0, inf, 1, 1, FgnFalse);   // end point only
    p.AddArcGeom(nan, 0, 0, 90, inf, 0, FgnTrue); // 19 points, not numbers
    const double steps[] = {0, -5, nan, inf, 1e-300};
    for (double step : steps) {
        SCOPED_TRACE(step);
        std::ostringstream os = writer_stream();
        EXPECT_EQ(p.Print(os, step), FgnErrNone);
        // Only the first two elements are compared. Each prints a single point whatever the step,
        // and the first one's point is the 90-degree end of its arc.
        const std::string head = "Pline Multiple 3\n\t1\n6.12323399573677e-17 1\n\t1\n";
        EXPECT_EQ(os.str().compare(0, head.size(), head), 0) << os.str().substr(0, 80);
        std::ostringstream contig = writer_stream();
        // Only PrintContig's return code is checked, not its text.
        EXPECT_EQ(p.PrintContig(contig, step), FgnErrNone);
    }
}

// Prints once, then again with LocaleGuard in scope, and requires identical text, so the printed
// numbers must not follow the global locale's decimal separator.
TEST(Polylines, DecimalCommaLocaleChangesNothing) {
    MIFStyleLine pen(short(1), "2", 0L, nullptr);
    auto p = host_cpline({{{1234.5, -0.25}, {1e6, 2.5}}}, &pen, false);
    p->AddArcGeom(0.5, 0.5, 0, 360, 1.5, 1.5, FgnTrue);
    auto print = [&] {
        std::ostringstream os = writer_stream();
        p->Print(os, 5);
        p->PrintContig(os, 7.5);
        return os.str();
    };
    const std::string before = print();
    // The first print must contain the run's points in plain decimal form, with 1e6 as 1000000.
    EXPECT_NE(before.find("1234.5 -0.25\n1000000 2.5\n"), std::string::npos);
    LocaleGuard comma;
    EXPECT_EQ(print(), before);
}

// Prints each host entity, parses the text with read_object, rebuilds an entity from the parsed
// record and prints it again; the two texts must match byte for byte.
TEST(Polylines, RoundTripThroughTheReader) {
    MIFStyleLine pen(short(2), "5", 0x0000FFL, nullptr);
    struct Row {
        const char* what;
        Printer print;
    } rows[] = {
        {"polyline", print_of(host_pline({{0.125, -3}, {1e6, 2}, {7, 7}}, &pen, true))},
        {"compound",
         print_of(host_cpline({{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}, {4, 4}}}, &pen, false))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::ostringstream os = writer_stream();
        ASSERT_EQ(r.print(os), FgnErrNone);
        auto obj = read_object(os.str());
        ASSERT_TRUE(obj) << os.str();
        ASSERT_EQ(obj->type, MIF_OBJ_PLINE);
        const mif_pline_t* rec = static_cast<const mif_pline_t*>(obj->data);
        std::ostringstream again = writer_stream();
        // A record with one section is rebuilt as a plain polyline and one with more as a compound
        // one, which matches the two header forms the writer uses.
        if (rec->nsects == 1)
            EXPECT_EQ(MIFPline(rec, "1", nullptr).Print(again), FgnErrNone);
        else
            EXPECT_EQ(MIFCPline(rec, "1", nullptr).Print(again, 5), FgnErrNone);
        EXPECT_EQ(again.str(), os.str());
    }
}

} // namespace
