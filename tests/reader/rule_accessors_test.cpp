// The rules that tools take from the library instead of restating them: the
// settings lookup, the reader's row keys, the writer's key texts.
#include "mifdriver/mif_writer.h"
#include "pair_fixture.h"

#include <string>

namespace {

TEST_F(PairTest, SettingsLookupFollowsTheLibraryRules) {
    // The settings file opens with a UTF-8 byte order mark and a `;` comment line, names its
    // section in lower case, pads the key and value with blanks and repeats COORDSYS. The first
    // case therefore shows that section and key match regardless of case, the value is trimmed and
    // the first occurrence is the one returned.
    std::string longValue(200, 'x');
    std::string ini = Write("s.ini", "\xEF\xBB\xBF; comment\n[coordinate system]\n"
                                     "  coordsys =  CoordSys Earth Projection 1, 0  \n"
                                     "COORDSYS=second\n[Other]\nLONG=" +
                                         longValue + "\n");
    std::string mif = Write("a.mif", Header(""));
    MIFReader reader(mif.c_str(), nullptr, ini.c_str());
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    };
    // Values longer than the limit are cut to its first characters, 127 of the 200 here. A missing
    // key or a missing section yields the default passed in.
    const Case cases[] = {
        {"Coordinate System", "COORDSYS", "CoordSys Earth Projection 1, 0"},
        {"Other", "LONG", longValue.substr(0, MIFReader::GetSettingLimit())},
        {"Other", "MISSING", "fallback"},
        {"Nowhere", "COORDSYS", "fallback"},
    };
    EXPECT_EQ(MIFReader::GetSettingLimit(), 127);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // The preset text shows that the output is overwritten on every lookup, including when the
        // default is used.
        std::string value = "unchanged";
        // GetSetting reports true in each of these cases, including those that fall back to the
        // default.
        ASSERT_TRUE(reader.GetSetting(c.section, c.key, "fallback", value));
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(PairTest, RowKeysAreTheKeysOfTheObjects) {
    struct Case {
        const char* columns;
        const char* rows;
    };
    // The first layout has no MAPKEY column, so keys are generated. The second takes them from a
    // Decimal MAPKEY and the third from a Char MAPKEY whose case is kept ("K2"). In each, the row
    // key must equal the key of the object at the same position.
    const Case cases[] = {
        {"Columns 1\n  A Char(5)\n", "x\ny\n"},                               // generated keys
        {"Columns 2\n  A Char(5)\n  MAPKEY Decimal(12,4)\n", "x,0.1\ny,2\n"}, // "%.16g"
        {"Columns 1\n  MAPKEY Char(8)\n", "k1\nK2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        std::string mif = Write("k.mif", Header(c.columns) + "Point 1 2\nPoint 3 4\n");
        std::string mid = Write("k.mid", c.rows);
        MIFReader reader(mif.c_str(), mid.c_str());
        ASSERT_EQ(reader.LoadData(), FgnErrNone);
        TFgnFmtErr err = FgnErrNone;
        CFgnTbl* table = reader.GetCurrentTable(err);
        ASSERT_NE(table, nullptr);
        int n = 0;
        // Objects and rows are walked in lockstep, ending as soon as either side reports done, so
        // a count of 2 proves both sides held two.
        while (reader.Done(err) != FgnTrue && table->DoneRow(err) != FgnTrue) {
            std::string key;
            ASSERT_TRUE(reader.GetRowKey(table->GetCurrentRow(err), key));
            EXPECT_EQ(key, reader.GetCurrent(err)->GetKey(err));
            reader.Step();
            table->StepRow();
            ++n;
        }
        EXPECT_EQ(n, 2);
        std::string key;
        // A null row is refused rather than given a key.
        EXPECT_FALSE(reader.GetRowKey(nullptr, key));
        reader.UnloadData();
    }
}

TEST_F(PairTest, WriterKeyTextsAreTheOnesItMatches) {
    std::string mif = Write("w.mif", Header("Columns 4\n  I Integer\n  D Decimal(6,2)\n"
                                            "  C Char(4)\n  L Logical\n"));
    std::string mid = Write("w.mid", "42,1234.567,AbC,T\n");
    MIFReader reader(mif.c_str(), mid.c_str());
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrNone;
    CFgnTbl* table = reader.GetCurrentTable(err);
    ASSERT_NE(table, nullptr);
    // The row holds the generated key ahead of the four declared values, so walking the columns
    // and advancing the value iterator together pairs each column with its own value.
    const auto* columns = table->GetColumns(err);
    const auto* row = table->GetCurrentRow(err);
    ASSERT_TRUE(columns != nullptr && row != nullptr);
    std::vector<std::string> texts;
    auto value = row->begin();
    for (const CFgnTblClmn* column : *columns) {
        std::string text;
        // "-" stands for a column for which GetKeyText returned false.
        texts.push_back(MIFWriter::GetKeyText(column, *value++, text) ? text : "-");
    }
    // The generated key first; the Decimal cut to its width; no key for Logical.
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "42", "1234.5", "AbC", "-"}));
    // Keys compare without regard to case, differing keys order by their characters ("abc" before
    // "abd"), and null counts as equal to the empty string.
    EXPECT_EQ(MIFWriter::CompareKeys("abc", "ABC"), 0);
    EXPECT_LT(MIFWriter::CompareKeys("abc", "abd"), 0);
    EXPECT_EQ(MIFWriter::CompareKeys(nullptr, ""), 0);
    reader.UnloadData();
}

TEST_F(PairTest, BytesReadGrowToTheSizeOfTheMif) {
    std::string body;
    // With 20000 points, the .MIF is large enough that the byte count is seen to rise while
    // stepping, not only during the load.
    for (int i = 0; i < 20000; ++i) body += "Point " + std::to_string(i) + " 2\n";
    std::string text = Header("") + body;
    std::string mif = Write("big.mif", text);
    MIFReader reader(mif.c_str(), nullptr);
    // Nothing has been read before LoadData.
    EXPECT_EQ(reader.GetBytesRead(), 0);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrNone;
    long long last = reader.GetBytesRead();
    EXPECT_GT(last, 0);
    bool grew = false;
    while (reader.Done(err) != FgnTrue) {
        long long now = reader.GetBytesRead();
        // The count never goes down from one step to the next.
        EXPECT_GE(now, last);
        grew = grew || now > last;
        last = now;
        reader.Step();
    }
    EXPECT_TRUE(grew);
    // After the last object, the count equals the exact size of the header plus the body.
    EXPECT_EQ(last, static_cast<long long>(text.size()));
    reader.UnloadData();
    // Unloading resets the count to zero.
    EXPECT_EQ(reader.GetBytesRead(), 0);
}

} // namespace
