// The CSV sink and its WKT.
#include "csv_sink.h"

#include "properties.h"
#include "text_format.h"

#include <cmath>

namespace csv {

using features::Property;
using features::SimpleGeometry;
using mifdriver::Part;
using mifdriver::Point;

namespace {

// Appends x and y separated by one space, the WKT form of a coordinate pair;
// features::AppendNumber chooses the digits.
void WktPoint(std::string& out, const Point& p) {
    features::AppendNumber(out, p.x);
    out += ' ';
    features::AppendNumber(out, p.y);
}

// Writes the points in parentheses, separated by ", ". With wrapPoints each point gets its own
// parentheses, the MULTIPOINT form, so two points give "((1 2), (3 4))" instead of "(1 2, 3 4)".
// An empty part gives "()".
void WktLine(std::string& out, const Part& line, bool wrapPoints = false) {
    out += '(';
    for (size_t i = 0; i < line.size(); ++i) {
        if (i) out += ", ";
        if (wrapPoints) out += '(';
        WktPoint(out, line[i]);
        if (wrapPoints) out += ')';
    }
    out += ')';
}

// Puts each part in its own parentheses and the whole list in one more pair, e.g. two rings give
// "((…), (…))". This is the body of both POLYGON and MULTILINESTRING.
void WktLines(std::string& out, const std::vector<Part>& lines) {
    out += '(';
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += ", ";
        WktLine(out, lines[i]);
    }
    out += ')';
}

// Builds the text first and then passes it through AppendField, so a string value holding a comma
// or quote is quoted. kNull gives an empty field, and so does a non-finite kNum, so inf or nan is
// never printed. kBox writes its four numbers separated by spaces, e.g. "0 0 10 5".
void Value(std::string& out, const Property& p) {
    std::string text;
    switch (p.kind) {
    case Property::kNull:
        break;
    case Property::kBool:
        text = p.i ? "true" : "false";
        break;
    case Property::kInt:
        features::AppendInteger(text, p.i);
        break;
    case Property::kNum:
        if (std::isfinite(p.d[0])) features::AppendNumber(text, p.d[0]);
        break;
    case Property::kStr:
        text = p.s;
        break;
    case Property::kBox:
        for (int k = 0; k < 4; ++k) {
            if (k) text += ' ';
            features::AppendNumber(text, p.d[k]);
        }
        break;
    }
    AppendField(out, text);
}

} // namespace

// Text without any of the four characters is appended unchanged, the empty string included.
// Otherwise each quote is doubled inside the surrounding quotes, e.g. say "hi", x becomes "say
// ""hi"", x".
void AppendField(std::string& out, const std::string& text) {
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

void AppendWkt(std::string& out, const SimpleGeometry& g) {
    // An absent geometry, or one with no coordinates, appends nothing, which leaves an empty WKT
    // field. Only kMultiPolygon reads past coords[0]; the other types take their points from
    // coords[0][0] or their lines from coords[0].
    if (g.type == SimpleGeometry::kNull || g.coords.empty()) return;
    switch (g.type) {
    case SimpleGeometry::kPoint:
        out += "POINT (";
        // Precondition: coords[0][0] holds at least one point, because the check above only tests
        // coords itself.
        WktPoint(out, g.coords[0][0][0]);
        out += ')';
        break;
    case SimpleGeometry::kMultiPoint:
        out += "MULTIPOINT ";
        WktLine(out, g.coords[0][0], true);
        break;
    case SimpleGeometry::kLineString:
        out += "LINESTRING ";
        WktLine(out, g.coords[0][0]);
        break;
    case SimpleGeometry::kMultiLineString:
        out += "MULTILINESTRING ";
        WktLines(out, g.coords[0]);
        break;
    case SimpleGeometry::kPolygon:
        out += "POLYGON ";
        WktLines(out, g.coords[0]);
        break;
    case SimpleGeometry::kMultiPolygon:
        out += "MULTIPOLYGON (";
        for (size_t i = 0; i < g.coords.size(); ++i) {
            if (i) out += ", ";
            WktLines(out, g.coords[i]);
        }
        out += ')';
        break;
    // Never reached, since kNull returns early; the case keeps the switch complete.
    case SimpleGeometry::kNull:
        break;
    }
}

// The header row is a literal WKT column, then each schema column name converted to UTF-8 from the
// schema's charset and quoted as needed, then the fixed style keys, ended by CRLF. m_nColumns
// keeps the column count so every later row has the same number of attribute fields. Returns false
// only when Create fails.
bool Sink::Begin(const std::shared_ptr<const features::Schema>& schema, features::Report& report) {
    if (!Create(report)) return false;
    std::string& out = Text();
    out += "WKT";
    for (const mifdriver::Column& c : schema->columns) {
        out += ',';
        AppendField(out, mifdriver::to_utf8(c.name, schema->charset));
    }
    for (size_t i = 0; i < features::kStyleKeyCount; ++i) {
        out += ',';
        out += features::kStyleKeys[i];
    }
    out += "\r\n";
    m_nColumns = schema->columns.size();
    return true;
}

// Each row has 1 + m_nColumns + kStyleKeyCount fields, in header order. When a feature has fewer
// row properties than columns, the remaining fields are empty. Properties beyond m_nColumns are
// dropped.
bool Sink::Write(const features::Feature& f, features::Report& report) {
    std::string& out = Text();
    std::string wkt;
    AppendWkt(wkt, features::ToSimpleGeometry(f, m_O.arcStep));
    // The WKT is built in its own buffer because it holds commas and must be quoted as one field.
    AppendField(out, wkt);
    std::vector<Property> props;
    features::RowProperties(f, props);
    for (size_t i = 0; i < m_nColumns; ++i) {
        out += ',';
        if (i < props.size()) Value(out, props[i]);
    }
    // props is reused; clearing it keeps row properties from being matched against style keys.
    props.clear();
    features::StyleProperties(f, m_O.names, props);
    // Style properties are found by key in kStyleKeys order, so their order in props does not
    // matter. A key missing from props leaves an empty field, and when a key repeats the first
    // match wins.
    for (size_t k = 0; k < features::kStyleKeyCount; ++k) {
        out += ',';
        for (const Property& p : props)
            if (p.key == features::kStyleKeys[k]) {
                Value(out, p);
                break;
            }
    }
    out += "\r\n";
    return Written(report);
}

} // namespace csv
