/*
 * Exercises the region and compound region entities, built either from parsed records (regions,
 * rectangles, rounded rectangles) or as writable host objects. RegionRecord assembles the region
 * record layout by hand, and Ring builds the owned point list that MIF_LabelPt takes. The tests
 * cover label points, refusals on read objects, Z variants, Clean and non-finite steps. Printed
 * text, including its Pen, Brush and Center clauses, is compared exactly and checked under a
 * decimal-comma locale and through a parse-and-reprint round trip. Compound regions print arcs as
 * points at a given step and, when contiguous, merge all elements into one polygon.
 */
#include "model/regions.h"

#include "locale_guard.h"
#include "parser/parser.h"

#include "read_object.h"

#include "print_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Non-finite inputs used by the label rows and the step loops below.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using Points = std::vector<mif_pt_t>;

// A region record with its polygons (kept alive by the object).
struct RegionRecord {
    // Owns the points that pls and polys point into; nothing may be added to these vectors after
    // construction.
    std::vector<Points> points;
    std::vector<mif_pl_t> pls;
    // One pointer per polygon plus a trailing null.
    std::vector<mif_pl_t*> polys;
    // Unused until set_center is called, so rec.center is null by default and the entities derive
    // a label point instead.
    mif_pt_t center{};
    mif_region_t rec{};

    // The record's pen and brush stay null unless a test sets them afterwards.
    explicit RegionRecord(std::vector<Points> p) : points(std::move(p)) {
        pls.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            pls[i].npts = static_cast<int>(points[i].size());
            pls[i].pts = points[i].data();
            polys.push_back(&pls[i]);
        }
        polys.push_back(nullptr);
        rec.npolys = static_cast<int>(points.size());
        rec.polys = polys.data();
    }
    // Points rec.center at this member, so the object must stay where it is; that is why copying
    // is deleted.
    void set_center(double x, double y) {
        center = {x, y};
        rec.center = &center;
    }
    RegionRecord(const RegionRecord&) = delete;
    RegionRecord& operator=(const RegionRecord&) = delete;
};

// A ring as the list type entities hold (owning its points).
struct Ring {
    // Points are allocated with new and released in the destructor through MIF_FreePtList.
    std::list<const CFgnPt*> pts;
    explicit Ring(const Points& p) {
        for (const mif_pt_t& pt : p) pts.push_back(new MIFPt(pt.x, pt.y));
    }
    ~Ring() { MIF_FreePtList(pts); }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;
};

// Formats X and Y separated by a space through writer_stream, so results read as in the rows, for
// example 1.5 5 or inf 2.
std::string label_of(const CFgnPt* pt) {
    TFgnFmtErr err;
    std::ostringstream os = writer_stream();
    os << pt->GetX(err) << ' ' << pt->GetY(err);
    return os.str();
}

// A closed 4-by-4 square with five points, because the first point is repeated at the end.
const Points kSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};

// The expected labels read as the middle of a span on the horizontal line halfway between the
// lowest and highest Y. For the square that line is y = 2, and the span 0 to 4 gives 2 2. For the
// first U shape, y = 5 crosses spans 0 to 3 and 8 to 10, and the wider one gives 1.5 5.
TEST(Regions, LabelPoint) {
    struct Row {
        const char* what;
        Points ring;
        const char* label; // null: no label point
    } rows[] = {
        {"closed square", kSquare, "2 2"},
        {"U shape: the wider of two spans",
         {{0, 0}, {10, 0}, {10, 10}, {8, 10}, {8, 2}, {3, 2}, {3, 10}, {0, 10}, {0, 0}},
         "1.5 5"},
        {"U shape: wider span on the right",
         {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 2}, {3, 2}, {3, 10}, {0, 10}, {0, 0}},
         "7.5 5"},
        {"equal spans: the first wins",
         {{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 2}, {3, 2}, {3, 10}, {0, 10}, {0, 0}},
         "1.5 5"},
        {"open triangle uses the closing edge", {{0, 0}, {4, 0}, {2, 4}}, "2 2"},
        {"open vertical segment: span of width 0", {{0, 0}, {0, 4}}, "0 2"},
        {"diamond: vertices on the line count twice",
         {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}},
         "-1 0"},
        {"open ring of five points: no closing edge",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 4}},
         nullptr},
        {"empty ring", {}, nullptr},
        {"single point", {{3, 3}}, nullptr},
        {"flat ring along the line", {{0, 0}, {4, 0}, {8, 0}}, nullptr},
        {"first Y not a number", {{0, kNaN}, {4, 0}, {4, 4}, {0, 4}}, nullptr},
        {"infinite Y both ways", {{0, kInf}, {4, -kInf}, {0, 0}}, nullptr},
        {"X not a number is dropped", {{0, 0}, {4, 0}, {kNaN, 4}, {0, 4}, {0, 0}}, nullptr},
        {"infinite X", {{0, 0}, {kInf, 4}, {0, 4}, {0, 0}}, "inf 2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Ring ring(r.ring);
        // Sentinel values: when no label point is found, MIF_LabelPt must leave both outputs as
        // they were.
        double x = 123, y = 456;
        const bool found = MIF_LabelPt(ring.pts, x, y);
        EXPECT_EQ(found, r.label != nullptr);
        if (found && r.label != nullptr) {
            MIFPt pt(x, y);
            EXPECT_EQ(label_of(&pt), r.label);
        }
        if (!found) {
            EXPECT_EQ(x, 123); // untouched
            EXPECT_EQ(y, 456);
        }

        // A region record without Center gets that label point, or (0, 0).
        RegionRecord rec({r.ring});
        MIFPly ply(&rec.rec, "1", nullptr);
        TFgnFmtErr err;
        EXPECT_EQ(label_of(ply.GetLabelPt(err)), r.label != nullptr ? r.label : "0 0");
        // So does a compound region record from its first polygon.
        RegionRecord two({r.ring, kSquare});
        // The second polygon is always the valid square, so a 0 0 result here shows that only the
        // first polygon is used.
        MIFCPly cply(&two.rec, "1", nullptr);
        EXPECT_EQ(label_of(cply.GetLabelPt(err)), r.label != nullptr ? r.label : "0 0");
    }
}

TEST(Regions, FromRecords) {
    TFgnFmtErr err;
    RegionRecord centred({kSquare});
    centred.set_center(1, 3);
    MIFPly ply(&centred.rec, "1", nullptr);
    EXPECT_EQ(label_of(ply.GetLabelPt(err)), "1 3"); // the Center clause wins
    // The square's five points come through unchanged, and a plain region has radius 0.
    EXPECT_EQ(ply.GetPts(err)->size(), 5u);
    EXPECT_EQ(ply.GetRadius(err), 0);
    // With a null layer argument, a region built from a record reports layer "0".
    EXPECT_STREQ(ply.GetLayer(err), "0");
    EXPECT_EQ(ply.GetType(err), FgnEntityPly);

    struct Row {
        const char* what;
        std::shared_ptr<MIFPly> ply;
        std::vector<const char*> pts;
        const char* label;
        double radius;
    };
    // Rectangle records give two corners, and the trailing nulls leave their style pointers unset.
    mif_rect_t rect{{0, 0}, {10, 5}, nullptr, nullptr};
    // The rounded rectangle's value 2 comes back from GetRadius as 1. Its outline is the four
    // corners, without a repeated first point.
    mif_rrect_t rrect{{0, 0}, {10, 5}, 2, nullptr, nullptr};
    // With the corners given high first, the outline starts at the first corner as written, and
    // the label is still the centre, 5 2.5.
    mif_rect_t reversed{{10, 5}, {0, 0}, nullptr, nullptr};
    // A null rectangle still yields five 0 0 points, a null rounded rectangle four and a null
    // region none; all three label at 0 0.
    const Row rows[] = {
        {"rectangle",
         std::make_shared<MIFPly>(&rect, "1", nullptr),
         {"0 0", "0 5", "10 5", "10 0", "0 0"},
         "5 2.5",
         0},
        {"rounded rectangle",
         std::make_shared<MIFPly>(&rrect, "1", nullptr),
         {"0 0", "0 5", "10 5", "10 0"},
         "5 2.5",
         1},
        {"corners as written",
         std::make_shared<MIFPly>(&reversed, "1", nullptr),
         {"10 5", "10 0", "0 0", "0 5", "10 5"},
         "5 2.5",
         0},
        {"null rectangle",
         std::make_shared<MIFPly>(static_cast<const mif_rect_t*>(nullptr), "1", nullptr),
         {"0 0", "0 0", "0 0", "0 0", "0 0"},
         "0 0",
         0},
        {"null rounded rectangle",
         std::make_shared<MIFPly>(static_cast<const mif_rrect_t*>(nullptr), "1", nullptr),
         {"0 0", "0 0", "0 0", "0 0"},
         "0 0",
         0},
        {"null region",
         std::make_shared<MIFPly>(static_cast<const mif_region_t*>(nullptr), "1", nullptr),
         {},
         "0 0",
         0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> pts;
        for (const CFgnPt* pt : *r.ply->GetPts(err)) pts.push_back(label_of(pt));
        EXPECT_EQ(pts, std::vector<std::string>(r.pts.begin(), r.pts.end()));
        EXPECT_EQ(label_of(r.ply->GetLabelPt(err)), r.label);
        EXPECT_EQ(r.ply->GetRadius(err), r.radius);
        // Every region built from a record refuses both AddPt forms, and the size check after the
        // calls shows nothing was added.
        EXPECT_EQ(r.ply->AddPt(1, 1), FgnErrReadOnly);
        EXPECT_EQ(r.ply->AddPt(1, 1, 1), FgnErrReadOnly);
        EXPECT_EQ(r.ply->GetPts(err)->size(), r.pts.size());
    }

    // A null compound record and a record with no polygons both give no geometry and a label of 0
    // 0.
    MIFCPly none(static_cast<const mif_region_t*>(nullptr), "1", nullptr);
    EXPECT_EQ(none.GetGeometry(err)->size(), 0u);
    EXPECT_EQ(label_of(none.GetLabelPt(err)), "0 0");
    RegionRecord nopolys({});
    MIFCPly empty(&nopolys.rec, "1", nullptr);
    EXPECT_EQ(label_of(empty.GetLabelPt(err)), "0 0");
}

TEST(Regions, RefusalsAndZ) {
    TFgnFmtErr err = FgnErrNone;
    RegionRecord two({kSquare, {{1, 1}, {2, 2}, {1, 2}}});
    // The record's two polygons become two elements. The compound region is read-only and reports
    // that it is not contiguous.
    MIFCPly read(&two.rec, "1", nullptr);
    EXPECT_EQ(read.AddArcGeom(0, 0, 0, 90, 1, 1, FgnTrue), FgnErrReadOnly);
    EXPECT_EQ(read.AddArcGeom(0, 0, 0, 0, 90, 1, 1, FgnTrue), FgnErrReadOnly);
    EXPECT_EQ(read.AddPtGeom(err), nullptr);
    EXPECT_EQ(err, FgnErrReadOnly);
    EXPECT_EQ(read.GetGeometry(err)->size(), 2u);
    EXPECT_EQ(read.IsContiguous(err), FgnFalse);
    EXPECT_EQ(read.GetType(err), FgnEntityCPly);

    // The Z variant: not implemented for a compound region, where a compound
    // polyline answers "3-D not supported".
    MIFCPly host(0, 0, nullptr, "k", nullptr, FgnFalse);
    EXPECT_EQ(host.AddArcGeom(0, 0, 0, 0, 90, 1, 1, FgnTrue), FgnErrNotImplemented);
    MIFCPline line(nullptr, "k", nullptr, FgnFalse);
    EXPECT_EQ(line.AddArcGeom(0, 0, 0, 0, 90, 1, 1, FgnTrue), FgnErr3DNotSupported);
    EXPECT_EQ(host.GetGeometry(err)->size(), 0u);
    // The 2-D arc is accepted, and a point run added after it makes two elements.
    EXPECT_EQ(host.AddArcGeom(0, 0, 0, 90, 1, 1, FgnTrue), FgnErrNone);
    EXPECT_NE(host.AddPtGeom(err), nullptr);
    EXPECT_EQ(host.GetGeometry(err)->size(), 2u);

    // Built with 1 and 2 as the label point and 3 as the radius; the 3-D AddPt is refused before
    // anything is added.
    MIFPly ply(1, 2, 3, nullptr, "k", nullptr);
    EXPECT_EQ(ply.AddPt(1, 1, 1), FgnErr3DNotSupported);
    EXPECT_EQ(ply.GetPts(err)->size(), 0u);
    EXPECT_EQ(ply.AddPt(1, 1), FgnErrNone);
    EXPECT_EQ(ply.GetPts(err)->size(), 1u);
    EXPECT_EQ(ply.GetRadius(err), 3);
    EXPECT_EQ(label_of(ply.GetLabelPt(err)), "1 2");
    // A null layer argument on a host region stays null, unlike regions built from records, which
    // report "0".
    EXPECT_EQ(ply.GetLayer(err), nullptr);
}

// The lambda captures the shared_ptr, so the entity lives as long as the row that prints it.
Printer print_of(std::shared_ptr<MIFPly> p) {
    return [p](std::ostream& os) { return p->Print(os); };
}
Printer print_of(std::shared_ptr<MIFCPly> p, double step = 5) {
    return [p, step](std::ostream& os) { return p->Print(os, step); };
}

// Every host region made here has label point 2 2 and radius 0, which is where the Center 2 2
// lines of the host rows come from.
std::shared_ptr<MIFPly> host_ply(const Points& pts, const MIFStylePly* style) {
    auto p = std::make_shared<MIFPly>(2.0, 2.0, 0.0, style, "k", "0");
    for (const mif_pt_t& pt : pts) EXPECT_EQ(p->AddPt(pt.x, pt.y), FgnErrNone);
    return p;
}

std::shared_ptr<MIFCPly> host_cply(const std::vector<Points>& runs, const MIFStylePly* style,
                                   bool contiguous) {
    // Host compound regions carry Center 0.5 0.25; each run gets its points through AddPtGeom, in
    // order.
    auto p = std::make_shared<MIFCPly>(0.5, 0.25, style, "k", "0", contiguous ? FgnTrue : FgnFalse);
    for (const Points& run : runs) {
        TFgnFmtErr err = FgnErrFailed;
        CFgnGeomPts* geom = p->AddPtGeom(err);
        EXPECT_EQ(err, FgnErrNone);
        for (const mif_pt_t& pt : run) EXPECT_EQ(geom->AddPt(pt.x, pt.y), FgnErrNone);
    }
    return p;
}

// The square's lines as printed, one point per line.
const char* const kSquareLines = "0 0\n4 0\n4 4\n0 4\n0 0\n";

TEST(Regions, Print) {
    mif_pen_t pen{1, 2, 0};
    // Brush values print in decimal after the pattern, 0xFF0000 as 16711680 and 0xFFFFFF as
    // 16777215; the first field does not appear in the Brush clause.
    mif_brush_t brush{0, 2, 0xFF0000, 0xFFFFFF};
    RegionRecord styled({kSquare});
    // Pen and brush are attached after construction. brush_only sets only the brush, so its print
    // has no Pen line.
    styled.rec.pen = &pen;
    styled.rec.brush = &brush;
    RegionRecord brush_only({kSquare});
    brush_only.rec.brush = &brush;
    // A rounded rectangle with a pen and no brush prints its four corners and no radius clause.
    mif_rrect_t rrect{{0, 0}, {10, 5}, 2, &pen, nullptr};
    // A host style that prints the same Pen and Brush lines as the record's pen and brush.
    MIFStylePly host_style(short(1), "2", 0L, "2", 255L, 0xFFFFFFL, nullptr);
    RegionRecord two({kSquare, {{1, 1}, {2, 2}, {1, 2}}});
    // A Center clause on the record is printed as given, in place of a computed label.
    two.set_center(0.5, 0.5);

    // A counter-clockwise half arc of radius 1 at step 90 prints 3 points as its own polygon after
    // the run.
    auto with_arc = host_cply({{{1, 1}, {2, 2}}}, &host_style, false);
    EXPECT_EQ(with_arc->AddArcGeom(0, 0, 0, 180, 1, 1, FgnTrue), FgnErrNone); // 0, 90, 180
    // Contiguous and clockwise from 180 to 0, the run's 2 points and the arc's 3 form one polygon
    // of 5 that ends at 1 0.
    auto contig_arc = host_cply({{{1, 1}, {2, 2}}}, nullptr, true);
    EXPECT_EQ(contig_arc->AddArcGeom(0, 0, 180, 0, 1, 1, FgnFalse), FgnErrNone); // 180, 90, 0

    // Region Pen lines put a space after each comma, unlike the polyline Pen line.
    const std::string style_lines = "\tPen (1, 2, 0)\n\tBrush (2, 16711680, 16777215)\n";
    check_prints({
        {"record with pen and brush", print_of(std::make_shared<MIFPly>(&styled.rec, "1", nullptr)),
         "Region 1\n\t5\n" + std::string(kSquareLines) + style_lines + "\tCenter 2 2\n",
         FgnErrNone},
        {"record with brush alone",
         print_of(std::make_shared<MIFPly>(&brush_only.rec, "1", nullptr)),
         "Region 1\n\t5\n" + std::string(kSquareLines) +
             "\tBrush (2, 16711680, 16777215)\n\tCenter 2 2\n",
         FgnErrNone},
        {"rounded rectangle: four corners, no radius",
         print_of(std::make_shared<MIFPly>(&rrect, "1", nullptr)),
         "Region 1\n\t4\n0 0\n0 5\n10 5\n10 0\n\tPen (1, 2, 0)\n\tCenter 5 2.5\n", FgnErrNone},
        {"from host", print_of(host_ply(kSquare, &host_style)),
         "Region 1\n\t5\n" + std::string(kSquareLines) + style_lines + "\tCenter 2 2\n",
         FgnErrNone},
        {"from host without style", print_of(host_ply({{1, 1}}, nullptr)),
         "Region 1\n\t1\n1 1\n\tCenter 2 2\n", FgnErrNone},
        {"compound record", print_of(std::make_shared<MIFCPly>(&two.rec, "1", nullptr)),
         "Region 2\n\t5\n" + std::string(kSquareLines) + "\t3\n1 1\n2 2\n1 2\n\tCenter 0.5 0.5\n",
         FgnErrNone},
        {"compound from host with an arc at step 90", print_of(with_arc, 90),
         "Region 2\n\t2\n1 1\n2 2\n\t3\n1 0\n6.12323399573677e-17 1\n-1 1.22464679914735e-16\n" +
             style_lines + "\tCenter 0.5 0.25\n",
         FgnErrNone},
        {"contiguous compound", print_of(contig_arc, 90),
         "Region 1\n\t5\n1 1\n2 2\n-1 1.22464679914735e-16\n6.12323399573677e-17 1\n1 0\n"
         "\tCenter 0.5 0.25\n",
         FgnErrNone},
        {"compound without elements", print_of(host_cply({}, nullptr, false)),
         "Region 0\n\tCenter 0.5 0.25\n", FgnErrNone},
    });
}

// Clean keeps the arc and the run holding 3 3 and drops the empty runs on either side. Every step,
// whether zero, negative, NaN, infinite or 1e-300, must then print with FgnErrNone and the header
// Region 2.
TEST(Regions, CleanAndBadSteps) {
    MIFCPly p(0, 0, nullptr, "k", "0", FgnFalse);
    TFgnFmtErr err;
    p.AddPtGeom(err);
    p.AddArcGeom(0, 0, 0, 90, 1, 1, FgnTrue);
    p.AddPtGeom(err)->AddPt(3, 3);
    p.AddPtGeom(err);
    p.Clean();
    EXPECT_EQ(p.GetGeometry(err)->size(), 2u);
    for (double step : {0.0, -1.0, kNaN, kInf, 1e-300}) {
        SCOPED_TRACE(step);
        std::ostringstream os = writer_stream();
        EXPECT_EQ(p.Print(os, step), FgnErrNone);
        EXPECT_EQ(os.str().compare(0, 9, "Region 2\n"), 0);
        std::ostringstream contig = writer_stream();
        EXPECT_EQ(p.PrintContig(contig, step), FgnErrNone);
    }
}

// Prints a plain region and a compound region with a full-circle arc, in both normal and
// contiguous form, then again under LocaleGuard; the two texts must match.
TEST(Regions, DecimalCommaLocaleChangesNothing) {
    MIFStylePly style(short(1), "2", 0L, "2", 255L, 0xFFFFFFL, nullptr);
    auto ply = host_ply({{1234.5, -0.25}, {1e6, 2.5}, {0.125, 0.5}}, &style);
    auto cply = host_cply({{{1234.5, -0.25}}}, &style, false);
    cply->AddArcGeom(0.5, 0.5, 0, 360, 1.5, 1.5, FgnTrue);
    auto print = [&] {
        std::ostringstream os = writer_stream();
        ply->Print(os);
        cply->Print(os, 5);
        cply->PrintContig(os, 7.5);
        return os.str();
    };
    const std::string before = print();
    // All three host points print in plain decimal form before the locale changes.
    EXPECT_NE(before.find("1234.5 -0.25\n1000000 2.5\n0.125 0.5\n"), std::string::npos);
    LocaleGuard comma;
    EXPECT_EQ(print(), before);
}

TEST(Regions, RoundTripThroughTheReader) {
    MIFStylePly style(short(2), "3", 0x0000FFL, "4", 0x00FF00L, 0xFF0000L, nullptr);
    // fill_only passes 0 and a null where style passes 2 and "3", so the round trip also covers a
    // style with only its fill set.
    MIFStylePly fill_only(short(0), nullptr, 0L, "5", 0L, 0xFFFFFFL, nullptr);
    struct Row {
        const char* what;
        Printer print;
    } rows[] = {
        {"region", print_of(host_ply({{0.125, -3}, {1e6, 2}, {7, 7}, {0.125, -3}}, &style))},
        {"region with a fill alone", print_of(host_ply(kSquare, &fill_only))},
        {"compound", print_of(host_cply({kSquare, {{1, 1}, {2, 2}, {1, 2}}}, &style, false))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::ostringstream os = writer_stream();
        ASSERT_EQ(r.print(os), FgnErrNone);
        // The printed text is parsed back, and the parsed record must be a region.
        auto obj = read_object(os.str());
        ASSERT_TRUE(obj) << os.str();
        ASSERT_EQ(obj->type, MIF_OBJ_REGION);
        const mif_region_t* rec = static_cast<const mif_region_t*>(obj->data);
        std::ostringstream again = writer_stream();
        // One polygon rebuilds a plain region and more rebuild a compound one. For the texts to
        // match, the Center printed from the host's label point must survive the parse.
        if (rec->npolys == 1)
            EXPECT_EQ(MIFPly(rec, "1", nullptr).Print(again), FgnErrNone);
        else
            EXPECT_EQ(MIFCPly(rec, "1", nullptr).Print(again, 5), FgnErrNone);
        EXPECT_EQ(again.str(), os.str());
    }
}

} // namespace
