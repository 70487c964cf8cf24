/*
 * Tests how a writable MIFTbl prints the .MID header parts and saves its rows. The TableOutput
 * fixture makes a table on a file named for each test. Tests add columns and fill rows through
 * AddRow, the Set*Field calls and UpdateRow. They then save with MT_SaveRows for KeyEntity
 * objects, which carry only a key, and read the file back once the table is destroyed. The tests
 * cover the Index and Columns lines, the hidden map key column, name rewriting per code page, each
 * value kind's .MID text, independence from the locale, and how rows are matched to entities by a
 * key compared without regard to ASCII case.
 */
#include "table/table.h"

#include "locale_guard.h"

#include "locale_guard.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An entity that only has a key.
class KeyEntity : public CFgnUnknown {
  public:
    // Holds its own copy of the key, so GetKey's pointer stays valid while the entity lives; the
    // layer is null and the explanation empty, each with FgnErrNone.
    explicit KeyEntity(std::string key) : m_key(std::move(key)) {}
    const char* GetKey(TFgnFmtErr& err) const override {
        err = FgnErrNone;
        return m_key.c_str();
    }
    const char* GetLayer(TFgnFmtErr& err) const override {
        err = FgnErrNone;
        return nullptr;
    }
    const char* GetExplanation(TFgnFmtErr& err) const override {
        err = FgnErrNone;
        return "";
    }

  private:
    std::string m_key;
};

// Reads the whole file as bytes, so line ends are compared exactly; a file that does not exist
// gives an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

class TableOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        // Naming the file after the test gives each test its own file in the gtest temporary
        // directory. The second argument, FgnTrue, gives a table that accepts columns, rows and
        // saving.
        m_path = ::testing::TempDir() + "table_output_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".mid";
        m_tbl = std::make_unique<MIFTbl>(m_path.c_str(), FgnTrue);
    }

    // The Index line and the Columns section.
    std::string header() {
        // Prints the Index line and then the Columns section into one stream, each call required
        // to succeed, so tests compare the header as it would be written.
        std::ostringstream out;
        EXPECT_EQ(m_tbl->MT_PrintIndex(out), FgnErrNone);
        EXPECT_EQ(m_tbl->MT_PrintTableStructure(out), FgnErrNone);
        return out.str();
    }

    // Saves one line per key and gives the .MID text (the table is gone then).
    std::string save(const std::vector<std::string>& keys, TFgnFmtErr expected = FgnErrNone) {
        // All entities are placed first and their addresses taken afterwards, because growing the
        // vector while taking addresses would move the earlier entities.
        std::vector<KeyEntity> entities;
        for (const std::string& k : keys) entities.emplace_back(k);
        std::vector<CFgnEntity*> pointers;
        for (KeyEntity& e : entities) pointers.push_back(&e);
        EXPECT_EQ(m_tbl->MT_SaveRows(pointers.data(), static_cast<int>(pointers.size())), expected);
        // Destroying the table before reading lets the test see the file as the table leaves it;
        // m_tbl stays null until SetUp runs again.
        m_tbl.reset();
        return read_file(m_path);
    }

    // Adds one row, lets fill set its fields and commits the row. An ASSERT here returns from this
    // helper only, so the test goes on with the failure recorded.
    void row(const std::function<void(MIFTbl&)>& fill) {
        ASSERT_EQ(m_tbl->AddRow(), FgnErrNone);
        fill(*m_tbl);
        ASSERT_EQ(m_tbl->UpdateRow(), FgnErrNone);
    }

    std::string m_path;
    std::unique_ptr<MIFTbl> m_tbl;
};

TEST_F(TableOutput, HiddenMapKeyColumn) {
    ASSERT_EQ(m_tbl->AddClmnChar("NAME", FgnFalse, FgnTrue, 30), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnInt4("MAPKEY", FgnTrue, FgnFalse), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnDbl("AREA", FgnFalse, FgnTrue, 25, 3), FgnErrNone);
    // MAPKEY is left out of the Columns section, and the Index line numbers the printed columns,
    // so AREA counts as column 2. The declared Decimal width of 25 prints as 20.
    EXPECT_EQ(header(), "Index 1,2\nColumns 2\n\tNAME Char(30)\n\tAREA Decimal(20,3)\n");
    row([](MIFTbl& t) {
        t.SetCharField("NAME", "Main");
        t.SetInt4Field("MAPKEY", 7);
        t.SetDblField("AREA", 1.5);
    });
    // The saved row leaves out the hidden key too. NAME is quoted, and AREA, declared with 3
    // decimals, prints 1.5 with four.
    EXPECT_EQ(save({"7"}), "\"Main\",1.5000\n");
}

TEST_F(TableOutput, IndexLine) {
    const struct {
        std::vector<std::pair<const char*, bool>> columns; // name, indexed
        const char* expected;
    } cases[] = {
        {{{"A", true}, {"B", false}, {"C", true}}, "Index 1,3\n"},
        {{{"A", false}, {"B", false}}, ""},
        // The hidden column is skipped and the numbering closes up.
        {{{"A", false}, {"mapkey", true}, {"B", true}, {"C", true}}, "Index 2,3\n"},
        // A single column is never hidden.
        {{{"MAPKEY", true}}, "Index 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // A table made without a file name still prints its header. With no indexed column, the
        // Index line is left out entirely.
        MIFTbl tbl(nullptr, FgnTrue);
        for (const auto& col : c.columns)
            ASSERT_EQ(tbl.AddClmnInt2(col.first, FgnFalse, col.second ? FgnTrue : FgnFalse),
                      FgnErrNone);
        std::ostringstream out;
        EXPECT_EQ(tbl.MT_PrintIndex(out), FgnErrNone);
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST_F(TableOutput, ColumnTypeTexts) {
    ASSERT_EQ(m_tbl->AddClmnInt2("S", FgnFalse, FgnFalse), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnInt4("I", FgnFalse, FgnFalse), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnFloat("F", FgnFalse, FgnFalse, 8, 1), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnDbl("D", FgnFalse, FgnFalse, 20, 4), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnFloat("W", FgnFalse, FgnFalse, 21, 2), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnDte("T", FgnFalse, FgnFalse), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnChar("C", FgnFalse, FgnFalse, 300), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnLgcl("L", FgnFalse, FgnFalse), FgnErrNone);
    // Float columns print as Decimal, and widths above 20 print as 20 (W was declared 21); Char
    // keeps its 300, and the other kinds print without sizes.
    EXPECT_EQ(header(), "Columns 8\n"
                        "\tS Smallint\n"
                        "\tI Integer\n"
                        "\tF Decimal(8,1)\n"
                        "\tD Decimal(20,4)\n"
                        "\tW Decimal(20,2)\n"
                        "\tT Date\n"
                        "\tC Char(300)\n"
                        "\tL Logical\n");
}

TEST_F(TableOutput, SingleMapKeyColumnIsPrinted) {
    ASSERT_EQ(m_tbl->AddClmnInt4("MAPKEY", FgnTrue, FgnFalse), FgnErrNone);
    EXPECT_EQ(header(), "Columns 1\n\tMAPKEY Integer\n");
    row([](MIFTbl& t) { t.SetInt4Field("MAPKEY", 3); });
    // Entity 3 gets the row. Entity 4 has no row and gets a key-only line holding its own key.
    EXPECT_EQ(save({"3", "4"}), "3\n4\n");
}

TEST_F(TableOutput, HeaderRefusals) {
    std::ostringstream out;
    // Without columns the structure cannot be printed, while the Unique and Index parts print
    // nothing and succeed.
    EXPECT_EQ(m_tbl->MT_PrintTableStructure(out), FgnErrFailed); // no columns
    EXPECT_EQ(m_tbl->MT_PrintUnique(out), FgnErrNone);
    EXPECT_EQ(m_tbl->MT_PrintIndex(out), FgnErrNone);
    EXPECT_EQ(out.str(), "");
    ASSERT_EQ(m_tbl->AddClmnInt2("S", FgnFalse, FgnTrue), FgnErrNone);
    std::ostringstream failed;
    // A stream already in a bad state makes both printers report FgnErrFailed.
    failed.setstate(std::ios::badbit);
    EXPECT_EQ(m_tbl->MT_PrintTableStructure(failed), FgnErrFailed);
    EXPECT_EQ(m_tbl->MT_PrintIndex(failed), FgnErrFailed);

    // A table built from a header and a .MID source, both null here, is a read table: every output
    // call is refused with FgnErrReadOnly, MT_SaveRows included.
    MIFTbl readTable(nullptr, nullptr);
    EXPECT_EQ(readTable.MT_PrintUnique(out), FgnErrReadOnly);
    EXPECT_EQ(readTable.MT_PrintIndex(out), FgnErrReadOnly);
    EXPECT_EQ(readTable.MT_PrintTableStructure(out), FgnErrReadOnly);
    EXPECT_EQ(readTable.MT_SaveRows(nullptr, 0), FgnErrReadOnly);
}

// The printed names of columns named as given, in the locale given.
std::vector<std::string> printed_names(const std::vector<std::string>& names) {
    // Adds each name as a Logical column to a table without a file, prints the structure and
    // strips each line down to the name as printed. It uses whatever LC_CTYPE locale the caller
    // has set.
    MIFTbl tbl(nullptr, FgnTrue);
    for (const std::string& n : names) {
        EXPECT_EQ(tbl.AddClmnLgcl(n.c_str(), FgnFalse, FgnFalse), FgnErrNone) << n;
    }
    std::ostringstream out;
    EXPECT_EQ(tbl.MT_PrintTableStructure(out), FgnErrNone);
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line); // "Columns n"
    std::vector<std::string> printed;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.substr(0, 1), "\t");
        EXPECT_EQ(line.substr(line.size() - 8), " Logical");
        // line.size() - 9 drops the leading tab and the eight characters of " Logical".
        printed.push_back(line.substr(1, line.size() - 9));
    }
    return printed;
}

// k34 has 34 characters, three more than the 31 a printed name may hold; k31 is its first 31.
const std::string k34 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567";
const std::string k31 = k34.substr(0, 31);

TEST(ColumnNameFixing, AsciiNames) {
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> printed;
    } cases[] = {
        {{"Road Name"}, {"Road_Name"}},
        // Names equal without regard to case cannot be added, so the third one
        // differs before fixing.
        {{"A-1", "A_1", "a.1"}, {"A_1", "A_10", "a_101"}},
        {{"x.y", "x,y", "x y", "x_y"}, {"x_y", "x_y0", "x_y01", "x_y012"}},
        {{"under_score", "\"quoted\""}, {"under_score", "_quoted_"}},
        {{k34}, {k31}},
        // Too long for its number: characters go from the end first.
        {{k34, k34 + "x", k34 + "y"}, {k31, k31.substr(0, 30) + "0", k31.substr(0, 30) + "1"}},
    };
    // "C" counts as UTF-8, where these ASCII names contain no multibyte characters.
    CtypeLocale locale("C");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.front());
        // A name that equals an earlier printed name, ignoring ASCII case, gets digits appended.
        // "x y" becomes "x_y", which is taken; "x_y0" is taken too, so the result is "x_y01".
        EXPECT_EQ(printed_names(c.names), c.printed);
    }
}

TEST(ColumnNameFixing, ManyEqualNamesStayUnique) {
    std::vector<std::string> names;
    // Sixty names that all shorten to k31 must still come out distinct and within 31 characters,
    // more than one appended digit can tell apart.
    for (int i = 0; i < 60; ++i) names.push_back(k34 + std::to_string(i));
    std::vector<std::string> printed = printed_names(names);
    ASSERT_EQ(printed.size(), names.size());
    // Every pair of names is compared, so any repeated printed name fails the test.
    for (size_t i = 0; i < printed.size(); ++i) {
        EXPECT_LE(printed[i].size(), 31u);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(printed[i], printed[j]);
    }
}

// Multibyte names under each code page: what stays and what becomes "_".
struct MultibyteCase {
    const char* locale;
    std::vector<std::string> names;
    std::vector<std::string> printed;
};

class MultibyteNames : public ::testing::TestWithParam<MultibyteCase> {};

TEST_P(MultibyteNames, PrintAsExpected) {
    const MultibyteCase& c = GetParam();
    CtypeLocale locale(c.locale);
    // A locale missing on the host skips its case instead of failing it.
    if (!locale.ok()) GTEST_SKIP() << c.locale << " is not installed";
    EXPECT_EQ(printed_names(c.names), c.printed);
}

// 道路名称 in UTF-8, GBK and Shift-JIS.
const std::string kRoadUtf8 = "\xE9\x81\x93\xE8\xB7\xAF\xE5\x90\x8D\xE7\xA7\xB0";
const std::string kRoadGbk = "\xB5\xC0\xC2\xB7\xC3\xFB\xB3\xC6";
const std::string kRoadSjis = "\x93\xB9\x98\x48\x96\xBC\x8F\xCC";

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Each case adds its names in order under its locale and lists the printed names. The limit of 31
// counts whole characters, not bytes: 40 three-byte UTF-8 characters keep 31, and 35 two-byte GBK
// characters keep 31. In UTF-8, each byte of a broken sequence becomes its own "_", so "\xE9\x81"
// followed by "x" prints "__x".
INSTANTIATE_TEST_SUITE_P(
    CodePages, MultibyteNames,
    ::testing::Values(
        // A process that never chose a locale counts as UTF-8.
        MultibyteCase{"C",
                      {kRoadUtf8, "A\xFF"
                                  "B"},
                      {kRoadUtf8, "A_B"}},
        MultibyteCase{"C.UTF-8",
                      {kRoadUtf8, kRoadUtf8 + " 1", "\xC3\xA9t\xC3\xA9",
                       "\xE9\x81"
                       "x"},
                      {kRoadUtf8, kRoadUtf8 + "_1", "\xC3\xA9t\xC3\xA9", "__x"}},
        // 40 three-byte characters keep 31 of them; the repeat needs room for its number.
        MultibyteCase{"C.UTF-8",
                      {repeat("\xE9\x81\x93", 40), repeat("\xE9\x81\x93", 40) + "x"},
                      {repeat("\xE9\x81\x93", 31), repeat("\xE9\x81\x93", 30) + "0"}},
        MultibyteCase{"zh_CN.GBK",
                      {kRoadGbk, kRoadGbk + "-2", repeat("\xB5\xC0", 35)},
                      {kRoadGbk, kRoadGbk + "_2", repeat("\xB5\xC0", 31)}},
        // The trail bytes 0x41 and 0x61 are no letters: the two names differ.
        MultibyteCase{"zh_CN.GBK", {"\x81\x41", "\x81\x61"}, {"\x81\x41", "\x81\x61"}},
        MultibyteCase{"ja_JP.SJIS",
                      {kRoadSjis, "\xB1\xB2\xB3",
                       "\x81\x5C"
                       "a",
                       "\x81"},
                      {kRoadSjis, "\xB1\xB2\xB3",
                       "\x81\x5C"
                       "a",
                       "_"}},
        // A single-byte code page has no multibyte characters; the bytes it
        // classifies as letters stay, its other bytes become "_".
        MultibyteCase{"en_US.ISO-8859-1",
                      {"\xC3\xA9t\xC3\xA9", kRoadGbk},
                      {"\xC3_t\xC3_", "\xB5\xC0\xC2_\xC3\xFB_\xC6"}},
        // Caf\xE9, Stra\xDFe Nr., \xB0C, the signs \xD7 and \xF7 amid the letters.
        MultibyteCase{"en_US.ISO-8859-1",
                      {"Caf\xE9", "Caf\xE9!", "Caf\xE9?",
                       "Stra\xDF"
                       "e Nr.",
                       "\xB0"
                       "C",
                       "\xD7\xF7\xC0\xFF"},
                      {"Caf\xE9", "Caf\xE9_", "Caf\xE9_0",
                       "Stra\xDF"
                       "e_Nr_",
                       "_C", "__\xC0\xFF"}},
        // Cyrillic in CP1251: Ploshchad' uchastka, ga; Imya No; Imya?; Imya!;
        // Yozhik; quotes and an unassigned byte; 40 letters ya.
        MultibyteCase{"ru_RU.CP1251",
                      {"\xCF\xEB\xEE\xF9\xE0\xE4\xFC \xF3\xF7\xE0\xF1\xF2\xEA\xE0, \xE3\xE0",
                       "\xC8\xEC\xFF \xB9", "\xC8\xEC\xFF?", "\xC8\xEC\xFF!", "\xA8\xE6\xE8\xEA",
                       "\xAB\xEA\xBB\x98", repeat("\xFF", 40), repeat("\xFF", 40) + "x"},
                      {"\xCF\xEB\xEE\xF9\xE0\xE4\xFC_\xF3\xF7\xE0\xF1\xF2\xEA\xE0__\xE3\xE0",
                       "\xC8\xEC\xFF__", "\xC8\xEC\xFF_", "\xC8\xEC\xFF_0", "\xA8\xE6\xE8\xEA",
                       "_\xEA__", repeat("\xFF", 31), repeat("\xFF", 30) + "0"}}));

// The .MID text of each value kind, in a column next to the hidden key.
TEST(RowValues, EveryKindPrints) {
    // Each case builds a table with a hidden MAPKEY and one column V, sets V in a single row and
    // checks the saved line. Numbers print with one decimal more than declared, but never fewer
    // than none: Decimal(10,0) turns -2.25 into -2.2, and decimals of -3 turn 7.5 into 8. Char
    // values are quoted with inner quotes doubled, a Date prints as month/day/year, and an
    // unreadable or unset Date prints empty.
    const struct {
        const char* what;
        std::function<void(MIFTbl&)> column;
        std::function<void(MIFTbl&)> value;
        const char* line;
    } cases[] = {
        {"Smallint", [](MIFTbl& t) { t.AddClmnInt2("V", FgnFalse, FgnFalse); },
         [](MIFTbl& t) { t.SetInt2Field("V", -5); }, "-5\n"},
        {"Integer", [](MIFTbl& t) { t.AddClmnInt4("V", FgnFalse, FgnFalse); },
         [](MIFTbl& t) { t.SetInt4Field("V", 1234567); }, "1234567\n"},
        {"Float", [](MIFTbl& t) { t.AddClmnFloat("V", FgnFalse, FgnFalse, 10, 2); },
         [](MIFTbl& t) { t.SetFloatField("V", 2.5f); }, "2.500\n"},
        {"Decimal", [](MIFTbl& t) { t.AddClmnDbl("V", FgnFalse, FgnFalse, 10, 2); },
         [](MIFTbl& t) { t.SetDblField("V", 3.14159); }, "3.142\n"},
        {"Decimal, no decimals", [](MIFTbl& t) { t.AddClmnDbl("V", FgnFalse, FgnFalse, 10, 0); },
         [](MIFTbl& t) { t.SetDblField("V", -2.25); }, "-2.2\n"},
        {"Decimal, negative decimals",
         [](MIFTbl& t) { t.AddClmnDbl("V", FgnFalse, FgnFalse, 10, -3); },
         [](MIFTbl& t) { t.SetDblField("V", 7.5); }, "8\n"},
        {"Date", [](MIFTbl& t) { t.AddClmnDte("V", FgnFalse, FgnFalse); },
         [](MIFTbl& t) { t.SetDteField("V", "12/31/1999"); }, "12/31/1999\n"},
        {"unreadable Date", [](MIFTbl& t) { t.AddClmnDte("V", FgnFalse, FgnFalse); },
         [](MIFTbl& t) { t.SetDteField("V", "1999-12-31"); }, "\n"},
        {"unset Date", [](MIFTbl& t) { t.AddClmnDte("V", FgnFalse, FgnFalse); }, [](MIFTbl&) {},
         "\n"},
        {"Char", [](MIFTbl& t) { t.AddClmnChar("V", FgnFalse, FgnFalse, 10); },
         [](MIFTbl& t) { t.SetCharField("V", "a, b"); }, "\"a, b\"\n"},
        {"Char quote", [](MIFTbl& t) { t.AddClmnChar("V", FgnFalse, FgnFalse, 10); },
         [](MIFTbl& t) { t.SetCharField("V", "\""); }, "\"\"\"\"\n"},
        {"Char quotes inside", [](MIFTbl& t) { t.AddClmnChar("V", FgnFalse, FgnFalse, 10); },
         [](MIFTbl& t) { t.SetCharField("V", "say \"hi\""); }, "\"say \"\"hi\"\"\"\n"},
        {"Char empty", [](MIFTbl& t) { t.AddClmnChar("V", FgnFalse, FgnFalse, 10); },
         [](MIFTbl& t) { t.SetCharField("V", ""); }, "\"\"\n"},
        {"Char multibyte", [](MIFTbl& t) { t.AddClmnChar("V", FgnFalse, FgnFalse, 10); },
         [](MIFTbl& t) { t.SetCharField("V", "\xE9\x81\x93\""); }, "\"\xE9\x81\x93\"\"\"\n"},
        {"Logical true", [](MIFTbl& t) { t.AddClmnLgcl("V", FgnFalse, FgnFalse); },
         [](MIFTbl& t) { t.SetLgclField("V", 't'); }, "T\n"},
        {"Logical false", [](MIFTbl& t) { t.AddClmnLgcl("V", FgnFalse, FgnFalse); },
         [](MIFTbl& t) { t.SetLgclField("V", 'x'); }, "F\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses the same file name; the inner braces destroy the table before
        // read_file reads the file.
        std::string path = ::testing::TempDir() + "row_values.mid";
        {
            MIFTbl tbl(path.c_str(), FgnTrue);
            ASSERT_EQ(tbl.AddClmnInt4("MAPKEY", FgnTrue, FgnFalse), FgnErrNone);
            c.column(tbl);
            ASSERT_EQ(tbl.AddRow(), FgnErrNone);
            // MAPKEY 1 matches the one entity keyed "1", so the row filled here is the line saved.
            ASSERT_EQ(tbl.SetInt4Field("MAPKEY", 1), FgnErrNone);
            c.value(tbl);
            ASSERT_EQ(tbl.UpdateRow(), FgnErrNone);
            KeyEntity e("1");
            CFgnEntity* entities[] = {&e};
            EXPECT_EQ(tbl.MT_SaveRows(entities, 1), FgnErrNone);
        }
        EXPECT_EQ(read_file(path), c.line);
    }
}

TEST_F(TableOutput, UnsetFieldsPrintEmptyBetweenSeparators) {
    ASSERT_EQ(m_tbl->AddClmnChar("K", FgnTrue, FgnFalse, 5), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnDte("D", FgnFalse, FgnFalse), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnInt2("S", FgnFalse, FgnFalse), FgnErrNone);
    row([](MIFTbl& t) { t.SetCharField("K", "k"); });
    // The unset Date and Smallint fields print nothing, so the line is the quoted key followed by
    // two bare commas.
    EXPECT_EQ(save({"k"}), "\"k\",,\n");
}

TEST_F(TableOutput, NumbersIgnoreTheHostLocale) {
    LocaleGuard comma;
    // With 1200 columns the printed numbers reach four digits. Only C0 is the key and only C1100
    // is indexed, and it prints as column 1101, with no digit grouping.
    for (int i = 0; i < 1200; ++i)
        ASSERT_EQ(m_tbl->AddClmnDbl(("C" + std::to_string(i)).c_str(), i == 0 ? FgnTrue : FgnFalse,
                                    i == 1100 ? FgnTrue : FgnFalse, 12, 2),
                  FgnErrNone);
    std::ostringstream out; // picks up the decimal-comma global locale
    EXPECT_EQ(m_tbl->MT_PrintIndex(out), FgnErrNone);
    EXPECT_EQ(out.str(), "Index 1101\n");
    std::ostringstream structure;
    EXPECT_EQ(m_tbl->MT_PrintTableStructure(structure), FgnErrNone);
    EXPECT_EQ(structure.str().substr(0, 13), "Columns 1200\n");
    row([](MIFTbl& t) {
        t.SetDblField("C0", 1234567.5);
        t.SetDblField("C1", -0.25);
    });
    std::string mid = save({"1234567.50"});
    // The entity key "1234567.50" is the row's key printed with C0's two declared decimals. The
    // values print with three decimals, and the unset columns leave trailing commas.
    EXPECT_EQ(mid.substr(0, 20), "1234567.500,-0.250,,");
}

// ---- MT_SaveRows: matching rows to entities by key

TEST(KeyCompare, BytesWithoutRegardToAsciiCase) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"ABC", "abc", 0}, {"a", "B", -1},   {"10", "2", -1}, {"", "a", -1},
        {nullptr, "", 0},  {"\xE9", "z", 1}, {"_", "a", -1}, // '_' sorts before letters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a != nullptr ? c.a : "(null)") + " / " + c.b);
        // Bytes compare as unsigned, and ASCII letters are compared in lower case, so "_" (0x5F)
        // sorts before "a" (0x61) and "\xE9" after "z". A null key equals the empty one.
        int r = MIFKeyCompare(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
}

TEST_F(TableOutput, IntegerKeysMatchAsText) {
    // The key column is the Integer K; its rows are looked up by the text of their keys.
    ASSERT_EQ(m_tbl->AddClmnInt4("K", FgnTrue, FgnFalse), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnChar("V", FgnFalse, FgnFalse, 10), FgnErrNone);
    row([](MIFTbl& t) {
        t.SetInt4Field("K", 2);
        t.SetCharField("V", "two");
    });
    row([](MIFTbl& t) {
        t.SetInt4Field("K", 10);
        t.SetCharField("V", "ten");
    });
    // Sorted as texts: "1" < "10" < "2". Entity 1 has no row and gets its key only.
    EXPECT_EQ(save({"1", "10", "2"}), "1,\n10,\"ten\"\n2,\"two\"\n");
}

TEST_F(TableOutput, EqualKeysShareTheirRow) {
    // Both entities keyed "abc" get the row keyed "ABC", and "B" finds "b". "c" finds no row and
    // gets a key-only line with an empty V.
    ASSERT_EQ(m_tbl->AddClmnChar("K", FgnTrue, FgnFalse, 10), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnInt2("V", FgnFalse, FgnFalse), FgnErrNone);
    row([](MIFTbl& t) {
        t.SetCharField("K", "ABC");
        t.SetInt2Field("V", 1);
    });
    row([](MIFTbl& t) {
        t.SetCharField("K", "b");
        t.SetInt2Field("V", 2);
    });
    // Keys compare without regard to ASCII case.
    EXPECT_EQ(save({"abc", "abc", "B", "c"}), "\"ABC\",1\n\"ABC\",1\n\"b\",2\n\"c\",\n");
}

TEST_F(TableOutput, NoRowsGivesKeyOnlyRows) {
    ASSERT_EQ(m_tbl->AddClmnChar("K", FgnTrue, FgnFalse, 10), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnInt2("V", FgnFalse, FgnFalse), FgnErrNone);
    // With no rows, every entity gets a key-only line: its Char key is quoted, with any inner
    // quote doubled, and V is left empty.
    EXPECT_EQ(save({"a", "b\"c"}), "\"a\",\n\"b\"\"c\",\n");
}

TEST_F(TableOutput, KeyOnlyRowOfTheHiddenKeyIsSeparatorsOnly) {
    ASSERT_EQ(m_tbl->AddClmnInt4("MAPKEY", FgnTrue, FgnFalse), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnChar("A", FgnFalse, FgnFalse, 10), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnChar("B", FgnFalse, FgnFalse, 10), FgnErrNone);
    // With the key hidden and no row, each line holds only the empty A and B fields, that is, one
    // comma.
    EXPECT_EQ(save({"1", "2"}), ",\n,\n");
}

TEST_F(TableOutput, KeyOnlyRowsOfOtherKinds) {
    const struct {
        const char* what;
        std::function<void(MIFTbl&)> key;
        const char* entityKey;
        const char* line;
    } cases[] = {
        {"Smallint", [](MIFTbl& t) { t.AddClmnInt2("K", FgnTrue, FgnFalse); }, "70000", "4464,\n"},
        {"Integer, no number", [](MIFTbl& t) { t.AddClmnInt4("K", FgnTrue, FgnFalse); }, "abc",
         "0,\n"},
        {"Decimal", [](MIFTbl& t) { t.AddClmnDbl("K", FgnTrue, FgnFalse, 8, 1); }, "2.5",
         "2.50,\n"},
        {"Float", [](MIFTbl& t) { t.AddClmnFloat("K", FgnTrue, FgnFalse, 8, 0); }, "3", "3.0,\n"},
        {"Date", [](MIFTbl& t) { t.AddClmnDte("K", FgnTrue, FgnFalse); }, "20000102",
         "01/02/2000,\n"},
        {"Date, not a stored date", [](MIFTbl& t) { t.AddClmnDte("K", FgnTrue, FgnFalse); },
         "1/2/2000", ",\n"},
    };
    // A key-only line converts the entity key to the key column's kind. As a Smallint, "70000"
    // keeps its low 16 bits, 4464, and as an Integer, "abc" gives 0. A Date key must be the eight
    // stored digits and prints as month/day/year, while "1/2/2000" leaves the field empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = ::testing::TempDir() + "key_only.mid";
        {
            MIFTbl tbl(path.c_str(), FgnTrue);
            c.key(tbl);
            ASSERT_EQ(tbl.AddClmnChar("V", FgnFalse, FgnFalse, 10), FgnErrNone);
            KeyEntity e(c.entityKey);
            CFgnEntity* entities[] = {&e};
            EXPECT_EQ(tbl.MT_SaveRows(entities, 1), FgnErrNone);
        }
        EXPECT_EQ(read_file(path), c.line);
    }
}

TEST_F(TableOutput, DateAndDecimalKeys) {
    // The Decimal key has width 5 and 2 decimals, so a row's key text is its value with two
    // decimals, cut to five characters.
    ASSERT_EQ(m_tbl->AddClmnDbl("K", FgnTrue, FgnFalse, 5, 2), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnDte("D", FgnFalse, FgnFalse), FgnErrNone);
    row([](MIFTbl& t) {
        t.SetDblField("K", 123.456); // key text "123.46" cut to five characters
        t.SetDteField("D", "12/31/1999");
    });
    row([](MIFTbl& t) { t.SetDblField("K", 3.14159); }); // "3.14"
    // Rows print with three decimals. Entity "3.141" finds no row, so its line is its key printed
    // as a Decimal, 3.141, followed by an empty date.
    EXPECT_EQ(save({"123.4", "3.14", "3.141"}), "123.456,12/31/1999\n3.142,\n3.141,\n");
}

TEST_F(TableOutput, DateKeyColumn) {
    // A Date key matches entities by the stored eight-digit form, so "19991231" finds the row set
    // from "12/31/1999".
    ASSERT_EQ(m_tbl->AddClmnDte("K", FgnTrue, FgnFalse), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnInt2("V", FgnFalse, FgnFalse), FgnErrNone);
    row([](MIFTbl& t) {
        t.SetDteField("K", "12/31/1999");
        t.SetInt2Field("V", 9);
    });
    EXPECT_EQ(save({"19991231"}), "12/31/1999,9\n");
}

TEST_F(TableOutput, WideDecimalKeysAreKeptWhole) {
    // With width 300 and 250 decimals, the key text "1." plus 250 zeros is kept whole, and values
    // print with 251 decimals.
    ASSERT_EQ(m_tbl->AddClmnDbl("K", FgnTrue, FgnFalse, 300, 250), FgnErrNone);
    row([](MIFTbl& t) { t.SetDblField("K", 1.0); });
    std::string key = "1." + std::string(250, '0');
    // The row's key is "1." and 250 zeros; an entity keyed 2 gets its key only.
    EXPECT_EQ(save({key, "2"}),
              "1." + std::string(251, '0') + "\n2." + std::string(251, '0') + "\n");
}

TEST_F(TableOutput, RowWithoutKeyValueKeysAsEmpty) {
    ASSERT_EQ(m_tbl->AddClmnChar("K", FgnTrue, FgnFalse, 10), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnInt2("V", FgnFalse, FgnFalse), FgnErrNone);
    // A row whose key was never set has the empty text as its key, so the entity keyed "" gets it,
    // and its Char key prints as an empty field without quotes.
    row([](MIFTbl& t) { t.SetInt2Field("V", 5); });
    row([](MIFTbl& t) {
        t.SetCharField("K", "a");
        t.SetInt2Field("V", 6);
    });
    EXPECT_EQ(save({"", "a"}), ",5\n\"a\",6\n");
}

TEST_F(TableOutput, NoUsableKeyColumnWritesNothing) {
    ASSERT_EQ(m_tbl->AddClmnChar("V", FgnFalse, FgnFalse, 10), FgnErrNone);
    row([](MIFTbl& t) { t.SetCharField("V", "x"); });
    // Without a key column, MT_SaveRows fails and leaves the file empty.
    EXPECT_EQ(save({"1"}, FgnErrFailed), "");

    // SetUp makes a fresh table on the same path; a Logical key column cannot be used either.
    SetUp();
    ASSERT_EQ(m_tbl->AddClmnLgcl("K", FgnTrue, FgnFalse), FgnErrNone);
    ASSERT_EQ(m_tbl->AddClmnChar("V", FgnFalse, FgnFalse, 10), FgnErrNone);
    row([](MIFTbl& t) { t.SetLgclField("K", 'T'); });
    EXPECT_EQ(save({"T"}, FgnErrFailed), "");
}

TEST_F(TableOutput, EntityAndFileRefusals) {
    ASSERT_EQ(m_tbl->AddClmnChar("K", FgnTrue, FgnFalse, 10), FgnErrNone);
    // An empty entity list succeeds, while a null list with a nonzero count, or a null entity,
    // fails.
    EXPECT_EQ(m_tbl->MT_SaveRows(nullptr, 0), FgnErrNone);
    EXPECT_EQ(m_tbl->MT_SaveRows(nullptr, 2), FgnErrFailed);
    CFgnEntity* none[] = {nullptr};
    EXPECT_EQ(m_tbl->MT_SaveRows(none, 1), FgnErrFailed);

    KeyEntity e("1");
    CFgnEntity* one[] = {&e};
    MIFTbl unnamed(nullptr, FgnTrue);
    ASSERT_EQ(unnamed.AddClmnChar("K", FgnTrue, FgnFalse, 10), FgnErrNone);
    // Saving needs a file name: a table made with nullptr reports FgnErrNoFileName.
    EXPECT_EQ(unnamed.MT_SaveRows(one, 1), FgnErrNoFileName);

    std::string nowhere = ::testing::TempDir() + "no-such-dir/x.mid";
    MIFTbl unopenable(nowhere.c_str(), FgnTrue);
    ASSERT_EQ(unopenable.AddClmnChar("K", FgnTrue, FgnFalse, 10), FgnErrNone);
    // A file in a directory that does not exist cannot be opened, which gives FgnErrBadState.
    EXPECT_EQ(unopenable.MT_SaveRows(one, 1), FgnErrBadState);
}

} // namespace
