/*
 * Tests how the simple entity classes print themselves as MIF text. Entities are built either from
 * a parser record such as mif_point_t or mif_text_t, or from host coordinates and style objects. A
 * Printer wraps an entity in a callable, so check_prints can compare written text and returned
 * error per case. Further tests pin down text escaping, justification offsets, size and spacing
 * taken from a text box, getter answers, null and non-finite input, locale independence, and
 * print-read-print round trips through the parser. The last test checks the virtual-table
 * positions of the interface methods.
 */
#include "model/simple_entities.h"

#include "locale_guard.h"
#include "model/arcs.h"
#include "model/polylines.h"
#include "model/regions.h"
#include "parser/parser.h"

#include "read_object.h"
#include "vtable_slot.h"

#include "print_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

template <class Entity>
Printer printer(std::shared_ptr<Entity> e) {
    // The lambda holds the shared_ptr, so the entity lives as long as any copy of the Printer.
    return [e](std::ostream& os) { return e->Print(os); };
}

template <class Entity, class... Args>
Printer make(Args&&... args) {
    // Builds an Entity from the arguments and wraps it, so each table row owns its own entity.
    return printer(std::make_shared<Entity>(std::forward<Args>(args)...));
}

// A text record with its lines (kept alive by the object).
struct TextRecord {
    // texts owns the characters. lines points into those strings and ends with a null pointer, and
    // rec.lines points at lines.
    std::vector<std::string> texts;
    std::vector<char*> lines;
    mif_text_t rec{};

    TextRecord(std::vector<std::string> t, mif_pt_t p1, mif_pt_t p2) : texts(std::move(t)) {
        // Pointers are taken only after texts is final, so no reallocation can move the strings
        // they point into.
        for (std::string& s : texts) lines.push_back(&s[0]);
        lines.push_back(nullptr);
        rec.nlines = static_cast<int>(texts.size());
        rec.lines = lines.data();
        rec.pt1 = p1;
        rec.pt2 = p2;
    }
    // Copying is deleted because a copy's rec.lines would still point into the original's vectors.
    TextRecord(const TextRecord&) = delete;
    TextRecord& operator=(const TextRecord&) = delete;
};

// A text style from host values with the given size, justification and angle.
MIFStyleText host_text_style(double size, int justification, double angle,
                             const char* font = nullptr) {
    // Only font, size, justification and angle vary. The fixed arguments show up in output as
    // Spacing 1 and, when a font is given, as the font values 0,0,0,16777215.
    return MIFStyleText(font, FgnFalse, FgnFalse, FgnFalse, size, 0L, 0xFFFFFFL, 1.0,
                        static_cast<TFgnJustification>(justification), angle, 0, 0.0, 0.0, nullptr);
}

// The lines after the box for a left-justified, unrotated text with spacing 1, ending in a blank
// line.
const char* const kStyleLines = "\tSpacing 1\n\tJustify Left\n\tAngle 0\n\n";

TEST(SimpleEntities, PointLineBlockUnknownPrint) {
    // A point record with no symbol prints no Symbol clause.
    mif_point_t point{{1.5, -2}, nullptr};
    mif_symbol_t symbol{1, 35, 0xFF0000, 12, nullptr, 0, 0.0, nullptr};
    mif_point_t styled{{1.5, -2}, &symbol};
    mif_pen_t pen{2, 2, 0xFF0000};
    mif_line_t line{{0, 0}, {10, 5}, &pen};
    // Host colours pass through a red/blue swap: the symbol's 255 prints as 16711680, and the
    // pen's 0xFF0000 prints as 255. Record colours print unchanged.
    MIFStylePnt star("35", 255L, short(0), short(9), nullptr);
    MIFStyleLine dashed(short(1), "3", 0xFF0000L, nullptr);
    MIFStyleBlk red(255L, nullptr);
    // Each row holds a name, a printer, the expected text and the expected error.
    check_prints({
        {"point record", make<MIFPnt>(&styled, "1", nullptr),
         "Point 1.5 -2\n\tSymbol (35, 16711680, 12)\n", FgnErrNone},
        {"point record without symbol", make<MIFPnt>(&point, "1", nullptr), "Point 1.5 -2\n",
         FgnErrNone},
        {"point from host", make<MIFPnt>(3.25, 4.0, &star, "k", "roads"),
         "Point 3.25 4\n\tSymbol (35, 16711680, 9)\n", FgnErrNone},
        {"point without style",
         make<MIFPnt>(3.0, 4.0, static_cast<const MIFStylePnt*>(nullptr), "k", nullptr),
         "Point 3 4\n", FgnErrNone},
        {"line record", make<MIFLine>(&line, "1", nullptr), "Line 0 0 10 5\n\tPen (2,2,16711680)\n",
         FgnErrNone},
        {"line from host", make<MIFLine>(1.0, 2.0, 3.0, 4.0, &dashed, "k", nullptr),
         "Line 1 2 3 4\n\tPen (1,3,255)\n", FgnErrNone},
        {"line without style",
         make<MIFLine>(1.0, 2.0, 3.0, 4.0, static_cast<const MIFStyleLine*>(nullptr), "k", nullptr),
         "Line 1 2 3 4\n", FgnErrNone},
        {"unknown", make<MIFUnknown>("whatever the host says", "k", "0"), "NONE\n", FgnErrNone},
        {"unknown record", make<MIFUnknown>("7"), "NONE\n", FgnErrNone},
    });

    // The block insertion writes without checking the stream first, so it
    // is left out of the table's failed-stream check (nothing reaches a
    // failed stream anyway).
    struct BlkCase {
        const char* what;
        const MIFStyleBlk* style;
        const char* text;
    } blocks[] = {
        {"block", &red, "Point 7 8\n\tSymbol (32, 16711680, 0)\n"},
        {"block without style", nullptr, "Point 7 8\n\tSymbol (32, 0, 0)\n"},
    };
    // A block insertion prints as a point with symbol 32. Its colour is swapped like other host
    // colours (255 becomes 16711680), and it is 0 with no style.
    for (const BlkCase& c : blocks) {
        SCOPED_TRACE(c.what);
        MIFBlkInst blk("k", "0", 7, 8, c.style);
        std::ostringstream os = writer_stream();
        EXPECT_EQ(blk.Print(os), FgnErrNone);
        EXPECT_EQ(os.str(), c.text);
        std::ostringstream failed = writer_stream();
        // An already failed stream gives FgnErrFailed and nothing is written.
        failed.setstate(std::ios::failbit);
        EXPECT_EQ(blk.Print(failed), FgnErrFailed);
        EXPECT_EQ(failed.str(), "");
    }
}

TEST(SimpleEntities, TextPrint) {
    mif_font_t arial{0, const_cast<char*>("Arial"), 1, 0, 0xFF0000, 0};
    // The corners are (40,23) and (10,20). The box starts at the lower-left (10,20) and is 6 wide
    // for three characters of size 2, and 3 high.
    TextRecord read({"abc"}, {40, 23}, {10, 20});
    read.rec.font = &arial;
    // With 9, "abcd" at size 2 is 8 wide and 3 high. Anchor (0,0) gives box -4 -1 4 2: x moves by
    // half the width and y by half the size.
    MIFStyleText center = host_text_style(2, 9, 0);
    // At angle 90, justification 16 moves the anchor by the width 8 along -Y, so (10,20) becomes
    // (10,12).
    MIFStyleText right = host_text_style(2, 16, 90);
    MIFStyleText left = host_text_style(2, 5, 0);
    MIFStyleText beyond = host_text_style(2, 17, 0);
    // Widths count characters before escaping: "say \"hi\"" has 8 and gives 16, "C:\\temp" has 7
    // and gives 14. A null style prints only the unadjusted box and returns FgnErrNoStyle.
    // Justification 17 gets no offset, and output stops after "Justify " with FgnErrFailed.
    check_prints({
        {"record: anchor lower left, size from the box", make<MIFText>(&read.rec, "1", nullptr),
         "Text\n\t\"abc\"\n\t10 20 16 23\n\tFont (\"Arial\",1,0,16711680)\n" +
             std::string(kStyleLines),
         FgnErrNone},
        {"justification 9 centres both ways", make<MIFText>("abcd", 0.0, 0.0, &center, "k", "0"),
         "Text\n\t\"abcd\"\n\t-4 -1 4 2\n\tSpacing 1\n\tJustify Center\n\tAngle 0\n\n", FgnErrNone},
        {"angle 90, justification 16: moves by the width in -Y",
         make<MIFText>("abcd", 10.0, 20.0, &right, "k", "0"),
         "Text\n\t\"abcd\"\n\t10 12 18 15\n\tSpacing 1\n\tJustify Right\n\tAngle 90\n\n",
         FgnErrNone},
        {"double quote doubled", make<MIFText>("say \"hi\"", 0.0, 0.0, &left, "k", "0"),
         "Text\n\t\"say \"\"hi\"\"\"\n\t0 0 16 3\n" + std::string(kStyleLines), FgnErrNone},
        {"backslash doubled", make<MIFText>("C:\\temp", 0.0, 0.0, &left, "k", "0"),
         "Text\n\t\"C:\\\\temp\"\n\t0 0 14 3\n" + std::string(kStyleLines), FgnErrNone},
        {"line feed as backslash n", make<MIFText>("a\nb", 0.0, 0.0, &left, "k", "0"),
         "Text\n\t\"a\\nb\"\n\t0 0 6 3\n" + std::string(kStyleLines), FgnErrNone},
        {"no text", make<MIFText>(nullptr, 1.0, 2.0, &left, "k", "0"),
         "Text\n\t\"\"\n\t1 2 1 5\n" + std::string(kStyleLines), FgnErrNone},
        {"undefined style", make<MIFText>("ab", 1.0, 2.0, nullptr, "k", "0"),
         "Text\n\t\"ab\"\n\t1 2 1 2\n", FgnErrNoStyle},
        {"justification above 16: no offset, the style fails",
         make<MIFText>("ab", 1.0, 2.0, &beyond, "k", "0"),
         "Text\n\t\"ab\"\n\t1 2 5 5\n\tSpacing 1\n\tJustify ", FgnErrFailed},
    });
}

// Justifications 8 to 10 move x left by half the width (4), and 14 to 16 by the full width (8). 3,
// 8 and 14 lower y by the size (2), and 4, 9 and 15 by half of it (1). 0, 5 and 13 leave the
// anchor as it is.
TEST(SimpleEntities, TextJustificationOffsets) {
    // One-line text "abcd" of size 2 (width 8) anchored at (100, 50), angle 0.
    struct Row {
        int justification;
        const char* box;
    } rows[] = {
        {0, "100 50 108 53"}, {3, "100 48 108 51"}, {4, "100 49 108 52"}, {5, "100 50 108 53"},
        {8, "96 48 104 51"},  {9, "96 49 104 52"},  {10, "96 50 104 53"}, {13, "100 50 108 53"},
        {14, "92 48 100 51"}, {15, "92 49 100 52"}, {16, "92 50 100 53"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.justification);
        MIFStyleText style = host_text_style(2, r.justification, 0);
        MIFText text("abcd", 100, 50, &style, "k", "0");
        std::ostringstream os = writer_stream();
        // Only the box line matters here, so the result of Print is not checked.
        text.Print(os);
        const std::string out = os.str();
        const std::string head = "Text\n\t\"abcd\"\n\t";
        // ASSERT stops before substr if the head differs, since the offsets below assume it.
        ASSERT_EQ(out.compare(0, head.size(), head), 0) << out;
        // The box is the text between the head and the next newline.
        EXPECT_EQ(out.substr(head.size(), out.find('\n', head.size()) - head.size()), r.box);
    }
}

TEST(SimpleEntities, BoxedTextPrint) {
    mif_spacing_t two{2.0};
    // Three lines holding a backslash and a double quote, with record spacing 2.
    TextRecord three({"a", "b\\c", "d\"e"}, {0, 0}, {10, 12});
    three.rec.spacing = &two;
    MIFStyleText left = host_text_style(2, 5, 0, "Arial");
    // Boxed text puts a tab and a blank before the quoted text and joins lines with \n. It doubles
    // backslashes and quotes, writes the corners untabbed as given, and adds a blank line after
    // the style. Host boxed text also writes a Font clause.
    check_prints({
        {"record of three lines", make<MIFMText>(&three.rec, "1", nullptr),
         "Text\n\t \"a\\nb\\\\c\\nd\"\"e\"\n0 0 10 12\n\tSpacing 2\n\tJustify Left\n\tAngle "
         "0\n\n\n",
         FgnErrNone},
        {"from host", make<MIFMText>("x\ny", 1.0, 2.0, 3.0, 4.0, &left, "k", "0"),
         "Text\n\t \"x\\ny\"\n1 2 3 4\n\tFont (\"Arial\",0,0,0,16777215)\n" +
             std::string(kStyleLines) + "\n",
         FgnErrNone},
        {"no text", make<MIFMText>(nullptr, 1.0, 2.0, 3.0, 4.0, &left, "k", "0"),
         "Text\n\t \"\"\n1 2 3 4\n\tFont (\"Arial\",0,0,0,16777215)\n" + std::string(kStyleLines) +
             "\n",
         FgnErrNone},
        // Unlike the one-line text, an undefined style fails the boxed text.
        {"undefined style", make<MIFMText>("x", 1.0, 2.0, 3.0, 4.0, nullptr, "k", "0"),
         "Text\n\t \"x\"\n1 2 3 4\n", FgnErrFailed},
    });
}

TEST(SimpleEntities, TextFromRecord) {
    mif_justify_t right{3};
    TextRecord one({"abc"}, {40, 23}, {10, 20});
    // The record's justification is set only to show below that it is ignored.
    one.rec.justify = &right;
    MIFText text(&one.rec, "17", nullptr);
    // Changing the record's string after construction must not change the entity's text.
    one.texts[0][0] = 'X'; // the entity keeps its own copy

    TFgnFmtErr err = FgnErrFailed;
    EXPECT_STREQ(text.GetText(err), "abc");
    EXPECT_EQ(err, FgnErrNone);
    // The anchor is the lower-left corner (10,20), not pt1.
    const CFgnPt* anchor = text.GetPt(err);
    EXPECT_EQ(anchor->GetX(err), 10);
    EXPECT_EQ(anchor->GetY(err), 20);
    double size, angle, spacing;
    long fore, back;
    TFgnBool b, i, u;
    TFgnJustification just;
    const_cast<CFgnStyleText*>(text.GetStyle(err))
        ->GetDefinition(size, fore, back, b, i, u, just, angle, spacing);
    // Size 2 fits the box, which is 3 high and 6 wide for three characters.
    EXPECT_EQ(size, 2);
    EXPECT_EQ(just, FgnJustMifLeft); // the record's Right is not taken
    EXPECT_STREQ(text.GetKey(err), "17");
    EXPECT_STREQ(text.GetLayer(err), "0");
    EXPECT_EQ(text.GetType(err), FgnEntityText);
}

TEST(SimpleEntities, BoxedTextSize) {
    struct Row {
        const char* what;
        std::vector<std::string> lines;
        double height;
        const double* spacing; // null: no Spacing clause
        double size;
        double styleSpacing;
    };
    const double two = 2, half = 0.5, nan = std::numeric_limits<double>::quiet_NaN();
    // Three lines in a box 12 high at spacing 2 give size 1.6. Two lines in a box 6 high give 2
    // with spacing 1, 0.5, NaN or none, since spacing below 1 or not a number counts as 1 for the
    // size. The style still reports the record's spacing, or 1 without a clause.
    const Row rows[] = {
        {"three lines, spacing 2", {"a", "b", "c"}, 12, &two, 1.6, 2},
        {"spacing below 1 counts as 1", {"a", "b"}, 6, &half, 2, 0.5},
        {"no spacing clause", {"a", "b"}, 6, nullptr, 2, 1},
        {"spacing not a number counts as 1", {"a", "b"}, 6, &nan, 2, nan},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TextRecord rec(r.lines, {0, r.height}, {5, 0});
        mif_spacing_t spacing{r.spacing != nullptr ? *r.spacing : 0};
        // The spacing object always exists, but it is attached only when the row has one.
        if (r.spacing != nullptr) rec.rec.spacing = &spacing;
        MIFMText text(&rec.rec, "1", nullptr);
        TFgnFmtErr err;
        double size, angle, sp;
        long fore, back;
        TFgnBool b, i, u;
        TFgnJustification just;
        const_cast<CFgnStyleText*>(text.GetStyle(err))
            ->GetDefinition(size, fore, back, b, i, u, just, angle, sp);
        EXPECT_DOUBLE_EQ(size, r.size);
        // NaN never compares equal to itself, so it is checked with isnan.
        if (std::isnan(r.styleSpacing))
            EXPECT_TRUE(std::isnan(sp));
        else
            EXPECT_EQ(sp, r.styleSpacing);
        // The min and max points keep pt1 and pt2 as written, even though pt1 is the higher corner
        // here.
        EXPECT_EQ(text.GetMinPt(err)->GetY(err), r.height); // corners as written
        EXPECT_EQ(text.GetMaxPt(err)->GetY(err), 0);
    }
}

TEST(SimpleEntities, KeysLayersAndAnswers) {
    char key[] = "42";
    mif_point_t rec{{1, 2}, nullptr};
    MIFPnt read(&rec, key, nullptr);
    // The entity keeps its own copy of the key, so "42" survives the change.
    key[0] = '9';
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_STREQ(read.GetKey(err), "42");
    EXPECT_EQ(err, FgnErrNone);
    // Record-built entities report layer "0" when none is given. GetLastError is not implemented
    // and answers null with FgnErrNotImplemented.
    EXPECT_STREQ(read.GetLayer(err), "0");
    EXPECT_EQ(read.GetLastError(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);

    MIFLine host(0, 0, 1, 1, nullptr, nullptr, nullptr);
    EXPECT_STREQ(host.GetKey(err), ""); // a null key is stored as ""
    // A null layer stays null for host entities, unlike record ones. SetKey then replaces key and
    // layer together.
    EXPECT_EQ(host.GetLayer(err), nullptr);
    host.SetKey("a", "roads");
    EXPECT_STREQ(host.GetKey(err), "a");
    EXPECT_STREQ(host.GetLayer(err), "roads");
    EXPECT_EQ(host.GetStartPt(err)->GetX(err), 0);
    EXPECT_EQ(host.GetEndPt(err)->GetX(err), 1);
    EXPECT_EQ(host.GetType(err), FgnEntityLine);

    MIFUnknown unknown("explanation", "k", "layer");
    // The explanation is fixed text, not the one passed to the constructor.
    EXPECT_STREQ(unknown.GetExplanation(err), "MIF NONE object, place holder for MID");
    EXPECT_EQ(err, FgnErrNone);
    EXPECT_EQ(unknown.GetType(err), FgnEntityUnknown);

    MIFBlkInst blk("k", nullptr, 1, 2, nullptr);
    EXPECT_EQ(blk.AddClipPt(1, 2, 3), FgnErrNotImplemented);
    EXPECT_EQ(blk.AddClipPt(1, 2), FgnErrNotImplemented);
    // err is reset before each call, so each expectation sees only that call's code.
    err = FgnErrNone;
    EXPECT_EQ(blk.GetClippingPts(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
    err = FgnErrNone;
    EXPECT_EQ(blk.GetBlock(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
    err = FgnErrNone;
    EXPECT_EQ(blk.GetXForm(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
    EXPECT_EQ(blk.IsXRef(err), FgnFalse);
    EXPECT_EQ(err, FgnErrNone);
    EXPECT_EQ(blk.GetPt(err)->GetY(err), 2);
    long color = -1;
    // With no style, the block's colour is 0.
    EXPECT_EQ(const_cast<CFgnStyleBlk*>(blk.GetStyle(err))->GetDefinition(color), FgnErrNone);
    EXPECT_EQ(color, 0);
}

TEST(SimpleEntities, NullRecords) {
    TFgnFmtErr err;
    MIFPnt pnt(static_cast<const mif_point_t*>(nullptr), "1", nullptr);
    // Null records and records without a lines array give zero coordinates and empty text.
    EXPECT_EQ(pnt.GetPt(err)->GetX(err), 0);
    MIFLine line(static_cast<const mif_line_t*>(nullptr), "1", nullptr);
    MIFText text(static_cast<const mif_text_t*>(nullptr), "1", nullptr);
    EXPECT_STREQ(text.GetText(err), "");
    MIFMText mtext(static_cast<const mif_text_t*>(nullptr), "1", nullptr);
    EXPECT_STREQ(mtext.GetText(err), "");
    mif_text_t empty{}; // no lines array at all
    MIFText noLines(&empty, "1", nullptr);
    EXPECT_STREQ(noLines.GetText(err), "");
    MIFMText noLinesBoxed(&empty, "1", nullptr);
    EXPECT_STREQ(noLinesBoxed.GetText(err), "");

    std::ostringstream os = writer_stream();
    EXPECT_EQ(pnt.Print(os), FgnErrNone);
    EXPECT_EQ(line.Print(os), FgnErrNone);
    EXPECT_EQ(text.Print(os), FgnErrNoStyle);
    EXPECT_EQ(mtext.Print(os), FgnErrFailed);
    // Both texts lack a style, yet each still writes its zero box before returning its error, as
    // the combined output shows.
    EXPECT_EQ(os.str(),
              "Point 0 0\nLine 0 0 0 0\nText\n\t\"\"\n\t0 0 0 0\nText\n\t \"\"\n0 0 0 0\n");
}

TEST(SimpleEntities, NonFiniteValuesPrintWithoutFault) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Infinite sizes and NaN angles and coordinates must print without a crash. Only the return
    // codes are checked, not the text.
    MIFStyleText style = host_text_style(inf, 9, nan);
    MIFText text("abc", nan, inf, &style, "k", "0");
    std::ostringstream os = writer_stream();
    EXPECT_EQ(text.Print(os), FgnErrNone);
    TextRecord rec({"abc"}, {nan, inf}, {-inf, 0});
    MIFText read(&rec.rec, "1", nullptr);
    MIFMText boxed(&rec.rec, "1", nullptr);
    EXPECT_EQ(read.Print(os), FgnErrNoStyle);
    EXPECT_EQ(boxed.Print(os), FgnErrFailed);
}

// Printing while the guard's locale is active must give byte-identical output.
TEST(SimpleEntities, DecimalCommaLocaleChangesNothing) {
    MIFStyleText style = host_text_style(1.25, 9, 12.5, "Arial");
    MIFText text("a\"b\\c", 1234.5, -0.75, &style, "k", "0");
    MIFMText boxed("x", 1234.5, 2.5, 3000.25, 4.5, &style, "k", "0");
    MIFPnt pnt(1e6 + 0.5, -2.25, nullptr, "k", "0");
    auto print_all = [&] {
        std::ostringstream os = writer_stream();
        text.Print(os);
        boxed.Print(os);
        pnt.Print(os);
        return os.str();
    };
    const std::string before = print_all();
    // The baseline must really hold "1234.5" with a point, so a comma in the second print would
    // differ.
    EXPECT_NE(before.find("1234.5"), std::string::npos);
    {
        LocaleGuard comma;
        EXPECT_EQ(print_all(), before);
    }
}

TEST(SimpleEntities, TextRoundTripsThroughTheReader) {
    // Texts with backslashes, quotes, escape-like sequences, a line feed and a tab. Each must
    // survive printing, reading and printing again.
    const char* texts[] = {
        "C:\\temp",   "say \"hi\"",   "a\\\"b",    "ends with \\", "\\n is not a line feed",
        "two\nlines", "\"\"quoted\"", "tab\there", "octal \\101",
    };
    for (const char* original : texts) {
        SCOPED_TRACE(original);
        MIFStyleText style = host_text_style(2, 5, 0, "Arial");
        MIFMText boxed(original, 0, 0, 10, 10, &style, "k", "0");
        std::ostringstream os = writer_stream();
        ASSERT_EQ(boxed.Print(os), FgnErrNone);
        // read_object parses the printed text back into a parser object.
        auto obj = read_object(os.str());
        ASSERT_TRUE(obj) << os.str();
        ASSERT_EQ(obj->type, MIF_OBJ_TEXT);
        // A boxed entity built from the read record must give back the original text.
        MIFMText read(static_cast<const mif_text_t*>(obj->data), "1", nullptr);
        TFgnFmtErr err;
        EXPECT_STREQ(read.GetText(err), original);

        // And the reader's entity prints the same text again.
        std::ostringstream again = writer_stream();
        // Printing the read entity again must reproduce the first output byte for byte.
        ASSERT_EQ(read.Print(again), FgnErrNone);
        EXPECT_EQ(again.str(), os.str());
    }
}

TEST(SimpleEntities, EntitiesRoundTripThroughTheReader) {
    MIFStylePnt star("35", 255L, short(0), short(9), nullptr);
    MIFStyleLine pen(short(2), "3", 0x00FF00L, nullptr);
    MIFStyleText style = host_text_style(2, 5, 0, "Arial");
    MIFPnt pnt(1.5, -2.25, &star, "k", "0");
    MIFLine line(0.125, 1, 1e6, -3, &pen, "k", "0");
    MIFText text("one line", 10, 20, &style, "k", "0");
    // The entities live on the stack, so each shared_ptr gets a deleter that does nothing.
    const std::pair<const char*, Printer> cases[] = {
        {"point", printer(std::shared_ptr<MIFPnt>(&pnt, [](MIFPnt*) {}))},
        {"line", printer(std::shared_ptr<MIFLine>(&line, [](MIFLine*) {}))},
        {"text", printer(std::shared_ptr<MIFText>(&text, [](MIFText*) {}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::ostringstream os = writer_stream();
        ASSERT_EQ(c.second(os), FgnErrNone);
        auto obj = read_object(os.str());
        ASSERT_TRUE(obj) << os.str();
        std::ostringstream again = writer_stream();
        // Rebuilds an entity of the read type from its record and prints it. Any other object type
        // fails the test.
        switch (obj->type) {
        case MIF_OBJ_POINT:
            MIFPnt(static_cast<const mif_point_t*>(obj->data), "1", nullptr).Print(again);
            break;
        case MIF_OBJ_LINE:
            MIFLine(static_cast<const mif_line_t*>(obj->data), "1", nullptr).Print(again);
            break;
        case MIF_OBJ_TEXT:
            MIFText(static_cast<const mif_text_t*>(obj->data), "1", nullptr).Print(again);
            break;
        default:
            FAIL() << "object type " << obj->type;
        }
        // Host and record entities of the same kind must print identically.
        EXPECT_EQ(again.str(), os.str());
    }
}

// Exposes the protected extra slot of the region.
struct PlyProbe : MIFPly {
    // Deriving from MIFPly gives access to the protected member, so its address can be taken.
    static auto make_pt_l() { return &PlyProbe::MIF_MakePtL; }
};

// MemberFn and the function types below pick one overload of AddPt, AddClipPt or AddArcGeom when
// taking its address.
template <class C, class F>
using MemberFn = F C::*;
using AddPtZ = TFgnFmtErr(double, double, double);
using AddPt2 = TFgnFmtErr(double, double);
using ArcGeom2 = TFgnFmtErr(double, double, double, double, double, double, TFgnBool);
using ArcGeomZ = TFgnFmtErr(double, double, double, double, double, double, double, TFgnBool);

// Each row compares the slot that SlotOf reports for a method with a fixed number. Adding,
// removing or reordering virtual functions in these classes or their bases fails here.
TEST(SimpleEntities, ConcreteClassesKeepTheInterfaceSlots) {
    struct Row {
        const char* name;
        long slot, expected;
    } rows[] = {
        {"MIFPnt::GetKey", SlotOf(&MIFPnt::GetKey), 2},
        {"MIFPnt::GetLayer", SlotOf(&MIFPnt::GetLayer), 3},
        {"MIFPnt::GetType", SlotOf(&MIFPnt::GetType), 4},
        {"MIFPnt::GetPt", SlotOf(&MIFPnt::GetPt), 5},
        {"MIFPnt::GetStyle", SlotOf(&MIFPnt::GetStyle), 6},
        {"MIFLine::GetEndPt", SlotOf(&MIFLine::GetEndPt), 5},
        {"MIFLine::GetStartPt", SlotOf(&MIFLine::GetStartPt), 6},
        {"MIFLine::GetStyle", SlotOf(&MIFLine::GetStyle), 7},
        {"MIFText::GetPt", SlotOf(&MIFText::GetPt), 5},
        {"MIFText::GetText", SlotOf(&MIFText::GetText), 7},
        {"MIFMText::GetMaxPt", SlotOf(&MIFMText::GetMaxPt), 5},
        {"MIFMText::GetText", SlotOf(&MIFMText::GetText), 8},
        {"MIFBlkInst::AddClipPt z",
         SlotOf(static_cast<MemberFn<MIFBlkInst, AddPtZ>>(&MIFBlkInst::AddClipPt)), 5},
        {"MIFBlkInst::AddClipPt",
         SlotOf(static_cast<MemberFn<MIFBlkInst, AddPt2>>(&MIFBlkInst::AddClipPt)), 6},
        {"MIFBlkInst::GetXForm", SlotOf(&MIFBlkInst::GetXForm), 11},
        {"MIFBlkInst::IsXRef", SlotOf(&MIFBlkInst::IsXRef), 12},
        {"MIFUnknown::GetExplanation", SlotOf(&MIFUnknown::GetExplanation), 5},
        {"MIFPline::AddPt z", SlotOf(static_cast<MemberFn<MIFPline, AddPtZ>>(&MIFPline::AddPt)), 5},
        {"MIFPline::AddPt", SlotOf(static_cast<MemberFn<MIFPline, AddPt2>>(&MIFPline::AddPt)), 6},
        {"MIFPline::GetStyle", SlotOf(&MIFPline::GetStyle), 9},
        {"MIFCPline::AddArcGeom",
         SlotOf(static_cast<MemberFn<MIFCPline, ArcGeom2>>(&MIFCPline::AddArcGeom)), 5},
        {"MIFCPline::AddArcGeom z",
         SlotOf(static_cast<MemberFn<MIFCPline, ArcGeomZ>>(&MIFCPline::AddArcGeom)), 6},
        {"MIFCPline::IsContiguous", SlotOf(&MIFCPline::IsContiguous), 10},
        {"MIFPly::AddPt z", SlotOf(static_cast<MemberFn<MIFPly, AddPtZ>>(&MIFPly::AddPt)), 5},
        {"MIFPly::GetLabelPt", SlotOf(&MIFPly::GetLabelPt), 7},
        {"MIFPly::GetStyle", SlotOf(&MIFPly::GetStyle), 10},
        {"MIFPly::MIF_MakePtL", SlotOf(PlyProbe::make_pt_l()), 11},
        {"MIFCPly::AddArcGeom z",
         SlotOf(static_cast<MemberFn<MIFCPly, ArcGeomZ>>(&MIFCPly::AddArcGeom)), 6},
        {"MIFCPly::GetLabelPt", SlotOf(&MIFCPly::GetLabelPt), 9},
        {"MIFCPly::IsContiguous", SlotOf(&MIFCPly::IsContiguous), 11},
        {"MIFArc::GetCenterPt", SlotOf(&MIFArc::GetCenterPt), 5},
        {"MIFArc::GetDefinition", SlotOf(&MIFArc::GetDefinition), 6},
        {"MIFArc::GetStyle", SlotOf(&MIFArc::GetStyle), 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.slot, r.expected);
    }
}

} // namespace
