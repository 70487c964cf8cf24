// The feature model's geometry: exact MIF objects, drawn only when asked.
//
// Curves are drawn with the library's own arc discretization and the box
// rule the reader applies to arcs and ellipses, so a drawing here is the
// drawing the writer would print for the same object.
#include "mifdriver/feature.h"

#include "model/arcs.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mifdriver {

namespace {

void AddArc(Part& out, const Point& a, const Point& b, double start, double end, double step) {
    double cx = 0, cy = 0, rx = 0, ry = 0;
    // ArcBox turns the two corners of the bounding box into the centre and radii of the ellipse
    // the arc lies on.
    ArcBox(mif_pt_t{a.x, a.y}, mif_pt_t{b.x, b.y}, cx, cy, rx, ry);
    ForEachArcPoint(cx, cy, start, end, rx, ry, true, step, [&](double x, double y) {
        out.push_back(Point{x, y});
        return true;
    });
}

// A rounded rectangle as one closed ring: quarter arcs of radius r (half the
// rounding as written, at most half a side) at each corner.
void AddRoundedRectangle(Part& out, const Point& a, const Point& b, double rounding, double step) {
    const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    double r = std::fabs(rounding) / 2;
    if (!std::isfinite(r)) r = 0;
    // The radius is capped at half of each side: corners (0,0) and (10,4) with rounding 6 give r =
    // 3, then min(3, 5, 2) = 2.
    r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
    // Also catches a NaN radius; a zero radius, or a flat box, gives the plain five-point ring.
    if (!(r > 0)) {
        out = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
        return;
    }
    const struct {
        double cx, cy, from;
    } corners[] = {
        {x1 - r, y1 - r, 0}, {x0 + r, y1 - r, 90}, {x0 + r, y0 + r, 180}, {x1 - r, y0 + r, 270}};
    for (const auto& c : corners)
        ForEachArcPoint(c.cx, c.cy, c.from, c.from + 90, r, r, true, step, [&](double x, double y) {
            out.push_back(Point{x, y});
            return true;
        });
    // Repeats the first point to close the ring.
    if (!out.empty()) out.push_back(out.front());
}

double StepOrDefault(double step) {
    // Zero, negative, NaN and infinite steps all fall back to the default arc step.
    return step > 0 && std::isfinite(step) ? step : kDefaultArcStep;
}

} // namespace

// ---- Box ---------------------------------------------------------------------------

void Box::add(const Point& p) {
    // Points with a NaN coordinate are ignored, so they never poison the extent.
    if (std::isnan(p.x) || std::isnan(p.y)) return;
    // The first valid point sets all four limits; min and max only apply once the box already
    // holds a point.
    if (!valid) {
        xmin = xmax = p.x;
        ymin = ymax = p.y;
        valid = true;
        return;
    }
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
}

void Box::add(const Box& other) {
    // An empty box leaves this box unchanged; a valid one is merged through its two corners.
    if (!other.valid) return;
    add(Point{other.xmin, other.ymin});
    add(Point{other.xmax, other.ymax});
}

bool Box::intersects(const Box& other) const {
    // Edges that only touch count as intersecting; an empty box never intersects anything.
    return valid && other.valid && xmin <= other.xmax && other.xmin <= xmax && ymin <= other.ymax &&
           other.ymin <= ymax;
}

// ---- kinds --------------------------------------------------------------------------

std::string to_string(Kind kind) {
    switch (kind) {
    case Kind::None:
        return "None";
    case Kind::Point:
        return "Point";
    case Kind::Line:
        return "Line";
    case Kind::Polyline:
        return "Polyline";
    case Kind::Region:
        return "Region";
    case Kind::Arc:
        return "Arc";
    case Kind::Text:
        return "Text";
    case Kind::Rectangle:
        return "Rectangle";
    case Kind::RoundedRectangle:
        return "Rounded Rectangle";
    case Kind::Ellipse:
        return "Ellipse";
    case Kind::Multipoint:
        return "Multipoint";
    case Kind::Collection:
        return "Collection";
    }
    // Reached only for a value outside the listed enumerators.
    return "None";
}

// ---- Geometry -----------------------------------------------------------------------

Geometry Geometry::point(double x, double y) {
    Geometry g;
    g.m_Kind = Kind::Point;
    g.m_Parts = {{Point{x, y}}};
    return g;
}

Geometry Geometry::line(Point a, Point b) {
    Geometry g;
    g.m_Kind = Kind::Line;
    g.m_Parts = {{a, b}};
    return g;
}

Geometry Geometry::polyline(std::vector<Part> sections, bool smooth) {
    Geometry g;
    g.m_Kind = Kind::Polyline;
    g.m_Parts = std::move(sections);
    g.m_bSmooth = smooth;
    return g;
}

Geometry Geometry::polyline(Part points, bool smooth) {
    std::vector<Part> sections;
    sections.push_back(std::move(points));
    return polyline(std::move(sections), smooth);
}

Geometry Geometry::polygon(std::vector<Part> rings) {
    Geometry g;
    g.m_Kind = Kind::Region;
    g.m_Parts = std::move(rings);
    return g;
}

Geometry Geometry::multipoint(Part points) {
    Geometry g;
    g.m_Kind = Kind::Multipoint;
    g.m_Parts.push_back(std::move(points));
    return g;
}

Geometry Geometry::arc(Point a, Point b, double start, double end) {
    Geometry g;
    g.m_Kind = Kind::Arc;
    g.m_Corners = std::make_pair(a, b);
    g.m_dStart = start;
    g.m_dEnd = end;
    // Shapes built from corners are drawn once at the default step into m_Parts, which parts()
    // returns unchanged for kinds it does not redraw.
    g.Draw(kDefaultArcStep, g.m_Parts);
    return g;
}

Geometry Geometry::ellipse(Point a, Point b) {
    Geometry g;
    g.m_Kind = Kind::Ellipse;
    g.m_Corners = std::make_pair(a, b);
    g.Draw(kDefaultArcStep, g.m_Parts);
    return g;
}

Geometry Geometry::rectangle(Point a, Point b) {
    Geometry g;
    g.m_Kind = Kind::Rectangle;
    g.m_Corners = std::make_pair(a, b);
    g.Draw(kDefaultArcStep, g.m_Parts);
    return g;
}

Geometry Geometry::rounded_rectangle(Point a, Point b, double radius) {
    Geometry g;
    g.m_Kind = Kind::RoundedRectangle;
    g.m_Corners = std::make_pair(a, b);
    g.m_dRadius = radius;
    g.Draw(kDefaultArcStep, g.m_Parts);
    return g;
}

Geometry Geometry::text(std::string text, Point a, Point b) {
    Geometry g;
    g.m_Kind = Kind::Text;
    g.m_Corners = std::make_pair(a, b);
    g.m_Text = std::move(text);
    g.Draw(kDefaultArcStep, g.m_Parts);
    return g;
}

Geometry Geometry::anchored_text(std::string text, Point anchor, double height) {
    // The box is 1.5 character heights tall above the anchor (height 2 gives a box from anchor.y
    // to anchor.y + 3); the stored height then overrides the box rule in character_height.
    Geometry g = Geometry::text(std::move(text), anchor, Point{anchor.x, anchor.y + 1.5 * height});
    g.m_TextHeight = height;
    return g;
}

Geometry Geometry::collection(std::vector<Geometry> members) {
    Geometry g;
    g.m_Kind = Kind::Collection;
    g.m_Members = std::move(members);
    // m_Parts holds the members' drawings at the default step; parts() redraws the members
    // instead, so a finer step reaches nested arcs too.
    for (const Geometry& m : g.m_Members)
        g.m_Parts.insert(g.m_Parts.end(), m.m_Parts.begin(), m.m_Parts.end());
    return g;
}

void Geometry::Draw(double step, std::vector<Part>& out) const {
    out.clear();
    // Kinds without corners (points, lines, polylines, regions) produce an empty output here.
    if (!m_Corners) return;
    const Point& a = m_Corners->first;
    const Point& b = m_Corners->second;
    Part part;
    switch (m_Kind) {
    case Kind::Arc:
        AddArc(part, a, b, m_dStart, m_dEnd, step);
        break;
    case Kind::Ellipse:
        AddArc(part, a, b, 0, 360, step);
        break;
    case Kind::Rectangle:
        // The ring the reader hands a host for a rectangle.
        part = {a, Point{a.x, b.y}, b, Point{b.x, a.y}, a};
        break;
    case Kind::RoundedRectangle:
        AddRoundedRectangle(part, a, b, m_dRadius, step);
        break;
    case Kind::Text:
        // A text becomes a single point at the lower-left corner of its box, whichever corners
        // were given.
        part = {Point{std::min(a.x, b.x), std::min(a.y, b.y)}};
        break;
    default:
        // Returns with the output left empty, not holding an empty part.
        return;
    }
    out.push_back(std::move(part));
}

std::vector<Part> Geometry::parts(double step) const {
    switch (m_Kind) {
    case Kind::Arc:
    case Kind::Ellipse:
    case Kind::RoundedRectangle: {
        std::vector<Part> out;
        // Only curved kinds depend on the step; rectangles and text draw the same at any step, so
        // they share the default branch.
        Draw(StepOrDefault(step), out);
        return out;
    }
    case Kind::Collection: {
        std::vector<Part> out;
        for (const Geometry& m : m_Members) {
            std::vector<Part> drawn = m.parts(step);
            for (Part& p : drawn) out.push_back(std::move(p));
        }
        return out;
    }
    default:
        return m_Parts;
    }
}

bool Geometry::center_and_radii(Point& center, double& rx, double& ry) const {
    // Only arcs and ellipses built with corners have a centre; anything else returns false and
    // leaves the outputs untouched.
    if ((m_Kind != Kind::Arc && m_Kind != Kind::Ellipse) || !m_Corners) return false;
    const Point& a = m_Corners->first;
    const Point& b = m_Corners->second;
    ArcBox(mif_pt_t{a.x, a.y}, mif_pt_t{b.x, b.y}, center.x, center.y, rx, ry);
    return true;
}

double Geometry::character_height(double spacing) const {
    if (m_Kind != Kind::Text || !m_Corners) return 0;
    if (m_TextHeight) return *m_TextHeight;
    // The reader's rule for a text in a box: n lines and n - 1 gaps of
    // (spacing - 1) line heights, each line 1.5 character heights.
    double n = 1;
    for (char c : m_Text)
        if (c == '\n') ++n;
    // Spacing below 1 would shrink the gaps below zero, so it is raised to 1.
    if (!(spacing >= 1.0)) spacing = 1.0; // NaN too
    const double height = std::fabs(m_Corners->first.y - m_Corners->second.y);
    // For a box 9 units high holding "a\nb" at spacing 1.5 the height is 9 / (2 + 1 * 0.5) / 1.5 =
    // 2.4; at spacing 1 it would be 9 / 2 / 1.5 = 3.
    return height / (n + (n - 1) * (spacing - 1)) / 1.5;
}

Box Geometry::bbox() const {
    Box box;
    switch (m_Kind) {
    case Kind::Arc:
    case Kind::Ellipse:
    case Kind::Rectangle:
    case Kind::RoundedRectangle:
    case Kind::Text:
        // The whole box of the ellipse an arc belongs to, as the writer's Bounds take it.
        if (m_Corners) {
            // Only the two corners are added, so the box covers the full ellipse even when the arc
            // drawn is a small part of it.
            box.add(m_Corners->first);
            box.add(m_Corners->second);
        }
        return box;
    case Kind::Collection:
        for (const Geometry& m : m_Members) box.add(m.bbox());
        return box;
    default:
        // Kinds without corners take the extent of their stored points; an empty geometry yields
        // an invalid box.
        for (const Part& part : m_Parts)
            for (const Point& p : part) box.add(p);
        return box;
    }
}

} // namespace mifdriver
