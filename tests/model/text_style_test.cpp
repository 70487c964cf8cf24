/*
 * Checks MIFStyleText: building it from host values or from font, spacing, justify, angle and
 * label records, printing its Font, Spacing, Justify and Angle clauses, returning definitions, and
 * copying. printed runs Print on a stream from writer_stream and appends the numeric result, so
 * one string holds both the text and the code. Definition gathers GetDefinition and GetFont in one
 * step and expects both to succeed. host_style fills the host constructor with all flags false and
 * size 2, leaving colours, justification, spacing and angle to each case.
 */
#include "model/text_style.h"

#include "locale_guard.h"

#include "print_cases.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>

namespace {

// The printed text, with the result appended as "=> code".
std::string printed(const MIFStyleText& style) {
    std::ostringstream os = writer_stream();
    TFgnFmtErr err = style.Print(os);
    return os.str() + "=> " + std::to_string(err);
}

MIFStyleText host_style(const char* font, long fore, long back, int justification = 5,
                        double spacing = 1, double angle = 0) {
    return MIFStyleText(font, FgnFalse, FgnFalse, FgnFalse, 2.0, fore, back, spacing,
                        static_cast<TFgnJustification>(justification), angle, 0, 0, 0, nullptr);
}

struct Definition {
    double size;
    long fore, back;
    TFgnBool bold, italic, underline;
    TFgnJustification justification;
    double angle, spacing;
    std::string font;

    // A null font name is stored as "(null)" so undefined styles can be compared as plain strings.
    explicit Definition(MIFStyleText& style) {
        EXPECT_EQ(style.GetDefinition(size, fore, back, bold, italic, underline, justification,
                                      angle, spacing),
                  FgnErrNone);
        TFgnFmtErr err = FgnErrFailed;
        const char* name = style.GetFont(err);
        EXPECT_EQ(err, FgnErrNone);
        font = name != nullptr ? name : "(null)";
    }
};

// A Font clause appears only when there is a font name. Its style adds 1 for bold, 2 for italic
// and 4 for underline, each counted only when the flag is exactly FgnTrue. Quotes and backslashes
// in the name are doubled. The record with first field 1 prints a fifth number for the back
// colour, the one with 0 does not, and host styles always do. A justification outside 0 to 16
// stops after "Justify " with result 1.
TEST(MIFStyleText, PrintTable) {
    mif_font_t arial_back{1, const_cast<char*>("Arial"), 5, 12, 0xFF0000, 0x00FF00};
    mif_font_t times_plain{0, const_cast<char*>("Times New Roman"), 0, 10, 0x000000, 0};
    mif_spacing_t spacing{2};
    mif_justify_t center{2};
    mif_angle_t angle{-12.75};
    mif_label_t label{1, {3, 4}};
    struct Case {
        const char* what;
        MIFStyleText style;
        const char* text;
    } cases[] = {
        {"host example",
         MIFStyleText("Arial", FgnTrue, FgnFalse, FgnTrue, 2, 255, 0, 1, FgnJustMifRight, 30, 0, 0,
                      0, nullptr),
         "\tFont (\"Arial\",5,0,16711680,0)\n\tSpacing 1\n\tJustify Right\n\tAngle 30\n\n=> 0"},
        {"record with back colour",
         MIFStyleText(&arial_back, &spacing, &center, &angle, nullptr, nullptr),
         "\tFont (\"Arial\",5,0,16711680,65280)\n\tSpacing 2\n\tJustify Center\n\tAngle "
         "-12.75\n\n=> 0"},
        {"record without back colour",
         MIFStyleText(&times_plain, nullptr, nullptr, nullptr, nullptr, nullptr),
         "\tFont (\"Times New Roman\",0,0,0)\n\tSpacing 1\n\tJustify Left\n\tAngle 0\n\n=> 0"},
        {"label alone", MIFStyleText(nullptr, nullptr, nullptr, nullptr, &label, nullptr),
         "\tSpacing 1\n\tJustify Left\n\tAngle 0\n\n=> 0"},
        {"no font name", host_style(nullptr, 0, 0, 1, 1.5, 90),
         "\tSpacing 1.5\n\tJustify Center\n\tAngle 90\n\n=> 0"},
        {"quote and backslash in the font name", host_style("My \"Sans\" C:\\fonts", 0, 0),
         "\tFont (\"My \"\"Sans\"\" C:\\\\fonts\",0,0,0,0)\n\tSpacing 1\n\tJustify Left\n\tAngle "
         "0\n\n=> 0"},
        {"negative colours", host_style("A", -1, -1),
         "\tFont (\"A\",0,0,0,16777215)\n\tSpacing 1\n\tJustify Left\n\tAngle 0\n\n=> 0"},
        {"flags other than FgnTrue",
         MIFStyleText("A", static_cast<TFgnBool>(2), FgnTrue, static_cast<TFgnBool>(-1), 1, 0, 0, 1,
                      FgnJustLeft, 0, 0, 0, 0, nullptr),
         "\tFont (\"A\",2,0,0,0)\n\tSpacing 1\n\tJustify Left\n\tAngle 0\n\n=> 0"},
        {"justification 17", host_style(nullptr, 0, 0, 17), "\tSpacing 1\n\tJustify => 1"},
        {"justification -1", host_style(nullptr, 0, 0, -1), "\tSpacing 1\n\tJustify => 1"},
        {"undefined", MIFStyleText(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), "=> 10"},
        {"copy of null", MIFStyleText(static_cast<const MIFStyleText*>(nullptr)), "=> 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(printed(c.style), c.text);
        std::ostringstream failed = writer_stream();
        // With the stream already failed, Print returns FgnErrFailed and writes nothing in every
        // case, including undefined styles that would otherwise return 10.
        failed.setstate(std::ios::failbit);
        EXPECT_EQ(c.style.Print(failed), FgnErrFailed);
        EXPECT_EQ(failed.str(), "");
    }
}

TEST(MIFStyleText, JustifyKeywords) {
    const char* expected[] = {"Left",  "Center", "Right",  "Left",   "Left",   "Left",
                              "Left",  "Left",   "Center", "Center", "Center", "Right",
                              "Right", "Right",  "Right",  "Right",  "Right"};
    // Host justifications 0 and 3 to 7 print Left, 1 and 8 to 10 print Center, and 2 and 11 to 16
    // print Right, as the table above lists by index.
    for (int j = 0; j <= 16; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(printed(host_style(nullptr, 0, 0, j)),
                  std::string("\tSpacing 1\n\tJustify ") + expected[j] + "\n\tAngle 0\n\n=> 0");
    }
}

TEST(MIFStyleText, FromRecords) {
    mif_font_t font{1, const_cast<char*>("Arial"), 7, 9, 0x0000FF, 0xFF0000};
    mif_font_t style8{0, const_cast<char*>("Arial"), 8, 9, 0, 0};
    mif_justify_t justify[] = {{1}, {2}, {3}, {0}, {4}};
    TFgnJustification mapped[] = {FgnJustMifLeft, FgnJustMifCenter, FgnJustMifRight, FgnJustMifLeft,
                                  FgnJustMifLeft};
    // Justify record values 1, 2 and 3 map to left, center and right; 0 and 4 fall back to left.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(justify[i].value);
        MIFStyleText style(nullptr, nullptr, &justify[i], nullptr, nullptr, nullptr);
        EXPECT_EQ(Definition(style).justification, mapped[i]);
    }

    // Font style 7 sets all three flags, and the record's colours come back swapped, so 0x0000FF
    // becomes fore 0xFF0000.
    MIFStyleText full(&font, nullptr, nullptr, nullptr, nullptr, nullptr);
    Definition d(full);
    EXPECT_EQ(d.bold, FgnTrue);
    EXPECT_EQ(d.italic, FgnTrue);
    EXPECT_EQ(d.underline, FgnTrue);
    EXPECT_EQ(d.size, 9.0);
    EXPECT_EQ(d.fore, 0xFF0000);
    EXPECT_EQ(d.back, 0x0000FF);
    EXPECT_EQ(d.font, "Arial");

    // Style 8 has none of the bits 1, 2 or 4, so every flag is false.
    MIFStyleText none(&style8, nullptr, nullptr, nullptr, nullptr, nullptr);
    Definition n(none);
    EXPECT_EQ(n.bold, FgnFalse);
    EXPECT_EQ(n.italic, FgnFalse);
    EXPECT_EQ(n.underline, FgnFalse);

    // With no records, the defaults are spacing 1, left, angle 0 and size 0, the font is null, and
    // GetLastError gives a null message with FgnErrNotImplemented.
    MIFStyleText undefined(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    Definition u(undefined);
    EXPECT_EQ(u.spacing, 1.0);
    EXPECT_EQ(u.justification, FgnJustMifLeft);
    EXPECT_EQ(u.angle, 0.0);
    EXPECT_EQ(u.size, 0.0);
    EXPECT_EQ(u.font, "(null)");
    TFgnFmtErr err = FgnErrNone;
    EXPECT_EQ(undefined.GetLastError(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
}

// A pointer copy rewrites colours in the listed cases: equal fore and back give a white back, and
// when both are white the fore also becomes 0; unequal pairs are kept. Size, justification,
// spacing, angle and font carry over, including a size set after construction.
TEST(MIFStyleText, CopyRules) {
    struct Case {
        long fore, back, copied_fore, copied_back;
    } cases[] = {
        {0, 0, 0, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF}, {255, 255, 255, 0xFFFFFF},
        {255, 0, 255, 0},    {0xFFFFFF, 0, 0xFFFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fore) + " on " + std::to_string(c.back));
        MIFStyleText original = host_style("Arial", c.fore, c.back, 10, 1.5, 45);
        original.SetSize(3.25);
        MIFStyleText copy(&original);
        Definition d(copy);
        EXPECT_EQ(d.fore, c.copied_fore);
        EXPECT_EQ(d.back, c.copied_back);
        EXPECT_EQ(d.size, 3.25);
        EXPECT_EQ(d.justification, 10);
        EXPECT_EQ(d.spacing, 1.5);
        EXPECT_EQ(d.angle, 45.0);
        EXPECT_EQ(d.font, "Arial");
    }

    MIFStyleText undefined(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Copying from null or from an undefined style gives fore 0, back white, justification 0 and
    // spacing 0, not the undefined default of 1, and the copy still prints nothing with result 10.
    for (const MIFStyleText* source : {static_cast<const MIFStyleText*>(nullptr),
                                       static_cast<const MIFStyleText*>(&undefined)}) {
        MIFStyleText copy(source);
        Definition d(copy);
        EXPECT_EQ(d.fore, 0);
        EXPECT_EQ(d.back, 0xFFFFFF);
        EXPECT_EQ(d.justification, 0);
        EXPECT_EQ(d.spacing, 0.0);
        EXPECT_EQ(d.font, "(null)");
        EXPECT_EQ(printed(copy), "=> 10");
    }
}

// GetSize reflects SetSize, and both copy construction and assignment reproduce the printed text
// and font of the source.
TEST(MIFStyleText, SizeAndExactCopies) {
    MIFStyleText style = host_style("Courier", 1, 2);
    EXPECT_EQ(style.GetSize(), 2.0);
    style.SetSize(0.125);
    EXPECT_EQ(style.GetSize(), 0.125);
    MIFStyleText copy(style);
    MIFStyleText assigned = host_style(nullptr, 0, 0);
    assigned = copy;
    EXPECT_EQ(printed(assigned), printed(style));
    EXPECT_EQ(Definition(assigned).font, "Courier");
}

// Under a decimal-comma locale, spacing and angle still print with a point, and the host colours
// 0x123456 and 0xABCDEF print byte-swapped as 5649426 and 15715755.
TEST(MIFStyleText, NumbersIgnoreDecimalCommaLocale) {
    LocaleGuard guard;
    std::ostringstream host_default;
    host_default << 1.5;
    ASSERT_EQ(host_default.str(), "1,5") << "the guard did not switch the locale";
    MIFStyleText style("Arial", FgnFalse, FgnFalse, FgnFalse, 1, 0x123456, 0xABCDEF, 1.5,
                       FgnJustMifLeft, 12.25, 0, 0, 0, nullptr);
    EXPECT_EQ(printed(style), "\tFont (\"Arial\",0,0,5649426,15715755)\n\tSpacing 1.5\n\tJustify "
                              "Left\n\tAngle 12.25\n\n=> 0");
}

} // namespace
