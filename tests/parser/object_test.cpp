#include "parser/parser.h"
#include "record_dump.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every object of a data section, one dump per line, then "end" or the error.
std::string read_objects(const std::string& data) {
    mif_lex_init();
    std::string text = "Data\n" + data;
    mif_src_t* src = open_text(text);
    mif_hdr_t* hdr = mif_read_header(src);
    if (!hdr) {
        std::string e = "header error " + dump_error(src);
        mif_close(src);
        return e;
    }
    std::string out;
    while (mif_obj_t* obj = mif_next_object(src)) {
        out += dump_object(obj) + "\n";
        mif_free_object(obj);
    }
    out += mif_src_error(src).code ? "error " + dump_error(src) : std::string("end");
    // Once ended, the source keeps answering NULL.
    EXPECT_EQ(mif_next_object(src), nullptr);
    mif_free_header(hdr);
    mif_close(src);
    return out;
}

struct object_case {
    const char* data; // the text after "Data\n" (offsets below count those 5 bytes)
    const char* expected;
};

TEST(ObjectGrammar, Objects) {
    const object_case cases[] = {
        {"", "end"},
        {"Point 1 2", "point (1 2)\nend"},
        {"Point 1 2\n Symbol (35, 0, 12)\nPoint 3 4",
         "point (1 2) symbol1(35 0 12 null 0 0 null)\npoint (3 4)\nend"},
        {"Point 1 2 Symbol (35,0,12,\"Wingdings\",1,30.5)",
         "point (1 2) symbol2(35 0 12 \"Wingdings\" 1 30.5 null)\nend"},
        {"Point 1 2 Symbol (\"flag.bmp\", 255, 12, 0)",
         "point (1 2) symbol3(0 255 12 null 0 0 \"flag.bmp\")\nend"},
        {"Line 0 0 1 1 Pen (1,2,3,4)", "line (0 0)(1 1) pen(1 2 4)\nend"},
        {"Line 0 0 1 1 Pen (1,2,3) Pen (4,5,6)", "line (0 0)(1 1) pen(4 5 6)\nend"},
        {"Pline 2 0 0 10 10 Pen (1,2,0) Smooth",
         "pline 1 [(0 0) (10 10)] pen(1 2 0) smooth=1\nend"},
        {"Pline Multiple 2 2 0 0 1 1 3 5 5 6 6 7 7",
         "pline 2 [(0 0) (1 1)] [(5 5) (6 6) (7 7)]\nend"},
        {"PLINE MULTIPLE 0\nNone", "pline 0\nnone\nend"},
        {"Pline 0 Pen (1, 2, 3)", "pline 1 [] pen(1 2 3)\nend"},
        {"Region 1 3 0 0 1 0 0 1 Brush (2, 255) Center 0.3 0.3",
         "region 1 [(0 0) (1 0) (0 1)] brush1(2 255 0) center(0.29999999999999999 "
         "0.29999999999999999)\nend"},
        {"Region  2\n 3\n0 0\n1 0\n0 1\n1\n5 5\nPen (1,2,3)\nBrush (2,3,4)",
         "region 2 [(0 0) (1 0) (0 1)] [(5 5)] pen(1 2 3) brush0(2 3 4)\nend"},
        {"Arc -1 -1 1 1\n 0 360\n Pen(1,2,3)\nArc 0 0 2 2 90 180",
         "arc (-1 -1)(1 1) 0 360 pen(1 2 3)\narc (0 0)(2 2) 90 180\nend"},
        {"Text \"a\\nb\" 0 0 10 10 Font (\"Arial\",1,12,255) Spacing 1.5 Justify Center Angle 30 "
         "Label Line Arrow 5 6",
         "text 2 \"a\" \"b\" (0 0)(10 10) font0(\"Arial\" 1 12 255 0) spacing=1.5 justify=2 "
         "angle=30 label2(5 6)\nend"},
        {"Text\n \"x\"\n 0 0 1 1\n Font (\"A\",0,0,0,16777215) Justify Right Justify Left",
         "text 1 \"x\" (0 0)(1 1) font1(\"A\" 0 0 0 16777215) justify=1\nend"},
        {"Text \"tab\\there \\101\\\\ \\9 end\\\" 0 0 1 1",
         "text 1 \"tab\there A\\ \\9 end\\\" (0 0)(1 1)\nend"},
        {"Text \"say \\\"\"x\\\"\"\" 0 0 1 1", "text 1 \"say \"x\"\" (0 0)(1 1)\nend"},
        {"Text \"he said \"\"hi\"\"\" 0 0 1 1", "text 1 \"he said \"hi\"\" (0 0)(1 1)\nend"},
        {"Rect -1 -1 1 1 Pen(1,2,3) Brush(1,2,3)\nRoundRect -1 -1 1 1 0.5\nEllipse 0 0 2 1 Brush "
         "(2,3)",
         "rect (-1 -1)(1 1) pen(1 2 3) brush0(1 2 3)\nroundrect (-1 -1)(1 1) 0.5\n"
         "ellipse (0 0)(2 1) brush1(2 3 0)\nend"},
        {"none\nNONE\n\n  None", "none\nnone\nnone\nend"},
        {"Point 1.5e3 -.25 Point +2. 1E-2", "point (1500 -0.25)\npoint (2 0.01)\nend"},
        {"Point ,1 ,2", "point (1 2)\nend"},
    };
    for (const object_case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(read_objects(c.data), c.expected);
    }
}

TEST(ObjectGrammar, Errors) {
    const object_case cases[] = {
        // An object the grammar does not know: its first letter. The complete
        // object before it is still returned.
        {"Point 1 2\nMultipoint 2 0 0 1 1", "point (1 2)\nerror 1@15:3"},
        {"Point 1 2\n\nCollection 2", "point (1 2)\nerror 1@16:4"},
        {"Multipoint 2 0 0 1 1", "error 1@5:2"},
        // The second polygon is missing: the next keyword is no point count.
        {"Region 2 3 0 0 1 0 0 1\nPoint 1 2", "error 1@28:3"},
        // A surplus point is read where a clause or the next object may stand.
        {"Pline 2 0 0 1 1 2 2", "pline 1 [(0 0) (1 1)]\nerror 1@21:2"},
        // End of input inside an object.
        {"Line 0 0 1", "error 3@15:2"},
        {"Text \"abc", "error 1@10:2"},
        {"Pen (1,2,3)", "error 1@5:2"},
        {"Point 1 2 Symbol (1,2)", "error 1@26:2"},
        {"Region 1 2 0 0 1 1 Center 1", "error 3@32:2"},
    };
    for (const object_case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(read_objects(c.data), c.expected);
    }
}

TEST(ObjectGrammar, BadInput) {
    const std::string nul_data = std::string("Point 1", 7) + '\0' + " 2";
    const std::string garbage = "\x01\x02\xff\xfe";
    const object_case cases[] = {
        // Truncated inside a polygon.
        {"Region 1 5 0 0 1 1", "error 3@23:2"},
        {garbage.c_str(), "error 1@5:2"},
        // A count larger than the points present: the next keyword stands where a point must.
        {"Pline 5 0 0 1 1\nPoint 1 2", "error 1@21:3"},
        // Huge counts allocate nothing up front.
        {"Pline 2147483647 0 0", "error 3@25:2"},
        {"Pline Multiple 99999999999 2 0 0 1 1", "error 3@41:2"},
        {"Region -5 1 7 7", "region 1 [(7 7)]\nend"},
    };
    for (const object_case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(read_objects(c.data), c.expected);
    }
    // A NUL byte is no token.
    EXPECT_EQ(read_objects(nul_data), "error 1@12:2");
}

TEST(ObjectGrammar, LongTokens) {
    // A string longer than the read window is read up to the string bound.
    for (size_t length : {size_t{9000}, size_t{20000}, size_t{MIF_STRING_MAX - 3}}) {
        SCOPED_TRACE(length);
        const std::string y(length, 'y');
        const std::string got = read_objects("Text \"" + y + "\" 0 0 1 1\nPoint 1 2");
        EXPECT_TRUE(got == "text 1 \"" + y + "\" (0 0)(1 1)\npoint (1 2)\nend")
            << got.substr(got.size() > 80 ? got.size() - 80 : 0);
    }
    // A string token of MIF_STRING_MAX bytes or more is no token.
    std::string text = "Text \"" + std::string(MIF_STRING_MAX - 2, 'x') + "\" 0 0 1 1";
    EXPECT_EQ(read_objects(text), "error 1@10:2");
}

} // namespace
