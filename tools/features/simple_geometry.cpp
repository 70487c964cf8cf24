// Simple features from the model: curves drawn, rings nested.
#include "simple_geometry.h"

#include "host_view.h"
#include "rings.h"

#include <algorithm>
#include <cmath>

namespace features {

using mifdriver::Geometry;
using mifdriver::Kind;
using mifdriver::Part;
using mifdriver::Point;

// step is passed on only for arcs and ellipses, the two kinds that parts(step) draws as curves.
SimpleGeometry ToSimpleGeometry(const mifdriver::Feature& feature, double step) {
    SimpleGeometry s;
    const Geometry& g = feature.geometry();
    auto one = [&s](SimpleGeometry::Type type, Part part) {
        s.type = type;
        s.coords.assign(1, {}); // (a braced list would copy the part)
        s.coords[0].push_back(std::move(part));
    };
    switch (g.kind()) {
    case Kind::None:
    case Kind::Collection:
        break;
    case Kind::Point:
        // Only the first part is taken; a multipoint likewise becomes one line of points.
        one(SimpleGeometry::kPoint, g.parts()[0]);
        break;
    case Kind::Multipoint:
        one(SimpleGeometry::kMultiPoint, g.parts()[0]);
        break;
    case Kind::Line:
        one(SimpleGeometry::kLineString, g.parts()[0]);
        break;
    case Kind::Polyline:
        if (g.parts().size() == 1) {
            one(SimpleGeometry::kLineString, g.parts()[0]);
        } else {
            s.type = SimpleGeometry::kMultiLineString;
            // All sections are copied as one group of lines.
            s.coords = {g.parts()};
        }
        break;
    case Kind::Region:
    case Kind::Rectangle:
        // A rectangle's parts go through the same nesting as a region's rings.
        NestRings(g.parts(), s);
        break;
    case Kind::RoundedRectangle:
        // The rounded rectangle becomes the single ring CornerRing builds, which is then nested
        // like a region.
        NestRings({CornerRing(g)}, s);
        break;
    case Kind::Arc:
    case Kind::Ellipse:
        one(SimpleGeometry::kLineString, g.parts(step)[0]);
        break;
    case Kind::Text:
        one(SimpleGeometry::kPoint, {g.corners()->first});
        break;
    }
    return s;
}

// The polygon count picks the type: none gives kNull, one gives kPolygon, and two separate outer
// rings give kMultiPolygon.
void NestRings(const std::vector<Part>& rings, SimpleGeometry& out) {
    out.coords = features::NestRings(rings, Orientation::OuterCounterClockwise);
    out.type = out.coords.empty()       ? SimpleGeometry::kNull
               : out.coords.size() == 1 ? SimpleGeometry::kPolygon
                                        : SimpleGeometry::kMultiPolygon;
}

} // namespace features
