// A feature's geometry in the terms of simple features (GeoJSON, WKT, WKB):
// points, lines and polygons, curves drawn at an arc step, the rings of a
// region nested into polygons with their holes.
#ifndef MIFKIT_FEATURES_SIMPLE_GEOMETRY_H
#define MIFKIT_FEATURES_SIMPLE_GEOMETRY_H

#include <mifdriver/feature.h>

#include <vector>

namespace features {

// coords holds, by type: Point and LineString: one part of one line;
// MultiPoint: one line of points; MultiLineString: one part of lines;
// Polygon: one part of rings; MultiPolygon: one part per polygon.
struct SimpleGeometry {
    enum Type {
        kNull,
        kPoint,
        kMultiPoint,
        kLineString,
        kMultiLineString,
        kPolygon,
        kMultiPolygon
    };
    Type type = kNull;
    std::vector<std::vector<mifdriver::Part>> coords;
};

// The feature's geometry as simple features, curves drawn at step degrees:
// a point, multipoint or line as itself; a polyline of one section a
// LineString, of several a MultiLineString; a region's rings nested into
// (Multi)Polygons (a rounded rectangle's the ring of its corners, as the
// host interface hands it out); an arc or ellipse a LineString; a text the
// point of its first corner; nothing for none.
SimpleGeometry ToSimpleGeometry(const mifdriver::Feature& feature, double step);

// The rings of a region as (Multi)Polygons, nested by rings.h: exterior rings
// counterclockwise and holes clockwise, every ring closed.
void NestRings(const std::vector<mifdriver::Part>& rings, SimpleGeometry& out);

} // namespace features

#endif
