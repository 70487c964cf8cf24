// The GeoJSON sink: each feature written as it comes.
#include "geojson_sink.h"

#include "properties.h"
#include "text_format.h"

#include <cctype>

namespace geojson {

using features::Property;
using features::SimpleGeometry;
using mifdriver::Part;
using mifdriver::Point;

namespace {

// Writes a position as the two-element array "[x,y]", each coordinate formatted by AppendNumber; a
// Point carries only x and y here, so no third coordinate is ever written.
void JsonPoint(std::string& out, const Point& p) {
    out += '[';
    features::AppendNumber(out, p.x);
    out += ',';
    features::AppendNumber(out, p.y);
    out += ']';
}

// Writes a Part as an array of positions with commas between them; an empty Part gives "[]".
void JsonLine(std::string& out, const Part& line) {
    out += '[';
    for (size_t i = 0; i < line.size(); ++i) {
        if (i) out += ',';
        JsonPoint(out, line[i]);
    }
    out += ']';
}

// Writes an array of position arrays: the rings of a polygon or the lines of a MultiLineString.
void JsonLines(std::string& out, const std::vector<Part>& lines) {
    out += '[';
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += ',';
        JsonLine(out, lines[i]);
    }
    out += ']';
}

// Returns nullptr for kNull, and AppendGeometry turns that into the JSON literal null.
const char* TypeName(SimpleGeometry::Type type) {
    switch (type) {
    case SimpleGeometry::kPoint:
        return "Point";
    case SimpleGeometry::kMultiPoint:
        return "MultiPoint";
    case SimpleGeometry::kLineString:
        return "LineString";
    case SimpleGeometry::kMultiLineString:
        return "MultiLineString";
    case SimpleGeometry::kPolygon:
        return "Polygon";
    case SimpleGeometry::kMultiPolygon:
        return "MultiPolygon";
    case SimpleGeometry::kNull:
        break;
    }
    return nullptr;
}

// kBool is read from the integer field i, so any non-zero i prints true; kBox prints the four
// doubles d[0] to d[3] as one four-number array.
void JsonValue(std::string& out, const Property& p) {
    switch (p.kind) {
    case Property::kNull:
        out += "null";
        break;
    case Property::kBool:
        out += p.i ? "true" : "false";
        break;
    case Property::kInt:
        features::AppendInteger(out, p.i);
        break;
    case Property::kNum:
        features::AppendNumber(out, p.d[0]);
        break;
    case Property::kStr:
        features::AppendJsonString(out, p.s);
        break;
    case Property::kBox:
        for (int k = 0; k < 4; ++k) {
            out += k == 0 ? '[' : ',';
            features::AppendNumber(out, p.d[k]);
        }
        out += ']';
        break;
    }
}

// The property names of the attribute columns: names repeated in a header, or
// taken by a style key, are numbered so that no JSON key repeats.
std::vector<std::string> RowKeys(const std::vector<std::string>& names) {
    // Each candidate is checked against the keys already made and against the style keys, so
    // suffixes count up until one is free. For example, names {"a","a","a#2"} give "a", "a#2",
    // then "a#2#2", because the third name finds "a#2" already taken.
    std::vector<std::string> keys;
    auto taken = [&](const std::string& k) {
        for (const std::string& s : keys)
            if (s == k) return true;
        return features::IsStyleKey(k);
    };
    for (const std::string& name : names) {
        std::string key = name;
        for (int n = 2; taken(key); ++n) key = name + "#" + std::to_string(n);
        keys.push_back(key);
    }
    return keys;
}

// True when the CoordSys clause names longitude/latitude (Earth Projection 1),
// or when there is none (a file's default).
bool LongLat(const std::string& clause) {
    // No clause counts as longitude/latitude. Otherwise the clause is split into lowercase runs of
    // letters and digits, with any other byte as a separator, and only the first four words are
    // compared. "CoordSys Earth Projection 1, 104" gives coordsys/earth/projection/1 and passes;
    // "... Projection 12, ..." fails on "12".
    if (clause.empty()) return true;
    std::vector<std::string> words;
    std::string word;
    for (const char* p = clause.c_str();; ++p) {
        if (*p != '\0' && std::isalnum(static_cast<unsigned char>(*p))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        } else {
            if (!word.empty()) words.push_back(word);
            word.clear();
            // Stopping at four words means any parameters after the projection number never affect
            // the result; the terminator check comes after the flush, so a last word running to
            // the end of the string is still counted.
            if (words.size() == 4 || *p == '\0') break;
        }
    }
    return words.size() == 4 && words[0] == "coordsys" && words[1] == "earth" &&
           words[2] == "projection" && words[3] == "1";
}

} // namespace

// coords nests polygons, then lines, then points. A Point takes the first point of the first line,
// MultiPoint and LineString take the first line, MultiLineString and Polygon take the first
// polygon's lines, and only MultiPolygon walks every polygon. An empty coords writes null, like
// kNull.
void AppendGeometry(std::string& out, const SimpleGeometry& g) {
    const char* name = TypeName(g.type);
    if (name == nullptr || g.coords.empty()) {
        out += "null";
        return;
    }
    out += "{\"type\":\"";
    out += name;
    out += "\",\"coordinates\":";
    switch (g.type) {
    case SimpleGeometry::kPoint:
        JsonPoint(out, g.coords[0][0][0]);
        break;
    case SimpleGeometry::kMultiPoint:
    case SimpleGeometry::kLineString:
        JsonLine(out, g.coords[0][0]);
        break;
    case SimpleGeometry::kMultiLineString:
    case SimpleGeometry::kPolygon:
        JsonLines(out, g.coords[0]);
        break;
    case SimpleGeometry::kMultiPolygon:
        out += '[';
        for (size_t i = 0; i < g.coords.size(); ++i) {
            if (i) out += ',';
            JsonLines(out, g.coords[i]);
        }
        out += ']';
        break;
    case SimpleGeometry::kNull:
        break;
    }
    out += '}';
}

// Column names are converted from the schema's charset to UTF-8 before numbering, so the collision
// checks compare the same text that is written. Create must succeed before Text() is used. The
// collection's "features" array is opened here and left open for Write and Finish.
bool Sink::Begin(const std::shared_ptr<const features::Schema>& schema, features::Report& report) {
    std::vector<std::string> names;
    for (const mifdriver::Column& c : schema->columns)
        names.push_back(mifdriver::to_utf8(c.name, schema->charset));
    m_Keys = RowKeys(names);
    if (!LongLat(schema->coordsys))
        report.Warning(m_O.source + ": warning: the coordinates are not longitude/latitude, so the "
                                    "output is not in RFC 7946's coordinate system (its CoordSys "
                                    "is kept as \"mif:coordsys\")");
    if (!Create(report)) return false;
    if (m_O.form == SinkOptions::Form::Collection) {
        std::string& out = Text();
        out += "{\"type\":\"FeatureCollection\"";
        if (!schema->coordsys.empty()) {
            out += ",\"mif:coordsys\":";
            features::AppendJsonString(out, mifdriver::to_utf8(schema->coordsys, schema->charset));
        }
        out += ",\"features\":[";
    }
    return true;
}

// The separator is chosen from the count before it is incremented, so only the first collection
// feature gets a bare newline. A sequence puts the record separator byte 0x1E before every
// feature, and lines need no separator.
bool Sink::Write(const features::Feature& f, features::Report& report) {
    std::string& out = Text();
    switch (m_O.form) {
    case SinkOptions::Form::Collection:
        out += m_llWritten == 0 ? "\n" : ",\n";
        break;
    case SinkOptions::Form::Sequence:
        out += '\x1e';
        break;
    case SinkOptions::Form::Lines:
        break;
    }
    ++m_llWritten;
    out += "{\"type\":\"Feature\",\"geometry\":";
    AppendGeometry(out, features::ToSimpleGeometry(f, m_O.arcStep));
    out += ",\"properties\":{";
    std::vector<Property> props;
    features::RowProperties(f, props);
    bool first = true;
    // Row values and keys are paired by position, and the loop stops at the shorter of the two
    // lists.
    for (size_t i = 0; i < props.size() && i < m_Keys.size(); ++i) {
        if (!first) out += ',';
        first = false;
        features::AppendJsonString(out, m_Keys[i]);
        out += ':';
        JsonValue(out, props[i]);
    }
    // The same vector is reused for the style properties, which carry their own key. RowKeys has
    // already renamed any column that would clash with them.
    props.clear();
    features::StyleProperties(f, m_O.names, props);
    for (const Property& p : props) {
        if (!first) out += ',';
        first = false;
        features::AppendJsonString(out, p.key);
        out += ':';
        JsonValue(out, p);
    }
    out += "}}";
    // A collection instead writes each newline before the next feature, which keeps the commas in
    // front of the newlines.
    if (m_O.form != SinkOptions::Form::Collection) out += '\n';
    return Written(report);
}

bool Sink::Finish(features::Report& report) {
    // Closes the array and the object. An empty collection ends as "[]}" with no blank line, and a
    // non-empty one puts "]}" on its own line after the last feature.
    if (m_O.form == SinkOptions::Form::Collection) Text() += m_llWritten > 0 ? "\n]}\n" : "]}\n";
    return TextSink::Finish(report);
}

} // namespace geojson
