// Fitting items into the picture: frame units to pixels, lines simplified,
// items outside the picture and texts too small to read dropped, markers made
// paths.
#include "drawing.h"

namespace render {

// Item coordinates become pixels as u × scale + offset. The tolerance is handed to the PathMaker
// for each path.
Fitter::Fitter(const View& view, double scale, double offsetX, double offsetY, double tolerance,
               Sink& out)
    : m_View(view), m_dScale(scale), m_dOffX(offsetX), m_dOffY(offsetY), m_dTolerance(tolerance),
      m_Out(out) {}

namespace {

// True only when the box lies wholly beyond the picture grown by margin on every side. With width
// 800 and margin 3, x0 = 802 stays and x0 = 804 is dropped.
bool Outside(const View& view, double x0, double y0, double x1, double y1, double margin) {
    return x1 < -margin || y1 < -margin || x0 > view.width + margin || y0 > view.height + margin;
}

} // namespace

// m_Path is reused for every path; Start clears its segments and arcs but keeps their storage.
void Fitter::AddPath(const Path& in) {
    PathMaker maker;
    maker.Start(m_Path, m_dTolerance);
    m_Path.pen = in.pen;
    m_Path.brush = in.brush;
    m_Path.evenOdd = in.evenOdd;
    // Clamping keeps vertices within kGuard of the picture: a vertex 1e9 px to the right becomes
    // width + 4e6.
    auto X = [&](double u) {
        return std::clamp(u * m_dScale + m_dOffX, -kGuard, m_View.width + kGuard);
    };
    auto Y = [&](double v) {
        return std::clamp(v * m_dScale + m_dOffY, -kGuard, m_View.height + kGuard);
    };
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
            const ArcPiece& c = in.arcs[s.arc];
            // The scale is the same on both axes, so the arc's angles carry over unchanged and
            // only its centre and radii are mapped.
            ArcPiece a{c.cx * m_dScale + m_dOffX,
                       c.cy * m_dScale + m_dOffY,
                       c.rx * m_dScale,
                       c.ry * m_dScale,
                       c.a0,
                       c.a1};
            double x = X(s.x), y = Y(s.y);
            // With both radii under a quarter pixel, the arc is replaced by a line to its end.
            if (a.rx < 0.25 && a.ry < 0.25)
                maker.Line(x, y); // smaller than a pixel: its end is enough
            else if (std::fabs(a.cx) > kGuard || std::fabs(a.cy) > kGuard || a.rx > kGuard ||
                     a.ry > kGuard)
                maker.Line(x, y); // far beyond the picture
            else
                maker.Arc(x, y, a);
            break;
        }
        case Segment::kClose:
            maker.Close();
            open = false;
            break;
        }
    }
    // A last run not closed by kClose is ended here, so a single vertex still shows as a dot.
    if (open) maker.EndRun();
    // The bounds come from clamped vertices and arc boxes, widened by the pen and one pixel, so an
    // outline just off the edge still draws.
    if (!maker.any || m_Path.segments.empty()) return;
    double m = (m_Path.pen.visible ? m_Path.pen.width : 0) + 1;
    if (Outside(m_View, maker.bx0, maker.by0, maker.bx1, maker.by1, m)) return;
    m_Out.DrawPath(m_Path);
}

// The radius is already in pixels and is not scaled. Only the centre is mapped.
void Fitter::AddMarker(const Marker& mk) {
    double cx = mk.x * m_dScale + m_dOffX, cy = mk.y * m_dScale + m_dOffY;
    double r = mk.radius;
    if (Outside(m_View, cx, cy, cx, cy, r + 2)) return;
    m_Path.segments.clear();
    m_Path.arcs.clear();
    // Shapes 38 to 43 are the outlined forms of 32 to 37: 40 draws the star of 34's neighbour 35,
    // wait — 40 draws shape 34's outline, a circle.
    bool hollow = mk.shape >= 38 && mk.shape <= 43;
    int base = hollow ? mk.shape - 6 : mk.shape;
    m_Path.pen = Pen();
    m_Path.brush = Brush();
    m_Path.evenOdd = false;
    if (hollow) {
        m_Path.pen.visible = true;
        m_Path.pen.color = mk.color;
        // The outline is a fifth of the radius, at least 1 px: r = 10 gives 2.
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
        // The corners at 45° with factor √2 × 0.8 give a square whose half-side is 0.8 r.
        for (int i = 0; i < 4; ++i) corners[n++] = {45 + 90 * i, std::sqrt(2.0) * 0.8};
        break;
    case 33:
        for (int i = 0; i < 4; ++i) corners[n++] = {90 * i, 1};
        break;
    case 35:
        // Ten corners alternate between 1 and 0.4 of the radius, making a five-pointed star with a
        // point up.
        for (int i = 0; i < 10; ++i) corners[n++] = {90 + 36 * i, i % 2 == 0 ? 1 : 0.4};
        break;
    case 36:
        for (int i = 0; i < 3; ++i) corners[n++] = {90 + 120 * i, 1};
        break;
    case 37:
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
    // The circle is four quarter arcs, counterclockwise from angle 0. End points subtract the sine
    // because picture Y grows downward.
    if (n == 0) {
        push(Segment::kMove, cx + r, cy);
        for (int i = 1; i <= 4; ++i) {
            ArcPiece a{cx, cy, r, r, (i - 1) * kPi / 2, i * kPi / 2};
            Segment s{Segment::kArc};
            s.arc = static_cast<std::uint32_t>(m_Path.arcs.size());
            s.x = cx + r * std::cos(a.a1), s.y = cy - r * std::sin(a.a1);
            m_Path.arcs.push_back(a);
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
    // The negated test also drops a size that is NaN.
    if (!(size >= kMinTextPx)) return;
    double x = in.x * m_dScale + m_dOffX, y = in.y * m_dScale + m_dOffY;
    // Cull by a generous circle around the anchor.
    double reach = size * (0.7 * static_cast<double>(in.utf8.size()) + 2);
    if (Outside(m_View, x, y, x, y, reach)) return;
    Text t = in;
    t.size = size;
    // The halo is 6% of the size, kept within 1 to 3 px: size 10 gives 1, and size 40 gives 2.4.
    t.haloWidth = std::clamp(size * 0.06, 1.0, 3.0);
    t.x = x;
    t.y = y;
    m_Out.DrawText(t);
}

} // namespace render
