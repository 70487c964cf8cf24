// mifkit dump: the header and every object of a pair, with its attribute row.
//
// Each record (the header, then one per object) is first built as an ordered
// JSON value holding the file's own bytes; --json converts its texts to UTF-8
// and prints it on one line, the text form renders the same value as an
// indented block. Both forms therefore always carry the same values.
#include "mifkit.h"

#include <CLI/CLI.hpp>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

namespace mifkit {

using Json = nlohmann::ordered_json;

const char kDumpHelp[] =
    "Without FILE.mid, the .MID beside FILE.mif is read (its extension swapped, in\n"
    "the same case); when there is none, the objects are read without attributes.\n"
    "Exit status: 0 success, 1 a file is missing or malformed (what could be read\n"
    "is printed first), 2 usage error.\n";

namespace {

template <class T>
T* Mut(const T* p) {
    return const_cast<T*>(p);
}

Json Point(const CFgnPt* pt) {
    if (pt == nullptr) return nullptr;
    TFgnFmtErr err = FgnErrNone;
    return Json::array({pt->GetX(err), pt->GetY(err)});
}

Json Points(const std::list<const CFgnPt*>* pts) {
    Json list = Json::array();
    if (pts != nullptr)
        for (const CFgnPt* pt : *pts) list.push_back(Point(pt));
    return list;
}

Json Text(const char* text) {
    return text != nullptr ? Json(text) : Json(nullptr);
}

Json Color(long color) {
    if (color < 0 || color > 0xFFFFFF) return color;
    return FormatColor(color);
}

Json Symbol(const CFgnStylePnt* style) {
    if (style == nullptr) return nullptr;
    TFgnFmtErr err = FgnErrNone;
    long color = 0;
    double rotation = 0;
    short size = 0;
    const char* name = style->GetDefinition(color, rotation, size, err);
    if (name == nullptr) return nullptr; // a point without Symbol clause
    return Json{{"name", name}, {"color", Color(color)}, {"rotation", rotation}, {"size", size}};
}

Json Pen(const CFgnStyleLine* style) {
    if (style == nullptr) return nullptr;
    TFgnFmtErr err = FgnErrNone;
    const char* pattern = style->GetLinePattern(err);
    if (pattern == nullptr) return nullptr; // no Pen clause
    long color = 0;
    short width = 0;
    Mut(style)->GetDefinition(color, width);
    return Json{{"pattern", pattern}, {"color", Color(color)}, {"width", width}};
}

void RegionStyle(const CFgnStylePly* style, Json& out) {
    out["pen"] = nullptr;
    out["brush"] = nullptr;
    if (style == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    long lineColor = 0, fore = 0, back = 0;
    short width = 0;
    Mut(style)->GetDefinition(lineColor, fore, back, width);
    if (const char* line = style->GetLinePattern(err))
        out["pen"] = Json{{"pattern", line}, {"color", Color(lineColor)}, {"width", width}};
    if (const char* fill = style->GetFillPattern(err))
        out["brush"] = Json{{"pattern", fill}, {"fore", Color(fore)}, {"back", Color(back)}};
}

void TextStyle(const CFgnStyleText* style, Json& out) {
    if (style == nullptr) {
        out["font"] = nullptr;
        return;
    }
    TFgnFmtErr err = FgnErrNone;
    double size = 0, angle = 0, spacing = 0;
    long fore = 0, back = 0;
    TFgnBool bold = FgnFalse, italic = FgnFalse, underline = FgnFalse;
    TFgnJustification justification = FgnJustLeft;
    Mut(style)->GetDefinition(size, fore, back, bold, italic, underline, justification, angle,
                              spacing);
    out["font"] = Json{{"name", Text(style->GetFont(err))},
                       {"size", size},
                       {"fore", Color(fore)},
                       {"back", Color(back)},
                       {"bold", bold == FgnTrue},
                       {"italic", italic == FgnTrue},
                       {"underline", underline == FgnTrue}};
    out["justification"] = static_cast<int>(justification);
    out["angle"] = angle;
    out["spacing"] = spacing;
}

Json Arc(const CFgnPt* center, double start, double end, double rx, double ry, TFgnBool ccw) {
    return Json{{"center", Point(center)},
                {"start", start},
                {"end", end},
                {"radii", Json::array({rx, ry})},
                {"ccw", ccw == FgnTrue}};
}

Json Elements(const std::list<const CFgnGeom*>* geometry) {
    Json list = Json::array();
    if (geometry == nullptr) return list;
    TFgnFmtErr err = FgnErrNone;
    for (const CFgnGeom* geom : *geometry) {
        if (auto pts = dynamic_cast<const CFgnGeomPts*>(geom)) {
            list.push_back(Json{{"points", Points(pts->GetPts(err))}});
        } else if (auto arc = dynamic_cast<const CFgnGeomArc*>(geom)) {
            double start = 0, end = 0, rx = 0, ry = 0;
            TFgnBool ccw = FgnTrue;
            Mut(arc)->GetDefinition(start, end, rx, ry, ccw);
            list.push_back(Json{{"arc", Arc(arc->GetCenterPt(err), start, end, rx, ry, ccw)}});
        }
    }
    return list;
}

// The entity as an ordered JSON object (texts in the file's own bytes).
Json DescribeEntity(const CFgnEntity& entity, long index) {
    TFgnFmtErr err = FgnErrNone;
    CFgnEntity* e = Mut(&entity);
    TFgnEntityType type = e->GetType(err);
    Json out{{"type", "object"},
             {"index", index},
             {"kind", KindName(type)},
             {"key", Text(entity.GetKey(err))},
             {"layer", Text(entity.GetLayer(err))}};
    switch (type) {
    case FgnEntityUnknown: {
        auto u = dynamic_cast<const CFgnUnknown*>(&entity);
        out["explanation"] = u != nullptr ? Text(u->GetExplanation(err)) : Json(nullptr);
        break;
    }
    case FgnEntityPnt: {
        auto p = dynamic_cast<const CFgnPnt*>(&entity);
        if (p == nullptr) break;
        out["point"] = Point(p->GetPt(err));
        out["symbol"] = Symbol(p->GetStyle(err));
        break;
    }
    case FgnEntityMPnt: {
        auto p = dynamic_cast<const CFgnMPnt*>(&entity);
        if (p == nullptr) break;
        out["symbol"] = Symbol(p->GetStyle(err));
        out["points"] = Points(p->GetPts(err));
        break;
    }
    case FgnEntityLine: {
        auto l = dynamic_cast<const CFgnLine*>(&entity);
        if (l == nullptr) break;
        out["start"] = Point(l->GetStartPt(err));
        out["end"] = Point(l->GetEndPt(err));
        out["pen"] = Pen(l->GetStyle(err));
        break;
    }
    case FgnEntityPline: {
        auto p = dynamic_cast<const CFgnPline*>(&entity);
        if (p == nullptr) break;
        out["smoothed"] = Mut(p)->GetSmoothed(err) == FgnTrue;
        out["pen"] = Pen(p->GetStyle(err));
        out["points"] = Points(p->GetPts(err));
        break;
    }
    case FgnEntityCPline: {
        auto p = dynamic_cast<const CFgnCPline*>(&entity);
        if (p == nullptr) break;
        out["contiguous"] = p->IsContiguous(err) == FgnTrue;
        out["pen"] = Pen(p->GetStyle(err));
        out["elements"] = Elements(p->GetGeometry(err));
        break;
    }
    case FgnEntityPly: {
        auto p = dynamic_cast<const CFgnPly*>(&entity);
        if (p == nullptr) break;
        out["label"] = Point(p->GetLabelPt(err));
        out["radius"] = p->GetRadius(err);
        RegionStyle(p->GetStyle(err), out);
        out["points"] = Points(p->GetPts(err));
        break;
    }
    case FgnEntityCPly: {
        auto p = dynamic_cast<const CFgnCPly*>(&entity);
        if (p == nullptr) break;
        out["label"] = Point(p->GetLabelPt(err));
        out["contiguous"] = p->IsContiguous(err) == FgnTrue;
        RegionStyle(p->GetStyle(err), out);
        out["elements"] = Elements(p->GetGeometry(err));
        break;
    }
    case FgnEntityText: {
        auto t = dynamic_cast<const CFgnText*>(&entity);
        if (t == nullptr) break;
        out["text"] = Text(t->GetText(err));
        out["anchor"] = Point(t->GetPt(err));
        TextStyle(t->GetStyle(err), out);
        break;
    }
    case FgnEntityMText: {
        auto t = dynamic_cast<const CFgnMText*>(&entity);
        if (t == nullptr) break;
        out["text"] = Text(t->GetText(err));
        out["box"] = Json::array({Point(t->GetMinPt(err)), Point(t->GetMaxPt(err))});
        TextStyle(t->GetStyle(err), out);
        break;
    }
    case FgnEntityArc: {
        auto a = dynamic_cast<const CFgnArc*>(&entity);
        if (a == nullptr) break;
        double start = 0, end = 0, rx = 0, ry = 0;
        TFgnBool ccw = FgnTrue;
        Mut(a)->GetDefinition(start, end, rx, ry, ccw);
        Json arc = Arc(a->GetCenterPt(err), start, end, rx, ry, ccw);
        for (auto& item : arc.items()) out[item.key()] = item.value();
        out["pen"] = Pen(a->GetStyle(err));
        break;
    }
    case FgnEntityBlkInst: {
        auto b = dynamic_cast<const CFgnBlkInst*>(&entity);
        if (b == nullptr) break;
        out["point"] = Point(b->GetPt(err));
        long color = 0;
        if (const CFgnStyleBlk* style = b->GetStyle(err)) Mut(style)->GetDefinition(color);
        out["color"] = Color(color);
        break;
    }
    }
    return out;
}

// The current row of the table as an ordered JSON object, column name to value.
Json DescribeRow(const MIFReader& reader, const std::vector<Field>& fields) {
    Json row = Json::object();
    TFgnFmtErr err = FgnErrNone;
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& field = fields[i];
        const char* name = field.column->GetName(err);
        std::string key = name != nullptr ? name : "";
        // Names repeated in a header would overwrite each other; number the repeats.
        for (int n = 2; row.contains(key); ++n)
            key = std::string(name ? name : "") + "#" + std::to_string(n);
        Json value = nullptr;
        const CFgnTblData* d = field.data;
        if (auto v = dynamic_cast<const CFgnTblDataInt2*>(d))
            value = v->GetData(err);
        else if (auto v = dynamic_cast<const CFgnTblDataInt4*>(d))
            value = v->GetData(err);
        else if (auto v = dynamic_cast<const CFgnTblDataFloat*>(d)) {
            double asRead = 0;
            value = FloatAsRead(reader, fields, i, asRead) ? asRead
                                                           : FloatAsShortestDouble(v->GetData(err));
        } else if (auto v = dynamic_cast<const CFgnTblDataDbl*>(d))
            value = v->GetData(err);
        else if (auto v = dynamic_cast<const CFgnTblDataDte*>(d))
            value = Text(v->GetData(err));
        else if (auto v = dynamic_cast<const CFgnTblDataChar*>(d))
            value = Text(v->GetData(err));
        else if (auto v = dynamic_cast<const CFgnTblDataLgcl*>(d))
            value = v->GetData(err) != 0;
        row[key] = value;
    }
    return row;
}

// The header record: the reader's view of the header and the table's columns.
Json DescribeHeader(MIFReader& reader, CFgnTbl* table, const Pair& pair) {
    Json out{{"type", "header"}, {"mif", pair.mif}};
    out["mid"] = table != nullptr ? Json(pair.mid) : Json(nullptr);
    int version = reader.GetVersion();
    out["version"] = version != 0 ? Json(version) : Json(nullptr);
    out["charset"] = Text(reader.GetCharset());
    out["delimiter"] = std::string(1, reader.GetDelimiter());
    out["coordsys"] = Text(reader.GetCoordSysClause());
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (reader.GetHeaderBounds(x1, y1, x2, y2))
        out["bounds"] = Json::array({Json::array({x1, y1}), Json::array({x2, y2})});
    else
        out["bounds"] = nullptr;
    Json columns = Json::array();
    TFgnFmtErr err = FgnErrNone;
    const std::list<const CFgnTblClmn*>* list = table != nullptr ? table->GetColumns(err) : nullptr;
    if (list != nullptr) {
        bool generated = static_cast<int>(list->size()) > reader.GetColumnCount();
        for (const CFgnTblClmn* column : *list) {
            CFgnTblClmn* c = Mut(column);
            int width = 0, decimals = 0;
            ColumnShape(column, width, decimals);
            TFgnClmnType type = c->GetType(err);
            columns.push_back(Json{{"name", Text(column->GetName(err))},
                                   {"type", ColumnTypeText(type, width, decimals)},
                                   {"key", c->GetKey(err) == FgnTrue},
                                   {"indexed", c->GetIndexed(err) == FgnTrue},
                                   {"generated", generated}});
            generated = false;
        }
    } else {
        for (int i = 0; i < reader.GetColumnCount(); ++i) {
            MIFColumnInfo info{};
            if (!reader.GetColumnInfo(i, info)) continue;
            columns.push_back(Json{{"name", Text(info.name)},
                                   {"type", ColumnTypeText(info.type, info.width, info.decimals)},
                                   {"key", false},
                                   {"indexed", false},
                                   {"generated", false}});
        }
    }
    out["columns"] = columns;
    return out;
}

// --- text rendering ---------------------------------------------------------------

bool IsColorName(const std::string& name) {
    return name == "color" || name == "fore" || name == "back";
}

// One value in the text form; colours (named by their member) show as #rrggbb.
std::string Scalar(const Json& value, bool color = false) {
    if (value.is_null()) return "none";
    if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    if (value.is_number_unsigned()) return std::to_string(value.get<unsigned long long>());
    if (value.is_number_float()) return FormatDouble(value.get<double>());
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        return color ? s : Quote(s.c_str());
    }
    if (value.is_array()) {
        std::string out = "(";
        for (size_t i = 0; i < value.size(); ++i) out += (i ? " " : "") + Scalar(value[i]);
        return out + ")";
    }
    std::string out;
    for (auto& item : value.items())
        out += (out.empty() ? "" : " ") + item.key() + "=" +
               Scalar(item.value(), IsColorName(item.key()));
    return out;
}

bool IsPoint(const Json& value) {
    return value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number();
}

std::string Coords(const Json& pt) {
    return FormatDouble(pt[0].get<double>()) + " " + FormatDouble(pt[1].get<double>());
}

void PointLines(const Json& points, const std::string& indent, std::string& out) {
    for (const Json& pt : points) out += indent + (IsPoint(pt) ? Coords(pt) : Scalar(pt)) + "\n";
}

void RenderMember(const std::string& name, const Json& value, std::string& out) {
    if (name == "points") {
        out += "  points " + std::to_string(value.size()) + "\n";
        PointLines(value, "    ", out);
    } else if (name == "elements") {
        int n = 0;
        for (const Json& element : value) {
            ++n;
            if (element.contains("points")) {
                out += "  element " + std::to_string(n) + " points " +
                       std::to_string(element["points"].size()) + "\n";
                PointLines(element["points"], "    ", out);
            } else {
                out += "  element " + std::to_string(n) + " arc " + Scalar(element["arc"]) + "\n";
            }
        }
    } else if (name == "row") {
        if (value.is_null()) {
            out += "  row none\n";
            return;
        }
        out += "  row";
        for (auto& item : value.items()) {
            const Json& v = item.value();
            std::string text = v.is_boolean()  ? (v.get<bool>() ? "T" : "F")
                               : v.is_string() ? Quote(v.get_ref<const std::string&>().c_str())
                                               : Scalar(v);
            out += " " + item.key() + "=" + text;
        }
        out += "\n";
    } else if (name == "box" && value.is_array() && value.size() == 2 && IsPoint(value[0]) &&
               IsPoint(value[1])) {
        out += "  box " + Coords(value[0]) + " " + Coords(value[1]) + "\n";
    } else if (IsPoint(value)) {
        out += "  " + name + " " + Coords(value) + "\n";
    } else {
        out += "  " + name + " " + Scalar(value, IsColorName(name)) + "\n";
    }
}

// The text form of one record.
void RenderText(const Json& record, std::string& out) {
    if (record["type"] == "header") {
        out += "header\n";
        for (auto& item : record.items()) {
            const std::string& name = item.key();
            const Json& value = item.value();
            if (name == "type") continue;
            if (name == "bounds" && !value.is_null()) {
                out += "  bounds (" + Coords(value[0]) + ") (" + Coords(value[1]) + ")\n";
            } else if (name == "columns") {
                out += "  columns " + std::to_string(value.size()) + "\n";
                for (const Json& c : value) {
                    out +=
                        "    " + c["name"].get<std::string>() + " " + c["type"].get<std::string>();
                    if (c["key"].get<bool>()) out += " key";
                    if (c["indexed"].get<bool>()) out += " indexed";
                    if (c["generated"].get<bool>()) out += " generated";
                    out += "\n";
                }
            } else {
                out += "  " + name + " " + Scalar(value) + "\n";
            }
        }
        return;
    }
    out += "object " + std::to_string(record["index"].get<long>()) + " " +
           record["kind"].get<std::string>() + " key=" + Scalar(record["key"]) +
           " layer=" + Scalar(record["layer"]) + "\n";
    for (auto& item : record.items()) {
        const std::string& name = item.key();
        if (name == "type" || name == "index" || name == "kind" || name == "key" || name == "layer")
            continue;
        RenderMember(name, item.value(), out);
    }
}

// Converts every text of a record to UTF-8 for JSON output.
void ToUtf8(Json& value, const Utf8Text& convert) {
    if (value.is_string()) {
        value = convert(value.get_ref<const std::string&>().c_str());
    } else if (value.is_object()) {
        Json converted = Json::object();
        for (auto& item : value.items()) {
            Json v = item.value();
            ToUtf8(v, convert);
            converted[convert(item.key().c_str())] = std::move(v);
        }
        value = std::move(converted);
    } else if (value.is_array()) {
        for (Json& v : value) ToUtf8(v, convert);
    }
}

// Writes the pending output; false (after reporting) when stdout fails.
bool Flush(std::string& out) {
    if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) {
        Error(std::string("write error: ") + std::strerror(errno));
        return false;
    }
    out.clear();
    return true;
}

} // namespace

Runner DefineDump(CLI::App& command) {
    command.description("Print the header and every object of a MIF/MID pair in file order: key,\n"
                        "kind, coordinates, style values and the attribute row that carries the\n"
                        "object's key.");
    auto options = std::make_shared<DumpOptions>();
    AddOperands(command, options->operands);
    command.add_flag("--json", options->json,
                     "one JSON object per line: the header, then each object");
    AddSettings(command, options->settings,
                "maps pattern numbers to names (default: vurevi.ini here, if any)");
    AddQuiet(command, options->quiet);
    return [options, &command] {
        if (int rc = CheckOperands("dump", options->operands, 1, 2, "missing FILE.mif")) return rc;
        if (int rc = CheckSettings(command, options->settings)) return rc;
        return RunDump(*options);
    };
}

int RunDump(const DumpOptions& options) {
    Pair pair;
    if (!ResolvePair(options.operands, pair)) return kFailure;
    bool hasSettings = !options.settings.empty();
    if (hasSettings && !CheckInputFile(options.settings, false)) return kFailure;

    MIFReader reader(pair.mif.c_str(), pair.mid.empty() ? nullptr : pair.mid.c_str(),
                     hasSettings ? options.settings.c_str() : nullptr);
    if (!LoadPair(reader, pair)) return kFailure;
    if (pair.midMissing && reader.GetColumnCount() > 0)
        FileError(pair.mif, "no .MID file " + MidPathFor(pair.mif) +
                                "; the objects are shown without attributes");

    TFgnFmtErr err = FgnErrNone;
    CFgnTbl* table = reader.GetCurrentTable(err);
    Utf8Text convert(reader.GetCharset());
    std::string out;
    bool ok = true;
    auto emit = [&](Json record) {
        if (options.json) {
            ToUtf8(record, convert);
            out += record.dump();
            out += '\n';
        } else {
            RenderText(record, out);
        }
        if (out.size() >= 1 << 16) ok = Flush(out);
        return ok;
    };

    emit(DescribeHeader(reader, table, pair));
    std::vector<Field> fields;
    Progress progress("dump " + pair.mif, pair.mif, options.quiet);
    Walk walk = WalkObjects(
        reader,
        [&](const CFgnEntity& entity, long index) {
            Json record = DescribeEntity(entity, index);
            record["row"] = nullptr;
            JoinRow(reader, table, entity, fields,
                    [&] { record["row"] = DescribeRow(reader, fields); });
            return emit(std::move(record));
        },
        &progress);
    if (ok) ok = Flush(out);
    if (ok && std::fflush(stdout) != 0) {
        Error(std::string("write error: ") + std::strerror(errno));
        ok = false;
    }
    bool clean = ReportWalk(pair.mif, walk);
    reader.UnloadData();
    return ok && clean ? kSuccess : kFailure;
}

} // namespace mifkit
