// The rings of a MIF region grouped into polygons, and turned the way a
// target wants them.
//
// A MIF region is a list of rings in any order and direction; holes are told
// apart from outer rings only by lying inside another ring. Targets that have
// polygons (GeoPackage, Shapefile, GeoJSON) need each outer ring with its
// holes, each turned one way: clockwise outer rings for Shapefile,
// counter-clockwise ones for the others.
#ifndef MIFKIT_FEATURES_RINGS_H
#define MIFKIT_FEATURES_RINGS_H

#include <mifdriver/feature.h>

#include <vector>

namespace features {

using mifdriver::Part;

// One polygon: its outer ring first, then its holes; every ring closed
// (its last point repeats its first).
using Polygon = std::vector<Part>;

enum class Orientation {
    OuterCounterClockwise, // OGC simple features, GeoJSON (RFC 7946)
    OuterClockwise,        // Shapefile
};

// Twice the signed area of a ring: positive when it runs counter-clockwise.
double SignedArea2(const Part& ring);

// Closes a ring: its last point becomes its first when the two differ by
// no more than the rounding of a drawn curve, else the first is repeated.
void CloseRing(Part& ring);

// Groups rings into polygons: a ring inside an even number of others is an
// outer ring; one inside an odd number is a hole of the smallest ring that
// holds it. Empty rings are dropped, every ring is closed and turned as
// orientation says. Outer rings come in the order of the input.
std::vector<Polygon> NestRings(const std::vector<Part>& rings, Orientation orientation);

} // namespace features

#endif
