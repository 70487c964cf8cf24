// mifkit dump: the header and every object of a pair, with its attribute row:
// the MIF source's features printed, as the host interface shows them (see
// host_view.h).
//
// Each record (the header, then one per object) is first built as an ordered
// JSON value holding the file's own bytes; --json converts its texts to UTF-8
// and prints it on one line, the text form renders the same value as an
// indented block. Both forms therefore always carry the same values.
#include "mif_source.h"
#include "mifkit.h"
#include "settings.h"

#include "files.h"
#include "host_view.h"
#include "text_format.h"

#include <CLI/CLI.hpp>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

namespace mifkit {

using Json = nlohmann::ordered_json;
using features::Pattern;
using mifdriver::Feature;
using mifdriver::Geometry;
using mifdriver::Point;

// Help text for the dump command, built as a fresh string on each call. Its exit statuses describe
// what RunDump and the runner in DefineDump return.
std::string DumpHelp() {
    return std::string(
        "Without FILE.mid, the .MID beside FILE.mif is read: its name with the extension\n"
        "swapped, in any letter case (the same case first, and a warning when there are\n"
        "several); when there is none, the objects are read without attributes.\n"
        "Exit status: 0 success, 1 a file is missing or malformed (what could be read\n"
        "is printed first), 2 usage error.\n");
}

namespace {

// Options filled by DefineDump's CLI definitions and read by RunDump. DefineDump holds them in a
// shared_ptr that its runner lambda captures, so they outlive DefineDump itself.
struct DumpOptions {
    // Holds one or two items, as the runner's CheckOperands call with bounds 1 and 2 requires
    // before RunDump reads them.
    std::vector<std::string> operands; // FILE.mif [FILE.mid]
    bool json = false;
    // When empty, RunDump skips the CheckInputFile test.
    std::string settings; // empty: none given
    bool quiet = false;
};

// A point as a two-element [x, y] array. IsPoint and Coords in the text form recognise this shape
// and print it as bare coordinates.
Json XY(const Point& p) {
    return Json::array({p.x, p.y});
}

// One XY pair per point, in the part's own order.
Json Points(const mifdriver::Part& pts) {
    Json list = Json::array();
    for (const Point& p : pts) list.push_back(XY(p));
    return list;
}

// Wraps each run as an object with a single "points" member. RenderMember's elements branch prints
// this as "element n points k", numbering from 1.
Json Elements(const std::vector<mifdriver::Part>& runs) {
    Json list = Json::array();
    for (const mifdriver::Part& run : runs) list.push_back(Json{{"points", Points(run)}});
    return list;
}

// The colour becomes a JSON string from FormatRgb. The text form prints members named color, fore
// or back without quotes.
Json Color(std::uint32_t rgb) {
    return features::FormatRgb(rgb);
}

// The records of the dump, with the pattern names of a settings file.
class Describer {
  public:
    // Keeps references only, so source and names must outlive the Describer. RunDump keeps all
    // three on its stack for the whole run.
    Describer(const mif::Source& source, const mif::Settings& names)
        : m_Source(source), m_Names(names) {}
    Json Header() const;
    Json Object(const Feature& f) const;
    Json Row(const Feature& f) const;

  private:
    // Maps the pen's pattern number to a name through the settings file. Pen is shared by lines,
    // polylines, arcs and the outlines of regions.
    Json Pen(const std::optional<mifdriver::Pen>& pen) const {
        if (!pen) return nullptr; // no Pen clause
        return Json{{"pattern", m_Names.Import(Pattern::Line, pen->pattern)},
                    {"color", Color(pen->color)},
                    {"width", pen->width}};
    }
    // Returns null when there is no Symbol clause. Otherwise the shape number is mapped to a name
    // through the settings, next to colour, rotation and size.
    Json Symbol(const std::optional<mifdriver::Symbol>& s) const {
        if (!s) return nullptr; // a point without Symbol clause
        return Json{{"name", m_Names.Import(Pattern::Symbol, s->shape)},
                    {"color", Color(s->color)},
                    {"rotation", s->rotation},
                    {"size", s->size}};
    }
    // brush is set to null first so the key always exists. Later assigning to an existing key in
    // an ordered_json keeps its place, so pen and brush stay in that order whether or not there is
    // a Brush clause. A missing back colour is shown as 0.
    void RegionStyle(const mifdriver::Style& s, Json& out) const {
        out["pen"] = Pen(s.pen);
        out["brush"] = nullptr;
        if (s.brush)
            out["brush"] = Json{{"pattern", m_Names.Import(Pattern::Fill, s.brush->pattern)},
                                {"fore", Color(s.brush->fore)},
                                {"back", Color(s.brush->back.value_or(0))}};
    }
    // Fills font, justification, angle and spacing. Without a Spacing clause, spacing is taken as
    // 1, both for character_height and in the output.
    void TextStyle(const Geometry& g, const mifdriver::Style& s, Json& out) const {
        double spacing = s.spacing.value_or(1);
        // The font's style bits are read as 1 bold, 2 italic and 4 underline. For example, flags 5
        // give bold yes, italic no, underline yes. Without a Font clause all three are off, the
        // name is null and both colours are 0.
        int flags = s.font ? s.font->style : 0;
        out["font"] = Json{{"name", s.font ? Json(s.font->name) : Json(nullptr)},
                           {"size", g.character_height(spacing)},
                           {"fore", Color(s.font ? s.font->fore : 0)},
                           {"back", Color(s.font ? s.font->back.value_or(0) : 0)},
                           {"bold", (flags & 1) != 0},
                           {"italic", (flags & 2) != 0},
                           {"underline", (flags & 4) != 0}};
        // The host's justification enum, printed as its integer value.
        out["justification"] = static_cast<int>(features::HostJustification(s));
        out["angle"] = s.angle.value_or(0);
        out["spacing"] = spacing;
    }

    const mif::Source& m_Source;
    const mif::Settings& m_Names;
};

// The entity as an ordered JSON object (texts in the file's own bytes).
Json Describer::Object(const Feature& f) const {
    const Geometry& g = f.geometry();
    const mifdriver::Style& s = f.style();
    TFgnEntityType kind = features::HostKind(f);
    Json out{{"type", "object"},
             {"index", f.index()},
             {"kind", features::HostKindName(kind)},
             {"key", f.key()},
             {"layer", f.layer()}};
    switch (kind) {
    case FgnEntityUnknown:
        // The explanation comes from the source, not from the feature, so every unknown object of
        // one file shows the same text. Without one it is null.
        out["explanation"] = m_Source.Explanation() ? Json(m_Source.Explanation()) : Json(nullptr);
        break;
    case FgnEntityPnt:
        // A point reads its single coordinate as the first point of the first part.
        out["point"] = XY(g.parts()[0][0]);
        out["symbol"] = Symbol(s.symbol);
        break;
    case FgnEntityMPnt:
        out["symbol"] = Symbol(s.symbol);
        out["points"] = Points(g.parts()[0]);
        break;
    case FgnEntityLine:
        // A two-point line: start is point 0 and end is point 1 of the first part.
        out["start"] = XY(g.parts()[0][0]);
        out["end"] = XY(g.parts()[0][1]);
        out["pen"] = Pen(s.pen);
        break;
    case FgnEntityPline:
        out["smoothed"] = g.smooth();
        out["pen"] = Pen(s.pen);
        out["points"] = Points(g.parts()[0]);
        break;
    case FgnEntityCPline:
        out["contiguous"] = false; // the reader never joins sections
        out["pen"] = Pen(s.pen);
        out["elements"] = Elements(g.parts());
        break;
    case FgnEntityPly:
        // Label and radius come from the features helpers, not directly from the geometry.
        out["label"] = XY(features::LabelPoint(g));
        out["radius"] = features::HostRadius(g);
        RegionStyle(s, out);
        // A rounded rectangle prints the ring built by CornerRing. Other regions print their first
        // part's points as stored.
        out["points"] = Points(
            g.kind() == mifdriver::Kind::RoundedRectangle ? features::CornerRing(g) : g.parts()[0]);
        break;
    case FgnEntityCPly:
        out["label"] = XY(features::LabelPoint(g));
        out["contiguous"] = false;
        RegionStyle(s, out);
        out["elements"] = Elements(g.parts());
        break;
    case FgnEntityText:
        out["text"] = g.text();
        // corners() is dereferenced: a text prints the first corner as its anchor, and an MText
        // prints both corners as its box.
        out["anchor"] = XY(g.corners()->first);
        TextStyle(g, s, out);
        break;
    case FgnEntityMText:
        out["text"] = g.text();
        out["box"] = Json::array({XY(g.corners()->first), XY(g.corners()->second)});
        TextStyle(g, s, out);
        break;
    case FgnEntityArc: {
        // center_and_radii fills c, rx and ry through its reference parameters. The zero initial
        // values are shown only if it leaves them untouched.
        Point c;
        double rx = 0, ry = 0;
        g.center_and_radii(c, rx, ry);
        out["center"] = XY(c);
        out["start"] = g.start_angle();
        out["end"] = g.end_angle();
        out["radii"] = Json::array({rx, ry});
        // Always true here: the host view of an arc is counterclockwise.
        out["ccw"] = true;
        out["pen"] = Pen(s.pen);
        break;
    }
    // Block instances carry only the common members.
    case FgnEntityBlkInst:
        break;
    }
    return out;
}

// The row as an ordered JSON object, column name to value.
Json Describer::Row(const Feature& f) const {
    if (!f.has_row()) return nullptr;
    Json row = Json::object();
    // The table's own key column comes first, holding the object's number.
    if (m_Source.GeneratedKey()) row["MAPKEY"] = std::strtol(f.key().c_str(), nullptr, 10);
    const std::vector<mifdriver::Column>& columns = f.schema()->columns;
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string& name = columns[i].name;
        std::string key = name;
        // Names repeated in a header would overwrite each other; number the repeats.
        for (int n = 2; row.contains(key); ++n) key = name + "#" + std::to_string(n);
        const mifdriver::Value& v = f.value(i);
        // Stays null when the value cannot be read as the column's type, and both output forms
        // show that as none.
        Json value = nullptr;
        switch (columns[i].type) {
        case mifdriver::ColumnType::SmallInt:
        case mifdriver::ColumnType::Integer:
        case mifdriver::ColumnType::LargeInt:
            if (auto n = v.as_int()) value = *n;
            break;
        case mifdriver::ColumnType::Float:
        case mifdriver::ColumnType::Decimal:
            if (auto d = v.as_double()) value = *d;
            break;
        case mifdriver::ColumnType::Date:
        case mifdriver::ColumnType::Time:
        case mifdriver::ColumnType::DateTime:
            value = v.raw(); // the interface's eight digits, "" for none
            break;
        case mifdriver::ColumnType::Char:
            // A null Char value stays null, which is distinct from an empty string.
            if (!v.is_null()) value = v.text();
            break;
        case mifdriver::ColumnType::Logical:
            if (auto b = v.as_bool()) value = *b;
            break;
        }
        row[key] = value;
    }
    return row;
}

// The header record: the reader's view of the header and the table's columns.
Json Describer::Header() const {
    const features::Schema& schema = *m_Source.GetSchema();
    Json out{{"type", "header"}, {"mif", m_Source.MifPath()}};
    out["mid"] = m_Source.HasTable() ? Json(m_Source.MidPath()) : Json(nullptr);
    out["version"] = schema.version != 0 ? Json(schema.version) : Json(nullptr);
    out["charset"] = !schema.charset.empty() ? Json(schema.charset) : Json(nullptr);
    // The delimiter is always one character, shown as a one-character string.
    out["delimiter"] = std::string(1, schema.delimiter);
    out["coordsys"] = !schema.coordsys.empty() ? Json(schema.coordsys) : Json(nullptr);
    if (schema.bounds)
        out["bounds"] = Json::array({Json::array({schema.bounds->xmin, schema.bounds->ymin}),
                                     Json::array({schema.bounds->xmax, schema.bounds->ymax})});
    else
        out["bounds"] = nullptr;
    Json columns = Json::array();
    // The generated MAPKEY comes first here, as it does in Row, so the column list and each row
    // have the same order.
    if (m_Source.GeneratedKey())
        columns.push_back(Json{{"name", "MAPKEY"},
                               {"type", "Integer"},
                               {"key", true},
                               {"indexed", false},
                               {"generated", true}});
    for (const mifdriver::Column& c : schema.columns)
        columns.push_back(Json{{"name", c.name},
                               {"type", features::HostColumnType(c)},
                               {"key", m_Source.HasTable() && features::Lower(c.name) == "mapkey"},
                               {"indexed", c.indexed},
                               {"generated", false}});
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
    if (value.is_number_float()) return features::FormatDouble(value.get<double>());
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        return color ? s : features::Quote(s);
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

// Any two-number array passes. This is why the radii [rx, ry] of an arc also print as plain
// coordinates.
bool IsPoint(const Json& value) {
    return value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number();
}

// Both values are read back as double and formatted with FormatDouble, so integer coordinates
// print the same way as fractional ones.
std::string Coords(const Json& pt) {
    return features::FormatDouble(pt[0].get<double>()) + " " +
           features::FormatDouble(pt[1].get<double>());
}

// Each point goes on its own line behind the indent. Anything that is not a point falls back to
// Scalar.
void PointLines(const Json& points, const std::string& indent, std::string& out) {
    for (const Json& pt : points) out += indent + (IsPoint(pt) ? Coords(pt) : Scalar(pt)) + "\n";
}

// Picks a layout by member name. "points" prints a count line and then one indented line per
// point. "elements" prints one such block per element. "row" prints its columns as key=value on
// one line. "box" prints both corners on one line. Any other point prints as name x y, and
// everything else prints through Scalar.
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
            // Inside a row, booleans show as T or F rather than yes or no. Strings are always
            // quoted, even a column named color, because IsColorName is not consulted here.
            std::string text = v.is_boolean()  ? (v.get<bool>() ? "T" : "F")
                               : v.is_string() ? features::Quote(v.get_ref<const std::string&>())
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
    // The header prints every member except type. The columns list gets one line per column, with
    // its key, indexed and generated flags as words.
    if (record["type"] == "header") {
        out += "header\n";
        for (auto& item : record.items()) {
            const std::string& name = item.key();
            const Json& value = item.value();
            if (name == "type") continue;
            // Null bounds fall through to the last branch and print as "bounds none".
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
    // The first line of an object block carries index, kind, key and layer. Those members are
    // skipped below so they are not printed twice.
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
void ToUtf8(Json& value, const std::string& charset) {
    if (value.is_string()) {
        value = mifdriver::to_utf8(value.get_ref<const std::string&>(), charset);
    } else if (value.is_object()) {
        Json converted = Json::object();
        for (auto& item : value.items()) {
            Json v = item.value();
            ToUtf8(v, charset);
            converted[mifdriver::to_utf8(item.key(), charset)] = std::move(v);
        }
        value = std::move(converted);
    } else if (value.is_array()) {
        for (Json& v : value) ToUtf8(v, charset);
    }
}

// Prints each feature's record as it comes, in blocks.
class DumpSink : public features::Sink {
  public:
    DumpSink(const Describer& describe, bool json) : m_Describe(describe), m_bJson(json) {}
    bool Begin(const std::shared_ptr<const features::Schema>& schema,
               features::Report& report) override {
        // Stored for ToUtf8 so that every later record is converted from the header's charset.
        m_Charset = schema->charset;
        m_pReport = &report;
        return Emit(m_Describe.Header(), report);
    }
    // The row is added last, so in both forms it follows the kind-specific members.
    bool Write(const Feature& f, features::Report& report) override {
        Json record = m_Describe.Object(f);
        record["row"] = m_Describe.Row(f);
        return Emit(std::move(record), report);
    }
    bool Finish(features::Report& report) override {
        // Cleared first so that an Abort coming after Finish does not finish a second time.
        m_pReport = nullptr;
        if (!Flush(report)) return false;
        // fwrite may leave data in stdio's buffer, so a failing fflush is the last point where a
        // write error can still be reported.
        if (std::fflush(stdout) != 0) {
            report.Error(std::string("write error: ") + std::strerror(errno));
            m_bFailed = true;
            return false;
        }
        return true;
    }
    // What could be read is printed all the same.
    void Abort() override {
        // Finishes only when Begin has run and stdout has not already failed, so whatever was
        // buffered before the abort is still written.
        if (m_pReport != nullptr && !m_bFailed) Finish(*m_pReport);
        m_pReport = nullptr;
    }

    // Writes the pending output; false (after reporting) when stdout fails.
    bool Flush(features::Report& report) {
        // On a short write the pending text is dropped and m_bFailed is set. From then on Abort no
        // longer calls Finish.
        if (!m_Out.empty() && std::fwrite(m_Out.data(), 1, m_Out.size(), stdout) != m_Out.size()) {
            report.Error(std::string("write error: ") + std::strerror(errno));
            m_Out.clear();
            m_bFailed = true;
            return false;
        }
        m_Out.clear();
        return true;
    }

  private:
    // Appends one record in the chosen form and returns false only when a flush it needed failed.
    // For example, a buffer that reaches 70000 bytes, past the 65536 limit, is flushed at once,
    // and a smaller one waits for the next record or for Finish.
    bool Emit(Json record, features::Report& report) {
        if (m_bJson) {
            ToUtf8(record, m_Charset);
            m_Out += record.dump();
            m_Out += '\n';
        } else {
            RenderText(record, m_Out);
        }
        return m_Out.size() < (1 << 16) || Flush(report);
    }

    const Describer& m_Describe;
    bool m_bJson;
    std::string m_Charset;
    std::string m_Out;
    features::Report* m_pReport = nullptr;
    bool m_bFailed = false; // stdout failed: nothing more is tried
};

int RunDump(const DumpOptions& o) {
    features::StderrReport report;
    mif::Source source(mif::SourceOptions::Pair(o.operands));
    // Resolution, the settings check and opening each stop the run with a failure before any
    // output is made.
    if (!source.Resolve(report)) return kFailure;
    bool hasSettings = !o.settings.empty();
    if (hasSettings && !features::CheckInputFile(o.settings, false, report)) return kFailure;
    if (!source.Open(report)) return kFailure;
    // Warns only when the header declares columns. A .MIF without columns has no attributes to
    // miss.
    if (source.MidMissing() && !source.GetSchema()->columns.empty())
        report.Warning(source.MifPath() + ": no .MID file " + source.ExpectedMid() +
                       "; the objects are shown without attributes");

    mif::Settings names(o.settings);
    Describer describe(source, names);
    DumpSink sink(describe, o.json);
    Progress progress("dump " + source.MifPath(), source.MifPath(), o.quiet, report);
    // With no stages, each feature goes from the source straight into the sink.
    std::vector<std::unique_ptr<features::Stage>> stages;
    features::Outcome outcome =
        features::Run(source, stages, sink, report, nullptr, progress.Callback());
    // Runs whatever the outcome was, so that problems found while reading are reported. Any such
    // problem also makes the exit status a failure, even when every object was printed.
    bool clean = source.ReportProblems(report);
    return outcome != features::Outcome::Failed && clean ? kSuccess : kFailure;
}

} // namespace

// Registers the operands and options, and returns a runner that checks them and then calls
// RunDump. The lambda captures command by reference, so the CLI::App must outlive the runner.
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
        // A non-zero code from either check is returned as it is, before any file is opened.
        if (int rc = CheckOperands("dump", options->operands, 1, 2, "missing FILE.mif")) return rc;
        if (int rc = CheckSettings(command, options->settings)) return rc;
        return RunDump(*options);
    };
}

} // namespace mifkit
