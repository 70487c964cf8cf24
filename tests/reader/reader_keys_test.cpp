// Keys of the reader's entities: generated numbers, the MAPKEY values of the
// .MID in each column type (whatever locale the host has set), the second
// view of the .MID staying in step with the objects, and running out of keys.
#include "mifdriver/mif_reader.h"

#include "locale_guard.h"
#include "pair_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The MAPKEY value of the host table's current row as text (Char/Date text,
// numbers in the classic locale), for checking that a row carries its object's key.
std::string RowKey(CFgnTbl* table) {
    // Walks the column list and the row's values side by side, so the two lists are taken to be in
    // the same order and the row no longer than the columns. The first column whose GetKey answers
    // FgnTrue decides. An Int4 value, the class a generated key comes in, is printed with
    // std::to_string. A Char value is returned as its text, any other class gives "?", and a row
    // without a key column gives "none".
    TFgnFmtErr err = FgnErrFailed;
    const std::list<const CFgnTblClmn*>* columns = table->GetColumns(err);
    const std::list<const CFgnTblData*>* row = table->GetCurrentRow(err);
    auto column = columns->begin();
    for (auto value = row->begin(); value != row->end(); ++value, ++column) {
        // GetKey is reached through const_cast because the list holds const columns.
        if (const_cast<CFgnTblClmn*>(*column)->GetKey(err) != FgnTrue) continue;
        if (auto* v = dynamic_cast<const CFgnTblDataInt4*>(*value))
            return std::to_string(v->GetData(err));
        if (auto* v = dynamic_cast<const CFgnTblDataChar*>(*value)) return v->GetData(err);
        // A key column of any other data class is reported rather than skipped, so a wrong class
        // shows up as a mismatch in the comparison.
        return "?";
    }
    return "none";
}

// With no MAPKEY column the reader numbers the objects itself, and the table it hands out carries
// the same numbers in its key column, so the rows must equal the objects.
TEST_F(PairTest, GeneratedKeysNumberTheObjectsAndTheirRows) {
    std::string mif = Write("g.mif", PairTest::Header("Columns 1\n  Name Char(5)\n") +
                                         "Point 1 1\nPoint 2 2\nPoint 3 3\n");
    std::string mid = Write("g.mid", "a\nb\nc\n");
    MIFReader reader(mif.c_str(), mid.c_str());
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrFailed;
    CFgnTbl* table = reader.GetCurrentTable(err);
    ASSERT_NE(table, nullptr);
    std::vector<std::string> objects, rows;
    while (reader.Done(err) == FgnFalse) {
        objects.push_back(reader.GetCurrent(err)->GetKey(err));
        rows.push_back(RowKey(table));
        // The object and table iterations move separately, so both are stepped to keep row i
        // beside object i.
        reader.Step();
        table->StepRow();
    }
    EXPECT_EQ(objects, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(rows, objects);
    EXPECT_EQ(reader.Rewind(), FgnErrNone);
    // Describe prints type then key; the point shows as "1 1", so after a rewind the generated
    // numbers start again at 1 instead of going on at 4.
    EXPECT_EQ(Describe(reader.GetCurrent(err)), "1 1");
}

// One case: a MAPKEY column type, the field both .MID lines carry for it, and the key that field
// must give.
struct KeyRow {
    const char* column; // the MAPKEY column's type
    const char* value;  // its field in the first .MID line
    const char* key;    // the first object's key
};

// Lets gtest name a failing case by its type and field instead of dumping the struct's bytes.
void PrintTo(const KeyRow& row, std::ostream* os) {
    *os << row.column << " " << row.value;
}

class KeyTypeTest : public PairTest, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(KeyTypeTest, TheFirstRowKeysTheFirstObject) {
    const KeyRow& row = GetParam();
    // MAPKEY is the second column, so each .MID line is "first," or "second," followed by the
    // case's field.
    std::string mif =
        Write("k.mif", PairTest::Header(std::string("Columns 2\n  Name Char(5)\n  MAPKEY ") +
                                        row.column + "\n") +
                           "Point 1 1\nPoint 2 2\n");
    std::string mid =
        Write("k.mid", std::string("first,") + row.value + "\nsecond," + row.value + "\n");
    // Each case runs twice; under the LocaleGuard the keys must read exactly as they do in the C
    // locale.
    for (bool foreignLocale : {false, true}) {
        SCOPED_TRACE(foreignLocale ? "decimal-comma locale" : "C locale");
        // Held by pointer so the guard exists only in the second pass and is destroyed at the end
        // of that pass, before the next case.
        std::unique_ptr<LocaleGuard> locale;
        if (foreignLocale) locale = std::make_unique<LocaleGuard>();
        MIFReader reader(mif.c_str(), mid.c_str());
        ASSERT_EQ(reader.LoadData(), FgnErrNone);
        TFgnFmtErr err = FgnErrFailed;
        const CFgnEntity* entity = reader.GetCurrent(err);
        ASSERT_NE(entity, nullptr);
        EXPECT_STREQ(entity->GetKey(err), row.key);
        EXPECT_EQ(reader.Step(), FgnErrNone);
        // Both lines carry the same field, so the second object, keyed from the second row, must
        // give the same text.
        EXPECT_STREQ(reader.GetCurrent(err)->GetKey(err), row.key); // from the second row
    }
}

// Worked cases: Smallint 70000 keys as 4464, which is 70000 minus 65536. Float 0.1 keys as
// 0.1000000014901161, the single-precision value printed with 16 significant digits. Decimal(20,
// 2) 12345678901234567.5 keys as 1.234567890123457e+16, again 16 digits. Date 1/15/2004 keys as
// 20040115, while 2004-01-15 gives an empty key, as an empty Char field does.
INSTANTIATE_TEST_SUITE_P(
    ColumnTypes, KeyTypeTest,
    ::testing::Values(KeyRow{"Char(10)", "A12", "A12"},
                      KeyRow{"Char(10)", "\"quoted, with comma\"", "quoted, with comma"},
                      KeyRow{"Char(10)", "", ""}, KeyRow{"Integer", "42", "42"},
                      KeyRow{"Integer", "-2147483648", "-2147483648"},
                      KeyRow{"Smallint", "-12", "-12"}, KeyRow{"Smallint", "70000", "4464"},
                      KeyRow{"Float", "0.1", "0.1000000014901161"},
                      KeyRow{"Float", "1e30", "1.000000015047466e+30"},
                      KeyRow{"Decimal(12, 3)", "1234567.891", "1234567.891"},
                      KeyRow{"Decimal(20, 2)", "12345678901234567.5", "1.234567890123457e+16"},
                      KeyRow{"Decimal(5, 1)", "-0.5", "-0.5"},
                      KeyRow{"Date", "1/15/2004", "20040115"}, KeyRow{"Date", "2004-01-15", ""}),
    [](const ::testing::TestParamInfo<KeyRow>& info) {
        // The index keeps names unique where a type repeats, and the type is cut at "(" so
        // "Decimal(12, 3)" adds only "Decimal".
        std::string name = std::to_string(info.index) + "_";
        for (const char* c = info.param.column; *c != 0 && *c != '('; c++) name += *c;
        return name;
    });

// Decimal keys against the C library's own "%.16g" in the C locale, over
// values of every magnitude; the reader runs under a decimal-comma locale.
TEST_F(PairTest, DecimalKeysReadAsPrintfWouldPrintThem) {
    // A fixed seed makes the 300 generated fields the same on every run.
    std::mt19937_64 random(20040115);
    std::vector<std::string> fields = {"0",
                                       "-0",
                                       "1",
                                       "-1",
                                       "0.1",
                                       "1e-300",
                                       "-2.5e+300",
                                       "123456789012345678",
                                       "9007199254740993",
                                       "4.9e-324"};
    for (int i = 0; i < 300; i++) {
        double mantissa = std::uniform_real_distribution<double>(-10, 10)(random);
        int exponent = std::uniform_int_distribution<int>(-40, 40)(random);
        char text[64];
        // Each field is the mantissa in 17 significant digits followed by an exponent from -40 to
        // 40, giving values over a wide range of magnitudes.
        std::snprintf(text, sizeof text, "%.17ge%d", mantissa, exponent);
        fields.push_back(text);
    }
    std::string data, rows;
    std::vector<std::string> expected;
    for (const std::string& field : fields) {
        data += "Point 0 0\n";
        rows += field + "\n";
        char text[64];
        // The expected key is what strtod and "%.16g" make of the field here, before the
        // LocaleGuard below, so it is written in the classic locale.
        std::snprintf(text, sizeof text, "%.16g", std::strtod(field.c_str(), nullptr));
        expected.push_back(text);
    }
    std::string mif =
        Write("d.mif", PairTest::Header("Columns 1\n  MAPKEY Decimal(30, 10)\n") + data);
    std::string mid = Write("d.mid", rows);
    // Set only after the expected strings exist and before the reader is built, so only the reader
    // runs under the decimal-comma locale.
    LocaleGuard locale;
    MIFReader reader(mif.c_str(), mid.c_str());
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    // The limit of 1000 covers all 310 objects; the default of 100 would cut the list short.
    EXPECT_EQ(StepKeys(reader, 1000), expected);
}

// The column is named "mapkey" in lower case and still serves as the key column: RowKey finds it
// as the file's own first column, so no generated column stands ahead of it.
TEST_F(PairTest, KeysComeFromTheirOwnViewOfTheMid) {
    std::string mif =
        Write("v.mif", PairTest::Header("Columns 2\n  mapkey Char(5)\n  N Integer\n") +
                           "Point 1 1\nPoint 2 2\nPoint 3 3\n");
    std::string mid = Write("v.mid", "a,1\nb,2\nc,3\n");
    MIFReader reader(mif.c_str(), mid.c_str());
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrFailed;
    CFgnTbl* table = reader.GetCurrentTable(err);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(RowKey(table), "a"); // the file's column, no generated one
    // The host's moves of its table leave the keys alone.
    table->StepRow();
    // After the host moves its table two rows on, the current object is still keyed "a".
    table->StepRow();
    EXPECT_EQ(Describe(reader.GetCurrent(err)), "1 a");
    // Even with the table iteration past its only table, Step keys the next object from the
    // reader's own view of the .MID.
    EXPECT_EQ(reader.StepTable(), FgnErrNone);
    EXPECT_EQ(reader.Step(), FgnErrNone);
    EXPECT_EQ(Describe(reader.GetCurrent(err)), "1 b");
    // RewindTable does not rewind the keys either: the third object still gets "c".
    EXPECT_EQ(reader.RewindTable(), FgnErrNone);
    EXPECT_EQ(reader.Step(), FgnErrNone);
    EXPECT_EQ(Describe(reader.GetCurrent(err)), "1 c");
    // A rewind repeats the keys from the first row.
    EXPECT_EQ(reader.Rewind(), FgnErrNone);
    // Rewind restarts the reader's own view at the first row.
    EXPECT_EQ(StepKeys(reader), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(PairTest, WithoutAMidFileKeysAreGeneratedEvenWithAMapkeyColumn) {
    std::string mif = Write("n.mif", PairTest::Header("Columns 1\n  MAPKEY Char(5)\n") +
                                         "Point 1 1\nPoint 2 2\n");
    // With no .MID path there are no rows to read, so the MAPKEY column is passed over and the
    // objects are numbered.
    MIFReader reader(mif.c_str(), nullptr);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    EXPECT_EQ(StepKeys(reader), (std::vector<std::string>{"1", "2"}));
}

// One case: the MAPKEY type, the .MID text, the LoadData result and the StepKeys result.
struct ExhaustionRow {
    const char* name;
    const char* column;
    const char* mid;
    TFgnFmtErr load;
    std::vector<std::string> keys; // StepKeys after LoadData
};

// Three points each time. A "!" comes from a Step onto an object that has no key row. When the
// first object lacks one, LoadData reports it and only the two later objects add "!". In the
// second case the unclosed quote of the second line ends the rows, so objects 2 and 3 fail. An
// empty .MID and a Logical MAPKEY fail from the first object on.
TEST_F(PairTest, ObjectsWithoutAKeyRowFailOneByOne) {
    const std::vector<ExhaustionRow> rows = {
        {"two rows, three objects", "Char(5)", "a\nb\n", FgnErrNone, {"a", "b", "!"}},
        {"a short line ends the rows", "Char(5)", "a\n\"b\nc\n", FgnErrNone, {"a", "!", "!"}},
        {"an empty .MID", "Integer", "", FgnErrFailed, {"!", "!"}},
        {"a Logical MAPKEY", "Logical", "T\nF\nT\n", FgnErrFailed, {"!", "!"}},
    };
    for (const ExhaustionRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string mif = Write(
            "x.mif", PairTest::Header(std::string("Columns 1\n  MAPKEY ") + row.column + "\n") +
                         "Point 1 1\nPoint 2 2\nPoint 3 3\n");
        std::string mid = Write("x.mid", row.mid);
        MIFReader reader(mif.c_str(), mid.c_str());
        EXPECT_EQ(reader.LoadData(), row.load);
        TFgnFmtErr err = FgnErrFailed;
        // A failed LoadData still leaves the reader loaded, with the unkeyed first object waiting.
        EXPECT_EQ(reader.Done(err), FgnFalse); // loaded, an object waits for its key
        EXPECT_EQ(err, FgnErrNone);
        EXPECT_EQ(StepKeys(reader), row.keys);
        // The Step from the last failed object reached the end of the section.
        EXPECT_EQ(reader.Done(err), FgnTrue);
        EXPECT_EQ(reader.UnloadData(), FgnErrNone);
    }
}

TEST_F(PairTest, AFailedObjectLeavesNoCurrentEntityAndDoesNotTakeAKey) {
    std::string mif = Write("f.mif", PairTest::Header("Columns 1\n  MAPKEY Char(5)\n") +
                                         "Point 1 1\nPoint 2 2\nPoint 3 3\n");
    std::string mid = Write("f.mid", "a\nb\n");
    MIFReader reader(mif.c_str(), mid.c_str());
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    EXPECT_EQ(reader.Step(), FgnErrNone);
    // Stepping onto the third object, which has no row left, fails.
    EXPECT_EQ(reader.Step(), FgnErrFailed);
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(reader.GetCurrent(err), nullptr);
    EXPECT_EQ(err, FgnErrUnknownEntityType);
    // The failed object is still part of the section, so the reader is not done.
    EXPECT_EQ(reader.Done(err), FgnFalse);
    EXPECT_EQ(reader.Step(), FgnErrNone); // the end of the section
    EXPECT_EQ(reader.Done(err), FgnTrue);
    // From the start, the keys are all there again.
    EXPECT_EQ(reader.Rewind(), FgnErrNone);
    // The same pattern comes back after Rewind, so the failed object left the rows in step.
    EXPECT_EQ(StepKeys(reader), (std::vector<std::string>{"a", "b", "!"}));
}

} // namespace
