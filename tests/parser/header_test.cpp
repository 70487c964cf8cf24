/*
 * Tests that mif_read_header turns MIF header text either into a header record or into an error
 * with a code, a byte offset and a line. It also checks that reading stops right after Data, so
 * objects can be read from the same source. Most cases go through read_header, which resets the
 * lexer with mif_lex_init, opens the text under a path and renders either dump_header's text or
 * "error " plus dump_error's. Other tests check the table name taken from the path, the CoordSys
 * clause kept as written, and the hand-off to mif_next_object.
 */
#include "parser/parser.h"
#include "record_dump.h"
#include "runtime/zev.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct header_case {
    const char* text;
    const char* expected; // header dump, or "error code@offset:line"
};

// The error is rendered before mif_close, since it is read from the source. With the default path
// test.mif, every dump begins with name="test", the file name without its extension.
std::string read_header(const std::string& text, const char* path = "test.mif") {
    mif_lex_init();
    mif_src_t* src = open_text(text, path);
    mif_hdr_t* hdr = mif_read_header(src);
    std::string out = hdr ? dump_header(hdr) : "error " + dump_error(src);
    mif_free_header(hdr);
    mif_close(src);
    return out;
}

// Dump of a header holding only Data: every optional statement is null, the count is 0 and there
// is no column list. An explicit "Columns 0" ends the dump at columns=0 without cols=null, so the
// dump tells a missing Columns statement from a zero count.
const char* const empty_header =
    "name=\"test\" version=null charset=null delimiter=null unique=null "
    "index=null coordsys=null transform=null columns=0 cols=null";

// Keywords match in any case, and commas between values are optional ("VERSION ,300", "Decimal (10
// 2)"). A repeated Version, Transform or Columns statement keeps only the last one. Delimiter
// dumps as its byte value, so ";" gives 59 and "" gives 0. Decimal sizes are rounded, so (10.6,
// 2.4) gives 11 and 2. Only the first two Projection numbers appear in the dump. Inside the
// counted list, words such as Data and date are read as column names.
TEST(HeaderGrammar, Statements) {
    const header_case cases[] = {
        {"Data", empty_header},
        {"  \r\n data \r\n", empty_header},
        {"Columns 0\nData", "name=\"test\" version=null charset=null delimiter=null unique=null "
                            "index=null coordsys=null "
                            "transform=null columns=0"},
        {"Version 300\nVersion 450\nCharset \"WindowsLatin1\"\nDelimiter \";\"\nData",
         "name=\"test\" version=450 charset=\"WindowsLatin1\" delimiter=59 unique=null index=null "
         "coordsys=null transform=null columns=0 cols=null"},
        {"VERSION ,300 CHARSET ,\"Neutral\" DELIMITER \"\" UNIQUE 1,2 INDEX 3 DATA",
         "name=\"test\" version=300 charset=\"Neutral\" delimiter=0 unique=[1 2] index=[3] "
         "coordsys=null transform=null columns=0 cols=null"},
        {"Index\nUnique\nData",
         "name=\"test\" version=null charset=null delimiter=null unique=[] index=[] coordsys=null "
         "transform=null columns=0 cols=null"},
        {"CoordSys Earth Projection 8, 33, \"m\", -75, 0, 0.5\nData",
         "name=\"test\" version=null charset=null delimiter=null unique=null index=null "
         "coordsys=earth projection=[8 33] units=null transform=null columns=0 cols=null"},
        {"CoordSys Earth\n Bounds (1, 2) (3, 4)\n Projection 1, 104\nData",
         "name=\"test\" version=null charset=null delimiter=null unique=null index=null "
         "coordsys=earth projection=[1 104] units=null bounds=(1 2)(3 4) transform=null columns=0 "
         "cols=null"},
        {"CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\nData",
         "name=\"test\" version=null charset=null delimiter=null unique=null index=null "
         "coordsys=nonearth projection=null units=\"m\" bounds=(0 0)(100 100) transform=null "
         "columns=0 cols=null"},
        {"Coordsys Nonearth Units \"m\" Bounds ( 1.5e3,  -.5) (2.,3)\nData",
         "name=\"test\" version=null charset=null delimiter=null unique=null index=null "
         "coordsys=nonearth projection=null units=\"m\" bounds=(1500 -0.5)(2 3) transform=null "
         "columns=0 cols=null"},
        {"Transform 0,0,0,0\nTransform 1 2 3 4\nData",
         "name=\"test\" version=null charset=null delimiter=null unique=null index=null "
         "coordsys=null transform=[1 2 3 4] columns=0 cols=null"},
        {"Columns 6\n Name Char (10)\n Data Integer\n date Smallint\n D1 Decimal (10, 2)\n"
         " D2 Decimal (10 2)\n D3 decimal (10.6, 2.4)\nData",
         "name=\"test\" version=null charset=null delimiter=null unique=null index=null "
         "coordsys=null transform=null columns=6 Name:1/10/0 Data:2/0/0 date:3/0/0 D1:4/10/2 "
         "D2:4/10/2 D3:4/11/2"},
        {"Columns 3\n a Float\n b Date\n c Logical\nColumns 1\n z Integer\nData",
         "name=\"test\" version=null charset=null delimiter=null unique=null index=null "
         "coordsys=null transform=null columns=1 z:2/0/0"},
    };
    for (const header_case& c : cases) {
        // Labels any failure with its input, since all cases share one assertion.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_header(c.text), c.expected);
    }
}

TEST(HeaderGrammar, Errors) {
    const header_case cases[] = {
        // No "Data": the grammar meets the end of input.
        {"Version 300\n", "error 3@12:2"},
        {"", "error 3@0:1"},
        // Only integers after Transform: "1" is read, ".5" fits no class.
        {"Transform 1.5, 0, 0, 0\nData", "error 1@11:1"},
        // NonEarth needs Units, then Bounds.
        {"CoordSys NonEarth Bounds (0,0) (1,1)\nData", "error 1@18:1"},
        {"CoordSys NonEarth Units \"m\"\nData", "error 1@28:2"},
        // Fewer column definitions than counted: "Data" is read as a column name.
        {"Columns 2\n a Integer\nData", "error 3@25:3"},
        // More definitions than counted: the extra name is no statement.
        {"Columns 1\n a Integer\n b Integer\nData", "error 1@22:3"},
        {"Version 300\nJunk\nData", "error 1@12:2"},
        {"Charset \"Neutral\nData", "error 1@8:1"},
        {"Columns 1\n a Char(\nData", "error 1@19:3"},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_header(c.text), c.expected);
    }
}

// The name is the last path part after a backslash, a slash or a drive colon, with its extension
// removed. So roads.old.mif keeps roads.old, and a dot in a directory (dir.v2/noext) is ignored.
// The path field keeps the text as passed.
TEST(HeaderGrammar, TableNameFromPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\maps\\roads.old.mif", "roads.old"},
        {"roads", "roads"},
        {"/data/maps/Parcels.MIF", "Parcels"},
        {"d:parcels.mif", "parcels"},
        {"dir.v2/noext", "noext"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        mif_lex_init();
        mif_src_t* src = open_text("Data", c.first);
        mif_hdr_t* hdr = mif_read_header(src);
        // Stops this case on a null header, which the next lines would dereference.
        ASSERT_NE(hdr, nullptr);
        EXPECT_STREQ(hdr->path, c.first);
        EXPECT_STREQ(hdr->name, c.second);
        mif_free_header(hdr);
        mif_close(src);
    }
}

// After the header, mif_next_object on the same source reads the first object. Once none are left
// it returns null with error code 0, which tells a clean end from a failure.
TEST(HeaderGrammar, ObjectsFollowDataDirectly) {
    mif_lex_init();
    mif_src_t* src = open_text("Version 300\nData\nPoint 1 2\n");
    mif_hdr_t* hdr = mif_read_header(src);
    ASSERT_NE(hdr, nullptr);
    mif_obj_t* obj = mif_next_object(src);
    EXPECT_EQ(dump_object(obj), "point (1 2)");
    mif_free_object(obj);
    EXPECT_EQ(mif_next_object(src), nullptr);
    EXPECT_EQ(mif_src_error(src).code, 0);
    mif_free_header(hdr);
    mif_close(src);
}

// coordsys_text runs from the CoordSys keyword to the end of the clause's last token. It keeps the
// clause's spacing and CR LF pairs but not the trailing blanks or the line end, and it stops at
// ")" even when Data follows with no blank. A second CoordSys replaces the first, and a header
// without one leaves null.
TEST(HeaderGrammar, CoordSysClauseAsWritten) {
    const std::pair<const char*, const char*> cases[] = {
        {"CoordSys Earth Projection 8, 33, \"m\", -75, 0, 0.5   \nData",
         "CoordSys Earth Projection 8, 33, \"m\", -75, 0, 0.5"},
        {"Coordsys Earth\r\n  Projection 1, 104\r\n  Bounds (1,2) (3,4)\r\nColumns 0\nData",
         "Coordsys Earth\r\n  Projection 1, 104\r\n  Bounds (1,2) (3,4)"},
        {"CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)Data",
         "CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)"},
        {"CoordSys Earth\nCoordSys Earth Projection 1, 0\nData", "CoordSys Earth Projection 1, 0"},
        {"Version 300\nData", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        mif_lex_init();
        mif_src_t* src = open_text(c.first);
        mif_hdr_t* hdr = mif_read_header(src);
        ASSERT_NE(hdr, nullptr);
        if (c.second)
            EXPECT_STREQ(hdr->coordsys_text, c.second);
        else
            EXPECT_EQ(hdr->coordsys_text, nullptr);
        // The objects still follow where the header ended.
        EXPECT_EQ(mif_next_object(src), nullptr);
        EXPECT_EQ(mif_src_error(src).code, 0);
        mif_free_header(hdr);
        mif_close(src);
    }
}

} // namespace
