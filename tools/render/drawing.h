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

// Appends vertices to a path, merging those closer than a distance to the
// last kept one, and tracks the bounds of every vertex seen.
struct PathMaker {
    Path* path = nullptr;
    double merge2 = 0; // squared merge distance
    double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    bool any = false;
    double lastX = 0, lastY = 0; // last kept vertex
    double rawX = 0, rawY = 0;   // last vertex seen
    bool dropped = false;        // the last vertex seen was merged away

    void Start(Path& p, double merge) {
        path = &p;
        p.segments.clear();
        merge2 = merge * merge;
        any = false;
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
    void Move(double x, double y) {
        Bound(x, y);
        Push(Segment::kMove, x, y);
        lastX = rawX = x;
        lastY = rawY = y;
        dropped = false;
    }
    void Line(double x, double y) {
        Bound(x, y);
        rawX = x, rawY = y;
        double dx = x - lastX, dy = y - lastY;
        if (dx * dx + dy * dy < merge2) {
            dropped = true;
            return;
        }
        Push(Segment::kLine, x, y);
        lastX = x, lastY = y;
        dropped = false;
    }
    void Arc(const Segment& s) {
        Bound(s.cx - s.rx, s.cy - s.ry);
        Bound(s.cx + s.rx, s.cy + s.ry);
        path->segments.push_back(s);
        lastX = rawX = s.x;
        lastY = rawY = s.y;
        dropped = false;
    }
    // Ends an open run: a run merged down to its first vertex still shows as a dot.
    void EndRun() {
        if (path->segments.empty()) return;
        if (path->segments.back().kind == Segment::kMove ||
            (dropped && (rawX != lastX || rawY != lastY)))
            Push(Segment::kLine, rawX, rawY);
        dropped = false;
    }
    void Close() {
        if (path->segments.empty()) return;
        if (path->segments.back().kind == Segment::kMove) Push(Segment::kLine, rawX, rawY);
        Push(Segment::kClose, 0, 0);
        dropped = false;
    }
};

} // namespace render

#endif
