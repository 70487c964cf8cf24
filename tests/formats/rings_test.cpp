// Rings of a region grouped into polygons and turned each way.
#include "rings.h"

#include "formats_support.h"

using namespace formats_test;
using features::NestRings;
using features::Orientation;
using features::SignedArea2;

namespace {

// Returns the four corners without repeating the first, counter-clockwise (y up) when ccw is true
// and reversed otherwise. For example, Square(0,0,10,true) gives (0,0),(10,0),(10,10),(0,10).
Part Square(double x0, double y0, double size, bool ccw) {
    Part r = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    if (!ccw) std::reverse(r.begin(), r.end());
    return r;
}

} // namespace

// For both orientations, NestRings must group the rings into polygons with the expected ring
// counts, close every ring, and turn ring 0 of each polygon one way and its holes the other. Input
// directions are mixed, so the direction must come from nesting alone.
TEST(Rings, NestAndOrientTable) {
    struct Case {
        const char* name;
        std::vector<Part> rings;
        std::vector<size_t> ringsPerPolygon; // in output order
    } cases[] = {
        {"one ring", {Square(0, 0, 10, false)}, {1}},
        {"hole before its outer ring", {Square(2, 2, 2, true), Square(0, 0, 10, true)}, {2}},
        {"outer with two holes",
         {Square(0, 0, 10, true), Square(1, 1, 2, true), Square(5, 5, 2, false)},
         {3}},
        {"two islands", {Square(0, 0, 1, true), Square(5, 5, 1, true)}, {1, 1}},
        {"island in a hole",
         {Square(0, 0, 10, true), Square(1, 1, 8, true), Square(4, 4, 1, true)},
         {2, 1}},
        {"touching at a vertex", {Square(0, 0, 10, true), Square(0, 0, 5, true)}, {2}},
        {"empty ring dropped", {Square(0, 0, 1, true), Part()}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Orientation o : {Orientation::OuterClockwise, Orientation::OuterCounterClockwise}) {
            std::vector<features::Polygon> polygons = NestRings(c.rings, o);
            std::vector<size_t> counts;
            for (const auto& p : polygons) counts.push_back(p.size());
            EXPECT_EQ(counts, c.ringsPerPolygon);
            for (const auto& p : polygons)
                for (size_t k = 0; k < p.size(); ++k) {
                    EXPECT_EQ(p[k].front(), p[k].back()) << "closed";
                    // SignedArea2 > 0 means counter-clockwise. With OuterCounterClockwise, outer
                    // rings want ccw and holes want cw; with OuterClockwise, the reverse.
                    bool outer = k == 0;
                    bool ccw = SignedArea2(p[k]) > 0;
                    bool wantCcw = (o == Orientation::OuterCounterClockwise) == outer;
                    EXPECT_EQ(ccw, wantCcw) << "ring " << k;
                }
        }
    }
}

// Once r repeats its first point it has 5 points. Closing it again would give 6.
TEST(Rings, ClosedRingsAreNotClosedTwice) {
    Part r = Square(0, 0, 1, true);
    r.push_back(r.front());
    auto polygons = NestRings({r}, Orientation::OuterCounterClockwise);
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0][0].size(), 5u);
}
