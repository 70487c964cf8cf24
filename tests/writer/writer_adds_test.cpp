// The writer's add operations: refusals, the objects built from the host's
// values, style copies and the has-data flag.
#include "mifdriver/mif_writer.h"

#include "model/styles.h"
#include "writer_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// One add to try: the name shown by SCOPED_TRACE, the call, and the code it must return.
struct Refusal {
    const char* what;
    std::function<TFgnFmtErr(CFgnWriter&)> add;
    TFgnFmtErr expected;
};

// A pointer-returning add as a code: its err, and FgnErrFailed when it
// returned something together with an error.
// err is read after the add has set it.
template <class T>
TFgnFmtErr Code(T* result, const TFgnFmtErr& err) {
    // A contradictory pair, a result with an error or no result with success, becomes
    // FgnErrFailed; for example an AddPly that returned a polygon yet set FgnErr3DNotSupported
    // would report FgnErrFailed and miss the expected code.
    if (err != FgnErrNone && result != nullptr) return FgnErrFailed;
    if (err == FgnErrNone && result == nullptr) return FgnErrFailed;
    return err;
}

// Every refused add leaves the writer empty: LoadData still succeeds.
void ExpectRefusedAndNothingAdded(const std::vector<Refusal>& cases, const std::string& mif,
                                  const std::string& mid, const std::string& ini) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh writer per case, not yet loaded, so nothing from an earlier case is counted;
        // LoadData comes last because, as OnlyTheBlockStyleAmongStylesCountsAsData shows, it
        // returns FgnErrBadState once a table or block style was added, so FgnErrNone confirms the
        // refusal stored nothing.
        TestWriter writer(mif.c_str(), mid.c_str(), ini.c_str());
        EXPECT_EQ(c.add(writer), c.expected);
        EXPECT_EQ(writer.HasData(), FgnFalse);
        EXPECT_TRUE(writer.Entities().empty());
        EXPECT_EQ(writer.LoadData(), FgnErrNone);
    }
}

TEST_F(WriterTest, ZVariantsAreRefusedAndAddNothing) {
    // An all-zero 3x3 matrix, passed by address only so AddBlkInst has a transform argument in the
    // case below.
    const double m[3][3] = {};
    // Every overload that takes z is refused with FgnErr3DNotSupported, while multipoints and
    // block definitions have their own codes, FgnErrNotImplemented and FgnErrNoBlocks.
    const std::vector<Refusal> cases = {
        {"AddPnt", [](CFgnWriter& w) { return w.AddPnt("k", "l", 1, 2, 3, nullptr); },
         FgnErr3DNotSupported},
        {"AddLine", [](CFgnWriter& w) { return w.AddLine("k", "l", 1, 2, 3, 4, 5, 6, nullptr); },
         FgnErr3DNotSupported},
        {"AddPly",
         [](CFgnWriter& w) {
             TFgnFmtErr err = FgnErrNone;
             return Code(w.AddPly("k", "l", 1, 2, 3, 4, nullptr, err), err);
         },
         FgnErr3DNotSupported},
        {"AddCPly",
         [](CFgnWriter& w) {
             TFgnFmtErr err = FgnErrNone;
             return Code(w.AddCPly("k", "l", 1, 2, 3, nullptr, FgnTrue, err), err);
         },
         FgnErr3DNotSupported},
        {"AddArc",
         [](CFgnWriter& w) { return w.AddArc("k", "l", 1, 2, 3, 4, 5, 6, 7, FgnTrue, nullptr); },
         FgnErr3DNotSupported},
        {"AddText", [](CFgnWriter& w) { return w.AddText("k", "l", "t", 1, 2, 3, nullptr); },
         FgnErr3DNotSupported},
        {"AddMText",
         [](CFgnWriter& w) { return w.AddMText("k", "l", "t", 1, 2, 3, 4, 5, 6, nullptr); },
         FgnErr3DNotSupported},
        {"AddBlkInst",
         [&](CFgnWriter& w) {
             TFgnFmtErr err = FgnErrNone;
             return Code(w.AddBlkInst("k", "l", nullptr, &m, 1, 2, 3, nullptr, err), err);
         },
         FgnErr3DNotSupported},
        {"AddMPnt",
         [](CFgnWriter& w) {
             TFgnFmtErr err = FgnErrNone;
             return Code(w.AddMPnt("k", "l", nullptr, err), err);
         },
         FgnErrNotImplemented},
        {"AddBlk",
         [](CFgnWriter& w) {
             TFgnFmtErr err = FgnErrNone;
             return Code(w.AddBlk("name", "description", err), err);
         },
         FgnErrNoBlocks},
    };
    ExpectRefusedAndNothingAdded(cases, mif_, mid_, noIni_);
}

TEST_F(WriterTest, NullKeysAreRefusedAndAddNothing) {
    // Each add given a null key fails with FgnErrFailed, AddUnknown included.
    const std::vector<Refusal> cases = {
        {"AddPnt", [](CFgnWriter& w) { return w.AddPnt(nullptr, "l", 1, 2, nullptr); },
         FgnErrFailed},
        {"AddLine", [](CFgnWriter& w) { return w.AddLine(nullptr, "l", 1, 2, 3, 4, nullptr); },
         FgnErrFailed},
        {"AddPline",
         [](CFgnWriter& w) {
             TFgnFmtErr err = FgnErrNone;
             return Code(w.AddPline(nullptr, "l", FgnFalse, nullptr, err), err);
         },
         FgnErrFailed},
        {"AddCPline",
         [](CFgnWriter& w) {
             TFgnFmtErr err = FgnErrNone;
             return Code(w.AddCPline(nullptr, "l", nullptr, FgnFalse, err), err);
         },
         FgnErrFailed},
        {"AddPly",
         [](CFgnWriter& w) {
             TFgnFmtErr err = FgnErrNone;
             return Code(w.AddPly(nullptr, "l", 1, 2, 0, nullptr, err), err);
         },
         FgnErrFailed},
        {"AddCPly",
         [](CFgnWriter& w) {
             TFgnFmtErr err = FgnErrNone;
             return Code(w.AddCPly(nullptr, "l", 1, 2, nullptr, FgnFalse, err), err);
         },
         FgnErrFailed},
        {"AddArc",
         [](CFgnWriter& w) { return w.AddArc(nullptr, "l", 0, 0, 0, 90, 1, 1, FgnTrue, nullptr); },
         FgnErrFailed},
        {"AddText", [](CFgnWriter& w) { return w.AddText(nullptr, "l", "t", 1, 2, nullptr); },
         FgnErrFailed},
        {"AddMText",
         [](CFgnWriter& w) { return w.AddMText(nullptr, "l", "t", 1, 2, 3, 4, nullptr); },
         FgnErrFailed},
        {"AddBlkInst",
         [](CFgnWriter& w) {
             TFgnFmtErr err = FgnErrNone;
             return Code(w.AddBlkInst(nullptr, "l", nullptr, nullptr, 1, 2, nullptr, err), err);
         },
         FgnErrFailed},
        {"AddUnknown", [](CFgnWriter& w) { return w.AddUnknown(nullptr, "l", "x"); }, FgnErrFailed},
    };
    ExpectRefusedAndNothingAdded(cases, mif_, mid_, noIni_);
}

TEST_F(WriterTest, CornerPairsComeXFirst) {
    auto writer = Loaded();
    TFgnFmtErr err = FgnErrFailed;
    const CFgnStyleText* font = writer->AddTextStyle("Arial", 1, 0, 0xFFFFFF, FgnFalse, FgnFalse,
                                                     FgnFalse, FgnJustLeft, 0, 1, err);
    // Both x values come before both y values: AddLine(0, 10, 0, 5) gives start (0, 0) and end
    // (10, 5), and AddMText(1, 3, 2, 4) a box from (1, 2) to (3, 4).
    ASSERT_EQ(writer->AddLine("1", nullptr, 0, 10, 0, 5, nullptr), FgnErrNone);
    ASSERT_EQ(writer->AddMText("2", nullptr, "t", 1, 3, 2, 4, font), FgnErrNone);
    delete font;
    // Prints a point as its x and y through Num; the error each getter sets is not looked at.
    auto xy = [](const CFgnPt* pt) {
        TFgnFmtErr e = FgnErrFailed;
        return Num(pt->GetX(e)) + " " + Num(pt->GetY(e));
    };
    auto* line = dynamic_cast<CFgnLine*>(writer->Entity(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(xy(line->GetStartPt(err)), "0 0");
    EXPECT_EQ(xy(line->GetEndPt(err)), "10 5");
    auto* box = dynamic_cast<CFgnMText*>(writer->Entity(1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(xy(box->GetMinPt(err)), "1 2");
    EXPECT_EQ(xy(box->GetMaxPt(err)), "3 4");
}

TEST_F(WriterTest, ASecondTableIsRefusedAndTheFirstStaysInUse) {
    auto writer = Loaded();
    TFgnFmtErr err = FgnErrFailed;
    CFgnTbl* first = writer->AddTable("first", FgnTrue, err);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(err, FgnErrNone);
    EXPECT_STREQ(first->GetName(err), mid_.c_str()); // named after the .MID path
    ASSERT_EQ(first->AddClmnChar("ONLY", FgnTrue, FgnFalse, 5), FgnErrNone);
    // The second AddTable returns null with FgnErrFailed, and the save that follows still uses the
    // first table's column.
    EXPECT_EQ(writer->AddTable("second", FgnTrue, err), nullptr);
    EXPECT_EQ(err, FgnErrFailed);
    ASSERT_EQ(writer->AddPnt("k", nullptr, 0, 0, nullptr), FgnErrNone);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    EXPECT_NE(Read(mif_).find("\tONLY Char(5)\n"), std::string::npos);
    // The .MID holds one line with the point's key quoted, though no row was ever added.
    EXPECT_EQ(Read(mid_), "\"k\"\n");
}

TEST_F(WriterTest, TablesRefuseDuplicateColumnNames) {
    auto writer = Loaded();
    TFgnFmtErr err = FgnErrFailed;
    CFgnTbl* table = writer->AddTable("t", FgnTrue, err);
    ASSERT_EQ(table->AddClmnChar("Name", FgnTrue, FgnFalse, 5), FgnErrNone);
    // Column names clash regardless of case, so 'NAME' is refused after 'Name', and the header
    // keeps the first column with the spelling it was given.
    EXPECT_EQ(table->AddClmnInt4("NAME", FgnFalse, FgnFalse), FgnErrFailed);
    ASSERT_EQ(writer->AddPnt("k", nullptr, 0, 0, nullptr), FgnErrNone);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    EXPECT_NE(Read(mif_).find("Columns 1\n\tName Char(5)\n"), std::string::npos);
}

TEST_F(WriterTest, OnlyTheBlockStyleAmongStylesCountsAsData) {
    struct Case {
        const char* what;
        std::function<void(CFgnWriter&, TFgnFmtErr&)> add; // deletes what it built
        TFgnFmtErr load;
    };
    // Every add must succeed; LoadData afterwards returns FgnErrBadState only after AddBlkStyle or
    // AddTable, so those two count as data while line, point, region and text styles do not.
    const std::vector<Case> cases = {
        {"AddBlkStyle", [](CFgnWriter& w, TFgnFmtErr& e) { delete w.AddBlkStyle(1, e); },
         FgnErrBadState},
        {"AddLineStyle", [](CFgnWriter& w, TFgnFmtErr& e) { delete w.AddLineStyle("1", 1, 1, e); },
         FgnErrNone},
        {"AddPntStyle",
         [](CFgnWriter& w, TFgnFmtErr& e) { delete w.AddPntStyle("35", 1, 0, 1, e); }, FgnErrNone},
        {"AddPlyStyle",
         [](CFgnWriter& w, TFgnFmtErr& e) { delete w.AddPlyStyle("2", "1", 1, 2, 3, 1, e); },
         FgnErrNone},
        {"AddTextStyle",
         [](CFgnWriter& w, TFgnFmtErr& e) {
             delete w.AddTextStyle("Arial", 1, 0, 0, FgnFalse, FgnFalse, FgnFalse, FgnJustLeft, 0,
                                   1, e);
         },
         FgnErrNone},
        {"AddTable", [](CFgnWriter& w, TFgnFmtErr& e) { w.AddTable("t", FgnTrue, e); },
         FgnErrBadState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MIFWriter writer(mif_.c_str(), mid_.c_str(), noIni_.c_str());
        TFgnFmtErr err = FgnErrFailed;
        c.add(writer, err);
        EXPECT_EQ(err, FgnErrNone);
        EXPECT_EQ(writer.LoadData(), c.load);
    }
}

TEST_F(WriterTest, PointStyleRotationIsCutTowardZeroTo16Bits) {
    struct Case {
        double rotation;
        double expected;
    };
    // Rotation is cut toward zero and then wrapped into 16 bits: 45.9 gives 45, -45.9 gives -45,
    // 32768 wraps to -32768, 70000.5 cuts to 70000 and wraps to 70000 - 65536 = 4464, while NaN
    // and 1e300, which no integer holds, give 0.
    const std::vector<Case> cases = {
        {45.9, 45},      {-45.9, -45},    {359.99, 359},
        {32768, -32768}, {70000.5, 4464}, {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e300, 0},
    };
    MIFWriter writer(mif_.c_str(), mid_.c_str(), noIni_.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        TFgnFmtErr err = FgnErrFailed;
        const CFgnStylePnt* style = writer.AddPntStyle("35", 7, c.rotation, 12, err);
        ASSERT_NE(style, nullptr);
        long color = 0;
        // Each output starts at a value the case does not expect, so the checks only pass if the
        // getter wrote all three.
        double rotation = 1;
        short size = 0;
        EXPECT_STREQ(style->GetDefinition(color, rotation, size, err), "35");
        EXPECT_EQ(rotation, c.expected);
        EXPECT_EQ(color, 7);
        EXPECT_EQ(size, 12);
        delete style;
    }
}

TEST_F(WriterTest, RegionStyleTakesItsValuesWithTheWidthCutTo16Bits) {
    MIFWriter writer(mif_.c_str(), mid_.c_str(), noIni_.c_str());
    TFgnFmtErr err = FgnErrFailed;
    CFgnStylePly* style =
        const_cast<CFgnStylePly*>(writer.AddPlyStyle("fill", "line", 1, 2, 3, 65537, err));
    ASSERT_NE(style, nullptr);
    long line = 0, fore = 0, back = 0;
    short width = 0;
    EXPECT_EQ(style->GetDefinition(line, fore, back, width), FgnErrNone);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(fore, 2);
    EXPECT_EQ(back, 3);
    EXPECT_EQ(width, 1);
    EXPECT_STREQ(style->GetFillPattern(err), "fill");
    EXPECT_STREQ(style->GetLinePattern(err), "line");
    delete style;
}

TEST_F(WriterTest, ArcsAreKeptCounterClockwise) {
    auto writer = Loaded();
    // Added with FgnFalse for the direction, the arc reads back as counter-clockwise with the same
    // start 30, end 60 and radii 3 and 4.
    ASSERT_EQ(writer->AddArc("k", nullptr, 1, 2, 30, 60, 3, 4, FgnFalse, nullptr), FgnErrNone);
    auto* arc = dynamic_cast<CFgnArc*>(writer->Entity(0));
    ASSERT_NE(arc, nullptr);
    double start = 0, end = 0, rx = 0, ry = 0;
    TFgnBool ccw = FgnFalse;
    ASSERT_EQ(arc->GetDefinition(start, end, rx, ry, ccw), FgnErrNone);
    EXPECT_EQ(ccw, FgnTrue);
    EXPECT_EQ(Num(start) + " " + Num(end) + " " + Num(rx) + " " + Num(ry), "30 60 3 4");
}

TEST_F(WriterTest, EntitiesKeepTheirOwnCopyOfTheStyle) {
    auto writer = Loaded();
    KeyedTable(*writer);
    TFgnFmtErr err = FgnErrFailed;
    const CFgnStyleLine* pen = writer->AddLineStyle("2", 0x0000FF, 3, err);
    ASSERT_EQ(writer->AddLine("1", nullptr, 0, 1, 0, 1, pen), FgnErrNone);
    // The pen is deleted before the save, yet the line still prints with it, so the entity holds
    // its own copy. In the Pen clause width 3 comes first, then pattern 2, and the colour's low
    // and high bytes trade places: 0x0000FF prints as 16711680, that is 0xFF0000.
    delete pen;
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    EXPECT_EQ(DataSection(Read(mif_)), "\nLine 0 0 1 1\n\tPen (3,2,16711680)\n");
}

// Styles of another implementation than the driver's.
struct HostPen : CFgnStyleLine {
    TFgnFmtErr GetDefinition(long& color, short& width) override {
        color = 0x00FF00;
        width = 4;
        return FgnErrNone;
    }
    const char* GetLinePattern(TFgnFmtErr& err) const override {
        err = FgnErrNone;
        return "5";
    }
};
struct HostSymbol : CFgnStylePnt {
    const char* GetDefinition(long& color, double& rotation, short& size,
                              TFgnFmtErr& err) const override {
        color = 0x0000FF;
        rotation = 0;
        size = 0;
        err = FgnErrNone;
        return "40";
    }
};
// A symbol whose getter fails: the point is still written, only without its Symbol clause, and the
// save succeeds.
struct BrokenSymbol : CFgnStylePnt {
    const char* GetDefinition(long&, double&, short&, TFgnFmtErr& err) const override {
        err = FgnErrFailed;
        return nullptr;
    }
};
// A block style given to a block instance: the instance prints as a Point with symbol 32 in the
// style's colour, 65280 for 0x00FF00, and without a style in colour 0.
struct HostBlock : CFgnStyleBlk {
    TFgnFmtErr GetDefinition(long& color) override {
        color = 0x00FF00;
        return FgnErrNone;
    }
};

TEST_F(WriterTest, StylesAreTakenThroughTheirInterfaceOrLeftOut) {
    auto writer = Loaded();
    KeyedTable(*writer);
    TFgnFmtErr err = FgnErrFailed;
    HostPen pen;
    HostSymbol symbol;
    BrokenSymbol broken;
    HostBlock block;
    ASSERT_EQ(writer->AddLine("1", nullptr, 0, 1, 0, 1, &pen), FgnErrNone);
    ASSERT_EQ(writer->AddPnt("2", nullptr, 2, 2, &symbol), FgnErrNone);
    ASSERT_EQ(writer->AddPnt("3", nullptr, 3, 3, &broken), FgnErrNone);
    ASSERT_EQ(writer->AddPnt("4", nullptr, 4, 4, nullptr), FgnErrNone);
    ASSERT_NE(writer->AddBlkInst("5", nullptr, nullptr, nullptr, 5, 5, &block, err), nullptr);
    ASSERT_NE(writer->AddBlkInst("6", nullptr, nullptr, nullptr, 6, 6, nullptr, err), nullptr);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    // HostPen's green 0x00FF00 keeps its value 65280 since only the outer bytes swap, while
    // HostSymbol's 0x0000FF prints as 16711680.
    EXPECT_EQ(DataSection(Read(mif_)), "\nLine 0 0 1 1\n\tPen (4,5,65280)\n"
                                       "\nPoint 2 2\n\tSymbol (40, 16711680, 0)\n"
                                       "\nPoint 3 3\n"
                                       "\nPoint 4 4\n"
                                       "\nPoint 5 5\n\tSymbol (32, 65280, 0)\n"
                                       "\nPoint 6 6\n\tSymbol (32, 0, 0)\n");
}

TEST_F(WriterTest, NullStylesLeaveTheStyleClausesOut) {
    auto writer = Loaded();
    KeyedTable(*writer);
    TFgnFmtErr err = FgnErrFailed;
    ASSERT_EQ(writer->AddPnt("01", nullptr, 1, 1, nullptr), FgnErrNone);
    ASSERT_EQ(writer->AddLine("02", nullptr, 0, 1, 0, 1, nullptr), FgnErrNone);
    ASSERT_EQ(writer->AddPline("03", nullptr, FgnFalse, nullptr, err)->AddPt(2, 2), FgnErrNone);
    CFgnCPline* cpline = writer->AddCPline("04", nullptr, nullptr, FgnFalse, err);
    ASSERT_EQ(cpline->AddPtGeom(err)->AddPt(3, 3), FgnErrNone);
    CFgnPly* ply = writer->AddPly("05", nullptr, 4, 4, 0, nullptr, err);
    ASSERT_EQ(ply->AddPt(4, 4), FgnErrNone);
    CFgnCPly* cply = writer->AddCPly("06", nullptr, 5, 5, nullptr, FgnFalse, err);
    ASSERT_EQ(cply->AddPtGeom(err)->AddPt(5, 5), FgnErrNone);
    ASSERT_EQ(writer->AddArc("07", nullptr, 0, 0, 0, 90, 1, 1, FgnTrue, nullptr), FgnErrNone);
    ASSERT_EQ(writer->AddText("08", nullptr, "t", 8, 8, nullptr), FgnErrNone);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    // None of the outputs carries a style clause such as Pen or Symbol. The arc at (0, 0) with
    // radii 1 prints as its box -1 -1 1 1 followed by angles 0 and 90, the text's single point is
    // printed twice as 8 8 8 8, and each region gets a Center line from the x and y given to its
    // add.
    EXPECT_EQ(DataSection(Read(mif_)), "\nPoint 1 1\n"
                                       "\nLine 0 0 1 1\n"
                                       "\nPline 1\n2 2\n"
                                       "\nPline Multiple 1\n\t1\n3 3\n"
                                       "\nRegion 1\n\t1\n4 4\n\tCenter 4 4\n"
                                       "\nRegion 1\n\t1\n5 5\n\tCenter 5 5\n"
                                       "\nArc -1 -1 1 1 0 90\n"
                                       "\nText\n\t\"t\"\n\t8 8 8 8\n");
}

// A boxed text insists on its style when it prints: without one the save
// fails like any other failed save.
TEST_F(WriterTest, ABoxedTextWithoutStyleFailsTheSave) {
    auto writer = Loaded();
    KeyedTable(*writer);
    // The add itself returns FgnErrNone: the missing style is only noticed later.
    ASSERT_EQ(writer->AddMText("1", nullptr, "t", 1, 3, 2, 4, nullptr), FgnErrNone);
    EXPECT_EQ(writer->SaveData(), FgnErrFailed);
    EXPECT_FALSE(Exists(mif_));
    EXPECT_FALSE(Exists(mid_));
}

TEST_F(WriterTest, ObjectsReturnedByAddsAreFilledByTheHost) {
    auto writer = Loaded();
    KeyedTable(*writer);
    TFgnFmtErr err = FgnErrFailed;
    CFgnPline* pline = writer->AddPline("1", "l", FgnTrue, nullptr, err);
    ASSERT_NE(pline, nullptr);
    EXPECT_EQ(err, FgnErrNone);
    EXPECT_EQ(pline->AddPt(1, 2), FgnErrNone);
    // The 3D AddPt is refused and stores nothing, so the polyline is written with two points, and
    // the FgnTrue given to AddPline adds the Smooth line.
    EXPECT_EQ(pline->AddPt(1, 2, 3), FgnErr3DNotSupported);
    EXPECT_EQ(pline->AddPt(3, 4), FgnErrNone);
    CFgnPly* ply = writer->AddPly("2", "l", 9, 9, 0.5, nullptr, err);
    ASSERT_NE(ply, nullptr);
    // GetRadius returns the 0.5 given to AddPly, but the written region shows no radius, only its
    // three points and the Center 9 9 from its x and y.
    EXPECT_EQ(ply->GetRadius(err), 0.5);
    for (double x : {0.0, 1.0, 0.0}) EXPECT_EQ(ply->AddPt(x, 1 - x), FgnErrNone);
    CFgnBlkInst* inst = writer->AddBlkInst("3", "l", nullptr, nullptr, 1, 1, nullptr, err);
    ASSERT_NE(inst, nullptr);
    // Clip points are not implemented; the instance prints as a Point with the default symbol (32,
    // 0, 0), and AddUnknown's object prints as NONE whatever its text.
    EXPECT_EQ(inst->AddClipPt(0, 0), FgnErrNotImplemented);
    ASSERT_EQ(writer->AddUnknown("4", "l", "whatever"), FgnErrNone);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    EXPECT_EQ(DataSection(Read(mif_)), "\nPline 2\n1 2\n3 4\n\tSmooth\n"
                                       "\nRegion 1\n\t3\n0 1\n1 0\n0 1\n\tCenter 9 9\n"
                                       "\nPoint 1 1\n\tSymbol (32, 0, 0)\n"
                                       "\nNONE\n");
}

} // namespace
