// mifkit convert: the streaming writer of JSON, CSV and WKT pieces. Every
// piece is appended to a buffer that the command flushes as it grows, so no
// document is ever held whole.
#include "convert.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace mifkit {
using namespace legacy;
namespace convert {

// Writes the shortest text that reads back as the same double, or the bare word null for NaN and
// infinities, which is valid JSON but also reaches WKT and CSV output unchanged.
void AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    // Everyday magnitudes read better without an exponent (500000, not 5e+05).
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', r.ptr - buf));
    // std::to_chars without a format picks scientific notation when that is shorter; when its
    // exponent lies in -5..16 the value is printed again in fixed notation, still shortest.
    // Example: 500000 first comes out as 5e+05, exponent 5, so it becomes 500000; 1e-07 has
    // exponent -7 and stays as it is.
    if (e != nullptr) {
        int exponent = 0;
        // std::from_chars for int accepts a leading minus but not a plus, so a plus sign after the
        // e is stepped over.
        std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
        if (exponent >= -5 && exponent < 17)
            r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    }
    out.append(buf, r.ptr);
}

void AppendInteger(std::string& out, long long value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// Leaves the text bare unless it holds a comma, a double quote, CR or LF; then it wraps the text
// in quotes and doubles each inner quote, so a"b becomes "a""b".
void AppendCsvField(std::string& out, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

namespace {

void JsonPoint(std::string& out, const Pt& p) {
    out += '[';
    AppendNumber(out, p.x);
    out += ',';
    AppendNumber(out, p.y);
    out += ']';
}

void JsonLine(std::string& out, const Ring& line) {
    out += '[';
    for (size_t i = 0; i < line.size(); ++i) {
        if (i) out += ',';
        JsonPoint(out, line[i]);
    }
    out += ']';
}

void JsonLines(std::string& out, const std::vector<Ring>& lines) {
    out += '[';
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += ',';
        JsonLine(out, lines[i]);
    }
    out += ']';
}

void WktPoint(std::string& out, const Pt& p) {
    AppendNumber(out, p.x);
    out += ' ';
    AppendNumber(out, p.y);
}

// With wrapPoints each point gets its own parentheses, the MULTIPOINT form ((1 2), (3 4));
// otherwise the points are listed bare, as in (1 2, 3 4).
void WktLine(std::string& out, const Ring& line, bool wrapPoints = false) {
    out += '(';
    for (size_t i = 0; i < line.size(); ++i) {
        if (i) out += ", ";
        if (wrapPoints) out += '(';
        WktPoint(out, line[i]);
        if (wrapPoints) out += ')';
    }
    out += ')';
}

void WktLines(std::string& out, const std::vector<Ring>& lines) {
    out += '(';
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += ", ";
        WktLine(out, lines[i]);
    }
    out += ')';
}

// kNull has no name, and this null return is what makes AppendGeoJson write the JSON null for it.
const char* TypeName(Geometry::Type type) {
    switch (type) {
    case Geometry::kPoint:
        return "Point";
    case Geometry::kMultiPoint:
        return "MultiPoint";
    case Geometry::kLineString:
        return "LineString";
    case Geometry::kMultiLineString:
        return "MultiLineString";
    case Geometry::kPolygon:
        return "Polygon";
    case Geometry::kMultiPolygon:
        return "MultiPolygon";
    case Geometry::kNull:
        break;
    }
    return nullptr;
}

} // namespace

// Reads g.coords as polygons of rings of points: single-part types use only coords[0], a Point
// only the first point of its first ring, and a MultiPolygon every entry. Only the outer list is
// checked for emptiness before indexing.
void AppendGeoJson(std::string& out, const Geometry& g) {
    const char* name = TypeName(g.type);
    if (name == nullptr || g.coords.empty()) {
        out += "null";
        return;
    }
    out += "{\"type\":\"";
    out += name;
    out += "\",\"coordinates\":";
    switch (g.type) {
    case Geometry::kPoint:
        JsonPoint(out, g.coords[0][0][0]);
        break;
    case Geometry::kMultiPoint:
    case Geometry::kLineString:
        JsonLine(out, g.coords[0][0]);
        break;
    case Geometry::kMultiLineString:
    case Geometry::kPolygon:
        JsonLines(out, g.coords[0]);
        break;
    case Geometry::kMultiPolygon:
        out += '[';
        for (size_t i = 0; i < g.coords.size(); ++i) {
            if (i) out += ',';
            JsonLines(out, g.coords[i]);
        }
        out += ']';
        break;
    case Geometry::kNull:
        break;
    }
    out += '}';
}

void AppendWkt(std::string& out, const Geometry& g) {
    // A null or empty geometry appends nothing at all, unlike AppendGeoJson, which writes null.
    if (g.type == Geometry::kNull || g.coords.empty()) return;
    switch (g.type) {
    case Geometry::kPoint:
        out += "POINT (";
        WktPoint(out, g.coords[0][0][0]);
        out += ')';
        break;
    case Geometry::kMultiPoint:
        out += "MULTIPOINT ";
        WktLine(out, g.coords[0][0], true);
        break;
    case Geometry::kLineString:
        out += "LINESTRING ";
        WktLine(out, g.coords[0][0]);
        break;
    case Geometry::kMultiLineString:
        out += "MULTILINESTRING ";
        WktLines(out, g.coords[0]);
        break;
    case Geometry::kPolygon:
        out += "POLYGON ";
        WktLines(out, g.coords[0]);
        break;
    case Geometry::kMultiPolygon:
        out += "MULTIPOLYGON (";
        for (size_t i = 0; i < g.coords.size(); ++i) {
            if (i) out += ", ";
            WktLines(out, g.coords[i]);
        }
        out += ')';
        break;
    case Geometry::kNull:
        break;
    }
}

} // namespace convert
} // namespace mifkit
