// Builds the drawing items of `mifkit render` from the reader's entities.
#include "render_scene.h"

#include "legacy.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace mifkit {
using namespace legacy;
namespace render {

namespace {

// kPi and kDeg convert MIF degrees to radians for cos and sin.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
// Point sizes become pixels at 96 pixels per 72 points, about 1.333.
constexpr double kPxPerPt = 96.0 / 72.0;
// Coordinates beyond this are refused: no map uses them, and the picture
// arithmetic would lose every digit of the data.
constexpr double kMaxCoord = 1e15;
// Picture coordinates are kept within this distance of the picture, so the
// back ends' fixed-point arithmetic never overflows.
constexpr double kGuard = 4e6;
// Texts smaller than this (font size in pixels) cannot be read and are left out.
constexpr double kMinTextPx = 3;

// The reader's getters such as GetType and GetDefinition are not const, so const entities and
// styles are cast through this to call them.
template <class T>
T* Mut(const T* p) {
    return const_cast<T*>(p);
}

// Rejects NaN, infinities and any magnitude above kMaxCoord.
bool Finite(double v) {
    return std::isfinite(v) && std::fabs(v) <= kMaxCoord;
}

// A MIF colour in host order (red in the low byte) as 0xRRGGBB.
Rgb FromHost(long color) {
    // Swaps the low and high bytes: 0x123456 becomes 0x563412, and 0x0000FF (red in host order)
    // becomes 0xFF0000.
    unsigned long c = static_cast<unsigned long>(color) & 0xFFFFFFul;
    return static_cast<Rgb>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

// The pattern or symbol number behind a name (the reader is given an empty
// settings file, so names are the file's numbers); -1 for anything else.
int Number(const char* name) {
    // A null name, an empty name or one with trailing characters ("12a") all give -1.
    if (name == nullptr) return -1;
    int n = -1;
    const char* end = name + std::strlen(name);
    auto r = std::from_chars(name, end, n);
    return r.ec == std::errc() && r.ptr == end ? n : -1;
}

// Widths 1 to 7 are pixels. Widths 11 to 2047 are tenths of a point plus 10: width 25 is 1.5 pt,
// which is 2 px, and nothing goes below 0.5 px. Any other width draws 1 px.
Pen MakePen(const char* pattern, short width, long color) {
    Pen pen;
    int n = Number(pattern);
    // The default Pen is invisible, so pattern 1 or a missing clause draws no outline.
    if (pattern == nullptr || n == 1) return pen; // no Pen clause, or hollow
    pen.visible = true;
    pen.color = FromHost(color);
    if (width >= 1 && width <= 7)
        pen.width = width;
    else if (width >= 11 && width <= 2047)
        pen.width = std::max(0.5, (width - 10) / 10.0 * kPxPerPt);
    else
        pen.width = 1;
    // kDots is indexed by pattern minus 3 (patterns 3 to 9) and kDashDots by pattern minus 10 (10
    // to 13). The entries are on/off pairs in units of the pen width.
    static const double kDots[7][2] = {{1, 2}, {2, 2}, {4, 3}, {6, 3}, {9, 4}, {12, 4}, {16, 5}};
    static const double kDashDots[4][6] = {
        {8, 3, 1, 3, 0, 0}, {12, 3, 1, 3, 0, 0}, {12, 3, 1, 3, 1, 3}, {16, 4, 2, 4, 0, 0}};
    // Round caps lengthen every dash by the width, so dashes are shortened by it.
    double unit = std::max(1.0, pen.width);
    // Each pair becomes a dash shortened by one unit and a gap lengthened by one. With width 2,
    // pattern 3's {1, 2} gives a dash of 0.01 and a gap of 6, which round caps turn into dots 2 px
    // wide.
    auto add = [&](double on, double off) {
        pen.dashes.push_back(std::max(0.01, (on - 1) * unit));
        pen.dashes.push_back((off + 1) * unit);
    };
    if (n >= 3 && n <= 9) {
        add(kDots[n - 3][0], kDots[n - 3][1]);
    } else if (n >= 10 && n <= 13) {
        // The loop stops at the first zero on-length, so rows 0, 1 and 3 give two pairs and row 2
        // gives three.
        for (int i = 0; i < 6 && kDashDots[n - 10][i] > 0; i += 2)
            add(kDashDots[n - 10][i], kDashDots[n - 10][i + 1]);
    }
    return pen;
}

// Patterns 3 to 8 map in order to the six hatches, and only those record a back colour. Every
// other number except 1 fills with the fore colour and leaves the hatch at Brush's default.
Brush MakeBrush(const char* pattern, long fore, long back) {
    Brush brush;
    int n = Number(pattern);
    if (pattern == nullptr || n == 1) return brush; // no Brush clause, or no fill
    brush.visible = true;
    brush.fore = FromHost(fore);
    static const Hatch kHatches[] = {Hatch::kHorizontal, Hatch::kVertical, Hatch::kFalling,
                                     Hatch::kRising,     Hatch::kGrid,     Hatch::kCross};
    if (n >= 3 && n <= 8) {
        brush.hatch = kHatches[n - 3];
        // The interface reports 0 for a Brush written without a back colour,
        // so black gaps cannot be told from transparent ones: 0 leaves them open.
        brush.hasBack = back != 0;
        brush.back = FromHost(back);
    }
    return brush;
}

} // namespace

// Example with margin true, extents 0..100 by 0..50 and no size given: m is 3, so w is 106 and h
// is 56. width becomes 1024, scale is 1024/106 ≈ 9.660, and height becomes ceil(540.98) = 541,
// which leaves a padY of about 0.001.
bool MakeView(double minX, double minY, double maxX, double maxY, bool margin, int width,
              int height, View& view, std::string& why) {
    double w = maxX - minX, h = maxY - minY;
    // The negated test also catches NaN, and an inverted window gives a negative span.
    if (!(w >= 0 && h >= 0) || !std::isfinite(w) || !std::isfinite(h)) {
        why = "the extents are not usable";
        return false;
    }
    if (w == 0 && h == 0) {
        why = "the data has zero-size extents (a single point); give --bbox";
        return false;
    }
    // A flat data set (one line along an axis) gets a square window.
    if (w == 0) {
        // Example: a vertical line at x = 5 from y = 0 to 10 gets x from 0 to 10.
        minX -= h / 2;
        maxX += h / 2;
        w = h;
    } else if (h == 0) {
        minY -= w / 2;
        maxY += w / 2;
        h = w;
    }
    if (margin) {
        // The margin is 3 % of the longer side, added on every side.
        double m = std::max(w, h) * 0.03;
        minX -= m, maxX += m, minY -= m, maxY += m;
        w += 2 * m, h += 2 * m;
    }
    constexpr int kMaxSide = 32767; // the raster library's limit
    if (width == 0 && height == 0) width = 1024;
    double scale;
    // With both sides fixed, the smaller ratio makes the whole window fit, and the other axis is
    // padded below.
    if (width > 0 && height > 0) {
        scale = std::min(width / w, height / h);
    } else if (width > 0) {
        scale = width / w;
        // The -1e-9 keeps a product such as 512.0000000001 from rounding up to 513. After the
        // clamp to 1..32767, the scale is lowered if the clamp cut that side.
        double other = std::ceil(h * scale - 1e-9);
        height = static_cast<int>(std::clamp(other, 1.0, double(kMaxSide)));
        scale = std::min(scale, height / h);
    } else {
        scale = height / h;
        double other = std::ceil(w * scale - 1e-9);
        width = static_cast<int>(std::clamp(other, 1.0, double(kMaxSide)));
        scale = std::min(scale, width / w);
    }
    // Huge extents can make the scale underflow toward 0 and tiny ones can make it overflow, so
    // both scale and its inverse must be finite.
    if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(1 / scale)) {
        why = "the extents are too large or too small to draw";
        return false;
    }
    // Centre the window in the picture when the aspect ratios differ.
    double padX = (width / scale - w) / 2, padY = (height / scale - h) / 2;
    view.minX = minX - padX;
    view.maxX = maxX + padX;
    view.minY = minY - padY;
    view.maxY = maxY + padY;
    view.width = width;
    view.height = height;
    view.scale = scale;
    return true;
}

// --- extents --------------------------------------------------------------------

namespace {

// Grows the Extents point by point. A point that is not finite is skipped and clears ok, but the
// other points of the entity are still added.
struct ExtentAdder {
    Extents& e;
    bool ok = true;
    void Add(double x, double y) {
        if (!Finite(x) || !Finite(y)) {
            ok = false;
            return;
        }
        if (!e.any) {
            e.minX = e.maxX = x;
            e.minY = e.maxY = y;
            e.any = true;
            return;
        }
        e.minX = std::min(e.minX, x);
        e.maxX = std::max(e.maxX, x);
        e.minY = std::min(e.minY, y);
        e.maxY = std::max(e.maxY, y);
    }
    void Add(const CFgnPt* pt) {
        if (pt == nullptr) return;
        TFgnFmtErr err = FgnErrNone;
        // Errors from the getters are not checked; a null point was already skipped.
        Add(pt->GetX(err), pt->GetY(err));
    }
    void Add(const std::list<const CFgnPt*>* pts) {
        if (pts == nullptr) return;
        for (const CFgnPt* pt : *pts) Add(pt);
    }
    // Adds the bounding box of the full ellipse, whatever the start and end angles, so an arc's
    // extents can be larger than what is drawn. Negative radii count by their absolute value.
    void AddArc(const CFgnPt* center, double rx, double ry) {
        if (center == nullptr) return;
        TFgnFmtErr err = FgnErrNone;
        double x = center->GetX(err), y = center->GetY(err);
        if (!Finite(rx) || !Finite(ry)) ok = false;
        Add(x - std::fabs(rx), y - std::fabs(ry));
        Add(x + std::fabs(rx), y + std::fabs(ry));
    }
    void Add(const std::list<const CFgnGeom*>* geometry) {
        if (geometry == nullptr) return;
        TFgnFmtErr err = FgnErrNone;
        for (const CFgnGeom* geom : *geometry) {
            if (auto pts = dynamic_cast<const CFgnGeomPts*>(geom)) {
                Add(pts->GetPts(err));
            } else if (auto arc = dynamic_cast<const CFgnGeomArc*>(geom)) {
                double s = 0, t = 0, rx = 0, ry = 0;
                TFgnBool ccw = FgnTrue;
                // Only the radii are used here; the start and end angles and the direction are
                // ignored.
                Mut(arc)->GetDefinition(s, t, rx, ry, ccw);
                AddArc(arc->GetCenterPt(err), rx, ry);
            }
        }
    }
};

} // namespace

// Returns false when any coordinate of the entity was not finite or beyond 1e15; the finite ones
// are still added to extents. Unknown entities add nothing and return true.
bool AddExtents(const CFgnEntity& entity, Extents& extents) {
    ExtentAdder a{extents};
    TFgnFmtErr err = FgnErrNone;
    switch (Mut(&entity)->GetType(err)) {
    case FgnEntityPnt:
        if (auto p = dynamic_cast<const CFgnPnt*>(&entity)) a.Add(p->GetPt(err));
        break;
    case FgnEntityMPnt:
        if (auto p = dynamic_cast<const CFgnMPnt*>(&entity)) a.Add(p->GetPts(err));
        break;
    case FgnEntityLine:
        if (auto l = dynamic_cast<const CFgnLine*>(&entity)) {
            a.Add(l->GetStartPt(err));
            a.Add(l->GetEndPt(err));
        }
        break;
    case FgnEntityPline:
        if (auto p = dynamic_cast<const CFgnPline*>(&entity)) a.Add(p->GetPts(err));
        break;
    case FgnEntityCPline:
        if (auto p = dynamic_cast<const CFgnCPline*>(&entity)) a.Add(p->GetGeometry(err));
        break;
    case FgnEntityPly:
        if (auto p = dynamic_cast<const CFgnPly*>(&entity)) a.Add(p->GetPts(err));
        break;
    case FgnEntityCPly:
        if (auto p = dynamic_cast<const CFgnCPly*>(&entity)) a.Add(p->GetGeometry(err));
        break;
    case FgnEntityArc:
        if (auto arc = dynamic_cast<const CFgnArc*>(&entity)) {
            double s = 0, t = 0, rx = 0, ry = 0;
            TFgnBool ccw = FgnTrue;
            Mut(arc)->GetDefinition(s, t, rx, ry, ccw);
            a.AddArc(arc->GetCenterPt(err), rx, ry);
        }
        break;
    case FgnEntityText:
        if (auto t = dynamic_cast<const CFgnText*>(&entity)) {
            const CFgnPt* pt = t->GetPt(err);
            a.Add(pt);
            double size = 0, angle = 0, spacing = 0;
            long fore = 0, back = 0;
            TFgnBool b = FgnFalse, i = FgnFalse, u = FgnFalse;
            TFgnJustification j = FgnJustLeft;
            // For a text, a point 1.5 character heights above the anchor is added too. This
            // matches the line box TextLines uses for a one-line text, but the text's width is not
            // counted.
            if (pt != nullptr && t->GetStyle(err) != nullptr &&
                Mut(t->GetStyle(err))
                        ->GetDefinition(size, fore, back, b, i, u, j, angle, spacing) ==
                    FgnErrNone &&
                Finite(size))
                a.Add(pt->GetX(err), pt->GetY(err) + 1.5 * size);
        }
        break;
    case FgnEntityMText:
        if (auto t = dynamic_cast<const CFgnMText*>(&entity)) {
            a.Add(t->GetMinPt(err));
            a.Add(t->GetMaxPt(err));
        }
        break;
    case FgnEntityBlkInst:
        // A block instance contributes only its insertion point.
        if (auto b = dynamic_cast<const CFgnBlkInst*>(&entity)) a.Add(b->GetPt(err));
        break;
    case FgnEntityUnknown:
        break;
    }
    return a.ok;
}

// Estimates the scale MakeView would choose with its margin, for the same spans and sizes, without
// widening a flat axis, so a zero span gives infinity on that axis. A side left at 0 is limited by
// the 32767-pixel cap, as MakeView's clamp does.
double ScaleBound(double w, double h, int width, int height) {
    constexpr double kMaxSide = 32767;
    double m = std::max(w, h) * 0.03;
    double w2 = w + 2 * m, h2 = h + 2 * m;
    auto ratio = [](double px, double span) {
        return span > 0 ? px / span : std::numeric_limits<double>::infinity();
    };
    if (width == 0 && height == 0) width = 1024;
    if (width > 0 && height > 0) return std::min(ratio(width, w2), ratio(height, h2));
    if (width > 0) return std::min(ratio(width, w2), ratio(kMaxSide, h2));
    return std::min(ratio(height, h2), ratio(kMaxSide, w2));
}

// --- paths --------------------------------------------------------------------------

namespace {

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

    // Start does not reset the last vertex, so every run must begin with Move before Line is
    // called.
    void Start(Path& p, double merge) {
        path = &p;
        p.segments.clear();
        // Squared, so the test in Line needs no square root.
        merge2 = merge * merge;
        any = false;
    }
    // The bounds take in every vertex seen, merged ones included, so later culling covers the true
    // shape.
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
        // Example with merge 0.5 (merge2 0.25): a vertex 0.3 across and 0.3 up from the last kept
        // one is at distance² 0.18, so it is dropped.
        if (dx * dx + dy * dy < merge2) {
            dropped = true;
            return;
        }
        Push(Segment::kLine, x, y);
        lastX = x, lastY = y;
        dropped = false;
    }
    // Arcs are never merged. Their bounds are the full ellipse box, and their end point becomes
    // the last kept vertex.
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
        // Two cases need a closing line. A run reduced to its Move gets a line to its last seen
        // vertex, so Move(0,0) then Line(0.1,0) at merge 0.5 still draws a short stroke. A run
        // whose final vertices were merged away gets its true end point back.
        if (path->segments.empty()) return;
        if (path->segments.back().kind == Segment::kMove ||
            (dropped && (rawX != lastX || rawY != lastY)))
            Push(Segment::kLine, rawX, rawY);
        dropped = false;
    }
    void Close() {
        if (path->segments.empty()) return;
        // A ring reduced to a Move gets a line first, so the closed path is not empty.
        if (path->segments.back().kind == Segment::kMove) Push(Segment::kLine, rawX, rawY);
        Push(Segment::kClose, 0, 0);
        dropped = false;
    }
};

} // namespace

// --- the builder ------------------------------------------------------------------

struct SceneBuilder::Impl {
    // Maps map coordinates to frame units (see Fr). Items go to sink; path and maker are reused
    // for each entity, and bad marks an entity with an unusable coordinate.
    Frame frame;
    ItemSink& sink;
    Utf8Text utf8;
    Path path; // reused, so its storage is allocated once
    PathMaker maker;
    double merge = 0;
    bool bad = false;

    Impl(const Frame& f, ItemSink& s, const char* charset) : frame(f), sink(s), utf8(charset) {}

    // The merge distance is read here, so SetMerge takes effect at the next Add.
    void Begin() {
        maker.Start(path, merge);
        path.pen = Pen();
        path.brush = Brush();
        path.evenOdd = false;
    }
    // Map to frame; false (and the object marked bad) for a coordinate that
    // is not a finite number.
    bool Fr(double x, double y, double& u, double& v) {
        if (!Finite(x) || !Finite(y)) {
            bad = true;
            return false;
        }
        // Frame y grows downward. With origin (100, 200) and scale 2, the map point (110, 190)
        // becomes (20, 20).
        u = (x - frame.originX) * frame.scale;
        v = (frame.originY - y) * frame.scale;
        return true;
    }
    // An elliptical arc in map terms (degrees, counter-clockwise unless ccw
    // is false), appended to the current run or starting a new one.
    void Arc(double cx, double cy, double rx, double ry, double start, double end, bool ccw,
             bool startRun) {
        double ucx, ucy;
        if (!Fr(cx, cy, ucx, ucy) || !Finite(rx) || !Finite(ry) || !Finite(start) || !Finite(end)) {
            bad = true;
            return;
        }
        double urx = std::fabs(rx) * frame.scale, ury = std::fabs(ry) * frame.scale;
        // The sweep is made positive in the chosen direction. Counter-clockwise from 350 to 10
        // becomes 350 to 370, a 20° sweep; clockwise from 10 to 350 becomes 370 down to 350.
        if (ccw && start > end) end += 360;
        if (!ccw && start < end) start += 360;
        double a0 = start * kDeg, a1 = end * kDeg;
        auto at = [&](double a, double& x, double& y) {
            x = ucx + urx * std::cos(a);
            // Sine is subtracted because frame y points down, so counter-clockwise on the map
            // stays counter-clockwise on screen.
            y = ucy - ury * std::sin(a);
        };
        double x, y;
        at(a0, x, y);
        // A new run starts at the arc's first point. Otherwise the current run is joined to it
        // with a line, as RoundRect needs for its straight sides.
        if (startRun)
            maker.Move(x, y);
        else
            maker.Line(x, y);
        if (urx < merge && ury < merge) { // smaller than what is merged: its end is enough
            at(a1, x, y);
            maker.Line(x, y);
            return;
        }
        // Each piece spans at most 90°: a 200° sweep gives ceil(2.22) = 3 pieces. The -1e-9 keeps
        // an exact 90° at one piece, and a zero sweep still gives one piece.
        int pieces =
            std::max(1, static_cast<int>(std::ceil(std::fabs(a1 - a0) / (kPi / 2) - 1e-9)));
        for (int i = 1; i <= pieces; ++i) {
            double b0 = a0 + (a1 - a0) * (i - 1) / pieces, b1 = a0 + (a1 - a0) * i / pieces;
            at(b1, x, y);
            Segment s{Segment::kArc};
            s.x = x, s.y = y, s.cx = ucx, s.cy = ucy, s.rx = urx, s.ry = ury, s.a0 = b0, s.a1 = b1;
            maker.Arc(s);
        }
    }
    void Points(const std::list<const CFgnPt*>* pts, bool ring) {
        if (pts == nullptr || pts->empty()) return;
        TFgnFmtErr err = FgnErrNone;
        bool first = true;
        for (const CFgnPt* pt : *pts) {
            double x, y;
            // An unusable point leaves the run unfinished, but bad is set, so Emit drops the whole
            // object.
            if (!Fr(pt->GetX(err), pt->GetY(err), x, y)) return;
            if (first)
                maker.Move(x, y);
            else
                maker.Line(x, y);
            first = false;
        }
        if (ring)
            maker.Close();
        else
            maker.EndRun();
    }
    // Each points part and each arc becomes a run of its own. For regions each run is closed into
    // a ring, and the even-odd fill turns inner rings into holes.
    void Geometry(const std::list<const CFgnGeom*>* geometry, bool rings) {
        if (geometry == nullptr) return;
        TFgnFmtErr err = FgnErrNone;
        for (const CFgnGeom* geom : *geometry) {
            if (auto pts = dynamic_cast<const CFgnGeomPts*>(geom)) {
                Points(pts->GetPts(err), rings);
            } else if (auto arc = dynamic_cast<const CFgnGeomArc*>(geom)) {
                const CFgnPt* c = arc->GetCenterPt(err);
                if (c == nullptr) continue;
                double s = 0, t = 0, rx = 0, ry = 0;
                TFgnBool ccw = FgnTrue;
                Mut(arc)->GetDefinition(s, t, rx, ry, ccw);
                Arc(c->GetX(err), c->GetY(err), rx, ry, s, t, ccw != FgnFalse, true);
                if (rings)
                    maker.Close();
                else
                    maker.EndRun();
            }
        }
    }
    // Returns false without drawing when any coordinate was bad, when nothing was built, or when
    // neither pen nor brush is visible.
    bool Emit() {
        if (bad || path.segments.empty()) return false;
        if (!path.pen.visible && !path.brush.visible) return false;
        sink.AddPath(path);
        return true;
    }
    void LineStyle(const CFgnStyleLine* style) {
        if (style == nullptr) return;
        TFgnFmtErr err = FgnErrNone;
        long color = 0;
        short width = 0;
        Mut(style)->GetDefinition(color, width);
        path.pen = MakePen(style->GetLinePattern(err), width, color);
    }
    void RegionStyle(const CFgnStylePly* style) {
        // Even-odd is set before the null check, so a region without style still gets it, though
        // its invisible pen and brush make Emit draw nothing.
        path.evenOdd = true;
        if (style == nullptr) return;
        TFgnFmtErr err = FgnErrNone;
        long line = 0, fore = 0, back = 0;
        short width = 0;
        Mut(style)->GetDefinition(line, fore, back, width);
        path.pen = MakePen(style->GetLinePattern(err), width, line);
        path.brush = MakeBrush(style->GetFillPattern(err), fore, back);
    }
    void Symbol(const CFgnPt* pt, const CFgnStylePnt* style);
    void RoundRect(const CFgnPly& ply, double radius);
    void TextLines(const char* text, double ox, double oy, double left, double right, double top,
                   double size, const CFgnStyleText* style, bool boxed);
};

// A missing Symbol clause gives shape 34 in black at size 6. Shape 31 draws nothing, and a size of
// 0 or less becomes 12. The radius is half the size in pixels, capped at 500, so size 12 gives 8
// px.
void SceneBuilder::Impl::Symbol(const CFgnPt* pt, const CFgnStylePnt* style) {
    if (pt == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    Marker m;
    if (!Fr(pt->GetX(err), pt->GetY(err), m.x, m.y)) return;
    long color = 0;
    double rotation = 0;
    short size = 0;
    const char* name =
        style != nullptr ? style->GetDefinition(color, rotation, size, err) : nullptr;
    m.shape = Number(name);
    if (name == nullptr) { // no Symbol clause: a small black dot
        m.shape = 34;
        color = 0;
        size = 6;
    }
    if (m.shape == 31) return; // the blank symbol
    if (size <= 0) size = 12;
    m.rotation = std::isfinite(rotation) ? rotation : 0;
    m.radius = std::min(size * kPxPerPt / 2, 500.0);
    m.color = FromHost(color);
    sink.AddMarker(m);
}

// Draws the points' bounding box with rounded corners. The radius is capped at half the shorter
// side, and the path runs counter-clockwise on the map from the bottom edge. Each Arc call with
// startRun false joins the previous corner with a straight side.
void SceneBuilder::Impl::RoundRect(const CFgnPly& ply, double radius) {
    TFgnFmtErr err = FgnErrNone;
    const std::list<const CFgnPt*>* pts = ply.GetPts(err);
    if (pts == nullptr || pts->empty()) return;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool first = true;
    for (const CFgnPt* pt : *pts) {
        double x = pt->GetX(err), y = pt->GetY(err);
        if (!Finite(x) || !Finite(y)) {
            bad = true;
            return;
        }
        if (first) {
            x0 = x1 = x, y0 = y1 = y;
            first = false;
        }
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    double r = std::min({std::fabs(radius), (x1 - x0) / 2, (y1 - y0) / 2});
    double u, v;
    if (!Fr(x0 + r, y0, u, v)) return;
    maker.Move(u, v);
    Arc(x1 - r, y0 + r, r, r, 270, 360, true, false);
    Arc(x1 - r, y1 - r, r, r, 0, 90, true, false);
    Arc(x0 + r, y1 - r, r, r, 90, 180, true, false);
    Arc(x0 + r, y0 + r, r, r, 180, 270, true, false);
    maker.Close();
    Emit();
}

// Lays out the lines of a text. (ox, oy) is the map point the text turns
// around; left, right and top bound the text box in its unturned frame
// (relative to the origin), size is the character height in map units.
void SceneBuilder::Impl::TextLines(const char* text, double ox, double oy, double left,
                                   double right, double top, double size,
                                   const CFgnStyleText* style, bool boxed) {
    if (text == nullptr || style == nullptr) return;
    if (!Finite(ox) || !Finite(oy) || !Finite(size) || !Finite(left) || !Finite(right) ||
        !Finite(top)) {
        bad = true;
        return;
    }
    // A zero, negative or NaN character height draws nothing and is not bad.
    if (!(size > 0)) return;
    TFgnFmtErr err = FgnErrNone;
    double fsize = 0, angle = 0, spacing = 1;
    long fore = 0, back = 0;
    TFgnBool bold = FgnFalse, italic = FgnFalse, underline = FgnFalse;
    TFgnJustification just = FgnJustLeft;
    Mut(style)->GetDefinition(fsize, fore, back, bold, italic, underline, just, angle, spacing);
    if (!std::isfinite(angle)) angle = 0;
    // A line spacing below 1 (or not finite) is raised to 1, so lines never overlap.
    if (!std::isfinite(spacing) || spacing < 1) spacing = 1;
    Text t;
    t.size = size * frame.scale;
    t.angle = angle;
    t.color = FromHost(fore);
    const char* font = style->GetFont(err);
    t.font = font != nullptr ? utf8(font) : std::string();
    t.bold = bold == FgnTrue;
    t.italic = italic == FgnTrue;
    t.underline = underline == FgnTrue;
    // The interface does not say whether the Font clause had a back colour
    // (0 is reported when it had none): any other back colour draws a halo.
    t.halo = back != 0;
    t.haloColor = FromHost(back);
    int j = static_cast<int>(just);
    double x = left;
    t.anchor = Anchor::kStart;
    // Justification values 1 and 8 to 10 anchor the middle of the box and 2 and 11 to 16 anchor
    // its end; all others anchor its start.
    if (j == 1 || (j >= 8 && j <= 10)) {
        t.anchor = Anchor::kMiddle;
        x = (left + right) / 2;
    } else if (j == 2 || (j >= 11 && j <= 16)) {
        t.anchor = Anchor::kEnd;
        x = right;
    }
    if (!boxed) x = 0; // a one-line text hangs on its anchor point
    double ca = std::cos(angle * kDeg), sa = std::sin(angle * kDeg);
    double pitch = 1.5 * size * spacing;
    const char* line = text;
    for (int i = 0;; ++i) {
        const char* end = std::strchr(line, '\n');
        size_t len = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
        // The baseline sits a little above the bottom of the line's 1.5-size box.
        double y = top - i * pitch - 1.15 * size;
        std::string raw(line, len);
        // Control bytes, including tab and carriage return, become spaces before conversion to
        // UTF-8.
        for (char& c : raw)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        // Rotates (x, y) by the text angle about the origin point before mapping. Empty lines are
        // skipped but still take their place in the pitch.
        if (!raw.empty() && Fr(ox + x * ca - y * sa, oy + x * sa + y * ca, t.x, t.y)) {
            t.utf8 = utf8(raw.c_str());
            sink.AddText(t);
        }
        if (end == nullptr) break;
        line = end + 1;
    }
}

// Impl is allocated here and owned through m_p until the destructor deletes it.
SceneBuilder::SceneBuilder(const Frame& frame, ItemSink& sink, const char* charset)
    : m_p(new Impl(frame, sink, charset)) {}

SceneBuilder::~SceneBuilder() {
    delete m_p;
}

void SceneBuilder::SetMerge(double distance) {
    m_p->merge = distance;
}

// bad is cleared for each entity. The result is false when any coordinate was unusable; the rest
// of such an entity may still have been drawn, as markers are emitted one by one.
bool SceneBuilder::Add(const CFgnEntity& entity) {
    Impl& b = *m_p;
    b.bad = false;
    b.Begin();
    TFgnFmtErr err = FgnErrNone;
    switch (Mut(&entity)->GetType(err)) {
    case FgnEntityPnt:
        if (auto p = dynamic_cast<const CFgnPnt*>(&entity))
            b.Symbol(p->GetPt(err), p->GetStyle(err));
        break;
    case FgnEntityMPnt:
        if (auto p = dynamic_cast<const CFgnMPnt*>(&entity))
            if (const std::list<const CFgnPt*>* pts = p->GetPts(err))
                for (const CFgnPt* pt : *pts) b.Symbol(pt, p->GetStyle(err));
        break;
    case FgnEntityLine:
        if (auto l = dynamic_cast<const CFgnLine*>(&entity)) {
            b.LineStyle(l->GetStyle(err));
            const CFgnPt* s = l->GetStartPt(err);
            const CFgnPt* e = l->GetEndPt(err);
            double x, y;
            if (s != nullptr && e != nullptr && b.Fr(s->GetX(err), s->GetY(err), x, y)) {
                b.maker.Move(x, y);
                // When the end point is unusable, bad is set and Emit below draws nothing.
                if (b.Fr(e->GetX(err), e->GetY(err), x, y)) b.maker.Line(x, y);
                b.maker.EndRun();
            }
            b.Emit();
        }
        break;
    case FgnEntityPline:
        if (auto p = dynamic_cast<const CFgnPline*>(&entity)) {
            b.LineStyle(p->GetStyle(err));
            b.Points(p->GetPts(err), false);
            b.Emit();
        }
        break;
    case FgnEntityCPline:
        if (auto p = dynamic_cast<const CFgnCPline*>(&entity)) {
            b.LineStyle(p->GetStyle(err));
            b.Geometry(p->GetGeometry(err), false);
            b.Emit();
        }
        break;
    case FgnEntityPly:
        if (auto p = dynamic_cast<const CFgnPly*>(&entity)) {
            b.RegionStyle(p->GetStyle(err));
            double radius = p->GetRadius(err);
            // A positive finite radius marks a rounded rectangle. RoundRect emits the path itself.
            if (radius > 0 && std::isfinite(radius)) {
                b.RoundRect(*p, radius);
            } else {
                b.Points(p->GetPts(err), true);
                b.Emit();
            }
        }
        break;
    case FgnEntityCPly:
        if (auto p = dynamic_cast<const CFgnCPly*>(&entity)) {
            b.RegionStyle(p->GetStyle(err));
            b.Geometry(p->GetGeometry(err), true);
            b.Emit();
        }
        break;
    case FgnEntityArc:
        if (auto a = dynamic_cast<const CFgnArc*>(&entity)) {
            b.LineStyle(a->GetStyle(err));
            const CFgnPt* c = a->GetCenterPt(err);
            double s = 0, t = 0, rx = 0, ry = 0;
            TFgnBool ccw = FgnTrue;
            Mut(a)->GetDefinition(s, t, rx, ry, ccw);
            if (c != nullptr) {
                b.Arc(c->GetX(err), c->GetY(err), rx, ry, s, t, ccw != FgnFalse, true);
                b.maker.EndRun();
            }
            b.Emit();
        }
        break;
    case FgnEntityText:
        if (auto t = dynamic_cast<const CFgnText*>(&entity)) {
            const CFgnPt* pt = t->GetPt(err);
            const CFgnStyleText* style = t->GetStyle(err);
            if (pt != nullptr && style != nullptr) {
                double size = 0, angle = 0, spacing = 0;
                long fore = 0, back = 0;
                TFgnBool bo = FgnFalse, it = FgnFalse, un = FgnFalse;
                TFgnJustification j = FgnJustLeft;
                Mut(style)->GetDefinition(size, fore, back, bo, it, un, j, angle, spacing);
                // A one-line text: the box has zero width, and its top is 1.5 character heights
                // above the anchor, with the character height taken from the style in map units.
                b.TextLines(t->GetText(err), pt->GetX(err), pt->GetY(err), 0, 0, 1.5 * size, size,
                            style, false);
            }
        }
        break;
    case FgnEntityMText:
        if (auto t = dynamic_cast<const CFgnMText*>(&entity)) {
            const CFgnPt* p1 = t->GetMinPt(err);
            const CFgnPt* p2 = t->GetMaxPt(err);
            const CFgnStyleText* style = t->GetStyle(err);
            if (p1 != nullptr && p2 != nullptr && style != nullptr) {
                double x0 = std::min(p1->GetX(err), p2->GetX(err));
                double x1 = std::max(p1->GetX(err), p2->GetX(err));
                double y0 = std::min(p1->GetY(err), p2->GetY(err));
                double y1 = std::max(p1->GetY(err), p2->GetY(err));
                double size = 0, angle = 0, spacing = 0;
                long fore = 0, back = 0;
                TFgnBool bo = FgnFalse, it = FgnFalse, un = FgnFalse;
                TFgnJustification j = FgnJustLeft;
                Mut(style)->GetDefinition(size, fore, back, bo, it, un, j, angle, spacing);
                // A boxed text turns about the box's lower-left corner; its top is the box height
                // and its right edge the box width.
                b.TextLines(t->GetText(err), x0, y0, 0, x1 - x0, y1 - y0, size, style, true);
            }
        }
        break;
    case FgnEntityBlkInst:
        if (auto bi = dynamic_cast<const CFgnBlkInst*>(&entity)) {
            const CFgnPt* pt = bi->GetPt(err);
            Marker m;
            if (pt != nullptr && b.Fr(pt->GetX(err), pt->GetY(err), m.x, m.y)) {
                long color = 0;
                if (const CFgnStyleBlk* s = bi->GetStyle(err)) Mut(s)->GetDefinition(color);
                m.color = FromHost(color);
                // Block instances become a fixed 4-point marker in the block's colour, with the
                // Marker's default shape.
                m.radius = 4 * kPxPerPt;
                b.sink.AddMarker(m);
            }
        }
        break;
    case FgnEntityUnknown:
        break;
    }
    return !b.bad;
}

// --- fitting into the picture -------------------------------------------------------

Fitter::Fitter(const View& view, double scale, double offsetX, double offsetY, Sink& out)
    : m_View(view), m_dScale(scale), m_dOffX(offsetX), m_dOffY(offsetY), m_Out(out) {}

namespace {

// True when the box lies entirely beyond the picture, with margin added on every side.
bool Outside(const View& view, double x0, double y0, double x1, double y1, double margin) {
    return x1 < -margin || y1 < -margin || x0 > view.width + margin || y0 > view.height + margin;
}

} // namespace

// Maps frame units to pixels, merges vertices closer than 0.5 px, and clamps each vertex to within
// kGuard of the picture. Paths whose bounds, widened by the pen, miss the picture are dropped.
void Fitter::AddPath(const Path& in) {
    PathMaker maker;
    maker.Start(m_Path, 0.5);
    m_Path.pen = in.pen;
    m_Path.brush = in.brush;
    m_Path.evenOdd = in.evenOdd;
    auto X = [&](double u) {
        return std::clamp(u * m_dScale + m_dOffX, -kGuard, m_View.width + kGuard);
    };
    auto Y = [&](double v) {
        return std::clamp(v * m_dScale + m_dOffY, -kGuard, m_View.height + kGuard);
    };
    // Tracks an open run so that each one is ended before the next Move and at the end.
    bool open = false; // a run without its close is pending
    for (const Segment& s : in.segments) {
        switch (s.kind) {
        case Segment::kMove:
            if (open) maker.EndRun();
            maker.Move(X(s.x), Y(s.y));
            open = true;
            break;
        case Segment::kLine:
            maker.Line(X(s.x), Y(s.y));
            break;
        case Segment::kArc: {
            Segment a = s;
            a.x = X(s.x), a.y = Y(s.y);
            // The centre is not clamped, so that a far-away centre can be caught just below.
            a.cx = s.cx * m_dScale + m_dOffX, a.cy = s.cy * m_dScale + m_dOffY;
            a.rx = s.rx * m_dScale, a.ry = s.ry * m_dScale;
            // Arcs with both radii under a quarter pixel, or too far away for the back ends,
            // become straight lines to their end point.
            if (a.rx < 0.25 && a.ry < 0.25)
                maker.Line(a.x, a.y); // smaller than a pixel: its end is enough
            else if (std::fabs(a.cx) > kGuard || std::fabs(a.cy) > kGuard || a.rx > kGuard ||
                     a.ry > kGuard)
                maker.Line(a.x, a.y); // far beyond the picture
            else
                maker.Arc(a);
            break;
        }
        case Segment::kClose:
            maker.Close();
            open = false;
            break;
        }
    }
    if (open) maker.EndRun();
    if (!maker.any || m_Path.segments.empty()) return;
    // The culling margin is the pen width plus 1 px, so a thick outline just outside the picture
    // still counts.
    double m = (m_Path.pen.visible ? m_Path.pen.width : 0) + 1;
    if (Outside(m_View, maker.bx0, maker.by0, maker.bx1, maker.by1, m)) return;
    m_Out.DrawPath(m_Path);
}

// Shapes 38 to 43 are outlined versions of 32 to 37, stroked with a pen of r/5 (at least 1 px).
// For example, 40 draws the outline of shape 34's circle. All other shapes are filled.
void Fitter::AddMarker(const Marker& mk) {
    double cx = mk.x * m_dScale + m_dOffX, cy = mk.y * m_dScale + m_dOffY;
    double r = mk.radius;
    if (Outside(m_View, cx, cy, cx, cy, r + 2)) return;
    m_Path.segments.clear();
    bool hollow = mk.shape >= 38 && mk.shape <= 43;
    int base = hollow ? mk.shape - 6 : mk.shape;
    m_Path.pen = Pen();
    m_Path.brush = Brush();
    m_Path.evenOdd = false;
    if (hollow) {
        m_Path.pen.visible = true;
        m_Path.pen.color = mk.color;
        m_Path.pen.width = std::max(1.0, r / 5);
    } else {
        m_Path.brush.visible = true;
        m_Path.brush.fore = mk.color;
    }
    // Polygon corners as (angle in degrees, radius factor).
    std::pair<double, double> corners[10];
    int n = 0;
    switch (base) {
    case 32:
        // The square's corners lie at radius √2·0.8, so its half side is 0.8 r.
        for (int i = 0; i < 4; ++i) corners[n++] = {45 + 90 * i, std::sqrt(2.0) * 0.8};
        break;
    case 33:
        for (int i = 0; i < 4; ++i) corners[n++] = {90 * i, 1};
        break;
    case 35:
        // The star has ten corners alternating between radius 1 and 0.4, the first pointing up.
        for (int i = 0; i < 10; ++i) corners[n++] = {90 + 36 * i, i % 2 == 0 ? 1 : 0.4};
        break;
    case 36:
        for (int i = 0; i < 3; ++i) corners[n++] = {90 + 120 * i, 1};
        break;
    case 37:
        // Shape 37 starts at 270°, which is below the centre on screen because y is subtracted, so
        // the triangle points down.
        for (int i = 0; i < 3; ++i) corners[n++] = {270 + 120 * i, 1};
        break;
    default: // 34, and every other shape, font and bitmap symbol: a circle
        break;
    }
    auto push = [&](Segment::Kind kind, double x, double y) {
        Segment s{kind};
        s.x = x, s.y = y;
        m_Path.segments.push_back(s);
    };
    // The circle is four quarter arcs starting at angle 0; rotation does not change it.
    if (n == 0) {
        push(Segment::kMove, cx + r, cy);
        for (int i = 1; i <= 4; ++i) {
            Segment s{Segment::kArc};
            s.a0 = (i - 1) * kPi / 2, s.a1 = i * kPi / 2;
            s.cx = cx, s.cy = cy, s.rx = r, s.ry = r;
            s.x = cx + r * std::cos(s.a1), s.y = cy - r * std::sin(s.a1);
            m_Path.segments.push_back(s);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            double a = (corners[i].first + mk.rotation) * kDeg;
            push(i == 0 ? Segment::kMove : Segment::kLine, cx + r * corners[i].second * std::cos(a),
                 cy - r * corners[i].second * std::sin(a));
        }
    }
    push(Segment::kClose, 0, 0);
    m_Out.DrawPath(m_Path);
}

void Fitter::AddText(const Text& in) {
    double size = in.size * m_dScale;
    // The negated test also drops NaN sizes.
    if (!(size >= kMinTextPx)) return;
    double x = in.x * m_dScale + m_dOffX, y = in.y * m_dScale + m_dOffY;
    // Cull by a generous circle around the anchor.
    double reach = size * (0.7 * static_cast<double>(in.utf8.size()) + 2);
    if (Outside(m_View, x, y, x, y, reach)) return;
    Text t = in;
    t.size = size;
    // The halo width is 6 % of the pixel size, kept between 1 and 3 px. It is not recorded by
    // Recorder, so it is set here.
    t.haloWidth = std::clamp(size * 0.06, 1.0, 3.0);
    t.x = x;
    t.y = y;
    m_Out.DrawText(t);
}

// --- recording ------------------------------------------------------------------------

namespace {

// Recorded data is kept in 1 MiB chunks, so growth never moves bytes already written.
constexpr size_t kChunk = 1 << 20;

// Reads back what the recorder wrote, across its chunks.
class Reader {
  public:
    explicit Reader(const std::vector<std::vector<char>>& chunks) : m_Chunks(chunks) {}
    // Skips chunks that are fully read; false once every chunk is used up.
    bool More() {
        while (m_nChunk < m_Chunks.size() && m_nPos == m_Chunks[m_nChunk].size()) {
            ++m_nChunk;
            m_nPos = 0;
        }
        return m_nChunk < m_Chunks.size();
    }
    // Copies across chunk boundaries. When the data ends early the rest stays unfilled, so Get<T>
    // returns zeros from its value-initialised result.
    void Get(void* data, size_t size) {
        char* out = static_cast<char*>(data);
        while (size > 0 && More()) {
            const std::vector<char>& c = m_Chunks[m_nChunk];
            size_t n = std::min(size, c.size() - m_nPos);
            std::memcpy(out, c.data() + m_nPos, n);
            out += n, size -= n, m_nPos += n;
        }
    }
    template <class T>
    T Get() {
        T value{};
        Get(&value, sizeof value);
        return value;
    }
    std::string String() {
        // Strings are stored as a uint32 length followed by the bytes.
        std::string s(Get<std::uint32_t>(), '\0');
        Get(s.data(), s.size());
        return s;
    }

  private:
    const std::vector<std::vector<char>>& m_Chunks;
    size_t m_nChunk = 0, m_nPos = 0;
};

enum : char { kTagPath = 'P', kTagMarker = 'M', kTagText = 'T' };

} // namespace

// Counts every byte and fills the last chunk up to kChunk before starting another. The reserve
// keeps a chunk from reallocating as it fills.
void Recorder::Put(const void* data, size_t size) {
    const char* in = static_cast<const char*>(data);
    m_nBytes += size;
    while (size > 0) {
        if (m_Chunks.empty() || m_Chunks.back().size() == kChunk) {
            m_Chunks.emplace_back();
            m_Chunks.back().reserve(kChunk);
        }
        std::vector<char>& c = m_Chunks.back();
        size_t n = std::min(size, kChunk - c.size());
        c.insert(c.end(), in, in + n);
        in += n, size -= n;
    }
}

// The field order here must match Replay's reads exactly; a change to one needs the same change to
// the other.
void Recorder::AddPath(const Path& p) {
    Put(kTagPath);
    Put(p.pen.visible), Put(p.pen.color), Put(p.pen.width);
    // The dash count is stored in one byte.
    Put(static_cast<std::uint8_t>(p.pen.dashes.size()));
    for (double d : p.pen.dashes) Put(d);
    Put(p.brush.visible), Put(p.brush.fore), Put(p.brush.hatch), Put(p.brush.hasBack);
    Put(p.brush.back), Put(p.evenOdd);
    Put(static_cast<std::uint32_t>(p.segments.size()));
    for (const Segment& s : p.segments) {
        Put(static_cast<char>(s.kind));
        // A close segment is stored as its kind alone, and only arcs carry centre, radii and
        // angles.
        if (s.kind == Segment::kClose) continue;
        Put(s.x), Put(s.y);
        if (s.kind == Segment::kArc)
            Put(s.cx), Put(s.cy), Put(s.rx), Put(s.ry), Put(s.a0), Put(s.a1);
    }
}

void Recorder::AddMarker(const Marker& m) {
    Put(kTagMarker);
    // The Marker is stored as its raw bytes, so only this process can read it back.
    Put(m);
}

void Recorder::AddText(const Text& t) {
    Put(kTagText);
    auto str = [&](const std::string& s) {
        Put(static_cast<std::uint32_t>(s.size()));
        Put(s.data(), s.size());
    };
    str(t.utf8);
    str(t.font);
    Put(t.x), Put(t.y), Put(t.size), Put(t.angle), Put(t.anchor), Put(t.color);
    Put(t.bold), Put(t.italic), Put(t.underline), Put(t.halo), Put(t.haloColor);
}

// p and t are reused across items, and Replay sets every recorded field before each call to the
// sink.
void Recorder::Replay(ItemSink& sink) const {
    Reader r(m_Chunks);
    Path p;
    Text t;
    while (r.More()) {
        switch (r.Get<char>()) {
        case kTagPath: {
            p.pen.visible = r.Get<bool>(), p.pen.color = r.Get<Rgb>(),
            p.pen.width = r.Get<double>();
            p.pen.dashes.resize(r.Get<std::uint8_t>());
            for (double& d : p.pen.dashes) d = r.Get<double>();
            p.brush.visible = r.Get<bool>(), p.brush.fore = r.Get<Rgb>();
            p.brush.hatch = r.Get<Hatch>(), p.brush.hasBack = r.Get<bool>();
            p.brush.back = r.Get<Rgb>(), p.evenOdd = r.Get<bool>();
            p.segments.resize(r.Get<std::uint32_t>());
            for (Segment& s : p.segments) {
                s.kind = static_cast<Segment::Kind>(r.Get<char>());
                if (s.kind == Segment::kClose) continue;
                s.x = r.Get<double>(), s.y = r.Get<double>();
                if (s.kind == Segment::kArc) {
                    s.cx = r.Get<double>(), s.cy = r.Get<double>(), s.rx = r.Get<double>();
                    s.ry = r.Get<double>(), s.a0 = r.Get<double>(), s.a1 = r.Get<double>();
                }
            }
            sink.AddPath(p);
            break;
        }
        case kTagMarker:
            sink.AddMarker(r.Get<Marker>());
            break;
        case kTagText:
            t.utf8 = r.String();
            t.font = r.String();
            t.x = r.Get<double>(), t.y = r.Get<double>(), t.size = r.Get<double>();
            t.angle = r.Get<double>(), t.anchor = r.Get<Anchor>(), t.color = r.Get<Rgb>();
            t.bold = r.Get<bool>(), t.italic = r.Get<bool>(), t.underline = r.Get<bool>();
            t.halo = r.Get<bool>(), t.haloColor = r.Get<Rgb>();
            sink.AddText(t);
            break;
        default:
            return; // cannot happen: only this class writes the stream
        }
    }
}

} // namespace render
} // namespace mifkit
