// mifkit convert: arcs as points and the rings of regions grouped into polygons.
#include "convert.h"

#include <algorithm>
#include <cmath>

namespace mifkit {
using namespace legacy;
namespace convert {

namespace {

constexpr double kDefaultStep = 5.0;
constexpr long kMaxSteps = 36000; // the writer's bound on the points of one arc
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

void Add(Ring& out, double cx, double cy, double angle, double rx, double ry) {
    double t = angle * kDegToRad;
    out.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
}

struct Box {
    double minX, minY, maxX, maxY;
    bool Holds(const Box& b) const {
        return minX <= b.minX && minY <= b.minY && b.maxX <= maxX && b.maxY <= maxY;
    }
};

Box BoxOf(const Ring& r) {
    Box b{r[0].x, r[0].y, r[0].x, r[0].y};
    for (const Pt& p : r) {
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

// Twice the signed area: positive for a counterclockwise ring.
double Area2(const Ring& r) {
    double sum = 0;
    for (size_t i = 0, n = r.size(); i < n; ++i) {
        const Pt& a = r[i];
        const Pt& b = r[(i + 1) % n];
        sum += (a.x - b.x) * (a.y + b.y);
    }
    return sum;
}

// Even-odd test of p against ring r.
bool Inside(const Ring& r, const Pt& p) {
    bool in = false;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
        const Pt& a = r[i];
        const Pt& b = r[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// A total order of points, x first, that a coordinate which is not a number
// cannot upset (it sorts last).
bool Before(const Pt& a, const Pt& b) {
    bool an = std::isnan(a.x), bn = std::isnan(b.x);
    if (an != bn) return bn;
    if (!an && a.x != b.x) return a.x < b.x;
    an = std::isnan(a.y), bn = std::isnan(b.y);
    if (an != bn) return bn;
    return !an && a.y < b.y;
}

// The ring's vertices in that order.
Ring Sorted(const Ring& r) {
    Ring s = r;
    std::sort(s.begin(), s.end(), Before);
    return s;
}

bool IsVertex(const Ring& sorted, const Pt& p) {
    auto at = std::lower_bound(sorted.begin(), sorted.end(), p, Before);
    return at != sorted.end() && at->x == p.x && at->y == p.y;
}

// Ring inner lies inside ring outer: judged at its smallest vertex (in the
// order above) that is not also a vertex of outer, since rings that touch
// share vertices. Taking the smallest rather than the first makes the answer
// independent of where a ring starts and which way it runs, so rings that
// cross each other nest the same once turned counterclockwise.
bool Contains(const Ring& outer, const Box& outerBox, const Ring& outerSorted, const Box& innerBox,
              const Ring& innerSorted) {
    if (!outerBox.Holds(innerBox)) return false;
    for (const Pt& p : innerSorted)
        if (!IsVertex(outerSorted, p)) return Inside(outer, p);
    return false; // the same ring twice
}

void Close(Ring& r) {
    if (!r.empty() && (r.front().x != r.back().x || r.front().y != r.back().y))
        r.push_back(r.front());
}

} // namespace

void ArcPoints(double cx, double cy, double start, double end, double rx, double ry, bool ccw,
               double step, Ring& out) {
    if (!(step > 0.0) || !std::isfinite(step)) step = kDefaultStep;
    if (std::isfinite(start) && std::isfinite(end)) {
        if (ccw && start > end) end += 360;
        if (!ccw && start < end) start += 360;
        double sweep = ccw ? end - start : start - end;
        if (sweep / step > static_cast<double>(kMaxSteps))
            step = sweep / static_cast<double>(kMaxSteps);
        double signedStep = ccw ? step : -step;
        double a = start;
        for (long n = 0; n < kMaxSteps && (ccw ? a < end : a > end); ++n) {
            Add(out, cx, cy, a, rx, ry);
            double next = a + signedStep;
            if (next == a) break;
            a = next;
        }
    }
    Add(out, cx, cy, end, rx, ry);
}

void NestRings(std::vector<Ring> rings, Geometry& out) {
    rings.erase(std::remove_if(rings.begin(), rings.end(), [](const Ring& r) { return r.empty(); }),
                rings.end());
    size_t n = rings.size();
    std::vector<Box> boxes(n);
    std::vector<double> areas(n);
    std::vector<Ring> sorted(n);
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
        Ring r = rings[i];
        if (Area2(r) < 0) std::reverse(r.begin(), r.end());
        Close(r);
        out.coords.push_back({std::move(r)});
    }
    for (size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 == 0) continue;
        long owner = parent[i] >= 0 ? polygonOf[static_cast<size_t>(parent[i])] : -1;
        Ring r = rings[i];
        if (Area2(r) > 0) std::reverse(r.begin(), r.end());
        Close(r);
        if (owner < 0) { // the smallest holder is itself a hole: keep the ring as its own polygon
            std::reverse(r.begin(), r.end());
            out.coords.push_back({std::move(r)});
        } else {
            out.coords[static_cast<size_t>(owner)].push_back(std::move(r));
        }
    }
    out.type = out.coords.empty()       ? Geometry::kNull
               : out.coords.size() == 1 ? Geometry::kPolygon
                                        : Geometry::kMultiPolygon;
}

} // namespace convert
} // namespace mifkit
