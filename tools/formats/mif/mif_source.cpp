// The MIF source: the reader's entities and rows as features.
#include "mif_source.h"

#include "charset_locale.h"
#include "files.h"
#include "host_view.h"
#include "text_format.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace mif {

using features::Report;
using mifdriver::Column;
using mifdriver::ColumnType;
using mifdriver::Feature;
using mifdriver::Geometry;
using mifdriver::Part;
using mifdriver::Point;
using mifdriver::Style;
using mifdriver::Value;

namespace {

// Removes const so that the calls made through it (GetDefinition, GetType, GetIndexed,
// GetSmoothed) can be made on the const pointers the reader hands out.
template <class T>
T* Mut(const T* p) {
    return const_cast<T*>(p);
}

// A null point yields (0, 0), so a vertex the reader does not supply still keeps its place in a
// part.
Point PointOf(const CFgnPt* pt) {
    TFgnFmtErr err = FgnErrNone;
    return pt != nullptr ? Point{pt->GetX(err), pt->GetY(err)} : Point{0, 0};
}

// Copies the points in list order; a null list gives an empty part, and each null entry becomes
// (0, 0) through PointOf.
Part PointsOf(const std::list<const CFgnPt*>* pts) {
    Part part;
    if (pts != nullptr) {
        part.reserve(pts->size());
        for (const CFgnPt* p : *pts) part.push_back(PointOf(p));
    }
    return part;
}

// The point runs of a compound object (the reader makes no arc elements).
std::vector<Part> RunsOf(const std::list<const CFgnGeom*>* geometry) {
    std::vector<Part> runs;
    if (geometry == nullptr) return runs;
    TFgnFmtErr err = FgnErrNone;
    // Only CFgnGeomPts elements contribute a run; any other kind of element fails the dynamic_cast
    // and is skipped, and the runs keep the list's order.
    for (const CFgnGeom* geom : *geometry)
        if (auto pts = dynamic_cast<const CFgnGeomPts*>(geom))
            runs.push_back(PointsOf(pts->GetPts(err)));
    return runs;
}

// A pattern or symbol name of a reader given an empty settings file: the
// number's decimal text.
int Number(const char* name) {
    // from_chars leaves n at 0 when the name does not begin with digits, and stops at the first
    // non-digit, so "2abc" gives 2.
    int n = 0;
    if (name != nullptr) std::from_chars(name, name + std::strlen(name), n);
    return n;
}

std::optional<mifdriver::Pen> PenOf(const CFgnStyleLine* style) {
    TFgnFmtErr err = FgnErrNone;
    const char* pattern = style != nullptr ? style->GetLinePattern(err) : nullptr;
    if (pattern == nullptr) return std::nullopt; // no Pen clause
    // GetDefinition fills the color and width; the pattern name becomes its number, so a pattern
    // named "2" gives pattern 2.
    long color = 0;
    short width = 0;
    Mut(style)->GetDefinition(color, width);
    return mifdriver::Pen{width, Number(pattern), features::FromHostColor(color)};
}

// Pen and brush are set independently: a style with a fill pattern but no line pattern gives only
// a brush, and a field not set keeps what out already held.
void RegionStyle(const CFgnStylePly* style, Style& out) {
    if (style == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    long lineColor = 0, fore = 0, back = 0;
    short width = 0;
    Mut(style)->GetDefinition(lineColor, fore, back, width);
    if (const char* line = style->GetLinePattern(err))
        out.pen = mifdriver::Pen{width, Number(line), features::FromHostColor(lineColor)};
    if (const char* fill = style->GetFillPattern(err))
        out.brush = mifdriver::Brush{Number(fill), features::FromHostColor(fore),
                                     features::FromHostColor(back)};
}

// Gives no symbol for a null style or a null name; otherwise the shape is the name's number, so a
// symbol named "35" gives shape 35.
std::optional<mifdriver::Symbol> SymbolOf(const CFgnStylePnt* style) {
    if (style == nullptr) return std::nullopt;
    TFgnFmtErr err = FgnErrNone;
    long color = 0;
    double rotation = 0;
    short size = 0;
    const char* name = style->GetDefinition(color, rotation, size, err);
    if (name == nullptr) return std::nullopt; // no Symbol clause
    mifdriver::Symbol symbol;
    symbol.shape = Number(name);
    symbol.color = features::FromHostColor(color);
    symbol.size = size;
    symbol.rotation = rotation;
    return symbol;
}

// The text style; the size is the geometry's (the caller's).
void TextStyle(const CFgnStyleText* style, Style& out, double& size) {
    // size is zeroed first, so a text without a style reports size 0 to its caller and leaves out
    // at its defaults.
    size = 0;
    if (style == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    double angle = 0, spacing = 0;
    long fore = 0, back = 0;
    TFgnBool bold = FgnFalse, italic = FgnFalse, underline = FgnFalse;
    TFgnJustification justification = FgnJustLeft;
    Mut(style)->GetDefinition(size, fore, back, bold, italic, underline, justification, angle,
                              spacing);
    if (const char* name = style->GetFont(err)) {
        mifdriver::Font font;
        font.name = name;
        // Style bits are bold 1, italic 2 and underline 4, so a bold, underlined font gives 5.
        font.style = (bold == FgnTrue ? 1 : 0) | (italic == FgnTrue ? 2 : 0) |
                     (underline == FgnTrue ? 4 : 0);
        font.fore = features::FromHostColor(fore);
        font.back = features::FromHostColor(back);
        out.font = font;
    }
    // Spacing, justification and angle are set whether or not the style names a font; the font
    // itself is set only when it does.
    out.spacing = spacing;
    out.justify = features::JustifyOf(justification);
    out.angle = angle;
}

// Maps the interface's column type onto the driver's: FgnClmnDbl becomes Decimal, and any value
// outside the listed cases falls back to Char.
ColumnType TypeOf(TFgnClmnType type) {
    switch (type) {
    case FgnClmnInt2:
        return ColumnType::SmallInt;
    case FgnClmnInt4:
        return ColumnType::Integer;
    case FgnClmnFloat:
        return ColumnType::Float;
    case FgnClmnDbl:
        return ColumnType::Decimal;
    case FgnClmnDte:
        return ColumnType::Date;
    case FgnClmnChar:
        return ColumnType::Char;
    case FgnClmnLgcl:
        return ColumnType::Logical;
    }
    return ColumnType::Char;
}

// A date of the interface, "YYYYMMDD" (or "" for none), as a value.
Value DateOf(const char* text, const std::string& charset) {
    // Any text but exactly eight characters gives a null value; otherwise the three fields are
    // read from offsets 0, 4 and 6 with lengths 4, 2 and 2.
    if (text == nullptr || std::strlen(text) != 8) return Value();
    int v[3] = {0, 0, 0};
    const int from[3] = {0, 4, 6}, len[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i)
        if (std::from_chars(text + from[i], text + from[i] + len[i], v[i]).ec != std::errc())
            return Value();
    return Value::from_file(Value::date(v[0], v[1], v[2]), text, charset);
}

} // namespace

// ---- paths -------------------------------------------------------------------

std::string MidPathFor(const std::string& mifPath) {
    // The extension is looked for only in the last path component, after the final '/'.
    size_t slash = mifPath.find_last_of('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = mifPath.find_last_of('.');
    // No dot in the name, or only a leading one, appends ".mid": "data/roads" gives
    // "data/roads.mid" and "data/.mif" gives "data/.mif.mid".
    if (dot == std::string::npos || dot < base || dot == base) return mifPath + ".mid";
    std::string ext = mifPath.substr(dot + 1);
    if (ext.size() == 3 && (ext[0] == 'm' || ext[0] == 'M') && (ext[1] == 'i' || ext[1] == 'I') &&
        (ext[2] == 'f' || ext[2] == 'F')) {
        std::string mid = mifPath;
        // Only the final letter changes, and its case picks the new letter's case: "roads.MIF"
        // gives "roads.MID", "roads.Mif" gives "roads.Mid".
        mid[dot + 3] = ext[2] == 'F' ? 'D' : 'd';
        return mid;
    }
    // Any other extension is replaced: "roads.txt" gives "roads.mid".
    return mifPath.substr(0, dot) + ".mid";
}

// Returns the .MID to read beside a .MIF, or "" when none exists, and fills others with the
// further candidates that differ from it only in letter case.
std::string FindMid(const std::string& mifPath, std::vector<std::string>& others) {
    others.clear();
    std::string exact = MidPathFor(mifPath);
    size_t slash = exact.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : exact.substr(0, slash + 1);
    std::string name = exact.substr(folder.size());
    // Lowers ASCII letters only; other bytes compare as they stand.
    auto lower = [](std::string t) {
        for (char& c : t)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return t;
    };
    std::string wanted = lower(name);
    // The folder's files whose names are the .MID's in any letter case.
    std::vector<std::string> found;
    std::error_code ec;
    // A folder that cannot be listed sets ec and leaves found empty, so only the exact name can
    // still be returned.
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        std::error_code fileEc;
        // Candidates have the wanted name's length and equal it ignoring case, are not its exact
        // spelling, and are regular files.
        if (entry.size() == name.size() && lower(entry) == wanted && entry != name &&
            it->is_regular_file(fileEc))
            found.push_back(folder + entry);
    }
    // Sorting makes "the first by name" in Resolve's warning the byte-order first, so "ROADS.MID"
    // comes before "roads.mid".
    std::sort(found.begin(), found.end());
    // The exact name wins whenever something has it (reading it says what is wrong).
    if (features::PathExists(exact)) {
        // (Where letter case does not tell names apart, the exact name is listed in its own.)
        for (const std::string& f : found)
            if (!features::SameFile(f, exact)) others.push_back(f);
        return exact;
    }
    if (found.empty()) return std::string();
    // Without the exact name the first sorted candidate is read and the rest are handed back as
    // others.
    others.assign(found.begin() + 1, found.end());
    return found.front();
}

// Width and decimals come only from Char, Dbl and Float columns (decimals only from the last two);
// any other kind reports 0 for both.
void ColumnShape(const CFgnTblClmn* column, int& width, int& decimals) {
    TFgnFmtErr err = FgnErrNone;
    width = decimals = 0;
    if (auto c = dynamic_cast<const CFgnTblClmnChar*>(column)) {
        width = c->GetWidth(err);
    } else if (auto d = dynamic_cast<const CFgnTblClmnDbl*>(column)) {
        width = d->GetWidth(err);
        decimals = d->GetDecimal(err);
    } else if (auto f = dynamic_cast<const CFgnTblClmnFloat*>(column)) {
        width = f->GetWidth(err);
        decimals = f->GetDecimal(err);
    }
}

// Kinds 0, 1 and 3 have names of their own; 2 and any other value fall to the general "parse
// error".
const char* ParseErrorName(int kind) {
    switch (kind) {
    case 0:
        return "no error";
    case 1:
        return "unrecognised text";
    case 3:
        return "syntax error";
    default:
        return "parse error";
    }
}

// ---- the source ----------------------------------------------------------------

Source::Source(SourceOptions options) : m_O(std::move(options)) {}

Source::~Source() {
    // Releases the reader's loaded data before the unique_ptr destroys the reader.
    if (m_pReader) m_pReader->UnloadData();
}

std::string Source::ExpectedMid() const {
    return MidPathFor(m_O.mif);
}

bool Source::Resolve(Report& report) {
    // Once resolved, later calls return at once; each failure of the .MID check clears the flag
    // again, so a retry repeats the whole check.
    if (m_bResolved) return true;
    if (!features::CheckInputFile(m_O.mif, true, report)) return false;
    m_bResolved = true;
    m_llSize = features::FileSize(m_O.mif);
    if (!m_O.readRows) return true;
    {
        // The Charset, from a reader of the header alone, before the real
        // reader splits column names by the locale.
        MIFReader header(m_O.mif.c_str(), nullptr);
        // This reader gets no .MID and lives only in this block, so it is unloaded before Open
        // builds the real reader.
        TFgnFmtErr err = FgnErrNone;
        // Counts as loaded when LoadData succeeds, or when it fails yet Done reports no error (the
        // header loaded and a later object failed); only then is the Charset read.
        bool loaded = header.LoadData() == FgnErrNone || (header.Done(err), err == FgnErrNone);
        const char* charset = loaded ? header.GetCharset() : nullptr;
        std::string name = charset != nullptr ? charset : "";
        header.UnloadData();
        UseCharsetLocale(name, m_O.mif, report);
    }
    if (!m_O.mid.empty()) {
        // A .MID named in the options is used as given, with no search beside the .MIF.
        m_Mid = m_O.mid;
        if (!features::CheckInputFile(m_Mid, false, report)) {
            m_bResolved = false;
            return false;
        }
        return true;
    }
    std::vector<std::string> others;
    m_Mid = FindMid(m_O.mif, others);
    if (m_Mid.empty()) {
        // A header without columns needs no .MID; whether this one has any is
        // known after loading, where the caller decides.
        m_bMidMissing = true;
        return true;
    }
    if (!others.empty()) {
        std::string names = features::BaseName(m_Mid);
        for (const std::string& other : others) names += ", " + features::BaseName(other);
        // The warning names the file read and then every other candidate, by base name only.
        report.Warning(m_O.mif + ": more than one .MID file beside it (" + names + "); reading " +
                       features::BaseName(m_Mid) +
                       (m_Mid == MidPathFor(m_O.mif) ? ", whose name is in the same case"
                                                     : ", the first by name"));
    }
    if (!features::CheckInputFile(m_Mid, false, report)) {
        m_bResolved = false;
        return false;
    }
    return true;
}

bool Source::Open(Report& report) {
    if (!Resolve(report)) return false;
    // The reader gets a null .MID path when Resolve found none, so a header without columns can
    // still load.
    m_pReader = std::make_unique<MIFReader>(
        m_O.mif.c_str(), m_Mid.empty() ? nullptr : m_Mid.c_str(), m_O.settings.c_str());
    MIFReader& reader = *m_pReader;
    // LoadData failing is not fatal by itself: when Done then reports no error, the header loaded
    // and only the first object failed, which Advance later records as a parse error.
    if (reader.LoadData() != FgnErrNone) {
        TFgnFmtErr err = FgnErrNone;
        reader.Done(err);
        if (err != FgnErrNone) { // not loaded (else loaded, and the first object failed)
            int kind = 0, offset = 0, line = 0;
            reader.GetError(kind, offset, line);
            // A nonzero kind is a header parse error reported with its offset and line; otherwise
            // a described error with a .MID path is taken as that file failing to open, and
            // anything else as the .MIF being unreadable.
            if (kind != 0) {
                report.ParseError(m_O.mif, offset, line,
                                  std::string(ParseErrorName(kind)) + " in the header");
                return false;
            }
            const CFgnErr* error = reader.GetLastError(err);
            if (error != nullptr && error->GetDescription(err) != nullptr && !m_Mid.empty()) {
                report.Error(m_Mid + ": cannot open the .MID file");
                return false;
            }
            report.Error(m_O.mif + ": cannot be read");
            return false;
        }
    }
    TFgnFmtErr err = FgnErrNone;
    // The table pointer and column list kept here are what JoinRow, Rewind and CountRows work
    // through; both may be empty.
    m_pTable = reader.GetCurrentTable(err);

    auto schema = std::make_shared<features::Schema>();
    schema->name = features::BaseName(m_O.mif);
    if (const char* charset = reader.GetCharset()) schema->charset = charset;
    if (const char* clause = reader.GetCoordSysClause()) schema->coordsys = clause;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Bounds are set only when the header supplies them; otherwise schema->bounds keeps its
    // default.
    if (reader.GetHeaderBounds(x1, y1, x2, y2)) {
        mifdriver::Box bounds;
        bounds.xmin = x1, bounds.ymin = y1, bounds.xmax = x2, bounds.ymax = y2;
        bounds.valid = true;
        schema->bounds = bounds;
    }
    schema->version = reader.GetVersion();
    schema->delimiter = reader.GetDelimiter();

    int count = reader.GetColumnCount();
    m_Columns.clear();
    if (m_pTable != nullptr) {
        if (const std::list<const CFgnTblClmn*>* list = m_pTable->GetColumns(err))
            m_Columns.assign(list->begin(), list->end());
    }
    // When the table lists exactly one column more than the header, the extra one is taken as a
    // generated key in front: with 3 header columns and 4 table columns, header column 0 pairs
    // with table column 1.
    m_bGeneratedKey = static_cast<int>(m_Columns.size()) == count + 1;
    size_t first = m_bGeneratedKey ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        MIFColumnInfo info{};
        // A column the reader cannot describe is skipped, so schema->columns may hold fewer than
        // count entries.
        if (!reader.GetColumnInfo(i, info)) continue;
        Column column;
        column.name = info.name != nullptr ? info.name : "";
        column.type = TypeOf(info.type);
        column.width = info.width;
        column.decimals = info.decimals;
        // Without a table the interface knows no flags of the columns.
        if (first + i < m_Columns.size()) {
            const CFgnTblClmn* c = m_Columns[first + i];
            // The table's own width and decimals replace those of the header info; for a column
            // kind ColumnShape does not handle, both become 0.
            ColumnShape(c, column.width, column.decimals);
            column.indexed = Mut(c)->GetIndexed(err) == FgnTrue;
        }
        schema->columns.push_back(column);
    }
    m_Schema = schema;
    return true;
}

void Source::HeaderError(int& kind, int& offset, int& line) {
    // All three are zeroed first, so without a reader the caller sees kind 0.
    kind = offset = line = 0;
    if (m_pReader) m_pReader->GetError(kind, offset, line);
}

const CFgnEntity* Source::Advance(Report& report) {
    // Returns the current object without stepping past it, so the caller must Step after using it;
    // m_bEnded makes every later call return null at once until Rewind.
    if (!m_pReader || m_bEnded) return nullptr;
    MIFReader& reader = *m_pReader;
    TFgnFmtErr err = FgnErrNone;
    // Each Step reads one more object, so the loop ends with the data section.
    while (reader.Done(err) != FgnTrue && err == FgnErrNone) {
        const CFgnEntity* entity = reader.GetCurrent(err);
        if (entity != nullptr) {
            ++m_Walk.built;
            return entity;
        }
        // A position where the reader builds no object counts as unbuilt and is stepped over;
        // Failed and ReportProblems read that count.
        ++m_Walk.unbuilt;
        reader.Step();
    }
    // The parse error that ended the walk, if any, is kept in m_Walk; a tolerant source leaves
    // reporting to its caller through ReportProblems.
    m_bEnded = true;
    int kind = 0;
    long offset = 0, line = 0;
    reader.GetParseError(kind, offset, line);
    m_Walk.errKind = kind;
    m_Walk.errOffset = offset;
    m_Walk.errLine = line;
    if (!m_O.tolerant) ReportProblems(report);
    return nullptr;
}

bool Source::Next(Feature& out, Report& report) {
    const CFgnEntity* entity = Advance(report);
    if (entity == nullptr) return false;
    // Order matters: Build and JoinRow both read the reader's current object, and JoinRow steps
    // the table's row, before the reader moves to the next object.
    Build(*entity, out);
    JoinRow(*entity, out);
    m_pReader->Step();
    return true;
}

void Source::Survey(Report& report, const std::function<void(TFgnEntityType)>& kind,
                    const std::function<void()>& progress) {
    // Walks the remaining objects, telling kind each type and progress after each, without
    // building features; the table's rows are not stepped.
    TFgnFmtErr err = FgnErrNone;
    while (const CFgnEntity* entity = Advance(report)) {
        kind(Mut(entity)->GetType(err));
        m_pReader->Step();
        if (progress) progress();
    }
}

bool Source::Failed() const {
    // A tolerant source never fails; otherwise any unbuilt object or any parse error fails the
    // walk.
    return !m_O.tolerant && (m_Walk.unbuilt > 0 || m_Walk.errKind != 0);
}

bool Source::Rewind(Report& report) {
    (void)report;
    // Resets the reader, the table's rows, the counters and the ended and reported flags, so a
    // further walk starts from the first object and row and may report its problems again.
    if (!m_pReader) return false;
    m_pReader->Rewind();
    if (m_pTable != nullptr) m_pTable->RewindRow();
    m_Walk = Walk();
    m_bEnded = false;
    m_bReported = false;
    return true;
}

long long Source::BytesRead() const {
    return m_pReader ? m_pReader->GetBytesRead() : 0;
}

bool Source::ReportProblems(Report& report) {
    // The result says whether the walk was clean on every call, but each message is given only
    // once per walk, until Rewind.
    bool clean = m_Walk.unbuilt == 0 && m_Walk.errKind == 0;
    if (m_bReported) return clean;
    m_bReported = true;
    // With 2 unbuilt objects the message reads "2 objects have no attribute row...", and with 1 it
    // reads "1 object has...".
    if (m_Walk.unbuilt > 0)
        report.Error(m_O.mif + ": " + std::to_string(m_Walk.unbuilt) +
                     (m_Walk.unbuilt == 1 ? " object has" : " objects have") +
                     " no attribute row to take a key from (the .MID has fewer rows than the .MIF "
                     "has objects, or its MAPKEY column is Logical)");
    if (m_Walk.errKind != 0)
        report.ParseError(m_O.mif, m_Walk.errOffset, m_Walk.errLine,
                          std::string(ParseErrorName(m_Walk.errKind)) + "; " +
                              std::to_string(m_Walk.built) +
                              (m_Walk.built == 1 ? " object" : " objects") + " read before it");
    return clean;
}

long long Source::CountRows() {
    // Counts rows by walking the table from its start; this leaves the row position at the end, so
    // Rewind is needed before rows are joined again. No table, or a failed RewindRow, gives 0.
    if (m_pTable == nullptr) return 0;
    TFgnFmtErr err = FgnErrNone;
    long long rows = 0;
    if (m_pTable->RewindRow() != FgnErrNone) return 0;
    while (m_pTable->DoneRow(err) != FgnTrue && err == FgnErrNone) {
        ++rows;
        m_pTable->StepRow();
    }
    return rows;
}

bool Source::Extents(double& minX, double& maxX, double& minY, double& maxY) {
    // False without a reader or when the reader reports an error; the four values are then
    // whatever the reader left in them.
    return m_pReader && m_pReader->GetExtents(minX, maxX, minY, maxY) == FgnErrNone;
}

// ---- one object -------------------------------------------------------------------

void Source::Build(const CFgnEntity& entity, Feature& f) {
    // Every field of f is reset first, so one Feature can be reused across objects; the index is
    // the count of objects built so far, so the first object has index 1.
    TFgnFmtErr err = FgnErrNone;
    const char* key = entity.GetKey(err);
    const char* layer = entity.GetLayer(err);
    f.set_key(key != nullptr ? key : "");
    f.set_layer(layer != nullptr ? layer : "");
    f.set_index(m_Walk.built);
    f.set_schema(m_Schema);
    f.values().clear();
    f.set_has_row(false);
    Style& style = f.style();
    style = Style();
    Geometry& g = f.geometry();
    g = Geometry();
    switch (Mut(&entity)->GetType(err)) {
    case FgnEntityUnknown:
        // Only the first explanation of an unknown object is kept; each unknown object gets an
        // empty geometry and style.
        if (!m_bExplained) {
            auto u = dynamic_cast<const CFgnUnknown*>(&entity);
            const char* text = u != nullptr ? u->GetExplanation(err) : nullptr;
            m_bExplained = text != nullptr;
            if (text != nullptr) m_Explanation = text;
        }
        break;
    case FgnEntityBlkInst: // never made by the reader
        break;
    case FgnEntityPnt:
        if (auto p = dynamic_cast<const CFgnPnt*>(&entity)) {
            g = Geometry::point(PointOf(p->GetPt(err)));
            style.symbol = SymbolOf(p->GetStyle(err));
        }
        break;
    case FgnEntityMPnt:
        if (auto p = dynamic_cast<const CFgnMPnt*>(&entity)) {
            g = Geometry::multipoint(PointsOf(p->GetPts(err)));
            style.symbol = SymbolOf(p->GetStyle(err));
        }
        break;
    case FgnEntityLine:
        if (auto l = dynamic_cast<const CFgnLine*>(&entity)) {
            g = Geometry::line(PointOf(l->GetStartPt(err)), PointOf(l->GetEndPt(err)));
            style.pen = PenOf(l->GetStyle(err));
        }
        break;
    case FgnEntityPline:
        if (auto p = dynamic_cast<const CFgnPline*>(&entity)) {
            g = Geometry::polyline(PointsOf(p->GetPts(err)), Mut(p)->GetSmoothed(err) == FgnTrue);
            style.pen = PenOf(p->GetStyle(err));
        }
        break;
    case FgnEntityCPline:
        if (auto p = dynamic_cast<const CFgnCPline*>(&entity)) {
            g = Geometry::polyline(RunsOf(p->GetGeometry(err)));
            style.pen = PenOf(p->GetStyle(err));
        }
        break;
    case FgnEntityPly:
        if (auto p = dynamic_cast<const CFgnPly*>(&entity)) {
            Part ring = PointsOf(p->GetPts(err));
            double radius = p->GetRadius(err);
            // Only a rounded rectangle has a radius; its four points are its corners.
            if (radius != 0 && ring.size() == 4) {
                // ring[0] and ring[2] are taken as opposite corners, and twice the radius is
                // passed with them.
                g = Geometry::rounded_rectangle(ring[0], ring[2], 2 * radius);
            } else {
                std::vector<Part> rings(1); // (a braced list would copy the ring)
                rings[0] = std::move(ring);
                g = Geometry::polygon(std::move(rings));
                // The region's label point becomes the polygon's center; the rounded rectangle
                // gets none.
                g.set_center(PointOf(p->GetLabelPt(err)));
            }
            RegionStyle(p->GetStyle(err), style);
        }
        break;
    case FgnEntityCPly:
        if (auto p = dynamic_cast<const CFgnCPly*>(&entity)) {
            g = Geometry::polygon(RunsOf(p->GetGeometry(err)));
            g.set_center(PointOf(p->GetLabelPt(err)));
            RegionStyle(p->GetStyle(err), style);
        }
        break;
    case FgnEntityText:
        if (auto t = dynamic_cast<const CFgnText*>(&entity)) {
            double size = 0;
            TextStyle(t->GetStyle(err), style, size);
            const char* text = t->GetText(err);
            // The text's size comes from its style, and is 0 when the text has none; a null text
            // becomes "".
            g = Geometry::anchored_text(text != nullptr ? text : "", PointOf(t->GetPt(err)), size);
        }
        break;
    case FgnEntityMText:
        if (auto t = dynamic_cast<const CFgnMText*>(&entity)) {
            double size = 0;
            TextStyle(t->GetStyle(err), style, size);
            const char* text = t->GetText(err);
            g = Geometry::text(text != nullptr ? text : "", PointOf(t->GetMinPt(err)),
                               PointOf(t->GetMaxPt(err)));
        }
        break;
    case FgnEntityArc:
        if (auto a = dynamic_cast<const CFgnArc*>(&entity)) {
            double start = 0, end = 0, rx = 0, ry = 0;
            TFgnBool ccw = FgnTrue;
            Mut(a)->GetDefinition(start, end, rx, ry, ccw);
            Point c = PointOf(a->GetCenterPt(err));
            // The arc is given by the box around its ellipse: a center of (10, 5) with radii 3 and
            // 2 gives the corners (7, 3) and (13, 7).
            g = Geometry::arc(Point{c.x - rx, c.y - ry}, Point{c.x + rx, c.y + ry}, start, end);
            style.pen = PenOf(a->GetStyle(err));
        }
        break;
    }
}

void Source::JoinRow(const CFgnEntity& entity, Feature& f) {
    // No table, a finished table, or an empty or missing row leaves the feature without values and
    // does not step the row.
    if (m_pTable == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    if (m_pTable->DoneRow(err) == FgnTrue) return;
    const std::list<const CFgnTblData*>* row = m_pTable->GetCurrentRow(err);
    if (row == nullptr || row->empty() || m_Columns.empty()) return;
    // Object n and row n carry the same key; the check guards the join.
    std::string key;
    const char* entityKey = entity.GetKey(err);
    // When the keys differ the feature keeps has_row false, yet the row is still stepped below, so
    // rows and objects advance one each.
    if (m_pReader->GetRowKey(row, key) && entityKey != nullptr && key == entityKey) {
        f.set_has_row(true);
        std::vector<Value>& values = f.values();
        size_t first = m_bGeneratedKey ? 1 : 0;
        const std::string& charset = m_Schema->charset;
        size_t i = 0;
        for (const CFgnTblData* d : *row) {
            // i counts every datum and the generated key is skipped; column is then the header
            // index, so with a generated key the third datum (i = 3) is column 1.
            if (i++ < first) continue;
            size_t column = i - 1 - first;
            Value value;
            if (auto v = dynamic_cast<const CFgnTblDataInt2*>(d)) {
                value = Value(static_cast<long long>(v->GetData(err)));
            } else if (auto v = dynamic_cast<const CFgnTblDataInt4*>(d)) {
                value = Value(static_cast<long long>(v->GetData(err)));
            } else if (auto v = dynamic_cast<const CFgnTblDataFloat*>(d)) {
                // The interface hands out a float; the reader keeps the value as read.
                double asRead = 0;
                // GetFloatAsRead supplies the value with the digits the file held; only when it
                // fails is the float widened to its shortest double.
                value = Value(m_pReader->GetFloatAsRead(static_cast<int>(column), asRead)
                                  ? asRead
                                  : features::FloatAsShortestDouble(v->GetData(err)));
            } else if (auto v = dynamic_cast<const CFgnTblDataDbl*>(d)) {
                value = Value(v->GetData(err));
            } else if (auto v = dynamic_cast<const CFgnTblDataDte*>(d)) {
                value = DateOf(v->GetData(err), charset);
            } else if (auto v = dynamic_cast<const CFgnTblDataChar*>(d)) {
                const char* text = v->GetData(err);
                // A null text leaves the value null rather than an empty text.
                if (text != nullptr) value = Value::from_file(Value(std::string()), text, charset);
            } else if (auto v = dynamic_cast<const CFgnTblDataLgcl*>(d)) {
                value = Value(v->GetData(err) != 0);
            }
            values.push_back(std::move(value));
        }
        // A row shorter than the header is filled with nulls.
        values.resize(m_Schema->columns.size());
    }
    m_pTable->StepRow();
}

} // namespace mif
