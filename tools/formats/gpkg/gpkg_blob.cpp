// GeoPackage geometry blobs: header and well-known binary, both ways.
#include "gpkg_blob.h"

#include "rings.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace formats::gpkg {

using mifdriver::Box;
using mifdriver::Geometry;
using mifdriver::Kind;
using mifdriver::Part;
using mifdriver::Point;

namespace {

// Derived from the byte-order macros that GCC and Clang predefine. Every read and write swaps
// bytes only when the data's order differs from the host's.
constexpr bool kHostLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
// Caps the nesting of collections and compound curves, so a blob of deeply nested members fails
// with a message instead of recursing without bound.
constexpr int kMaxDepth = 32;
constexpr double kPi = 3.14159265358979323846;

// ---- writing ---------------------------------------------------------------------

class Out {
  public:
    // Appends to the string it is given, so several writers can share one buffer. The string must
    // outlive the writer.
    explicit Out(std::string& s) : m_S(s) {}
    void Byte(std::uint8_t b) { m_S.push_back(static_cast<char>(b)); }
    void U32(std::uint32_t v) {
        // Output is always little-endian, which matches the byte-order byte that Header writes.
        if (!kHostLittle) v = __builtin_bswap32(v);
        m_S.append(reinterpret_cast<const char*>(&v), 4);
    }
    void F64(double d) {
        std::uint64_t v;
        // memcpy moves the double's bits into an integer without breaking aliasing rules, so they
        // can be swapped as one 64-bit value.
        std::memcpy(&v, &d, 8);
        if (!kHostLittle) v = __builtin_bswap64(v);
        m_S.append(reinterpret_cast<const char*>(&v), 8);
    }
    void Header(std::uint32_t type) {
        Byte(1); // little-endian
        U32(type);
    }
    // A WKB point list: a 32-bit count, then the x and y of each point, with no header of its own.
    void Points(const Part& part) {
        U32(static_cast<std::uint32_t>(part.size()));
        for (const Point& p : part) {
            F64(p.x);
            F64(p.y);
        }
    }
    // The trailing underscore keeps the method from clashing with the Point type.
    void Point_(const Point& p) {
        Header(kWkbPoint);
        F64(p.x);
        F64(p.y);
    }
    void Line(const Part& part) {
        Header(kWkbLineString);
        Points(part);
    }
    // Each ring is written as its own point list after the ring count. The caller has already
    // closed and oriented the rings.
    void Polygon(const features::Polygon& rings) {
        Header(kWkbPolygon);
        U32(static_cast<std::uint32_t>(rings.size()));
        for (const Part& r : rings) Points(r);
    }

  private:
    std::string& m_S;
};

// Grows the box by every point of every part; an empty list leaves it unchanged.
void AddBox(Box& box, const std::vector<Part>& parts) {
    for (const Part& p : parts)
        for (const Point& q : p) box.add(q);
}

// Takes its ring by value, so the caller's copy is not closed.
Part Closed(Part r) {
    features::CloseRing(r);
    return r;
}

// Writes one non-collection geometry; returns its WKB type.
std::uint32_t WriteSimple(const Geometry& g, double step, Out& out, Box& box) {
    switch (g.kind()) {
    case Kind::Point:
    case Kind::Text: {
        // at(0) throws when a point or text has no part.
        const Part& p = g.parts().at(0);
        out.Point_(p.at(0));
        box.add(p[0]);
        return kWkbPoint;
    }
    case Kind::Multipoint: {
        // Copied, so an absent part gives an empty MultiPoint with a count of 0 instead of an
        // index error.
        const Part pts = g.parts().empty() ? Part() : g.parts()[0];
        out.Header(kWkbMultiPoint);
        out.U32(static_cast<std::uint32_t>(pts.size()));
        // Each member of a WKB MultiPoint is a full Point with its own byte-order and type header,
        // not a bare coordinate pair.
        for (const Point& p : pts) out.Point_(p);
        AddBox(box, g.parts());
        return kWkbMultiPoint;
    }
    case Kind::Line:
    case Kind::Arc:
    case Kind::Polyline: {
        // parts(step) draws arcs as points at the given step and may give several sections. A
        // single section becomes a LineString; three sections become a MultiLineString of 3.
        std::vector<Part> sections = g.parts(step);
        AddBox(box, sections);
        if (sections.size() == 1) {
            out.Line(sections[0]);
            return kWkbLineString;
        }
        out.Header(kWkbMultiLineString);
        out.U32(static_cast<std::uint32_t>(sections.size()));
        for (const Part& s : sections) out.Line(s);
        return kWkbMultiLineString;
    }
    case Kind::Rectangle:
    case Kind::RoundedRectangle:
    case Kind::Ellipse:
    case Kind::Region: {
        std::vector<Part> rings = g.parts(step);
        AddBox(box, rings);
        std::vector<features::Polygon> polygons;
        if (g.kind() == Kind::Region) {
            // A region's rings are grouped into polygons, each with its outer ring
            // counter-clockwise followed by its holes.
            polygons = features::NestRings(rings, features::Orientation::OuterCounterClockwise);
        } else if (!rings.empty()) {
            // Rectangles, rounded rectangles and ellipses have one ring. It is closed and, when
            // its doubled signed area is negative (clockwise), reversed.
            Part r = Closed(rings[0]);
            if (features::SignedArea2(r) < 0) std::reverse(r.begin(), r.end());
            polygons.push_back({std::move(r)});
        }
        // One polygon is written as a Polygon. None or several are written as a MultiPolygon,
        // whose count may then be 0.
        if (polygons.size() == 1) {
            out.Polygon(polygons[0]);
            return kWkbPolygon;
        }
        out.Header(kWkbMultiPolygon);
        out.U32(static_cast<std::uint32_t>(polygons.size()));
        for (const auto& p : polygons) out.Polygon(p);
        return kWkbMultiPolygon;
    }
    default:
        return kWkbGeometry;
    }
}

// ---- reading ---------------------------------------------------------------------

struct Failure {
    std::string message;
};

// What a WKB geometry holds, by family; a collection keeps its families in
// the order of their first member.
struct Gathered {
    Part points;
    std::vector<Part> lines;
    std::vector<Part> rings;
    std::vector<int> order; // 0 points, 1 lines, 2 rings
    void Note(int family) {
        // Records a family only the first time it is seen, so a line, a point and another line
        // give order {1, 0}.
        if (std::find(order.begin(), order.end(), family) == order.end()) order.push_back(family);
    }
};

class In {
  public:
    // base is the offset of data within the whole blob, so failure messages name the byte of the
    // blob, not of the WKB alone.
    In(const std::uint8_t* data, size_t size, size_t base, double step, DecodeNotes& notes)
        : m_P(data), m_N(size), m_Base(base), m_Step(step), m_Notes(notes) {}

    [[noreturn]] void Fail(const std::string& what) const {
        // Caught by DecodeBlob, which turns it into its error text; reading stops at the first
        // failure.
        throw Failure{what + " at byte " + std::to_string(m_Base + m_At)};
    }
    void Need(size_t n) const {
        // Subtracts rather than adds: m_At never passes m_N, so a huge n cannot overflow the test.
        if (m_N - m_At < n) Fail("the WKB is cut short");
    }
    std::uint8_t Byte() {
        Need(1);
        return m_P[m_At++];
    }
    std::uint32_t U32(bool little) {
        Need(4);
        std::uint32_t v;
        std::memcpy(&v, m_P + m_At, 4);
        m_At += 4;
        if (little != kHostLittle) v = __builtin_bswap32(v);
        return v;
    }
    double F64(bool little) {
        Need(8);
        std::uint64_t v;
        std::memcpy(&v, m_P + m_At, 8);
        m_At += 8;
        if (little != kHostLittle) v = __builtin_bswap64(v);
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    // A count of items of at least minSize bytes each, checked against what is left.
    std::uint32_t Count(bool little, size_t minSize) {
        std::uint32_t n = U32(little);
        // Checks the count against the bytes left before anything is reserved, so a corrupt count
        // fails at once instead of allocating. For example, 1000 points of 16 bytes with 100 bytes
        // left fail.
        if (minSize > 0 && n > (m_N - m_At) / minSize)
            Fail("the WKB is cut short: a count of " + std::to_string(n) + " passes its end");
        return n;
    }

    struct Head {
        bool little;
        std::uint32_t type;
        int dims; // coordinates per point
    };
    Head ReadHead() {
        std::uint8_t order = Byte();
        if (order > 1) Fail("byte order " + std::to_string(order) + " is neither 0 nor 1");
        bool little = order == 1;
        std::uint32_t raw = U32(little);
        bool z = false, m = false;
        // EWKB flags, met in files that are not quite GeoPackages
        if (raw & 0x80000000u) z = true;
        if (raw & 0x40000000u) m = true;
        raw &= 0x0FFFFFFFu;
        // ISO codes add 1000 for Z, 2000 for M and 3000 for ZM. Raw 3002 gives base 2 (LineString)
        // and dim 3, so z and m are both set and each point takes 4 coordinates.
        std::uint32_t base = raw % 1000, dim = raw / 1000;
        if (dim > 3) Fail("unknown WKB geometry type " + std::to_string(raw));
        if (dim == 1 || dim == 3) z = true;
        if (dim == 2 || dim == 3) m = true;
        // Extra coordinates are read and dropped; the notes let the caller report that.
        if (z) m_Notes.droppedZ = true;
        if (m) m_Notes.droppedM = true;
        return Head{little, base, 2 + (z ? 1 : 0) + (m ? 1 : 0)};
    }
    Point ReadPoint(const Head& h) {
        double x = F64(h.little), y = F64(h.little);
        // Reads and discards Z and M, keeping only x and y.
        for (int i = 2; i < h.dims; ++i) F64(h.little);
        return Point{x, y};
    }
    Part ReadPoints(const Head& h) {
        // Each point takes dims × 8 bytes, so a 2D count of 10 needs at least 160 bytes left.
        std::uint32_t n = Count(h.little, static_cast<size_t>(h.dims) * 8);
        Part part;
        part.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) part.push_back(ReadPoint(h));
        return part;
    }

    // Appends the drawing of a circular string (arcs through each three points).
    void DrawCircular(const Part& pts, Part& out) {
        if (pts.empty()) return;
        m_Notes.drewCurves = true;
        // The first point is skipped when it repeats the last point already drawn, so joined
        // curves do not double their joint.
        if (out.empty() || out.back() != pts[0]) out.push_back(pts[0]);
        // Consecutive arcs share an endpoint: 5 points make the arcs (0,1,2) and (2,3,4).
        for (size_t i = 0; i + 2 < pts.size(); i += 2) DrawArc(pts[i], pts[i + 1], pts[i + 2], out);
    }
    void DrawArc(const Point& a, const Point& b, const Point& c, Part& out) {
        double cx, cy;
        // An arc whose start and end coincide is a full circle through b. b is taken as
        // diametrically opposite a, so the centre is their midpoint.
        bool full = a == c;
        if (full) {
            cx = (a.x + b.x) / 2;
            cy = (a.y + b.y) / 2;
        } else {
            // Twice the signed area of triangle abc. Zero means the points are collinear and have
            // no circumcircle.
            double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
            if (d == 0 || !std::isfinite(d)) { // collinear: a straight line
                out.push_back(b);
                out.push_back(c);
                return;
            }
            double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y,
                   c2 = c.x * c.x + c.y * c.y;
            // The circumcentre, by the determinant formula, is equidistant from a, b and c.
            cx = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
            cy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
        }
        double r = std::hypot(a.x - cx, a.y - cy);
        double t0 = std::atan2(a.y - cy, a.x - cx);
        double sweep;
        if (full) {
            sweep = 2 * kPi;
        } else {
            // The sign of the turn from a→b to b→c gives the direction. Positive is
            // counter-clockwise and forces the sweep from a to c positive; negative forces it
            // negative. Either way the arc passes through b.
            double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
            double t2 = std::atan2(c.y - cy, c.x - cx);
            sweep = t2 - t0;
            if (cross > 0 && sweep < 0) sweep += 2 * kPi;
            if (cross < 0 && sweep > 0) sweep -= 2 * kPi;
        }
        // The step is in degrees, 5 by default when unset or not finite, converted to radians. A
        // quarter circle at 5 degrees gives ceil(90 / 5) = 18 segments.
        double step = (m_Step > 0 && std::isfinite(m_Step) ? m_Step : 5.0) * kPi / 180;
        const double steps = std::ceil(std::fabs(sweep) / step);
        if (!std::isfinite(steps) || !std::isfinite(r)) { // not a circle: a straight line
            out.push_back(b);
            out.push_back(c);
            return;
        }
        // At least one segment and at most 36000, so a tiny step cannot produce millions of
        // points. The loop adds the n − 1 inner points, and c ends the arc exactly.
        const long n = static_cast<long>(std::clamp(steps, 1.0, 36000.0));
        for (long k = 1; k < n; ++k) {
            double t = t0 + sweep * static_cast<double>(k) / static_cast<double>(n);
            out.push_back(Point{cx + r * std::cos(t), cy + r * std::sin(t)});
        }
        out.push_back(c);
    }

    // One curve (LineString, CircularString or CompoundCurve) as points.
    Part ReadCurve(int depth) {
        Head h = ReadHead();
        return ReadCurveBody(h, depth);
    }
    Part ReadCurveBody(const Head& h, int depth) {
        switch (h.type) {
        case kWkbLineString:
            return ReadPoints(h);
        case kWkbCircularString: {
            Part drawn;
            DrawCircular(ReadPoints(h), drawn);
            return drawn;
        }
        case kWkbCompoundCurve: {
            if (depth > kMaxDepth) Fail("geometries nest too deep");
            // Each member is at least an empty curve: 1 byte-order byte, 4 type bytes and 4 count
            // bytes, hence 9.
            std::uint32_t n = Count(h.little, 9);
            Part all;
            for (std::uint32_t i = 0; i < n; ++i) {
                Part piece = ReadCurve(depth + 1);
                // 1 when the piece starts where the curve so far ends, so the shared point is
                // taken only once.
                size_t from = !all.empty() && !piece.empty() && all.back() == piece.front();
                all.insert(all.end(), piece.begin() + static_cast<long>(from), piece.end());
            }
            return all;
        }
        default:
            Fail("WKB type " + std::to_string(h.type) + " where a curve belongs");
        }
    }

    void Read(Gathered& g, int depth) {
        if (depth > kMaxDepth) Fail("geometries nest too deep");
        Head h = ReadHead();
        // Only the outermost type is noted. DecodeBlob uses it to tell a lone Point or a
        // GeometryCollection from the multi forms.
        if (depth == 0) m_Notes.type = h.type;
        switch (h.type) {
        case kWkbPoint: {
            Point p = ReadPoint(h);
            if (!(std::isnan(p.x) && std::isnan(p.y))) { // NaN, NaN: POINT EMPTY
                g.points.push_back(p);
                g.Note(0);
            }
            break;
        }
        case kWkbLineString:
        case kWkbCircularString:
        case kWkbCompoundCurve: {
            Part line = ReadCurveBody(h, depth);
            if (!line.empty()) {
                g.lines.push_back(std::move(line));
                g.Note(1);
            }
            break;
        }
        case kWkbPolygon:
        case kWkbTriangle: {
            // Triangles are read as polygons; each ring needs at least its 4-byte count.
            std::uint32_t n = Count(h.little, 4);
            for (std::uint32_t i = 0; i < n; ++i) {
                Part ring = ReadPoints(h);
                if (!ring.empty()) {
                    g.rings.push_back(std::move(ring));
                    g.Note(2);
                }
            }
            break;
        }
        case kWkbCurvePolygon: {
            std::uint32_t n = Count(h.little, 9);
            for (std::uint32_t i = 0; i < n; ++i) {
                // The rings of a curve polygon are whole curves with their own headers, drawn into
                // points.
                Part ring = ReadCurve(depth + 1);
                if (!ring.empty()) {
                    g.rings.push_back(std::move(ring));
                    g.Note(2);
                }
            }
            break;
        }
        case kWkbMultiPoint:
        case kWkbMultiLineString:
        case kWkbMultiPolygon:
        case kWkbGeometryCollection:
        case kWkbMultiCurve:
        case kWkbMultiSurface: {
            std::uint32_t n = Count(h.little, 9);
            // Members of every multi and collection type are gathered into the same three
            // families, so nested collections are flattened.
            for (std::uint32_t i = 0; i < n; ++i) Read(g, depth + 1);
            break;
        }
        default:
            Fail("unsupported WKB geometry type " + std::to_string(h.type));
        }
    }

    size_t At() const { return m_At; }

  private:
    const std::uint8_t* m_P;
    size_t m_N;
    size_t m_At = 0;
    size_t m_Base;
    double m_Step;
    DecodeNotes& m_Notes;
};

// Turns one gathered family into a geometry: points become a Multipoint, lines a Polyline with one
// section per line, rings a Region.
Geometry Family(const Gathered& g, int family) {
    switch (family) {
    case 0:
        return Geometry::multipoint(g.points);
    case 1:
        return Geometry::polyline(g.lines);
    default:
        return Geometry::region(g.rings);
    }
}

// Reads a double at any position of the header, aligned or not.
double ReadF64(const std::uint8_t* p, bool little) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if (little != kHostLittle) v = __builtin_bswap64(v);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

} // namespace

const char* WkbTypeName(std::uint32_t type) {
    switch (type) {
    case kWkbPoint:
        return "POINT";
    case kWkbLineString:
        return "LINESTRING";
    case kWkbPolygon:
        return "POLYGON";
    case kWkbMultiPoint:
        return "MULTIPOINT";
    case kWkbMultiLineString:
        return "MULTILINESTRING";
    case kWkbMultiPolygon:
        return "MULTIPOLYGON";
    case kWkbGeometryCollection:
        return "GEOMETRYCOLLECTION";
    case kWkbCircularString:
        return "CIRCULARSTRING";
    case kWkbCompoundCurve:
        return "COMPOUNDCURVE";
    case kWkbCurvePolygon:
        return "CURVEPOLYGON";
    case kWkbMultiCurve:
        return "MULTICURVE";
    case kWkbMultiSurface:
        return "MULTISURFACE";
    default:
        return "GEOMETRY";
    }
}

int WkbTypeFromName(const std::string& name) {
    // Tries each code from 0 to 12 in turn, upper-casing the name's ASCII letters before
    // comparing. "multiPolygon" gives 6 and "geometry" gives 0, while "TRIANGLE" gives -1 because
    // 17 is never tried.
    for (std::uint32_t t = 0; t <= kWkbMultiSurface; ++t) {
        const char* n = WkbTypeName(t);
        if (name.size() == std::strlen(n) &&
            std::equal(name.begin(), name.end(), n, [](char a, char b) {
                return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b;
            }))
            return static_cast<int>(t);
    }
    return -1;
}

bool EncodeBlob(const Geometry& g, std::int32_t srsId, double arcStep, std::string& out,
                std::uint32_t& type, Box& envelope) {
    out.clear();
    envelope = Box();
    type = kWkbGeometry;
    if (g.kind() == Kind::None) return false;
    // Header: magic, version 0, flags (little-endian; envelope [minx, maxx,
    // miny, maxy] or none for points), srs_id; the envelope is patched in below.
    const bool point = g.kind() == Kind::Point || g.kind() == Kind::Text;
    // The 8-byte header starts with the magic "GP" and version 0; byte 3 holds the flags once they
    // are known.
    out.append("GP", 2);
    out.push_back('\0');
    out.push_back('\0'); // flags, set below
    Out w(out);
    w.U32(static_cast<std::uint32_t>(srsId));
    const size_t envelopeAt = out.size();
    // A 32-byte placeholder for four doubles. Points carry no envelope, so their WKB follows the
    // srs_id directly.
    if (!point) out.append(32, '\0');
    if (g.kind() == Kind::Collection) {
        w.Header(kWkbGeometryCollection);
        w.U32(static_cast<std::uint32_t>(g.members().size()));
        // Every member is written into the same envelope, which gives the collection's overall
        // box.
        for (const Geometry& m : g.members()) WriteSimple(m, arcStep, w, envelope);
        type = kWkbGeometryCollection;
    } else {
        type = WriteSimple(g, arcStep, w, envelope);
    }
    // Bit 0 marks little-endian, bits 1 to 3 hold the envelope indicator, and bit 4 marks an empty
    // geometry. A non-empty polygon gets 1 | 2 = 3; an empty line gets 1 | 16 = 17.
    std::uint8_t flags = 1; // little-endian
    if (envelope.empty()) {
        flags |= 1u << 4; // empty geometry
        // An empty geometry has no envelope, so the placeholder is removed and the WKB moves up to
        // byte 8.
        if (!point) out.erase(envelopeAt, 32);
    } else if (!point) {
        flags |= 1u << 1; // envelope indicator 1: [minx, maxx, miny, maxy]
        std::string env;
        Out e(env);
        e.F64(envelope.xmin);
        e.F64(envelope.xmax);
        e.F64(envelope.ymin);
        e.F64(envelope.ymax);
        // The envelope has the same length as the placeholder, so the WKB after it stays where it
        // is.
        out.replace(envelopeAt, 32, env);
    }
    out[3] = static_cast<char>(flags);
    return true;
}

bool DecodeHeader(const std::uint8_t* data, size_t size, BlobHeader& header, std::string& error) {
    header = BlobHeader();
    if (size < 8) {
        error = "the geometry blob is cut short: " + std::to_string(size) +
                " bytes, where its header alone takes 8";
        return false;
    }
    if (data[0] != 'G' || data[1] != 'P') {
        error = "not a GeoPackage geometry blob (it does not begin with \"GP\")";
        return false;
    }
    if (data[2] != 0) {
        error = "geometry blob version " + std::to_string(data[2]) + " is not 0";
        return false;
    }
    const std::uint8_t flags = data[3];
    // Bit 5 marks the extended geometry type of the GeoPackage standard.
    if (flags & (1u << 5)) {
        error = "an extended geometry type, which is not read";
        return false;
    }
    const bool little = (flags & 1u) != 0;
    const unsigned indicator = (flags >> 1) & 7u;
    // Bytes of envelope per indicator: none, 4 doubles (x and y), 6 (with z or m), or 8 (with z
    // and m). Indicator 1 makes the header 40 bytes.
    static const size_t kEnvelope[] = {0, 32, 48, 48, 64};
    if (indicator > 4) {
        error = "envelope indicator " + std::to_string(indicator) + " is not 0 to 4";
        return false;
    }
    const size_t need = 8 + kEnvelope[indicator];
    if (size < need) {
        error = "the geometry blob is cut short: " + std::to_string(size) +
                " bytes, where its header takes " + std::to_string(need);
        return false;
    }
    std::uint32_t srs;
    std::memcpy(&srs, data + 4, 4);
    if (little != kHostLittle) srs = __builtin_bswap32(srs);
    header.srsId = static_cast<std::int32_t>(srs);
    header.empty = (flags & (1u << 4)) != 0;
    // Only x and y are kept. Any z or m bounds that follow are passed over through wkbOffset.
    if (indicator > 0) {
        double minx = ReadF64(data + 8, little), maxx = ReadF64(data + 16, little);
        double miny = ReadF64(data + 24, little), maxy = ReadF64(data + 32, little);
        header.hasEnvelope = true;
        // Adding both corners builds the box without relying on the order of its fields.
        header.envelope.add(Point{minx, miny});
        header.envelope.add(Point{maxx, maxy});
    }
    header.wkbOffset = need;
    return true;
}

bool DecodeBlob(const std::uint8_t* data, size_t size, double arcStep, Geometry& out,
                BlobHeader& header, DecodeNotes& notes, std::string& error) {
    out = Geometry();
    notes = DecodeNotes();
    if (!DecodeHeader(data, size, header, error)) return false;
    Gathered g;
    try {
        In in(data + header.wkbOffset, size - header.wkbOffset, header.wkbOffset, arcStep, notes);
        in.Read(g, 0);
    } catch (const Failure& f) {
        error = f.message;
        return false;
    } catch (const std::bad_alloc&) {
        error = "the geometry is too large to hold";
        return false;
    }
    // No member survived because all were empty, so out stays Kind::None and the call still
    // succeeds.
    if (g.order.empty()) return true; // empty
    if (notes.type == kWkbGeometryCollection || g.order.size() > 1) {
        // A collection, or a multi-geometry whose members are of several
        // families (which a well-formed one never is).
        std::vector<Geometry> members;
        for (int family : g.order) members.push_back(Family(g, family));
        out = Geometry::collection(std::move(members));
    } else if (g.order[0] == 0 && notes.type == kWkbPoint) {
        out = Geometry::point(g.points[0]);
    } else {
        // lines, polygons and points of the multi and curve forms: one object
        out = Family(g, g.order[0]);
    }
    return true;
}

namespace {

// The envelope of a blob for the SQL functions: its header's, or its points'.
bool BlobBox(sqlite3_value* v, Box& box, bool& empty) {
    // Values that are not blobs, such as NULL or text, give false, which the SQL functions turn
    // into NULL.
    if (sqlite3_value_type(v) != SQLITE_BLOB) return false;
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
    size_t size = static_cast<size_t>(sqlite3_value_bytes(v));
    BlobHeader h;
    std::string error;
    if (!DecodeHeader(data, size, h, error)) return false;
    empty = h.empty;
    if (h.empty) return true;
    // Points are written without an envelope, so only then is the whole blob decoded, at the
    // default step of 5 degrees.
    if (h.hasEnvelope) {
        box = h.envelope;
        return true;
    }
    Geometry g;
    DecodeNotes notes;
    if (!DecodeBlob(data, size, 5.0, g, h, notes, error)) return false;
    box = g.bbox();
    empty = box.empty();
    return true;
}

template <int Which>
void Extent(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Box box;
    bool empty = false;
    // NULL for unreadable, empty or boxless geometries, in line with the R-tree triggers, which
    // skip empty geometries.
    if (!BlobBox(argv[0], box, empty) || empty || box.empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    // The order matches the template arguments registered below: 0 ST_MinX, 1 ST_MaxX, 2 ST_MinY,
    // 3 ST_MaxY.
    const double values[] = {box.xmin, box.xmax, box.ymin, box.ymax};
    sqlite3_result_double(ctx, values[Which]);
}

void IsEmpty(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Box box;
    bool empty = false;
    if (!BlobBox(argv[0], box, empty)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, empty ? 1 : 0);
}

} // namespace

int RegisterFunctions(sqlite3* db) {
    // Marked deterministic because each result depends only on its argument.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    struct {
        const char* name;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    } const functions[] = {{"ST_MinX", Extent<0>},
                           {"ST_MaxX", Extent<1>},
                           {"ST_MinY", Extent<2>},
                           {"ST_MaxY", Extent<3>},
                           {"ST_IsEmpty", IsEmpty}};
    for (const auto& f : functions) {
        int rc = sqlite3_create_function(db, f.name, 1, flags, nullptr, f.fn, nullptr, nullptr);
        // Stops at the first failure; functions already registered stay registered.
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

} // namespace formats::gpkg
