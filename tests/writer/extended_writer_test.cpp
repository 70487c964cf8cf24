// The writer's extended mode: Multipoint and Collection objects, LargeInt,
// Time and DateTime columns, the Version that holds them, each written and
// read back by tolerant reading; a pair that uses none of them written byte
// for byte as in the contract; the Date form of the .MID.
#include "mifdriver/feature.h"
#include "mifdriver/mif_reader.h"
#include "writer_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mifdriver::Geometry;
using mifdriver::Point;
using mifdriver::Style;

// Adds two helpers to the writer fixture: one gives a loaded writer with the extended mode set,
// the other a tolerant reader over the same .MIF and .MID paths, so each test writes a pair and
// then reads it back.
class ExtendedWriterTest : public WriterTest {
  protected:
    // A writer on the test's pair, loaded, its mode as given.
    std::unique_ptr<TestWriter> Extended(bool on = true) {
        auto writer = Loaded();
        // The mode is set after Loaded returns, so every add and the save that follow see it.
        writer->SetExtended(on);
        return writer;
    }
    // A reader of the test's pair in tolerant reading, loaded.
    std::unique_ptr<MIFReader> ReadBack() {
        auto reader = std::make_unique<MIFReader>(mif_.c_str(), mid_.c_str(), noIni_.c_str());
        reader->SetTolerant(true);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; a failed load is reported and the reader is still returned.
        EXPECT_EQ(reader->LoadData(), FgnErrNone);
        return reader;
    }
};

// Features are bit flags, and the expected version is the highest that any set flag needs:
// Multipoint with DateTime gives 900, and no flag gives 300.
TEST(VersionFor, TheLowestVersionThatHoldsWhatIsWritten) {
    const struct {
        unsigned features;
        int version;
    } cases[] = {
        {0, 300},
        {MIFFeatureMultipoint, 650},
        {MIFFeatureCollection, 650},
        {MIFFeatureLargeInt, 900},
        {MIFFeatureTime, 900},
        {MIFFeatureDateTime, 900},
        {MIFFeatureMultipoint | MIFFeatureDateTime, 900},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MIFWriter::VersionFor(c.features), c.version) << c.features;
}

// With the mode off, each extended add or setter reports FgnErrNotImplemented and adds nothing;
// AddMPnt reports it through err and returns null, while the plain AddTable still succeeds.
TEST_F(ExtendedWriterTest, OffTheWriterRefusesWhatTheContractHasNot) {
    auto writer = Extended(false);
    EXPECT_FALSE(writer->GetExtended());
    TFgnFmtErr err = FgnErrNone;
    EXPECT_EQ(writer->AddMPnt("1", "0", nullptr, err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
    Geometry c = Geometry::collection({Geometry::point(1, 1)});
    EXPECT_EQ(writer->AddCollection("1", "0", c, Style()), FgnErrNotImplemented);
    ASSERT_NE(writer->AddTable("t", FgnTrue, err), nullptr);
    EXPECT_EQ(writer->AddClmnLargeInt("Big", FgnFalse, FgnFalse), FgnErrNotImplemented);
    EXPECT_EQ(writer->AddClmnTime("T", FgnFalse, FgnFalse), FgnErrNotImplemented);
    EXPECT_EQ(writer->SetLargeIntField("Big", 1), FgnErrNotImplemented);
    EXPECT_EQ(writer->HasData(), FgnTrue); // the table only
}

// With the mode on, the adds reject bad input with FgnErrFailed: a column before any table, a null
// id, a non-collection geometry for AddCollection, a collection holding an arc, a column name that
// differs from an existing one only in case, and a setter on a column of another type or of an
// unknown name.
TEST_F(ExtendedWriterTest, ItsAddsCheckWhatTheyAreGiven) {
    auto writer = Extended();
    EXPECT_TRUE(writer->GetExtended());
    TFgnFmtErr err = FgnErrNone;
    EXPECT_EQ(writer->AddClmnLargeInt("Big", FgnFalse, FgnFalse), FgnErrFailed); // no table yet
    EXPECT_EQ(writer->AddMPnt(nullptr, "0", nullptr, err), nullptr);
    EXPECT_EQ(err, FgnErrFailed);
    EXPECT_EQ(writer->AddCollection("1", "0", Geometry::point(1, 1), Style()), FgnErrFailed);
    Geometry withArc = Geometry::collection({Geometry::arc({0, 0}, {1, 1}, 0, 90)});
    EXPECT_EQ(writer->AddCollection("1", "0", withArc, Style()), FgnErrFailed);
    CFgnTbl* table = writer->AddTable("t", FgnTrue, err);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(writer->AddClmnLargeInt("Big", FgnFalse, FgnFalse), FgnErrNone);
    EXPECT_EQ(writer->AddClmnTime("big", FgnFalse, FgnFalse), FgnErrFailed); // the name is taken
    ASSERT_EQ(writer->AddClmnDateTime("At", FgnFalse, FgnFalse), FgnErrNone);
    ASSERT_EQ(table->AddRow(), FgnErrNone);
    EXPECT_EQ(writer->SetTimeField("Big", mifdriver::DateTime()), FgnErrFailed); // not a Time
    EXPECT_EQ(writer->SetLargeIntField("At", 5), FgnErrFailed);
    EXPECT_EQ(writer->SetLargeIntField("None", 5), FgnErrFailed);
    EXPECT_EQ(writer->SetLargeIntField("Big", 5), FgnErrNone);
    // Hosts see the later types as the interface's: a Double and a Char column.
    TFgnFmtErr e = FgnErrNone;
    std::vector<int> types;
    // The const_cast lets GetType be called through the const pointers that GetColumns yields.
    for (const CFgnTblClmn* c : *table->GetColumns(e))
        types.push_back(const_cast<CFgnTblClmn*>(c)->GetType(e));
    EXPECT_EQ(types, (std::vector<int>{FgnClmnDbl, FgnClmnChar}));
}

TEST_F(ExtendedWriterTest, AMultipointGoesOutAndReadsBack) {
    auto writer = Extended();
    TFgnFmtErr err = FgnErrNone;
    // Styles belong to the host.
    std::unique_ptr<const CFgnStylePnt> style(writer->AddPntStyle("34", 0x0000FF, 0, 9, err));
    CFgnMPnt* mp = writer->AddMPnt("1", "0", style.get(), err);
    ASSERT_NE(mp, nullptr);
    EXPECT_EQ(mp->AddPt(1.5, 2), FgnErrNone);
    EXPECT_EQ(mp->AddPt(3, -4.25), FgnErrNone);
    // A Z value is refused with FgnErr3DNotSupported and the point is not kept, as the two points
    // found on reading back show.
    EXPECT_EQ(mp->AddPt(1, 1, 1), FgnErr3DNotSupported);
    CFgnMPnt* empty =
        writer->AddMPnt("2", "0", style.get(), err); // left out, as empty polylines are
    ASSERT_NE(empty, nullptr);
    KeyedTable(*writer);
    ASSERT_EQ(writer->AddPnt("3", "0", 9, 9, nullptr), FgnErrNone);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    const std::string mif = Read(mif_);
    // A Multipoint alone raises the version to 650.
    EXPECT_EQ(mif.substr(0, 12), "Version 650\n");
    // The Bounds span the multipoint's points and the plain point, X 1.5..9 and Y -4.25..9; the
    // empty multipoint adds nothing.
    EXPECT_NE(HeaderSection(mif).find("Bounds (1.5,-4.25) (9,9)"), std::string::npos) << mif;
    // The host color 0x0000FF goes out as 16711680, which is 0xFF0000, and the read-back below
    // gets 0x0000FF again, so the writer and the reader convert in opposite directions.
    EXPECT_EQ(DataSection(mif),
              "\nMultipoint 2\n1.5 2\n3 -4.25\n\tSymbol (34, 16711680, 9)\n\nPoint 9 9\n");

    auto reader = ReadBack();
    // The reader's first object is the multipoint, since the empty one was not written.
    auto* back = dynamic_cast<const CFgnMPnt*>(reader->GetCurrent(err));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetPts(err)->size(), 2u);
    EXPECT_EQ(back->GetPts(err)->back()->GetY(err), -4.25);
    long color = 0;
    double rotation = 0;
    short size = 0;
    back->GetStyle(err)->GetDefinition(color, rotation, size, err);
    EXPECT_EQ(color, 0x0000FF);
    EXPECT_EQ(size, 9);
}

TEST_F(ExtendedWriterTest, ACollectionGoesOutWithEachPartsClausesAndReadsBackWhole) {
    auto writer = Extended();
    // Two rings, an outer triangle and a hole inside it, plus an explicit center that must survive
    // the round trip.
    Geometry region = Geometry::polygon({{{0, 0}, {4, 0}, {0, 4}}, {{1, 1}, {2, 1}, {1, 2}}});
    region.set_center(Point{1, 1});
    std::vector<Geometry> members = {region,
                                     Geometry::polyline({{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}}, true),
                                     Geometry::multipoint({{5, 5}, {6, 7}}),
                                     Geometry::line({-1, -1}, {-2, -3}), Geometry::point(8, 8)};
    Style style;
    // One style slot per member, matched by index; slots left unset must read back unset, as
    // member 3's pen does.
    style.members.resize(5);
    style.members[0].pen = mifdriver::Pen{1, 2, 0x00FF00};
    // No back color, checked after reading as an absent back.
    style.members[0].brush = mifdriver::Brush{2, 0xFF0000, std::nullopt};
    style.members[1].pen = mifdriver::Pen{3, 5, 0x0000FF};
    mifdriver::Symbol font;
    font.form = mifdriver::Symbol::Form::Font;
    font.shape = 70;
    // The quotes inside the font name must come back unchanged after the round trip.
    font.font = "Map \"Symbols\"";
    font.style = 1;
    font.rotation = 30.5;
    style.members[2].symbol = font;
    mifdriver::Symbol bitmap;
    bitmap.form = mifdriver::Symbol::Form::Bitmap;
    bitmap.font = "pin.bmp";
    bitmap.size = 18;
    style.members[4].symbol = bitmap;
    ASSERT_EQ(writer->AddCollection("1", "0", Geometry::collection(members), style), FgnErrNone);
    KeyedTable(*writer);
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    const std::string mif = Read(mif_);
    EXPECT_EQ(mif.substr(0, 12), "Version 650\n");
    // Over all members, the line reaches (-2,-3) and the point reaches (8,8), the two extreme
    // corners.
    EXPECT_NE(HeaderSection(mif).find("Bounds (-2,-3) (8,8)"), std::string::npos) << mif;

    auto reader = ReadBack();
    Geometry g;
    Style s;
    // GetCurrentCollection fills both the geometry and its per-member styles.
    ASSERT_TRUE(reader->GetCurrentCollection(g, s)) << mif;
    ASSERT_EQ(g.members().size(), 5u);
    for (size_t k = 0; k < members.size(); k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(g.members()[k].kind(), members[k].kind());
        EXPECT_EQ(g.members()[k].parts(), members[k].parts());
    }
    EXPECT_TRUE(g.members()[1].smooth());
    ASSERT_TRUE(g.members()[0].center());
    EXPECT_EQ(*g.members()[0].center(), (Point{1, 1}));
    ASSERT_EQ(s.members.size(), 5u);
    EXPECT_EQ(s.members[0].pen->color, 0x00FF00u);
    EXPECT_EQ(s.members[0].brush->fore, 0xFF0000u);
    EXPECT_FALSE(s.members[0].brush->back);
    EXPECT_EQ(s.members[1].pen->width, 3);
    EXPECT_EQ(s.members[1].pen->pattern, 5);
    ASSERT_TRUE(s.members[2].symbol);
    EXPECT_EQ(s.members[2].symbol->form, mifdriver::Symbol::Form::Font);
    EXPECT_EQ(s.members[2].symbol->font, "Map \"Symbols\"");
    EXPECT_EQ(s.members[2].symbol->rotation, 30.5);
    EXPECT_FALSE(s.members[3].pen);
    ASSERT_TRUE(s.members[4].symbol);
    EXPECT_EQ(s.members[4].symbol->form, mifdriver::Symbol::Form::Bitmap);
    EXPECT_EQ(s.members[4].symbol->font, "pin.bmp");
    EXPECT_EQ(s.members[4].symbol->size, 18);
    EXPECT_EQ(reader->GetWarningCount(), 2); // Collection, Multipoint
}

TEST_F(ExtendedWriterTest, LaterColumnTypesGoOutAsWrittenAndReadBackExactly) {
    auto writer = Extended();
    TFgnFmtErr err = FgnErrNone;
    CFgnTbl* table = writer->AddTable("t", FgnTrue, err);
    ASSERT_EQ(table->AddClmnInt4("MAPKEY", FgnTrue, FgnFalse), FgnErrNone);
    // Big alone has its last flag set, and the header check below expects an Index 1 line.
    ASSERT_EQ(writer->AddClmnLargeInt("Big", FgnFalse, FgnTrue), FgnErrNone);
    ASSERT_EQ(writer->AddClmnTime("At", FgnFalse, FgnFalse), FgnErrNone);
    ASSERT_EQ(writer->AddClmnDateTime("Stamp", FgnFalse, FgnFalse), FgnErrNone);
    ASSERT_EQ(table->AddClmnDte("Day", FgnFalse, FgnFalse), FgnErrNone);
    // 2^53 + 1 has no exact double, so reading it back exactly shows the value never passes
    // through a double. The minimum 64-bit value is spelled as -max - 1 because
    // 9223372036854775808 does not fit in a long long literal.
    const long long bigs[] = {9007199254740993LL, -9223372036854775807LL - 1};
    for (int k = 0; k < 2; k++) {
        ASSERT_EQ(table->AddRow(), FgnErrNone);
        ASSERT_EQ(table->SetInt4Field("MAPKEY", k + 1), FgnErrNone);
        ASSERT_EQ(writer->SetLargeIntField("Big", bigs[k]), FgnErrNone);
        mifdriver::DateTime t;
        t.hour = 23;
        t.minute = 59;
        // Milliseconds 0 and 5 go out as the last three of the nine time digits, so 23:59 becomes
        // 235900000 and then 235900005.
        t.millisecond = k * 5;
        ASSERT_EQ(writer->SetTimeField("At", t), FgnErrNone);
        mifdriver::DateTime d{2022, 3, 23, 14, 56, 0, 0};
        ASSERT_EQ(writer->SetDateTimeField("Stamp", d), FgnErrNone);
        ASSERT_EQ(table->SetDteField("Day", "12/31/1999"), FgnErrNone);
        ASSERT_EQ(table->UpdateRow(), FgnErrNone);
        ASSERT_EQ(writer->AddPnt(std::to_string(k + 1).c_str(), "0", k, k, nullptr), FgnErrNone);
    }
    ASSERT_EQ(writer->SaveData(), FgnErrNone);
    const std::string mif = Read(mif_);
    EXPECT_EQ(mif.substr(0, 12), "Version 900\n");
    EXPECT_NE(mif.find("Index 1\n"), std::string::npos);
    EXPECT_NE(mif.find("Columns 4\n\tBig LargeInt\n\tAt Time\n\tStamp DateTime\n\tDay Date\n"),
              std::string::npos)
        << mif;
    // The DateTime column goes out as eight date digits followed by the same nine time digits,
    // while the Date column keeps the contract's slashed form.
    EXPECT_EQ(Read(mid_), "9007199254740993,235900000,20220323145600000,12/31/1999\n"
                          "-9223372036854775808,235900005,20220323145600000,12/31/1999\n");

    auto reader = ReadBack();
    long long big = 0;
    mifdriver::DateTime at;
    // The header's columns: Big, At, Stamp, Day (the key column was not written).
    ASSERT_TRUE(reader->GetLargeIntAsRead(0, big));
    EXPECT_EQ(big, 9007199254740993LL);
    ASSERT_TRUE(reader->GetTimeAsRead(1, at));
    EXPECT_EQ(at.hour, 23);
    // GetTimeAsRead also serves the DateTime column at index 2, whose value carries a year.
    ASSERT_TRUE(reader->GetTimeAsRead(2, at));
    EXPECT_EQ(at.year, 2022);
    CFgnTbl* back = reader->GetCurrentTable(err);
    // StepRow moves the reader's table to the second row, where the minimum value and the 5 ms are
    // checked.
    ASSERT_EQ(back->StepRow(), FgnErrNone);
    ASSERT_TRUE(reader->GetLargeIntAsRead(0, big));
    EXPECT_EQ(big, -9223372036854775807LL - 1);
    ASSERT_TRUE(reader->GetTimeAsRead(1, at));
    EXPECT_EQ(at.millisecond, 5);
    // The host sees the Time column as text with colons and a dot, found at item 2 of the read
    // row.
    const CFgnTblData* text = *std::next(back->GetCurrentRow(err)->begin(), 2);
    EXPECT_STREQ(dynamic_cast<const CFgnTblDataChar*>(text)->GetData(err), "23:59:00.005");
}

// The extended mode changes nothing of a pair that uses none of its forms.
TEST_F(ExtendedWriterTest, APairOfTheContractsFormsIsWrittenByteForByteAsWithoutIt) {
    std::string outputs[2];
    // The same pair is written with the mode off and then on, and the two results must match.
    for (int on = 0; on <= 1; on++) {
        auto writer = Extended(on == 1);
        CFgnTbl* table = KeyedTable(*writer);
        AddRow(table, "1", "a \"b\"");
        TFgnFmtErr err = FgnErrNone;
        // A column added once a row exists is refused in either mode.
        ASSERT_EQ(table->AddClmnDte("D", FgnFalse, FgnFalse), FgnErrFailed); // rows started
        std::unique_ptr<const CFgnStyleLine> pen(writer->AddLineStyle("2", 255, 1, err));
        CFgnPline* pline = writer->AddPline("1", "0", FgnTrue, pen.get(), err);
        pline->AddPt(0, 0);
        pline->AddPt(1.25, 2);
        ASSERT_EQ(writer->AddPnt("2", "0", 5, 5, nullptr), FgnErrNone);
        ASSERT_EQ(writer->AddText("3", "0", "t", 1, 1, nullptr), FgnErrNone);
        ASSERT_EQ(writer->SaveData(), FgnErrNone);
        // Both files are joined with a separator, so one comparison covers the .MIF and the .MID.
        outputs[on] = Read(mif_) + "|" + Read(mid_);
    }
    EXPECT_EQ(outputs[1], outputs[0]);
    // Nothing extended was used, so the version stays at 300.
    EXPECT_EQ(outputs[0].substr(0, 12), "Version 300\n");
}

// Each case combines an optional settings file with an optional SetDateDigits call. The expected
// .MID shows that the call wins over the file, that spaces around the equals sign are accepted,
// and that a DateForm other than the eight-digit one keeps the slashed form.
TEST_F(ExtendedWriterTest, DatesGoOutAsEightDigitsWhenAskedOtherwiseAsTheContractWrites) {
    const struct {
        const char* ini; // settings file text, "" for none
        int call;        // -1 none, else SetDateDigits(call)
        const char* mid;
    } cases[] = {
        {"", -1, "12/31/1999\n"},
        {"", 1, "19991231\n"},
        {"[Writing]\nDateForm = yyyymmdd\n", -1, "19991231\n"},
        {"[Writing]\nDateForm=YYYYMMDD\n", 0, "12/31/1999\n"},
        {"[Writing]\nDateForm=MDY\n", -1, "12/31/1999\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        SCOPED_TRACE(c.call);
        // Write puts the settings text into a file whose path Loaded receives; an empty path means
        // no settings.
        auto writer = Loaded(*c.ini ? Write("w.ini", c.ini) : "");
        if (c.call >= 0) writer->SetDateDigits(c.call == 1);
        TFgnFmtErr err = FgnErrNone;
        CFgnTbl* table = writer->AddTable("t", FgnTrue, err);
        ASSERT_EQ(table->AddClmnDte("Day", FgnFalse, FgnFalse), FgnErrNone);
        ASSERT_EQ(table->AddClmnChar("MAPKEY", FgnTrue, FgnFalse, 5), FgnErrNone);
        ASSERT_EQ(table->AddRow(), FgnErrNone);
        ASSERT_EQ(table->SetDteField("Day", "12/31/1999"), FgnErrNone);
        ASSERT_EQ(table->SetCharField("MAPKEY", "1"), FgnErrNone);
        ASSERT_EQ(table->UpdateRow(), FgnErrNone);
        ASSERT_EQ(writer->AddPnt("1", "0", 1, 1, nullptr), FgnErrNone);
        ASSERT_EQ(writer->SaveData(), FgnErrNone);
        // The Day column alone: the key column is hidden.
        EXPECT_EQ(Read(mid_), c.mid);
        // Both forms read back as the same date.
        MIFReader reader(mif_.c_str(), mid_.c_str(), noIni_.c_str());
        ASSERT_EQ(reader.LoadData(), FgnErrNone);
        const CFgnTblData* day =
            *std::next(reader.GetCurrentTable(err)->GetCurrentRow(err)->begin());
        // The slashed form and the eight-digit form both read back as the same eight-digit string;
        // item 1 of the read row is the Day column.
        EXPECT_STREQ(dynamic_cast<const CFgnTblDataDte*>(day)->GetData(err), "19991231");
    }
}

} // namespace
