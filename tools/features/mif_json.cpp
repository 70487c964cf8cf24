// The MIF part of a feature as JSON, both ways (the format is in mif_json.h).
#include "mif_json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace features {

using mifdriver::Box;
using mifdriver::Geometry;
using mifdriver::Kind;
using mifdriver::Part;
using mifdriver::Point;
using mifdriver::Style;
using Json = nlohmann::ordered_json;

namespace {

// One table serves both KindName and KindFromName, so every name written can be read back; names
// compare exactly, case and space included, as in "rounded rectangle".
const struct {
    Kind kind;
    const char* name;
} kKinds[] = {
    {Kind::None, "none"},
    {Kind::Point, "point"},
    {Kind::Line, "line"},
    {Kind::Polyline, "polyline"},
    {Kind::Region, "region"},
    {Kind::Arc, "arc"},
    {Kind::Text, "text"},
    {Kind::Rectangle, "rectangle"},
    {Kind::RoundedRectangle, "rounded rectangle"},
    {Kind::Ellipse, "ellipse"},
    {Kind::Multipoint, "multipoint"},
    {Kind::Collection, "collection"},
};

// Eight bytes hold "#", six hex digits and the terminator; masking to 24 bits keeps the text at
// that length, e.g. 0x00FF80 gives "#00ff80".
std::string Color(std::uint32_t c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06x", static_cast<unsigned>(c & 0xFFFFFF));
    return buffer;
}

Json XY(const Point& p) {
    return Json::array({p.x, p.y});
}

const char* JustifyName(mifdriver::Justify j) {
    switch (j) {
    case mifdriver::Justify::Center:
        return "center";
    case mifdriver::Justify::Right:
        return "right";
    default:
        return "left";
    }
}

// Only clauses present in s are written, each under its own key added to out after the kind and
// shape keys; font names and symbol font or bitmap names are converted from charset to UTF-8.
void EncodeStyle(const Style& s, std::string_view charset, Json& out) {
    if (s.pen)
        out["pen"] = Json{
            {"width", s.pen->width}, {"pattern", s.pen->pattern}, {"color", Color(s.pen->color)}};
    if (s.brush) {
        Json b{{"pattern", s.brush->pattern}, {"fore", Color(s.brush->fore)}};
        if (s.brush->back) b["back"] = Color(*s.brush->back);
        out["brush"] = b;
    }
    if (s.symbol) {
        const mifdriver::Symbol& y = *s.symbol;
        Json j = Json::object();
        using Form = mifdriver::Symbol::Form;
        // The symbol's form decides its keys: a font symbol adds "font" and "rotation", a bitmap
        // symbol adds "bitmap", and every form except Numbered adds "style"; DecodeStyle reads the
        // form back from which of "font" or "bitmap" is present.
        if (y.form == Form::Font) j["font"] = mifdriver::to_utf8(y.font, charset);
        if (y.form == Form::Bitmap) j["bitmap"] = mifdriver::to_utf8(y.font, charset);
        j["shape"] = y.shape;
        j["color"] = Color(y.color);
        j["size"] = y.size;
        if (y.form != Form::Numbered) j["style"] = y.style;
        if (y.form == Form::Font) j["rotation"] = y.rotation;
        out["symbol"] = j;
    }
    if (s.font) {
        Json f{{"name", mifdriver::to_utf8(s.font->name, charset)},
               {"style", s.font->style},
               {"size", s.font->size},
               {"fore", Color(s.font->fore)}};
        if (s.font->back) f["back"] = Color(*s.font->back);
        out["font"] = f;
    }
    if (s.spacing) out["spacing"] = *s.spacing;
    if (s.justify) out["justify"] = JustifyName(*s.justify);
    if (s.angle) out["angle"] = *s.angle;
    if (s.label)
        out["label"] =
            Json{{"line", s.label->line == mifdriver::Label::Line::Arrow ? "arrow" : "simple"},
                 {"at", XY(s.label->at)}};
}

// ---- decoding --------------------------------------------------------------------

struct Failure {
    // Carries the text that DecodeMif hands back through its error output.
    std::string message;
};

// Every decoding error unwinds through this throw to the catch in DecodeMif, which turns it into a
// false return.
[[noreturn]] void Fail(const std::string& what) {
    throw Failure{what};
}

double Number(const nlohmann::json& j, const char* key) {
    // The key only names the field in the message, e.g. "pen.width" is not a number.
    if (!j.is_number()) Fail(std::string("\"") + key + "\" is not a number");
    return j.get<double>();
}

int Int(const nlohmann::json& j, const char* key) {
    double v = Number(j, key);
    // The value must fit a 32-bit int and have no fraction: 3.0 passes as 3, while 3.5 and 3e9
    // fail.
    if (!(v >= -2147483648.0 && v <= 2147483647.0) || std::trunc(v) != v)
        Fail(std::string("\"") + key + "\" is not a whole number");
    return static_cast<int>(v);
}

std::uint32_t ColorOf(const nlohmann::json& j, const char* key) {
    // Two forms are accepted: an integer from 0 to 0xFFFFFF, or "#" followed by exactly six hex
    // digits in either case, so "#FF8000" gives 0xFF8000 while "#fff" and 16777216 fail.
    if (j.is_number_integer() && j.get<long long>() >= 0 && j.get<long long>() <= 0xFFFFFF)
        return static_cast<std::uint32_t>(j.get<long long>());
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.size() == 7 && s[0] == '#' &&
            std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(c) != 0; }))
            return static_cast<std::uint32_t>(std::stoul(s.substr(1), nullptr, 16));
    }
    Fail(std::string("\"") + key + "\" is not a colour \"#rrggbb\"");
}

std::string String(const nlohmann::json& j, const char* key) {
    if (!j.is_string()) Fail(std::string("\"") + key + "\" is not a string");
    return j.get<std::string>();
}

Point PointOf(const nlohmann::json& j, const char* key) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        Fail(std::string("\"") + key + "\" is not a point [x, y]");
    return Point{j[0].get<double>(), j[1].get<double>()};
}

const nlohmann::json* Find(const nlohmann::json& j, const char* key) {
    auto at = j.find(key);
    // An absent key gives nullptr, so each optional field is read inside an if on the result.
    return at == j.end() ? nullptr : &*at;
}

const nlohmann::json& Object(const nlohmann::json& j, const char* key) {
    if (!j.is_object()) Fail(std::string("\"") + key + "\" is not an object");
    // Returns its argument unchanged, so a caller can check the type and bind a reference in one
    // step.
    return j;
}

// A clause present in j is set even when its object is empty, each unread member keeping the
// mifdriver type's default, so "pen": {} still yields a pen; any malformed value fails the whole
// decode.
Style DecodeStyle(const nlohmann::json& j) {
    Style s;
    if (const auto* p = Find(j, "pen")) {
        const auto& o = Object(*p, "pen");
        mifdriver::Pen pen;
        if (const auto* v = Find(o, "width")) pen.width = Int(*v, "pen.width");
        if (const auto* v = Find(o, "pattern")) pen.pattern = Int(*v, "pen.pattern");
        if (const auto* v = Find(o, "color")) pen.color = ColorOf(*v, "pen.color");
        s.pen = pen;
    }
    if (const auto* p = Find(j, "brush")) {
        const auto& o = Object(*p, "brush");
        mifdriver::Brush brush;
        if (const auto* v = Find(o, "pattern")) brush.pattern = Int(*v, "brush.pattern");
        if (const auto* v = Find(o, "fore")) brush.fore = ColorOf(*v, "brush.fore");
        if (const auto* v = Find(o, "back")) brush.back = ColorOf(*v, "brush.back");
        s.brush = brush;
    }
    if (const auto* p = Find(j, "symbol")) {
        const auto& o = Object(*p, "symbol");
        mifdriver::Symbol y;
        using Form = mifdriver::Symbol::Form;
        // "font" wins when both "font" and "bitmap" appear; with neither, the form stays as the
        // Symbol type initialises it.
        if (const auto* v = Find(o, "font")) {
            y.form = Form::Font;
            y.font = String(*v, "symbol.font");
        } else if (const auto* v = Find(o, "bitmap")) {
            y.form = Form::Bitmap;
            y.font = String(*v, "symbol.bitmap");
        }
        if (const auto* v = Find(o, "shape")) y.shape = Int(*v, "symbol.shape");
        if (const auto* v = Find(o, "color")) y.color = ColorOf(*v, "symbol.color");
        if (const auto* v = Find(o, "size")) y.size = Int(*v, "symbol.size");
        if (const auto* v = Find(o, "style")) y.style = Int(*v, "symbol.style");
        if (const auto* v = Find(o, "rotation")) y.rotation = Number(*v, "symbol.rotation");
        s.symbol = y;
    }
    if (const auto* p = Find(j, "font")) {
        const auto& o = Object(*p, "font");
        mifdriver::Font f;
        if (const auto* v = Find(o, "name")) f.name = String(*v, "font.name");
        if (const auto* v = Find(o, "style")) f.style = Int(*v, "font.style");
        if (const auto* v = Find(o, "size")) f.size = Int(*v, "font.size");
        if (const auto* v = Find(o, "fore")) f.fore = ColorOf(*v, "font.fore");
        if (const auto* v = Find(o, "back")) f.back = ColorOf(*v, "font.back");
        s.font = f;
    }
    if (const auto* v = Find(j, "spacing")) s.spacing = Number(*v, "spacing");
    if (const auto* v = Find(j, "justify")) {
        std::string n = String(*v, "justify");
        // Names compare exactly, so "Center" fails.
        if (n == "left")
            s.justify = mifdriver::Justify::Left;
        else if (n == "center")
            s.justify = mifdriver::Justify::Center;
        else if (n == "right")
            s.justify = mifdriver::Justify::Right;
        else
            Fail("\"justify\" is not left, center or right");
    }
    if (const auto* v = Find(j, "angle")) s.angle = Number(*v, "angle");
    if (const auto* p = Find(j, "label")) {
        const auto& o = Object(*p, "label");
        mifdriver::Label l;
        if (const auto* v = Find(o, "line")) {
            std::string n = String(*v, "label.line");
            if (n == "arrow")
                l.line = mifdriver::Label::Line::Arrow;
            else if (n == "simple")
                l.line = mifdriver::Label::Line::Simple;
            else
                Fail("\"label.line\" is not simple or arrow");
        }
        if (const auto* v = Find(o, "at")) l.at = PointOf(*v, "label.at");
        s.label = l;
    }
    return s;
}

// The clauses of s that an object of kind k carries.
Style Fitting(const Style& s, Kind k) {
    // A point keeps only its symbol, a line, polyline or arc its pen, a closed shape pen and
    // brush, and a text pen, font, spacing, justify, angle and label; None, Collection and any
    // other kind keep nothing, member styles included.
    Style out;
    switch (k) {
    case Kind::Point:
    case Kind::Multipoint:
        out.symbol = s.symbol;
        break;
    case Kind::Line:
    case Kind::Polyline:
    case Kind::Arc:
        out.pen = s.pen;
        break;
    case Kind::Region:
    case Kind::Rectangle:
    case Kind::RoundedRectangle:
    case Kind::Ellipse:
        out.pen = s.pen;
        out.brush = s.brush;
        break;
    case Kind::Text:
        out.pen = s.pen;
        out.font = s.font;
        out.spacing = s.spacing;
        out.justify = s.justify;
        out.angle = s.angle;
        out.label = s.label;
        break;
    default:
        break;
    }
    return out;
}

Part AllPoints(const Geometry& g) {
    Part all;
    // Sections are concatenated in order; a geometry with no parts gives an empty part.
    for (const Part& p : g.parts()) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The target's drawing lies where the exact object lies: inside its box,
// allowing for the rounding of drawn points.
bool Within(const Box& drawn, const Box& exact) {
    // An empty box on either side never counts as within.
    if (drawn.empty() || exact.empty()) return false;
    // The tolerance scales with the larger of the box's extent and its distance from the origin:
    // for x 100..200 and y 0..50 the scale is 200 and tol is 2e-7. The 1e-300 floor keeps tol
    // above zero for a box at the origin.
    double size =
        std::max({exact.xmax - exact.xmin, exact.ymax - exact.ymin, std::fabs(exact.xmin),
                  std::fabs(exact.ymin), std::fabs(exact.xmax), std::fabs(exact.ymax), 1e-300});
    double tol = size * 1e-9;
    return drawn.xmin >= exact.xmin - tol && drawn.ymin >= exact.ymin - tol &&
           drawn.xmax <= exact.xmax + tol && drawn.ymax <= exact.ymax + tol;
}

std::pair<Point, Point> BoxOf(const nlohmann::json& j) {
    const auto* b = Find(j, "box");
    // A missing or malformed box is an error, not a fallback to the drawn geometry.
    if (b == nullptr) Fail("no \"box\"");
    if (!b->is_array() || b->size() != 2) Fail("\"box\" is not [[x1, y1], [x2, y2]]");
    return {PointOf((*b)[0], "box"), PointOf((*b)[1], "box")};
}

bool IsLine(Kind k) {
    // Line and Polyline form one family, so a decoded line or polyline is accepted against a drawn
    // object of either kind.
    return k == Kind::Line || k == Kind::Polyline;
}

// One object (or collection member) from its JSON and the target's geometry.
Geometry DecodeOne(const nlohmann::json& j, const Geometry& drawn, Style& style, MifFit& fit) {
    // For point, line, polyline, region and multipoint the coordinates come from drawn and the
    // JSON only adds smoothing or a center; for arc, ellipse, rectangles and text the shape is
    // rebuilt from the JSON box and drawn must lie within it. On disagreement drawn is returned
    // with fit StyleOnly, while malformed JSON throws.
    const auto* kindJson = Find(j, "kind");
    if (kindJson == nullptr) Fail("no \"kind\"");
    std::optional<Kind> kind = KindFromName(String(*kindJson, "kind"));
    // An unknown top-level kind fails the decode, whereas an unknown member kind inside a
    // collection only forces the fallback.
    if (!kind) Fail("unknown kind \"" + kindJson->get<std::string>() + "\"");
    Style s = DecodeStyle(j);
    // fit is written here, before any later Fail, so a decode that fails past this point leaves it
    // set.
    fit = MifFit::Exact;
    Geometry g;
    bool ok = true;
    switch (*kind) {
    case Kind::None:
        ok = drawn.empty();
        break;
    case Kind::Point: {
        Part all = AllPoints(drawn);
        // A drawn multipoint holding exactly one point also qualifies.
        ok = all.size() == 1 && (drawn.kind() == Kind::Point || drawn.kind() == Kind::Multipoint);
        if (ok) g = Geometry::point(all[0]);
        break;
    }
    case Kind::Line:
        // Only a single section of exactly two points can stand for a line.
        ok = IsLine(drawn.kind()) && drawn.parts().size() == 1 && drawn.parts()[0].size() == 2;
        if (ok) g = Geometry::line(drawn.parts()[0][0], drawn.parts()[0][1]);
        break;
    case Kind::Polyline: {
        ok = IsLine(drawn.kind());
        const auto* smooth = Find(j, "smooth");
        if (ok)
            g = Geometry::polyline(drawn.parts(), smooth != nullptr && smooth->is_boolean() &&
                                                      smooth->get<bool>());
        break;
    }
    case Kind::Region:
        ok = drawn.kind() == Kind::Region;
        if (ok) {
            g = Geometry::region(drawn.parts());
            if (const auto* c = Find(j, "center")) g.set_center(PointOf(*c, "center"));
        }
        break;
    case Kind::Multipoint:
        ok = drawn.kind() == Kind::Multipoint || drawn.kind() == Kind::Point;
        if (ok) g = Geometry::multipoint(AllPoints(drawn));
        break;
    case Kind::Arc: {
        auto box = BoxOf(j);
        const auto* start = Find(j, "start");
        const auto* end = Find(j, "end");
        if (start == nullptr || end == nullptr) Fail("an arc without \"start\" and \"end\"");
        g = Geometry::arc(box.first, box.second, Number(*start, "start"), Number(*end, "end"));
        // The arc is built first because the check needs its bbox; the drawn object must be of the
        // line family and lie inside that box.
        ok = IsLine(drawn.kind()) && Within(drawn.bbox(), g.bbox());
        break;
    }
    case Kind::Ellipse:
    case Kind::Rectangle:
    case Kind::RoundedRectangle: {
        auto box = BoxOf(j);
        if (*kind == Kind::Ellipse)
            g = Geometry::ellipse(box.first, box.second);
        else if (*kind == Kind::Rectangle)
            g = Geometry::rectangle(box.first, box.second);
        else {
            const auto* r = Find(j, "radius");
            g = Geometry::rounded_rectangle(box.first, box.second,
                                            r != nullptr ? Number(*r, "radius") : 0);
        }
        // The drawn region must lie inside the shape's box: a rectangle box (0, 0)-(4, 2) accepts
        // a drawn ring spanning exactly (0, 0)-(4, 2).
        ok = drawn.kind() == Kind::Region && Within(drawn.bbox(), g.bbox());
        break;
    }
    case Kind::Text: {
        auto box = BoxOf(j);
        const auto* t = Find(j, "text");
        g = Geometry::text(t != nullptr ? String(*t, "text") : std::string(), box.first,
                           box.second);
        Part all = AllPoints(drawn);
        // The drawn anchor, taken as a one-point box, must lie inside the text's box.
        ok = (drawn.kind() == Kind::Point || drawn.kind() == Kind::Text) && all.size() == 1 &&
             Within(Box{all[0].x, all[0].y, all[0].x, all[0].y, true}, g.bbox());
        break;
    }
    case Kind::Collection: {
        const auto* members = Find(j, "members");
        ok = drawn.kind() == Kind::Collection && members != nullptr && members->is_array();
        if (!ok) break;
        std::vector<Geometry> parts;
        std::vector<bool> used(drawn.members().size(), false);
        // Members are matched greedily in JSON order to the first unused drawn member of the same
        // kind, with the line family interchangeable: JSON [point, line] against drawn [polyline,
        // point] pairs point with drawn 1 and line with drawn 0.
        for (const auto& m : *members) {
            if (!m.is_object()) Fail("a collection member is not an object");
            const auto* mk = Find(m, "kind");
            if (mk == nullptr || !mk->is_string()) Fail("a collection member without \"kind\"");
            const Kind want = KindFromName(mk->get<std::string>()).value_or(Kind::None);
            size_t at = 0;
            for (; at < used.size(); ++at)
                if (!used[at] && want != Kind::None &&
                    (drawn.members()[at].kind() == want ||
                     (IsLine(want) && IsLine(drawn.members()[at].kind()))))
                    break;
            if (at == used.size()) {
                ok = false;
                break;
            }
            used[at] = true;
            Style ms;
            MifFit mfit;
            // Each pair is decoded recursively; anything short of an exact fit for one member
            // makes the whole collection fall back.
            parts.push_back(DecodeOne(m, drawn.members()[at], ms, mfit));
            if (mfit != MifFit::Exact) ok = false;
            s.members.push_back(std::move(ms));
        }
        // Drawn members left unmatched also force the fallback.
        if (ok && std::find(used.begin(), used.end(), false) != used.end()) ok = false;
        if (ok) g = Geometry::collection(std::move(parts));
        break;
    }
    }
    if (!ok) {
        fit = MifFit::StyleOnly;
        style = Fitting(s, drawn.kind());
        if (drawn.kind() == Kind::Collection) style.members.clear();
        return drawn;
    }
    // On success the full decoded style is kept, including clauses that Fitting would drop for
    // this kind.
    style = std::move(s);
    return g;
}

} // namespace

std::string KindName(Kind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return k.name;
    // A kind missing from the table is written as "none".
    return "none";
}

std::optional<Kind> KindFromName(std::string_view name) {
    for (const auto& k : kKinds)
        if (name == k.name) return k.kind;
    return std::nullopt;
}

nlohmann::ordered_json EncodeMif(const Geometry& g, const Style& s, std::string_view charset) {
    // The JSON keeps insertion order, so "kind" comes first, then shape keys, then style clauses,
    // then "members".
    Json out{{"kind", KindName(g.kind())}};
    switch (g.kind()) {
    case Kind::Arc:
    case Kind::Ellipse:
    case Kind::Rectangle:
    case Kind::RoundedRectangle:
    case Kind::Text:
        // The box is written only when the geometry holds corners.
        if (g.corners())
            out["box"] = Json::array({XY(g.corners()->first), XY(g.corners()->second)});
        if (g.kind() == Kind::Arc) {
            out["start"] = g.start_angle();
            out["end"] = g.end_angle();
        }
        if (g.kind() == Kind::RoundedRectangle) out["radius"] = g.radius();
        if (g.kind() == Kind::Text) out["text"] = mifdriver::to_utf8(g.text(), charset);
        break;
    case Kind::Region:
        if (g.center()) out["center"] = XY(*g.center());
        break;
    case Kind::Polyline:
        if (g.smooth()) out["smooth"] = true;
        break;
    default:
        break;
    }
    EncodeStyle(s, charset, out);
    if (g.kind() == Kind::Collection) {
        Json members = Json::array();
        // Member styles pair with members by index; a member beyond the end of s.members is
        // written with an empty style.
        for (size_t i = 0; i < g.members().size(); ++i)
            members.push_back(
                EncodeMif(g.members()[i], i < s.members.size() ? s.members[i] : Style(), charset));
        out["members"] = members;
    }
    return out;
}

std::string EncodeMifText(const Geometry& geometry, const Style& style, std::string_view charset) {
    // Output is compact (indent -1), and invalid UTF-8 is replaced with U+FFFD instead of
    // throwing.
    return EncodeMif(geometry, style, charset)
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// geometry and style are assigned only after DecodeOne returns, so a failure leaves them untouched
// and fills error instead.
bool DecodeMif(const nlohmann::json& json, const Geometry& drawn, Geometry& geometry, Style& style,
               MifFit& fit, std::string& error) {
    try {
        if (!json.is_object()) Fail("not a JSON object");
        Style s;
        Geometry g = DecodeOne(json, drawn, s, fit);
        geometry = std::move(g);
        style = std::move(s);
        return true;
    } catch (const Failure& f) {
        error = f.message;
        return false;
    }
}

bool DecodeMifText(std::string_view text, const Geometry& drawn, Geometry& geometry, Style& style,
                   MifFit& fit, std::string& error) {
    // Parsing with exceptions off yields a discarded value on bad syntax instead of throwing.
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        error = "not JSON";
        return false;
    }
    return DecodeMif(j, drawn, geometry, style, fit, error);
}

} // namespace features
