// mifkit convert: a MIF/MID pair as a GeoJSON FeatureCollection, as GeoJSON
// features one per line, or as CSV with a WKT column. Each object becomes one
// feature that is written out at once, so memory stays flat however large the
// input; the output is written under a temporary name and moved into place
// only when the whole input converted.
#include "convert.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/stat.h>

namespace mifkit {
using namespace legacy;

const char kConvertHelp[] =
    "The output format follows OUT's extension: .geojson or .json (one\n"
    "FeatureCollection), .geojsonl (one Feature per line), .geojsons (one Feature\n"
    "per line, each after a record separator), .csv (a WKT column, then the\n"
    "attribute columns, then the style columns); --format overrides it.\n"
    "Regions become polygons with their holes; arcs and ellipses become points at\n"
    "the settings' arc step. Texts are converted to UTF-8 from the file's Charset.\n"
    "GeoJSON input (a FeatureCollection, or one Feature per line), known by its\n"
    "content, converts to OUT.mif and OUT.mid: Point (a text when it has a \"text\"\n"
    "property), LineString, MultiLineString and (Multi)Polygon become one object\n"
    "each, MultiPoint and GeometryCollection one object per part with a copy of\n"
    "the row; the columns follow the property values; the simplestyle and mif:\n"
    "keys give the styles back; --charset names the Charset written.\n"
    "The output appears only when the whole input converted.\n"
    "Exit status: 0 success, 1 a file is missing, malformed or cannot be written,\n"
    "2 usage error.\n";

namespace convert {

const char* const kStyleKeys[] = {
    "stroke",
    "stroke-width",
    "mif:pen-pattern",
    "fill",
    "fill-opacity",
    "mif:brush-pattern",
    "mif:brush-back",
    "marker-color",
    "marker-size",
    "mif:symbol",
    "mif:symbol-rotation",
    "mif:block-color",
    "text",
    "font",
    "size",
    "angle",
    "bbox",
    "mif:text-color",
    "mif:text-back",
    "mif:font-bold",
    "mif:font-italic",
    "mif:font-underline",
    "mif:justification",
    "mif:spacing",
};

const size_t kStyleKeyCount = sizeof kStyleKeys / sizeof kStyleKeys[0];

} // namespace convert

namespace {

using namespace convert;

enum class Format { kNone, kCollection, kLines, kSequence, kCsv };

Format FormatNamed(std::string name) {
    name = Lower(name);
    if (name == "geojson" || name == "json") return Format::kCollection;
    if (name == "geojsonl") return Format::kLines;
    if (name == "geojsons") return Format::kSequence;
    if (name == "csv") return Format::kCsv;
    return Format::kNone;
}

std::string ExtensionOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot + 1);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

template <class T>
T* Mut(const T* p) {
    return const_cast<T*>(p);
}

// One property of a feature.
struct Prop {
    enum Kind { kNull, kBool, kInt, kNum, kStr, kBox } kind = kNull;
    std::string key;
    long long i = 0;
    double d[4] = {0, 0, 0, 0};
    std::string s;
};

class Feature {
  public:
    Geometry geometry;
    std::vector<Prop> row;   // one per attribute column, in column order
    std::vector<Prop> style; // only the style keys the object has

    void Clear() {
        geometry = Geometry();
        row.clear();
        style.clear();
    }
    Prop& Style(const char* key, Prop::Kind kind) {
        style.emplace_back();
        style.back().key = key;
        style.back().kind = kind;
        return style.back();
    }
    void Color(const char* key, long color) {
        if (color >= 0 && color <= 0xFFFFFF)
            Style(key, Prop::kStr).s = FormatColor(color);
        else
            Style(key, Prop::kInt).i = color;
    }
    void Number(const char* key, double value) { Style(key, Prop::kNum).d[0] = value; }
    void Integer(const char* key, long long value) { Style(key, Prop::kInt).i = value; }
    void Bool(const char* key, bool value) { Style(key, Prop::kBool).i = value; }
    // A pattern or symbol: its number as a number, a name from the settings as text.
    void Pattern(const char* key, const std::string& name) {
        long long n = 0;
        auto r = std::from_chars(name.data(), name.data() + name.size(), n);
        if (!name.empty() && r.ec == std::errc() && r.ptr == name.data() + name.size())
            Integer(key, n);
        else
            Style(key, Prop::kStr).s = name;
    }
};

Pt PointOf(const CFgnPt* pt) {
    TFgnFmtErr err = FgnErrNone;
    return pt != nullptr ? Pt{pt->GetX(err), pt->GetY(err)} : Pt{0, 0};
}

Ring PointsOf(const std::list<const CFgnPt*>* pts) {
    Ring ring;
    if (pts != nullptr) {
        ring.reserve(pts->size());
        for (const CFgnPt* p : *pts) ring.push_back(PointOf(p));
    }
    return ring;
}

void SetPoint(Geometry& g, const Pt& p) {
    g.type = Geometry::kPoint;
    g.coords = {{{p}}};
}

void SetLine(Geometry& g, Ring line) {
    g.type = Geometry::kLineString;
    g.coords = {{std::move(line)}};
}

// The elements of a compound object, arcs as points.
std::vector<Ring> Elements(const std::list<const CFgnGeom*>* geometry, double step) {
    std::vector<Ring> parts;
    if (geometry == nullptr) return parts;
    TFgnFmtErr err = FgnErrNone;
    for (const CFgnGeom* geom : *geometry) {
        if (auto pts = dynamic_cast<const CFgnGeomPts*>(geom)) {
            parts.push_back(PointsOf(pts->GetPts(err)));
        } else if (auto arc = dynamic_cast<const CFgnGeomArc*>(geom)) {
            double start = 0, end = 0, rx = 0, ry = 0;
            TFgnBool ccw = FgnTrue;
            Mut(arc)->GetDefinition(start, end, rx, ry, ccw);
            Pt c = PointOf(arc->GetCenterPt(err));
            parts.emplace_back();
            ArcPoints(c.x, c.y, start, end, rx, ry, ccw == FgnTrue, step, parts.back());
        }
    }
    return parts;
}

class Converter {
  public:
    Converter(const MIFReader& reader, const char* charset, double arcStep)
        : m_Reader(reader), m_Utf8(charset), m_Step(arcStep) {}

    std::string Utf8(const char* text) const { return text != nullptr ? m_Utf8(text) : ""; }

    void Entity(const CFgnEntity& entity, Feature& f) const;
    void Row(const std::vector<Field>& fields, size_t first, Feature& f) const;

  private:
    void Pen(const CFgnStyleLine* style, Feature& f) const;
    void Region(const CFgnStylePly* style, Feature& f) const;
    void Symbol(const CFgnStylePnt* style, Feature& f) const;
    void Text(const CFgnStyleText* style, const char* text, Feature& f) const;

    const MIFReader& m_Reader;
    Utf8Text m_Utf8;
    double m_Step;
};

void Converter::Pen(const CFgnStyleLine* style, Feature& f) const {
    TFgnFmtErr err = FgnErrNone;
    const char* pattern = style != nullptr ? style->GetLinePattern(err) : nullptr;
    if (pattern == nullptr) return;
    long color = 0;
    short width = 0;
    Mut(style)->GetDefinition(color, width);
    f.Color("stroke", color);
    f.Integer("stroke-width", width);
    f.Pattern("mif:pen-pattern", Utf8(pattern));
}

void Converter::Region(const CFgnStylePly* style, Feature& f) const {
    TFgnFmtErr err = FgnErrNone;
    long lineColor = 0, fore = 0, back = 0;
    short width = 0;
    const char* line = style != nullptr ? style->GetLinePattern(err) : nullptr;
    const char* fill = style != nullptr ? style->GetFillPattern(err) : nullptr;
    if (style != nullptr) Mut(style)->GetDefinition(lineColor, fore, back, width);
    if (line != nullptr) {
        f.Color("stroke", lineColor);
        f.Integer("stroke-width", width);
        f.Pattern("mif:pen-pattern", Utf8(line));
    }
    if (fill != nullptr) {
        f.Color("fill", fore);
        // Pattern 1 is hollow: nothing is filled.
        if (std::strcmp(fill, "1") == 0) f.Integer("fill-opacity", 0);
        f.Pattern("mif:brush-pattern", Utf8(fill));
        f.Color("mif:brush-back", back);
    } else {
        f.Integer("fill-opacity", 0);
    }
}

void Converter::Symbol(const CFgnStylePnt* style, Feature& f) const {
    if (style == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    long color = 0;
    double rotation = 0;
    short size = 0;
    const char* name = style->GetDefinition(color, rotation, size, err);
    if (name == nullptr) return;
    f.Color("marker-color", color);
    f.Integer("marker-size", size);
    f.Pattern("mif:symbol", Utf8(name));
    f.Number("mif:symbol-rotation", rotation);
}

void Converter::Text(const CFgnStyleText* style, const char* text, Feature& f) const {
    f.Style("text", Prop::kStr).s = Utf8(text);
    if (style == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    double size = 0, angle = 0, spacing = 0;
    long fore = 0, back = 0;
    TFgnBool bold = FgnFalse, italic = FgnFalse, underline = FgnFalse;
    TFgnJustification justification = FgnJustLeft;
    Mut(style)->GetDefinition(size, fore, back, bold, italic, underline, justification, angle,
                              spacing);
    if (const char* font = style->GetFont(err)) f.Style("font", Prop::kStr).s = Utf8(font);
    f.Number("size", size);
    f.Number("angle", angle);
    f.Color("mif:text-color", fore);
    f.Color("mif:text-back", back);
    f.Bool("mif:font-bold", bold == FgnTrue);
    f.Bool("mif:font-italic", italic == FgnTrue);
    f.Bool("mif:font-underline", underline == FgnTrue);
    f.Integer("mif:justification", static_cast<int>(justification));
    f.Number("mif:spacing", spacing);
}

void Converter::Entity(const CFgnEntity& entity, Feature& f) const {
    TFgnFmtErr err = FgnErrNone;
    Geometry& g = f.geometry;
    switch (Mut(&entity)->GetType(err)) {
    case FgnEntityUnknown:
        break;
    case FgnEntityPnt: {
        auto p = dynamic_cast<const CFgnPnt*>(&entity);
        if (p == nullptr) break;
        SetPoint(g, PointOf(p->GetPt(err)));
        Symbol(p->GetStyle(err), f);
        break;
    }
    case FgnEntityMPnt: {
        auto p = dynamic_cast<const CFgnMPnt*>(&entity);
        if (p == nullptr) break;
        g.type = Geometry::kMultiPoint;
        g.coords = {{PointsOf(p->GetPts(err))}};
        Symbol(p->GetStyle(err), f);
        break;
    }
    case FgnEntityLine: {
        auto l = dynamic_cast<const CFgnLine*>(&entity);
        if (l == nullptr) break;
        SetLine(g, {PointOf(l->GetStartPt(err)), PointOf(l->GetEndPt(err))});
        Pen(l->GetStyle(err), f);
        break;
    }
    case FgnEntityPline: {
        auto p = dynamic_cast<const CFgnPline*>(&entity);
        if (p == nullptr) break;
        SetLine(g, PointsOf(p->GetPts(err)));
        Pen(p->GetStyle(err), f);
        break;
    }
    case FgnEntityCPline: {
        auto p = dynamic_cast<const CFgnCPline*>(&entity);
        if (p == nullptr) break;
        g.type = Geometry::kMultiLineString;
        g.coords = {Elements(p->GetGeometry(err), m_Step)};
        Pen(p->GetStyle(err), f);
        break;
    }
    case FgnEntityPly: {
        auto p = dynamic_cast<const CFgnPly*>(&entity);
        if (p == nullptr) break;
        NestRings({PointsOf(p->GetPts(err))}, g);
        Region(p->GetStyle(err), f);
        break;
    }
    case FgnEntityCPly: {
        auto p = dynamic_cast<const CFgnCPly*>(&entity);
        if (p == nullptr) break;
        NestRings(Elements(p->GetGeometry(err), m_Step), g);
        Region(p->GetStyle(err), f);
        break;
    }
    case FgnEntityText: {
        auto t = dynamic_cast<const CFgnText*>(&entity);
        if (t == nullptr) break;
        SetPoint(g, PointOf(t->GetPt(err)));
        Text(t->GetStyle(err), t->GetText(err), f);
        break;
    }
    case FgnEntityMText: {
        auto t = dynamic_cast<const CFgnMText*>(&entity);
        if (t == nullptr) break;
        Pt lo = PointOf(t->GetMinPt(err));
        Pt hi = PointOf(t->GetMaxPt(err));
        SetPoint(g, lo); // the box's first corner anchors the text
        Text(t->GetStyle(err), t->GetText(err), f);
        Prop& box = f.Style("bbox", Prop::kBox);
        box.d[0] = lo.x;
        box.d[1] = lo.y;
        box.d[2] = hi.x;
        box.d[3] = hi.y;
        break;
    }
    case FgnEntityArc: {
        auto a = dynamic_cast<const CFgnArc*>(&entity);
        if (a == nullptr) break;
        double start = 0, end = 0, rx = 0, ry = 0;
        TFgnBool ccw = FgnTrue;
        Mut(a)->GetDefinition(start, end, rx, ry, ccw);
        Pt c = PointOf(a->GetCenterPt(err));
        Ring pts;
        ArcPoints(c.x, c.y, start, end, rx, ry, ccw == FgnTrue, m_Step, pts);
        SetLine(g, std::move(pts));
        Pen(a->GetStyle(err), f);
        break;
    }
    case FgnEntityBlkInst: {
        auto b = dynamic_cast<const CFgnBlkInst*>(&entity);
        if (b == nullptr) break;
        SetPoint(g, PointOf(b->GetPt(err)));
        long color = 0;
        if (const CFgnStyleBlk* style = b->GetStyle(err)) {
            Mut(style)->GetDefinition(color);
            f.Color("mif:block-color", color);
        }
        break;
    }
    }
}

// "YYYYMMDD" as "YYYY-MM-DD"; other texts as they are.
std::string IsoDate(const std::string& text) {
    if (text.size() != 8) return text;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return text;
    return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
}

void Converter::Row(const std::vector<Field>& fields, size_t first, Feature& f) const {
    TFgnFmtErr err = FgnErrNone;
    for (size_t i = first; i < fields.size(); ++i) {
        f.row.emplace_back();
        Prop& p = f.row.back();
        const CFgnTblData* d = fields[i].data;
        if (auto v = dynamic_cast<const CFgnTblDataInt2*>(d)) {
            p.kind = Prop::kInt;
            p.i = v->GetData(err);
        } else if (auto v = dynamic_cast<const CFgnTblDataInt4*>(d)) {
            p.kind = Prop::kInt;
            p.i = v->GetData(err);
        } else if (auto v = dynamic_cast<const CFgnTblDataFloat*>(d)) {
            p.kind = Prop::kNum;
            if (!FloatAsRead(m_Reader, fields, i, p.d[0]))
                p.d[0] = FloatAsShortestDouble(v->GetData(err));
        } else if (auto v = dynamic_cast<const CFgnTblDataDbl*>(d)) {
            p.kind = Prop::kNum;
            p.d[0] = v->GetData(err);
        } else if (auto v = dynamic_cast<const CFgnTblDataDte*>(d)) {
            const char* text = v->GetData(err);
            if (text != nullptr && text[0] != '\0') {
                p.kind = Prop::kStr;
                p.s = IsoDate(text);
            }
        } else if (auto v = dynamic_cast<const CFgnTblDataChar*>(d)) {
            const char* text = v->GetData(err);
            if (text != nullptr) {
                p.kind = Prop::kStr;
                p.s = Utf8(text);
            }
        } else if (auto v = dynamic_cast<const CFgnTblDataLgcl*>(d)) {
            p.kind = Prop::kBool;
            p.i = v->GetData(err) != 0;
        }
    }
}

void JsonValue(std::string& out, const Prop& p) {
    switch (p.kind) {
    case Prop::kNull:
        out += "null";
        break;
    case Prop::kBool:
        out += p.i ? "true" : "false";
        break;
    case Prop::kInt:
        AppendInteger(out, p.i);
        break;
    case Prop::kNum:
        AppendNumber(out, p.d[0]);
        break;
    case Prop::kStr:
        AppendJsonString(out, p.s);
        break;
    case Prop::kBox:
        for (int k = 0; k < 4; ++k) {
            out += k == 0 ? '[' : ',';
            AppendNumber(out, p.d[k]);
        }
        out += ']';
        break;
    }
}

void CsvValue(std::string& out, const Prop& p) {
    std::string text;
    switch (p.kind) {
    case Prop::kNull:
        break;
    case Prop::kBool:
        text = p.i ? "true" : "false";
        break;
    case Prop::kInt:
        AppendInteger(text, p.i);
        break;
    case Prop::kNum:
        if (std::isfinite(p.d[0])) AppendNumber(text, p.d[0]);
        break;
    case Prop::kStr:
        text = p.s;
        break;
    case Prop::kBox:
        for (int k = 0; k < 4; ++k) {
            if (k) text += ' ';
            AppendNumber(text, p.d[k]);
        }
        break;
    }
    AppendCsvField(out, text);
}

// The property names of the attribute columns: names repeated in a header, or
// taken by a style key, are numbered so that no JSON key repeats.
std::vector<std::string> RowKeys(const std::vector<std::string>& names) {
    std::vector<std::string> keys;
    auto taken = [&](const std::string& k) {
        for (const std::string& s : keys)
            if (s == k) return true;
        for (const char* s : kStyleKeys)
            if (k == s) return true;
        return false;
    };
    for (const std::string& name : names) {
        std::string key = name;
        for (int n = 2; taken(key); ++n) key = name + "#" + std::to_string(n);
        keys.push_back(key);
    }
    return keys;
}

void JsonFeature(std::string& out, const Feature& f, const std::vector<std::string>& keys) {
    out += "{\"type\":\"Feature\",\"geometry\":";
    AppendGeoJson(out, f.geometry);
    out += ",\"properties\":{";
    bool first = true;
    for (size_t i = 0; i < f.row.size() && i < keys.size(); ++i) {
        if (!first) out += ',';
        first = false;
        AppendJsonString(out, keys[i]);
        out += ':';
        JsonValue(out, f.row[i]);
    }
    for (const Prop& p : f.style) {
        if (!first) out += ',';
        first = false;
        AppendJsonString(out, p.key);
        out += ':';
        JsonValue(out, p);
    }
    out += "}}";
}

void CsvRow(std::string& out, const Feature& f, size_t columns) {
    std::string wkt;
    AppendWkt(wkt, f.geometry);
    AppendCsvField(out, wkt);
    for (size_t i = 0; i < columns; ++i) {
        out += ',';
        if (i < f.row.size()) CsvValue(out, f.row[i]);
    }
    for (const char* key : kStyleKeys) {
        out += ',';
        for (const Prop& p : f.style)
            if (p.key == key) {
                CsvValue(out, p);
                break;
            }
    }
    out += "\r\n";
}

// True when the CoordSys clause names longitude/latitude (Earth Projection 1),
// or when there is none (a file's default).
bool LongLat(const char* clause) {
    if (clause == nullptr) return true;
    std::vector<std::string> words;
    std::string word;
    for (const char* p = clause;; ++p) {
        if (*p != '\0' && std::isalnum(static_cast<unsigned char>(*p))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        } else {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (words.size() == 4 || *p == '\0') break;
        }
    }
    return words.size() == 4 && words[0] == "coordsys" && words[1] == "earth" &&
           words[2] == "projection" && words[3] == "1";
}

// Writes the pending output; false when the file fails.
bool Flush(std::FILE* file, std::string& out) {
    bool ok = out.empty() || std::fwrite(out.data(), 1, out.size(), file) == out.size();
    out.clear();
    return ok;
}

int RunConvert(const ConvertOptions& o) {
    std::string named = Lower(o.format.empty() ? ExtensionOf(o.out) : o.format);
    if (named == "mif") return GeoJsonToMif(o);
    Format format = FormatNamed(named);
    if (format == Format::kNone)
        return UsageError(
            o.format.empty() ? "convert: cannot tell the format from " + o.out +
                                   "; name it with --format (geojson, geojsonl, geojsons, csv, mif)"
                             : "convert: unknown --format '" + o.format +
                                   "' (geojson, geojsonl, geojsons, csv, mif)");
    if (IsGeoJsonFile(o.in))
        return UsageError("convert: " + o.in + " holds GeoJSON, which converts to .mif only");
    if (!o.charset.empty()) return UsageError("convert: --charset applies to GeoJSON input only");
    Pair pair;
    if (!ResolvePair({o.in}, pair)) return kFailure;
    for (const std::string& input : {pair.mif, pair.mid})
        if (!input.empty() && SameFile(input, o.out))
            return UsageError("convert: the output would overwrite the input " + input);
    bool hasSettings = !o.settings.empty();
    if (hasSettings && !CheckInputFile(o.settings, false)) return kFailure;

    MIFReader reader(pair.mif.c_str(), pair.mid.empty() ? nullptr : pair.mid.c_str(),
                     hasSettings ? o.settings.c_str() : nullptr);
    if (!LoadPair(reader, pair)) return kFailure;
    if (pair.midMissing && reader.GetColumnCount() > 0)
        FileError(pair.mif, "no .MID file " + MidPathFor(pair.mif) +
                                "; the features are written without attributes");

    std::string stepText;
    double step = 5.0;
    if (reader.GetSetting("Arc Discretization", "Angle", "5.0", stepText))
        std::from_chars(stepText.data(), stepText.data() + stepText.size(), step);
    Converter converter(reader, reader.GetCharset(), step);

    TFgnFmtErr err = FgnErrNone;
    CFgnTbl* table = reader.GetCurrentTable(err);
    std::vector<std::string> names;
    for (int i = 0; i < reader.GetColumnCount(); ++i) {
        MIFColumnInfo info{};
        names.push_back(reader.GetColumnInfo(i, info) ? converter.Utf8(info.name) : "");
    }
    std::vector<std::string> keys = RowKeys(names);

    const char* clause = reader.GetCoordSysClause();
    if (format != Format::kCsv && !LongLat(clause))
        FileError(pair.mif, "warning: the coordinates are not longitude/latitude, so the output "
                            "is not in RFC 7946's coordinate system (its CoordSys is kept as "
                            "\"mif:coordsys\")");

    TempOutput temp;
    if (!temp.Create(o.out)) {
        reader.UnloadData();
        return kFailure;
    }
    std::string tmpPath = temp.File(0, BaseName(o.out));
    std::FILE* file = std::fopen(tmpPath.c_str(), "wb");
    if (file == nullptr) {
        FileError(o.out, std::string("cannot be created: ") + std::strerror(errno));
        reader.UnloadData();
        return kFailure;
    }

    std::string out;
    if (format == Format::kCollection) {
        out += "{\"type\":\"FeatureCollection\"";
        if (clause != nullptr) {
            out += ",\"mif:coordsys\":";
            AppendJsonString(out, converter.Utf8(clause));
        }
        out += ",\"features\":[";
    } else if (format == Format::kCsv) {
        out += "WKT";
        for (const std::string& name : names) {
            out += ',';
            AppendCsvField(out, name);
        }
        for (const char* key : kStyleKeys) {
            out += ',';
            out += key;
        }
        out += "\r\n";
    }

    features::StderrReport progressReport;
    Progress progress("convert " + pair.mif, pair.mif, o.quiet, progressReport);
    std::vector<Field> fields;
    Feature feature;
    bool ok = true;
    Walk walk = WalkObjects(
        reader,
        [&](const CFgnEntity& entity, long index) {
            feature.Clear();
            converter.Entity(entity, feature);
            JoinRow(reader, table, entity, fields, [&] {
                // Columns the table adds before the header's (a generated key) are skipped.
                size_t generated = fields.size() > names.size() ? fields.size() - names.size() : 0;
                converter.Row(fields, generated, feature);
            });
            switch (format) {
            case Format::kCollection:
                out += index == 1 ? "\n" : ",\n";
                JsonFeature(out, feature, keys);
                break;
            case Format::kSequence:
                out += '\x1e';
                JsonFeature(out, feature, keys);
                out += '\n';
                break;
            case Format::kLines:
                JsonFeature(out, feature, keys);
                out += '\n';
                break;
            case Format::kCsv:
                CsvRow(out, feature, names.size());
                break;
            case Format::kNone:
                break;
            }
            if (out.size() >= 1 << 16) ok = Flush(file, out);
            return ok;
        },
        &progress);
    if (format == Format::kCollection) out += walk.built > 0 ? "\n]}\n" : "]}\n";
    progress.Done();
    if (ok) ok = Flush(file, out);
    int saved = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    bool clean = ReportWalk(pair.mif, walk);
    reader.UnloadData();
    if (!ok) {
        FileError(o.out, std::string("cannot be written: ") + std::strerror(saved));
        return kFailure;
    }
    if (!clean) {
        FileError(o.out, "not written: the input did not convert completely");
        return kFailure;
    }
    if (std::rename(tmpPath.c_str(), o.out.c_str()) != 0) {
        FileError(o.out, std::string("cannot be written: ") + std::strerror(errno));
        return kFailure;
    }
    return kSuccess;
}

} // namespace

Runner DefineConvert(CLI::App& command) {
    command.description("Convert the pair IN.mif/IN.mid to GeoJSON or CSV, or GeoJSON to MIF/MID.");
    auto options = std::make_shared<ConvertOptions>();
    auto operands = std::make_shared<std::vector<std::string>>();
    AddOperands(command, *operands);
    command.add_option("--format", options->format, "geojson, geojsonl, geojsons, csv or mif")
        ->type_name("NAME");
    command
        .add_option("--charset", options->charset,
                    "GeoJSON to MIF: the Charset written (default WindowsLatin1 when every "
                    "text fits, else UTF-8)")
        ->type_name("NAME");
    AddSettings(command, options->settings,
                "pattern names and arc step (default: vurevi.ini here, if any)");
    AddQuiet(command, options->quiet);
    return [options, operands, &command] {
        if (int rc = CheckOperands("convert", *operands, 2, 2, "needs IN and OUT")) return rc;
        if (int rc = CheckSettings(command, options->settings)) return rc;
        if (command.count("--format") > 0 && options->format.empty())
            return UsageError("convert: --format needs a value");
        if (command.count("--charset") > 0 && options->charset.empty())
            return UsageError("convert: --charset needs a value");
        options->in = (*operands)[0];
        options->out = (*operands)[1];
        return RunConvert(*options);
    };
}

} // namespace mifkit
