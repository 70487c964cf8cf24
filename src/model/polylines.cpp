#include "model/polylines.h"

#include <new>

// ---- shared geometry routines -----------------------------------------------

TFgnFmtErr MIF_ElementPts(const CFgnGeom* geom, double angleStep, MIFOwnedPtList& temp,
                          const std::list<const CFgnPt*>*& pts) noexcept {
    pts = nullptr;
    temp.reset();
    if (geom == nullptr) return FgnErrFailed;
    // The element getters are not const in the interface, but only read; the
    // owning entity created every element itself, none is a const object.
    CFgnGeom* element = const_cast<CFgnGeom*>(geom);
    TFgnFmtErr err = FgnErrNone;
    const TFgnGeomType type = element->GetType(err);
    if (err != FgnErrNone) return err;
    switch (type) {
    case FgnGeomPts:
        pts = static_cast<CFgnGeomPts*>(element)->GetPts(err);
        if (err != FgnErrNone) return err;
        return pts != nullptr ? FgnErrNone : FgnErrFailed;
    case FgnGeomArc: {
        CFgnGeomArc* arc = static_cast<CFgnGeomArc*>(element);
        const CFgnPt* center = arc->GetCenterPt(err);
        if (err != FgnErrNone) return err;
        if (center == nullptr) return FgnErrFailed;
        const double cx = center->GetX(err);
        if (err != FgnErrNone) return err;
        const double cy = center->GetY(err);
        if (err != FgnErrNone) return err;
        double start = 0.0, end = 0.0, rx = 0.0, ry = 0.0;
        TFgnBool ccw = FgnTrue;
        err = arc->GetDefinition(start, end, rx, ry, ccw);
        if (err != FgnErrNone) return err;
        temp = DiscretizeArc(cx, cy, start, end, rx, ry, ccw, angleStep);
        if (!temp) return FgnErrFailed;
        pts = temp.get();
        return FgnErrNone;
    }
    }
    return FgnErrFailed;
}

TFgnFmtErr MIF_CombinedPts(const std::list<const CFgnGeom*>& geoms, double angleStep,
                           std::list<const CFgnPt*>& out) noexcept {
    for (const CFgnGeom* geom : geoms) {
        MIFOwnedPtList temp;
        const std::list<const CFgnPt*>* pts = nullptr;
        TFgnFmtErr err = MIF_ElementPts(geom, angleStep, temp, pts);
        if (err != FgnErrNone) return err;
        for (const CFgnPt* pt : *pts) {
            if (pt == nullptr) return FgnErrFailed;
            const double x = pt->GetX(err);
            if (err != FgnErrNone) return err;
            const double y = pt->GetY(err);
            if (err != FgnErrNone) return err;
            if (!MIF_AppendPt(out, x, y)) return FgnErrFailed;
        }
    }
    return FgnErrNone;
}

void MIF_CleanGeomList(std::list<const CFgnGeom*>& geoms) noexcept {
    for (auto it = geoms.begin(); it != geoms.end();) {
        bool drop = *it == nullptr;
        if (!drop) {
            CFgnGeom* element = const_cast<CFgnGeom*>(*it);
            TFgnFmtErr err = FgnErrNone;
            if (element->GetType(err) == FgnGeomPts && err == FgnErrNone) {
                const std::list<const CFgnPt*>* pts =
                    static_cast<CFgnGeomPts*>(element)->GetPts(err);
                drop = err == FgnErrNone && (pts == nullptr || pts->empty());
            }
        }
        if (drop) {
            delete *it;
            it = geoms.erase(it);
        } else {
            ++it;
        }
    }
}

TFgnFmtErr MIF_PrintPtLines(std::ostream& os, const std::list<const CFgnPt*>& pts) noexcept {
    try {
        for (const CFgnPt* pt : pts) {
            if (pt == nullptr) return FgnErrFailed;
            TFgnFmtErr err = FgnErrNone;
            const double x = pt->GetX(err);
            if (err != FgnErrNone) return err;
            const double y = pt->GetY(err);
            if (err != FgnErrNone) return err;
            os << x << ' ' << y << '\n';
            if (os.fail()) return FgnErrFailed;
        }
        return FgnErrNone;
    } catch (...) { // a stream with exceptions enabled
        return FgnErrFailed;
    }
}

namespace {

// A point list whose points go with it.
struct OwnedPts {
    std::list<const CFgnPt*> pts;
    OwnedPts() = default;
    OwnedPts(const OwnedPts&) = delete;
    OwnedPts& operator=(const OwnedPts&) = delete;
    ~OwnedPts() { MIF_FreePtList(pts); }
};

// The pen line as a polyline's Print counts it.
TFgnFmtErr PrintPen(std::ostream& os, const MIFStyleLine& pen) {
    TFgnFmtErr err = pen.Print(os);
    if (err == FgnErrNoStyle) err = FgnErrNone;
    if (os.fail()) return FgnErrFailed;
    return err;
}

} // namespace

// ---- MIFPline -------------------------------------------------------------

MIFPline::MIFPline(const mif_pline_t* pline, const char* key, MIFReadIni* ini)
    : MIFEntity(FgnTrue),
      m_bSmoothed(pline != nullptr && pline->smooth != nullptr ? FgnTrue : FgnFalse),
      m_Style(pline != nullptr ? pline->pen : nullptr, ini) {
    try {
        SetKey(key, "0");
        if (pline != nullptr && pline->sects != nullptr) MIF_MakePtList(m_Pts, pline->sects[0]);
    } catch (...) {
        MIF_FreePtList(m_Pts);
        throw;
    }
}

MIFPline::MIFPline(TFgnBool smoothed, const MIFStyleLine* style, const char* key, const char* layer)
    : MIFEntity(FgnFalse), m_bSmoothed(smoothed), m_Style(style) {
    SetKey(key, layer);
}

MIFPline::~MIFPline() {
    MIF_FreePtList(m_Pts);
}

TFgnFmtErr MIFPline::AddPt(double, double, double) {
    return m_bReadOnly == FgnTrue ? FgnErrReadOnly : FgnErr3DNotSupported;
}

TFgnFmtErr MIFPline::AddPt(double x, double y) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    return MIF_AppendPt(m_Pts, x, y) ? FgnErrNone : FgnErrFailed;
}

const std::list<const CFgnPt*>* MIFPline::GetPts(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Pts;
}

TFgnBool MIFPline::GetSmoothed(TFgnFmtErr& err) {
    err = FgnErrNone;
    return m_bSmoothed;
}

const CFgnStyleLine* MIFPline::GetStyle(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Style;
}

TFgnFmtErr MIFPline::Print(std::ostream& os) const {
    if (os.fail()) return FgnErrFailed;
    try {
        os << "Pline " << m_Pts.size() << '\n';
        if (os.fail()) return FgnErrFailed;
        TFgnFmtErr err = MIF_PrintPtLines(os, m_Pts);
        if (err != FgnErrNone) return err;
        err = PrintPen(os, m_Style);
        if (err != FgnErrNone) return err;
        if (m_bSmoothed == FgnTrue) os << "\tSmooth\n";
        return os.fail() ? FgnErrFailed : FgnErrNone;
    } catch (...) {
        return FgnErrFailed;
    }
}

// ---- MIFCPline ------------------------------------------------------------

MIFCPline::MIFCPline(const mif_pline_t* pline, const char* key, MIFReadIni* ini)
    : MIFEntity(FgnTrue), m_Style(pline != nullptr ? pline->pen : nullptr, ini),
      m_bContiguous(FgnFalse) {
    try {
        SetKey(key, "0");
        if (pline != nullptr) MIF_MakeGeomList(m_Geom, pline->sects);
    } catch (...) {
        MIF_FreeGeomList(m_Geom);
        throw;
    }
}

MIFCPline::MIFCPline(const MIFStyleLine* style, const char* key, const char* layer,
                     TFgnBool contiguous)
    : MIFEntity(FgnFalse), m_Style(style), m_bContiguous(contiguous) {
    SetKey(key, layer);
}

MIFCPline::~MIFCPline() {
    MIF_FreeGeomList(m_Geom);
}

TFgnFmtErr MIFCPline::AddArcGeom(double cx, double cy, double startAngle, double endAngle,
                                 double radiusX, double radiusY, TFgnBool counterClockwise) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    return MIF_AppendArcGeom(m_Geom, cx, cy, startAngle, endAngle, radiusX, radiusY,
                             counterClockwise);
}

TFgnFmtErr MIFCPline::AddArcGeom(double, double, double, double, double, double, double, TFgnBool) {
    return m_bReadOnly == FgnTrue ? FgnErrReadOnly : FgnErr3DNotSupported;
}

CFgnGeomPts* MIFCPline::AddPtGeom(TFgnFmtErr& err) {
    if (m_bReadOnly == FgnTrue) {
        err = FgnErrReadOnly;
        return nullptr;
    }
    return MIF_AppendPtsGeom(m_Geom, err);
}

const std::list<const CFgnGeom*>* MIFCPline::GetGeometry(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Geom;
}

const CFgnStyleLine* MIFCPline::GetStyle(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Style;
}

TFgnBool MIFCPline::IsContiguous(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_bContiguous;
}

void MIFCPline::Clean() noexcept {
    MIF_CleanGeomList(m_Geom);
}

TFgnFmtErr MIFCPline::Print(std::ostream& os, double angleStep) const {
    if (m_bContiguous == FgnTrue) return PrintContig(os, angleStep);
    if (os.fail()) return FgnErrFailed;
    try {
        os << "Pline ";
        if (os.fail()) return FgnErrFailed;
        os << "Multiple " << m_Geom.size() << '\n';
        if (os.fail()) return FgnErrFailed;
        for (const CFgnGeom* geom : m_Geom) {
            MIFOwnedPtList temp; // an arc's points, freed after writing
            const std::list<const CFgnPt*>* pts = nullptr;
            TFgnFmtErr err = MIF_ElementPts(geom, angleStep, temp, pts);
            if (err != FgnErrNone) return err;
            os << '\t' << pts->size() << '\n';
            err = MIF_PrintPtLines(os, *pts);
            if (err != FgnErrNone) return err;
        }
        return PrintPen(os, m_Style);
    } catch (...) {
        return FgnErrFailed;
    }
}

TFgnFmtErr MIFCPline::PrintContig(std::ostream& os, double angleStep) const {
    if (os.fail()) return FgnErrFailed;
    try {
        {
            OwnedPts all;
            TFgnFmtErr err = MIF_CombinedPts(m_Geom, angleStep, all.pts);
            if (err != FgnErrNone) return err;
            os << "Pline " << all.pts.size() << '\n';
            if (os.fail()) return FgnErrFailed;
            err = MIF_PrintPtLines(os, all.pts);
            if (err != FgnErrNone) return err;
        }
        return PrintPen(os, m_Style);
    } catch (...) {
        return FgnErrFailed;
    }
}
