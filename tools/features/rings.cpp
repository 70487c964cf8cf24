// Rings grouped into polygons. Containment is judged at a ring's smallest
// vertex that the other ring does not share, so that rings touching at
// vertices, and the direction or start of a ring, never change the answer.
#include "rings.h"

#include <algorithm>
#include <cmath>

namespace features {

using mifdriver::Point;

namespace {

struct Bounds {
    double minX, minY, maxX, maxY;
    bool Holds(const Bounds& b) const {
        return minX <= b.minX && minY <= b.minY && b.maxX <= maxX && b.maxY <= maxY;
    }
};

Bounds BoundsOf(const Part& r) {
    Bounds b{r[0].x, r[0].y, r[0].x, r[0].y};
    for (const Point& p : r) {
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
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

// A total order of points, x first; a coordinate that is not a number sorts last.
bool Before(const Point& a, const Point& b) {
    bool an = std::isnan(a.x), bn = std::isnan(b.x);
    if (an != bn) return bn;
    if (!an && a.x != b.x) return a.x < b.x;
    an = std::isnan(a.y), bn = std::isnan(b.y);
    if (an != bn) return bn;
    return !an && a.y < b.y;
}

bool IsVertex(const Part& sorted, const Point& p) {
    auto at = std::lower_bound(sorted.begin(), sorted.end(), p, Before);
    return at != sorted.end() && at->x == p.x && at->y == p.y;
}

bool Contains(const Part& outer, const Bounds& outerBox, const Part& outerSorted,
              const Bounds& innerBox, const Part& innerSorted) {
    if (!outerBox.Holds(innerBox)) return false;
    for (const Point& p : innerSorted)
        if (!IsVertex(outerSorted, p)) return Inside(outer, p);
    return false; // the same ring twice
}

void Turn(Part& r, bool counterClockwise) {
    double a = SignedArea2(r);
    if ((counterClockwise && a < 0) || (!counterClockwise && a > 0))
        std::reverse(r.begin(), r.end());
}

// A curve drawn all round ends a rounding away from where it began: such a
// last point becomes the first; true when the ring is then closed.
bool SnapEnds(Part& r) {
    if (r.empty() || r.front() == r.back()) return !r.empty();
    const Point& a = r.front();
    const Point& b = r.back();
    double scale = std::max({std::fabs(a.x), std::fabs(a.y), 1e-300});
    if (r.size() <= 3 || std::fabs(a.x - b.x) > scale * 1e-12 ||
        std::fabs(a.y - b.y) > scale * 1e-12)
        return false;
    r.back() = a;
    return true;
}

} // namespace

void CloseRing(Part& r) {
    if (!r.empty() && !SnapEnds(r)) r.push_back(r.front());
}

double SignedArea2(const Part& r) {
    double sum = 0;
    for (size_t i = 0, n = r.size(); i < n; ++i) {
        const Point& a = r[i];
        const Point& b = r[(i + 1) % n];
        sum += (a.x - b.x) * (a.y + b.y);
    }
    return sum;
}

std::vector<Polygon> NestRings(const std::vector<Part>& input, Orientation orientation) {
    std::vector<const Part*> rings;
    for (const Part& r : input)
        if (!r.empty()) rings.push_back(&r);
    const size_t n = rings.size();
    std::vector<Bounds> boxes(n);
    std::vector<double> areas(n);
    std::vector<Part> sorted(n);
    for (size_t i = 0; i < n; ++i) {
        boxes[i] = BoundsOf(*rings[i]);
        sorted[i] = *rings[i];
        std::sort(sorted[i].begin(), sorted[i].end(), Before);
        areas[i] = std::fabs(SignedArea2(*rings[i]));
    }
    // depth: how many rings hold ring i; parent: the smallest of them. A ring
    // holds only rings whose box lies in its own, so a sweep over the boxes'
    // left edges tests each ring only against rings whose x range covers it.
    std::vector<int> depth(n, 0);
    std::vector<long> parent(n, -1);
    std::vector<double> left(n);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) {
        order[i] = i;
        left[i] = std::isnan(boxes[i].minX) ? -HUGE_VAL : boxes[i].minX;
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return left[a] < left[b]; });
    std::vector<size_t> active;
    for (size_t k = 0; k < n;) {
        size_t end = k;
        double x = left[order[k]];
        while (end < n && left[order[end]] == x) active.push_back(order[end++]);
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](size_t j) { return boxes[j].maxX < x; }),
                     active.end());
        for (; k < end; ++k) {
            size_t i = order[k];
            for (size_t j : active) {
                if (i == j || !Contains(*rings[j], boxes[j], sorted[j], boxes[i], sorted[i]))
                    continue;
                ++depth[i];
                size_t p = static_cast<size_t>(parent[i]);
                if (parent[i] < 0 || areas[j] < areas[p] || (areas[j] == areas[p] && j < p))
                    parent[i] = static_cast<long>(j);
            }
        }
    }
    const bool outerCcw = orientation == Orientation::OuterCounterClockwise;
    std::vector<Polygon> out;
    std::vector<long> polygonOf(n, -1);
    // Each ring is turned, then closed (a turned open ring starts at its last
    // point); ends a rounding apart are made one first, keeping the first.
    for (size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 != 0) continue;
        polygonOf[i] = static_cast<long>(out.size());
        Part r = *rings[i];
        SnapEnds(r);
        Turn(r, outerCcw);
        CloseRing(r);
        out.emplace_back().push_back(std::move(r));
    }
    for (size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 == 0) continue;
        long owner = parent[i] >= 0 ? polygonOf[static_cast<size_t>(parent[i])] : -1;
        Part r = *rings[i];
        SnapEnds(r);
        Turn(r, !outerCcw);
        CloseRing(r);
        if (owner < 0) { // its smallest holder is itself a hole: a polygon of its own
            std::reverse(r.begin(), r.end());
            out.emplace_back().push_back(std::move(r));
        } else {
            out[static_cast<size_t>(owner)].push_back(std::move(r));
        }
    }
    return out;
}

} // namespace features
