// The scene builder: each feature as paths, markers and texts in its frame.
#include "drawing.h"
#include "host_view.h"

#include <cstring>

namespace render {

using mifdriver::Feature;
using mifdriver::Geometry;
using mifdriver::Kind;
using mifdriver::Part;
using mifdriver::Point;

// The state one SceneBuilder shares across the steps of each Add: the frame mapping, the receiving
// sink, the reused path and its PathMaker, and a bad flag. Any step that meets a non-finite
// coordinate sets bad, and Add clears it before each feature.
struct SceneBuilder::Impl {
    Frame frame;
    ItemSink& sink;
    std::string charset;
    Path path; // reused, so its storage is allocated once
    PathMaker maker;
    double tolerance = 0;
    bool bad = false;

    Impl(const Frame& f, ItemSink& s, std::string cs) : frame(f), sink(s), charset(std::move(cs)) {}

    std::string Utf8(const std::string& text) const { return mifdriver::to_utf8(text, charset); }
    // Because path is reused, its pen, brush and fill rule are reset here. Without this, a feature
    // with no style clause would inherit the previous feature's. The tolerance handed to the maker
    // is whatever is current at this call.
    void Begin() {
        maker.Start(path, tolerance);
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
        // Y flips because v grows downward in the frame: with originY 100 and scale 2, map y 90
        // gives v 20.
        u = (x - frame.originX) * frame.scale;
        v = (frame.originY - y) * frame.scale;
        return true;
    }
    // An elliptical arc in map terms (degrees, counter-clockwise), appended
    // to the current run or starting a new one.
    void Arc(double cx, double cy, double rx, double ry, double start, double end, bool startRun) {
        double ucx, ucy;
        // A non-finite centre, radius or angle marks the feature bad, and nothing of the arc is
        // added.
        if (!Fr(cx, cy, ucx, ucy) || !Finite(rx) || !Finite(ry) || !Finite(start) || !Finite(end)) {
            bad = true;
            return;
        }
        double urx = std::fabs(rx) * frame.scale, ury = std::fabs(ry) * frame.scale;
        // Makes the sweep run counter-clockwise from start: 350 to 10 becomes 350 to 370, a
        // 20-degree arc. Equal angles leave a zero sweep.
        if (start > end) end += 360;
        double a0 = start * kDeg, a1 = end * kDeg;
        auto at = [&](double a, double& x, double& y) {
            x = ucx + urx * std::cos(a);
            // The minus sign is needed because map angles are measured with Y up, while frame v
            // points down.
            y = ucy - ury * std::sin(a);
        };
        double x, y;
        at(a0, x, y);
        // The arc's first point either opens a new run or is joined by a straight line to the
        // previous point.
        if (startRun)
            maker.Move(x, y);
        else
            maker.Line(x, y);
        if (urx < tolerance && ury < tolerance) { // within the tolerance: its end is enough
            at(a1, x, y);
            maker.Line(x, y);
            return;
        }
        // Splits the sweep into equal pieces of at most a quarter turn. The epsilon keeps an exact
        // multiple from gaining an extra piece: 270 degrees gives 3 pieces, 90 gives 1, 100 gives
        // 2 of 50 degrees each, and a zero sweep still gives 1.
        int pieces =
            std::max(1, static_cast<int>(std::ceil(std::fabs(a1 - a0) / (kPi / 2) - 1e-9)));
        for (int i = 1; i <= pieces; ++i) {
            double b0 = a0 + (a1 - a0) * (i - 1) / pieces, b1 = a0 + (a1 - a0) * i / pieces;
            at(b1, x, y);
            // Each piece is appended with its end point and its own angles b0 to b1, in radians.
            maker.Arc(x, y, ArcPiece{ucx, ucy, urx, ury, b0, b1});
        }
    }
    void Points(const Part& pts, bool ring) {
        if (pts.empty()) return;
        bool first = true;
        for (const Point& pt : pts) {
            double x, y;
            // A non-finite point stops the part where it is. Fr has already marked bad, so Emit
            // drops the path.
            if (!Fr(pt.x, pt.y, x, y)) return;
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
    void Runs(const std::vector<Part>& runs, bool rings) {
        for (const Part& run : runs) Points(run, rings);
    }
    bool Emit() {
        // Adds nothing and returns false when a coordinate was bad, nothing was drawn, or the
        // style shows neither an outline nor a fill.
        if (bad || path.segments.empty()) return false;
        if (!path.pen.visible && !path.brush.visible) return false;
        sink.AddPath(path);
        return true;
    }
    void LineStyle(const mifdriver::Style& s) { path.pen = MakePen(s.pen); }
    void RegionStyle(const mifdriver::Style& s) {
        path.evenOdd = true;
        path.pen = MakePen(s.pen);
        path.brush = MakeBrush(s.brush);
    }
    void Symbol(const Point& pt, const std::optional<mifdriver::Symbol>& symbol);
    void RoundRect(const Part& corners, double radius);
    void TextLines(const std::string& text, double ox, double oy, double left, double right,
                   double top, double size, const mifdriver::Style& style, bool boxed);
};

void SceneBuilder::Impl::Symbol(const Point& pt, const std::optional<mifdriver::Symbol>& symbol) {
    // Without a Symbol clause, the marker is shape 34, size 6, colour 0 and unrotated.
    Marker m;
    if (!Fr(pt.x, pt.y, m.x, m.y)) return;
    std::uint32_t color = 0;
    double rotation = 0;
    int size = 6;
    m.shape = 34;
    if (symbol) {
        m.shape = symbol->shape;
        color = symbol->color;
        rotation = symbol->rotation;
        size = static_cast<short>(symbol->size);
    }                          // no Symbol clause: a small black dot
    if (m.shape == 31) return; // the blank symbol
    // The size has already passed through short, and a zero or negative result falls back to 12.
    if (size <= 0) size = 12;
    m.rotation = std::isfinite(rotation) ? rotation : 0;
    // The radius is half the size converted by kPxPerPt and capped at 500, so size 12 gives 6 *
    // kPxPerPt. It is not multiplied by the frame scale.
    m.radius = std::min(size * kPxPerPt / 2, 500.0);
    m.color = color;
    sink.AddMarker(m);
}

// Draws the bounding box of the corner points with rounded corners, counter-clockwise in map
// terms, and emits the path itself.
void SceneBuilder::Impl::RoundRect(const Part& corners, double radius) {
    if (corners.empty()) return;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool first = true;
    for (const Point& pt : corners) {
        if (!Finite(pt.x) || !Finite(pt.y)) {
            bad = true;
            return;
        }
        if (first) {
            x0 = x1 = pt.x, y0 = y1 = pt.y;
            first = false;
        }
        x0 = std::min(x0, pt.x), x1 = std::max(x1, pt.x);
        y0 = std::min(y0, pt.y), y1 = std::max(y1, pt.y);
    }
    // The radius is cut to half the shorter side: a 10 by 4 box with radius 5 gets r = 2, so its
    // short sides become half-circles.
    double r = std::min({std::fabs(radius), (x1 - x0) / 2, (y1 - y0) / 2});
    double u, v;
    if (!Fr(x0 + r, y0, u, v)) return;
    maker.Move(u, v);
    // Each Arc call joins its start to the current point with a straight line, which draws the
    // edge between two corners. The quarter arcs go lower-right, upper-right, upper-left, then
    // lower-left.
    Arc(x1 - r, y0 + r, r, r, 270, 360, false);
    Arc(x1 - r, y1 - r, r, r, 0, 90, false);
    Arc(x0 + r, y1 - r, r, r, 90, 180, false);
    Arc(x0 + r, y0 + r, r, r, 180, 270, false);
    maker.Close();
    Emit();
}

// Lays out the lines of a text. (ox, oy) is the map point the text turns
// around; left, right and top bound the text box in its unturned frame
// (relative to the origin), size is the character height in map units.
void SceneBuilder::Impl::TextLines(const std::string& text, double ox, double oy, double left,
                                   double right, double top, double size,
                                   const mifdriver::Style& style, bool boxed) {
    // Any non-finite input marks the feature bad, while a zero or negative size below just draws
    // nothing.
    if (!Finite(ox) || !Finite(oy) || !Finite(size) || !Finite(left) || !Finite(right) ||
        !Finite(top)) {
        bad = true;
        return;
    }
    if (!(size > 0)) return;
    double angle = style.angle.value_or(0), spacing = style.spacing.value_or(1);
    if (!std::isfinite(angle)) angle = 0;
    if (!std::isfinite(spacing) || spacing < 1) spacing = 1;
    int flags = style.font ? style.font->style : 0;
    std::uint32_t back = style.font ? style.font->back.value_or(0) : 0;
    Text t;
    t.size = size * frame.scale;
    t.angle = angle;
    t.color = style.font ? style.font->fore : 0;
    t.font = style.font ? Utf8(style.font->name) : std::string();
    // Bits 1, 2 and 4 of the font style set bold, italic and underline.
    t.bold = (flags & 1) != 0;
    t.italic = (flags & 2) != 0;
    t.underline = (flags & 4) != 0;
    // The interface does not say whether the Font clause had a back colour
    // (0 is reported when it had none): any other back colour draws a halo.
    t.halo = back != 0;
    t.haloColor = back;
    // Justification chooses the anchor and where x sits in the box. Values 1 and 8 to 10 centre
    // the text between left and right, 2 and 11 to 16 put its end at right, and any other value
    // starts it at left.
    int j = static_cast<int>(features::HostJustification(style));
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
    // Each baseline point (x, y) is turned counter-clockwise by angle about the origin, then
    // mapped to the frame.
    double ca = std::cos(angle * kDeg), sa = std::sin(angle * kDeg);
    double pitch = 1.5 * size * spacing;
    const char* line = text.c_str();
    for (int i = 0;; ++i) {
        const char* end = std::strchr(line, '\n');
        size_t len = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
        // The baseline sits a little above the bottom of the line's 1.5-size box.
        double y = top - i * pitch - 1.15 * size;
        std::string raw(line, len);
        // Control characters, including tabs and carriage returns, become spaces.
        for (char& c : raw)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        // An empty line adds no text but still takes its pitch, because i counts it.
        if (!raw.empty() && Fr(ox + x * ca - y * sa, oy + x * sa + y * ca, t.x, t.y)) {
            t.utf8 = Utf8(raw);
            sink.AddText(t);
        }
        if (end == nullptr) break;
        line = end + 1;
    }
}

// Impl is owned through a raw pointer and freed in the destructor. Copying is deleted so that it
// is freed only once.
SceneBuilder::SceneBuilder(const Frame& frame, ItemSink& sink, std::string charset)
    : m_p(new Impl(frame, sink, std::move(charset))) {}

SceneBuilder::~SceneBuilder() {
    delete m_p;
}

// The new tolerance takes effect from the next Add, whose Begin passes it to the maker, and also
// applies in Arc's small-arc test.
void SceneBuilder::SetTolerance(double distance) {
    m_p->tolerance = distance;
}

bool SceneBuilder::Add(const Feature& f) {
    Impl& b = *m_p;
    // Each feature starts clean, so the result reports only this feature's coordinates.
    b.bad = false;
    b.Begin();
    const Geometry& g = f.geometry();
    const mifdriver::Style& s = f.style();
    switch (features::HostKind(f)) {
    case FgnEntityPnt:
        // Uses the first point of the first part, so the geometry must have one.
        b.Symbol(g.parts()[0][0], s.symbol);
        break;
    case FgnEntityMPnt:
        // Each point of the first part gets its own marker. A bad point is skipped and the rest
        // are still drawn, but Add then returns false.
        for (const Point& pt : g.parts()[0]) b.Symbol(pt, s.symbol);
        break;
    case FgnEntityLine: {
        b.LineStyle(s);
        const Point& p = g.parts()[0][0];
        const Point& q = g.parts()[0][1];
        double x, y;
        // The second point is added only if the first one mapped. EndRun still ends the run when
        // the second is bad, and Emit then drops the path.
        if (b.Fr(p.x, p.y, x, y)) {
            b.maker.Move(x, y);
            if (b.Fr(q.x, q.y, x, y)) b.maker.Line(x, y);
            b.maker.EndRun();
        }
        b.Emit();
        break;
    }
    case FgnEntityPline:
    case FgnEntityCPline:
        b.LineStyle(s);
        b.Runs(g.parts(), false);
        b.Emit();
        break;
    case FgnEntityPly: {
        b.RegionStyle(s);
        double radius = features::HostRadius(g);
        bool rounded = g.kind() == Kind::RoundedRectangle;
        // A positive, finite radius is drawn with rounded corners. A rounded rectangle without a
        // usable radius is drawn as its plain corner ring.
        if (radius > 0 && std::isfinite(radius)) {
            b.RoundRect(features::CornerRing(g), radius);
        } else {
            b.Points(rounded ? features::CornerRing(g) : g.parts()[0], true);
            b.Emit();
        }
        break;
    }
    case FgnEntityCPly:
        b.RegionStyle(s);
        b.Runs(g.parts(), true);
        b.Emit();
        break;
    case FgnEntityArc: {
        // Arcs are only stroked: LineStyle sets no brush, so the invisible brush set by Begin
        // stays.
        b.LineStyle(s);
        Point c;
        double rx = 0, ry = 0;
        g.center_and_radii(c, rx, ry);
        b.Arc(c.x, c.y, rx, ry, g.start_angle(), g.end_angle(), true);
        b.maker.EndRun();
        b.Emit();
        break;
    }
    case FgnEntityText: {
        const Point& at = g.corners()->first;
        double size = *g.text_height();
        // A one-line text hangs on its anchor with its top 1.5 sizes above it, so its baseline
        // lies 0.35 sizes above the anchor before turning.
        b.TextLines(g.text(), at.x, at.y, 0, 0, 1.5 * size, size, s, false);
        break;
    }
    case FgnEntityMText: {
        const Point& p1 = g.corners()->first;
        const Point& p2 = g.corners()->second;
        // The box is measured from its lower-left map corner, which is also the point the text
        // turns around.
        double x0 = std::min(p1.x, p2.x), x1 = std::max(p1.x, p2.x);
        double y0 = std::min(p1.y, p2.y), y1 = std::max(p1.y, p2.y);
        double size = g.character_height(s.spacing.value_or(1));
        b.TextLines(g.text(), x0, y0, 0, x1 - x0, y1 - y0, size, s, true);
        break;
    }
    case FgnEntityBlkInst:
    // These kinds draw nothing and count as good.
    case FgnEntityUnknown:
        break;
    }
    return !b.bad;
}

// --- extents --------------------------------------------------------------------

namespace {

// Widens the extents one point at a time. A non-finite point sets ok to false and is skipped,
// while later points still count.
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
    void Add(const Part& pts) {
        for (const Point& p : pts) Add(p.x, p.y);
    }
};

} // namespace

bool AddExtents(const Feature& f, Extents& extents) {
    ExtentAdder a{extents};
    const Geometry& g = f.geometry();
    switch (features::HostKind(f)) {
    case FgnEntityPnt:
    case FgnEntityMPnt:
    case FgnEntityLine:
    case FgnEntityPline:
    case FgnEntityCPline:
    case FgnEntityCPly:
        for (const Part& part : g.parts()) a.Add(part);
        break;
    case FgnEntityPly:
        // A region counts only its first part, or the corner ring of a rounded rectangle.
        a.Add(g.kind() == Kind::RoundedRectangle ? features::CornerRing(g) : g.parts()[0]);
        break;
    case FgnEntityArc: {
        // The whole ellipse the arc belongs to.
        Point c;
        double rx = 0, ry = 0;
        g.center_and_radii(c, rx, ry);
        // A non-finite radius fails the feature, even though the box corners below are still
        // tried.
        if (!Finite(rx) || !Finite(ry)) a.ok = false;
        a.Add(c.x - std::fabs(rx), c.y - std::fabs(ry));
        a.Add(c.x + std::fabs(rx), c.y + std::fabs(ry));
        break;
    }
    case FgnEntityText: {
        const Point& at = g.corners()->first;
        a.Add(at.x, at.y);
        double size = *g.text_height();
        // Adds the anchor and the top of its line, 1.5 sizes up. The text's width along the line
        // does not widen the extents.
        if (Finite(size)) a.Add(at.x, at.y + 1.5 * size);
        break;
    }
    case FgnEntityMText:
        a.Add(g.corners()->first.x, g.corners()->first.y);
        a.Add(g.corners()->second.x, g.corners()->second.y);
        break;
    case FgnEntityBlkInst:
    case FgnEntityUnknown:
        break;
    }
    return a.ok;
}

} // namespace render
