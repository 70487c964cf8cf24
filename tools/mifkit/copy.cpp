// mifkit copy: reads a pair with MIFReader and writes it again with MIFWriter,
// as a host would: every entity through its add operation with a style made
// by the writer's style adds, the table's columns and rows, and the keys that
// link them.
//
// The writer takes its coordinate-system clause and character set from its
// settings file, so the copy writes a settings file naming the source's
// clause and Charset (unless --settings names one). The writer prints its own
// Bounds line right after the clause, so the clause is given without its
// Bounds: a NonEarth clause with two Bounds would not read back, and an Earth
// clause would carry two. A copy never moves data into another coordinate
// system: a clause that a settings file cannot hold, or a --settings file
// that names another one, stops the copy.
//
// The pair is written into a temporary directory beside the output and moved
// into place only when the whole source has been read and saved, so a failed
// copy leaves neither a half-written pair nor a truncated old one behind, and
// copying a pair onto itself is safe.
#include "mifkit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace mifkit {

const char kCopyUsage[] =
    "Usage: mifkit copy [--settings FILE] IN.mif OUT.mif\n"
    "Read the pair IN.mif/IN.mid and write it again as OUT.mif/OUT.mid (each .MID\n"
    "path is its .MIF path with the extension swapped, in the same case).\n"
    "\n"
    "The copy names the source's CoordSys clause (without its Bounds, which the\n"
    "writer computes from the data) and Charset in a settings file of its own.\n"
    "A source without CoordSys is written with the writer's default clause,\n"
    "\"Coordsys Earth Projection 1,0\" (longitude/latitude); one without Charset\n"
    "with \"WindowsLatin1\".\n"
    "\n"
    "  --settings FILE  read and write with FILE instead (pattern mappings, arc\n"
    "                   step, character set); its [Coordinate System] COORDSYS\n"
    "                   must name the source's coordinate system, without Bounds\n"
    "\n"
    "What the writer does not keep: the object order (objects are written sorted\n"
    "by key), a MAPKEY column beside other columns (it links rows to objects and\n"
    "is not written; the copy's keys are then numbers again), the rounding of\n"
    "rounded rectangles, Transform and Unique, and Float columns (written as\n"
    "Decimal). A source whose header has no columns gets one MAPKEY column\n"
    "holding the object keys, since the writer always writes a table.\n"
    "Exit status: 0 success, 1 the source is malformed or the copy cannot be\n"
    "written (nothing is left behind), 2 usage error.\n";

namespace {

constexpr size_t kMaxSetting = 127; // longest value a settings lookup answers in full
const char kDefaultClause[] = "Coordsys Earth Projection 1,0";

// --- temporary files ---------------------------------------------------------------

// Paths removed when a signal ends the copy (async-signal-safe removal).
char g_CleanupFiles[3][4096];
char g_CleanupDir[4096];

void RemoveTemporaries() {
    for (char* path : g_CleanupFiles)
        if (path[0] != '\0') ::unlink(path);
    if (g_CleanupDir[0] != '\0') ::rmdir(g_CleanupDir);
}

extern "C" void OnSignal(int sig) {
    RemoveTemporaries();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

bool SetCleanup(char* slot, const std::string& path) {
    if (path.size() >= sizeof g_CleanupDir) return false;
    std::memcpy(slot, path.c_str(), path.size() + 1);
    return true;
}

// A directory beside the output that holds the settings file and the new pair
// until they are complete; removed with whatever it still holds.
class TempDir {
  public:
    ~TempDir() {
        RemoveTemporaries();
        for (char* path : g_CleanupFiles) path[0] = '\0';
        g_CleanupDir[0] = '\0';
    }
    bool Create(const std::string& besides) {
        size_t slash = besides.find_last_of('/');
        std::string dir = slash == std::string::npos ? "." : besides.substr(0, slash + 1);
        if (dir.empty()) dir = "/";
        std::string templ = dir + (dir.back() == '/' ? "" : "/") + ".mifkit-XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()) == nullptr) {
            FileError(dir, std::string("cannot create a file here: ") + std::strerror(errno));
            return false;
        }
        m_Path = buf.data();
        if (!SetCleanup(g_CleanupDir, m_Path)) return false;
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, OnSignal);
        return true;
    }
    // A path inside the directory, removed with it.
    std::string File(int slot, const std::string& name) {
        std::string path = m_Path + "/" + name;
        SetCleanup(g_CleanupFiles[slot], path);
        return path;
    }

  private:
    std::string m_Path;
};

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// --- the settings file --------------------------------------------------------------

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && Blank(s[b])) ++b;
    while (e > b && Blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

// The value of key in section of a settings file, read by the library's rules
// (names without regard to case, blanks trimmed, ';' and '#' comment lines,
// the first entry wins); defaultValue when there is none.
std::string ReadSetting(const std::string& file, const char* section, const char* key,
                        const char* defaultValue) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return defaultValue;
    std::string line;
    bool inSection = false, first = true;
    std::string answer = defaultValue;
    for (int c = 0; c != EOF;) {
        line.clear();
        while ((c = std::getc(f)) != EOF && c != '\n')
            if (line.size() < 4095) line += static_cast<char>(c);
        if (c == EOF && line.empty()) break;
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        line = Trim(line.substr(0, line.find('\0')));
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            inSection = SameText(
                Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)),
                section);
            continue;
        }
        size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos) continue;
        if (SameText(Trim(line.substr(0, eq)), key)) {
            answer = Trim(line.substr(eq + 1)).substr(0, kMaxSetting);
            break;
        }
    }
    std::fclose(f);
    return answer;
}

// The clause without its Bounds part (which the writer supplies), on one line.
std::string WithoutBounds(const std::string& clause) {
    std::string out;
    size_t i = 0, n = clause.size();
    bool quoted = false;
    while (i < n) {
        char c = clause[i];
        if (c == '"') quoted = !quoted;
        bool wordStart = i == 0 || clause[i - 1] == ' ' || clause[i - 1] == '\t' ||
                         clause[i - 1] == ',' || clause[i - 1] == ')';
        if (!quoted && wordStart && i + 6 <= n && SameText(clause.substr(i, 6), "bounds") &&
            (i + 6 == n || !std::isalnum(static_cast<unsigned char>(clause[i + 6])))) {
            // Skip "Bounds (x, y) (x, y)": up to and including the second ')'.
            size_t j = i + 6;
            for (int closed = 0; j < n && closed < 2; ++j)
                if (clause[j] == ')') ++closed;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    // Collapse the blanks left where the Bounds stood.
    std::string tidy;
    for (char c : out) {
        if ((c == ' ' || c == '\t') && (tidy.empty() || tidy.back() == ' ')) continue;
        tidy += c == '\t' ? ' ' : c;
    }
    return Trim(tidy);
}

// The tokens of a clause, compared without regard to case, punctuation and
// number spelling, to tell whether two clauses name the same system.
std::vector<std::string> ClauseTokens(const std::string& clause) {
    std::vector<std::string> tokens;
    size_t i = 0, n = clause.size();
    while (i < n) {
        char c = clause[i];
        if (c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '"') {
            size_t close = clause.find('"', i + 1);
            if (close == std::string::npos) close = n;
            tokens.push_back("\"" + clause.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '(' || c == ')') {
            tokens.push_back(std::string(1, c));
            ++i;
        } else {
            size_t j = i;
            while (j < n && !std::strchr(" \t,\r\n\"()", clause[j])) ++j;
            std::string word = clause.substr(i, j - i);
            double value = 0;
            auto r = std::from_chars(word.data(), word.data() + word.size(), value);
            if (r.ec == std::errc() && r.ptr == word.data() + word.size()) {
                word = "#" + FormatDouble(value);
            } else {
                for (char& ch : word)
                    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            }
            tokens.push_back(word);
            i = j;
        }
    }
    for (std::string& t : tokens)
        if (!t.empty() && t[0] == '"')
            for (char& ch : t)
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return tokens;
}

// A value a settings file holds unchanged: one line, no surrounding blanks, short enough.
bool Storable(const std::string& value) {
    if (value.empty() || value.size() > kMaxSetting || value != Trim(value)) return false;
    for (unsigned char c : value)
        if (c < 0x20 && c != '\t') return false;
    return true;
}

bool WriteSettings(const std::string& path, const std::string& clause, const char* charset) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        FileError(path, std::strerror(errno));
        return false;
    }
    if (!clause.empty()) std::fprintf(f, "[Coordinate System]\nCOORDSYS=%s\n", clause.c_str());
    if (charset != nullptr) std::fprintf(f, "[Character Set]\nCHARSET=%s\n", charset);
    bool ok = std::ferror(f) == 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) FileError(path, "cannot be written");
    return ok;
}

// --- styles ----------------------------------------------------------------------------

template <class T>
T* Mut(const T* p) {
    return const_cast<T*>(p);
}

// Styles from the writer's style adds belong to the host: this one.
template <class T>
using Style = std::unique_ptr<const T>;

Style<CFgnStylePnt> PointStyle(CFgnWriter& w, const CFgnStylePnt* s) {
    if (s == nullptr) return nullptr;
    TFgnFmtErr err = FgnErrNone;
    long color = 0;
    double rotation = 0;
    short size = 0;
    const char* name = s->GetDefinition(color, rotation, size, err);
    if (name == nullptr) return nullptr; // no Symbol clause: none is written either
    return Style<CFgnStylePnt>(w.AddPntStyle(name, color, rotation, size, err));
}

Style<CFgnStyleLine> LineStyle(CFgnWriter& w, const CFgnStyleLine* s) {
    if (s == nullptr) return nullptr;
    TFgnFmtErr err = FgnErrNone;
    const char* pattern = s->GetLinePattern(err);
    if (pattern == nullptr) return nullptr; // no Pen clause
    long color = 0;
    short width = 0;
    Mut(s)->GetDefinition(color, width);
    return Style<CFgnStyleLine>(w.AddLineStyle(pattern, color, width, err));
}

Style<CFgnStylePly> RegionStyle(CFgnWriter& w, const CFgnStylePly* s) {
    if (s == nullptr) return nullptr;
    TFgnFmtErr err = FgnErrNone;
    const char* fill = s->GetFillPattern(err);
    const char* line = s->GetLinePattern(err);
    if (fill == nullptr && line == nullptr) return nullptr; // neither Pen nor Brush
    long lineColor = 0, fore = 0, back = 0;
    short width = 0;
    Mut(s)->GetDefinition(lineColor, fore, back, width);
    return Style<CFgnStylePly>(w.AddPlyStyle(fill, line, lineColor, fore, back, width, err));
}

Style<CFgnStyleText> TextStyle(CFgnWriter& w, const CFgnStyleText* s) {
    if (s == nullptr) return nullptr;
    TFgnFmtErr err = FgnErrNone;
    double size = 0, angle = 0, spacing = 0;
    long fore = 0, back = 0;
    TFgnBool bold = FgnFalse, italic = FgnFalse, underline = FgnFalse;
    TFgnJustification justification = FgnJustLeft;
    Mut(s)->GetDefinition(size, fore, back, bold, italic, underline, justification, angle, spacing);
    // Always a style, even for a text without clauses: it carries the text's size.
    return Style<CFgnStyleText>(w.AddTextStyle(s->GetFont(err), size, fore, back, bold, italic,
                                               underline, justification, angle, spacing, err));
}

// --- entities -----------------------------------------------------------------------------

double X(const CFgnPt* pt) {
    TFgnFmtErr err = FgnErrNone;
    return pt != nullptr ? pt->GetX(err) : 0.0;
}

double Y(const CFgnPt* pt) {
    TFgnFmtErr err = FgnErrNone;
    return pt != nullptr ? pt->GetY(err) : 0.0;
}

template <class Target>
TFgnFmtErr AddPoints(Target* target, const std::list<const CFgnPt*>* pts) {
    if (pts == nullptr) return FgnErrNone;
    for (const CFgnPt* pt : *pts)
        if (TFgnFmtErr rc = target->AddPt(X(pt), Y(pt))) return rc;
    return FgnErrNone;
}

template <class Target>
TFgnFmtErr AddGeometry(Target* target, const std::list<const CFgnGeom*>* geometry) {
    if (geometry == nullptr) return FgnErrNone;
    TFgnFmtErr err = FgnErrNone;
    for (const CFgnGeom* geom : *geometry) {
        if (auto pts = dynamic_cast<const CFgnGeomPts*>(geom)) {
            CFgnGeomPts* run = target->AddPtGeom(err);
            if (run == nullptr) return err != FgnErrNone ? err : FgnErrFailed;
            if (TFgnFmtErr rc = AddPoints(run, pts->GetPts(err))) return rc;
        } else if (auto arc = dynamic_cast<const CFgnGeomArc*>(geom)) {
            double start = 0, end = 0, rx = 0, ry = 0;
            TFgnBool ccw = FgnTrue;
            Mut(arc)->GetDefinition(start, end, rx, ry, ccw);
            const CFgnPt* c = arc->GetCenterPt(err);
            if (TFgnFmtErr rc = target->AddArcGeom(X(c), Y(c), start, end, rx, ry, ccw)) return rc;
        }
    }
    return FgnErrNone;
}

// Hands one entity of the reader to the writer through its add operation.
TFgnFmtErr CopyEntity(CFgnWriter& w, const CFgnEntity& entity) {
    TFgnFmtErr err = FgnErrNone;
    const char* key = entity.GetKey(err);
    const char* layer = entity.GetLayer(err);
    switch (Mut(&entity)->GetType(err)) {
    case FgnEntityUnknown: {
        auto u = dynamic_cast<const CFgnUnknown*>(&entity);
        return w.AddUnknown(key, layer, u != nullptr ? u->GetExplanation(err) : nullptr);
    }
    case FgnEntityPnt: {
        auto p = dynamic_cast<const CFgnPnt*>(&entity);
        if (p == nullptr) break;
        Style<CFgnStylePnt> style = PointStyle(w, p->GetStyle(err));
        const CFgnPt* pt = p->GetPt(err);
        return w.AddPnt(key, layer, X(pt), Y(pt), style.get());
    }
    case FgnEntityLine: {
        auto l = dynamic_cast<const CFgnLine*>(&entity);
        if (l == nullptr) break;
        Style<CFgnStyleLine> style = LineStyle(w, l->GetStyle(err));
        const CFgnPt* a = l->GetStartPt(err);
        const CFgnPt* b = l->GetEndPt(err);
        return w.AddLine(key, layer, X(a), X(b), Y(a), Y(b), style.get());
    }
    case FgnEntityPline: {
        auto p = dynamic_cast<const CFgnPline*>(&entity);
        if (p == nullptr) break;
        Style<CFgnStyleLine> style = LineStyle(w, p->GetStyle(err));
        CFgnPline* out = w.AddPline(key, layer, Mut(p)->GetSmoothed(err), style.get(), err);
        if (out == nullptr) return err != FgnErrNone ? err : FgnErrFailed;
        return AddPoints(out, p->GetPts(err));
    }
    case FgnEntityCPline: {
        auto p = dynamic_cast<const CFgnCPline*>(&entity);
        if (p == nullptr) break;
        Style<CFgnStyleLine> style = LineStyle(w, p->GetStyle(err));
        CFgnCPline* out = w.AddCPline(key, layer, style.get(), p->IsContiguous(err), err);
        if (out == nullptr) return err != FgnErrNone ? err : FgnErrFailed;
        return AddGeometry(out, p->GetGeometry(err));
    }
    case FgnEntityPly: {
        auto p = dynamic_cast<const CFgnPly*>(&entity);
        if (p == nullptr) break;
        Style<CFgnStylePly> style = RegionStyle(w, p->GetStyle(err));
        const CFgnPt* label = p->GetLabelPt(err);
        CFgnPly* out =
            w.AddPly(key, layer, X(label), Y(label), p->GetRadius(err), style.get(), err);
        if (out == nullptr) return err != FgnErrNone ? err : FgnErrFailed;
        return AddPoints(out, p->GetPts(err));
    }
    case FgnEntityCPly: {
        auto p = dynamic_cast<const CFgnCPly*>(&entity);
        if (p == nullptr) break;
        Style<CFgnStylePly> style = RegionStyle(w, p->GetStyle(err));
        const CFgnPt* label = p->GetLabelPt(err);
        CFgnCPly* out =
            w.AddCPly(key, layer, X(label), Y(label), style.get(), p->IsContiguous(err), err);
        if (out == nullptr) return err != FgnErrNone ? err : FgnErrFailed;
        return AddGeometry(out, p->GetGeometry(err));
    }
    case FgnEntityText: {
        auto t = dynamic_cast<const CFgnText*>(&entity);
        if (t == nullptr) break;
        Style<CFgnStyleText> style = TextStyle(w, t->GetStyle(err));
        const CFgnPt* at = t->GetPt(err);
        return w.AddText(key, layer, t->GetText(err), X(at), Y(at), style.get());
    }
    case FgnEntityMText: {
        auto t = dynamic_cast<const CFgnMText*>(&entity);
        if (t == nullptr) break;
        Style<CFgnStyleText> style = TextStyle(w, t->GetStyle(err));
        const CFgnPt* lo = t->GetMinPt(err);
        const CFgnPt* hi = t->GetMaxPt(err);
        return w.AddMText(key, layer, t->GetText(err), X(lo), X(hi), Y(lo), Y(hi), style.get());
    }
    case FgnEntityArc: {
        auto a = dynamic_cast<const CFgnArc*>(&entity);
        if (a == nullptr) break;
        Style<CFgnStyleLine> style = LineStyle(w, a->GetStyle(err));
        double start = 0, end = 0, rx = 0, ry = 0;
        TFgnBool ccw = FgnTrue;
        Mut(a)->GetDefinition(start, end, rx, ry, ccw);
        const CFgnPt* c = a->GetCenterPt(err);
        return w.AddArc(key, layer, X(c), Y(c), start, end, rx, ry, ccw, style.get());
    }
    case FgnEntityBlkInst: {
        auto b = dynamic_cast<const CFgnBlkInst*>(&entity);
        if (b == nullptr) break;
        long color = 0;
        if (const CFgnStyleBlk* s = b->GetStyle(err)) Mut(s)->GetDefinition(color);
        Style<CFgnStyleBlk> style(w.AddBlkStyle(color, err));
        const CFgnPt* pt = b->GetPt(err);
        return w.AddBlkInst(key, layer, nullptr, nullptr, X(pt), Y(pt), style.get(), err) != nullptr
                   ? FgnErrNone
                   : (err != FgnErrNone ? err : FgnErrFailed);
    }
    case FgnEntityMPnt:
        return FgnErrNotImplemented;
    }
    return FgnErrUnknownEntityType;
}

// --- the table ---------------------------------------------------------------------------

const char* CodeName(TFgnFmtErr code) {
    switch (code) {
    case FgnErrNone:
        return "no error";
    case FgnErrFailed:
        return "failed";
    case FgnErrReadOnly:
        return "read-only";
    case FgnErrNotImplemented:
        return "not supported";
    case FgnErrNoFileName:
        return "no file name";
    case FgnErrBadClmnType:
        return "bad column type";
    case FgnErrBadState:
        return "cannot be opened for writing";
    case FgnErr3DNotSupported:
        return "3-D not supported";
    case FgnErrUnknownEntityType:
        return "unknown entity type";
    case FgnErrNoStyle:
        return "no style";
    case FgnErrNoExtents:
        return "no extents";
    case FgnErrAllLayers:
        return "all layers";
    case FgnErrNoBlocks:
        return "no blocks";
    }
    return "error";
}

TFgnFmtErr AddColumn(CFgnTbl* out, CFgnTblClmn* column) {
    TFgnFmtErr err = FgnErrNone;
    const char* name = column->GetName(err);
    TFgnBool key = column->GetKey(err);
    TFgnBool indexed = column->GetIndexed(err);
    int width = 0, decimals = 0;
    ColumnShape(column, width, decimals);
    switch (column->GetType(err)) {
    case FgnClmnInt2:
        return out->AddClmnInt2(name, key, indexed);
    case FgnClmnInt4:
        return out->AddClmnInt4(name, key, indexed);
    case FgnClmnFloat:
        return out->AddClmnFloat(name, key, indexed, static_cast<short>(width),
                                 static_cast<short>(decimals));
    case FgnClmnDbl:
        return out->AddClmnDbl(name, key, indexed, static_cast<short>(width),
                               static_cast<short>(decimals));
    case FgnClmnDte:
        return out->AddClmnDte(name, key, indexed);
    case FgnClmnChar:
        return out->AddClmnChar(name, key, indexed, static_cast<short>(width));
    case FgnClmnLgcl:
        return out->AddClmnLgcl(name, key, indexed);
    }
    return FgnErrBadClmnType;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The key text the writer forms for a row's key value when it matches rows to
// objects (decimal integers, fixed-point numbers cut to the column width, the
// date's eight digits, the text), in lower case as the match ignores case.
bool WriterKeyText(const Field& field, std::string& text) {
    TFgnFmtErr err = FgnErrNone;
    const CFgnTblData* d = field.data;
    if (auto v = dynamic_cast<const CFgnTblDataInt2*>(d)) {
        text = std::to_string(v->GetData(err));
    } else if (auto v = dynamic_cast<const CFgnTblDataInt4*>(d)) {
        text = std::to_string(v->GetData(err));
    } else if (dynamic_cast<const CFgnTblDataDbl*>(d) || dynamic_cast<const CFgnTblDataFloat*>(d)) {
        double value = 0;
        if (auto dbl = dynamic_cast<const CFgnTblDataDbl*>(d)) value = dbl->GetData(err);
        if (auto f = dynamic_cast<const CFgnTblDataFloat*>(d)) value = f->GetData(err);
        int width = 0, decimals = 0;
        ColumnShape(field.column, width, decimals);
        char buf[512];
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                               decimals < 0 ? 0 : decimals);
        if (r.ec != std::errc()) return false;
        text.assign(buf, r.ptr);
        text = text.substr(0, static_cast<size_t>(width < 1 ? 1 : width));
    } else if (auto v = dynamic_cast<const CFgnTblDataDte*>(d)) {
        text = v->GetData(err) != nullptr ? v->GetData(err) : "";
    } else if (auto v = dynamic_cast<const CFgnTblDataChar*>(d)) {
        if (v->GetData(err) == nullptr) return false;
        text = v->GetData(err);
    } else {
        return false;
    }
    text = Lower(text);
    return true;
}

// Sets one field of the writer's open row from a value of the reader's row.
TFgnFmtErr SetField(CFgnTbl* out, const Field& field) {
    TFgnFmtErr err = FgnErrNone;
    const char* name = field.column->GetName(err);
    const CFgnTblData* d = field.data;
    if (d == nullptr) return FgnErrNone;
    if (auto v = dynamic_cast<const CFgnTblDataInt2*>(d))
        return out->SetInt2Field(name, v->GetData(err));
    if (auto v = dynamic_cast<const CFgnTblDataInt4*>(d))
        return out->SetInt4Field(name, v->GetData(err));
    if (auto v = dynamic_cast<const CFgnTblDataFloat*>(d))
        return out->SetFloatField(name, v->GetData(err));
    if (auto v = dynamic_cast<const CFgnTblDataDbl*>(d))
        return out->SetDblField(name, v->GetData(err));
    if (auto v = dynamic_cast<const CFgnTblDataDte*>(d)) {
        // The value holds YYYYMMDD; the setter takes the .MID form m/d/yyyy.
        const char* date = v->GetData(err);
        if (date == nullptr || std::strlen(date) != 8) return FgnErrNone; // no date
        std::string text =
            std::string(date + 4, 2) + "/" + std::string(date + 6, 2) + "/" + std::string(date, 4);
        return out->SetDteField(name, text.c_str());
    }
    if (auto v = dynamic_cast<const CFgnTblDataChar*>(d)) {
        const char* text = v->GetData(err);
        return text != nullptr ? out->SetCharField(name, text) : FgnErrNone;
    }
    if (auto v = dynamic_cast<const CFgnTblDataLgcl*>(d))
        return out->SetLgclField(name, v->GetData(err) != 0 ? 'T' : 'F');
    return FgnErrBadClmnType;
}

} // namespace

int RunCopy(int argc, char** argv) {
    Args args;
    if (int rc = ParseArgs(argc, argv, 2, false, true, args)) return rc;
    if (args.help) {
        std::fputs(kCopyUsage, stdout);
        return kSuccess;
    }
    if (args.operands.size() < 2) return UsageError("copy: needs IN.mif and OUT.mif");
    if (args.operands.size() > 2) return UsageError("copy: too many operands");
    const std::string out = args.operands[1];
    const std::string outMid = MidPathFor(out);
    Pair pair;
    if (!ResolvePair({args.operands[0]}, pair)) return kFailure;
    if (args.hasSettings && !CheckInputFile(args.settings, false)) return kFailure;
    for (const std::string& path : {out, outMid}) {
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            FileError(path, std::strerror(EISDIR));
            return kFailure;
        }
    }

    TempDir temp;
    if (!temp.Create(out)) return kFailure;
    // The generated settings file exists (empty: no pattern mapping) before the
    // reader builds its first style; its sections are added once the header is known.
    std::string settings = args.hasSettings ? args.settings : temp.File(0, "settings.ini");
    if (!args.hasSettings && !WriteSettings(settings, "", nullptr)) return kFailure;

    MIFReader reader(pair.mif.c_str(), pair.mid.empty() ? nullptr : pair.mid.c_str(),
                     settings.c_str());
    if (!LoadPair(reader, pair)) return kFailure;
    if (pair.midMissing && reader.GetColumnCount() > 0) {
        FileError(pair.mif, "cannot copy without its .MID file " + MidPathFor(pair.mif) +
                                " (the header declares columns)");
        return kFailure;
    }

    // The coordinate system, never changed by a copy.
    const char* sourceClause = reader.GetCoordSysClause();
    std::string clause = sourceClause != nullptr ? WithoutBounds(OneLine(sourceClause)) : "";
    if (args.hasSettings) {
        std::string named = ReadSetting(settings, "Coordinate System", "COORDSYS", kDefaultClause);
        std::string wanted = sourceClause != nullptr ? clause : kDefaultClause;
        std::vector<std::string> tokens = ClauseTokens(named);
        if (std::find(tokens.begin(), tokens.end(), "bounds") != tokens.end()) {
            // The writer adds its own Bounds line; a NonEarth clause with two does not read back.
            FileError(settings, "its COORDSYS names Bounds; name the clause without them, the "
                                "writer computes the Bounds from the data");
            return kFailure;
        }
        if (tokens != ClauseTokens(wanted)) {
            FileError(settings, "names the coordinate system '" + named + "', the source's is '" +
                                    wanted + "'; a copy does not convert coordinates");
            return kFailure;
        }
    } else {
        if (sourceClause != nullptr && !Storable(clause)) {
            FileError(pair.mif, "its CoordSys clause is longer than the " +
                                    std::to_string(kMaxSetting) +
                                    " characters a settings file can name; not copied");
            return kFailure;
        }
        const char* charset = reader.GetCharset();
        if (charset != nullptr && !Storable(charset)) {
            FileError(pair.mif, "its Charset cannot be named in a settings file; not copied");
            return kFailure;
        }
        if (!WriteSettings(settings, clause, charset)) return kFailure;
        // A header without CoordSys means longitude/latitude, which the writer's
        // default clause names; say so, since the copy's header now has a clause.
        if (sourceClause == nullptr)
            FileError(pair.mif, std::string("has no CoordSys clause; the copy names the "
                                            "longitude/latitude default, ") +
                                    kDefaultClause);
    }

    std::string tmpMif = temp.File(1, BaseName(out));
    std::string tmpMid = temp.File(2, BaseName(outMid));
    MIFWriter writer(tmpMif.c_str(), tmpMid.c_str(), settings.c_str());
    if (TFgnFmtErr rc = writer.LoadData()) {
        FileError(out, std::string("cannot be written: ") + CodeName(rc));
        return kFailure;
    }
    TFgnFmtErr err = FgnErrNone;
    CFgnTbl* outTable = writer.AddTable(BaseName(out).c_str(), FgnTrue, err);
    if (outTable == nullptr) {
        FileError(outMid, std::string("cannot be written: ") + CodeName(err));
        return kFailure;
    }

    // Columns and rows. Rows are matched to objects by key when the pair is saved.
    CFgnTbl* table = reader.GetCurrentTable(err);
    std::vector<Field> fields;
    std::unordered_set<std::string> rowKeys;
    long rows = 0;
    if (table != nullptr) {
        if (const std::list<const CFgnTblClmn*>* columns = table->GetColumns(err)) {
            for (const CFgnTblClmn* column : *columns) {
                if (AddColumn(outTable, Mut(column)) != FgnErrNone) {
                    const char* name = column->GetName(err);
                    FileError(pair.mif, std::string("column '") + (name ? name : "") +
                                            "' cannot be copied (its name repeats another's)");
                    return kFailure;
                }
            }
        }
        for (table->RewindRow(); CurrentFields(table, fields); table->StepRow()) {
            ++rows;
            if (outTable->AddRow() != FgnErrNone) {
                FileError(pair.mid, "row " + std::to_string(rows) + " cannot be added");
                return kFailure;
            }
            for (const Field& field : fields) {
                if (TFgnFmtErr rc = SetField(outTable, field)) {
                    const char* name = field.column->GetName(err);
                    FileError(pair.mid, "row " + std::to_string(rows) + ", column '" +
                                            (name ? name : "") + "': " + CodeName(rc));
                    return kFailure;
                }
                std::string key;
                if (Mut(field.column)->GetKey(err) == FgnTrue && WriterKeyText(field, key))
                    rowKeys.insert(key);
            }
            if (outTable->UpdateRow() != FgnErrNone) {
                FileError(pair.mid, "row " + std::to_string(rows) + " cannot be added");
                return kFailure;
            }
        }
    } else if (outTable->AddClmnInt4("MAPKEY", FgnTrue, FgnFalse) != FgnErrNone) {
        FileError(out, "its MAPKEY column cannot be added");
        return kFailure;
    }

    Progress progress("copy " + pair.mif, [&] {
        struct stat info;
        return ::stat(pair.mif.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0LL;
    }());
    bool ok = true;
    Walk walk = WalkObjects(reader, [&](const CFgnEntity& entity, long index) {
        TFgnFmtErr e = FgnErrNone;
        const char* key = entity.GetKey(e);
        if (table == nullptr) {
            // The one MAPKEY column holds the generated keys, which are numbers.
            outTable->AddRow();
            outTable->SetInt4Field("MAPKEY", std::strtol(key, nullptr, 10));
            outTable->UpdateRow();
        } else if (index <= rows && key != nullptr && rowKeys.count(Lower(key)) == 0) {
            // The writer would not find this object's row and would write it empty.
            FileError(pair.mif, std::string("object ") + std::to_string(index) + ": its key '" +
                                    key +
                                    "' does not survive the writer's row matching (a Float or "
                                    "Decimal MAPKEY column); not copied");
            ok = false;
            return false;
        }
        if (TFgnFmtErr rc = CopyEntity(writer, entity)) {
            FileError(pair.mif, "object " + std::to_string(index) + " (" +
                                    KindName(Mut(&entity)->GetType(e)) +
                                    "): the writer refused it: " + CodeName(rc));
            ok = false;
            return false;
        }
        progress.Update(index);
        return true;
    });
    progress.Done();
    if (!ok || !ReportWalk(pair.mif, walk)) return kFailure;
    progress.Note("saving");
    TFgnFmtErr saved = writer.SaveData();
    progress.Done();
    writer.UnloadData();
    reader.UnloadData();
    if (saved != FgnErrNone) {
        const char* why = writer.GetSaveError();
        FileError(out,
                  std::string("cannot be written: ") + (why != nullptr ? why : CodeName(saved)));
        return kFailure;
    }
    if (std::rename(tmpMid.c_str(), outMid.c_str()) != 0) {
        FileError(outMid, std::strerror(errno));
        return kFailure;
    }
    if (std::rename(tmpMif.c_str(), out.c_str()) != 0) {
        FileError(out, std::strerror(errno));
        return kFailure;
    }
    return kSuccess;
}

} // namespace mifkit
