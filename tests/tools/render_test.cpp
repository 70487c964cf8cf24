// mifkit render as a user runs it: the pictures are read back (the SVG by a
// small well-formedness check, the PNG through cairo's loader) and checked at
// chosen pixels; bad input leaves no file behind.
#include "corpus.h"
#include "tool_run.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace tool_run;

// Path to the repository's example file, built from the MIFDRIVER_SOURCE_DIR macro; the SVG test
// renders it with no options and checks only that the result is well-formed.
const std::string kExample = std::string(MIFDRIVER_SOURCE_DIR) + "/examples/example.mif";

// Runs "mifkit render ARGS".
Result Render(std::vector<std::string> args) {
    // Prepends the subcommand, so callers pass only options and file names; args is taken by
    // value, so the caller's vector is left as it was.
    args.insert(args.begin(), "render");
    return Mifkit(args);
}

// Well-formed XML as far as the SVG writer can go wrong: balanced tags,
// quoted attributes, known entities, no stray '<' or '&'.
bool WellFormed(const std::string& xml, std::string& why) {
    // Names of the elements open so far, innermost last; a closing tag must match the last one,
    // and the document must end with the stack empty.
    std::vector<std::string> open;
    size_t i = 0;
    // True only when one of the five predefined XML entities starts at the given offset, so
    // numeric references such as &#38; and unknown ones such as &x; count as bad.
    auto entity = [&](size_t at) {
        static const char* kNames[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
        for (const char* n : kNames)
            if (xml.compare(at, std::strlen(n), n) == 0) return true;
        return false;
    };
    // An XML declaration at the very start is skipped whole, up to and including its "?>".
    if (xml.compare(0, 5, "<?xml") == 0) i = xml.find("?>") + 2;
    // Set when the first non-empty element opens; it rejects a second top-level element and, at
    // the end, a document with none.
    bool root = false;
    while (i < xml.size()) {
        if (xml[i] != '<') {
            if (xml[i] == '&' && !entity(i))
                return why = "bad entity at " + std::to_string(i), false;
            // Outside every element only whitespace may appear, so text before the root or after
            // it closes fails here.
            if (open.empty() && !std::isspace(static_cast<unsigned char>(xml[i])))
                return why = "text outside the root at " + std::to_string(i), false;
            ++i;
            continue;
        }
        // For a closing tag the name starts after "</", otherwise after "<".
        bool closing = xml[i + 1] == '/';
        size_t p = i + (closing ? 2 : 1);
        // The name runs to the first whitespace, '/' or '>'; "<>" or "< a" leaves it empty and
        // fails.
        size_t nameEnd = xml.find_first_of(" \t\n/>", p);
        if (nameEnd == std::string::npos || nameEnd == p)
            return why = "bad tag at " + std::to_string(i), false;
        std::string name = xml.substr(p, nameEnd - p);
        p = nameEnd;
        // Attributes: name="value" with no '<' inside values.
        while (p < xml.size() && xml[p] != '>' && xml[p] != '/') {
            if (std::isspace(static_cast<unsigned char>(xml[p]))) {
                ++p;
                continue;
            }
            // Each attribute needs '=' followed at once by a double quote: "<svg a=b/>" finds '='
            // but then 'b', and fails. A closing tag reaches this with any non-space before its
            // end, so it may carry nothing.
            size_t eq = xml.find('=', p);
            if (closing || eq == std::string::npos || xml[eq + 1] != '"')
                return why = "bad attribute in <" + name + "> at " + std::to_string(p), false;
            // The value ends at the next double quote, so a quote inside a value has to be written
            // &quot;.
            size_t end = xml.find('"', eq + 2);
            if (end == std::string::npos) return why = "unterminated attribute", false;
            for (size_t k = eq + 2; k < end; ++k) {
                if (xml[k] == '<') return why = "'<' in an attribute", false;
                if (xml[k] == '&' && !entity(k)) return why = "bad entity in an attribute", false;
            }
            p = end + 1;
        }
        // The attribute loop ran off the end of the text inside a tag.
        if (p >= xml.size()) return why = "unterminated tag <" + name + ">", false;
        // A self-closing tag such as <g/> neither opens nor closes anything, and does not set
        // root.
        bool empty = xml[p] == '/';
        if (empty && xml[p + 1] != '>') return why = "bad end of <" + name + ">", false;
        if (closing) {
            // "<svg><g></svg>" fails here: the innermost open element is g, not svg.
            if (open.empty() || open.back() != name)
                return why = "</" + name + "> does not close the open element", false;
            open.pop_back();
        } else if (!empty) {
            if (open.empty() && root) return why = "a second root element", false;
            open.push_back(name);
            root = true;
        }
        // Resumes after the tag's '>'; for a self-closing tag p sits on the '/', and the '>' after
        // it is the one found.
        i = xml.find('>', p) + 1;
    }
    if (!open.empty()) return why = "<" + open.back() + "> not closed", false;
    // Only a non-empty element sets root, so input made only of self-closing tags, such as
    // "<svg/><svg/>", fails here rather than at the second-root check.
    if (!root) return why = "no root element", false;
    return true;
}

// A PNG read back through cairo.
class Png {
  public:
    // Loads at construction; cairo reports a failed load through the surface's status, which ok()
    // reads, so each test asserts ok() before touching pixels.
    explicit Png(const std::string& path)
        : m_S(cairo_image_surface_create_from_png(path.c_str())) {}
    // Releases the surface reference that the loading call returned.
    ~Png() { cairo_surface_destroy(m_S); }
    bool ok() const { return cairo_surface_status(m_S) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(m_S); }
    int height() const { return cairo_image_surface_get_height(m_S); }
    // 0xAARRGGBB (premultiplied, as cairo keeps it).
    uint32_t At(int x, int y) const {
        // Each row starts stride bytes after the previous one and each pixel takes four bytes,
        // read as one native-endian 32-bit word as cairo lays out its 32-bit formats.
        const unsigned char* data = cairo_image_surface_get_data(m_S);
        int stride = cairo_image_surface_get_stride(m_S);
        uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
        // In RGB24 the top byte is unused, so it is forced to 0xFF to make opaque pixels compare
        // equal to the fully opaque colours in the probes.
        if (cairo_image_surface_get_format(m_S) == CAIRO_FORMAT_RGB24) px |= 0xFF000000u;
        return px;
    }
    // Pixels that differ from the first one.
    long Distinct() const {
        long n = 0;
        uint32_t first = At(0, 0);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) n += At(x, y) != first;
        return n;
    }

  private:
    cairo_surface_t* m_S;
};

// Colours are compared as eight-digit hex strings so a failing expectation prints them as AARRGGBB
// digits, e.g. ffff0000, not as decimal.
std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// A minimal header with no columns; each test appends its objects after Data.
const char kHeader[] = "Version 300\nCharset \"Neutral\"\nColumns 0\nData\n";

// In a 100 x 100 window drawn at one pixel per unit, map (x, y) is pixel (x, 100 - y).
const char kFixture[] = "Region 2\n"
                        "  5\n10 10\n60 10\n60 60\n10 60\n10 10\n"
                        "  5\n25 25\n45 25\n45 45\n25 45\n25 25\n"
                        "    Pen (1,1,0)\n    Brush (2,16711680)\n"
                        "Line 70 10 70 90\n    Pen (5,2,255)\n"
                        "Point 85 80\n    Symbol (34,65280,24)\n"
                        "Text\n    \"Hello\"\n    10 70 50 85\n    Font (\"Sans\",0,0,0)\n";

// One pixel to sample, the colour expected there and a label printed when it differs.
struct Probe {
    int x, y;
    uint32_t argb;
    const char* what;
};

TEST(MifkitRender, FixtureColoursAtChosenPixels) {
    Scratch s;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the render reads it.
    std::ofstream(s / "f.mif") << kHeader << kFixture;
    // Both backgrounds are drawn; only uncovered pixels change, white as 0xFFFFFFFF and
    // transparent as 0, since premultiplied ARGB with zero alpha is all zeros.
    for (const char* background : {"white", "transparent"}) {
        SCOPED_TRACE(background);
        bool white = std::string(background) == "white";
        // The bbox equals the window, so one map unit is one pixel. Traced: pixel (15, 80) is map
        // (15, 20), inside the outer ring 10..60 but outside the hole 25..45; pixel (35, 65) is
        // map (35, 35), inside the hole; the line at x 70 is sampled at map y 50; the symbol at
        // map (85, 80) is pixel (85, 20).
        Result r = Render({"--bbox", "0,0,100,100", "--width", "100", "--height", "100",
                           "--background", background, s / "f.mif", s / "f.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        Png png(s / "f.png");
        ASSERT_TRUE(png.ok());
        EXPECT_EQ(png.width(), 100);
        EXPECT_EQ(png.height(), 100);
        const Probe probes[] = {
            {15, 80, 0xFFFF0000u, "the fill inside the region"},
            {35, 65, white ? 0xFFFFFFFFu : 0u, "the background inside the hole"},
            {70, 50, 0xFF0000FFu, "the line's stroke"},
            {85, 20, 0xFF00FF00u, "the symbol's centre"},
            {95, 95, white ? 0xFFFFFFFFu : 0u, "the background outside everything"},
        };
        for (const Probe& p : probes) EXPECT_EQ(Hex(png.At(p.x, p.y)), Hex(p.argb)) << p.what;
        // The text left some ink in its box (antialiased: dark, not black).
        bool ink = false;
        // The text box spans map y 70..85, pixel rows 15..30, and x 10..50; the scan stays just
        // inside it. Ink here means mostly opaque with a low blue byte.
        for (int y = 16; y < 30; ++y) {
            for (int x = 10; x < 50; ++x) {
                uint32_t px = png.At(x, y);
                ink = ink || (px >> 24 > 0x80 && (px & 0xFF) < 0x80);
            }
        }
        EXPECT_TRUE(ink) << "no dark pixel where the text is";
    }
}

// Curves and hatches, at pixels whose colour tells the direction and the shape.
TEST(MifkitRender, CurvesAndHatchesAtChosenPixels) {
    Scratch s;
    std::ofstream(s / "f.mif")
        << kHeader
        // The quarter from 0 to 90 degrees: the upper right only.
        << "Arc 10 10 50 50\n 0 90\n    Pen (6,2,255)\n"
        // Corners cut by the rounding; the edges stay.
        << "RoundRect 60 10 90 40 20\n    Pen (1,1,0)\n    Brush (2,65280)\n"
        // Horizontal hatch lines in red on yellow.
        << "Rect 60 60 90 90\n    Pen (1,1,0)\n    Brush (3,16711680,16776960)\n";
    // No --background is given; the probes below take uncovered pixels to be opaque white.
    ASSERT_EQ(Render({"--bbox", "0,0,100,100", "--width", "100", "--height", "100", s / "f.mif",
                      s / "f.png"})
                  .status,
              0);
    Png png(s / "f.png");
    ASSERT_TRUE(png.ok());
    // The arc's box 10..50 gives centre (30, 30) and radius 20: at 45 degrees it passes map (44.1,
    // 44.1), pixel (44, 56); at 225 degrees map (15.9, 15.9), pixel (16, 84), off the drawn
    // quarter. Pixel (61, 61) is map (61, 39), right by the rectangle's corner at (60, 40), while
    // (75, 61) lies mid-edge on the same row.
    const Probe probes[] = {
        {44, 56, 0xFF0000FFu, "the arc at 45 degrees"},
        {16, 84, 0xFFFFFFFFu, "no arc at 225 degrees"},
        {75, 75, 0xFF00FF00u, "the rounded rectangle's middle"},
        {61, 61, 0xFFFFFFFFu, "its rounded-off corner"},
        {75, 61, 0xFF00FF00u, "its straight edge"},
    };
    for (const Probe& p : probes) EXPECT_EQ(Hex(png.At(p.x, p.y)), Hex(p.argb)) << p.what;
    // The hatch shows both of its colours, in horizontal bands.
    int red = 0, yellow = 0;
    for (int y = 12; y < 38; ++y) {
        red += png.At(75, y) == 0xFFFF0000u;
        yellow += png.At(75, y) == 0xFFFFFF00u;
        EXPECT_EQ(png.At(70, y), png.At(80, y)) << "row " << y;
    }
    EXPECT_GT(red, 2);
    EXPECT_GT(yellow, 10);
}

TEST(MifkitRender, SvgIsWellFormedAndAgreesWithThePicture) {
    Scratch s;
    // The extra text doubles its quotes as MIF writes them, giving a < b & "c", which needs three
    // different escapes in the SVG; the one-ring region's brush is the one checked as a pattern.
    std::ofstream(s / "f.mif") << kHeader << kFixture
                               << "Text\n    \"a < b & \"\"c\"\"\"\n    10 90 50 99\n"
                               << "Region 1\n 4\n0 0\n5 0\n5 5\n0 0\n    Brush (7,255,65280)\n";
    Result r = Render({"--width", "300", s / "f.mif", s / "f.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string svg = ReadFile(s / "f.svg");
    std::string why;
    EXPECT_TRUE(WellFormed(svg, why)) << why << "\n" << svg;
    // The fixture's region with a hole is expected to be filled with the even-odd rule.
    EXPECT_NE(svg.find("fill-rule=\"evenodd\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"#ff0000\""), std::string::npos);
    // Matches the fixture line's pen, Pen (5,2,255).
    EXPECT_NE(svg.find("stroke=\"#0000ff\" stroke-width=\"5\""), std::string::npos);
    EXPECT_NE(svg.find("a &lt; b &amp; &quot;c&quot;"), std::string::npos);
    EXPECT_NE(svg.find("<pattern"), std::string::npos) << "the grid hatch";
    EXPECT_NE(svg.find("width=\"300\""), std::string::npos);
    // The checker itself rejects what it should.
    for (const char* bad : {"<svg><g></svg>", "<svg a=b/>", "<svg>&x;</svg>", "<svg/><svg/>"})
        EXPECT_FALSE(WellFormed(bad, why)) << bad;

    // The example is rendered with no options at all.
    ASSERT_EQ(Render({kExample, s / "e.svg"}).status, 0);
    EXPECT_TRUE(WellFormed(ReadFile(s / "e.svg"), why)) << why;
}

// Every corpus file: a readable one gives a picture that is not blank; one
// whose header stops the parse gives a message and no file.
TEST(MifkitRender, EveryCorpusFile) {
    MIFDRIVER_SKIP_WITHOUT_CORPUS();
    const std::string corpusDir = corpus::Dir();
    struct Case {
        const char* file;
        int status;
        bool picture;
    };
    // Files not listed here are expected to render with status 0 and leave a picture.
    const Case cases[] = {
        {"fieldtypes_v900.mif", 1, false},             // header stops the parse
        {"malformed_junk_header.mif", 1, false},       // header stops the parse
        {"nonearth_nobounds_flattened.mif", 1, false}, // header stops the parse
        {"aus_quality_none_transform.mif", 1, false},  // place holders only: nothing to fit
        {"single_field_blankrow.mif", 1, false},       // place holders only
        {"tab_delim_empty_first.mif", 1, false},       // place holders only
        {"geoms_all_kinds.mif", 1, true},              // data section stops; 13 objects drawn
    };
    Scratch s;
    for (const auto& entry : fs::directory_iterator(corpusDir)) {
        if (entry.path().extension() != ".mif") continue;
        std::string name = entry.path().filename();
        SCOPED_TRACE(name);
        int status = 0;
        bool picture = true;
        // A listed file overrides those defaults of status 0 and a picture.
        for (const Case& c : cases) {
            if (name == c.file) status = c.status, picture = c.picture;
        }
        // Each file is rendered twice, once per output format, both into the same scratch
        // directory.
        for (const char* ext : {".png", ".svg"}) {
            std::string out = s / (name + ext);
            Result r = Render({entry.path().string(), out});
            EXPECT_EQ(r.status, status) << r.err;
            // A failing render leaves no file, except geoms_all_kinds.mif, which the table marks
            // as both failing and drawn.
            EXPECT_EQ(fs::exists(out), picture) << r.err;
            if (status != 0) {
                // Any failure message must name the input file.
                EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
            }
            // Content checks are skipped when no picture is expected or the existence check has
            // already failed.
            if (!picture || !fs::exists(out)) continue;
            if (std::string(ext) == ".png") {
                Png png(out);
                ASSERT_TRUE(png.ok());
                EXPECT_GT(png.Distinct(), 20) << "blank picture";
            } else {
                std::string why;
                std::string svg = ReadFile(out);
                EXPECT_TRUE(WellFormed(svg, why)) << why;
                EXPECT_TRUE(svg.find("<path") != std::string::npos ||
                            svg.find("<text") != std::string::npos);
            }
        }
    }
    // 22 is two formats for the eleven corpus files expected to leave a picture; any extra file,
    // such as a leftover temporary, breaks the count.
    EXPECT_EQ(s.Files().size(), 2 * 11u) << "only the pictures, no temporary files";
}

TEST(MifkitRender, BadInputGivesAMessageAndNoFile) {
    Scratch s;
    std::ofstream(s / "ok.mif") << kHeader << kFixture;
    std::ofstream(s / "one.mif") << kHeader << "Point 1 2\n";
    // 1e300 is a finite double but beyond the limit the message names; 1e400 in the next file is
    // beyond the double range, and both must give the same message.
    std::ofstream(s / "huge.mif") << kHeader << "Line 0 0 1e300 5\n";
    std::ofstream(s / "inf.mif") << kHeader << "Point 1 1\nLine 0 0 1e400 5\n";
    // A NaN coordinate is expected to leave nothing to fit rather than to give a range message.
    std::ofstream(s / "nan.mif") << kHeader << "Line 0 0 nan 5\n";
    // Creates an empty file: the stream opens it and writes nothing.
    std::ofstream(s / "empty.mif");
    std::ofstream(s / "junk.mif") << "this is not a MIF file\n";
    // A directory with an input's name, to reach the read failure for directories.
    fs::create_directory(s / "dir.mif");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::string out = s / "out.png";
    // Status 1 marks input and output failures and status 2 faults in the command line, as the
    // table shows case by case.
    const Case cases[] = {
        {{s / "missing.mif", out}, 1, "No such file"},
        {{s / "dir.mif", out}, 1, "Is a directory"},
        {{s / "empty.mif", out}, 1, "empty file"},
        {{s / "junk.mif", out}, 1, "in the header"},
        {{s / "one.mif", out}, 1, "zero-size extents"},
        {{s / "huge.mif", out}, 1, "beyond 1e15"},
        {{s / "inf.mif", out}, 1, "beyond 1e15"},
        {{s / "nan.mif", out}, 1, "nothing to fit"},
        {{"--bbox", "0,0,0,10", s / "ok.mif", out}, 2, "empty or inverted"},
        {{"--bbox", "10,0,0,10", s / "ok.mif", out}, 2, "empty or inverted"},
        {{"--bbox", "0,0,10", s / "ok.mif", out}, 2, "four numbers"},
        {{"--bbox", "0,0,nan,10", s / "ok.mif", out}, 2, "four numbers"},
        {{"--bbox", "0,0,1e300,10", s / "ok.mif", out}, 2, "within 1e15"},
        {{"--width", "0", s / "ok.mif", out}, 2, "from 1 to 32767"},
        {{"--height", "big", s / "ok.mif", out}, 2, "from 1 to 32767"},
        {{"--background", "red", s / "ok.mif", out}, 2, "white or transparent"},
        {{s / "ok.mif", s / "out.jpg"}, 2, ".svg or .png"},
        {{s / "ok.mif"}, 2, "needs FILE.mif"},
        {{s / "ok.mif", s / "ok.mif"}, 2, ".svg or .png"},
        {{"--frobnicate", s / "ok.mif", out}, 2, "unknown option"},
        {{s / "ok.mif", s / "no-such-dir/out.png"}, 1, "cannot be created"},
    };
    for (const Case& c : cases) {
        // Labels the case with its first two arguments; the single-argument case has no second.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        Result r = Render(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // After every case only the .mif inputs may remain, so no output file, complete or not,
        // may appear.
        for (const std::string& f : s.Files())
            EXPECT_TRUE(f.size() > 4 && (f.substr(f.size() - 4) == ".mif")) << "left behind: " << f;
    }
}

TEST(MifkitRender, SizeOptionsKeepTheAspectRatio) {
    Scratch s;
    // A 200 by 100 line, so the fitted picture is about twice as wide as high.
    std::ofstream(s / "f.mif") << kHeader << "Line 0 0 200 100\n    Pen (1,2,0)\n";
    // A size of 0 means that dimension is not checked; with no options the width is expected to be
    // 1024.
    struct Case {
        std::vector<std::string> args;
        int width, height;
    } const cases[] = {
        {{}, 1024, 0},
        {{"--width", "400"}, 400, 0},
        {{"--height", "100"}, 0, 100},
        {{"--width", "300", "--height", "300"}, 300, 300},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(s / "f.mif");
        args.push_back(s / "f.png");
        ASSERT_EQ(Render(args).status, 0);
        Png png(s / "f.png");
        ASSERT_TRUE(png.ok());
        if (c.width != 0) {
            EXPECT_EQ(png.width(), c.width);
        }
        if (c.height != 0) {
            EXPECT_EQ(png.height(), c.height);
        }
        // 200 by 100 plus an equal margin all round keeps roughly 2:1.
        double ratio = double(png.width()) / png.height();
        if (c.width == 0 || c.height == 0) {
            // 212 by 112 is the line's extent with 12 added to each side length; with one side
            // given the other follows this ratio, e.g. width 400 gives a height near 211. When
            // both are forced to 300 the ratio is not checked.
            EXPECT_NEAR(ratio, 212.0 / 112.0, 0.02);
        }
    }
}

} // namespace
