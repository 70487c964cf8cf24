/*
 * Checks the MIF style classes for symbols, pens, regions and blocks: how each is built from a
 * record or from host values plus an optional settings reader, what Pen, Brush or Symbol clause it
 * prints, and what definition it returns. The fixture writes one settings file whose import
 * sections map numbers to names and whose export sections map names to numbers. It also keeps a
 * second reader on a file that is never created. Print cases are wrapped by make and printer into
 * callables that check_prints receives with their expected text and result. Record colours print
 * unchanged, while host colours print with the first and third bytes swapped, so 255 prints as
 * 16711680.
 */
#include "model/styles.h"

#include "locale_guard.h"

#include "print_cases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Settings file with a few mappings, in a directory of its own.
class StylesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer is passed and
        // afterwards holds the created directory's name; the ASSERT ends SetUp before any file is
        // written if that fails.
        std::string pattern = (fs::temp_directory_path() / "mifstylesXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        // The export entries Zero and Cross map to 0, which the print cases use to show that a
        // mapped 0 falls back to the default pattern or shape rather than printing 0.
        std::ofstream(m_dir / "map.ini") << "[Import Line Patterns]\n2=Dashed\n"
                                            "[Import Fill Patterns]\n2=Solid\n"
                                            "[Import Symbol Shapes]\n35=Star\n"
                                            "[Export Line Patterns]\nDashed=2\nZero=0\n"
                                            "[Export Fill Patterns]\nSolid=2\n"
                                            "[Export Symbol Shapes]\nStar=35\nCross=0\n";
        // Both readers are built only after the file is written; m_none names a file that is never
        // created, so cases using it show the behaviour without mappings.
        m_mapped = std::make_unique<MIFReadIni>((m_dir / "map.ini").string().c_str());
        m_none = std::make_unique<MIFReadIni>((m_dir / "none.ini").string().c_str());
    }
    void TearDown() override {
        // The readers are released before the directory is removed, and the error_code overload of
        // remove_all keeps a failed removal from throwing out of TearDown.
        m_mapped.reset();
        m_none.reset();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    fs::path m_dir;
    std::unique_ptr<MIFReadIni> m_mapped; // the file above
    std::unique_ptr<MIFReadIni> m_none;   // no settings file
};

// The shared_ptr is captured by value, so the style lives as long as the returned callable, and
// Print runs only when that callable is invoked.
template <class Style>
std::function<TFgnFmtErr(std::ostream&)> printer(std::shared_ptr<Style> style) {
    return [style](std::ostream& os) { return style->Print(os); };
}

// Arguments are forwarded unchanged, so the casts at each call site (short, the L suffix, pointer
// casts to a record or style type) choose the constructor overload under test.
template <class Style, class... Args>
std::function<TFgnFmtErr(std::ostream&)> make(Args&&... args) {
    return printer(std::make_shared<Style>(std::forward<Args>(args)...));
}

// Host arguments are name, colour, rotation, size and settings. A numeric name is used as the
// shape, and a name in the export section becomes its number (Star to 35). A name that is unknown,
// null or mapped to 0 prints shape 32. A negative colour prints 0, a pointer copy turns white into
// 0, and a style without a record prints nothing and returns FgnErrNoStyle.
TEST_F(StylesTest, SymbolPrint) {
    mif_symbol_t star{1, 35, 0xFF0000, 12, nullptr, 0, 0.0, nullptr};
    mif_symbol_t plain{1, 40, 0x00FF00, 8, nullptr, 0, 0.0, nullptr};
    // Host style in white, used below to show that copying through a pointer turns white into 0.
    MIFStylePnt white("35", 0xFFFFFF, 0, 10, m_none.get());
    // A null record yields an undefined style; the pointer copy of it stays undefined.
    MIFStylePnt undefined(static_cast<const mif_symbol_t*>(nullptr), m_none.get());
    check_prints({
        {"record, mapped", make<MIFStylePnt>(&star, m_mapped.get()),
         "\tSymbol (35, 16711680, 12)\n", FgnErrNone},
        {"record, no file", make<MIFStylePnt>(&plain, m_none.get()), "\tSymbol (40, 65280, 8)\n",
         FgnErrNone},
        {"host name 35", make<MIFStylePnt>("35", 255L, short(0), short(10), m_none.get()),
         "\tSymbol (35, 16711680, 10)\n", FgnErrNone},
        {"mapped host name", make<MIFStylePnt>("Star", 0L, short(45), short(9), m_mapped.get()),
         "\tSymbol (35, 0, 9)\n", FgnErrNone},
        {"maps to 0", make<MIFStylePnt>("Cross", 0L, short(0), short(9), m_mapped.get()),
         "\tSymbol (32, 0, 9)\n", FgnErrNone},
        {"unmapped name", make<MIFStylePnt>("star", 0L, short(0), short(9), m_none.get()),
         "\tSymbol (32, 0, 9)\n", FgnErrNone},
        {"null name",
         make<MIFStylePnt>(static_cast<const char*>(nullptr), 0L, short(0), short(9), m_none.get()),
         "\tSymbol (32, 0, 9)\n", FgnErrNone},
        {"null settings", make<MIFStylePnt>("36", 0L, short(0), short(9), nullptr),
         "\tSymbol (36, 0, 9)\n", FgnErrNone},
        {"negative colour", make<MIFStylePnt>("35", -1L, short(0), short(9), m_none.get()),
         "\tSymbol (35, 0, 9)\n", FgnErrNone},
        {"copy turns white to 0", make<MIFStylePnt>(&white), "\tSymbol (35, 0, 10)\n", FgnErrNone},
        {"undefined", make<MIFStylePnt>(static_cast<const mif_symbol_t*>(nullptr), m_none.get()),
         "", FgnErrNoStyle},
        {"copy of null", make<MIFStylePnt>(static_cast<const MIFStylePnt*>(nullptr)), "",
         FgnErrNoStyle},
        {"copy of undefined", make<MIFStylePnt>(&undefined), "", FgnErrNoStyle},
    });
}

TEST_F(StylesTest, SymbolDefinition) {
    mif_symbol_t record{2, 35, 0x0000FF, 14, nullptr, 1, 30.5, nullptr};
    MIFStylePnt read(&record, m_mapped.get());
    long color = 0;
    double rotation = 0;
    short size = 0;
    TFgnFmtErr err = FgnErrFailed;
    // The record's shape 35 is named through the import section as Star, its colour 0x0000FF comes
    // back in host order as 0xFF0000, and rotation and size pass through unchanged.
    EXPECT_STREQ(read.GetDefinition(color, rotation, size, err), "Star");
    EXPECT_EQ(err, FgnErrNone);
    EXPECT_EQ(color, 0xFF0000);
    EXPECT_EQ(rotation, 30.5);
    EXPECT_EQ(size, 14);

    MIFStylePnt copy(&read);
    EXPECT_STREQ(copy.GetDefinition(color, rotation, size, err), "Star");
    EXPECT_EQ(color, 0xFF0000);

    // Copy construction from a value keeps white 0xFFFFFF, unlike the pointer copy, and with null
    // settings the name comes back exactly as given.
    MIFStylePnt exact(MIFStylePnt("x", 0xFFFFFF, -90, 3, nullptr));
    EXPECT_STREQ(exact.GetDefinition(color, rotation, size, err), "x");
    EXPECT_EQ(color, 0xFFFFFF);
    EXPECT_EQ(rotation, -90.0);
    EXPECT_EQ(size, 3);

    // An undefined style returns a null name, sets colour and size to 0, and GetLastError gives a
    // null message with FgnErrNotImplemented.
    MIFStylePnt undefined(static_cast<const mif_symbol_t*>(nullptr), m_none.get());
    EXPECT_EQ(undefined.GetDefinition(color, rotation, size, err), nullptr);
    EXPECT_EQ(color, 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(undefined.GetLastError(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
}

// Record pens print unchanged with or without a settings file. Host arguments are width, pattern,
// colour and settings. A numeric pattern outside 1 to 77 (0 or 78), an unmapped name, a name
// mapped to 0 and a null name all print pattern 1. This Pen clause has no spaces after its commas,
// unlike the region's.
TEST_F(StylesTest, PenPrint) {
    mif_pen_t red{2, 2, 16711680};
    MIFStyleLine white(short(1), "3", 0xFFFFFF, m_none.get());
    MIFStyleLine undefined(static_cast<const mif_pen_t*>(nullptr), m_none.get());
    check_prints({
        {"round trip, no file", make<MIFStyleLine>(&red, m_none.get()), "\tPen (2,2,16711680)\n",
         FgnErrNone},
        {"round trip, mapped", make<MIFStyleLine>(&red, m_mapped.get()), "\tPen (2,2,16711680)\n",
         FgnErrNone},
        {"pattern 0", make<MIFStyleLine>(short(1), "0", 0L, m_none.get()), "\tPen (1,1,0)\n",
         FgnErrNone},
        {"pattern 78", make<MIFStyleLine>(short(1), "78", 0L, m_none.get()), "\tPen (1,1,0)\n",
         FgnErrNone},
        {"pattern 77", make<MIFStyleLine>(short(1), "77", 0L, m_none.get()), "\tPen (1,77,0)\n",
         FgnErrNone},
        {"name mapped to 0", make<MIFStyleLine>(short(1), "Zero", 0L, m_mapped.get()),
         "\tPen (1,1,0)\n", FgnErrNone},
        {"unmapped name", make<MIFStyleLine>(short(1), "dots", 0L, m_none.get()), "\tPen (1,1,0)\n",
         FgnErrNone},
        {"null name",
         make<MIFStyleLine>(short(3), static_cast<const char*>(nullptr), 255L, m_none.get()),
         "\tPen (3,1,16711680)\n", FgnErrNone},
        {"negative colour", make<MIFStyleLine>(short(1), "2", -5L, m_none.get()), "\tPen (1,2,0)\n",
         FgnErrNone},
        {"copy turns white to 0", make<MIFStyleLine>(&white), "\tPen (1,3,0)\n", FgnErrNone},
        {"undefined", make<MIFStyleLine>(static_cast<const mif_pen_t*>(nullptr), m_none.get()), "",
         FgnErrNoStyle},
        {"copy of null", make<MIFStyleLine>(static_cast<const MIFStyleLine*>(nullptr)), "",
         FgnErrNoStyle},
        {"copy of undefined", make<MIFStyleLine>(&undefined), "", FgnErrNoStyle},
    });
}

TEST_F(StylesTest, PenDefinition) {
    mif_pen_t red{2, 2, 16711680};
    // Each case pairs a reader with the name expected for the record's pattern 2: the number as
    // text without a file, and its import name Dashed with the mapped file.
    struct Case {
        MIFReadIni* ini;
        const char* pattern;
    } cases[] = {{m_none.get(), "2"}, {m_mapped.get(), "Dashed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        MIFStyleLine pen(&red, c.ini);
        long color = 0;
        short width = 0;
        TFgnFmtErr err = FgnErrFailed;
        // The record colour 16711680 comes back in host order as 255.
        EXPECT_EQ(pen.GetDefinition(color, width), FgnErrNone);
        EXPECT_EQ(color, 255);
        EXPECT_EQ(width, 2);
        EXPECT_STREQ(pen.GetLinePattern(err), c.pattern);
        EXPECT_EQ(err, FgnErrNone);
    }
    MIFStyleLine undefined(static_cast<const mif_pen_t*>(nullptr), m_none.get());
    long color = 1;
    short width = 1;
    TFgnFmtErr err = FgnErrFailed;
    // An undefined pen still returns FgnErrNone but sets colour and width to 0, which the nonzero
    // starting values make visible; its pattern name is null.
    EXPECT_EQ(undefined.GetDefinition(color, width), FgnErrNone);
    EXPECT_EQ(color, 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(undefined.GetLinePattern(err), nullptr);
}

// The Pen clause comes before the Brush clause, and each prints only when its part is present. A
// defined style with neither part prints nothing and returns FgnErrNone, while a default or
// record-less style returns FgnErrNoStyle. Host arguments are width, line pattern, line colour,
// fill pattern, fore colour, back colour and settings. An unmapped line name prints pattern 0,
// fill numbers are not range-checked (99 prints as 99), and a negative back colour prints white.
TEST_F(StylesTest, RegionPrint) {
    mif_brush_t brush{0, 2, 0xFF0000, 0x0000FF};
    mif_brush_t brush_no_back{1, 2, 0x00FF00, 0};
    mif_pen_t pen{1, 2, 0};
    // White in all three colours, so the pointer copy case shows that only the line colour becomes
    // 0 while both fill colours stay white.
    MIFStylePly white(short(1), "2", 0xFFFFFF, "2", 0xFFFFFF, 0xFFFFFF, m_none.get());
    MIFStylePly undefined;
    check_prints({
        {"brush and pen", make<MIFStylePly>(&brush, &pen, m_none.get()),
         "\tPen (1, 2, 0)\n\tBrush (2, 16711680, 255)\n", FgnErrNone},
        {"mapped", make<MIFStylePly>(&brush, &pen, m_mapped.get()),
         "\tPen (1, 2, 0)\n\tBrush (2, 16711680, 255)\n", FgnErrNone},
        {"brush alone", make<MIFStylePly>(&brush_no_back, nullptr, m_none.get()),
         "\tBrush (2, 65280, 0)\n", FgnErrNone},
        {"pen alone", make<MIFStylePly>(nullptr, &pen, m_none.get()), "\tPen (1, 2, 0)\n",
         FgnErrNone},
        {"host values",
         make<MIFStylePly>(short(3), "5", 255L, "7", 65280L, 16711680L, m_none.get()),
         "\tPen (3, 5, 16711680)\n\tBrush (7, 65280, 255)\n", FgnErrNone},
        {"negative colours", make<MIFStylePly>(short(1), "2", -1L, "2", -1L, -1L, m_none.get()),
         "\tPen (1, 2, 0)\n\tBrush (2, 0, 16777215)\n", FgnErrNone},
        {"unmapped names, no range check",
         make<MIFStylePly>(short(1), "dash", 0L, "99", 0L, 0L, m_none.get()),
         "\tPen (1, 0, 0)\n\tBrush (99, 0, 0)\n", FgnErrNone},
        {"null fill name", make<MIFStylePly>(short(1), "2", 0L, nullptr, 0L, 0L, m_none.get()),
         "\tPen (1, 2, 0)\n", FgnErrNone},
        {"null line name", make<MIFStylePly>(short(1), nullptr, 0L, "2", 0L, 0L, m_none.get()),
         "\tBrush (2, 0, 0)\n", FgnErrNone},
        {"defined without names",
         make<MIFStylePly>(short(1), nullptr, 0L, nullptr, 0L, 0L, m_none.get()), "", FgnErrNone},
        {"copy: white line to 0, fill kept", make<MIFStylePly>(&white),
         "\tPen (1, 2, 0)\n\tBrush (2, 16777215, 16777215)\n", FgnErrNone},
        {"default", make<MIFStylePly>(), "", FgnErrNoStyle},
        {"no records", make<MIFStylePly>(nullptr, nullptr, m_none.get()), "", FgnErrNoStyle},
        {"copy of null", make<MIFStylePly>(static_cast<const MIFStylePly*>(nullptr)), "",
         FgnErrNoStyle},
        {"copy of undefined", make<MIFStylePly>(&undefined), "", FgnErrNoStyle},
    });
}

TEST_F(StylesTest, RegionDefinition) {
    mif_brush_t brush{0, 2, 0xFF0000, 0x00FF00};
    mif_pen_t pen{4, 2, 0x0000FF};
    MIFStylePly style(&brush, &pen, m_mapped.get());
    long line = 0, fore = 0, back = 0;
    short width = 0;
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(style.GetDefinition(line, fore, back, width), FgnErrNone);
    EXPECT_EQ(line, 0xFF0000);
    EXPECT_EQ(fore, 0x0000FF);
    EXPECT_EQ(back, 0x00FF00);
    EXPECT_EQ(width, 4);
    EXPECT_STREQ(style.GetFillPattern(err), "Solid");
    EXPECT_EQ(err, FgnErrNone);
    err = FgnErrFailed;
    EXPECT_STREQ(style.GetLinePattern(err), "Dashed");
    EXPECT_EQ(err, FgnErrNone);

    // Without a pen, the line pattern is null and line colour and width are 0; without a settings
    // file, the fill pattern is the number as text.
    MIFStylePly brush_only(&brush, nullptr, m_none.get());
    EXPECT_EQ(brush_only.GetLinePattern(err), nullptr);
    EXPECT_STREQ(brush_only.GetFillPattern(err), "2");
    EXPECT_EQ(brush_only.GetDefinition(line, fore, back, width), FgnErrNone);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(width, 0);

    // Assignment and copy construction both keep the mapped pattern names.
    MIFStylePly assigned;
    assigned = style;
    EXPECT_STREQ(assigned.GetLinePattern(err), "Dashed");
    MIFStylePly copied(assigned);
    EXPECT_STREQ(copied.GetFillPattern(err), "Solid");
}

// A host's block style.
class HostBlockStyle : public CFgnStyleBlk {
  public:
    HostBlockStyle(long color, TFgnFmtErr result) : m_color(color), m_result(result) {}
    // The colour is filled in even when m_result reports failure; the failing case shows that
    // MIFStyleBlk then ignores it and prints 0.
    TFgnFmtErr GetDefinition(long& color) override {
        color = m_color;
        return m_result;
    }

  private:
    long m_color;
    TFgnFmtErr m_result;
};

// A block prints as a Symbol clause with shape 32, size 0 and the host colour byte-swapped, so 255
// prints 16711680. A negative colour, a failing or null host style and a copy of null all print
// colour 0, yet they still return FgnErrNone.
TEST_F(StylesTest, BlockPrint) {
    MIFStyleBlk source(0x0000FFL, m_none.get());
    HostBlockStyle host(0x00FF00, FgnErrNone);
    HostBlockStyle failing(0x00FF00, FgnErrFailed);
    check_prints({
        {"colour", make<MIFStyleBlk>(255L, m_none.get()), "\tSymbol (32, 16711680, 0)\n",
         FgnErrNone},
        {"negative colour", make<MIFStyleBlk>(-1L, m_none.get()), "\tSymbol (32, 0, 0)\n",
         FgnErrNone},
        {"from host style",
         make<MIFStyleBlk>(static_cast<const CFgnStyleBlk*>(&host), m_none.get()),
         "\tSymbol (32, 65280, 0)\n", FgnErrNone},
        {"host style failing",
         make<MIFStyleBlk>(static_cast<const CFgnStyleBlk*>(&failing), m_none.get()),
         "\tSymbol (32, 0, 0)\n", FgnErrNone},
        {"null host style",
         make<MIFStyleBlk>(static_cast<const CFgnStyleBlk*>(nullptr), m_none.get()),
         "\tSymbol (32, 0, 0)\n", FgnErrNone},
        {"copy", make<MIFStyleBlk>(&source), "\tSymbol (32, 16711680, 0)\n", FgnErrNone},
        {"copy of null", make<MIFStyleBlk>(static_cast<const MIFStyleBlk*>(nullptr)),
         "\tSymbol (32, 0, 0)\n", FgnErrNone},
    });
    // GetDefinition returns the colour in host order, as it was passed to the constructor.
    long color = 0;
    EXPECT_EQ(source.GetDefinition(color), FgnErrNone);
    EXPECT_EQ(color, 255);
}

TEST_F(StylesTest, NumbersIgnoreDecimalCommaLocale) {
    LocaleGuard guard;
    std::ostringstream host_default;
    host_default << 16711680L;
    // The guard must give a locale that groups thousands with dots; otherwise the comparison below
    // could not show that Print ignores the locale, so the test stops.
    ASSERT_EQ(host_default.str(), "16.711.680") << "the guard did not switch the locale";

    mif_pen_t pen{2, 2, 16711680};
    mif_brush_t brush{0, 2, 0x123456, 0xFFFFFF};
    mif_symbol_t symbol{1, 35, 0xABCDEF, 12, nullptr, 0, 0.0, nullptr};
    // All four styles print into one stream in order. The expected text has no digit grouping, and
    // record colours such as 0x123456 print unchanged as 1193046.
    std::ostringstream os = writer_stream();
    EXPECT_EQ(MIFStyleLine(&pen, m_none.get()).Print(os), FgnErrNone);
    EXPECT_EQ(MIFStylePly(&brush, &pen, m_none.get()).Print(os), FgnErrNone);
    EXPECT_EQ(MIFStylePnt(&symbol, m_none.get()).Print(os), FgnErrNone);
    EXPECT_EQ(MIFStyleBlk(0xFFFFFFL, m_none.get()).Print(os), FgnErrNone);
    EXPECT_EQ(os.str(), "\tPen (2,2,16711680)\n"
                        "\tPen (2, 2, 16711680)\n"
                        "\tBrush (2, 1193046, 16777215)\n"
                        "\tSymbol (35, 11259375, 12)\n"
                        "\tSymbol (32, 16777215, 0)\n");
}

} // namespace
