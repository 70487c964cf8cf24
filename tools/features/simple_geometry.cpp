// Simple features from the model: curves drawn, rings nested.
#include "simple_geometry.h"

#include "host_view.h"

#include <algorithm>
#include <cmath>

namespace features {

using mifdriver::Geometry;
using mifdriver::Kind;
using mifdriver::Part;
using mifdriver::Point;

namespace {

struct Box {
    double minX, minY, maxX, maxY;
    bool Holds(const Box& b) const {
        return minX <= b.minX && minY <= b.minY && b.maxX <= maxX && b.maxY <= maxY;
    }
};

Box BoxOf(const Part& r) {
    Box b{r[0].x, r[0].y, r[0].x, r[0].y};
    for (const Point& p : r) {
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

// Twice the signed area: positive for a counterclockwise ring.
double Area2(const Part& r) {
    double sum = 0;
    for (size_t i = 0, n = r.size(); i < n; ++i) {
        const Point& a = r[i];
        const Point& b = r[(i + 1) % n];
        sum += (a.x - b.x) * (a.y + b.y);
    }
    return sum;
}

// Even-odd test of p against ring r.
bool Inside(const Part& r, const Point& p) {
    bool in = false;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
        const Point& a = r[i];
        const Point& b = r[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// A total order of points, x first, that a coordinate which is not a number
// cannot upset (it sorts last).
bool Before(const Point& a, const Point& b) {
    bool an = std::isnan(a.x), bn = std::isnan(b.x);
    if (an != bn) return bn;
    if (!an && a.x != b.x) return a.x < b.x;
    an = std::isnan(a.y), bn = std::isnan(b.y);
    if (an != bn) return bn;
    return !an && a.y < b.y;
}

// The ring's vertices in that order.
Part Sorted(const Part& r) {
    Part s = r;
    std::sort(s.begin(), s.end(), Before);
    return s;
}

bool IsVertex(const Part& sorted, const Point& p) {
    auto at = std::lower_bound(sorted.begin(), sorted.end(), p, Before);
    return at != sorted.end() && at->x == p.x && at->y == p.y;
}

// Part inner lies inside ring outer: judged at its smallest vertex (in the
// order above) that is not also a vertex of outer, since rings that touch
// share vertices. Taking the smallest rather than the first makes the answer
// independent of where a ring starts and which way it runs, so rings that
// cross each other nest the same once turned counterclockwise.
bool Contains(const Part& outer, const Box& outerBox, const Part& outerSorted, const Box& innerBox,
              const Part& innerSorted) {
    if (!outerBox.Holds(innerBox)) return false;
    for (const Point& p : innerSorted)
        if (!IsVertex(outerSorted, p)) return Inside(outer, p);
    return false; // the same ring twice
}

void Close(Part& r) {
    if (!r.empty() && (r.front().x != r.back().x || r.front().y != r.back().y))
        r.push_back(r.front());
}

} // namespace

SimpleGeometry ToSimpleGeometry(const mifdriver::Feature& feature, double step) {
    SimpleGeometry s;
    const Geometry& g = feature.geometry();
    auto one = [&s](SimpleGeometry::Type type, Part part) {
        s.type = type;
        s.coords = {{std::move(part)}};
    };
    switch (g.kind()) {
    case Kind::None:
    case Kind::Collection:
        break;
    case Kind::Point:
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
            s.coords = {g.parts()};
        }
        break;
    case Kind::Region:
    case Kind::Rectangle:
        NestRings(g.parts(), s);
        break;
    case Kind::RoundedRectangle:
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

void NestRings(std::vector<Part> rings, SimpleGeometry& out) {
    rings.erase(std::remove_if(rings.begin(), rings.end(), [](const Part& r) { return r.empty(); }),
                rings.end());
    size_t n = rings.size();
    std::vector<Box> boxes(n);
    std::vector<double> areas(n);
    std::vector<Part> sorted(n);
    for (size_t i = 0; i < n; ++i) {
        boxes[i] = BoxOf(rings[i]);
        sorted[i] = Sorted(rings[i]);
        areas[i] = std::fabs(Area2(rings[i]));
    }
    // depth: how many rings hold ring i; parent: the smallest of them (the
    // first in ring order among equals). A ring can only hold rings whose box
    // lies in its own, so a sweep in order of the boxes' left edges tests each
    // ring against the rings whose x range covers its left edge only, not
    // against every other ring.
    std::vector<int> depth(n, 0);
    std::vector<long> parent(n, -1);
    // A box that is not a number holds nothing and lies in nothing; it sorts first.
    std::vector<double> left(n);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) {
        order[i] = i;
        left[i] = std::isnan(boxes[i].minX) ? -HUGE_VAL : boxes[i].minX;
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return left[a] < left[b]; });
    std::vector<size_t> active; // rings begun whose box may still reach further right
    for (size_t k = 0; k < n;) {
        // Every ring starting at this left edge joins before any is tested.
        size_t end = k;
        double x = left[order[k]];
        while (end < n && left[order[end]] == x) active.push_back(order[end++]);
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](size_t j) { return boxes[j].maxX < x; }),
                     active.end());
        for (; k < end; ++k) {
            size_t i = order[k];
            for (size_t j : active) {
                if (i == j || !Contains(rings[j], boxes[j], sorted[j], boxes[i], sorted[i]))
                    continue;
                ++depth[i];
                size_t p = static_cast<size_t>(parent[i]);
                if (parent[i] < 0 || areas[j] < areas[p] || (areas[j] == areas[p] && j < p))
                    parent[i] = static_cast<long>(j);
            }
        }
    }
    std::vector<long> polygonOf(n, -1);
    out.coords.clear();
    for (size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 != 0) continue;
        polygonOf[i] = static_cast<long>(out.coords.size());
        Part r = rings[i];
        if (Area2(r) < 0) std::reverse(r.begin(), r.end());
        Close(r);
        out.coords.push_back({std::move(r)});
    }
    for (size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 == 0) continue;
        long owner = parent[i] >= 0 ? polygonOf[static_cast<size_t>(parent[i])] : -1;
        Part r = rings[i];
        if (Area2(r) > 0) std::reverse(r.begin(), r.end());
        Close(r);
        if (owner < 0) { // the smallest holder is itself a hole: keep the ring as its own polygon
            std::reverse(r.begin(), r.end());
            out.coords.push_back({std::move(r)});
        } else {
            out.coords[static_cast<size_t>(owner)].push_back(std::move(r));
        }
    }
    out.type = out.coords.empty()       ? SimpleGeometry::kNull
               : out.coords.size() == 1 ? SimpleGeometry::kPolygon
                                        : SimpleGeometry::kMultiPolygon;
}

} // namespace features
