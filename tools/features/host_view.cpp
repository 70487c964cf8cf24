// The feature model as the host interface shows it.
#include "host_view.h"

namespace features {

using mifdriver::Geometry;
using mifdriver::Kind;
using mifdriver::Point;

// A polyline with one section is Pline and with any other count, zero included, CPline; regions
// follow the same rule with Ply and CPly. A text is Text when its text height is nonzero and MText
// when it is zero.
TFgnEntityType HostKind(const mifdriver::Feature& feature) {
    const Geometry& g = feature.geometry();
    switch (g.kind()) {
    case Kind::None:
    case Kind::Collection:
        return FgnEntityUnknown;
    case Kind::Point:
        return FgnEntityPnt;
    case Kind::Multipoint:
        return FgnEntityMPnt;
    case Kind::Line:
        return FgnEntityLine;
    case Kind::Polyline:
        return g.parts().size() == 1 ? FgnEntityPline : FgnEntityCPline;
    case Kind::Region:
        return g.parts().size() == 1 ? FgnEntityPly : FgnEntityCPly;
    case Kind::Rectangle:
    case Kind::RoundedRectangle:
        return FgnEntityPly;
    case Kind::Arc:
    case Kind::Ellipse:
        return FgnEntityArc;
    case Kind::Text:
        return g.text_height() ? FgnEntityText : FgnEntityMText;
    }
    // Reached only for a kind value outside the enumerators listed above.
    return FgnEntityUnknown;
}

const char* HostKindName(TFgnEntityType kind) {
    switch (kind) {
    case FgnEntityUnknown:
        return "Unknown";
    case FgnEntityPnt:
        return "Pnt";
    case FgnEntityMPnt:
        return "MPnt";
    case FgnEntityLine:
        return "Line";
    case FgnEntityPline:
        return "Pline";
    case FgnEntityCPline:
        return "CPline";
    case FgnEntityPly:
        return "Ply";
    case FgnEntityCPly:
        return "CPly";
    case FgnEntityText:
        return "Text";
    case FgnEntityMText:
        return "MText";
    case FgnEntityArc:
        return "Arc";
    case FgnEntityBlkInst:
        return "BlkInst";
    }
    return "?";
}

// With corners a = (0, 0) and b = (4, 2) the ring is (0, 0), (0, 2), (4, 2), (4, 0), with the
// first point not repeated; without corners the result is an empty part.
mifdriver::Part CornerRing(const Geometry& g) {
    if (!g.corners()) return {};
    const Point& a = g.corners()->first;
    const Point& b = g.corners()->second;
    return {a, Point{a.x, b.y}, b, Point{b.x, a.y}};
}

// Rectangle corners take precedence over a stored center, and a center over the box; corners (0,
// 0) and (4, 2) give (2, 1), and an empty box gives the origin.
Point LabelPoint(const Geometry& g) {
    if ((g.kind() == Kind::Rectangle || g.kind() == Kind::RoundedRectangle) && g.corners()) {
        const Point& a = g.corners()->first;
        const Point& b = g.corners()->second;
        return Point{(a.x + b.x) / 2, (a.y + b.y) / 2};
    }
    if (g.center()) return *g.center();
    mifdriver::Box box = g.bbox();
    if (box.empty()) return Point{0, 0};
    return Point{(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2};
}

double HostRadius(const Geometry& g) {
    // A rounding of 6 gives 3; plain rectangles and every other kind give 0.
    return g.kind() == Kind::RoundedRectangle ? g.radius() / 2 : 0.0;
}

TFgnJustification HostJustification(const mifdriver::Style& style) {
    // A missing justification reads as left, the same as an explicit Left.
    if (!style.justify) return FgnJustMifLeft;
    switch (*style.justify) {
    case mifdriver::Justify::Center:
        return FgnJustMifCenter;
    case mifdriver::Justify::Right:
        return FgnJustMifRight;
    case mifdriver::Justify::Left:
        break;
    }
    return FgnJustMifLeft;
}

mifdriver::Justify JustifyOf(long number) {
    // For example 9 gives Center, 12 gives Right, and 0, 3 or 17 give Left.
    if (number == 1 || (number >= 8 && number <= 10)) return mifdriver::Justify::Center;
    if (number == 2 || (number >= 11 && number <= 16)) return mifdriver::Justify::Right;
    return mifdriver::Justify::Left;
}

std::string HostColumnType(const mifdriver::Column& c) {
    switch (c.type) {
    case mifdriver::ColumnType::SmallInt:
        return "Smallint";
    case mifdriver::ColumnType::Integer:
        return "Integer";
    case mifdriver::ColumnType::Float:
        return "Float";
    case mifdriver::ColumnType::Decimal:
        // Width 10 with 2 decimals gives "Decimal(10,2)".
        return "Decimal(" + std::to_string(c.width) + "," + std::to_string(c.decimals) + ")";
    case mifdriver::ColumnType::Date:
        return "Date";
    case mifdriver::ColumnType::Char:
        return "Char(" + std::to_string(c.width) + ")";
    case mifdriver::ColumnType::Logical:
        return "Logical";
    default:
        // Any other column type falls back to the library's own name for it.
        return mifdriver::to_string(c.type);
    }
}

std::uint32_t FromHostColor(long color) {
    // Only the low 24 bits count and the first and third bytes swap places, so 0x0000FF (red in
    // the low byte) becomes 0xFF0000.
    unsigned long c = static_cast<unsigned long>(color) & 0xFFFFFFul;
    return static_cast<std::uint32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

long ToHostColor(std::uint32_t rgb) {
    // The byte swap is its own inverse, so the same routine converts back.
    return static_cast<long>(FromHostColor(static_cast<long>(rgb)));
}

} // namespace features
