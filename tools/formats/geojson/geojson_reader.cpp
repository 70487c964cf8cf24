// The GeoJSON reader's second pass: each feature parsed with simdjson's
// On-Demand API from its span of the text. The first pass (geojson_scan.cpp)
// has checked the text as JSON, so errors here are about GeoJSON: they name
// the feature and the member at fault.
#include "geojson_reader.h"
#include "geojson_scan.h"
#include "text_format.h"

#include <simdjson.h>

#include <charconv>
#include <cstring>

namespace geojson {

namespace od = simdjson::ondemand;

namespace {

// The top geometry has depth 0, and each nested GeometryCollection adds one. Geometry fails when a
// collection sits at this depth, before any of its elements are read.
constexpr int kMaxCollectionDepth = 64; // GeometryCollections inside each other

// Thrown inside the reader only, caught by Read.
struct Fault {
    // The path inside the feature, e.g. "geometry.coordinates[3][0]"; it is empty for the feature
    // as a whole.
    std::string member;
    std::string message;
};

// Throws instead of returning, so the nested parse calls need no checks on return; Next catches
// the Fault and copies it into an Error.
void Fail(const std::string& member, const std::string& message) {
    throw Fault{member, message};
}

// Unwraps a simdjson result and throws a Fault naming member and what on any error code, so
// callers can chain reads as if they could not fail.
template <class T>
T Get(simdjson::simdjson_result<T>&& r, const std::string& member, const char* what) {
    T value;
    if (std::move(r).get(value) != simdjson::SUCCESS) Fail(member, what);
    return value;
}

// A value as compact JSON text. The first pass bounded the nesting.
void AppendJson(std::string& out, od::value v, const std::string& member) {
    od::json_type type = Get(v.type(), member, "unreadable value");
    switch (type) {
    case od::json_type::array: {
        out += '[';
        bool first = true;
        for (auto element : Get(v.get_array(), member, "unreadable array")) {
            if (!first) out += ',';
            first = false;
            AppendJson(out, Get(std::move(element), member, "unreadable array"), member);
        }
        out += ']';
        break;
    }
    case od::json_type::object: {
        out += '{';
        bool first = true;
        for (auto field : Get(v.get_object(), member, "unreadable object")) {
            if (!first) out += ',';
            first = false;
            od::field f = Get(std::move(field), member, "unreadable object");
            features::AppendJsonString(out,
                                       Get(f.unescaped_key(), member, "unreadable member name"));
            out += ':';
            AppendJson(out, f.value(), member);
        }
        out += '}';
        break;
    }
    case od::json_type::string:
        features::AppendJsonString(out, Get(v.get_string(), member, "unreadable string"));
        break;
    // Numbers, booleans and null are copied as their raw token. The token can carry the blanks or
    // the record separator that follow it in the input, and these are trimmed to keep the output
    // compact, e.g. "12 \n" becomes "12".
    default:
        out += v.raw_json_token();
        while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\n' ||
                                out.back() == '\r' || out.back() == '\x1e'))
            out.pop_back();
        break;
    }
}

// A number's text to a double; false beyond the double's range.
bool NumberText(std::string_view token, double& value) {
    // from_chars reports out of range for text like "1e400", and that gives false.
    auto r = std::from_chars(token.data(), token.data() + token.size(), value);
    return r.ec == std::errc();
}

// Keeps only the leading run of number characters of the raw token, so from_chars sees the number
// without any trailing blanks; member is not used.
std::string_view Token(od::value& v, const std::string& member) {
    (void)member;
    std::string_view t = v.raw_json_token();
    size_t end = 0;
    while (end < t.size() && std::strchr("-+.eE0123456789", t[end]) != nullptr && t[end] != '\0')
        ++end;
    return t.substr(0, end);
}

void ReadValue(od::value v, Value& out, const std::string& member) {
    // Every field starts at its default, so only the fields of the chosen kind are set.
    out = Value();
    od::json_type type = Get(v.type(), member, "unreadable value");
    switch (type) {
    case od::json_type::null:
        out.kind = Value::kNull;
        break;
    case od::json_type::boolean:
        out.kind = Value::kBool;
        out.b = Get(v.get_bool(), member, "unreadable boolean");
        break;
    case od::json_type::number: {
        // Integer first: "42" is kInt. "4.2" and "1e3" stop from_chars early, and an integer
        // beyond long long is out of range; both then become kNum (1e3 is 1000). "1e400" fits
        // neither type and stays kStr, as written.
        std::string_view token = Token(v, member);
        long long i = 0;
        auto r = std::from_chars(token.data(), token.data() + token.size(), i);
        if (r.ec == std::errc() && r.ptr == token.data() + token.size()) {
            out.kind = Value::kInt;
            out.i = i;
        } else if (NumberText(token, out.d)) {
            out.kind = Value::kNum;
        } else {
            out.kind = Value::kStr; // beyond a double: kept as written
            out.s.assign(token);
        }
        break;
    }
    case od::json_type::string:
        out.kind = Value::kStr;
        out.s.assign(Get(v.get_string(), member, "unreadable string"));
        break;
    case od::json_type::array:
    case od::json_type::object: {
        out.kind = Value::kJson;
        AppendJson(out.s, v, member);
        // An array of numbers (a "bbox") also as its numbers.
        if (type == od::json_type::array) {
            out.numbers = true;
            size_t i = 1;
            const std::string& t = out.s;
            while (out.numbers && i < t.size() && t[i] != ']') {
                size_t j = i;
                while (j < t.size() && t[j] != ',' && t[j] != ']') ++j;
                double d = 0;
                auto r = std::from_chars(t.data() + i, t.data() + j, d);
                if (r.ec != std::errc() || r.ptr != t.data() + j) out.numbers = false;
                out.nums.push_back(d);
                i = j < t.size() && t[j] == ',' ? j + 1 : j;
            }
            if (!out.numbers) out.nums.clear();
        }
        break;
    }
    }
}

// --- geometry ---------------------------------------------------------------

// Where in a geometry's coordinates: a member and the indices below it, put
// into words only for an error (building it for every position would cost
// more than the parse).
struct Path {
    const std::string* member = nullptr; // the root of the path
    const Path* parent = nullptr;
    size_t index = 0;
    // Walks up through the parents only when an error needs the text, e.g. member
    // "geometry.coordinates" with indices 2, then 0, gives "geometry.coordinates[2][0]".
    std::string Text() const {
        return parent == nullptr ? *member : parent->Text() + "[" + std::to_string(index) + "]";
    }
    // The child points to this Path, which lives on the caller's stack, so the child must not
    // outlive it.
    Path At(size_t i) const { return Path{member, this, i}; }
};

// Builds the text at once, unlike Path; used for the names of GeometryCollection elements, which
// are passed down as member strings.
std::string Index(const std::string& member, size_t i) {
    return member + "[" + std::to_string(i) + "]";
}

void Fail(const Path& at, const std::string& message) {
    Fail(at.Text(), message);
}

// Only the first two elements are read, as x and y; any later ones (such as an altitude) are
// stepped over without being read as numbers. When reading a double fails, a non-number gives
// "expected a number" and a number gives "beyond the range". E.g. [1, "2"] fails at index 1, and
// [5] fails below.
Pt Position(od::value v, const Path& at) {
    od::array a;
    if (v.get_array().get(a) != simdjson::SUCCESS)
        Fail(at, "expected a position, an array of two or more numbers");
    double xy[2] = {0, 0};
    size_t n = 0;
    for (auto element : a) {
        od::value e;
        if (element.get(e) != simdjson::SUCCESS) Fail(at, "unreadable position");
        if (n < 2 && e.get_double().get(xy[n]) != simdjson::SUCCESS) {
            od::json_type type;
            if (e.type().get(type) != simdjson::SUCCESS || type != od::json_type::number)
                Fail(at.At(n), "expected a number");
            Fail(at.At(n), "number beyond the range of a double");
        }
        ++n;
    }
    if (n < 2) Fail(at, "expected a position, an array of two or more numbers");
    return {xy[0], xy[1]};
}

// An array of positions.
void Positions(od::value v, const Path& at, Line& out) {
    od::array a;
    if (v.get_array().get(a) != simdjson::SUCCESS) Fail(at, "expected an array of positions");
    size_t i = 0;
    for (auto element : a) {
        Path each = at.At(i++);
        od::value e;
        if (element.get(e) != simdjson::SUCCESS) Fail(each, "unreadable position");
        out.push_back(Position(e, each));
    }
}

// An array of arrays of positions, appended to out.
void Lines(od::value v, const Path& at, std::vector<Line>& out) {
    od::array a;
    if (v.get_array().get(a) != simdjson::SUCCESS)
        Fail(at, "expected an array of arrays of positions");
    size_t i = 0;
    for (auto element : a) {
        Path each = at.At(i++);
        od::value e;
        if (element.get(e) != simdjson::SUCCESS) Fail(each, "unreadable array");
        out.emplace_back();
        Positions(e, each, out.back());
    }
}

void Geometry(od::value v, const std::string& member, Feature& f, int depth);

// A Point gives one kPoint part. A MultiPoint gives one kPoint part per position, so three
// positions make three parts, and none when it is empty. A LineString gives one kLine, a
// MultiLineString one kMultiLine, and Polygon or MultiPolygon one kRegion holding every ring in
// order. Geometry has already checked the type, so the last branch only sees MultiPolygon.
void Coordinates(const std::string& type, od::value c, const std::string& member, Feature& f) {
    Path at{&member, nullptr, 0};
    if (type == "Point") {
        f.parts.push_back({Part::kPoint, {{Position(c, at)}}});
    } else if (type == "MultiPoint") {
        Line pts;
        Positions(c, at, pts);
        for (const Pt& p : pts) f.parts.push_back({Part::kPoint, {{p}}});
    } else if (type == "LineString") {
        f.parts.push_back({Part::kLine, {Line()}});
        Positions(c, at, f.parts.back().lines.back());
    } else if (type == "MultiLineString") {
        f.parts.push_back({Part::kMultiLine, {}});
        Lines(c, at, f.parts.back().lines);
    } else if (type == "Polygon") {
        f.parts.push_back({Part::kRegion, {}});
        Lines(c, at, f.parts.back().lines);
    } else { // MultiPolygon
        f.parts.push_back({Part::kRegion, {}});
        od::array a;
        if (c.get_array().get(a) != simdjson::SUCCESS) Fail(at, "expected an array of polygons");
        size_t i = 0;
        for (auto element : a) {
            Path each = at.At(i++);
            od::value e;
            if (element.get(e) != simdjson::SUCCESS) Fail(each, "unreadable polygon");
            Lines(e, each, f.parts.back().lines);
        }
    }
}

// A null at depth 0 means no geometry, but a null element inside a collection fails. Only the top
// level sets f.type, so a collection keeps "GeometryCollection" while its members append to the
// same f.parts. find_field_unordered lets "type" and "coordinates" appear in any order.
void Geometry(od::value v, const std::string& member, Feature& f, int depth) {
    od::json_type kind = Get(v.type(), member, "unreadable geometry");
    if (kind == od::json_type::null) {
        if (depth > 0) Fail(member, "expected a geometry object, not null");
        return;
    }
    od::object o;
    if (v.get_object().get(o) != simdjson::SUCCESS) Fail(member, "expected a geometry object");
    std::string typeMember = member + ".type";
    od::value t;
    if (o.find_field_unordered("type").get(t) != simdjson::SUCCESS) Fail(typeMember, "missing");
    std::string_view typeText;
    if (t.get_string().get(typeText) != simdjson::SUCCESS) Fail(typeMember, "expected a string");
    std::string type(typeText);
    if (depth == 0) f.type = type;
    if (type == "GeometryCollection") {
        if (depth >= kMaxCollectionDepth)
            Fail(member, "GeometryCollections nested deeper than 64 levels");
        std::string at = member + ".geometries";
        od::value g;
        if (o.find_field_unordered("geometries").get(g) != simdjson::SUCCESS) Fail(at, "missing");
        od::array a;
        if (g.get_array().get(a) != simdjson::SUCCESS) Fail(at, "expected an array of geometries");
        size_t i = 0;
        for (auto element : a) {
            std::string each = Index(at, i++);
            Geometry(Get(std::move(element), each, "unreadable geometry"), each, f, depth + 1);
        }
        return;
    }
    if (type != "Point" && type != "MultiPoint" && type != "LineString" &&
        type != "MultiLineString" && type != "Polygon" && type != "MultiPolygon")
        Fail(typeMember, "unknown geometry type \"" + type + "\"");
    std::string at = member + ".coordinates";
    od::value c;
    if (o.find_field_unordered("coordinates").get(c) != simdjson::SUCCESS) Fail(at, "missing");
    Coordinates(type, c, at, f);
}

// Reads the members once, in input order; members other than type, geometry and properties are
// skipped. Whether type and geometry were present is checked only after the loop, so either may
// come first. A null properties means none. Duplicate property names are kept as separate Props,
// each with an error path like "properties.name".
void ReadFeature(od::value v, Feature& f) {
    od::object o;
    if (v.get_object().get(o) != simdjson::SUCCESS) Fail("", "expected a Feature object");
    bool typed = false, hasGeometry = false;
    for (auto field : o) {
        od::field member = Get(std::move(field), "", "unreadable member");
        std::string_view key = Get(member.unescaped_key(), "", "unreadable member name");
        if (key == "type") {
            std::string_view type;
            if (member.value().get_string().get(type) != simdjson::SUCCESS || type != "Feature")
                Fail("type", "expected \"Feature\"");
            typed = true;
        } else if (key == "geometry") {
            hasGeometry = true;
            Geometry(member.value(), "geometry", f, 0);
        } else if (key == "properties") {
            od::value p = member.value();
            od::json_type kind = Get(p.type(), "properties", "unreadable properties");
            if (kind == od::json_type::null) continue;
            od::object props;
            if (p.get_object().get(props) != simdjson::SUCCESS)
                Fail("properties", "expected an object or null");
            for (auto pf : props) {
                od::field prop = Get(std::move(pf), "properties", "unreadable member");
                std::string name(Get(prop.unescaped_key(), "properties", "unreadable name"));
                f.props.emplace_back();
                f.props.back().key = name;
                ReadValue(prop.value(), f.props.back().value, "properties." + name);
            }
        }
    }
    if (!typed) Fail("type", "missing");
    if (!hasGeometry) Fail("geometry", "missing");
    // null when there are no parts: a null geometry, an empty collection or an empty MultiPoint.
    // split also holds for a GeometryCollection or MultiPoint with one part or none, e.g. a
    // MultiPoint of one position.
    f.null = f.parts.empty();
    f.split = f.parts.size() > 1 || f.type == "GeometryCollection" || f.type == "MultiPoint";
}

} // namespace

// A positive line marks invalid JSON, e.g. "3:14: invalid JSON: bad number". Otherwise a feature
// of -1 drops the "feature N: " prefix, and an empty member drops the quoted member.
std::string Error::Text() const {
    if (line > 0) return std::to_string(line) + ":" + std::to_string(column) + ": " + message;
    std::string where = feature >= 0 ? "feature " + std::to_string(feature) + ": " : "";
    if (!member.empty()) where += "\"" + member + "\": ";
    return where + message;
}

// Skips a UTF-8 byte order mark and blanks; empty or all-blank text gives false.
bool LooksLikeGeoJson(const char* head, size_t size) {
    size_t i = 0;
    if (size >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0) i = 3;
    while (i < size && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    return i < size && (head[i] == '{' || head[i] == '[' || head[i] == '\x1e');
}

// text keeps SIMDJSON_PADDING zero bytes after the input, which size leaves out, so every span can
// go to simdjson without a copy. spans points into layout. feature is reused by every Next call,
// so its vectors keep their capacity.
struct Reader::Impl {
    std::string text; // the input, then simdjson's padding
    size_t size = 0;
    Layout layout;
    std::vector<Span>* spans = nullptr;
    od::parser parser;
    Feature feature;
    size_t next = 0; // the span Next parses
};

Reader::Reader(std::string text) : m(new Impl) {
    m->size = text.size();
    m->text = std::move(text);
    m->text.append(simdjson::SIMDJSON_PADDING, '\0');
}

Reader::~Reader() = default;

// layout is reset first so that spans never mix with those of an earlier Open. Two or more
// top-level values are taken as a sequence with no check of their type. A single value must be an
// object whose type selects the spans: the whole document for a Feature, or the elements of
// "features" for a FeatureCollection.
bool Reader::Open(Error& error) {
    size_t at = 0;
    std::string why;
    m->layout = Layout();
    if (!Scan(m->text.data(), m->size, m->layout, at, why)) {
        error = Error();
        LineColumn(m->text.data(), m->size, at, error.line, error.column);
        error.offset = at;
        error.message = "invalid JSON: " + why;
        return false;
    }
    Layout& l = m->layout;
    if (l.values.size() > 1) { // a sequence: every value a Feature
        m->spans = &l.values;
        return true;
    }
    auto fail = [&](const std::string& member, const std::string& message) {
        error = Error();
        error.member = member;
        error.message = message;
        return false;
    };
    if (!l.rootObject) return fail("", "not GeoJSON: expected a FeatureCollection or a Feature");
    std::string type;
    // The span covers the value with its quotes, e.g. "Feature" in quotes is 9 bytes, from which 7
    // characters are taken; a non-string type stays empty and fails below.
    if (l.type.second > l.type.first + 1 && m->text[l.type.first] == '"')
        type.assign(m->text, l.type.first + 1, l.type.second - l.type.first - 2);
    if (type == "Feature") {
        m->spans = &l.values;
    } else if (type == "FeatureCollection") {
        if (!l.hasFeatures) return fail("features", "missing");
        if (!l.featuresArray) return fail("features", "expected an array of features");
        m->spans = &l.features;
    } else {
        return fail("type", "not GeoJSON: expected \"FeatureCollection\" or \"Feature\"");
    }
    return true;
}

size_t Reader::Count() const {
    return m->spans != nullptr ? m->spans->size() : 0;
}

// Only a single document with a root "mif:coordsys" member has one. The member's span is parsed
// again with a parser of its own so its escapes are decoded; a value that is not a string gives
// false.
bool Reader::CoordSys(std::string& clause) const {
    const Span& s = m->layout.coordsys;
    if (m->layout.values.size() != 1 || s.second == s.first) return false;
    // The member's text, a JSON value of its own, unescaped by the parser.
    od::parser parser;
    od::document doc;
    std::string_view text;
    simdjson::padded_string value(m->text.data() + s.first, s.second - s.first);
    if (parser.iterate(value).get(doc) != simdjson::SUCCESS || doc.get_string().get(text))
        return false;
    clause.assign(text);
    return true;
}

void Reader::Rewind() {
    m->next = 0;
}

// The end of the span that Next parsed last, or 0 before the first call, e.g. 200 after the first
// of features spanning [10,200) and [201,400).
size_t Reader::Offset() const {
    return m->spans != nullptr && m->next > 0 ? (*m->spans)[m->next - 1].second : 0;
}

// The index is taken and next advanced before parsing. error.feature then names the failing
// feature, and a later call goes on with the following one. The view's capacity runs to the end of
// text, so the padding after each span is there for simdjson.
const Feature* Reader::Next(Error& error, bool& failed) {
    failed = false;
    if (m->spans == nullptr || m->next >= m->spans->size()) return nullptr;
    Feature& f = m->feature;
    const Span& span = (*m->spans)[m->next];
    f.index = static_cast<long>(m->next++);
    f.null = true;
    f.type.clear();
    f.split = false;
    f.parts.clear();
    f.props.clear();
    try {
        simdjson::padded_string_view view(m->text.data() + span.first, span.second - span.first,
                                          m->text.size() - span.first);
        od::document doc;
        if (m->parser.iterate(view).get(doc) != simdjson::SUCCESS) Fail("", "unreadable feature");
        od::value v;
        if (doc.get_value().get(v) != simdjson::SUCCESS) Fail("", "unreadable feature");
        ReadFeature(v, f);
    } catch (const Fault& fault) {
        error = Error();
        error.feature = f.index;
        error.member = fault.member;
        error.message = fault.message;
        failed = true;
        return nullptr;
    }
    return &f;
}

// Always rewinds, so each Read starts again at the first feature. It returns true when each stops
// early or every feature is read, and false after the first fault, which ends the loop.
bool Reader::Read(const std::function<bool(const Feature&)>& each, Error& error) {
    Rewind();
    bool failed = false;
    while (const Feature* f = Next(error, failed))
        if (!each(*f)) return true;
    return !failed;
}

} // namespace geojson
