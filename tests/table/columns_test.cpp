/*
 * Tests the MIF column classes through the CFgnTblClmn interface, both for columns built from
 * column i of a parsed header and for columns built from host values. describe reduces each column
 * to a one-line summary: name, type number, index and key flags, and for the sized kinds, width
 * and decimals. The tests compare those summaries. They cover flags taken from the header's Index
 * clause, indexes outside the header, widths clamped to short, name copying and the inherited
 * GetLastError.
 */
#include "table/columns.h"

#include "header_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A column built from header column i, seen through its interface.
std::unique_ptr<CFgnTblClmn> from_header(int i, mif_hdr_t* hdr) {
    // Picks the concrete class by the header column's type, and gives nullptr for a type outside
    // the seven cases. i is not checked here, so it must lie within hdr->cols.
    switch (hdr->cols[i]->type) {
    case MIF_COL_CHAR:
        return std::make_unique<MIFClmnChar>(i, hdr);
    case MIF_COL_INTEGER:
        return std::make_unique<MIFClmnInt4>(i, hdr);
    case MIF_COL_SMALLINT:
        return std::make_unique<MIFClmnInt2>(i, hdr);
    case MIF_COL_DECIMAL:
        return std::make_unique<MIFClmnDbl>(i, hdr);
    case MIF_COL_FLOAT:
        return std::make_unique<MIFClmnFloat>(i, hdr);
    case MIF_COL_DATE:
        return std::make_unique<MIFClmnDte>(i, hdr);
    case MIF_COL_LOGICAL:
        return std::make_unique<MIFClmnLgcl>(i, hdr);
    }
    return nullptr;
}

// "name type indexed key [width decimals]" through the interface only.
std::string describe(CFgnTblClmn* c) {
    // err is reset to FgnErrFailed before each getter, so each following EXPECT shows that this
    // getter itself set FgnErrNone.
    TFgnFmtErr err = FgnErrFailed;
    std::string out;
    const char* name = c->GetName(err);
    EXPECT_EQ(err, FgnErrNone);
    out += name != nullptr ? name : "(null)";
    err = FgnErrFailed;
    out += " " + std::to_string(c->GetType(err));
    EXPECT_EQ(err, FgnErrNone);
    err = FgnErrFailed;
    out += c->GetIndexed(err) == FgnTrue ? " indexed" : " -";
    EXPECT_EQ(err, FgnErrNone);
    err = FgnErrFailed;
    out += c->GetKey(err) == FgnTrue ? " key" : " -";
    EXPECT_EQ(err, FgnErrNone);
    // Width and decimals are read only for the classes that have them, found by dynamic_cast;
    // their err results are not checked.
    if (auto* f = dynamic_cast<CFgnTblClmnFloat*>(c))
        out += " " + std::to_string(f->GetWidth(err)) + "," + std::to_string(f->GetDecimal(err));
    if (auto* d = dynamic_cast<CFgnTblClmnDbl*>(c))
        out += " " + std::to_string(d->GetWidth(err)) + "," + std::to_string(d->GetDecimal(err));
    if (auto* ch = dynamic_cast<CFgnTblClmnChar*>(c))
        out += " " + std::to_string(ch->GetWidth(err));
    return out;
}

TEST(Columns, FromHeader) {
    // The Index clause lists only 2; a Float record's own width is ignored.
    Header hdr({{"ID", MIF_COL_INTEGER, 0, 0},
                {"mapkey", MIF_COL_CHAR, 10, 0},
                {"Area", MIF_COL_DECIMAL, 12, 3},
                {"F", MIF_COL_FLOAT, 5, 2},
                {"S", MIF_COL_SMALLINT, 0, 0},
                {"D", MIF_COL_DATE, 0, 0},
                {"L", MIF_COL_LOGICAL, 0, 0},
                {"MAPKEYS", MIF_COL_INTEGER, 0, 0}},
               {2});
    // Type numbers as GetType returns them: Smallint 0, Integer 1, Float 2, Decimal 3, Date 4,
    // Char 5, Logical 7. Only "mapkey", the column listed in the Index clause, is both indexed and
    // key. "MAPKEYS" is neither, and F reports 25,12 whatever its record holds.
    const char* expected[] = {
        "ID 1 - -",        "mapkey 5 indexed key 10",
        "Area 3 - - 12,3", "F 2 - - 25,12",
        "S 0 - -",         "D 4 - -",
        "L 7 - -",         "MAPKEYS 1 - -",
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        auto column = from_header(i, hdr.get());
        EXPECT_EQ(describe(column.get()), expected[i]);
    }
}

TEST(Columns, HeaderWithoutIndexClauseIndexesNothing) {
    // The third Header argument, false, builds a header without an Index clause; substr(2) drops
    // the one-letter name and its blank.
    Header hdr({{"A", MIF_COL_INTEGER, 0, 0}, {"B", MIF_COL_INTEGER, 0, 0}}, {}, false);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(describe(from_header(i, hdr.get()).get()).substr(2), "1 - -");
}

TEST(Columns, MissingHeaderColumnGivesAnEmptyColumn) {
    Header hdr({{"A", MIF_COL_CHAR, 4, 0}}, {1});
    // An index beyond the header, a negative index and a null header all give a null name and a
    // zero width, while the type still comes from the class.
    MIFClmnChar beyond(5, hdr.get());
    EXPECT_EQ(describe(&beyond), "(null) 5 - - 0");
    MIFClmnInt4 negative(-1, hdr.get());
    EXPECT_EQ(describe(&negative), "(null) 1 - -");
    MIFClmnDbl noHeader(0, nullptr);
    EXPECT_EQ(describe(&noHeader), "(null) 3 - - 0,0");
}

TEST(Columns, HeaderWidthsBeyondShortAreClamped) {
    Header hdr({{"W", MIF_COL_CHAR, 100000, 0}, {"D", MIF_COL_DECIMAL, -70000, 40000}}, {});
    // Header widths outside the range of short are clamped: 100000 becomes 32767, -70000 becomes
    // -32768 and 40000 becomes 32767.
    EXPECT_EQ(describe(from_header(0, hdr.get()).get()), "W 5 - - 32767");
    EXPECT_EQ(describe(from_header(1, hdr.get()).get()), "D 3 - - -32768,32767");
}

TEST(Columns, FromHostValues) {
    std::vector<std::pair<std::unique_ptr<CFgnTblClmn>, std::string>> cases;
    // These constructors take the name first, then the key flag, then the indexed flag; the Float,
    // Decimal and Char constructors put their sizes before the flags.
    cases.emplace_back(std::make_unique<MIFClmnInt2>("S", FgnTrue, FgnFalse), "S 0 - key");
    cases.emplace_back(std::make_unique<MIFClmnInt4>("I", FgnFalse, FgnTrue), "I 1 indexed -");
    cases.emplace_back(std::make_unique<MIFClmnFloat>("F", 8, 3, FgnFalse, FgnFalse),
                       "F 2 - - 8,3");
    // Width and decimals are not checked.
    cases.emplace_back(std::make_unique<MIFClmnDbl>("D", -1, 99, FgnTrue, FgnTrue),
                       "D 3 indexed key -1,99");
    cases.emplace_back(std::make_unique<MIFClmnDte>("T", FgnFalse, FgnFalse), "T 4 - -");
    cases.emplace_back(std::make_unique<MIFClmnChar>("C", 254, FgnFalse, FgnFalse), "C 5 - - 254");
    cases.emplace_back(std::make_unique<MIFClmnLgcl>("L", FgnFalse, FgnFalse), "L 7 - -");
    cases.emplace_back(std::make_unique<MIFClmnChar>(nullptr, 1, FgnFalse, FgnFalse),
                       "(null) 5 - - 1");
    for (auto& c : cases) {
        SCOPED_TRACE(c.second);
        EXPECT_EQ(describe(c.first.get()), c.second);
    }
}

TEST(Columns, NameIsCopied) {
    char name[] = "Roads";
    MIFClmnChar column(name, 10, FgnFalse, FgnFalse);
    // Changing the caller's buffer after construction leaves the name as "Roads", so the column
    // holds its own copy.
    name[0] = 'X';
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_STREQ(column.GetName(err), "Roads");
}

TEST(Columns, LastErrorKeepsTheInterfaceDefault) {
    MIFClmnLgcl column("L", FgnFalse, FgnFalse);
    CFgnTblClmn* base = &column;
    TFgnFmtErr err = FgnErrNone;
    // Called through the base pointer, GetLastError returns nullptr and sets FgnErrNotImplemented.
    EXPECT_EQ(base->GetLastError(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
}

} // namespace
