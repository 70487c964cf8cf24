// Regions and compound regions.
//
// The label point. A region read without a Center clause still needs a
// point inside it for its label. The ring's vertical middle (halfway between
// its lowest and highest point) is cut with a horizontal line; every edge
// that crosses that line gives one X. Sorted, the crossings pair up as
// (0, 1), (2, 3), ...: by the even-odd rule each pair bounds a span that lies
// inside the ring. The label goes into the middle of the widest such span,
// the first one winning ties; when no span has a positive width it goes to
// the first crossing.
//
// A vertex lying on the line (within 0.00001) ends two edges and is counted
// from each, and an edge lying on the line counts not at all; a ring given
// without its closing point is also cut along the closing edge, but only
// when it is short (under five points) and the open edges gave fewer than two
// crossings. The rules are kept exactly, odd cases included (a diamond cut
// through its side vertices counts each of them twice, gets only spans of
// width 0 and its label on its left vertex): the label point is data the
// host receives, and it must not move between versions.
//
// Bad coordinates: a middle line that is not finite (NaN or infinite
// coordinates) gives no label point, and crossings that are not numbers are
// dropped before sorting, so the sort always sees a strict weak order.
#include "model/regions.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

const double kOnLine = 0.00001;

// Appends the X where a-b crosses y = ly, if it does.
void AddCrossing(const MIFXY& a, const MIFXY& b, double ly, std::vector<double>& xs) {
    const bool aOn = std::fabs(a.y - ly) < kOnLine;
    const bool bOn = std::fabs(b.y - ly) < kOnLine;
    double x;
    if (aOn && bOn) return; // along the line
    if (aOn) {
        x = a.x;
    } else if (bOn) {
        x = b.x;
    } else if ((a.y < ly && b.y < ly) || (a.y > ly && b.y > ly)) {
        return;
    } else {
        x = a.x + (b.x - a.x) * (ly - a.y) / (b.y - a.y);
    }
    if (!std::isnan(x)) xs.push_back(x);
}

} // namespace

bool MIF_LabelPt(const std::list<const CFgnPt*>& ring, double& x, double& y) {
    std::vector<MIFXY> pts;
    pts.reserve(ring.size());
    for (const CFgnPt* pt : ring) {
        if (pt == nullptr) continue;
        TFgnFmtErr err = FgnErrNone;
        const double px = pt->GetX(err);
        const double py = pt->GetY(err);
        pts.push_back({px, py});
    }
    return MIF_LabelPt(pts.data(), pts.size(), x, y);
}

bool MIF_LabelPt(const MIFXY* pts, size_t n, double& x, double& y) {
    if (n == 0) return false;

    double minY = pts[0].y, maxY = pts[0].y;
    for (size_t i = 0; i < n; ++i) {
        const MIFXY& p = pts[i];
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double ly = (minY + maxY) / 2;
    if (!std::isfinite(ly)) return false;

    std::vector<double> xs;
    xs.reserve(n); // one crossing per edge at most, closing edge included
    for (size_t i = 0; i + 1 < n; ++i) AddCrossing(pts[i], pts[i + 1], ly, xs);
    if (n < 5 && xs.size() < 2) AddCrossing(pts[n - 1], pts[0], ly, xs);
    if (xs.size() < 2) return false;

    std::sort(xs.begin(), xs.end());
    size_t best = xs.size(); // none yet
    double bestWidth = 0.0;
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        const double width = xs[i + 1] - xs[i];
        if (width > bestWidth) {
            bestWidth = width;
            best = i;
        }
    }
    x = best < xs.size() ? (xs[best] + xs[best + 1]) / 2 : xs[0];
    y = ly;
    return true;
}

namespace {

// The label point of a ring, (0, 0) when it has none.
MIFPt LabelPt(const mif_pt_t* center, const MIFPtRun* ring) {
    if (center != nullptr) return MIFPt(center);
    double x = 0.0, y = 0.0;
    if (ring == nullptr || !MIF_LabelPt(ring->Data(), ring->Size(), x, y)) x = y = 0.0;
    return MIFPt(x, y);
}

// Writes TAB "Center X Y" line end.
TFgnFmtErr PrintCenter(std::ostream& os, const MIFPt& label) {
    os << "\tCenter ";
    TFgnFmtErr err = label.Print(os);
    if (err != FgnErrNone) return err;
    os << '\n';
    return os.fail() ? FgnErrFailed : FgnErrNone;
}

// The style lines and the Center line that end every region.
TFgnFmtErr PrintRegionEnd(std::ostream& os, const MIFStylePly& style, const MIFPt& label) {
    TFgnFmtErr err = style.Print(os);
    if (err != FgnErrNone && err != FgnErrNoStyle) return err;
    if (os.fail()) return FgnErrFailed;
    return PrintCenter(os, label);
}

} // namespace

void MIF_TrimPoints(CFgnEntity* entity) noexcept {
    auto trimAll = [](const std::list<const CFgnGeom*>* geoms) {
        if (geoms == nullptr) return;
        for (const CFgnGeom* geom : *geoms)
            if (auto* run = dynamic_cast<const MIFGeomPts*>(geom))
                const_cast<MIFGeomPts*>(run)->Run().Trim();
    };
    TFgnFmtErr err = FgnErrNone;
    if (auto* pline = dynamic_cast<MIFPline*>(entity))
        pline->Run().Trim();
    else if (auto* ply = dynamic_cast<MIFPly*>(entity))
        ply->Run().Trim();
    else if (auto* cpline = dynamic_cast<MIFCPline*>(entity))
        trimAll(cpline->GetGeometry(err));
    else if (auto* cply = dynamic_cast<MIFCPly*>(entity))
        trimAll(cply->GetGeometry(err));
}

// ---- MIFPly ---------------------------------------------------------------

MIFPly::MIFPly(const mif_region_t* region, const char* key, MIFReadIni* ini)
    : MIFRunEntity(FgnTrue, region != nullptr ? region->brush : nullptr,
                   region != nullptr ? region->pen : nullptr, ini),
      m_dRadius(0.0) {
    SetKey(key, "0");
    if (region != nullptr && region->polys != nullptr) m_Pts.Append(region->polys[0]);
    m_LabelPt = LabelPt(region != nullptr ? region->center : nullptr, &m_Pts);
}

MIFPly::MIFPly(const mif_rect_t* rect, const char* key, MIFReadIni* ini)
    : MIFRunEntity(FgnTrue, rect != nullptr ? rect->brush : nullptr,
                   rect != nullptr ? rect->pen : nullptr, ini),
      m_dRadius(0.0) {
    SetKey(key, "0");
    const mif_pt_t* p1 = rect != nullptr ? &rect->pt1 : nullptr;
    const mif_pt_t* p2 = rect != nullptr ? &rect->pt2 : nullptr;
    MIF_MakePtL(p1, p2, FgnTrue);
    if (rect != nullptr) m_LabelPt = MIFPt((p1->x + p2->x) / 2, (p1->y + p2->y) / 2);
}

MIFPly::MIFPly(const mif_rrect_t* rrect, const char* key, MIFReadIni* ini)
    : MIFRunEntity(FgnTrue, rrect != nullptr ? rrect->brush : nullptr,
                   rrect != nullptr ? rrect->pen : nullptr, ini),
      m_dRadius(rrect != nullptr ? rrect->radius / 2 : 0.0) {
    SetKey(key, "0");
    const mif_pt_t* p1 = rrect != nullptr ? &rrect->pt1 : nullptr;
    const mif_pt_t* p2 = rrect != nullptr ? &rrect->pt2 : nullptr;
    MIF_MakePtL(p1, p2, FgnFalse);
    if (rrect != nullptr) m_LabelPt = MIFPt((p1->x + p2->x) / 2, (p1->y + p2->y) / 2);
}

MIFPly::MIFPly(double labelX, double labelY, double radius, const MIFStylePly* style,
               const char* key, const char* layer)
    : MIFRunEntity(FgnFalse, style), m_LabelPt(labelX, labelY), m_dRadius(radius) {
    SetKey(key, layer);
}

MIFPly::~MIFPly() {}

void MIFPly::MIF_MakePtL(const mif_pt_t* p1, const mif_pt_t* p2, TFgnBool close) {
    const mif_pt_t origin = {0.0, 0.0};
    if (p1 == nullptr) p1 = &origin;
    if (p2 == nullptr) p2 = &origin;
    m_Pts.Push(p1->x, p1->y);
    m_Pts.Push(p1->x, p2->y);
    m_Pts.Push(p2->x, p2->y);
    m_Pts.Push(p2->x, p1->y);
    if (close != FgnFalse) m_Pts.Push(p1->x, p1->y);
}

const CFgnPt* MIFPly::GetLabelPt(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_LabelPt;
}

double MIFPly::GetRadius(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_dRadius;
}

TFgnFmtErr MIFPly::PrintEnd(std::ostream& os) const {
    return PrintRegionEnd(os, m_Style, m_LabelPt);
}

// ---- MIFCPly --------------------------------------------------------------

MIFCPly::MIFCPly(const mif_region_t* region, const char* key, MIFReadIni* ini)
    : MIFCompound(FgnTrue, FgnFalse, region != nullptr ? region->brush : nullptr,
                  region != nullptr ? region->pen : nullptr, ini) {
    SetKey(key, "0");
    if (region != nullptr) MIF_MakeGeomList(m_Geom.items, region->polys);
    const MIFPtRun* first = nullptr;
    if (!m_Geom.items.empty()) first = &static_cast<const MIFGeomPts*>(m_Geom.items.front())->Run();
    m_LabelPt = LabelPt(region != nullptr ? region->center : nullptr, first);
}

MIFCPly::MIFCPly(double labelX, double labelY, const MIFStylePly* style, const char* key,
                 const char* layer, TFgnBool contiguous)
    : MIFCompound(FgnFalse, contiguous, style), m_LabelPt(labelX, labelY) {
    SetKey(key, layer);
}

MIFCPly::~MIFCPly() {}

// FgnErrNotImplemented, not the compound polyline's FgnErr3DNotSupported: the
// two answers differ on purpose, as hosts have always seen them.
TFgnFmtErr MIFCPly::AddArcGeom(double, double, double, double, double, double, double, TFgnBool) {
    return m_bReadOnly == FgnTrue ? FgnErrReadOnly : FgnErrNotImplemented;
}

const CFgnPt* MIFCPly::GetLabelPt(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_LabelPt;
}

TFgnFmtErr MIFCPly::PrintEnd(std::ostream& os) const {
    return PrintRegionEnd(os, m_Style, m_LabelPt);
}
