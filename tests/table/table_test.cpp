/*
 * Exercises MIFTbl in its two modes: read mode, built from a fixture header and an opened mid
 * source, and write mode, built from a path and FgnTrue. In read mode the tests walk rows with
 * DoneRow, GetCurrentRow and StepRow, rewind them, and check the MAPKEY key column that is put
 * first when the header names no key. In write mode they check the required order: add columns,
 * then AddRow, set fields, then UpdateRow. Helpers render each row as "a|b|c" text so that whole
 * tables compare as string vectors.
 */
#include "table/table.h"

#include "parser/mid.h"
#include "table/columns.h"

#include "header_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Files go under gtest's temp directory with a suite prefix. Reusing a leaf overwrites the earlier
// file, which BadInputNeverCrashes relies on for each case.
std::string temp_path(const std::string& leaf) {
    return ::testing::TempDir() + "table_test_" + leaf;
}

// Binary mode keeps CR LF and NUL bytes exactly as given. The temporary stream is destroyed, and
// so flushed and closed, before the path is returned, so a following mid_open sees the whole
// content.
std::string write_file(const std::string& leaf, const std::string& content) {
    std::string path = temp_path(leaf);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Lets MidPtr close the source when it leaves scope. unique_ptr skips the deleter for null, so a
// failed mid_open is never passed to mid_close.
struct MidCloser {
    void operator()(mid_src_t* mid) const { mid_close(mid); }
};
using MidPtr = std::unique_ptr<mid_src_t, MidCloser>;

// Tries each concrete value type in turn and ignores err. Numbers go through std::to_string, so
// floats and doubles show six decimals (1.5 becomes "1.500000"). Dates get a "d" prefix so an
// empty date still shows as "d", logicals become T or F, and an unmatched type gives "?".
std::string value_text(const CFgnTblData* value) {
    if (value == nullptr) return "(null)";
    TFgnFmtErr err = FgnErrFailed;
    if (auto* v = dynamic_cast<const CFgnTblDataInt2*>(value))
        return std::to_string(v->GetData(err));
    if (auto* v = dynamic_cast<const CFgnTblDataInt4*>(value))
        return std::to_string(v->GetData(err));
    if (auto* v = dynamic_cast<const CFgnTblDataFloat*>(value))
        return std::to_string(v->GetData(err));
    if (auto* v = dynamic_cast<const CFgnTblDataDbl*>(value))
        return std::to_string(v->GetData(err));
    if (auto* v = dynamic_cast<const CFgnTblDataLgcl*>(value)) return v->GetData(err) ? "T" : "F";
    if (auto* v = dynamic_cast<const CFgnTblDataDte*>(value))
        return std::string("d") + v->GetData(err);
    if (auto* v = dynamic_cast<const CFgnTblDataChar*>(value)) {
        const char* text = v->GetData(err);
        return text != nullptr ? text : "(null)";
    }
    return "?";
}

// The current row as "a|b|c".
std::string row_text(MIFTbl& tbl) {
    // err starts as failed so the check proves that GetCurrentRow set it.
    TFgnFmtErr err = FgnErrFailed;
    const std::list<const CFgnTblData*>* row = tbl.GetCurrentRow(err);
    EXPECT_EQ(err, FgnErrNone);
    std::string out;
    // A null list is kept apart from an empty one. An empty list renders as "", which is what the
    // tests expect once the rows are done.
    if (row == nullptr) return "(no list)";
    for (const CFgnTblData* value : *row) {
        if (!out.empty()) out += "|";
        out += value_text(value);
    }
    return out;
}

// Every row from the current one to the end, one per entry.
std::vector<std::string> all_rows(MIFTbl& tbl) {
    std::vector<std::string> rows;
    TFgnFmtErr err = FgnErrFailed;
    // The guard stops a table that never reports done after 1000 rows, so the test cannot hang.
    // err keeps the result of the last DoneRow call and is checked after the loop.
    for (int guard = 0; tbl.DoneRow(err) == FgnFalse && guard < 1000; ++guard) {
        rows.push_back(row_text(tbl));
        EXPECT_EQ(tbl.StepRow(), FgnErrNone);
    }
    EXPECT_EQ(err, FgnErrNone);
    return rows;
}

// Names come out in the table's column order, with a null name shown as "(null)".
std::vector<std::string> column_names(const MIFTbl& tbl) {
    TFgnFmtErr err = FgnErrFailed;
    std::vector<std::string> names;
    for (const CFgnTblClmn* c : *tbl.GetColumns(err)) {
        const char* name = c->GetName(err);
        names.push_back(name != nullptr ? name : "(null)");
    }
    return names;
}

// ---- read mode

TEST(ReadTable, GeneratedKeyNumbersRowsAcrossRewind) {
    // No header column is a key here, so the table puts a generated MAPKEY Int4 column in front
    // and numbers the rows itself.
    Header hdr({{"NAME", MIF_COL_CHAR, 10, 0},
                {"POP", MIF_COL_INTEGER, 0, 0},
                {"AREA", MIF_COL_DECIMAL, 8, 2}});
    // Quotes let a comma sit inside a value, as in "Back, lane", and the unquoted Side reads the
    // same way.
    std::string path =
        write_file("genkey.mid", "\"Main\",42,1.5\nSide,7,2\n\"Back, lane\",0,0.25\n");
    MidPtr mid(mid_open(path.c_str(), ",", hdr.ncols()));
    ASSERT_TRUE(mid);
    MIFTbl tbl(hdr.get(), mid.get());

    TFgnFmtErr err = FgnErrFailed;
    // The name comes from the fixture Header, not from the file.
    EXPECT_STREQ(tbl.GetName(err), "roads");
    EXPECT_EQ(column_names(tbl), (std::vector<std::string>{"MAPKEY", "NAME", "POP", "AREA"}));
    // The column getters are called through a non-const pointer, hence the const_cast.
    CFgnTblClmn* key = const_cast<CFgnTblClmn*>(tbl.GetColumns(err)->front());
    EXPECT_EQ(key->GetType(err), FgnClmnInt4);
    EXPECT_EQ(key->GetKey(err), FgnTrue);
    EXPECT_EQ(key->GetIndexed(err), FgnFalse);

    // The generated keys run 1, 2, 3 in file order.
    const std::vector<std::string> expected = {"1|Main|42|1.500000", "2|Side|7|2.000000",
                                               "3|Back, lane|0|0.250000"};
    EXPECT_EQ(all_rows(tbl), expected);
    EXPECT_EQ(row_text(tbl), ""); // empty after the last row
    // Stepping past the end still succeeds and leaves the table done.
    EXPECT_EQ(tbl.StepRow(), FgnErrNone);
    EXPECT_EQ(tbl.DoneRow(err), FgnTrue);

    // Rewinding restarts the key count at 1, so the same rows come back.
    EXPECT_EQ(tbl.RewindRow(), FgnErrNone);
    EXPECT_EQ(all_rows(tbl), expected);
    // Rewinding in the middle restarts the numbering too.
    EXPECT_EQ(tbl.RewindRow(), FgnErrNone);
    EXPECT_EQ(tbl.StepRow(), FgnErrNone);
    EXPECT_EQ(tbl.RewindRow(), FgnErrNone);
    EXPECT_EQ(row_text(tbl), expected[0]);
}

// A header column spelled MapKey is taken as the key in mixed case too. No column is added, and
// the file's own values 17 and 5 stay as the keys.
TEST(ReadTable, HeaderMapKeyColumnIsTheKey) {
    Header hdr({{"Name", MIF_COL_CHAR, 10, 0}, {"MapKey", MIF_COL_INTEGER, 0, 0}});
    std::string path = write_file("mapkey.mid", "a,17\nb,5\n");
    MidPtr mid(mid_open(path.c_str(), ",", hdr.ncols()));
    MIFTbl tbl(hdr.get(), mid.get());
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(column_names(tbl), (std::vector<std::string>{"Name", "MapKey"}));
    CFgnTblClmn* key = const_cast<CFgnTblClmn*>(tbl.GetColumns(err)->back());
    EXPECT_EQ(key->GetKey(err), FgnTrue);
    EXPECT_EQ(all_rows(tbl), (std::vector<std::string>{"a|17", "b|5"}));
}

// MAPKEY is in the header, so row 1 keeps 9 from the file. 70000 in the Smallint column reads as
// 4464, which is 70000 - 65536. 12/31/1999 becomes 19991231, and doubled quotes collapse to one.
// In row 2, "x" and empty numbers give 0, the 1999-12-31 form gives an empty date, and "f" gives
// F.
TEST(ReadTable, EveryValueKindFromMidText) {
    Header hdr({{"MAPKEY", MIF_COL_INTEGER, 0, 0},
                {"S", MIF_COL_SMALLINT, 0, 0},
                {"F", MIF_COL_FLOAT, 0, 0},
                {"D", MIF_COL_DECIMAL, 10, 2},
                {"T", MIF_COL_DATE, 0, 0},
                {"C", MIF_COL_CHAR, 20, 0},
                {"L", MIF_COL_LOGICAL, 0, 0}});
    std::string path = write_file("kinds.mid", "9,70000,0.5,-1.25,12/31/1999,\"say \"\"hi\"\"\",T\n"
                                               "x,,,,1999-12-31,,f\n");
    MidPtr mid(mid_open(path.c_str(), ",", hdr.ncols()));
    MIFTbl tbl(hdr.get(), mid.get());
    EXPECT_EQ(all_rows(tbl),
              (std::vector<std::string>{"9|4464|0.500000|-1.250000|d19991231|say \"hi\"|T",
                                        "0|0|0.000000|0.000000|d||F"}));
}

// The one-field line "c" stops the reading, so "d,4" after it is never returned.
TEST(ReadTable, ShortLineEndsTheRows) {
    Header hdr({{"A", MIF_COL_CHAR, 10, 0}, {"B", MIF_COL_INTEGER, 0, 0}});
    std::string path = write_file("short.mid", "a,1\nb,2\nc\nd,4\n");
    MidPtr mid(mid_open(path.c_str(), ",", hdr.ncols()));
    MIFTbl tbl(hdr.get(), mid.get());
    EXPECT_EQ(all_rows(tbl), (std::vector<std::string>{"1|a|1", "2|b|2"}));
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(tbl.DoneRow(err), FgnTrue);
    // After that stop the current row is an empty list and no error is reported.
    const std::list<const CFgnTblData*>* row = tbl.GetCurrentRow(err);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->empty());
    EXPECT_EQ(err, FgnErrNone);
}

// A NUL cuts a field ("a\0b" reads as "a"), CR is dropped, extra fields are ignored, and an open
// quote ends the rows at that line. Junk in the integer column reads as 0. The huge field comes
// back whole even though the CHAR column is 10 wide.
TEST(ReadTable, BadInputNeverCrashes) {
    // A field of 3 MiB.
    const std::string huge(3 * 1024 * 1024, 'z');
    const struct {
        const char* name;
        std::string content;
        std::vector<std::string> rows;
    } cases[] = {
        {"empty", "", {}},
        {"quote left open", "a,1\n\"open,2\nc,3\n", {"1|a|1"}},
        {"NUL inside a field", std::string("a\0b,1\nc,2\n", 10), {"1|a|1", "2|c|2"}},
        {"NUL as a whole line", std::string("\0\0\0\n", 4), {}},
        {"CR LF", "a,1\r\nb,2\r\n", {"1|a|1", "2|b|2"}},
        {"last line without newline", "a,1\nb,2", {"1|a|1", "2|b|2"}},
        {"more fields than columns", "a,1,x,y\n", {"1|a|1"}},
        {"enormous field", huge + ",5\n", {"1|" + huge + "|5"}},
        {"binary junk", "\xFF\xFE\x01,\x80\x90\n", {"1|\xFF\xFE\x01|0"}},
    };
    // Each case gets a fresh file, source and table, so no case sees state from another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Header hdr({{"A", MIF_COL_CHAR, 10, 0}, {"B", MIF_COL_INTEGER, 0, 0}});
        std::string path = write_file("bad.mid", c.content);
        MidPtr mid(mid_open(path.c_str(), ",", hdr.ncols()));
        ASSERT_TRUE(mid);
        MIFTbl tbl(hdr.get(), mid.get());
        EXPECT_EQ(all_rows(tbl), c.rows);
    }
}

// A missing file makes mid_open return null. A table built on a null source acts as empty, yet
// still lists the header columns after the generated key.
TEST(ReadTable, MissingSourceGivesNoRows) {
    Header hdr({{"A", MIF_COL_CHAR, 10, 0}});
    EXPECT_EQ(mid_open(temp_path("does-not-exist.mid").c_str(), ",", 1), nullptr);
    MIFTbl tbl(hdr.get(), nullptr);
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(tbl.DoneRow(err), FgnTrue);
    EXPECT_EQ(row_text(tbl), "");
    EXPECT_EQ(tbl.StepRow(), FgnErrNone);
    // Nothing to rewind: refused, and the rows stay done.
    EXPECT_EQ(tbl.RewindRow(), FgnErrFailed);
    EXPECT_EQ(tbl.DoneRow(err), FgnTrue);
    EXPECT_EQ(column_names(tbl), (std::vector<std::string>{"MAPKEY", "A"}));
}

// With no header the source splits into 0 fields, so each row holds only its generated key and the
// text "a" and "b" is not shown.
TEST(ReadTable, NullHeaderGivesOnlyTheGeneratedKey) {
    std::string path = write_file("noheader.mid", "a\nb\n");
    MidPtr mid(mid_open(path.c_str(), ",", 0));
    MIFTbl tbl(nullptr, mid.get());
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(tbl.GetName(err), nullptr);
    EXPECT_EQ(column_names(tbl), (std::vector<std::string>{"MAPKEY"}));
    EXPECT_EQ(all_rows(tbl), (std::vector<std::string>{"1", "2"}));
}

// The column of type 99 is left out of the column list. Its field is still split off by the
// source, which is opened with all three header columns, so B still gets 3.
TEST(ReadTable, UnknownHeaderColumnTypeIsSkipped) {
    Header hdr({{"A", MIF_COL_CHAR, 10, 0}, {"X", 99, 0, 0}, {"B", MIF_COL_INTEGER, 0, 0}});
    std::string path = write_file("unknown.mid", "a,skipped,3\n");
    MidPtr mid(mid_open(path.c_str(), ",", hdr.ncols()));
    MIFTbl tbl(hdr.get(), mid.get());
    EXPECT_EQ(column_names(tbl), (std::vector<std::string>{"MAPKEY", "A", "B"}));
    EXPECT_EQ(all_rows(tbl), (std::vector<std::string>{"1|a|3"}));
}

// The header wants two fields but each split line gives one, so the first line already ends the
// rows.
TEST(ReadTable, SourceSplittingFewerFieldsThanTheHeaderEndsTheRows) {
    Header hdr({{"A", MIF_COL_CHAR, 10, 0}, {"B", MIF_COL_INTEGER, 0, 0}});
    std::string path = write_file("narrow.mid", "a,1\n");
    MidPtr mid(mid_open(path.c_str(), ",", 1)); // opened for one column only
    MIFTbl tbl(hdr.get(), mid.get());
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(tbl.DoneRow(err), FgnTrue);
    EXPECT_EQ(row_text(tbl), "");
}

// Allocators that always fail, used to force the runtime's out-of-memory stop during a step.
void* no_memory(size_t) {
    return nullptr;
}
void* no_memory_again(void*, size_t) {
    return nullptr;
}

// The failing allocator is set only around one StepRow and set back to null right after it. The
// stop fails that step and leaves the table done, but RewindRow recovers all three rows from the
// start.
TEST(ReadTable, RuntimeStopFailsTheStepInsteadOfEscaping) {
    Header hdr({{"A", MIF_COL_CHAR, 10, 0}});
    std::string path = write_file("stop.mid", "a\nb\nc\n");
    MidPtr mid(mid_open(path.c_str(), ",", hdr.ncols()));
    MIFTbl tbl(hdr.get(), mid.get());
    testing::internal::CaptureStderr(); // the runtime's fatal report
    testing::internal::CaptureStdout();
    F_SetAllocator(no_memory, no_memory_again);
    TFgnFmtErr step = tbl.StepRow();
    F_SetAllocator(nullptr, nullptr);
    // The captured output is discarded. It is captured only to keep the fatal report out of the
    // test log.
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(step, FgnErrFailed);
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(tbl.DoneRow(err), FgnTrue);
    EXPECT_EQ(row_text(tbl), "");
    // The next call starts clean.
    EXPECT_EQ(tbl.RewindRow(), FgnErrNone);
    EXPECT_EQ(all_rows(tbl), (std::vector<std::string>{"1|a", "2|b", "3|c"}));
}

// Each call runs as the array is initialised, from top to bottom, on a table that has a header but
// no source.
TEST(ReadTable, ModeForeignOperations) {
    Header hdr({{"A", MIF_COL_CHAR, 10, 0}});
    MIFTbl tbl(hdr.get(), nullptr);
    const struct {
        const char* op;
        TFgnFmtErr result;
    } cases[] = {
        {"AddClmnChar", tbl.AddClmnChar("N", FgnFalse, FgnFalse, 5)},
        {"AddClmnDbl", tbl.AddClmnDbl("N", FgnFalse, FgnFalse, 5, 2)},
        {"AddClmnDte", tbl.AddClmnDte("N", FgnFalse, FgnFalse)},
        {"AddClmnFloat", tbl.AddClmnFloat("N", FgnFalse, FgnFalse, 5, 2)},
        {"AddClmnInt2", tbl.AddClmnInt2("N", FgnFalse, FgnFalse)},
        {"AddClmnInt4", tbl.AddClmnInt4("N", FgnFalse, FgnFalse)},
        {"AddClmnLgcl", tbl.AddClmnLgcl("N", FgnFalse, FgnFalse)},
        {"AddRow", tbl.AddRow()},
        {"UpdateRow", tbl.UpdateRow()},
        {"SetInt2Field", tbl.SetInt2Field("A", 1)},
        {"SetInt4Field", tbl.SetInt4Field("A", 1)},
        {"SetFloatField", tbl.SetFloatField("A", 1)},
        {"SetDblField", tbl.SetDblField("A", 1)},
        {"SetCharField", tbl.SetCharField("A", "x")},
        {"SetDteField", tbl.SetDteField("A", "1/1/2000")},
        {"SetLgclField", tbl.SetLgclField("A", 'T')},
        {"LinkLayer", tbl.LinkLayer("Roads")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        // Every write operation is refused with FgnErrReadOnly; only LinkLayer is accepted.
        EXPECT_EQ(c.result, std::string(c.op) == "LinkLayer" ? FgnErrNone : FgnErrReadOnly);
    }
    TFgnFmtErr err = FgnErrNone;
    // A read-mode table lists no layers and reports FgnErrAllLayers, and the refused column adds
    // leave the columns unchanged.
    EXPECT_EQ(tbl.GetLayers(err), nullptr);
    EXPECT_EQ(err, FgnErrAllLayers);
    EXPECT_EQ(column_names(tbl), (std::vector<std::string>{"MAPKEY", "A"}));
}

// ---- write mode

class WriteTable : public ::testing::Test {
  protected:
    // Each test writes to a file named after itself, so no two tests share a file. The path plus
    // FgnTrue builds a write-mode table.
    void SetUp() override {
        m_path = temp_path(
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".mid");
        m_tbl = std::make_unique<MIFTbl>(m_path.c_str(), FgnTrue);
    }
    std::string m_path;
    std::unique_ptr<MIFTbl> m_tbl;
};

// The read operations give no row (FgnErrFailed), report done with no error, and refuse to step or
// rewind. The name is the path the table was built with.
TEST_F(WriteTable, ModeForeignOperations) {
    TFgnFmtErr err = FgnErrNone;
    EXPECT_EQ(m_tbl->GetCurrentRow(err), nullptr);
    EXPECT_EQ(err, FgnErrFailed);
    err = FgnErrFailed;
    EXPECT_EQ(m_tbl->DoneRow(err), FgnTrue);
    EXPECT_EQ(err, FgnErrNone);
    EXPECT_EQ(m_tbl->StepRow(), FgnErrFailed);
    EXPECT_EQ(m_tbl->RewindRow(), FgnErrFailed);
    EXPECT_STREQ(m_tbl->GetName(err), m_path.c_str());
}

// Names are compared without regard to letter case. Empty and null names are refused, and a
// refused add leaves the column list as it was.
TEST_F(WriteTable, ColumnAddChecks) {
    EXPECT_EQ(m_tbl->AddClmnInt4("Pop", FgnFalse, FgnFalse), FgnErrNone);
    const struct {
        const char* name;
        TFgnFmtErr result;
    } cases[] = {
        {"POP", FgnErrFailed}, // same name in other letter case
        {"pop", FgnErrFailed}, {"", FgnErrFailed}, {nullptr, FgnErrFailed}, {"Pop2", FgnErrNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(m_tbl->AddClmnChar(c.name, FgnFalse, FgnFalse, 10), c.result);
    }
    EXPECT_EQ(column_names(*m_tbl), (std::vector<std::string>{"Pop", "Pop2"}));

    // The first AddRow freezes the columns, even when it fails.
    EXPECT_EQ(m_tbl->AddRow(), FgnErrNone);
    // A second AddRow while a row is still open fails.
    EXPECT_EQ(m_tbl->AddRow(), FgnErrFailed);
    EXPECT_EQ(m_tbl->AddClmnLgcl("Late", FgnFalse, FgnFalse), FgnErrFailed);
    // UpdateRow closes the open row, yet the columns stay frozen afterward.
    EXPECT_EQ(m_tbl->UpdateRow(), FgnErrNone);
    EXPECT_EQ(m_tbl->AddClmnLgcl("Later", FgnFalse, FgnFalse), FgnErrFailed);
    EXPECT_EQ(column_names(*m_tbl), (std::vector<std::string>{"Pop", "Pop2"}));
}

// In a write-mode table only the added columns appear, with no generated key.
TEST_F(WriteTable, EveryColumnAddBuildsItsKind) {
    EXPECT_EQ(m_tbl->AddClmnChar("C", FgnFalse, FgnTrue, 30), FgnErrNone);
    EXPECT_EQ(m_tbl->AddClmnDbl("D", FgnFalse, FgnFalse, 12, 3), FgnErrNone);
    EXPECT_EQ(m_tbl->AddClmnDte("T", FgnFalse, FgnFalse), FgnErrNone);
    EXPECT_EQ(m_tbl->AddClmnFloat("F", FgnFalse, FgnFalse, 8, 1), FgnErrNone);
    EXPECT_EQ(m_tbl->AddClmnInt2("S", FgnFalse, FgnFalse), FgnErrNone);
    EXPECT_EQ(m_tbl->AddClmnInt4("I", FgnTrue, FgnFalse), FgnErrNone);
    EXPECT_EQ(m_tbl->AddClmnLgcl("L", FgnFalse, FgnFalse), FgnErrNone);
    TFgnFmtErr err = FgnErrFailed;
    std::string kinds;
    for (const CFgnTblClmn* c : *m_tbl->GetColumns(err)) {
        auto* column = const_cast<CFgnTblClmn*>(c);
        kinds += std::to_string(column->GetType(err));
        kinds += column->GetKey(err) == FgnTrue ? "k" : "";
        kinds += column->GetIndexed(err) == FgnTrue ? "i" : "";
    }
    EXPECT_EQ(kinds, "5i34201k7");
}

// A row opens only with at least one column, setters need an open row, and each open row takes
// exactly one UpdateRow.
TEST_F(WriteTable, RowOrderChecks) {
    // Without columns a row cannot open, and the columns stay open for adding.
    EXPECT_EQ(m_tbl->AddRow(), FgnErrFailed);
    EXPECT_EQ(m_tbl->AddClmnInt2("S", FgnFalse, FgnFalse), FgnErrNone);
    EXPECT_EQ(m_tbl->UpdateRow(), FgnErrFailed);
    // A field setting without an open row fails and touches nothing.
    EXPECT_EQ(m_tbl->SetInt2Field("S", 1), FgnErrFailed);
    EXPECT_EQ(m_tbl->AddRow(), FgnErrNone);
    EXPECT_EQ(m_tbl->AddRow(), FgnErrFailed);
    EXPECT_EQ(m_tbl->SetInt2Field("S", 1), FgnErrNone);
    EXPECT_EQ(m_tbl->UpdateRow(), FgnErrNone);
    EXPECT_EQ(m_tbl->UpdateRow(), FgnErrFailed);
    EXPECT_EQ(m_tbl->SetInt2Field("S", 2), FgnErrFailed);
}

// All cases run in order against the single row opened above.
TEST_F(WriteTable, FieldSetterChecks) {
    ASSERT_EQ(m_tbl->AddClmnInt2("S", FgnFalse, FgnFalse), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnChar("C", FgnFalse, FgnFalse, 10), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnDte("D", FgnFalse, FgnFalse), FgnErrNone);
    ASSERT_EQ(m_tbl->AddRow(), FgnErrNone);
    const struct {
        const char* what;
        TFgnFmtErr result;
        TFgnFmtErr expected;
    } cases[] = {
        {"Int4 on a Smallint column", m_tbl->SetInt4Field("S", 5), FgnErrFailed},
        {"Float on a Smallint column", m_tbl->SetFloatField("S", 5), FgnErrFailed},
        {"unknown column", m_tbl->SetInt2Field("Nope", 5), FgnErrFailed},
        {"null column", m_tbl->SetInt2Field(nullptr, 5), FgnErrFailed},
        {"empty column", m_tbl->SetInt2Field("", 5), FgnErrFailed},
        {"null text", m_tbl->SetCharField("C", nullptr), FgnErrFailed},
        {"null date", m_tbl->SetDteField("D", nullptr), FgnErrFailed},
        {"Dbl on a Char column", m_tbl->SetDblField("C", 1), FgnErrFailed},
        {"Lgcl on a Date column", m_tbl->SetLgclField("D", 'T'), FgnErrFailed},
        {"unreadable date", m_tbl->SetDteField("d", "1999-12-31"), FgnErrNone},
        {"name in other case", m_tbl->SetInt2Field("s", 3), FgnErrNone},
        {"text", m_tbl->SetCharField("C", "first"), FgnErrNone},
        {"text again", m_tbl->SetCharField("C", "second"), FgnErrNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, c.expected);
    }
}

// A write-mode table accepts LinkLayer but still reports all layers, just as read mode does.
TEST_F(WriteTable, Layers) {
    TFgnFmtErr err = FgnErrNone;
    EXPECT_EQ(m_tbl->LinkLayer("Roads"), FgnErrNone);
    EXPECT_EQ(m_tbl->GetLayers(err), nullptr);
    EXPECT_EQ(err, FgnErrAllLayers);

    // This table, built with no name and FgnFalse, keeps the linked layers. A name that differs
    // only in case is dropped in favour of its first spelling, and a null name is refused.
    MIFTbl some(nullptr, FgnFalse);
    EXPECT_EQ(some.LinkLayer("Roads"), FgnErrNone);
    EXPECT_EQ(some.LinkLayer("roads"), FgnErrNone);
    EXPECT_EQ(some.LinkLayer("Rivers"), FgnErrNone);
    EXPECT_EQ(some.LinkLayer(nullptr), FgnErrFailed);
    const std::list<const char*>* layers = some.GetLayers(err);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(err, FgnErrNone);
    std::vector<std::string> names(layers->begin(), layers->end());
    EXPECT_EQ(names, (std::vector<std::string>{"Roads", "Rivers"}));
    EXPECT_EQ(some.GetName(err), nullptr);
}

} // namespace
