// Allocation failure while saving: each allocation of a small save (writer,
// load, table, rows, styles, entities, save) fails once in turn, the others
// succeeding. Whatever fails, nothing crashes, and a save that does not
// succeed leaves no file, while one that succeeds wrote a pair that parses.
// Leaks show in the sanitizer build.
#include "mifdriver/mif_writer.h"

#include "counted_new.h"
#include "writer_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the whole save with allocation number budget failing; true when there
// was no such allocation (the sweep is then done). The outcome is checked
// either way.
bool SaveWithBudget(const std::string& mif, const std::string& mid, const std::string& ini,
                    long budget) {
    TFgnFmtErr saved = FgnErrFailed;
    g_newFailOnce = true;
    g_newBudget = budget;
    {
        MIFWriter writer(mif.c_str(), mid.c_str(), ini.c_str());
        if (writer.LoadData() == FgnErrNone) {
            TFgnFmtErr err = FgnErrNone;
            if (CFgnTbl* table = writer.AddTable("t", FgnTrue, err)) {
                table->AddClmnChar("MAPKEY", FgnTrue, FgnFalse, 10);
                table->AddClmnDbl("V", FgnFalse, FgnTrue, 10, 2);
                for (const char* key : {"a", "b", "c"}) {
                    table->AddRow();
                    table->SetCharField("MAPKEY", key);
                    table->SetDblField("V", 1.5);
                    table->UpdateRow();
                }
            }
            const CFgnStyleLine* pen = writer.AddLineStyle("Solid", 255, 1, err);
            const CFgnStyleText* font = writer.AddTextStyle("Arial", 10, 0, 0, FgnTrue, FgnFalse,
                                                            FgnFalse, FgnJustLeft, 15, 1, err);
            writer.AddPnt("a", nullptr, 1, 2, nullptr);
            if (CFgnPline* pline = writer.AddPline("b", nullptr, FgnFalse, pen, err)) {
                pline->AddPt(0, 0);
                pline->AddPt(1, 1);
            }
            writer.AddText("c", nullptr, "two\nlines", 3, 4, font);
            writer.AddArc("d", nullptr, 0, 0, 0, 90, 2, 1, FgnTrue, pen);
            delete pen;
            delete font;
            saved = writer.SaveData();
        }
    }
    const bool done = budget < 0 || g_newBudget > 0;
    g_newBudget = -1;
    g_newFailOnce = false;
    if (saved != FgnErrNone) {
        EXPECT_NE(saved, FgnErrBadState) << "budget " << budget; // one failure leaves data to save
        EXPECT_FALSE(std::filesystem::exists(mif)) << "budget " << budget;
        EXPECT_FALSE(std::filesystem::exists(mid)) << "budget " << budget;
    } else {
        ParsedMif parsed(mif);
        EXPECT_EQ(parsed.error, 0) << "budget " << budget;
        EXPECT_TRUE(std::filesystem::exists(mid)) << "budget " << budget;
    }
    std::remove(mif.c_str());
    std::remove(mid.c_str());
    return done && saved == FgnErrNone;
}

TEST_F(WriterTest, EveryAllocationOfASaveCanFailCleanly) {
    const std::string ini = Write("s.ini", "[Arc Discretization]\nAngle=30\n");
    long budget = 0;
    for (; budget < 20000; ++budget)
        if (SaveWithBudget(mif_, mid_, ini, budget)) break;
    EXPECT_LT(budget, 20000);
    EXPECT_GT(budget, 20); // the save allocates; the sweep really ran
    // The process and the library carry on as if nothing had happened.
    EXPECT_TRUE(SaveWithBudget(mif_, mid_, ini, -1));
}

} // namespace
