#include "model/polylines.h"

#include <new>

// ---- shared geometry routines -----------------------------------------------

TFgnFmtErr MIF_ElementPts(const CFgnGeom* geom, double angleStep, std::vector<MIFXY>& temp,
                          const MIFXY*& pts, size_t& count) noexcept {
    pts = nullptr;
    count = 0;
    temp.clear();
    if (geom == nullptr) return FgnErrFailed;
    if (auto* own = dynamic_cast<const MIFGeomPts*>(geom)) {
        pts = own->Run().Data();
        count = own->Run().Size();
        return FgnErrNone;
    }
    // The element getters are not const in the interface, but only read; the
    // owning entity created every element itself, none is a const object.
    CFgnGeom* element = const_cast<CFgnGeom*>(geom);
    TFgnFmtErr err = FgnErrNone;
    const TFgnGeomType type = element->GetType(err);
    if (err != FgnErrNone) return err;
    const std::list<const CFgnPt*>* list = nullptr;
    MIFOwnedPtList arcPts;
    switch (type) {
    case FgnGeomPts:
        list = static_cast<CFgnGeomPts*>(element)->GetPts(err);
        if (err != FgnErrNone) return err;
        break;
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
        arcPts = DiscretizeArc(cx, cy, start, end, rx, ry, ccw, angleStep);
        list = arcPts.get();
        break;
    }
    default:
        return FgnErrFailed;
    }
    if (list == nullptr) return FgnErrFailed;
    try {
        temp.reserve(list->size());
    } catch (...) {
        return FgnErrFailed;
    }
    for (const CFgnPt* pt : *list) {
        if (pt == nullptr) return FgnErrFailed;
        const double x = pt->GetX(err);
        if (err != FgnErrNone) return err;
        const double y = pt->GetY(err);
        if (err != FgnErrNone) return err;
        temp.push_back({x, y});
    }
    pts = temp.data();
    count = temp.size();
    return FgnErrNone;
}

TFgnFmtErr MIF_CombinedPts(const std::list<const CFgnGeom*>& geoms, double angleStep,
                           std::vector<MIFXY>& out) noexcept {
    std::vector<MIFXY> temp;
    for (const CFgnGeom* geom : geoms) {
        const MIFXY* pts = nullptr;
        size_t count = 0;
        TFgnFmtErr err = MIF_ElementPts(geom, angleStep, temp, pts, count);
        if (err != FgnErrNone) return err;
        try {
            out.insert(out.end(), pts, pts + count);
        } catch (...) {
            return FgnErrFailed;
        }
    }
    return FgnErrNone;
}

void MIF_CleanGeomList(std::list<const CFgnGeom*>& geoms) noexcept {
    for (auto it = geoms.begin(); it != geoms.end();) {
        bool drop = *it == nullptr;
        if (auto* own = dynamic_cast<const MIFGeomPts*>(*it)) {
            drop = own->Run().Empty();
        } else if (!drop) {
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

namespace {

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
    SetKey(key, "0");
    if (pline != nullptr && pline->sects != nullptr) m_Pts.Append(pline->sects[0]);
}

MIFPline::MIFPline(TFgnBool smoothed, const MIFStyleLine* style, const char* key, const char* layer)
    : MIFEntity(FgnFalse), m_bSmoothed(smoothed), m_Style(style) {
    SetKey(key, layer);
}

MIFPline::~MIFPline() {}

TFgnFmtErr MIFPline::AddPt(double, double, double) {
    return m_bReadOnly == FgnTrue ? FgnErrReadOnly : FgnErr3DNotSupported;
}

TFgnFmtErr MIFPline::AddPt(double x, double y) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    return m_Pts.Append(x, y) ? FgnErrNone : FgnErrFailed;
}

const std::list<const CFgnPt*>* MIFPline::GetPts(TFgnFmtErr& err) const {
    return m_Pts.List(err);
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
        os << "Pline " << m_Pts.Size() << '\n';
        if (os.fail()) return FgnErrFailed;
        TFgnFmtErr err = mifdriver::put_xy_lines(os, m_Pts.Data(), m_Pts.Size());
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
    SetKey(key, "0");
    if (pline != nullptr) MIF_MakeGeomList(m_Geom.items, pline->sects);
}

MIFCPline::MIFCPline(const MIFStyleLine* style, const char* key, const char* layer,
                     TFgnBool contiguous)
    : MIFEntity(FgnFalse), m_Style(style), m_bContiguous(contiguous) {
    SetKey(key, layer);
}

MIFCPline::~MIFCPline() {}

TFgnFmtErr MIFCPline::AddArcGeom(double cx, double cy, double startAngle, double endAngle,
                                 double radiusX, double radiusY, TFgnBool counterClockwise) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    return MIF_AppendArcGeom(m_Geom.items, cx, cy, startAngle, endAngle, radiusX, radiusY,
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
    return MIF_AppendPtsGeom(m_Geom.items, err);
}

const std::list<const CFgnGeom*>* MIFCPline::GetGeometry(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Geom.items;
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
    MIF_CleanGeomList(m_Geom.items);
}

TFgnFmtErr MIFCPline::Print(std::ostream& os, double angleStep) const {
    if (m_bContiguous == FgnTrue) return PrintContig(os, angleStep);
    if (os.fail()) return FgnErrFailed;
    try {
        os << "Pline ";
        if (os.fail()) return FgnErrFailed;
        os << "Multiple " << m_Geom.items.size() << '\n';
        if (os.fail()) return FgnErrFailed;
        std::vector<MIFXY> temp; // an arc's points
        for (const CFgnGeom* geom : m_Geom.items) {
            const MIFXY* pts = nullptr;
            size_t count = 0;
            TFgnFmtErr err = MIF_ElementPts(geom, angleStep, temp, pts, count);
            if (err != FgnErrNone) return err;
            os << '\t' << count << '\n';
            err = mifdriver::put_xy_lines(os, pts, count);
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
            std::vector<MIFXY> all;
            TFgnFmtErr err = MIF_CombinedPts(m_Geom.items, angleStep, all);
            if (err != FgnErrNone) return err;
            os << "Pline " << all.size() << '\n';
            if (os.fail()) return FgnErrFailed;
            err = mifdriver::put_xy_lines(os, all.data(), all.size());
            if (err != FgnErrNone) return err;
        }
        return PrintPen(os, m_Style);
    } catch (...) {
        return FgnErrFailed;
    }
}
