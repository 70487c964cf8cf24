// mifkit copy: the hand-over from reader to writer, as a host would do it:
// every entity through its add operation with a style made by the writer's
// style adds, the table's columns and rows, and the keys that link them.
#include "legacy.h"

#include <charconv>
#include <cstring>
#include <memory>

namespace mifkit {
namespace legacy {
namespace {

// Drops const so that getters taking a non-const object, such as GetDefinition and GetType, can be
// called on the reader's const entities.
template <class T>
T* Mut(const T* p) {
    return const_cast<T*>(p);
}

// Styles from the writer's style adds belong to the host: this one.
template <class T>
using Style = std::unique_ptr<const T>;

// Returns null when the reader has no style, or when the style has no name, which happens without
// a Symbol clause. The writer is then given no style either.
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

// A style is made when either the fill pattern or the line pattern exists. Both reads share err,
// so a failure in the first can be overwritten by the second.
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

// Passes on all nine values from GetDefinition, together with the font from GetFont.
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

// Adds the points in list order and stops at the first non-zero error, which it returns. A null
// list adds nothing.
template <class Target>
TFgnFmtErr AddPoints(Target* target, const std::list<const CFgnPt*>* pts) {
    if (pts == nullptr) return FgnErrNone;
    for (const CFgnPt* pt : *pts)
        if (TFgnFmtErr rc = target->AddPt(X(pt), Y(pt))) return rc;
    return FgnErrNone;
}

// Copies point runs and arcs in order. A run whose AddPtGeom returns null without setting err
// reports FgnErrFailed. Geometry of any other type is passed over.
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

} // namespace

// Reads key and layer once, then dispatches on the reader's entity type. When the dynamic_cast
// fails, the case breaks and the result is FgnErrUnknownEntityType. Each style is made before its
// add call and lives until the case returns. Multipoints return FgnErrNotImplemented.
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
        // The writer takes both X coordinates first and then both Y coordinates: start x, end x,
        // start y, end y.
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
        // Same order as for lines: min x, max x, min y, max y.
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
        // A block style is always made. Without a reader style its colour is 0.
        if (const CFgnStyleBlk* s = b->GetStyle(err)) Mut(s)->GetDefinition(color);
        Style<CFgnStyleBlk> style(w.AddBlkStyle(color, err));
        const CFgnPt* pt = b->GetPt(err);
        // A null instance from the writer turns into err, or into FgnErrFailed when err was left
        // unset.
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

// Width and decimals come from ColumnShape and are narrowed to short for the writer. An unlisted
// type gives FgnErrBadClmnType.
TFgnFmtErr AddColumn(CFgnTbl* out, const CFgnTblClmn* column) {
    TFgnFmtErr err = FgnErrNone;
    const char* name = column->GetName(err);
    TFgnBool key = Mut(column)->GetKey(err);
    TFgnBool indexed = Mut(column)->GetIndexed(err);
    int width = 0, decimals = 0;
    ColumnShape(column, width, decimals);
    switch (Mut(column)->GetType(err)) {
    case FgnClmnInt2:
        return out->AddClmnInt2(name, key, indexed);
    case FgnClmnInt4:
        return out->AddClmnInt4(name, key, indexed);
    case FgnClmnFloat: // written as Decimal either way; a Decimal takes the value as read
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

// Lowers ASCII letters only. Other bytes are kept.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Writes one field by the runtime type of its data. Null data writes nothing and is not an error.
// When asRead is given, it replaces a Float's value.
TFgnFmtErr SetField(CFgnTbl* out, const Field& field, const double* asRead) {
    TFgnFmtErr err = FgnErrNone;
    const char* name = field.column->GetName(err);
    const CFgnTblData* d = field.data;
    if (d == nullptr) return FgnErrNone;
    if (auto v = dynamic_cast<const CFgnTblDataInt2*>(d))
        return out->SetInt2Field(name, v->GetData(err));
    if (auto v = dynamic_cast<const CFgnTblDataInt4*>(d))
        return out->SetInt4Field(name, v->GetData(err));
    if (auto v = dynamic_cast<const CFgnTblDataFloat*>(d))
        return out->SetDblField(name, asRead != nullptr ? *asRead : v->GetData(err));
    if (auto v = dynamic_cast<const CFgnTblDataDbl*>(d))
        return out->SetDblField(name, v->GetData(err));
    if (auto v = dynamic_cast<const CFgnTblDataDte*>(d)) {
        // The value holds YYYYMMDD; the setter takes the .MID form m/d/yyyy.
        const char* date = v->GetData(err);
        // A missing date, or one that is not exactly eight characters, leaves the field unset and
        // counts as success. Characters 5-6, 7-8 and 1-4 become month/day/year.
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

} // namespace legacy
} // namespace mifkit
