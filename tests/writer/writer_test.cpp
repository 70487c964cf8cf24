// The writer's frame: states, the header text, the data section's order and
// filters, failed saves, output errors and the round trip through the parser.
#include "mifdriver/mif_writer.h"

#include "locale_guard.h"
#include "writer_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

const char* const kNoColumnsHeader = "Version 300\n"
                                     "Charset \"WindowsLatin1\"\n"
                                     "Delimiter \",\"\n"
                                     "Coordsys Earth Projection 1,0\n";

// ---- states ------------------------------------------------------------------

TEST_F(WriterTest, StateTableOfLoadAddAndSave) {
    // The writer is built directly rather than through Loaded, so the first step runs against a
    // writer that has never been loaded.
    TestWriter writer(mif_.c_str(), mid_.c_str(), noIni_.c_str());
    auto load = [&] { return writer.LoadData(); };
    auto save = [&] { return writer.SaveData(); };
    auto addPoint = [&] { return writer.AddPnt("1", nullptr, 1, 2, nullptr); };
    auto addTable = [&] { return KeyedTable(writer) != nullptr ? FgnErrNone : FgnErrFailed; };
    // Each step is one call, the code it must return, and the HasData flag that must hold after
    // it; the steps run in order, each starting from the state the one before left.
    struct Step {
        const char* what;
        std::function<TFgnFmtErr()> run;
        TFgnFmtErr expected;
        TFgnBool hasData; // afterwards
    };
    // Traced: load moves fresh to ready, and an add fills the writer. Save is accepted only when
    // filled and a table exists. A failed save clears the data, so a load succeeds again. Adding a
    // table already sets the flag. A good save clears the flag and refuses a second save until the
    // next load.
    const std::vector<Step> steps = {
        {"save while fresh", save, FgnErrBadState, FgnFalse},
        {"load while fresh", load, FgnErrNone, FgnFalse},
        {"load while ready", load, FgnErrBadState, FgnFalse},
        {"save while ready", save, FgnErrBadState, FgnFalse},
        {"add while ready", addPoint, FgnErrNone, FgnTrue},
        {"load while filled", load, FgnErrBadState, FgnTrue},
        {"save without a table", save, FgnErrFailed, FgnFalse},
        {"load after a failed save", load, FgnErrNone, FgnFalse},
        {"add the table", addTable, FgnErrNone, FgnTrue},
        {"add a point", addPoint, FgnErrNone, FgnTrue},
        {"save the pair", save, FgnErrNone, FgnFalse},
        {"save after the save", save, FgnErrBadState, FgnFalse},
        {"unload", [&] { return writer.UnloadData(); }, FgnErrNone, FgnFalse},
    };
    // SCOPED_TRACE puts the step's name into any failure, and both the code and the flag are
    // checked after every step, so a broken transition names itself.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.run(), step.expected);
        EXPECT_EQ(writer.HasData(), step.hasData);
    }
    // After unload the entity list is empty, while the pair written by the successful save stays
    // on disk with its point.
    EXPECT_TRUE(writer.Entities().empty());
    EXPECT_NE(DataSection(Read(mif_)).find("Point 1 2"), std::string::npos);
}

// A second LoadData on a loaded writer is refused, and it must not close or reset the output the
// first load opened: the later save still writes the point there.
TEST_F(WriterTest, SecondLoadKeepsTheOpenOutputUsable) {
    auto writer = Loaded();
    EXPECT_EQ(writer->LoadData(), FgnErrBadState);
    KeyedTable(*writer);
    ASSERT_EQ(writer->AddPnt("1", nullptr, 3, 4, nullptr), FgnErrNone);
    EXPECT_EQ(writer->SaveData(), FgnErrNone);
    // DataSection starts right after "Data\n", so each entity shows as an empty line followed by
    // its own lines.
    EXPECT_EQ(DataSection(Read(mif_)), "\nPoint 3 4\n");
}

TEST_F(WriterTest, LoadNeedsBothPaths) {
    struct Case {
        const char* mif;
        const char* mid;
    };
    // Local copies whose c_str pointers stay valid while the braced list of cases is iterated.
    const std::string mif = mif_, mid = mid_;
    for (const Case& c : {Case{nullptr, mid.c_str()}, Case{mif.c_str(), nullptr}}) {
        SCOPED_TRACE(c.mif == nullptr ? "no .MIF path" : "no .MID path");
        // Either missing path makes LoadData fail with FgnErrNoFileName before anything is opened.
        MIFWriter writer(c.mif, c.mid, noIni_.c_str());
        EXPECT_EQ(writer.LoadData(), FgnErrNoFileName);
    }
    // Neither failed load may leave a .MIF behind.
    EXPECT_FALSE(Exists(mif_));
}

TEST_F(WriterTest, SaveOfAWriterNeverLoadedFailsAndLeavesForeignFilesAlone) {
    // Without LoadData the .MIF is not open: the save fails. The file already
    // at the .MIF path was not written by this writer and stays.
    Write("out.mif", "someone else's file\n");
    // LoadData is never called on this writer, so nothing has opened the .MIF when SaveData runs.
    TestWriter writer(mif_.c_str(), mid_.c_str(), noIni_.c_str());
    KeyedTable(writer);
    ASSERT_EQ(writer.AddPnt("1", nullptr, 1, 2, nullptr), FgnErrNone);
    EXPECT_EQ(writer.SaveData(), FgnErrFailed);
    EXPECT_EQ(Read(mif_), "someone else's file\n");
    EXPECT_FALSE(Exists(mid_)); // the table created it, the failed save removed it
    EXPECT_EQ(writer.HasData(), FgnFalse);
}

TEST_F(WriterTest, AWriterSavesAgainAfterASaveAndStylesSurvive) {
    auto writer = Loaded();
    TFgnFmtErr err = FgnErrFailed;
    // Pen with pattern "2", colour 0xFF and width 3; written later as Pen (3,2,16711680), because
    // the red in the low byte moves to bits 16 to 23: 0xFF << 16 = 16711680.
    const CFgnStyleLine* pen = writer->AddLineStyle("2", 0xFF, 3, err);
    ASSERT_NE(pen, nullptr);
    KeyedTable(*writer);
    ASSERT_EQ(writer->AddLine("1", nullptr, 0, 1, 0, 1, pen), FgnErrNone);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);

    ASSERT_EQ(writer->LoadData(), FgnErrNone); // reopens and truncates the same path
    KeyedTable(*writer);
    ASSERT_EQ(writer->AddLine("2", nullptr, 5, 6, 7, 8, pen), FgnErrNone);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    // The file holds only the second save's line. The coordinates come out as "5 7 6 8" from the
    // arguments 5, 6, 7, 8: AddLine takes both x values, then both y values, while the file writes
    // x1 y1 x2 y2.
    EXPECT_EQ(DataSection(Read(mif_)), "\nLine 5 7 6 8\n\tPen (3,2,16711680)\n");
    EXPECT_EQ(Read(mid_), "\n"); // no row for key 2: the hidden key column alone
    // The test frees the pen itself, and only after the second AddLine that still draws with it.
    delete pen;
}

// ---- header ----------------------------------------------------------------------

TEST_F(WriterTest, OneColumnAndNoEntitiesGiveTheWholeHeaderAndAnEmptyMid) {
    auto writer = Loaded();
    TFgnFmtErr err = FgnErrFailed;
    // The table's name appears nowhere in the expected .MIF.
    CFgnTbl* table = writer->AddTable("ignored", FgnTrue, err);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->AddClmnChar("NAME", FgnFalse, FgnFalse, 10), FgnErrNone);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    // With no entity the bounds stay (0,0) (0,0). The header ends with the Data line, and the .MID
    // is empty because there is no entity to give a row.
    EXPECT_EQ(Read(mif_), std::string(kNoColumnsHeader) + "Bounds (0,0) (0,0)\n"
                                                          "Columns 1\n"
                                                          "\tNAME Char(10)\n"
                                                          "Data\n");
    EXPECT_EQ(Read(mid_), "");
}

TEST_F(WriterTest, DefaultSettingsFileIsTheOneInTheWorkingDirectory) {
    // Restores the working directory on scope exit, even when an ASSERT leaves the test early, so
    // later tests do not run inside the removed temporary directory.
    struct Cwd {
        std::string previous = std::filesystem::current_path().string();
        ~Cwd() { std::filesystem::current_path(previous); }
    } restore;
    std::filesystem::current_path(dir_);
    struct Case {
        const char* ini; // vurevi.ini's text, null: no such file
        const char* charsetLine;
    };
    // The case without a file must come first: once vurevi.ini is written it stays in the
    // directory for the rest of the loop.
    for (const Case& c : {Case{nullptr, "Charset \"WindowsLatin1\"\n"},
                          Case{"[Character Set]\nCHARSET=Neutral\n", "Charset \"Neutral\"\n"}}) {
        SCOPED_TRACE(c.ini != nullptr ? c.ini : "no settings file");
        if (c.ini != nullptr) Write("vurevi.ini", c.ini);
        // The two-argument constructor, so the settings file is whichever vurevi.ini the working
        // directory holds.
        MIFWriter writer(mif_.c_str(), mid_.c_str());
        ASSERT_EQ(writer.LoadData(), FgnErrNone);
        KeyedTable(writer);
        ASSERT_EQ(writer.SaveData(), FgnErrNone);
        // On failure the whole .MIF is printed next to the missing charset line.
        EXPECT_NE(Read(mif_).find(c.charsetLine), std::string::npos) << Read(mif_);
    }
}

TEST_F(WriterTest, SettingsFileNamesClauseCharsetAndArcStep) {
    // Three sections: the coordinate clause copied into the header, the charset name, and the arc
    // step in degrees.
    const std::string ini = Write("w.ini", "[Coordinate System]\n"
                                           "COORDSYS=CoordSys NonEarth Units \"m\"\n"
                                           "[Character Set]\n"
                                           "CHARSET=WindowsCyrillic\n"
                                           "[Arc Discretization]\n"
                                           "Angle=90\n");
    auto writer = Loaded(ini);
    // Angle=90 is read into the writer's arc step.
    EXPECT_EQ(writer->ArcAngle(), 90);
    KeyedTable(*writer);
    TFgnFmtErr err = FgnErrFailed;
    // FgnTrue asks for a contiguous compound polyline, so the arc's points form one section.
    CFgnCPline* arc = writer->AddCPline("1", nullptr, nullptr, FgnTrue, err);
    ASSERT_NE(arc, nullptr);
    // An arc around (0,0) from 0 to 180 degrees with both radii 2. At 90 degree steps it yields
    // (2,0), (about 1e-16, 2) and (-2, about 2e-16), which gives the bounds (-2,0) (2,2).
    ASSERT_EQ(arc->AddArcGeom(0, 0, 0, 180, 2, 2, FgnTrue), FgnErrNone);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    const std::string mif = Read(mif_);
    // The COORDSYS value replaces the default "Coordsys Earth Projection 1,0" line word for word.
    // Columns counts NAME only, because the key column MAPKEY is hidden.
    EXPECT_EQ(HeaderSection(mif), "Version 300\n"
                                  "Charset \"WindowsCyrillic\"\n"
                                  "Delimiter \",\"\n"
                                  "CoordSys NonEarth Units \"m\"\n"
                                  "Bounds (-2,0) (2,2)\n"
                                  "Columns 1\n"
                                  "\tNAME Char(20)\n");
    // The half circle at 90 degree steps; cos 90 degrees is not exactly 0.
    ParsedMif parsed(mif_);
    ASSERT_EQ(parsed.objects.size(), 1u);
    const auto* pline = static_cast<const mif_pline_t*>(parsed.objects[0]->data);
    ASSERT_EQ(pline->nsects, 1);
    ASSERT_EQ(pline->sects[0]->npts, 3);
    // The end points use cos 0 and cos 180 degrees, which are exact, so EXPECT_EQ holds; the
    // middle point is checked with a tolerance.
    EXPECT_EQ(pline->sects[0]->pts[0].x, 2);
    EXPECT_NEAR(pline->sects[0]->pts[1].y, 2, 1e-12);
    EXPECT_EQ(pline->sects[0]->pts[2].x, -2);
}

TEST_F(WriterTest, IndexAndColumnsLinesComeFromTheTable) {
    auto writer = Loaded();
    TFgnFmtErr err = FgnErrFailed;
    CFgnTbl* table = writer->AddTable("t", FgnTrue, err);
    ASSERT_NE(table, nullptr);
    // NAME is indexed, MAPKEY is the hidden Int4 key, and AREA is an indexed Double. Among the
    // visible columns NAME is column 1 and AREA column 2, hence "Index 1,2".
    ASSERT_EQ(table->AddClmnChar("NAME", FgnFalse, FgnTrue, 30), FgnErrNone);
    ASSERT_EQ(table->AddClmnInt4("MAPKEY", FgnTrue, FgnFalse), FgnErrNone);
    ASSERT_EQ(table->AddClmnDbl("AREA", FgnFalse, FgnTrue, 25, 3), FgnErrNone);
    ASSERT_EQ(table->AddRow(), FgnErrNone);
    ASSERT_EQ(table->SetCharField("NAME", "Main"), FgnErrNone);
    ASSERT_EQ(table->SetInt4Field("MAPKEY", 7), FgnErrNone);
    ASSERT_EQ(table->SetDblField("AREA", 1.5), FgnErrNone);
    ASSERT_EQ(table->UpdateRow(), FgnErrNone);
    // The entity's key text "7" finds the row whose Int4 MAPKEY is 7.
    ASSERT_EQ(writer->AddPnt("7", nullptr, 1, 1, nullptr), FgnErrNone);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    EXPECT_EQ(HeaderSection(Read(mif_)), "Version 300\n"
                                         "Charset \"WindowsLatin1\"\n"
                                         "Delimiter \",\"\n"
                                         "Index 1,2\n"
                                         "Coordsys Earth Projection 1,0\n"
                                         "Bounds (1,1) (1,1)\n"
                                         "Columns 2\n"
                                         "\tNAME Char(30)\n"
                                         "\tAREA Decimal(20,3)\n");
    // The .MID row lists only the visible columns in header order; the key value 7 does not
    // appear.
    EXPECT_EQ(Read(mid_), "\"Main\",1.5000\n");
}

// ---- data section ------------------------------------------------------------------

TEST_F(WriterTest, EntitiesAreWrittenInKeyOrderWithTheirRows) {
    auto writer = Loaded();
    CFgnTbl* table = KeyedTable(*writer);
    // Points get x = 1..4 in this order. The expected output sorts the keys by plain byte order,
    // "10" < "9" < "A" < "b", giving x = 3, 4, 2, 1.
    const char* keys[] = {"b", "A", "10", "9"};
    for (int i = 0; i < 4; i++) {
        AddRow(table, keys[i], (std::string("n") + keys[i]).c_str());
        ASSERT_EQ(writer->AddPnt(keys[i], nullptr, i + 1, 0, nullptr), FgnErrNone);
    }
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    EXPECT_EQ(DataSection(Read(mif_)), "\nPoint 3 0\n\nPoint 4 0\n\nPoint 2 0\n\nPoint 1 0\n");
    // The .MID rows follow the same key order as the entities.
    EXPECT_EQ(Read(mid_), "\"n10\"\n\"n9\"\n\"nA\"\n\"nb\"\n");
}

TEST_F(WriterTest, LayersOfTheTableSelectTheEntitiesWritten) {
    struct Case {
        const char* what;
        TFgnBool allLayers;
        std::vector<const char*> linked;
        const char* data;
    };
    // The layer names match without regard to case ("roads" selects "ROADS"). The point without a
    // layer is written only when the table takes all layers. With nothing linked, the data section
    // is empty.
    const std::vector<Case> cases = {
        {"all layers", FgnTrue, {"roads"}, "\nPoint 1 1\n\nPoint 2 2\n\nPoint 3 3\n"},
        {"roads linked", FgnFalse, {"roads"}, "\nPoint 1 1\n"},
        {"roads and rivers linked", FgnFalse, {"Rivers", "roads"}, "\nPoint 1 1\n\nPoint 2 2\n"},
        {"nothing linked", FgnFalse, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh writer per case, because a save ends the writer's data.
        auto writer = Loaded();
        CFgnTbl* table = KeyedTable(*writer, c.allLayers);
        // Layers are linked after the table's columns exist and before any entity is added.
        for (const char* layer : c.linked) ASSERT_EQ(table->LinkLayer(layer), FgnErrNone);
        ASSERT_EQ(writer->AddPnt("1", "ROADS", 1, 1, nullptr), FgnErrNone);
        ASSERT_EQ(writer->AddPnt("2", "rivers", 2, 2, nullptr), FgnErrNone);
        ASSERT_EQ(writer->AddPnt("3", nullptr, 3, 3, nullptr), FgnErrNone);
        ASSERT_EQ(writer->SaveData(), FgnErrNone);
        const std::string mif = Read(mif_);
        // An empty expected string means nothing at all follows the Data line.
        EXPECT_EQ(DataSection(mif), c.data);
        // Entities left out still count for the bounds.
        EXPECT_NE(mif.find("Bounds (1,1) (3,3)\n"), std::string::npos);
    }
}

TEST_F(WriterTest, PolylinesAndRegionsWithoutPointsAreDropped) {
    auto writer = Loaded();
    CFgnTbl* table = KeyedTable(*writer);
    AddRow(table, "5", "kept");
    TFgnFmtErr err = FgnErrFailed;
    // A polyline, a polygon, a compound polyline whose only run is empty, and a compound polygon
    // without elements: none of them has a point, and all four are left out.
    ASSERT_NE(writer->AddPline("1", nullptr, FgnFalse, nullptr, err), nullptr);
    ASSERT_NE(writer->AddPly("2", nullptr, 0, 0, 0, nullptr, err), nullptr);
    CFgnCPline* cpline = writer->AddCPline("3", nullptr, nullptr, FgnFalse, err);
    ASSERT_NE(cpline, nullptr);
    ASSERT_NE(cpline->AddPtGeom(err), nullptr); // an empty run: cleaned away
    ASSERT_NE(writer->AddCPly("4", nullptr, 0, 0, nullptr, FgnFalse, err), nullptr);
    // The only entity with points; its key 5 is also the only row in the table.
    CFgnPline* pline = writer->AddPline("5", nullptr, FgnFalse, nullptr, err);
    ASSERT_EQ(pline->AddPt(1, 2), FgnErrNone);
    ASSERT_EQ(pline->AddPt(3, 4), FgnErrNone);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    // A one-section polyline is written as its point count, then one point per line.
    EXPECT_EQ(DataSection(Read(mif_)), "\nPline 2\n1 2\n3 4\n");
    // The dropped entities add no .MID line; an entity without a row would have added an empty
    // one.
    EXPECT_EQ(Read(mid_), "\"kept\"\n");
}

TEST_F(WriterTest, CompoundObjectsWriteTheirArcElementsAsPoints) {
    const std::string ini = Write("w.ini", "[Arc Discretization]\nAngle=90\n");
    auto writer = Loaded(ini);
    KeyedTable(*writer);
    TFgnFmtErr err = FgnErrFailed;
    // Not contiguous, so the run and the arc become separate sections.
    CFgnCPline* cpline = writer->AddCPline("1", nullptr, nullptr, FgnFalse, err);
    CFgnGeomPts* run = cpline->AddPtGeom(err);
    ASSERT_EQ(run->AddPt(-5, 0), FgnErrNone);
    ASSERT_EQ(run->AddPt(-1, 0), FgnErrNone);
    // Unit circle around (0,0) from 180 to 360 degrees gives (-1,0), (about 0,-1) and (1, about
    // 0): three points at the 90 degree step.
    ASSERT_EQ(cpline->AddArcGeom(0, 0, 180, 360, 1, 1, FgnTrue), FgnErrNone);
    // Contiguous polygon: its one-point run (10,10) and the arc share a ring.
    CFgnCPly* cply = writer->AddCPly("2", nullptr, 0, 0, nullptr, FgnTrue, err);
    run = cply->AddPtGeom(err);
    ASSERT_EQ(run->AddPt(10, 10), FgnErrNone);
    // Radius 2 around (10,10) from 0 to 90 degrees adds (12,10) and (about 10, 12) after (10,10),
    // three points in all.
    ASSERT_EQ(cply->AddArcGeom(10, 10, 0, 90, 2, 2, FgnTrue), FgnErrNone);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);

    ParsedMif parsed(mif_);
    // A parse error of 0 means the parser read the whole file without complaint.
    ASSERT_EQ(parsed.error, 0);
    ASSERT_EQ(parsed.objects.size(), 2u);
    // Not contiguous: one section per element; the arc from 180 to 360
    // degrees at 90 degree steps (the sines of 180 and 360 degrees are tiny).
    const auto* pline = static_cast<const mif_pline_t*>(parsed.objects[0]->data);
    ASSERT_EQ(pline->nsects, 2);
    EXPECT_EQ(pline->sects[0]->npts, 2);
    ASSERT_EQ(pline->sects[1]->npts, 3);
    EXPECT_EQ(pline->sects[1]->pts[0].x, -1);
    EXPECT_NEAR(pline->sects[1]->pts[1].y, -1, 1e-12);
    EXPECT_EQ(pline->sects[1]->pts[2].x, 1);
    // Contiguous: the run and the arc as one ring.
    const auto* region = static_cast<const mif_region_t*>(parsed.objects[1]->data);
    ASSERT_EQ(region->npolys, 1);
    ASSERT_EQ(region->polys[0]->npts, 3);
    EXPECT_EQ(region->polys[0]->pts[1].x, 12);
    EXPECT_NEAR(region->polys[0]->pts[2].y, 12, 1e-12);
}

// ---- failed saves ------------------------------------------------------------------

TEST_F(WriterTest, FailedSavesLeaveNeitherFile) {
    struct Case {
        const char* what;
        std::function<void(CFgnWriter&)> fill;
        TFgnFmtErr expected;
    };
    // The return code is ignored here; each case judges only the save.
    auto point = [](CFgnWriter& writer) { writer.AddPnt("1", nullptr, 0, 0, nullptr); };
    // An ASSERT inside this lambda leaves only the lambda, not the test, so the case carries on
    // when AddTable fails.
    auto table = [](CFgnWriter& writer, const std::function<void(CFgnTbl*)>& columns) {
        TFgnFmtErr err = FgnErrFailed;
        CFgnTbl* tbl = writer.AddTable("t", FgnTrue, err);
        ASSERT_NE(tbl, nullptr);
        columns(tbl);
    };
    // Each case fills a writer in a way the save rejects: no table, a table without columns, no
    // key column to match rows, a key column of Logical type, or a text justification outside the
    // accepted range.
    const std::vector<Case> cases = {
        {"no table", point, FgnErrFailed},
        {"a table without columns",
         [&](CFgnWriter& w) {
             table(w, [](CFgnTbl*) {});
             point(w);
         },
         FgnErrFailed},
        {"no key column, so no .MID row",
         [&](CFgnWriter& w) {
             table(w, [](CFgnTbl* t) { t->AddClmnChar("NAME", FgnFalse, FgnFalse, 5); });
             point(w);
         },
         FgnErrFailed},
        {"a Logical key column",
         [&](CFgnWriter& w) {
             table(w, [](CFgnTbl* t) { t->AddClmnLgcl("FLAG", FgnTrue, FgnFalse); });
             point(w);
         },
         FgnErrFailed},
        {"a text style justified beyond 16",
         [&](CFgnWriter& w) {
             table(w, [](CFgnTbl* t) { t->AddClmnChar("K", FgnTrue, FgnFalse, 5); });
             TFgnFmtErr err = FgnErrFailed;
             const CFgnStyleText* style = w.AddTextStyle(
                 "Arial", 1, 0, 0, FgnFalse, FgnFalse, FgnFalse, TFgnJustification(17), 0, 1, err);
             w.AddText("1", nullptr, "t", 0, 0, style);
             delete style;
         },
         FgnErrFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh loaded writer per case; after the failed save, neither file may exist, the flag
        // must be cleared and the entity list emptied.
        auto writer = Loaded();
        c.fill(*writer);
        EXPECT_EQ(writer->SaveData(), c.expected);
        EXPECT_FALSE(Exists(mif_));
        EXPECT_FALSE(Exists(mid_));
        EXPECT_EQ(writer->HasData(), FgnFalse);
        EXPECT_TRUE(writer->Entities().empty());
    }
}

// The directory is never created, so the .MIF cannot be opened.
TEST_F(WriterTest, SaveIntoAMissingDirectoryFailsAndCreatesNothing) {
    const std::string dir = Path("missing");
    const std::string mif = dir + "/out.mif", mid = dir + "/out.mid";
    MIFWriter writer(mif.c_str(), mid.c_str(), noIni_.c_str());
    // LoadData reports the unopenable .MIF as FgnErrBadState, yet the writer still accepts a table
    // and an entity.
    EXPECT_EQ(writer.LoadData(), FgnErrBadState);
    KeyedTable(writer);
    ASSERT_EQ(writer.AddPnt("1", nullptr, 0, 0, nullptr), FgnErrNone);
    // The save fails, and no step of it creates the missing directory.
    EXPECT_EQ(writer.SaveData(), FgnErrFailed);
    EXPECT_FALSE(Exists(dir));
}

TEST_F(WriterTest, OutputPathsThatAreDirectoriesFailWithoutRemovingThem) {
    const std::string blocked = Path("blocked");
    std::filesystem::create_directory(blocked);
    {
        SCOPED_TRACE("the .MIF path is a directory");
        // A .MIF path that is a directory cannot be opened as a file, so the load is refused as in
        // the missing-directory case.
        MIFWriter writer(blocked.c_str(), mid_.c_str(), noIni_.c_str());
        EXPECT_EQ(writer.LoadData(), FgnErrBadState);
        KeyedTable(writer);
        ASSERT_EQ(writer.AddPnt("1", nullptr, 0, 0, nullptr), FgnErrNone);
        EXPECT_EQ(writer.SaveData(), FgnErrFailed);
        // The .MID the table created is removed again by the failed save.
        EXPECT_FALSE(Exists(mid_));
    }
    {
        SCOPED_TRACE("the .MID path is a directory");
        // Here the load succeeds, since the .MIF opens. Only the save meets the .MID path that is
        // a directory, and it then removes the .MIF it had opened.
        MIFWriter writer(mif_.c_str(), blocked.c_str(), noIni_.c_str());
        ASSERT_EQ(writer.LoadData(), FgnErrNone);
        KeyedTable(writer);
        ASSERT_EQ(writer.AddPnt("1", nullptr, 0, 0, nullptr), FgnErrNone);
        EXPECT_EQ(writer.SaveData(), FgnErrFailed);
        EXPECT_FALSE(Exists(mif_));
    }
    // Cleanup after either failure must not delete a directory at an output path.
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
}

// A child saves a pair whose .MIF (or .MID) outgrows the file size limit; the
// save must fail and remove both files. Exit codes tell what went wrong.
int SaveUnderLimit(const std::string& mif, const std::string& mid, const std::string& ini,
                   int points, int nameLength) {
    // Exit codes: 10 to 13 for a step before the save failing; 20 plus the code when the save
    // returns anything but FgnErrFailed; 30 or 31 when the .MIF or .MID is left behind; 0 when all
    // holds.
    MIFWriter writer(mif.c_str(), mid.c_str(), ini.c_str());
    if (writer.LoadData() != FgnErrNone) return 10;
    TFgnFmtErr err = FgnErrFailed;
    CFgnTbl* table = writer.AddTable("t", FgnTrue, err);
    if (table == nullptr || table->AddClmnChar("NAME", FgnFalse, FgnFalse, 254) != FgnErrNone ||
        table->AddClmnInt4("MAPKEY", FgnTrue, FgnFalse) != FgnErrNone)
        return 11;
    const std::string name(nameLength, 'x');
    for (int i = 0; i < points; i++) {
        if (table->AddRow() != FgnErrNone ||
            table->SetCharField("NAME", name.c_str()) != FgnErrNone ||
            table->SetInt4Field("MAPKEY", i) != FgnErrNone || table->UpdateRow() != FgnErrNone)
            return 12;
        // The x coordinate i + 0.125 writes a fractional number, so each Point line is longer; for
        // i = 3 it is "Point 3.125 3".
        if (writer.AddPnt(std::to_string(i).c_str(), nullptr, i + 0.125, i, nullptr) != FgnErrNone)
            return 13;
    }
    const TFgnFmtErr rc = writer.SaveData();
    // Exit statuses keep only 8 bits, so 20 plus the code reads back only while the code is small.
    if (rc != FgnErrFailed) return 20 + rc;
    if (std::filesystem::exists(mif)) return 30;
    if (std::filesystem::exists(mid)) return 31;
    return 0;
}

// Size of the pair SaveUnderLimit writes without a limit: {.MIF, .MID}.
std::pair<uintmax_t, uintmax_t> PairSize(const std::string& mif, const std::string& mid,
                                         const std::string& ini, int points, int nameLength) {
    // Return codes are not checked here: this run only measures the sizes and is built exactly as
    // SaveUnderLimit builds its pair.
    MIFWriter writer(mif.c_str(), mid.c_str(), ini.c_str());
    writer.LoadData();
    TFgnFmtErr err = FgnErrFailed;
    CFgnTbl* table = writer.AddTable("t", FgnTrue, err);
    table->AddClmnChar("NAME", FgnFalse, FgnFalse, 254);
    table->AddClmnInt4("MAPKEY", FgnTrue, FgnFalse);
    const std::string name(nameLength, 'x');
    for (int i = 0; i < points; i++) {
        table->AddRow();
        table->SetCharField("NAME", name.c_str());
        table->SetInt4Field("MAPKEY", i);
        table->UpdateRow();
        writer.AddPnt(std::to_string(i).c_str(), nullptr, i + 0.125, i, nullptr);
    }
    writer.SaveData();
    const auto sizes =
        std::make_pair(std::filesystem::file_size(mif), std::filesystem::file_size(mid));
    // Both files are removed, so the limited run starts with neither present.
    std::filesystem::remove(mif);
    std::filesystem::remove(mid);
    return sizes;
}

TEST_F(WriterTest, ADiskThatFillsUpFailsTheSaveAndRemovesBothFiles) {
    struct Case {
        const char* what;
        int points;
        int nameLength;
        bool limitTheMif; // else the .MID outgrows the limit
        int shortBy;      // bytes the limit lacks
    };
    // Many short points make the .MIF the larger file; long names make the .MID the larger one.
    // shortBy 1 sets the limit one byte below the full size, so only the very last write fails.
    const std::vector<Case> cases = {
        {".MIF outgrows the limit early", 20000, 1, true, 300000},
        {".MIF misses only its last byte", 300, 1, true, 1},
        {".MID outgrows the limit early", 400, 200, false, 60000},
        {".MID misses only its last byte", 50, 100, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sizes = PairSize(mif_, mid_, noIni_, c.points, c.nameLength);
        const uintmax_t limited = c.limitTheMif ? sizes.first : sizes.second;
        const uintmax_t other = c.limitTheMif ? sizes.second : sizes.first;
        // Only the limited file may exceed the limit, or the case would not show which file's
        // failure the save caught.
        ASSERT_GT(limited, other) << "the other file must fit under the limit";
        ASSERT_GT(limited, static_cast<uintmax_t>(c.shortBy));
        // Example: a .MIF of 5000 bytes with shortBy 1 gives a limit of 4999.
        const rlim_t limit = static_cast<rlim_t>(limited - c.shortBy);
        ASSERT_GE(limit, other);
        // The child's exit status is SaveUnderLimit's result, and 0 means the save failed and
        // removed both files.
        EXPECT_EQ(
            RunWithFileSizeLimit(
                limit, [&] { return SaveUnderLimit(mif_, mid_, noIni_, c.points, c.nameLength); }),
            0);
        // The parent checks the paths again after the child has gone.
        EXPECT_FALSE(Exists(mif_));
        EXPECT_FALSE(Exists(mid_));
    }
}

// ---- numbers and locale -------------------------------------------------------------

TEST_F(WriterTest, ADecimalCommaLocaleChangesNothingInTheFiles) {
    // The same pair is saved twice, once under the guard, so the two results can be compared byte
    // for byte.
    auto save = [&] {
        auto writer = Loaded();
        TFgnFmtErr err = FgnErrFailed;
        CFgnTbl* table = writer->AddTable("t", FgnTrue, err);
        table->AddClmnInt4("MAPKEY", FgnTrue, FgnFalse);
        table->AddClmnDbl("AREA", FgnFalse, FgnFalse, 12, 2);
        table->AddClmnFloat("RATIO", FgnFalse, FgnFalse, 8, 3);
        table->AddClmnInt4("COUNT", FgnFalse, FgnFalse);
        table->AddRow();
        table->SetInt4Field("MAPKEY", 1234567);
        table->SetInt4Field("COUNT", 7654321);
        table->SetDblField("AREA", 1234.5);
        table->SetFloatField("RATIO", 0.25f);
        table->UpdateRow();
        const CFgnStyleText* font = writer->AddTextStyle(
            "Arial", 2.5, 0, 0xFFFFFF, FgnFalse, FgnFalse, FgnFalse, FgnJustLeft, 30.5, 1.5, err);
        // The point and the text share key 1234567, so both match the table's single row.
        writer->AddPnt("1234567", nullptr, 1234567.25, -0.5, nullptr);
        writer->AddText("1234567", nullptr, "t", 1000.5, 2000.25, font);
        delete font;
        EXPECT_EQ(writer->SaveData(), FgnErrNone);
        return std::make_pair(Read(mif_), Read(mid_));
    };
    const auto plain = save();
    std::pair<std::string, std::string> german;
    {
        // Inside the guard's scope the second save must still produce identical bytes in both
        // files.
        LocaleGuard guard;
        german = save();
    }
    EXPECT_EQ(german.first, plain.first);
    EXPECT_EQ(german.second, plain.second);
    // Coordinates keep '.' as the decimal point and use no digit grouping.
    EXPECT_NE(plain.first.find("Point 1234567.25 -0.5\n"), std::string::npos) << plain.first;
    // The visible columns are AREA, RATIO and COUNT; the hidden key column is left out of each
    // row.
    EXPECT_EQ(plain.second,
              "1234.500,0.2500,7654321\n1234.500,0.2500,7654321\n"); // two entities share the row
}

// ---- round trip ----------------------------------------------------------------------

TEST_F(WriterTest, EveryEntityKindAndStyleReadsBackThroughTheParser) {
    auto writer = Loaded();
    CFgnTbl* table = KeyedTable(*writer);
    TFgnFmtErr err = FgnErrFailed;
    // Host colours keep red in the low byte; the file has it in bits 16 to 23.
    const CFgnStylePnt* symbol = writer->AddPntStyle("35", 0x0000FF, 0, 0, err);
    // Green sits in the middle byte, so 0x00FF00 is 65280 on both sides.
    const CFgnStyleLine* pen = writer->AddLineStyle("2", 0x00FF00, 3, err);
    // Polygon style whose pen colour 0x563412 comes back as 1193046, which is 0x123456 with the
    // outer bytes swapped. The brush colours 0x0000FF and 0xFFFFFF become 16711680 and 16777215.
    const CFgnStylePly* area = writer->AddPlyStyle("2", "1", 0x563412, 0x0000FF, 0xFFFFFF, 1, err);
    const CFgnStyleText* font = writer->AddTextStyle("Arial", 2, 0, 0xFFFFFF, FgnTrue, FgnFalse,
                                                     FgnFalse, FgnJustLeft, 0, 1, err);
    // Block colour 0xFF0000 is written as 255 in the symbol the block instance becomes.
    const CFgnStyleBlk* block = writer->AddBlkStyle(0xFF0000, err);
    ASSERT_TRUE(symbol && pen && area && font && block);

    ASSERT_EQ(writer->AddPnt("01", nullptr, 1, 2, symbol), FgnErrNone);
    ASSERT_EQ(writer->AddLine("02", nullptr, 0, 10, 0, 5, pen), FgnErrNone);
    CFgnPline* pline = writer->AddPline("03", nullptr, FgnTrue, pen, err);
    for (double x : {0.5, 1.5, 2.5}) ASSERT_EQ(pline->AddPt(x, x * 2), FgnErrNone);
    // Not contiguous, so each of the two runs becomes its own section.
    CFgnCPline* multiple = writer->AddCPline("04", nullptr, pen, FgnFalse, err);
    for (double x : {0.0, 2.0}) {
        CFgnGeomPts* run = multiple->AddPtGeom(err);
        ASSERT_EQ(run->AddPt(x, x), FgnErrNone);
        ASSERT_EQ(run->AddPt(x + 1, x + 1), FgnErrNone);
    }
    CFgnPly* ply = writer->AddPly("05", nullptr, 0.5, 0.5, 0, area, err);
    for (double x : {0.0, 1.0, 1.0, 0.0, 0.0})
        ASSERT_EQ(ply->AddPt(x, x == 0 ? 0.0 : 1.0), FgnErrNone);
    // Two rings; the second, with d = 1, is (5,5) three times, and it is still written.
    CFgnCPly* cply = writer->AddCPly("06", nullptr, 5, 5, area, FgnFalse, err);
    for (double d : {0.0, 1.0}) {
        CFgnGeomPts* ring = cply->AddPtGeom(err);
        for (double x : {4.0 + d, 6.0 - d}) ASSERT_EQ(ring->AddPt(x, x), FgnErrNone);
        ASSERT_EQ(ring->AddPt(4.0 + d, 6.0 - d), FgnErrNone);
    }
    // Centre (0,0) with radii 2 and 1 gives the enclosing rectangle (-2,-1) (2,1); the angles 0
    // and 90 stay as given.
    ASSERT_EQ(writer->AddArc("07", nullptr, 0, 0, 0, 90, 2, 1, FgnTrue, pen), FgnErrNone);
    // The embedded quotes must survive the round trip unchanged.
    ASSERT_EQ(writer->AddText("08", nullptr, "say \"hi\"", 10, 20, font), FgnErrNone);
    // The corners are given x1, x2, y1, y2 and read back as 1 2 3 4. The newline splits the text
    // into two lines, dumped as 'a|b'.
    ASSERT_EQ(writer->AddMText("09", nullptr, "a\nb", 1, 3, 2, 4, font), FgnErrNone);
    // A block instance is read back as a point with symbol shape 32 at (7,8).
    ASSERT_NE(writer->AddBlkInst("10", nullptr, nullptr, nullptr, 7, 8, block, err), nullptr);
    // An unknown entity is written in a form the parser reads as an object of type none.
    ASSERT_EQ(writer->AddUnknown("11", nullptr, "whatever"), FgnErrNone);
    // Rows are added after the entities; entities and rows are matched by key only at save time.
    for (const char* key : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11"})
        AddRow(table, key, (std::string("row ") + key).c_str());
    // The styles are freed before SaveData, yet the parsed objects still carry their values.
    delete symbol;
    delete pen;
    delete area;
    delete font;
    delete block;
    ASSERT_EQ(writer->SaveData(), FgnErrNone);

    ParsedMif parsed(mif_);
    ASSERT_NE(parsed.hdr, nullptr);
    EXPECT_EQ(parsed.error, 0);
    ASSERT_EQ(parsed.hdr->ncols, 1);
    EXPECT_STREQ(parsed.hdr->cols[0]->name, "NAME");
    ASSERT_NE(parsed.hdr->coordsys, nullptr);
    ASSERT_NE(parsed.hdr->coordsys->bounds, nullptr);
    EXPECT_EQ(Pt(parsed.hdr->coordsys->bounds->pt1), "0 0");
    EXPECT_EQ(Pt(parsed.hdr->coordsys->bounds->pt2), "10 22");
    const std::vector<std::string> expected = {
        "point 1 2 symbol(35,16711680,0)",
        "line 0 0 10 5 pen(3,2,65280)",
        "pline (0.5 1,1.5 3,2.5 5) pen(3,2,65280) smooth",
        "pline (0 0,1 1) (2 2,3 3) pen(3,2,65280)",
        "region (0 0,1 1,1 1,0 0,0 0) pen(1,1,1193046) brush(2,16711680,16777215) center 0.5 0.5",
        "region (4 4,6 6,4 6) (5 5,5 5,5 5) pen(1,1,1193046) brush(2,16711680,16777215) "
        "center 5 5",
        "arc -2 -1 2 1 0 90 pen(3,2,65280)",
        "text 'say \"hi\"' 10 20 "
        "26 23 font(Arial,1,0,16777215) spacing 1 justify 1 angle 0",
        "text 'a|b' 1 2 3 4 font(Arial,1,0,16777215) spacing 1 justify 1 angle 0",
        "point 7 8 symbol(32,255,0)",
        "none",
    };
    // One parsed object per entity, in key order 01 to 11, with nothing dropped.
    ASSERT_EQ(parsed.objects.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DumpObject(parsed.objects[i]), expected[i]);
    }
    std::string rows;
    for (const char* key : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11"})
        rows += std::string("\"row ") + key + "\"\n";
    EXPECT_EQ(Read(mid_), rows);
}

// ---- C factory -------------------------------------------------------------------------

TEST_F(WriterTest, FactoryFunctionsCreateAndDestroyAWriter) {
    // The factory returns the base interface; LoadData works through it like a directly built
    // writer.
    CFgnWriter* writer = mifdriver_writer_create(mif_.c_str(), mid_.c_str(), noIni_.c_str());
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(writer->LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrFailed;
    // GetLastError returns null and reports FgnErrNotImplemented through its argument.
    EXPECT_EQ(writer->GetLastError(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
    mifdriver_writer_destroy(writer);
    // Destroying a null pointer must be accepted without effect.
    mifdriver_writer_destroy(nullptr);

    // Creation without paths succeeds; the missing names are reported only by LoadData.
    CFgnWriter* pathless = mifdriver_writer_create(nullptr, nullptr, nullptr);
    ASSERT_NE(pathless, nullptr);
    EXPECT_EQ(pathless->LoadData(), FgnErrNoFileName);
    mifdriver_writer_destroy(pathless);
}

} // namespace
