// Internal header of the picture: the limits every part of it keeps, the
// styles of the model as pens and brushes, and the path maker the scene
// builder and the fitter share.
#ifndef MIFKIT_RENDER_DRAWING_H
#define MIFKIT_RENDER_DRAWING_H

#include "scene.h"

#include <mifdriver/feature.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace render {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
constexpr double kPxPerPt = 96.0 / 72.0;
// Coordinates beyond this are refused: no map uses them, and the picture
// arithmetic would lose every digit of the data.
constexpr double kMaxCoord = 1e15;
// Picture coordinates are kept within this distance of the picture, so the
// back ends' fixed-point arithmetic never overflows.
constexpr double kGuard = 4e6;
// Texts smaller than this (font size in pixels) cannot be read and are left out.
constexpr double kMinTextPx = 3;

inline bool Finite(double v) {
    return std::isfinite(v) && std::fabs(v) <= kMaxCoord;
}

// --- styles.cpp: the model's styles as pens and brushes ------------------------

// A Pen clause (none: no outline; pattern 1: hollow) as a pen in pixels.
Pen MakePen(const std::optional<mifdriver::Pen>& pen);
// A Brush clause (none or pattern 1: no fill) as a brush; a hatch's gaps are
// filled when the back colour is not black (the interface reports black for
// a Brush written without one).
Brush MakeBrush(const std::optional<mifdriver::Brush>& brush);

// --- paths ----------------------------------------------------------------------

// Appends vertices to a path, simplified at a tolerance as they come, and
// tracks the bounds of every vertex seen. The simplification fits a sleeve
// (Zhao and Saalfeld): from the last vertex kept, the anchor, the directions
// that pass within the tolerance of every vertex met since form a cone; a
// vertex whose direction lies in the cone, no nearer the anchor than those
// before it, may end the segment from the anchor, and the vertex before the
// first that may not is kept and becomes the next anchor. So every vertex
// dropped lies within the tolerance of the segment that replaces it, a line
// keeps the vertices its shape needs at that scale and no more, and each
// vertex costs a few multiplications and at most one square root (no second
// pass, no vertices held back). A run's first and last vertices are kept, so
// a ring stays closed; a ring keeps at least three vertices when it had
// them; arcs are kept as they are, and each is an anchor. With no tolerance,
// only a vertex that repeats the one before is dropped.
struct PathMaker {
    Path* path = nullptr;
    double tol = 0, tol2 = 0; // the tolerance, and its square
    double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    bool any = false;
    size_t runStart = 0;                       // the segment that moves to the current run
    double ax = 0, ay = 0;                     // the anchor: the last vertex kept
    double cx = 0, cy = 0;                     // the candidate: the last vertex met, not yet kept
    bool pending = false;                      // a candidate waits
    bool cone = false;                         // a vertex lay beyond the tolerance of the anchor
    double lox = 0, loy = 0, hix = 0, hiy = 0; // the cone, lo clockwise of hi
    double far2 = 0;                           // the farthest vertex from the anchor, squared
    // The vertex of the run farthest from its first, for a ring that would
    // keep fewer than three.
    double fx = 0, fy = 0, f2 = 0;

    void Start(Path& p, double tolerance) {
        path = &p;
        p.segments.clear();
        p.arcs.clear();
        tol = tolerance > 0 ? tolerance : 0;
        tol2 = tol * tol;
        any = false;
        pending = false;
    }
    void Bound(double x, double y) {
        if (!any) {
            bx0 = bx1 = x;
            by0 = by1 = y;
            any = true;
        } else {
            bx0 = std::min(bx0, x), bx1 = std::max(bx1, x);
            by0 = std::min(by0, y), by1 = std::max(by1, y);
        }
    }
    void Push(Segment::Kind kind, double x, double y) {
        Segment s{kind};
        s.x = x;
        s.y = y;
        path->segments.push_back(s);
    }
    // (x, y) is the new anchor: no cone, nothing met.
    void Restart(double x, double y) {
        ax = x, ay = y;
        pending = false;
        cone = false;
        far2 = 0;
    }
    void Move(double x, double y) {
        Bound(x, y);
        runStart = path->segments.size();
        Push(Segment::kMove, x, y);
        Restart(x, y);
        f2 = 0;
    }
    void Line(double x, double y) {
        Bound(x, y);
        if (tol2 <= 0) { // no tolerance: only a vertex repeated is dropped
            if (x != ax || y != ay) {
                Push(Segment::kLine, x, y);
                Restart(x, y);
            }
            return;
        }
        double ex = x - path->segments[runStart].x, ey = y - path->segments[runStart].y;
        if (double e2 = ex * ex + ey * ey; e2 > f2) fx = x, fy = y, f2 = e2;
        for (;;) {
            double vx = x - ax, vy = y - ay, d2 = vx * vx + vy * vy;
            if (!cone && d2 <= tol2) { // near the anchor: on any segment from it
                far2 = std::max(far2, d2);
                break;
            }
            if (!cone || (d2 >= far2 && lox * vy - loy * vx >= 0 && vx * hiy - vy * hix >= 0)) {
                // The directions from the anchor that pass within the
                // tolerance of (x, y): v turned either way by the angle whose
                // sine is tol / |v| (scaled by |v|, which keeps the directions).
                double k = std::sqrt(d2 - tol2);
                double lx = vx * k + vy * tol, ly = vy * k - vx * tol;
                double hx = vx * k - vy * tol, hy = vy * k + vx * tol;
                if (!cone || lox * ly - loy * lx > 0) lox = lx, loy = ly;
                if (!cone || hix * hy - hiy * hx < 0) hix = hx, hiy = hy;
                cone = true;
                far2 = d2;
                break;
            }
            // Beyond the sleeve: the vertex before is kept, and (x, y) is
            // taken again from it.
            Push(Segment::kLine, cx, cy);
            Restart(cx, cy);
        }
        cx = x, cy = y;
        pending = true;
    }
    // An arc segment ending at (x, y).
    void Arc(double x, double y, const ArcPiece& a) {
        Bound(a.cx - a.rx, a.cy - a.ry);
        Bound(a.cx + a.rx, a.cy + a.ry);
        if (pending) Push(Segment::kLine, cx, cy);
        Segment s{Segment::kArc};
        s.arc = static_cast<std::uint32_t>(path->arcs.size());
        s.x = x, s.y = y;
        path->arcs.push_back(a);
        path->segments.push_back(s);
        Restart(x, y);
    }
    // Ends an open run: a run of one vertex still shows as a dot.
    void EndRun() {
        if (path->segments.empty()) return;
        if (pending)
            Push(Segment::kLine, cx, cy);
        else if (path->segments.back().kind == Segment::kMove)
            Push(Segment::kLine, ax, ay);
        pending = false;
    }
    void Close() {
        if (path->segments.empty()) return;
        std::vector<Segment>& seg = path->segments;
        // A ring kept as two vertices keeps the one farthest from its first too.
        if (pending && seg.size() - runStart == 1 && f2 > 0 && (fx != cx || fy != cy))
            Push(Segment::kLine, fx, fy);
        if (pending)
            Push(Segment::kLine, cx, cy);
        else if (seg.back().kind == Segment::kMove)
            Push(Segment::kLine, ax, ay);
        pending = false;
        Push(Segment::kClose, 0, 0);
    }
};

} // namespace render

#endif
