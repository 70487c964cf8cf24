// Fuzz target: the whole library through its public headers only.
//
// The input holds a .MIF part, then optionally a .MID part after a line
// "--mid--" and a settings part after a line "--ini--". A reader reads every
// entity, geometry element, point, style and field value with every getter,
// twice (after Rewind and the row rewind) and again after Unload and Load; a
// writer is handed everything as mifkit's copy does and saves; and a reader
// reads that output again. Asserted: the passes agree, a failed save leaves
// no file, and a successful save reads back whole, with every object the
// writer keeps.
#include "mifdriver/mif_reader.h"
#include "mifdriver/mif_writer.h"
#include "mifdriver/mifdriver.h"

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

volatile uint64_t g_sink; // keeps the getters' answers alive

// With ROUNDTRIP_VERBOSE set, one line per input tells how far it went.
void Note(const char* stage, long a = 0, long b = 0) {
    if (std::getenv("ROUNDTRIP_VERBOSE") != nullptr)
        std::fprintf(stderr, "roundtrip: %s %ld %ld\n", stage, a, b);
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_roundtrip: %s\n", what);
    std::abort();
}

template <class T>
T* Mut(const T* p) {
    return const_cast<T*>(p);
}

// The scratch files of this process, in a directory of its own.
struct Paths {
    std::string mif, mid, ini, outMif, outMid;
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
    }
};

const Paths& Scratch() {
    static const Paths paths;
    return paths;
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) Fail("cannot write a scratch file");
    if (size != 0 && std::fwrite(data, 1, size, f) != size) Fail("cannot write a scratch file");
    std::fclose(f);
}

// Folds values into a checksum, so every getter's answer is used.
struct Sum {
    uint64_t value = 0;
    void Add(uint64_t v) { value = value * 1099511628211ULL + v; }
    void Add(double d) {
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        Add(d == d ? bits : uint64_t{1}); // every NaN alike
    }
    void Add(const char* text) {
        if (text == nullptr) return Add(uint64_t{7});
        for (const char* p = text; *p != 0; ++p)
            Add(static_cast<uint64_t>(static_cast<unsigned char>(*p)));
        Add(uint64_t{0});
    }
    void Add(TFgnFmtErr err) { Add(static_cast<uint64_t>(err)); }
};

void ReadError(Sum& sum, const CFgnErr* error) {
    if (error == nullptr) return;
    TFgnFmtErr err = FgnErrNone;
    sum.Add(error->GetDescription(err));
    sum.Add(error->GetHelpFilePath(err));
    sum.Add(static_cast<uint64_t>(error->GetHelpTopicId(err)));
    sum.Add(error->GetSource(err));
    sum.Add(static_cast<uint64_t>(error->GetErrorId(err)));
}

void ReadPt(Sum& sum, const CFgnPt* pt) {
    if (pt == nullptr) return sum.Add(uint64_t{3});
    TFgnFmtErr err = FgnErrNone;
    ReadError(sum, pt->GetLastError(err));
    sum.Add(pt->GetX(err));
    sum.Add(pt->GetY(err));
    sum.Add(pt->GetZ(err));
    sum.Add(err);
}

void ReadPts(Sum& sum, const std::list<const CFgnPt*>* pts) {
    if (pts == nullptr) return sum.Add(uint64_t{5});
    for (const CFgnPt* pt : *pts) ReadPt(sum, pt);
}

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

void ColumnShape(const CFgnTblClmn* column, short& width, short& decimals) {
    TFgnFmtErr err = FgnErrNone;
    width = decimals = 0;
    if (auto c = dynamic_cast<const CFgnTblClmnChar*>(column)) width = c->GetWidth(err);
    if (auto d = dynamic_cast<const CFgnTblClmnDbl*>(column)) {
        width = d->GetWidth(err);
        decimals = d->GetDecimal(err);
    }
    if (auto f = dynamic_cast<const CFgnTblClmnFloat*>(column)) {
        width = f->GetWidth(err);
        decimals = f->GetDecimal(err);
    }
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
            sum.Add(static_cast<uint64_t>(Mut(c)->GetKey(err) + 2 * Mut(c)->GetIndexed(err)));
            short width = 0, decimals = 0;
            ColumnShape(c, width, decimals);
            sum.Add(static_cast<uint64_t>(width * 1000 + decimals));
        }
    }
    long rows = 0;
    sum.Add(table->RewindRow());
    for (; table->DoneRow(err) != FgnTrue; table->StepRow()) {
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
        if (++tables > 4) Fail("the tables do not end");
        ReadTable(sum, reader.GetCurrentTable(err), bound);
    }
    int kind = 0;
    long offset = 0, line = 0;
    reader.GetParseError(kind, offset, line);
    sum.Add(static_cast<uint64_t>(kind));
    return entities;
}

// ---- the copy, as mifkit's copy makes it ----------------------------------------------

template <class T>
using Style = std::unique_ptr<const T>;

double X(const CFgnPt* pt) {
    TFgnFmtErr err = FgnErrNone;
    return pt != nullptr ? pt->GetX(err) : 0.0;
}

double Y(const CFgnPt* pt) {
    TFgnFmtErr err = FgnErrNone;
    return pt != nullptr ? pt->GetY(err) : 0.0;
}

Style<CFgnStylePnt> PointStyle(CFgnWriter& w, const CFgnStylePnt* s) {
    if (s == nullptr) return nullptr;
    TFgnFmtErr err = FgnErrNone;
    long color = 0;
    double rotation = 0;
    short size = 0;
    const char* name = s->GetDefinition(color, rotation, size, err);
    if (name == nullptr) return nullptr;
    return Style<CFgnStylePnt>(w.AddPntStyle(name, color, rotation, size, err));
}

Style<CFgnStyleLine> LineStyle(CFgnWriter& w, const CFgnStyleLine* s) {
    if (s == nullptr) return nullptr;
    TFgnFmtErr err = FgnErrNone;
    const char* pattern = s->GetLinePattern(err);
    if (pattern == nullptr) return nullptr;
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
    if (fill == nullptr && line == nullptr) return nullptr;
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
    TFgnJustification just = FgnJustLeft;
    Mut(s)->GetDefinition(size, fore, back, bold, italic, underline, just, angle, spacing);
    return Style<CFgnStyleText>(w.AddTextStyle(s->GetFont(err), size, fore, back, bold, italic,
                                               underline, just, angle, spacing, err));
}

template <class Target>
TFgnFmtErr AddPoints(Target* target, const std::list<const CFgnPt*>* pts, size_t& added) {
    if (pts == nullptr) return FgnErrNone;
    for (const CFgnPt* pt : *pts) {
        if (TFgnFmtErr rc = target->AddPt(X(pt), Y(pt))) return rc;
        ++added;
    }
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
            size_t added = 0;
            if (TFgnFmtErr rc = AddPoints(run, pts->GetPts(err), added)) return rc;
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

// What the writer does with a copied entity.
enum class Kept { always, maybe, never };

// Hands one entity to the writer; how surely the save keeps it.
TFgnFmtErr CopyEntity(CFgnWriter& w, const CFgnEntity& entity, Kept& kept) {
    TFgnFmtErr err = FgnErrNone;
    const char* key = entity.GetKey(err);
    const char* layer = entity.GetLayer(err);
    kept = Kept::always;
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
        size_t added = 0;
        TFgnFmtErr rc = AddPoints(out, p->GetPts(err), added);
        if (added == 0) kept = Kept::never; // a polyline without points is dropped
        return rc;
    }
    case FgnEntityCPline: {
        auto p = dynamic_cast<const CFgnCPline*>(&entity);
        if (p == nullptr) break;
        Style<CFgnStyleLine> style = LineStyle(w, p->GetStyle(err));
        CFgnCPline* out = w.AddCPline(key, layer, style.get(), p->IsContiguous(err), err);
        if (out == nullptr) return err != FgnErrNone ? err : FgnErrFailed;
        kept = Kept::maybe; // dropped when cleaning leaves no element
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
        size_t added = 0;
        TFgnFmtErr rc = AddPoints(out, p->GetPts(err), added);
        if (added == 0) kept = Kept::never;
        return rc;
    }
    case FgnEntityCPly: {
        auto p = dynamic_cast<const CFgnCPly*>(&entity);
        if (p == nullptr) break;
        Style<CFgnStylePly> style = RegionStyle(w, p->GetStyle(err));
        const CFgnPt* label = p->GetLabelPt(err);
        CFgnCPly* out =
            w.AddCPly(key, layer, X(label), Y(label), style.get(), p->IsContiguous(err), err);
        if (out == nullptr) return err != FgnErrNone ? err : FgnErrFailed;
        kept = Kept::maybe;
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
        break;
    }
    kept = Kept::never;
    return FgnErrUnknownEntityType;
}

TFgnFmtErr AddColumn(CFgnTbl* out, const CFgnTblClmn* column) {
    TFgnFmtErr err = FgnErrNone;
    const char* name = column->GetName(err);
    TFgnBool key = Mut(column)->GetKey(err);
    TFgnBool indexed = Mut(column)->GetIndexed(err);
    short width = 0, decimals = 0;
    ColumnShape(column, width, decimals);
    switch (Mut(column)->GetType(err)) {
    case FgnClmnInt2:
        return out->AddClmnInt2(name, key, indexed);
    case FgnClmnInt4:
        return out->AddClmnInt4(name, key, indexed);
    case FgnClmnFloat:
        return out->AddClmnFloat(name, key, indexed, width, decimals);
    case FgnClmnDbl:
        return out->AddClmnDbl(name, key, indexed, width, decimals);
    case FgnClmnDte:
        return out->AddClmnDte(name, key, indexed);
    case FgnClmnChar:
        return out->AddClmnChar(name, key, indexed, width);
    case FgnClmnLgcl:
        return out->AddClmnLgcl(name, key, indexed);
    }
    return FgnErrBadClmnType;
}

TFgnFmtErr SetField(CFgnTbl* out, const CFgnTblClmn* column, const CFgnTblData* d) {
    TFgnFmtErr err = FgnErrNone;
    const char* name = column->GetName(err);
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
        const char* date = v->GetData(err);
        if (date == nullptr || std::strlen(date) != 8) return FgnErrNone;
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

// Copies the loaded reader into a new pair; false when a step of the copy
// was refused (then nothing is saved). Counts the objects the save keeps for
// sure and those it may drop.
bool Copy(MIFReader& reader, MIFWriter& writer, size_t bound, long& sure, long& maybe) {
    sure = maybe = 0;
    if (writer.LoadData() != FgnErrNone) return false;
    TFgnFmtErr err = FgnErrNone;
    CFgnTbl* out = writer.AddTable("out", FgnTrue, err);
    if (out == nullptr) return false;
    reader.RewindTable();
    CFgnTbl* table = reader.GetCurrentTable(err);
    if (table != nullptr) {
        if (const std::list<const CFgnTblClmn*>* columns = table->GetColumns(err))
            for (const CFgnTblClmn* column : *columns)
                if (AddColumn(out, column) != FgnErrNone) return false;
        size_t rows = 0;
        for (table->RewindRow(); table->DoneRow(err) != FgnTrue; table->StepRow()) {
            if (++rows > bound) Fail("the rows do not end");
            const std::list<const CFgnTblClmn*>* columns = table->GetColumns(err);
            const std::list<const CFgnTblData*>* row = table->GetCurrentRow(err);
            if (columns == nullptr || row == nullptr || row->empty()) break;
            if (out->AddRow() != FgnErrNone) return false;
            auto value = row->begin();
            for (const CFgnTblClmn* column : *columns) {
                const CFgnTblData* d = value != row->end() ? *value++ : nullptr;
                if (SetField(out, column, d) != FgnErrNone) return false;
            }
            if (out->UpdateRow() != FgnErrNone) return false;
        }
    } else if (out->AddClmnInt4("MAPKEY", FgnTrue, FgnFalse) != FgnErrNone) {
        return false;
    }
    size_t n = 0;
    for (reader.Rewind(); reader.Done(err) != FgnTrue; reader.Step()) {
        if (++n > bound) Fail("the entities do not end");
        const CFgnEntity* entity = reader.GetCurrent(err);
        if (entity == nullptr) continue;
        if (table == nullptr) {
            const char* key = entity->GetKey(err);
            out->AddRow();
            out->SetInt4Field("MAPKEY", key != nullptr ? std::strtol(key, nullptr, 10) : 0);
            out->UpdateRow();
        }
        Kept kept = Kept::never;
        if (CopyEntity(writer, *entity, kept) != FgnErrNone) return false;
        if (kept == Kept::always) ++sure;
        if (kept == Kept::maybe) ++maybe;
    }
    return true;
}

// Splits the input at the marker lines.
void Split(const std::string& input, std::string& mif, std::string& mid, std::string& ini,
           bool& hasMid, bool& hasIni) {
    static const std::string midMark = "\n--mid--\n";
    static const std::string iniMark = "\n--ini--\n";
    size_t m = input.find(midMark);
    size_t i = input.find(iniMark, m == std::string::npos ? 0 : m + midMark.size());
    hasMid = m != std::string::npos;
    hasIni = i != std::string::npos;
    size_t mifEnd = hasMid ? m : (hasIni ? i : input.size());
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
    std::remove(p.mid.c_str());
    std::remove(p.ini.c_str());
    WriteFile(p.mif, reinterpret_cast<const uint8_t*>(mif.data()), mif.size());
    if (hasMid) WriteFile(p.mid, reinterpret_cast<const uint8_t*>(mid.data()), mid.size());
    if (hasIni) WriteFile(p.ini, reinterpret_cast<const uint8_t*>(ini.data()), ini.size());
    // Every object and row consumes input, so the walks end within this bound.
    const size_t bound = size + 16;

    Sum sum;
    MIFReader reader(p.mif.c_str(), hasMid ? p.mid.c_str() : nullptr, p.ini.c_str());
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
    if (reader.LoadData() != FgnErrNone) Fail("a pair that loaded once does not load again");
    const long third = ReadAll(sum, reader, bound);
    if (first != second || first != third) Fail("the passes over one pair disagree");

    std::remove(p.outMif.c_str());
    std::remove(p.outMid.c_str());
    long sure = 0, maybe = 0;
    TFgnFmtErr saved = FgnErrFailed;
    {
        MIFWriter writer(p.outMif.c_str(), p.outMid.c_str(), p.ini.c_str());
        if (Copy(reader, writer, bound, sure, maybe)) {
            saved = writer.SaveData();
            if (saved != FgnErrNone && (Exists(p.outMif) || Exists(p.outMid)))
                Fail("a failed save left a file behind");
        }
        writer.UnloadData();
    }
    reader.UnloadData();
    if (saved != FgnErrNone) {
        Note("not saved", first, saved);
        return 0;
    }

    MIFReader copy(p.outMif.c_str(), p.outMid.c_str(), p.ini.c_str());
    if (copy.LoadData() != FgnErrNone) Fail("a saved pair does not load");
    const long objects = ReadAll(sum, copy, bound + static_cast<size_t>(sure + maybe) * 4096);
    int kind = 0;
    long offset = 0, line = 0;
    copy.GetParseError(kind, offset, line);
    if (kind != 0) {
        std::fprintf(stderr, "parse error %d at byte %ld, line %ld\n", kind, offset, line);
        Fail("a saved pair does not read back whole");
    }
    if (objects < sure || objects > sure + maybe) {
        std::fprintf(stderr, "read back %ld objects; kept %ld for sure, %ld maybe\n", objects, sure,
                     maybe);
        Fail("a saved pair does not hold every object the writer keeps");
    }
    copy.UnloadData();
    Note("saved and read back", first, objects);
    g_sink = sum.value;
    return 0;
}
