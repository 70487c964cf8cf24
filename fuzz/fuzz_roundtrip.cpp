// Fuzz target: the whole library through its public headers only, and
// mifkit's copy through the same pipeline the tool runs.
//
// The input holds a .MIF part, then optionally a .MID part after a line
// "--mid--" and a settings part after a line "--ini--". A reader reads every
// entity, geometry element, point, style and field value with every getter,
// twice (after Rewind and the row rewind) and again after Unload and Load;
// the pair is copied as `mifkit copy` copies it (MIF source -> MIF sink,
// with the settings part as --settings when there is one); and a reader
// reads that output again. Asserted: the passes agree, a failed save leaves
// no file, and a successful save reads back whole, with every object the
// writer keeps.
#include "mifdriver/mif_reader.h"
#include "mifdriver/mif_writer.h"
#include "mifdriver/mifdriver.h"

#include "host_view.h"
#include "mif_sink.h"
#include "mif_source.h"
#include "output.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Assigned only at the very end of LLVMFuzzerTestOneInput, once a saved copy has read back. Every
// earlier return leaves the sum of that input unused.
volatile uint64_t g_sink; // keeps the getters' answers alive

// With ROUNDTRIP_VERBOSE set, one line per input tells how far it went.
void Note(const char* stage, long a = 0, long b = 0) {
    // The variable is looked up on every call, so verbosity can be switched per run without
    // rebuilding. Each line carries the stage and two numbers, which default to zero.
    if (std::getenv("ROUNDTRIP_VERBOSE") != nullptr)
        std::fprintf(stderr, "roundtrip: %s %ld %ld\n", stage, a, b);
}

// Aborts so that libFuzzer records the current input as a crash, after printing why on stderr.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_roundtrip: %s\n", what);
    std::abort();
}

// The interface hands out const pointers, but some getters (GetType, GetDefinition, GetSmoothed,
// IsXRef) are not const. This strips the const so they can be called.
template <class T>
T* Mut(const T* p) {
    return const_cast<T*>(p);
}

// The scratch files of this process, in a directory of its own.
struct Paths {
    std::string mif, mid, ini, outMif, outMid, scratch;
    // mkdtemp rewrites the XXXXXX in place, which is why the string's own buffer is passed. An
    // unset or empty TMPDIR falls back to /tmp, giving for example "/tmp/roundtrip.ab12Cd/in.mif".
    Paths() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/roundtrip.XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) Fail("no scratch directory");
        mif = pattern + "/in.mif";
        mid = pattern + "/in.mid";
        ini = pattern + "/in.ini";
        outMif = pattern + "/out.mif";
        outMid = pattern + "/out.mid";
        scratch = pattern;
    }
};

// A function-local static, so the directory is made once per process on first use. Every later
// input reuses the same five paths.
const Paths& Scratch() {
    static const Paths paths;
    return paths;
}

// Any stat failure counts as "absent", not only a missing file.
bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// "wb" truncates, so an empty part still leaves an existing, empty file for the reader to open.
void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) Fail("cannot write a scratch file");
    if (size != 0 && std::fwrite(data, 1, size, f) != size) Fail("cannot write a scratch file");
    std::fclose(f);
}

// Folds values into a checksum, so every getter's answer is used.
struct Sum {
    // Each Add multiplies by the 64-bit FNV prime before adding, so the order of values matters.
    // For example, adding 1 then 2 gives a different value from 2 then 1.
    uint64_t value = 0;
    void Add(uint64_t v) { value = value * 1099511628211ULL + v; }
    // The raw bits are folded, so 0.0 and -0.0 differ. NaN is the only value for which d == d is
    // false, so every NaN payload folds as 1.
    void Add(double d) {
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        Add(d == d ? bits : uint64_t{1}); // every NaN alike
    }
    // A null string adds 7, while an empty string adds only the terminating 0, so the two stay
    // apart. Bytes go through unsigned char so that bytes above 127 are not sign-extended.
    void Add(const char* text) {
        if (text == nullptr) return Add(uint64_t{7});
        for (const char* p = text; *p != 0; ++p)
            Add(static_cast<uint64_t>(static_cast<unsigned char>(*p)));
        Add(uint64_t{0});
    }
    void Add(TFgnFmtErr err) { Add(static_cast<uint64_t>(err)); }
};

// A null error adds nothing. The err filled by these getters is never checked.
void ReadError(Sum& sum, const CFgnErr* error) {
    if (error == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    sum.Add(error->GetDescription(err));
    sum.Add(error->GetHelpFilePath(err));
    sum.Add(static_cast<uint64_t>(error->GetHelpTopicId(err)));
    sum.Add(error->GetSource(err));
    sum.Add(static_cast<uint64_t>(error->GetErrorId(err)));
}

// A null point adds 3, unlike a null style, which adds nothing. Each getter overwrites err, so
// only the code left by GetZ reaches the sum.
void ReadPt(Sum& sum, const CFgnPt* pt) {
    if (pt == nullptr) return sum.Add(uint64_t{3});
    TFgnFmtErr err = FgnErrNone;
    ReadError(sum, pt->GetLastError(err));
    sum.Add(pt->GetX(err));
    sum.Add(pt->GetY(err));
    sum.Add(pt->GetZ(err));
    sum.Add(err);
}

// A null list adds 5, so a missing list differs from an empty one, which adds nothing.
void ReadPts(Sum& sum, const std::list<const CFgnPt*>* pts) {
    if (pts == nullptr) return sum.Add(uint64_t{5});
    for (const CFgnPt* pt : *pts) ReadPt(sum, pt);
}

// Each element is tried both as a run of points and as an arc. The two checks are independent ifs,
// not else-branches.
void ReadGeometry(Sum& sum, const std::list<const CFgnGeom*>* geoms) {
    if (geoms == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    for (const CFgnGeom* geom : *geoms) {
        ReadError(sum, geom->GetLastError(err));
        sum.Add(static_cast<uint64_t>(Mut(geom)->GetType(err)));
        sum.Add(static_cast<uint64_t>(Mut(geom)->GetAreaType(err)));
        if (auto pts = dynamic_cast<const CFgnGeomPts*>(geom)) ReadPts(sum, pts->GetPts(err));
        if (auto arc = dynamic_cast<const CFgnGeomArc*>(geom)) {
            double a = 0, b = 0, rx = 0, ry = 0;
            TFgnBool ccw = FgnFalse;
            sum.Add(Mut(arc)->GetDefinition(a, b, rx, ry, ccw));
            sum.Add(a + b + rx + ry + ccw);
            ReadPt(sum, arc->GetCenterPt(err));
        }
    }
}

void ReadStyle(Sum& sum, const CFgnStylePnt* s) {
    if (s == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    long color = 0;
    double rotation = 0;
    short size = 0;
    ReadError(sum, s->GetLastError(err));
    // For this style kind the definition getter itself takes err; the other style kinds return
    // their code directly.
    sum.Add(s->GetDefinition(color, rotation, size, err));
    sum.Add(static_cast<double>(color) + rotation + size);
}

void ReadStyle(Sum& sum, const CFgnStyleLine* s) {
    if (s == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    long color = 0;
    short width = 0;
    ReadError(sum, s->GetLastError(err));
    sum.Add(Mut(s)->GetDefinition(color, width));
    sum.Add(static_cast<uint64_t>(color));
    sum.Add(static_cast<uint64_t>(width));
    sum.Add(s->GetLinePattern(err));
}

void ReadStyle(Sum& sum, const CFgnStylePly* s) {
    if (s == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    long line = 0, fore = 0, back = 0;
    short width = 0;
    ReadError(sum, s->GetLastError(err));
    sum.Add(Mut(s)->GetDefinition(line, fore, back, width));
    // The four outputs are folded in a fixed order, so swapped colours change the sum.
    for (long v : {line, fore, back, static_cast<long>(width)}) sum.Add(static_cast<uint64_t>(v));
    sum.Add(s->GetFillPattern(err));
    sum.Add(s->GetLinePattern(err));
}

void ReadStyle(Sum& sum, const CFgnStyleText* s) {
    if (s == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    double size = 0, angle = 0, spacing = 0;
    long fore = 0, back = 0;
    TFgnBool bold = FgnFalse, italic = FgnFalse, underline = FgnFalse;
    TFgnJustification just = FgnJustLeft;
    ReadError(sum, s->GetLastError(err));
    sum.Add(Mut(s)->GetDefinition(size, fore, back, bold, italic, underline, just, angle, spacing));
    sum.Add(size + angle + spacing);
    for (long v : {fore, back, static_cast<long>(bold), static_cast<long>(italic),
                   static_cast<long>(underline), static_cast<long>(just)})
        sum.Add(static_cast<uint64_t>(v));
    sum.Add(s->GetFont(err));
}

void ReadStyle(Sum& sum, const CFgnStyleBlk* s) {
    if (s == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    long color = 0;
    ReadError(sum, s->GetLastError(err));
    sum.Add(Mut(s)->GetDefinition(color));
    sum.Add(static_cast<uint64_t>(color));
}

// Every getter of one entity.
void ReadEntity(Sum& sum, const CFgnEntity* entity) {
    TFgnFmtErr err = FgnErrNone;
    ReadError(sum, entity->GetLastError(err));
    sum.Add(entity->GetKey(err));
    sum.Add(entity->GetLayer(err));
    sum.Add(static_cast<uint64_t>(Mut(entity)->GetType(err)));
    if (auto u = dynamic_cast<const CFgnUnknown*>(entity)) sum.Add(u->GetExplanation(err));
    if (auto p = dynamic_cast<const CFgnPnt*>(entity)) {
        ReadPt(sum, p->GetPt(err));
        ReadStyle(sum, p->GetStyle(err));
    }
    if (auto l = dynamic_cast<const CFgnLine*>(entity)) {
        ReadPt(sum, l->GetStartPt(err));
        ReadPt(sum, l->GetEndPt(err));
        ReadStyle(sum, l->GetStyle(err));
    }
    if (auto p = dynamic_cast<const CFgnPline*>(entity)) {
        ReadPts(sum, p->GetPts(err));
        sum.Add(static_cast<uint64_t>(Mut(p)->GetSmoothed(err)));
        ReadStyle(sum, p->GetStyle(err));
    }
    if (auto p = dynamic_cast<const CFgnCPline*>(entity)) {
        ReadGeometry(sum, p->GetGeometry(err));
        ReadStyle(sum, p->GetStyle(err));
        sum.Add(static_cast<uint64_t>(p->IsContiguous(err)));
    }
    if (auto p = dynamic_cast<const CFgnPly*>(entity)) {
        ReadPt(sum, p->GetLabelPt(err));
        ReadPts(sum, p->GetPts(err));
        sum.Add(p->GetRadius(err));
        ReadStyle(sum, p->GetStyle(err));
    }
    if (auto p = dynamic_cast<const CFgnCPly*>(entity)) {
        ReadGeometry(sum, p->GetGeometry(err));
        ReadPt(sum, p->GetLabelPt(err));
        ReadStyle(sum, p->GetStyle(err));
        sum.Add(static_cast<uint64_t>(p->IsContiguous(err)));
    }
    if (auto t = dynamic_cast<const CFgnText*>(entity)) {
        ReadPt(sum, t->GetPt(err));
        ReadStyle(sum, t->GetStyle(err));
        sum.Add(t->GetText(err));
    }
    if (auto t = dynamic_cast<const CFgnMText*>(entity)) {
        ReadPt(sum, t->GetMinPt(err));
        ReadPt(sum, t->GetMaxPt(err));
        ReadStyle(sum, t->GetStyle(err));
        sum.Add(t->GetText(err));
    }
    if (auto a = dynamic_cast<const CFgnArc*>(entity)) {
        double s = 0, e = 0, rx = 0, ry = 0;
        TFgnBool ccw = FgnFalse;
        sum.Add(Mut(a)->GetDefinition(s, e, rx, ry, ccw));
        sum.Add(s + e + rx + ry + ccw);
        ReadPt(sum, a->GetCenterPt(err));
        ReadStyle(sum, a->GetStyle(err));
    }
    if (auto b = dynamic_cast<const CFgnBlkInst*>(entity)) {
        ReadPts(sum, b->GetClippingPts(err));
        sum.Add(static_cast<uint64_t>(b->GetBlock(err) != nullptr));
        ReadPt(sum, b->GetPt(err));
        ReadStyle(sum, b->GetStyle(err));
        sum.Add(static_cast<uint64_t>(b->GetXForm(err) != nullptr));
        sum.Add(static_cast<uint64_t>(Mut(b)->IsXRef(err)));
    }
}

// A null value adds 11. Each cast is tried, and only the matching data types add their value.
void ReadValue(Sum& sum, const CFgnTblData* d) {
    if (d == nullptr) return sum.Add(uint64_t{11});
    TFgnFmtErr err = FgnErrNone;
    ReadError(sum, d->GetLastError(err));
    if (auto v = dynamic_cast<const CFgnTblDataInt2*>(d))
        sum.Add(static_cast<uint64_t>(v->GetData(err)));
    if (auto v = dynamic_cast<const CFgnTblDataInt4*>(d))
        sum.Add(static_cast<uint64_t>(v->GetData(err)));
    if (auto v = dynamic_cast<const CFgnTblDataFloat*>(d))
        sum.Add(static_cast<double>(v->GetData(err)));
    if (auto v = dynamic_cast<const CFgnTblDataDbl*>(d)) sum.Add(v->GetData(err));
    if (auto v = dynamic_cast<const CFgnTblDataDte*>(d)) sum.Add(v->GetData(err));
    if (auto v = dynamic_cast<const CFgnTblDataChar*>(d)) sum.Add(v->GetData(err));
    if (auto v = dynamic_cast<const CFgnTblDataLgcl*>(d))
        sum.Add(static_cast<uint64_t>(v->GetData(err)));
}

// Every column and every row of the table; the number of rows.
long ReadTable(Sum& sum, CFgnTbl* table, size_t bound) {
    if (table == nullptr) return -1;
    TFgnFmtErr err = FgnErrNone;
    ReadError(sum, table->GetLastError(err));
    sum.Add(table->GetName(err));
    if (const std::list<const char*>* layers = table->GetLayers(err))
        for (const char* layer : *layers) sum.Add(layer);
    if (const std::list<const CFgnTblClmn*>* columns = table->GetColumns(err)) {
        for (const CFgnTblClmn* c : *columns) {
            ReadError(sum, c->GetLastError(err));
            sum.Add(c->GetName(err));
            sum.Add(static_cast<uint64_t>(Mut(c)->GetType(err)));
            // Packs the key and indexed flags into one number rather than two separate adds.
            sum.Add(static_cast<uint64_t>(Mut(c)->GetKey(err) + 2 * Mut(c)->GetIndexed(err)));
            int width = 0, decimals = 0;
            // Width and decimals fold as width*1000+decimals. For example, a column of width 8
            // with 2 decimals adds 8002.
            mif::ColumnShape(c, width, decimals);
            sum.Add(static_cast<uint64_t>(width * 1000 + decimals));
        }
    }
    long rows = 0;
    // Rewinding first makes every pass start at the first row. The second ReadAll depends on this
    // to walk the same rows again.
    sum.Add(table->RewindRow());
    for (; table->DoneRow(err) != FgnTrue; table->StepRow()) {
        // The check comes before the increment, so up to bound+1 rows pass. With bound 3, rows 0
        // to 3 pass and the fifth row fails.
        if (static_cast<size_t>(rows) > bound) Fail("the rows do not end");
        ++rows;
        if (const std::list<const CFgnTblData*>* row = table->GetCurrentRow(err))
            for (const CFgnTblData* d : *row) ReadValue(sum, d);
    }
    return rows;
}

// One pass over the loaded reader: everything it answers, and the number of entities.
long ReadAll(Sum& sum, MIFReader& reader, size_t bound) {
    TFgnFmtErr err = FgnErrNone;
    ReadError(sum, reader.GetLastError(err));
    sum.Add(static_cast<uint64_t>(reader.GetDataFormat(err)));
    sum.Add(static_cast<uint64_t>(reader.GetDimension(err)));
    sum.Add(static_cast<uint64_t>(reader.GetDataPrecision(err)));
    sum.Add(reader.GetCoordSys(err));
    sum.Add(static_cast<uint64_t>(reader.GetVersion()));
    sum.Add(reader.GetCharset());
    sum.Add(static_cast<uint64_t>(reader.GetDelimiter()));
    sum.Add(reader.GetCoordSysClause());
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (reader.GetHeaderBounds(x1, y1, x2, y2)) sum.Add(x1 + y1 + x2 + y2);
    const int ncols = reader.GetColumnCount();
    // Runs one index below and one above the valid range, so the refusal path of GetColumnInfo is
    // exercised too. With 3 columns it asks for -1, 0, 1, 2 and 3; only accepted answers are
    // folded.
    for (int i = -1; i <= ncols; ++i) {
        MIFColumnInfo info{};
        if (reader.GetColumnInfo(i, info)) {
            sum.Add(info.name);
            sum.Add(static_cast<uint64_t>(info.type) + static_cast<uint64_t>(info.width) * 7 +
                    static_cast<uint64_t>(info.decimals) * 13);
        }
    }
    sum.Add(static_cast<uint64_t>(reader.GetCurrentBlock(err) != nullptr));
    sum.Add(reader.RewindBlock());
    sum.Add(reader.StepBlock());
    sum.Add(static_cast<uint64_t>(reader.DoneBlock(err)));

    long entities = 0;
    // The entity count of this walk is the value the caller compares across passes, so the walk
    // must start from the first entity.
    sum.Add(reader.Rewind());
    for (; reader.Done(err) != FgnTrue; reader.Step()) {
        if (static_cast<size_t>(entities) > bound) Fail("the entities do not end");
        ++entities;
        if (const CFgnEntity* entity = reader.GetCurrent(err)) ReadEntity(sum, entity);
    }
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    sum.Add(reader.GetExtents(minX, maxX, minY, maxY));
    sum.Add(minX + maxX + minY + maxY);
    sum.Add(reader.RewindTable());
    for (long tables = 0; reader.DoneTable(err) != FgnTrue; reader.StepTable()) {
        // The pre-increment makes the fifth table fail; up to four are read.
        if (++tables > 4) Fail("the tables do not end");
        ReadTable(sum, reader.GetCurrentTable(err), bound);
    }
    int kind = 0;
    long offset = 0, line = 0;
    // Only the kind is folded; the offset and line are read but unused here.
    reader.GetParseError(kind, offset, line);
    sum.Add(static_cast<uint64_t>(kind));
    return entities;
}

// ---- the copy, as mifkit's copy makes it ----------------------------------------------

// Silent (but with ROUNDTRIP_VERBOSE): a refused copy is an answer, not a finding.
class QuietReport : public features::Report {
  public:
    // Reports go only through Note, so without ROUNDTRIP_VERBOSE a refused or failed copy prints
    // nothing.
    void Warning(const std::string& message) override { Note(("warning: " + message).c_str()); }
    void Error(const std::string& message) override { Note(("error: " + message).c_str()); }
};

// Counts the objects the save keeps for sure and those it may drop, and
// bounds the walk.
class Tally : public features::Stage {
  public:
    explicit Tally(size_t bound) : m_Bound(bound) {}
    bool Start(std::shared_ptr<const features::Schema>&, features::Report&) override {
        return true;
    }
    // m_Seen is incremented before the comparison, so with bound 10 the eleventh feature fails.
    // The feature is always passed on downstream whatever the count.
    bool Push(features::Feature& f, features::Downstream& next, features::Report&) override {
        if (++m_Seen > m_Bound) Fail("the entities do not end");
        switch (features::HostKind(f)) {
        case FgnEntityPline:
        case FgnEntityPly: // dropped without points
            // A polyline or polygon counts as sure only when its first part has points. Otherwise
            // it adds to neither count.
            if (!f.geometry().parts().empty() && !f.geometry().parts()[0].empty()) ++sure;
            break;
        case FgnEntityCPline:
        case FgnEntityCPly: // dropped when cleaning leaves no element
            ++maybe;
            break;
        default:
            ++sure;
        }
        return next.Push(f);
    }
    // Public so that Copy can read the counts after Run returns.
    long sure = 0, maybe = 0;

  private:
    size_t m_Bound;
    size_t m_Seen = 0;
};

// The outcome of a copy.
enum class Copied { refused, unsaved, saved };

// Copies the pair as mifkit's copy does; counts the objects the save keeps
// for sure and those it may drop.
Copied Copy(const Paths& p, const std::string& scratch, bool hasIni, size_t bound, long& sure,
            long& maybe) {
    QuietReport report;
    // Whatever reads: the objects before a parse error, without a .MID too.
    mif::SourceOptions in;
    // Tolerant reading keeps the objects before a parse error, and the source is opened from the
    // .MIF alone.
    in.mif = p.mif;
    in.tolerant = true;
    mif::Source source(in);
    if (!source.Open(report)) return Copied::refused;
    // A failed writer's files stay, to be seen.
    features::DirectOutput output({p.outMif, p.outMid}, scratch, false);
    mif::SinkOptions out;
    // An empty settings path means none; the ini path is passed only when the input had a settings
    // part.
    out.settings = hasIni ? p.ini : "";
    out.source = p.mif;
    out.sourceRows = p.mid;
    bool saving = false;
    // Latches true once any non-null stage is reported. Copy uses it to tell a save that started
    // and failed (unsaved) from a run refused before saving.
    out.stage = [&saving](const char* stage) { saving = saving || stage != nullptr; };
    mif::Sink sink(output, out);
    std::vector<std::unique_ptr<features::Stage>> stages;
    stages.push_back(std::make_unique<Tally>(bound));
    // back() is the Tally just pushed. The reference stays valid while stages lives, which covers
    // Run and the reads of the counts below.
    Tally& tally = static_cast<Tally&>(*stages.back());
    features::Outcome outcome = features::Run(source, stages, sink, report);
    sure = tally.sure;
    maybe = tally.maybe;
    // Any outcome other than Failed counts as saved, and the caller then expects the output to
    // load.
    if (outcome != features::Outcome::Failed) return Copied::saved;
    return saving ? Copied::unsaved : Copied::refused;
}

// Splits the input at the marker lines.
void Split(const std::string& input, std::string& mif, std::string& mid, std::string& ini,
           bool& hasMid, bool& hasIni) {
    // Both markers need a newline on each side, so a marker on the very first line of the input is
    // not found.
    static const std::string midMark = "\n--mid--\n";
    static const std::string iniMark = "\n--ini--\n";
    size_t m = input.find(midMark);
    // The settings marker is searched only after the .MID marker when there is one. For
    // "A\n--mid--\nB\n--ini--\nC" this gives mif "A\n", mid "B\n" and ini "C".
    size_t i = input.find(iniMark, m == std::string::npos ? 0 : m + midMark.size());
    hasMid = m != std::string::npos;
    hasIni = i != std::string::npos;
    size_t mifEnd = hasMid ? m : (hasIni ? i : input.size());
    // One byte past the marker's start is kept, which is the newline that opens the marker, so the
    // last .MIF line keeps its line end.
    mif = input.substr(0, mifEnd + (mifEnd < input.size() ? 1 : 0)); // keep the line end
    if (hasMid)
        mid = input.substr(m + midMark.size(),
                           (hasIni ? i + 1 : input.size()) - (m + midMark.size()));
    if (hasIni) ini = input.substr(i + iniMark.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Paths& p = Scratch();
    std::string mif, mid, ini;
    bool hasMid = false, hasIni = false;
    Split(std::string(reinterpret_cast<const char*>(data), size), mif, mid, ini, hasMid, hasIni);
    // Parts from an earlier input must not survive. Without this, a stale .MID or settings file
    // could be read for an input that has none.
    std::remove(p.mid.c_str());
    std::remove(p.ini.c_str());
    WriteFile(p.mif, reinterpret_cast<const uint8_t*>(mif.data()), mif.size());
    if (hasMid) WriteFile(p.mid, reinterpret_cast<const uint8_t*>(mid.data()), mid.size());
    if (hasIni) WriteFile(p.ini, reinterpret_cast<const uint8_t*>(ini.data()), ini.size());
    // Every object and row consumes input, so the walks end within this bound.
    const size_t bound = size + 16;

    Sum sum;
    // The settings path is passed even without a settings part. The file was removed above, so it
    // is then absent.
    MIFReader reader(p.mif.c_str(), hasMid ? p.mid.c_str() : nullptr, p.ini.c_str());
    // A pair that will not load is a valid answer, not a finding. Its error is folded and the
    // input ends.
    if (reader.LoadData() != FgnErrNone) {
        TFgnFmtErr err = FgnErrNone;
        ReadError(sum, reader.GetLastError(err));
        int kind = 0, offset = 0, line = 0;
        reader.GetError(kind, offset, line);
        sum.Add(static_cast<uint64_t>(kind) + static_cast<uint64_t>(offset) +
                static_cast<uint64_t>(line));
        Note("not loaded");
        return 0;
    }
    const long first = ReadAll(sum, reader, bound);
    const long second = ReadAll(sum, reader, bound); // after Rewind and the row rewind
    reader.UnloadData();
    // Unload followed by Load must reproduce the same state, so a second refusal is a finding.
    if (reader.LoadData() != FgnErrNone) Fail("a pair that loaded once does not load again");
    const long third = ReadAll(sum, reader, bound);
    // The three passes are compared by their entity counts.
    if (first != second || first != third) Fail("the passes over one pair disagree");

    reader.UnloadData();
    // Outputs of the previous input are removed first, so the Exists checks below see only this
    // copy's files.
    std::remove(p.outMif.c_str());
    std::remove(p.outMid.c_str());
    long sure = 0, maybe = 0;
    Copied copied = Copy(p, p.scratch, hasIni, bound, sure, maybe);
    // Only an unsaved copy is held to leaving no files. A refused copy never started saving.
    if (copied == Copied::unsaved && (Exists(p.outMif) || Exists(p.outMid)))
        Fail("a failed save left a file behind");
    if (copied != Copied::saved) {
        std::remove(p.outMif.c_str());
        std::remove(p.outMid.c_str());
        Note(copied == Copied::refused ? "not copied" : "not saved", first);
        return 0;
    }

    MIFReader copy(p.outMif.c_str(), p.outMid.c_str(), p.ini.c_str());
    if (copy.LoadData() != FgnErrNone) Fail("a saved pair does not load");
    // The bound grows by 4096 per counted object. For example, size 100 with sure 2 and maybe 1
    // gives 116 + 3*4096 = 12404.
    const long objects = ReadAll(sum, copy, bound + static_cast<size_t>(sure + maybe) * 4096);
    int kind = 0;
    long offset = 0, line = 0;
    copy.GetParseError(kind, offset, line);
    // A nonzero kind means the reader met a parse error in the writer's own output.
    if (kind != 0) {
        std::fprintf(stderr, "parse error %d at byte %ld, line %ld\n", kind, offset, line);
        Fail("a saved pair does not read back whole");
    }
    // The count must lie between sure and sure+maybe. For example, with sure 3 and maybe 2, any
    // count from 3 to 5 passes.
    if (objects < sure || objects > sure + maybe) {
        std::fprintf(stderr, "read back %ld objects; kept %ld for sure, %ld maybe\n", objects, sure,
                     maybe);
        Fail("a saved pair does not hold every object the writer keeps");
    }
    copy.UnloadData();
    Note("saved and read back", first, objects);
    // Stores the checksum into the volatile sink only here, after every check has passed.
    g_sink = sum.value;
    return 0;
}
