// The MIF JSON of styles and exact objects: every kind and clause through
// text and back, and what is kept when a target's geometry was edited.
#include "mif_json.h"

#include "formats_support.h"

using namespace formats_test;
using features::DecodeMifText;
using features::EncodeMifText;
using features::MifFit;

namespace {

// Builds a style with every optional clause set, so a round trip that drops any field shows up in
// ExpectSameStyle. Some tests use only parts of it, such as the symbol alone, or everything except
// brush and symbol.
Style Full() {
    Style s;
    s.pen = Pen{3, 5, 0x123456};
    s.brush = Brush{8, 0xFF0000, 0x00FF00};
    s.symbol = Symbol{Symbol::Form::Font, 40, 0xABCDEF, 14, "MapInfo Symbols", 1, 45};
    s.font = Font{"Arial", 1 | 256, 9, 0x0000FF, 0xFFFFFF};
    s.spacing = 1.5;
    s.justify = Justify::Right;
    s.angle = 30.5;
    s.label = Label{Label::Line::Arrow, {1.5, 2.5}};
    return s;
}

// Compares two styles field by field, recursing into collection members. Each optional clause must
// be present in both or in neither. The ASSERT stops this helper before a missing clause would be
// dereferenced.
void ExpectSameStyle(const Style& a, const Style& b) {
    ASSERT_EQ(a.pen.has_value(), b.pen.has_value());
    if (a.pen) {
        EXPECT_EQ(a.pen->width, b.pen->width);
        EXPECT_EQ(a.pen->pattern, b.pen->pattern);
        EXPECT_EQ(a.pen->color, b.pen->color);
    }
    ASSERT_EQ(a.brush.has_value(), b.brush.has_value());
    if (a.brush) {
        EXPECT_EQ(a.brush->pattern, b.brush->pattern);
        EXPECT_EQ(a.brush->fore, b.brush->fore);
        EXPECT_EQ(a.brush->back, b.brush->back);
    }
    ASSERT_EQ(a.symbol.has_value(), b.symbol.has_value());
    if (a.symbol) {
        EXPECT_EQ(a.symbol->form, b.symbol->form);
        EXPECT_EQ(a.symbol->shape, b.symbol->shape);
        EXPECT_EQ(a.symbol->color, b.symbol->color);
        EXPECT_EQ(a.symbol->size, b.symbol->size);
        EXPECT_EQ(a.symbol->font, b.symbol->font);
        EXPECT_EQ(a.symbol->style, b.symbol->style);
        EXPECT_EQ(a.symbol->rotation, b.symbol->rotation);
    }
    ASSERT_EQ(a.font.has_value(), b.font.has_value());
    if (a.font) {
        EXPECT_EQ(a.font->name, b.font->name);
        EXPECT_EQ(a.font->style, b.font->style);
        EXPECT_EQ(a.font->size, b.font->size);
        EXPECT_EQ(a.font->fore, b.font->fore);
        EXPECT_EQ(a.font->back, b.font->back);
    }
    EXPECT_EQ(a.spacing, b.spacing);
    EXPECT_EQ(a.justify, b.justify);
    EXPECT_EQ(a.angle, b.angle);
    ASSERT_EQ(a.label.has_value(), b.label.has_value());
    if (a.label) {
        EXPECT_EQ(a.label->line, b.label->line);
        EXPECT_EQ(a.label->at, b.label->at);
    }
    // Member lists must match in length and order, and the size ASSERT keeps the loop from
    // indexing past b.members.
    ASSERT_EQ(a.members.size(), b.members.size());
    for (size_t i = 0; i < a.members.size(); ++i) ExpectSameStyle(a.members[i], b.members[i]);
}

// What a target holds of g: curves drawn, texts as their corner point.
Geometry Drawn(const Geometry& g) {
    // Arcs become polylines, and ellipses and rectangles become regions, both sampled with
    // parts(5), the same sampling the round-trip test compares with. The target handed to
    // DecodeMifText therefore matches the encoded shape, so the decoder can report an exact fit.
    // Other kinds pass through unchanged.
    switch (g.kind()) {
    case Kind::Arc:
        return Geometry::polyline(g.parts(5));
    case Kind::Ellipse:
    case Kind::Rectangle:
    case Kind::RoundedRectangle:
        return Geometry::region(g.parts(5));
    case Kind::Text:
        // A text keeps only the first point of its first part.
        return Geometry::point(g.parts()[0][0]);
    default:
        return g;
    }
}

} // namespace

// Each geometry kind is encoded with a style and then decoded against the geometry a target would
// hold for it. The test expects exactly that geometry and style back, with fit Exact.
TEST(MifJson, EveryKindAndClauseComesBack) {
    Style pen;
    pen.pen = Pen{2, 2, 0xFF};
    Style area;
    area.pen = Pen{1, 2, 0};
    area.brush = Brush{2, 0xFFFF00, std::nullopt};
    Style text;
    text.font = Font{"Times", 2, 0, 0x102030, std::nullopt};
    text.justify = Justify::Center;
    text.angle = 90;
    Style sym;
    sym.symbol = Symbol{Symbol::Form::Numbered, 35, 0xFF0000, 12, "", 0, 0};
    Style bitmap;
    bitmap.symbol = Symbol{Symbol::Form::Bitmap, 0, 0x00FF00, 24, "pin.bmp", 3, 0};
    Geometry region =
        Geometry::region({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 1}, {2, 2}}});
    // The region has two rings and a set center; the loop compares only whether a center is
    // present.
    region.set_center(Point{2, 2});
    Style collectionStyle;
    // The member styles follow the collection's parts in the same order: region, polyline,
    // multipoint.
    collectionStyle.members = {area, pen, sym};
    struct Case {
        const char* name;
        Geometry g;
        Style s;
    } cases[] = {
        {"point", Geometry::point(1, 2), sym},
        {"font symbol", Geometry::point(1, 2), Full()},
        {"bitmap symbol", Geometry::point(-1, 2), bitmap},
        {"line", Geometry::line({0, 0}, {1, 1}), pen},
        {"smooth polyline", Geometry::polyline(Part{{0, 0}, {1, 1}, {2, 0}}, true), pen},
        {"region with center", region, area},
        {"arc", Geometry::arc({0, 0}, {10, 6}, 30, 300), pen},
        {"ellipse", Geometry::ellipse({0, 0}, {10, 6}), area},
        {"rectangle", Geometry::rectangle({0, 0}, {10, 6}), area},
        {"rounded rectangle", Geometry::rounded_rectangle({0, 0}, {10, 6}, 2), area},
        {"text", Geometry::text("two\nlines", {1, 1}, {5, 3}), text},
        {"full text style", Geometry::text("t", {1, 1}, {5, 3}), Full()},
        {"multipoint", Geometry::multipoint({{0, 0}, {1, 1}}), sym},
        {"collection",
         Geometry::collection(
             {region, Geometry::polyline(Part{{0, 0}, {3, 3}}), Geometry::multipoint({{5, 5}})}),
         collectionStyle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Style s = c.s;
        // The style is chosen by comparing the case name as a string, so renaming either case in
        // the table silently turns off its swap. "font symbol" keeps only the symbol of Full();
        // "full text style" keeps everything but brush and symbol.
        if (std::string(c.name) == "font symbol") {
            s = Style();
            s.symbol = Full().symbol;
        }
        if (std::string(c.name) == "full text style") {
            s = Full();
            s.brush.reset();
            s.symbol.reset();
        }
        // The third argument names the code page the style's texts are in.
        std::string json = EncodeMifText(c.g, s, "WindowsLatin1");
        Geometry g;
        Style back;
        MifFit fit;
        std::string error;
        // The decoder gets Drawn(c.g) as the target's current geometry. On failure, both the error
        // and the encoded JSON are printed.
        ASSERT_TRUE(DecodeMifText(json, Drawn(c.g), g, back, fit, error)) << error << "\n" << json;
        EXPECT_EQ(fit, MifFit::Exact) << json;
        EXPECT_EQ(g.kind(), c.g.kind());
        // Comparing parts(5) checks curved kinds by their sampled outline, while the lines below
        // check their defining parameters.
        EXPECT_EQ(g.parts(5), c.g.parts(5));
        EXPECT_EQ(g.corners().has_value(), c.g.corners().has_value());
        if (g.corners()) {
            EXPECT_EQ(g.corners()->first, c.g.corners()->first);
            EXPECT_EQ(g.corners()->second, c.g.corners()->second);
        }
        EXPECT_EQ(g.start_angle(), c.g.start_angle());
        EXPECT_EQ(g.end_angle(), c.g.end_angle());
        EXPECT_EQ(g.radius(), c.g.radius());
        EXPECT_EQ(g.text(), c.g.text());
        EXPECT_EQ(g.smooth(), c.g.smooth());
        EXPECT_EQ(g.center().has_value(), c.g.center().has_value());
        // Compared against s, the possibly swapped style, not c.s.
        ExpectSameStyle(back, s);
    }
}

// Colours are written as lowercase hex strings with a leading '#'. Texts in the style and geometry
// are converted from the given code page to UTF-8.
TEST(MifJson, ColoursAreHexAndTextsUtf8) {
    Style s;
    s.pen = Pen{1, 2, 0xFF8000};
    s.font = Font{"\xC0rial", 0, 0, 0, std::nullopt}; // A-grave in CP1252... read as Cyrillic
    std::string json = EncodeMifText(Geometry::text("\xC0", {0, 0}, {1, 1}), s, "WindowsCyrillic");
    EXPECT_NE(json.find("\"#ff8000\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"\xD0\x90rial\""), std::string::npos) << json; // Cyrillic A in UTF-8
    EXPECT_NE(json.find("\"text\":\"\xD0\x90\""), std::string::npos) << json;
    // A font back of nullopt produces no "back" key at all, not a null value.
    EXPECT_EQ(json.find("\"back\""), std::string::npos) << "no back colour when transparent";
}

// When the target geometry no longer matches the encoded one, decoding keeps the target's geometry
// and reports fit StyleOnly. Only the style clauses that still apply to the target's kind are
// kept.
TEST(MifJson, AnEditedGeometryKeepsItsShapeAndTheStylesThatFit) {
    Style area;
    area.pen = Pen{1, 2, 0};
    area.brush = Brush{2, 0xFF, std::nullopt};
    std::string json = EncodeMifText(Geometry::ellipse({0, 0}, {10, 10}), area, "");
    // A triangle of another kind and at other coordinates than the encoded ellipse.
    Geometry moved = Geometry::region({{{100, 100}, {101, 100}, {101, 101}}});
    Geometry g;
    Style s;
    MifFit fit;
    std::string error;
    ASSERT_TRUE(DecodeMifText(json, moved, g, s, fit, error)) << error;
    EXPECT_EQ(fit, MifFit::StyleOnly);
    EXPECT_EQ(g.kind(), Kind::Region);
    // The result's parts are the target's, not the ellipse's outline.
    EXPECT_EQ(g.parts(), moved.parts());
    // A region can be filled, so the brush survives.
    ASSERT_TRUE(s.brush);
    EXPECT_EQ(s.brush->fore, 0xFFu);

    // A point where a line was: the pen does not fit a point.
    std::string line = EncodeMifText(Geometry::line({0, 0}, {1, 1}), area, "");
    ASSERT_TRUE(DecodeMifText(line, Geometry::point(0, 0), g, s, fit, error)) << error;
    EXPECT_EQ(fit, MifFit::StyleOnly);
    EXPECT_EQ(g.kind(), Kind::Point);
    EXPECT_FALSE(s.pen);
}

// Each malformed input must be refused, and its error must contain the given fragment. Matching is
// by substring, so the messages may carry more detail. The cases cover: unparseable text, a
// non-object top level, a missing kind, an unknown kind, a colour not in hex form, an arc without
// angles, a box that is not two points, an unknown justify value and a fractional width.
TEST(MifJson, BadJsonIsRefusedWithAReason) {
    struct Case {
        const char* json;
        const char* says;
    } cases[] = {
        {"nonsense", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {"{}", "no \"kind\""},
        {R"({"kind":"blob"})", "unknown kind"},
        {R"({"kind":"point","pen":{"color":"red"}})", "pen.color"},
        {R"({"kind":"arc","box":[[0,0],[1,1]]})", "start"},
        {R"({"kind":"text","box":[0,0]})", "box"},
        {R"({"kind":"point","justify":"middle"})", "justify"},
        {R"({"kind":"point","pen":{"width":1.5}})", "whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Geometry g;
        Style s;
        MifFit fit;
        std::string error;
        EXPECT_FALSE(DecodeMifText(c.json, Geometry::point(0, 0), g, s, fit, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}
