/*
 * Converts parsed MIF records into the feature model's Geometry and Style, and writes a Collection
 * back out as MIF text. MIF_FeatureOf switches on the record type. It copies points through
 * part_of and parts_of and fills clauses through take_pen, take_brush and take_symbol. For a
 * Collection record it calls itself on each part, so member k of the geometry and
 * Style::members[k] belong together. MIFCollection keeps copies of both. Its Print pairs each
 * member with its style and writes it through put_member, which checks the point counts each kind
 * needs before writing.
 */
#include "model/collection.h"

#include "model/number_out.h"
#include "model/text_escape.h"

#include <vector>

using mifdriver::Geometry;
using mifdriver::Kind;
using mifdriver::Part;
using mifdriver::Style;

namespace {

// A null record gives an empty part; otherwise the first npts points are copied in file order.
Part part_of(const mif_pl_t* pl) {
    Part part;
    if (pl == nullptr) return part;
    part.reserve(static_cast<size_t>(pl->npts));
    for (int k = 0; k < pl->npts; ++k) part.push_back(mifdriver::Point{pl->pts[k].x, pl->pts[k].y});
    return part;
}

std::vector<Part> parts_of(mif_pl_t* const* pls) {
    std::vector<Part> parts;
    // The array is null-terminated; a null array gives no parts, and each entry gives one part, in
    // order.
    for (int k = 0; pls != nullptr && pls[k] != nullptr; ++k) parts.push_back(part_of(pls[k]));
    return parts;
}

void take_pen(const mif_pen_t* pen, Style& style) {
    if (pen == nullptr) return;
    style.pen = mifdriver::Pen{pen->width, pen->pattern, static_cast<std::uint32_t>(pen->color)};
}

void take_brush(const mif_brush_t* brush, Style& style) {
    if (brush == nullptr) return;
    mifdriver::Brush b;
    b.pattern = brush->pattern;
    b.fore = static_cast<std::uint32_t>(brush->forecolor);
    // Only a form 0 brush keeps its back colour; for any other form back stays empty, and
    // put_brush then writes two values instead of three.
    if (brush->form == 0) b.back = static_cast<std::uint32_t>(brush->backcolor);
    style.brush = b;
}

void take_symbol(const mif_symbol_t* symbol, Style& style) {
    if (symbol == nullptr) return;
    mifdriver::Symbol s;
    // Form 2 is a font symbol and form 3 a bitmap symbol; every other value is read as a numbered
    // symbol.
    s.form = symbol->form == 2   ? mifdriver::Symbol::Form::Font
             : symbol->form == 3 ? mifdriver::Symbol::Form::Bitmap
                                 : mifdriver::Symbol::Form::Numbered;
    s.shape = symbol->shape;
    s.color = static_cast<std::uint32_t>(symbol->color);
    s.size = symbol->size;
    // The font field holds the font name for font symbols and the file name for bitmap symbols;
    // put_symbol writes it quoted and escaped in both cases.
    if (symbol->form == 2 && symbol->fontname != nullptr) s.font = symbol->fontname;
    if (symbol->form == 3 && symbol->filename != nullptr) s.font = symbol->filename;
    s.style = symbol->style;
    s.rotation = symbol->rotation;
    style.symbol = s;
}

// ---- printing

void put(std::ostream& os, double v) {
    // Writes the compact 15-digit text only when the stream is marked for plain numbers and has
    // default formatting; otherwise it uses the stream's own operator<<.
    mifdriver::put_number(os, v);
}

void put_pen(std::ostream& os, const Style& style) {
    if (!style.pen) return;
    os << "    Pen (" << style.pen->width << "," << style.pen->pattern << "," << style.pen->color
       << ")\n";
}

void put_brush(std::ostream& os, const Style& style) {
    if (!style.brush) return;
    os << "    Brush (" << style.brush->pattern << "," << style.brush->fore;
    // The back colour is present only for brushes read with form 0.
    if (style.brush->back) os << "," << *style.brush->back;
    os << ")\n";
}

void put_symbol(std::ostream& os, const Style& style) {
    if (!style.symbol) return;
    const mifdriver::Symbol& s = *style.symbol;
    // Numbered writes shape, colour and size. Font adds the escaped font name, style and rotation.
    // Bitmap starts with the escaped file name, followed by colour, size and style.
    switch (s.form) {
    case mifdriver::Symbol::Form::Numbered:
        os << "    Symbol (" << s.shape << "," << s.color << "," << s.size << ")\n";
        break;
    case mifdriver::Symbol::Form::Font:
        os << "    Symbol (" << s.shape << "," << s.color << "," << s.size << ",\""
           << MIF_EscapeText(s.font.c_str()) << "\"," << s.style << ",";
        put(os, s.rotation);
        os << ")\n";
        break;
    case mifdriver::Symbol::Form::Bitmap:
        os << "    Symbol (\"" << MIF_EscapeText(s.font.c_str()) << "\"," << s.color << ","
           << s.size << "," << s.style << ")\n";
        break;
    }
}

// Copies the part into a contiguous MIFXY array because put_xy_lines takes a pointer and a count;
// an empty part writes nothing and gives FgnErrNone.
TFgnFmtErr put_points(std::ostream& os, const Part& part) {
    std::vector<MIFXY> xy;
    xy.reserve(part.size());
    for (const mifdriver::Point& p : part) xy.push_back(MIFXY{p.x, p.y});
    return mifdriver::put_xy_lines(os, xy.data(), xy.size());
}

TFgnFmtErr put_member(std::ostream& os, const Geometry& g, const Style& style) {
    const std::vector<Part>& parts = g.parts();
    switch (g.kind()) {
    case Kind::Point:
        // A Point needs at least one point in its first part; without one, nothing is written and
        // FgnErrFailed is returned.
        if (parts.empty() || parts[0].empty()) return FgnErrFailed;
        os << "  Point ";
        put(os, parts[0][0].x);
        os << ' ';
        put(os, parts[0][0].y);
        os << '\n';
        put_symbol(os, style);
        break;
    case Kind::Line:
        // A Line takes the first two points of its first part; any further points are ignored.
        if (parts.empty() || parts[0].size() < 2) return FgnErrFailed;
        os << "  Line ";
        put(os, parts[0][0].x);
        os << ' ';
        put(os, parts[0][0].y);
        os << ' ';
        put(os, parts[0][1].x);
        os << ' ';
        put(os, parts[0][1].y);
        os << '\n';
        put_pen(os, style);
        break;
    case Kind::Polyline:
        // One part uses the short form "Pline N". Any other count, including zero parts, uses
        // "Pline Multiple N", with a count line before each part, for example "Pline Multiple 0"
        // when there are no parts.
        if (parts.size() == 1) {
            os << "  Pline " << parts[0].size() << '\n';
            if (put_points(os, parts[0]) != FgnErrNone) return FgnErrFailed;
        } else {
            os << "  Pline Multiple " << parts.size() << '\n';
            for (const Part& p : parts) {
                os << "    " << p.size() << '\n';
                if (put_points(os, p) != FgnErrNone) return FgnErrFailed;
            }
        }
        put_pen(os, style);
        // Smooth follows the Pen clause.
        if (g.smooth()) os << "    Smooth\n";
        break;
    case Kind::Region:
        os << "  Region " << parts.size() << '\n';
        for (const Part& p : parts) {
            os << "    " << p.size() << '\n';
            if (put_points(os, p) != FgnErrNone) return FgnErrFailed;
        }
        put_pen(os, style);
        put_brush(os, style);
        // The Center clause is written only when the geometry holds a centre.
        if (g.center()) {
            os << "    Center ";
            put(os, g.center()->x);
            os << ' ';
            put(os, g.center()->y);
            os << '\n';
        }
        break;
    case Kind::Multipoint: {
        // Only the first part is written; with no parts this gives "Multipoint 0" and no
        // coordinate lines.
        size_t n = parts.empty() ? 0 : parts[0].size();
        os << "  Multipoint " << n << '\n';
        if (n > 0 && put_points(os, parts[0]) != FgnErrNone) return FgnErrFailed;
        put_symbol(os, style);
        break;
    }
    default:
        return FgnErrFailed;
    }
    // The clause writers check nothing themselves, so a failed write in any of them is caught
    // here.
    return os.fail() ? FgnErrFailed : FgnErrNone;
}

} // namespace

// A null record or null data gives false. For an unhandled type the style has already been reset,
// but the geometry is left untouched.
bool MIF_FeatureOf(const mif_obj_t* obj, Geometry& geometry, Style& style) {
    if (obj == nullptr || obj->data == nullptr) return false;
    // Reset first so that clauses from an earlier call cannot survive into this feature.
    style = Style();
    switch (obj->type) {
    case MIF_OBJ_POINT: {
        const auto* r = static_cast<const mif_point_t*>(obj->data);
        geometry = Geometry::point(r->pt.x, r->pt.y);
        take_symbol(r->symbol, style);
        return true;
    }
    case MIF_OBJ_LINE: {
        const auto* r = static_cast<const mif_line_t*>(obj->data);
        geometry = Geometry::line(mifdriver::Point{r->pt1.x, r->pt1.y},
                                  mifdriver::Point{r->pt2.x, r->pt2.y});
        take_pen(r->pen, style);
        return true;
    }
    case MIF_OBJ_PLINE: {
        const auto* r = static_cast<const mif_pline_t*>(obj->data);
        // The smooth flag is true whenever the record's smooth pointer is non-null.
        geometry = Geometry::polyline(parts_of(r->sects), r->smooth != nullptr);
        take_pen(r->pen, style);
        return true;
    }
    case MIF_OBJ_REGION: {
        const auto* r = static_cast<const mif_region_t*>(obj->data);
        geometry = Geometry::polygon(parts_of(r->polys));
        if (r->center != nullptr) geometry.set_center(mifdriver::Point{r->center->x, r->center->y});
        take_pen(r->pen, style);
        take_brush(r->brush, style);
        return true;
    }
    case MIF_OBJ_MULTIPOINT: {
        const auto* r = static_cast<const mif_multipoint_t*>(obj->data);
        // Only the first section is read; a null sections array gives an empty multipoint.
        geometry = Geometry::multipoint(r->sects != nullptr ? part_of(r->sects[0]) : Part());
        take_symbol(r->symbol, style);
        return true;
    }
    case MIF_OBJ_COLLECTION: {
        const auto* r = static_cast<const mif_collection_t*>(obj->data);
        std::vector<Geometry> members;
        for (int k = 0; k < r->nparts; ++k) {
            Geometry member;
            Style memberStyle;
            // A part that cannot be converted is skipped along with its style. Pushing the two
            // together keeps members[k] and style.members[k] aligned.
            if (!MIF_FeatureOf(r->parts[k], member, memberStyle)) continue;
            members.push_back(std::move(member));
            style.members.push_back(std::move(memberStyle));
        }
        // The Collection's own style gets no pen, brush or symbol, only members.
        geometry = Geometry::collection(std::move(members));
        return true;
    }
    default:
        return false;
    }
}

// True for exactly five kinds: Point, Line, Polyline, Region and Multipoint.
bool MIF_CollectionMember(Kind kind) {
    return kind == Kind::Point || kind == Kind::Line || kind == Kind::Polyline ||
           kind == Kind::Region || kind == Kind::Multipoint;
}

MIFCollection::MIFCollection(const mifdriver::Geometry& geometry, const Style& style,
                             const char* key, const char* layer)
    : MIFEntity(FgnFalse), m_Geometry(geometry), m_Style(style) {
    SetKey(key, layer);
}

MIFCollection::~MIFCollection() {}

const char* MIFCollection::GetExplanation(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return "MIF Collection object";
}

bool MIFCollection::HasPoints() const {
    // True as soon as one part from parts() is non-empty; with no parts the result is false.
    for (const Part& part : m_Geometry.parts())
        if (!part.empty()) return true;
    return false;
}

TFgnFmtErr MIFCollection::Print(std::ostream& os) const {
    // A stream that has already failed gets nothing written.
    if (os.fail()) return FgnErrFailed;
    try {
        const std::vector<mifdriver::Geometry>& members = m_Geometry.members();
        // For example, two members give "Collection 2" followed by each member's lines.
        os << "Collection " << members.size() << '\n';
        for (size_t k = 0; k < members.size(); ++k) {
            // Shared empty style for members that have no stored style; such a member prints with
            // no clauses.
            static const Style none;
            const Style& style = k < m_Style.members.size() ? m_Style.members[k] : none;
            TFgnFmtErr err = put_member(os, members[k], style);
            // Stops at the first member that fails, so the output written so far stays in the
            // stream.
            if (err != FgnErrNone) return err;
        }
        return os.fail() ? FgnErrFailed : FgnErrNone;
    } catch (...) {
        return FgnErrFailed;
    }
}
