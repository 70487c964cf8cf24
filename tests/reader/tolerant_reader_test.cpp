// The reader's tolerant reading: the corpus files of later forms, skipping
// broken objects with their rows, the settings, what hosts get of the new
// kinds and types, and the accessors tools read them through.
#include "corpus.h"
#include "mifdriver/feature.h"
#include "mifdriver/mif_reader.h"
#include "pair_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Formats the error triple as kind@offset:line, for example "1@125:8".
std::string Triple(MIFReader& reader) {
    int kind = 0, offset = 0, line = 0;
    reader.GetError(kind, offset, line);
    return std::to_string(kind) + "@" + std::to_string(offset) + ":" + std::to_string(line);
}

// "type key" of every object from the current one, "!" for a failed step.
std::vector<std::string> StepObjects(CFgnReader& reader) {
    std::vector<std::string> out;
    TFgnFmtErr err = FgnErrNone;
    // At most 1000 steps, so a reader that never reports done still ends the loop. A failed step
    // adds "!" and the loop continues while the reader is not done.
    for (int i = 0; i < 1000 && reader.Done(err) == FgnFalse; i++) {
        if (const CFgnEntity* e = reader.GetCurrent(err)) out.push_back(Describe(e));
        if (reader.Step() != FgnErrNone) out.push_back("!");
    }
    return out;
}

// The generated or MAPKEY key of each row of the current table.
std::vector<std::string> RowKeys(MIFReader& reader) {
    std::vector<std::string> keys;
    TFgnFmtErr err = FgnErrNone;
    CFgnTbl* table = reader.GetCurrentTable(err);
    if (table == nullptr) return keys;
    for (; table->DoneRow(err) == FgnFalse; table->StepRow()) {
        std::string key;
        reader.GetRowKey(table->GetCurrentRow(err), key);
        keys.push_back(key);
    }
    return keys;
}

// Reads the skipped list or the warning list, by index from 0 until the accessor returns false,
// each entry as "line:column text".
std::vector<std::string> Messages(MIFReader& reader, bool skipped) {
    std::vector<std::string> out;
    MIFReadMessage m;
    for (int i = 0; skipped ? reader.GetSkipped(i, m) : reader.GetWarning(i, m); i++)
        out.push_back(std::to_string(m.line) + ":" + std::to_string(m.column) + " " + m.text);
    return out;
}

// ---- the corpus -----------------------------------------------------------------------

TEST(TolerantCorpus, FieldTypesOfVersion900ReadWithTheirValuesAsRead) {
    MIFDRIVER_SKIP_WITHOUT_CORPUS();
    const std::string mif = corpus::Path("fieldtypes_v900.mif");
    const std::string mid = corpus::Path("fieldtypes_v900.mid");
    MIFReader strict(mif.c_str(), mid.c_str());
    EXPECT_EQ(strict.LoadData(), FgnErrFailed);
    EXPECT_EQ(Triple(strict), "1@125:8");

    MIFReader reader(mif.c_str(), mid.c_str());
    reader.SetTolerant(true);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    EXPECT_EQ(reader.GetVersion(), 900);
    // Hosts see the later types as Decimal(20,0), Char(12) and Char(23).
    MIFColumnInfo info;
    mifdriver::ColumnType type;
    // Each entry gives the column's index, the type and width hosts see, and the type as read.
    // Column 4 checks that an ordinary Float column is reported unchanged.
    const struct {
        int column;
        TFgnClmnType host;
        int width;
        mifdriver::ColumnType type;
    } columns[] = {{3, FgnClmnDbl, 20, mifdriver::ColumnType::LargeInt},
                   {7, FgnClmnChar, 12, mifdriver::ColumnType::Time},
                   {8, FgnClmnChar, 23, mifdriver::ColumnType::DateTime},
                   {4, FgnClmnFloat, 0, mifdriver::ColumnType::Float}};
    for (const auto& c : columns) {
        SCOPED_TRACE(c.column);
        ASSERT_TRUE(reader.GetColumnInfo(c.column, info));
        EXPECT_EQ(info.type, c.host);
        EXPECT_EQ(info.width, c.width);
        ASSERT_TRUE(reader.GetColumnType(c.column, type));
        EXPECT_EQ(type, c.type);
    }
    TFgnFmtErr err = FgnErrNone;
    CFgnTbl* table = reader.GetCurrentTable(err);
    ASSERT_NE(table, nullptr);
    std::vector<const CFgnTblData*> row(table->GetCurrentRow(err)->begin(),
                                        table->GetCurrentRow(err)->end());
    ASSERT_EQ(row.size(), 11u); // the generated MAPKEY first
    // Row positions are one past the column indexes because of the generated key: column 3 is
    // row[4], 7 is row[8] and 8 is row[9].
    auto* big = dynamic_cast<const CFgnTblDataDbl*>(row[4]);
    ASSERT_NE(big, nullptr);
    // 123456789012345 is below 2^53, so the double holds it exactly.
    EXPECT_EQ(big->GetData(err), 123456789012345.0);
    auto* time = dynamic_cast<const CFgnTblDataChar*>(row[8]);
    auto* stamp = dynamic_cast<const CFgnTblDataChar*>(row[9]);
    ASSERT_TRUE(time != nullptr && stamp != nullptr);
    EXPECT_STREQ(time->GetData(err), "23:59:00");
    EXPECT_STREQ(stamp->GetData(err), "2022-03-23T14:56:00");
    long long exact = 0;
    // The as-read accessors give the typed value, and they refuse a column of another type, as the
    // last two checks show.
    ASSERT_TRUE(reader.GetLargeIntAsRead(3, exact));
    EXPECT_EQ(exact, 123456789012345LL);
    mifdriver::DateTime at;
    ASSERT_TRUE(reader.GetTimeAsRead(7, at));
    // 23:59:00 packs to 235900.
    EXPECT_EQ(at.hour * 10000 + at.minute * 100 + at.second, 235900);
    ASSERT_TRUE(reader.GetTimeAsRead(8, at));
    EXPECT_EQ(at.year * 10000 + at.month * 100 + at.day, 20220323);
    EXPECT_EQ(at.hour * 100 + at.minute, 1456);
    EXPECT_FALSE(reader.GetLargeIntAsRead(7, exact));
    EXPECT_FALSE(reader.GetTimeAsRead(3, at));

    EXPECT_EQ(StepObjects(reader), (std::vector<std::string>{"0 1", "0 2"}));
    EXPECT_EQ(RowKeys(reader), (std::vector<std::string>{"1", "2"}));
    // One warning for each column of a later type, placed at the line and column of its
    // declaration.
    EXPECT_EQ(Messages(reader, false),
              (std::vector<std::string>{
                  "8:10 read column `Field4` of type LargeInt, a type of Version 900 files; "
                  "hosts see a Decimal(20,0) number",
                  "12:10 read column `Field8` of type Time, a type of Version 900 files; hosts see "
                  "Char(12) text HH:MM:SS",
                  "13:10 read column `Field9` of type DateTime, a type of Version 900 files; hosts "
                  "see Char(23) text YYYY-MM-DDTHH:MM:SS"}));
}

TEST(TolerantCorpus, EveryKindOfObjectReadsOneEntityEach) {
    MIFDRIVER_SKIP_WITHOUT_CORPUS();
    const std::string mif = corpus::Path("geoms_all_kinds.mif");
    MIFReader strict(mif.c_str(), nullptr);
    ASSERT_EQ(strict.LoadData(), FgnErrNone);
    EXPECT_EQ(StepObjects(strict).size(), 14u); // 13 objects and the step that failed
    strict.UnloadData();
    // The triple is still there after unloading.
    EXPECT_EQ(Triple(strict), "1@601:62");

    // Tolerant reading turns every object into one entity, and the walk ends with no failed step.
    MIFReader reader(mif.c_str(), nullptr);
    reader.SetTolerant(true);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    // Point x3, Line, Pline x2, Pline Multiple, Rect, RoundRect, Ellipse, Arc x2,
    // Text, MultiPoint, Region, Collection: 16 objects by hand.
    EXPECT_EQ(
        StepObjects(reader),
        (std::vector<std::string>{"1 1", "1 2", "1 3", "3 4", "4 5", "4 6", "5 7", "6 8", "6 9",
                                  "10 10", "10 11", "10 12", "8 13", "2 14", "6 15", "6 16"}));
    reader.UnloadData();
    // A tolerant read of this file leaves an empty triple.
    EXPECT_EQ(Triple(reader), "0@0:0");
}

TEST(TolerantCorpus, NonEarthWithoutBoundsTakesItsExtentsFromTheData) {
    MIFDRIVER_SKIP_WITHOUT_CORPUS();
    const std::string mif = corpus::Path("nonearth_nobounds_flattened.mif");
    const std::string mid = corpus::Path("nonearth_nobounds_flattened.mid");
    MIFReader strict(mif.c_str(), mid.c_str());
    // The strict reading refuses the file at its header.
    EXPECT_EQ(strict.LoadData(), FgnErrFailed);
    EXPECT_EQ(Triple(strict), "1@72:5");

    MIFReader reader(mif.c_str(), mid.c_str());
    reader.SetTolerant(true);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    double b[4];
    // No extents before the objects are read; once all 20 are stepped through, extents come from
    // their coordinates.
    EXPECT_EQ(reader.GetExtents(b[0], b[1], b[2], b[3]), FgnErrNoExtents);
    EXPECT_EQ(StepObjects(reader).size(), 20u);
    EXPECT_EQ(reader.GetExtents(b[0], b[1], b[2], b[3]), FgnErrNone);
    EXPECT_LT(b[0], b[1]);
    EXPECT_EQ(RowKeys(reader).size(), 20u);
    EXPECT_EQ(reader.GetWarningCount(), 1);
}

TEST(TolerantCorpus, ABrokenFileStaysRefusedInBothReadings) {
    MIFDRIVER_SKIP_WITHOUT_CORPUS();
    const std::string mif = corpus::Path("malformed_junk_header.mif");
    // The same refusal, triple and message come out whether or not tolerance and skipping are on.
    for (bool tolerant : {false, true}) {
        MIFReader reader(mif.c_str(), nullptr);
        reader.SetTolerant(tolerant);
        reader.SetSkipFailures(tolerant);
        EXPECT_EQ(reader.LoadData(), FgnErrFailed);
        EXPECT_EQ(Triple(reader), "1@0:1");
        MIFReadMessage m;
        ASSERT_TRUE(reader.GetErrorMessage(m));
        EXPECT_EQ(m.line, 1);
        EXPECT_EQ(m.column, 1);
        EXPECT_STREQ(m.text, "`junk` is not a header statement (expected Version, Charset, "
                             "Delimiter, Unique, Index, CoordSys, Transform, Columns or Data)");
    }
}

// ---- skipping broken objects ---------------------------------------------------------------

const char* const kBrokenData = "Point 1 1\n"
                                "Pline 3\n0 0\n1 1\n    Pen (1,2,0)\n"
                                "Point 3 3\n"
                                "Region 2\n 3\n 0 0 1 1 1 0\n"
                                "Line 1 1 x 2\n"
                                "Point 6 6\n";

TEST_F(PairTest, SkippingDropsEachBrokenObjectWithItsRowAndGoesOn) {
    std::string mif = Write("b.mif", Header("Columns 1\n  Name Char(10)\n") + kBrokenData);
    // Six rows, one per object of kBrokenData, named a to f.
    std::string mid = Write("b.mid", "\"a\"\n\"b\"\n\"c\"\n\"d\"\n\"e\"\n\"f\"\n");
    MIFReader reader(mif.c_str(), mid.c_str());
    reader.SetSkipFailures(true);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    // Objects 2, 4 and 5 are broken: the rows after them keep their own keys.
    EXPECT_EQ(StepObjects(reader), (std::vector<std::string>{"1 1", "1 3", "1 6"}));
    // The kept rows keep their generated keys 1, 3 and 6 rather than being renumbered.
    EXPECT_EQ(RowKeys(reader), (std::vector<std::string>{"1", "3", "6"}));
    EXPECT_EQ(reader.GetSkippedCount(), 3);
    // Each message gives where the problem showed, then the line the object started on. The
    // Region's fault shows only at the Line that follows it, which is itself broken and skipped
    // too.
    EXPECT_EQ(Messages(reader, true),
              (std::vector<std::string>{
                  "12:5 skipped the object at line 9: Pline: 3 points announced, 2 found before "
                  "`Pen`",
                  "17:1 skipped the object at line 14: Region: 2 polygons announced, 1 found "
                  "before `Line`",
                  "17:10 skipped the object at line 17: Line: found `x`, expected a number"}));
    // A rewind meets the same objects again and counts none of them twice.
    ASSERT_EQ(reader.Rewind(), FgnErrNone);
    EXPECT_EQ(StepObjects(reader), (std::vector<std::string>{"1 1", "1 3", "1 6"}));
    EXPECT_EQ(reader.GetSkippedCount(), 3);
    ASSERT_EQ(reader.RewindTable(), FgnErrNone);
    EXPECT_EQ(RowKeys(reader), (std::vector<std::string>{"1", "3", "6"}));
    // The values of the rows that stay are their own.
    TFgnFmtErr err = FgnErrNone;
    // RowKeys left the table at its end, so it is rewound again before reading values.
    ASSERT_EQ(reader.RewindTable(), FgnErrNone);
    CFgnTbl* table = reader.GetCurrentTable(err);
    std::string names;
    for (; table->DoneRow(err) == FgnFalse; table->StepRow())
        names +=
            dynamic_cast<const CFgnTblDataChar*>(table->GetCurrentRow(err)->back())->GetData(err);
    EXPECT_EQ(names, "acf");
    reader.UnloadData();
    EXPECT_EQ(Triple(reader), "0@0:0");
}

TEST_F(PairTest, SkippingKeepsMapkeyRowsWithTheirObjects) {
    // With a Char MAPKEY, the keys come from the rows' own text, and the rows of the dropped
    // objects go with them.
    std::string mif = Write("k.mif", Header("Columns 1\n  MapKey Char(5)\n") + kBrokenData);
    std::string mid = Write("k.mid", "k1\nk2\nk3\nk4\nk5\nk6\n");
    MIFReader reader(mif.c_str(), mid.c_str());
    reader.SetSkipFailures(true);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    EXPECT_EQ(StepObjects(reader), (std::vector<std::string>{"1 k1", "1 k3", "1 k6"}));
    EXPECT_EQ(RowKeys(reader), (std::vector<std::string>{"k1", "k3", "k6"}));
}

TEST_F(PairTest, WithoutSkippingTheFirstBrokenObjectStopsTheReading) {
    std::string mif = Write("b.mif", Header("Columns 1\n  Name Char(10)\n") + kBrokenData);
    std::string mid = Write("b.mid", "\"a\"\n\"b\"\n\"c\"\n\"d\"\n\"e\"\n\"f\"\n");
    MIFReader reader(mif.c_str(), mid.c_str());
    reader.SetTolerant(true);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    // Tolerance without skipping: the broken Pline fails the step after the first point, and
    // nothing is skipped.
    EXPECT_EQ(StepObjects(reader), (std::vector<std::string>{"1 1", "!"}));
    EXPECT_EQ(reader.GetSkippedCount(), 0);
    // The table still has all six rows, since no object was dropped.
    EXPECT_EQ(RowKeys(reader).size(), 6u);
    MIFReadMessage m;
    ASSERT_TRUE(reader.GetErrorMessage(m));
    EXPECT_STREQ(m.text, "Pline: 3 points announced, 2 found before `Pen`");
    EXPECT_EQ(m.line, 12);
    EXPECT_EQ(m.column, 5);
    reader.UnloadData();
    EXPECT_EQ(Triple(reader), "1@112:12");
    // The message stays after unloading, as the triple does.
    ASSERT_TRUE(reader.GetErrorMessage(m)); // kept after unloading, as the triple
    EXPECT_EQ(m.line, 12);
}

// ---- settings ---------------------------------------------------------------------------

TEST_F(PairTest, TheSettingsFileSwitchesTolerantReadingForHostsThatNeverCall) {
    // The Multipoint is readable only when tolerant, and "Point 2" lacks its second number.
    std::string mif = Write("s.mif", Header("") + "Multipoint 1\n1 1\nPoint 2\nPoint 3 3\n");
    std::string ini = Write("s.ini", "[Reading]\nTolerant = Yes\nSkipFailures=1\n");
    {
        MIFReader reader(mif.c_str(), nullptr, ini.c_str());
        // The settings file is applied by LoadData, not by the constructor.
        EXPECT_FALSE(reader.GetTolerant());
        ASSERT_EQ(reader.LoadData(), FgnErrNone);
        EXPECT_TRUE(reader.GetTolerant());
        EXPECT_TRUE(reader.GetSkipFailures());
        EXPECT_FALSE(reader.GetDecimalComma());
        // "2 1" is the Multipoint; the broken Point is skipped, and the last point keeps its key
        // 3.
        EXPECT_EQ(StepObjects(reader), (std::vector<std::string>{"2 1", "1 3"}));
    }
    {
        // A call decides over the file; skipping still comes from it.
        MIFReader reader(mif.c_str(), nullptr, ini.c_str());
        reader.SetTolerant(false);
        ASSERT_EQ(reader.LoadData(), FgnErrNone);
        EXPECT_FALSE(reader.GetTolerant());
        EXPECT_EQ(StepObjects(reader), (std::vector<std::string>{"1 3"}));
        // Strict reading fails on the Multipoint as well, so both objects are skipped.
        EXPECT_EQ(reader.GetSkippedCount(), 2);
    }
    {
        // Without the file, the contract's reading.
        MIFReader reader(mif.c_str(), nullptr, Path("none.ini").c_str());
        ASSERT_EQ(reader.LoadData(), FgnErrFailed);
        EXPECT_FALSE(reader.GetTolerant());
    }
}

// ---- what hosts get ---------------------------------------------------------------------

size_t PointCount(const CFgnEntity* entity) {
    TFgnFmtErr err = FgnErrNone;
    auto* e = const_cast<CFgnEntity*>(entity);
    switch (e->GetType(err)) {
    case FgnEntityMPnt:
        return static_cast<CFgnMPnt*>(e)->GetPts(err)->size();
    case FgnEntityPline:
        return static_cast<CFgnPline*>(e)->GetPts(err)->size();
    case FgnEntityPly:
        return static_cast<CFgnPly*>(e)->GetPts(err)->size();
    case FgnEntityCPline:
        return static_cast<CFgnCPline*>(e)->GetGeometry(err)->size() * 1000;
    case FgnEntityCPly:
        return static_cast<CFgnCPly*>(e)->GetGeometry(err)->size() * 1000;
    default:
        return 0;
    }
}

TEST_F(PairTest, ACollectionReachesHostsAsItsRegionsElseItsLinesElseItsPoints) {
    const struct {
        const char* collection;
        TFgnEntityType type;
        size_t points; // points of a single run, or 1000 x the elements of a compound
    } cases[] = {
        {"Collection 3\n Region 1 3 0 0 1 1 1 0\n Line 0 0 5 5\n Multipoint 1 7 7\n", FgnEntityPly,
         3},
        {"Collection 2\n Region 1 3 0 0 1 1 1 0\n Region 2 3 0 0 1 1 1 0 3 5 5 6 6 6 5\n",
         FgnEntityCPly, 3000},
        {"Collection 2\n Pline 2 0 0 1 1\n Multipoint 2 7 7 8 8\n", FgnEntityPline, 2},
        {"Collection 2\n Line 0 0 1 1\n Pline 3 0 0 1 1 2 2\n", FgnEntityCPline, 2000},
        {"Collection 2\n Multipoint 2 7 7 8 8\n Point 9 9\n", FgnEntityMPnt, 3},
        {"Collection 0\n", FgnEntityUnknown, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.collection);
        // The trailing Point shows that numbering goes on at 2 after the collection.
        std::string mif = Write("c.mif", Header("") + c.collection + "Point 1 1\n");
        MIFReader reader(mif.c_str(), nullptr);
        reader.SetTolerant(true);
        ASSERT_EQ(reader.LoadData(), FgnErrNone);
        TFgnFmtErr err = FgnErrNone;
        const CFgnEntity* entity = reader.GetCurrent(err);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(const_cast<CFgnEntity*>(entity)->GetType(err), c.type);
        EXPECT_EQ(PointCount(entity), c.points);
        EXPECT_STREQ(entity->GetKey(err), "1");
        ASSERT_EQ(reader.Step(), FgnErrNone);
        EXPECT_EQ(Describe(reader.GetCurrent(err)), "1 2"); // the next object keeps its own key
    }
}

TEST_F(PairTest, ToolsGetTheWholeCollectionWithEachPartsClauses) {
    std::string mif = Write(
        "c.mif", Header("") +
                     "Collection 3\n  Region 1\n    3\n0 0\n1 0\n0 1\n    Pen (1,2,0)\n"
                     "    Brush (2,255,0)\n  Line 0 0 5 5\n    Pen (2,2,255)\n  Multipoint 1\n7 7\n"
                     "    Symbol (34,0,9)\nPoint 1 1\n");
    MIFReader reader(mif.c_str(), nullptr);
    reader.SetTolerant(true);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    mifdriver::Geometry g;
    mifdriver::Style s;
    // Tools get every member's geometry, each with the style clauses written after it.
    ASSERT_TRUE(reader.GetCurrentCollection(g, s));
    EXPECT_EQ(g.kind(), mifdriver::Kind::Collection);
    ASSERT_EQ(g.members().size(), 3u);
    ASSERT_EQ(s.members.size(), 3u);
    EXPECT_EQ(g.members()[0].kind(), mifdriver::Kind::Region);
    EXPECT_EQ(g.members()[0].parts()[0].size(), 3u);
    ASSERT_TRUE(s.members[0].pen && s.members[0].brush);
    // Brush (2,255,0) gives fore 255 and back 0; Pen (2,2,255) gives width 2 and color 255; Symbol
    // (34,0,9) gives shape 34 and size 9.
    EXPECT_EQ(s.members[0].brush->fore, 255u);
    EXPECT_EQ(*s.members[0].brush->back, 0u);
    EXPECT_EQ(g.members()[1].kind(), mifdriver::Kind::Line);
    ASSERT_TRUE(s.members[1].pen);
    EXPECT_EQ(s.members[1].pen->width, 2);
    EXPECT_EQ(s.members[1].pen->color, 255u);
    EXPECT_EQ(g.members()[2].kind(), mifdriver::Kind::Multipoint);
    ASSERT_TRUE(s.members[2].symbol);
    EXPECT_EQ(s.members[2].symbol->shape, 34);
    EXPECT_EQ(s.members[2].symbol->size, 9);
    ASSERT_EQ(reader.Step(), FgnErrNone);
    // The accessor returns false for an object that is not a collection.
    EXPECT_FALSE(reader.GetCurrentCollection(g, s)); // a Point
}

TEST_F(PairTest, AMultipointIsOneReadOnlyEntityWithItsSymbol) {
    std::string mif =
        Write("m.mif", Header("") + "Multipoint 3\n1 2\n3 4\n5 6\n    Symbol (35,255,12)\n");
    MIFReader reader(mif.c_str(), nullptr);
    reader.SetTolerant(true);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrNone;
    auto* mp = dynamic_cast<const CFgnMPnt*>(reader.GetCurrent(err));
    ASSERT_NE(mp, nullptr);
    const std::list<const CFgnPt*>* pts = mp->GetPts(err);
    ASSERT_EQ(pts->size(), 3u);
    EXPECT_EQ(pts->back()->GetX(err), 5);
    EXPECT_EQ(pts->back()->GetY(err), 6);
    long color = 0;
    double rotation = 0;
    short size = 0;
    // The definition text is the shape number, with color and size passed out through the
    // arguments.
    EXPECT_STREQ(mp->GetStyle(err)->GetDefinition(color, rotation, size, err), "35");
    EXPECT_EQ(size, 12);
    EXPECT_EQ(color, 0xFF0000); // host order: red in the low byte
    // Adding a point is refused because the entity is read-only.
    EXPECT_EQ(const_cast<CFgnMPnt*>(mp)->AddPt(1, 1), FgnErrReadOnly);
    double b[4];
    ASSERT_EQ(reader.Step(), FgnErrNone);
    // Once the single object has been stepped past, the extents cover its three points as x1, x2,
    // y1, y2: x from 1 to 5, y from 2 to 6.
    ASSERT_EQ(reader.GetExtents(b[0], b[1], b[2], b[3]), FgnErrNone);
    EXPECT_EQ(std::vector<double>(b, b + 4), (std::vector<double>{1, 5, 2, 6}));
}

// ---- byte order marks, decimal commas, messages ---------------------------------------------

TEST_F(PairTest, AByteOrderMarkOfTheMidIsDroppedAndNamedUnlessTheCharsetIsUtf8) {
    for (const char* charset : {"WindowsLatin1", "UTF-8"}) {
        SCOPED_TRACE(charset);
        std::string mif = Write("u.mif", std::string("Version 300\nCharset \"") + charset +
                                             "\"\nColumns 1\n  Name Char(5)\nData\nPoint 1 1\n");
        std::string mid = Write("u.mid", "\xEF\xBB\xBF\"ab\"\n");
        for (bool tolerant : {false, true}) {
            MIFReader reader(mif.c_str(), mid.c_str());
            reader.SetTolerant(tolerant);
            ASSERT_EQ(reader.LoadData(), FgnErrNone);
            TFgnFmtErr err = FgnErrNone;
            const CFgnTblData* value = reader.GetCurrentTable(err)->GetCurrentRow(err)->back();
            const char* text = dynamic_cast<const CFgnTblDataChar*>(value)->GetData(err);
            // The contract keeps the mark in the first value (and its quotes with it).
            EXPECT_STREQ(text, tolerant ? "ab" : "\xEF\xBB\xBF\"ab\"");
            // The mark is named only by the tolerant reading, and only when the charset is not
            // UTF-8.
            const bool named = tolerant && std::string(charset) != "UTF-8";
            EXPECT_EQ(reader.GetWarningCount(), named ? 1 : 0);
        }
    }
}

TEST_F(PairTest, DecimalCommasAreRefusedWithTheirReasonOrReadByTheSetting) {
    std::string mif = Write("d.mif", Header("") + "Point 34,7403083 31,9776167\nPoint 1,5 2,5\n");
    {
        MIFReader reader(mif.c_str(), nullptr);
        reader.SetTolerant(true);
        EXPECT_EQ(reader.LoadData(), FgnErrFailed);
        MIFReadMessage m;
        ASSERT_TRUE(reader.GetErrorMessage(m));
        EXPECT_STREQ(m.text,
                     "Point: the numbers look like decimal commas (`34,7403083`), which the "
                     "reader's decimal-comma setting reads (mifkit: --decimal-comma)");
        EXPECT_EQ(m.line, 6);
        // Column 9 is the comma in "Point 34,7403083", the first place the number stops looking
        // like one.
        EXPECT_EQ(m.column, 9);
    }
    {
        MIFReader reader(mif.c_str(), nullptr);
        // With the setting on, commas read as decimal points, the extents run from 1.5 to 34.74 in
        // x and from 2.5 to 31.98 in y, and one warning names the setting's use.
        reader.SetDecimalComma(true);
        ASSERT_EQ(reader.LoadData(), FgnErrNone);
        EXPECT_EQ(StepObjects(reader).size(), 2u);
        double b[4];
        ASSERT_EQ(reader.GetExtents(b[0], b[1], b[2], b[3]), FgnErrNone);
        EXPECT_EQ(std::vector<double>(b, b + 4),
                  (std::vector<double>{1.5, 34.7403083, 2.5, 31.9776167}));
        EXPECT_EQ(reader.GetWarningCount(), 1);
    }
}

TEST_F(PairTest, AMidThatCannotBeOpenedIsNamed) {
    std::string mif = Write("n.mif", Header("Columns 1\n  A Char(1)\n") + "Point 1 1\n");
    std::string mid = Path("missing.mid");
    MIFReader reader(mif.c_str(), mid.c_str());
    EXPECT_EQ(reader.LoadData(), FgnErrFailed);
    MIFReadMessage m;
    ASSERT_TRUE(reader.GetErrorMessage(m));
    // The message names the .MID path exactly as it was passed.
    EXPECT_EQ(std::string(m.text), "the .MID file `" + mid + "` of this .MIF cannot be opened");
    TFgnFmtErr err = FgnErrNone;
    EXPECT_NE(reader.GetLastError(err)->GetDescription(err), nullptr); // the contract's text stays
}

TEST_F(PairTest, EachFormIsNamedOnceWhateverTheRewinds) {
    // Two objects of each form, so a form seen twice, or again after a rewind, must still be named
    // once.
    std::string mif = Write("w.mif", Header("") + "Multipoint 1\n1 1\nMultipoint 1\n2 2\n"
                                                  "Point - 3 3\nPoint - 4 4\n");
    MIFReader reader(mif.c_str(), nullptr);
    reader.SetTolerant(true);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    StepObjects(reader);
    ASSERT_EQ(reader.Rewind(), FgnErrNone);
    StepObjects(reader);
    EXPECT_EQ(Messages(reader, false),
              (std::vector<std::string>{
                  "6:1 read a Multipoint object",
                  "10:7 read `- 3` as the number -3 (a blank between a sign and its number)"}));
    // A new load starts afresh.
    reader.UnloadData();
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    // Unloading clears the earlier warnings, so only what this load has met so far is counted.
    EXPECT_EQ(reader.GetWarningCount(), 1);
}

TEST_F(PairTest, TheCoordSysAndTransformNumbersAreKeptAsWritten) {
    // Tolerant reading keeps each number as its text, so "1.5", "-2.25" and "1e3" survive. The
    // Units, Affine and Bounds clauses are kept apart.
    std::string mif = Write(
        "p.mif", "CoordSys Earth Projection 3, 999, 0, 1.5, -2.25, 3.75, \"m\", 150, -38 Affine "
                 "Units \"m\", 1, 0.5, 0, 0, 1, 100 Bounds (0, 0) (10, 20)\nTransform 1.5, 0, -2, "
                 "1e3\nData\n");
    MIFReader reader(mif.c_str(), nullptr);
    reader.SetTolerant(true);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    MIFCoordSysAsRead cs;
    ASSERT_TRUE(reader.GetCoordSysAsRead(cs));
    EXPECT_EQ(cs.earth, 0);
    EXPECT_EQ(cs.projection, (std::vector<std::string>{"3", "999", "0", "1.5", "-2.25", "3.75"}));
    EXPECT_EQ(cs.projectionUnits, "m");
    EXPECT_EQ(cs.parameters, (std::vector<std::string>{"150", "-38"}));
    EXPECT_EQ(cs.affineUnits, "m");
    EXPECT_EQ(cs.affine, (std::vector<std::string>{"1", "0.5", "0", "0", "1", "100"}));
    EXPECT_TRUE(cs.hasBounds);
    EXPECT_EQ(cs.y2, 20);
    std::vector<std::string> transform;
    ASSERT_TRUE(reader.GetTransformAsRead(transform));
    EXPECT_EQ(transform, (std::vector<std::string>{"1.5", "0", "-2", "1e3"}));

    // The contract's reading has the integers only.
    std::string plain =
        Write("q.mif", "CoordSys Earth Projection 8, 33, \"m\", -75\nTransform 1, 2, 3, 4\nData\n");
    MIFReader strict(plain.c_str(), nullptr);
    // Without tolerance only the integer part of the projection is kept, and the -75 parameter is
    // dropped; the Transform's four integers are kept as written.
    ASSERT_EQ(strict.LoadData(), FgnErrNone);
    ASSERT_TRUE(strict.GetCoordSysAsRead(cs));
    EXPECT_EQ(cs.projection, (std::vector<std::string>{"8", "33"}));
    EXPECT_TRUE(cs.parameters.empty());
    ASSERT_TRUE(strict.GetTransformAsRead(transform));
    EXPECT_EQ(transform, (std::vector<std::string>{"1", "2", "3", "4"}));
}

} // namespace
