// Builds the drawing items of `mifkit render` from the reader's entities.
#include "render_scene.h"

#include "mifkit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace mifkit {
namespace render {

namespace {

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

template <class T>
T* Mut(const T* p) {
    return const_cast<T*>(p);
}

bool Finite(double v) {
    return std::isfinite(v) && std::fabs(v) <= kMaxCoord;
}

// A MIF colour in host order (red in the low byte) as 0xRRGGBB.
Rgb FromHost(long color) {
    unsigned long c = static_cast<unsigned long>(color) & 0xFFFFFFul;
    return static_cast<Rgb>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

// The pattern or symbol number behind a name (the reader is given an empty
// settings file, so names are the file's numbers); -1 for anything else.
int Number(const char* name) {
    if (name == nullptr) return -1;
    int n = -1;
    const char* end = name + std::strlen(name);
    auto r = std::from_chars(name, end, n);
    return r.ec == std::errc() && r.ptr == end ? n : -1;
}

Pen MakePen(const char* pattern, short width, long color) {
    Pen pen;
    int n = Number(pattern);
    if (pattern == nullptr || n == 1) return pen; // no Pen clause, or hollow
    pen.visible = true;
    pen.color = FromHost(color);
    if (width >= 1 && width <= 7)
        pen.width = width;
    else if (width >= 11 && width <= 2047)
        pen.width = std::max(0.5, (width - 10) / 10.0 * kPxPerPt);
    else
        pen.width = 1;
    static const double kDots[7][2] = {{1, 2}, {2, 2}, {4, 3}, {6, 3}, {9, 4}, {12, 4}, {16, 5}};
    static const double kDashDots[4][6] = {
        {8, 3, 1, 3, 0, 0}, {12, 3, 1, 3, 0, 0}, {12, 3, 1, 3, 1, 3}, {16, 4, 2, 4, 0, 0}};
    // Round caps lengthen every dash by the width, so dashes are shortened by it.
    double unit = std::max(1.0, pen.width);
    auto add = [&](double on, double off) {
        pen.dashes.push_back(std::max(0.01, (on - 1) * unit));
        pen.dashes.push_back((off + 1) * unit);
    };
    if (n >= 3 && n <= 9) {
        add(kDots[n - 3][0], kDots[n - 3][1]);
    } else if (n >= 10 && n <= 13) {
        for (int i = 0; i < 6 && kDashDots[n - 10][i] > 0; i += 2)
            add(kDashDots[n - 10][i], kDashDots[n - 10][i + 1]);
    }
    return pen;
}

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

bool MakeView(double minX, double minY, double maxX, double maxY, bool margin, int width,
              int height, View& view, std::string& why) {
    double w = maxX - minX, h = maxY - minY;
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
        minX -= h / 2;
        maxX += h / 2;
        w = h;
    } else if (h == 0) {
        minY -= w / 2;
        maxY += w / 2;
        h = w;
    }
    if (margin) {
        double m = std::max(w, h) * 0.03;
        minX -= m, maxX += m, minY -= m, maxY += m;
        w += 2 * m, h += 2 * m;
    }
    constexpr int kMaxSide = 32767; // the raster library's limit
    if (width == 0 && height == 0) width = 1024;
    double scale;
    if (width > 0 && height > 0) {
        scale = std::min(width / w, height / h);
    } else if (width > 0) {
        scale = width / w;
        double other = std::ceil(h * scale - 1e-9);
        height = static_cast<int>(std::clamp(other, 1.0, double(kMaxSide)));
        scale = std::min(scale, height / h);
    } else {
        scale = height / h;
        double other = std::ceil(w * scale - 1e-9);
        width = static_cast<int>(std::clamp(other, 1.0, double(kMaxSide)));
        scale = std::min(scale, width / w);
    }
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
        Add(pt->GetX(err), pt->GetY(err));
    }
    void Add(const std::list<const CFgnPt*>* pts) {
        if (pts == nullptr) return;
        for (const CFgnPt* pt : *pts) Add(pt);
    }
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
                Mut(arc)->GetDefinition(s, t, rx, ry, ccw);
                AddArc(arc->GetCenterPt(err), rx, ry);
            }
        }
    }
};

} // namespace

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
        if (auto b = dynamic_cast<const CFgnBlkInst*>(&entity)) a.Add(b->GetPt(err));
        break;
    case FgnEntityUnknown:
        break;
    }
    return a.ok;
}

// --- the builder ------------------------------------------------------------------

struct SceneBuilder::Impl {
    View view;
    Sink& sink;
    Utf8Text utf8;
    Path path; // reused, so its storage is allocated once
    bool bad = false;
    // Picture bounds of the current path's input vertices.
    double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    bool any = false;
    double lastX = 0, lastY = 0; // last kept vertex
    double rawX = 0, rawY = 0;   // last vertex seen
    bool dropped = false;        // the last vertex seen was merged away

    Impl(const View& v, Sink& s, const char* charset) : view(v), sink(s), utf8(charset) {}

    void Begin() {
        path.segments.clear();
        path.pen = Pen();
        path.brush = Brush();
        path.evenOdd = false;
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
    // Map to picture; false (and the object marked bad) for a coordinate
    // that is not a finite number.
    bool Px(double x, double y, double& px, double& py) {
        if (!Finite(x) || !Finite(y)) {
            bad = true;
            return false;
        }
        px = std::clamp(view.PxX(x), -kGuard, view.width + kGuard);
        py = std::clamp(view.PxY(y), -kGuard, view.height + kGuard);
        return true;
    }
    void Push(Segment::Kind kind, double x, double y) {
        Segment s{kind};
        s.x = x;
        s.y = y;
        path.segments.push_back(s);
    }
    void MoveTo(double px, double py) {
        Bound(px, py);
        Push(Segment::kMove, px, py);
        lastX = rawX = px;
        lastY = rawY = py;
        dropped = false;
    }
    // Vertices closer than half a pixel to the last kept one are merged.
    void LineTo(double px, double py) {
        Bound(px, py);
        rawX = px, rawY = py;
        double dx = px - lastX, dy = py - lastY;
        if (dx * dx + dy * dy < 0.25) {
            dropped = true;
            return;
        }
        Push(Segment::kLine, px, py);
        lastX = px, lastY = py;
        dropped = false;
    }
    // Ends an open run: a run merged down to its first vertex still shows as a dot.
    void EndRun() {
        if (!path.segments.empty() && path.segments.back().kind == Segment::kMove)
            Push(Segment::kLine, rawX, rawY);
        else if (dropped && (rawX != lastX || rawY != lastY))
            Push(Segment::kLine, rawX, rawY);
    }
    void Close() {
        if (!path.segments.empty() && path.segments.back().kind == Segment::kMove)
            Push(Segment::kLine, rawX, rawY);
        Push(Segment::kClose, 0, 0);
    }
    // An elliptical arc in map terms (degrees, counter-clockwise unless ccw
    // is false), appended to the current run (started at its first point when
    // startRun).
    void Arc(double cx, double cy, double rx, double ry, double start, double end, bool ccw,
             bool startRun) {
        double pcx, pcy;
        if (!Px(cx, cy, pcx, pcy) || !Finite(rx) || !Finite(ry) || !Finite(start) || !Finite(end)) {
            bad = true;
            return;
        }
        double prx = std::fabs(rx) * view.scale, pry = std::fabs(ry) * view.scale;
        if (ccw && start > end) end += 360;
        if (!ccw && start < end) start += 360;
        double a0 = start * kDeg, a1 = end * kDeg;
        auto at = [&](double a, double& x, double& y) {
            x = pcx + prx * std::cos(a);
            y = pcy - pry * std::sin(a);
        };
        double x, y;
        at(a0, x, y);
        if (startRun)
            MoveTo(x, y);
        else
            LineTo(x, y);
        Bound(pcx - prx, pcy - pry);
        Bound(pcx + prx, pcy + pry);
        if (prx < 0.25 && pry < 0.25) { // smaller than a pixel: its end is enough
            at(a1, x, y);
            LineTo(x, y);
            return;
        }
        int pieces =
            std::max(1, static_cast<int>(std::ceil(std::fabs(a1 - a0) / (kPi / 2) - 1e-9)));
        for (int i = 1; i <= pieces; ++i) {
            double b0 = a0 + (a1 - a0) * (i - 1) / pieces, b1 = a0 + (a1 - a0) * i / pieces;
            at(b1, x, y);
            Segment s{Segment::kArc};
            s.x = x, s.y = y, s.cx = pcx, s.cy = pcy, s.rx = prx, s.ry = pry, s.a0 = b0, s.a1 = b1;
            path.segments.push_back(s);
        }
        lastX = rawX = x, lastY = rawY = y;
        dropped = false;
    }
    void Points(const std::list<const CFgnPt*>* pts, bool ring) {
        if (pts == nullptr || pts->empty()) return;
        TFgnFmtErr err = FgnErrNone;
        bool first = true;
        for (const CFgnPt* pt : *pts) {
            double x, y;
            if (!Px(pt->GetX(err), pt->GetY(err), x, y)) return;
            if (first)
                MoveTo(x, y);
            else
                LineTo(x, y);
            first = false;
        }
        if (ring)
            Close();
        else
            EndRun();
    }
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
                    Close();
                else
                    EndRun();
            }
        }
    }
    // Hands the path to the sink unless it lies wholly outside the picture.
    bool Emit(double extra = 0) {
        if (bad || !any || path.segments.empty()) return false;
        if (!path.pen.visible && !path.brush.visible) return false;
        double m = extra + (path.pen.visible ? path.pen.width : 0) + 1;
        if (bx1 < -m || by1 < -m || bx0 > view.width + m || by0 > view.height + m) return false;
        sink.DrawPath(path);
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
        if (style == nullptr) return;
        TFgnFmtErr err = FgnErrNone;
        long line = 0, fore = 0, back = 0;
        short width = 0;
        Mut(style)->GetDefinition(line, fore, back, width);
        path.pen = MakePen(style->GetLinePattern(err), width, line);
        path.brush = MakeBrush(style->GetFillPattern(err), fore, back);
        path.evenOdd = true;
    }

    bool Symbol(const CFgnPt* pt, const CFgnStylePnt* style);
    bool RoundRect(const CFgnPly& ply, double radius);
    bool TextLines(const char* text, double ox, double oy, double left, double right, double top,
                   double size, const CFgnStyleText* style, bool boxed);
};

bool SceneBuilder::Impl::Symbol(const CFgnPt* pt, const CFgnStylePnt* style) {
    if (pt == nullptr) return false;
    TFgnFmtErr err = FgnErrNone;
    double cx, cy;
    if (!Px(pt->GetX(err), pt->GetY(err), cx, cy)) return false;
    long color = 0;
    double rotation = 0;
    short size = 0;
    const char* name =
        style != nullptr ? style->GetDefinition(color, rotation, size, err) : nullptr;
    int shape = Number(name);
    if (name == nullptr) { // no Symbol clause: a small black dot
        shape = 34;
        color = 0;
        size = 6;
    }
    if (shape == 31) return false; // the blank symbol
    if (size <= 0) size = 12;
    if (!std::isfinite(rotation)) rotation = 0;
    double r = std::min(size * kPxPerPt / 2, 500.0);
    bool hollow = shape >= 38 && shape <= 43;
    int base = hollow ? shape - 6 : shape;
    Rgb rgb = FromHost(color);
    if (hollow) {
        path.pen.visible = true;
        path.pen.color = rgb;
        path.pen.width = std::max(1.0, r / 5);
    } else {
        path.brush.visible = true;
        path.brush.fore = rgb;
    }
    // Star and polygon corners as (angle in degrees, radius factor).
    std::vector<std::pair<double, double>> corners;
    switch (base) {
    case 32:
        for (int i = 0; i < 4; ++i) corners.push_back({45 + 90 * i, std::sqrt(2.0) * 0.8});
        break;
    case 33:
        for (int i = 0; i < 4; ++i) corners.push_back({90 * i, 1});
        break;
    case 35:
        for (int i = 0; i < 10; ++i) corners.push_back({90 + 36 * i, i % 2 == 0 ? 1 : 0.4});
        break;
    case 36:
        for (int i = 0; i < 3; ++i) corners.push_back({90 + 120 * i, 1});
        break;
    case 37:
        for (int i = 0; i < 3; ++i) corners.push_back({270 + 120 * i, 1});
        break;
    default: // 34, and every other shape, font and bitmap symbol: a circle
        break;
    }
    if (corners.empty()) {
        double rr = r / view.scale;
        Arc(pt->GetX(err), pt->GetY(err), rr, rr, 0, 360, true, true);
        path.segments.push_back(Segment{Segment::kClose});
    } else {
        bool first = true;
        for (auto& c : corners) {
            double a = (c.first + rotation) * kDeg;
            double x = cx + r * c.second * std::cos(a), y = cy - r * c.second * std::sin(a);
            Segment s{first ? Segment::kMove : Segment::kLine};
            s.x = x, s.y = y;
            path.segments.push_back(s);
            first = false;
        }
        path.segments.push_back(Segment{Segment::kClose});
    }
    Bound(cx, cy);
    return Emit(r);
}

bool SceneBuilder::Impl::RoundRect(const CFgnPly& ply, double radius) {
    TFgnFmtErr err = FgnErrNone;
    const std::list<const CFgnPt*>* pts = ply.GetPts(err);
    if (pts == nullptr || pts->empty()) return false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool first = true;
    for (const CFgnPt* pt : *pts) {
        double x = pt->GetX(err), y = pt->GetY(err);
        if (!Finite(x) || !Finite(y)) {
            bad = true;
            return false;
        }
        if (first) {
            x0 = x1 = x, y0 = y1 = y;
            first = false;
        }
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    double r = std::min({std::fabs(radius), (x1 - x0) / 2, (y1 - y0) / 2});
    double px, py;
    if (!Px(x0 + r, y0, px, py)) return false;
    MoveTo(px, py);
    Arc(x1 - r, y0 + r, r, r, 270, 360, true, false);
    Arc(x1 - r, y1 - r, r, r, 0, 90, true, false);
    Arc(x0 + r, y1 - r, r, r, 90, 180, true, false);
    Arc(x0 + r, y0 + r, r, r, 180, 270, true, false);
    Close();
    return Emit();
}

// Lays out the lines of a text. (ox, oy) is the map point the text turns
// around; left, right and top bound the text box in its unturned frame
// (relative to the origin), size is the character height in map units.
bool SceneBuilder::Impl::TextLines(const char* text, double ox, double oy, double left,
                                   double right, double top, double size,
                                   const CFgnStyleText* style, bool boxed) {
    if (text == nullptr || style == nullptr) return false;
    TFgnFmtErr err = FgnErrNone;
    double fsize = 0, angle = 0, spacing = 1;
    long fore = 0, back = 0;
    TFgnBool bold = FgnFalse, italic = FgnFalse, underline = FgnFalse;
    TFgnJustification just = FgnJustLeft;
    Mut(style)->GetDefinition(fsize, fore, back, bold, italic, underline, just, angle, spacing);
    (void)fsize;
    if (!Finite(ox) || !Finite(oy) || !Finite(size) || !Finite(left) || !Finite(top)) {
        bad = true;
        return false;
    }
    double px = size * view.scale;
    if (!(px >= kMinTextPx)) return false;
    if (!std::isfinite(angle)) angle = 0;
    if (!std::isfinite(spacing) || spacing < 1) spacing = 1;
    Text t;
    t.size = px;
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
    bool drawn = false;
    const char* line = text;
    for (int i = 0;; ++i) {
        const char* end = std::strchr(line, '\n');
        size_t len = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
        // The baseline sits a little above the bottom of the line's 1.5-size box.
        double y = top - i * pitch - 1.15 * size;
        double mx = ox + x * ca - y * sa, my = oy + x * sa + y * ca;
        std::string raw(line, len);
        for (char& c : raw)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        double cx, cy;
        if (!raw.empty() && Px(mx, my, cx, cy)) {
            // Cull by a generous circle around the anchor.
            double reach = px * (0.7 * static_cast<double>(len) + 2);
            if (cx > -reach && cy > -reach && cx < view.width + reach && cy < view.height + reach) {
                t.utf8 = utf8(raw.c_str());
                t.x = cx;
                t.y = cy;
                sink.DrawText(t);
                drawn = true;
            }
        }
        if (end == nullptr) break;
        line = end + 1;
    }
    return drawn;
}

SceneBuilder::SceneBuilder(const View& view, Sink& sink, const char* charset)
    : m_p(new Impl(view, sink, charset)) {}

SceneBuilder::~SceneBuilder() {
    delete m_p;
}

bool SceneBuilder::Add(const CFgnEntity& entity) {
    Impl& b = *m_p;
    b.bad = false;
    b.Begin();
    TFgnFmtErr err = FgnErrNone;
    bool drawn = false;
    switch (Mut(&entity)->GetType(err)) {
    case FgnEntityPnt:
        if (auto p = dynamic_cast<const CFgnPnt*>(&entity))
            drawn = b.Symbol(p->GetPt(err), p->GetStyle(err));
        break;
    case FgnEntityMPnt:
        if (auto p = dynamic_cast<const CFgnMPnt*>(&entity))
            if (const std::list<const CFgnPt*>* pts = p->GetPts(err))
                for (const CFgnPt* pt : *pts) {
                    b.Begin();
                    drawn = b.Symbol(pt, p->GetStyle(err)) || drawn;
                }
        break;
    case FgnEntityLine:
        if (auto l = dynamic_cast<const CFgnLine*>(&entity)) {
            b.LineStyle(l->GetStyle(err));
            const CFgnPt* s = l->GetStartPt(err);
            const CFgnPt* e = l->GetEndPt(err);
            double x, y;
            if (s != nullptr && e != nullptr && b.Px(s->GetX(err), s->GetY(err), x, y)) {
                b.MoveTo(x, y);
                if (b.Px(e->GetX(err), e->GetY(err), x, y)) b.LineTo(x, y);
                b.EndRun();
            }
            drawn = b.Emit();
        }
        break;
    case FgnEntityPline:
        if (auto p = dynamic_cast<const CFgnPline*>(&entity)) {
            b.LineStyle(p->GetStyle(err));
            b.Points(p->GetPts(err), false);
            drawn = b.Emit();
        }
        break;
    case FgnEntityCPline:
        if (auto p = dynamic_cast<const CFgnCPline*>(&entity)) {
            b.LineStyle(p->GetStyle(err));
            b.Geometry(p->GetGeometry(err), false);
            drawn = b.Emit();
        }
        break;
    case FgnEntityPly:
        if (auto p = dynamic_cast<const CFgnPly*>(&entity)) {
            b.RegionStyle(p->GetStyle(err));
            double radius = p->GetRadius(err);
            if (radius > 0 && std::isfinite(radius)) {
                drawn = b.RoundRect(*p, radius);
            } else {
                b.Points(p->GetPts(err), true);
                drawn = b.Emit();
            }
        }
        break;
    case FgnEntityCPly:
        if (auto p = dynamic_cast<const CFgnCPly*>(&entity)) {
            b.RegionStyle(p->GetStyle(err));
            b.Geometry(p->GetGeometry(err), true);
            drawn = b.Emit();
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
                b.EndRun();
            }
            drawn = b.Emit();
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
                drawn = b.TextLines(t->GetText(err), pt->GetX(err), pt->GetY(err), 0, 0, 1.5 * size,
                                    size, style, false);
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
                drawn =
                    b.TextLines(t->GetText(err), x0, y0, 0, x1 - x0, y1 - y0, size, style, true);
            }
        }
        break;
    case FgnEntityBlkInst:
        if (auto bi = dynamic_cast<const CFgnBlkInst*>(&entity)) {
            const CFgnPt* pt = bi->GetPt(err);
            if (pt != nullptr) {
                double x, y;
                if (b.Px(pt->GetX(err), pt->GetY(err), x, y)) {
                    long color = 0;
                    if (const CFgnStyleBlk* s = bi->GetStyle(err)) Mut(s)->GetDefinition(color);
                    b.path.brush.visible = true;
                    b.path.brush.fore = FromHost(color);
                    double rr = 4 * kPxPerPt / b.view.scale;
                    b.Arc(pt->GetX(err), pt->GetY(err), rr, rr, 0, 360, true, true);
                    b.Close();
                    drawn = b.Emit(8);
                }
            }
        }
        break;
    case FgnEntityUnknown:
        break;
    }
    if (drawn) ++m_nDrawn;
    return !b.bad;
}

} // namespace render
} // namespace mifkit
