/*
 * Turns MIF arc and ellipse records, given by a bounding box and two angles in degrees, into an
 * arc entity that keeps a centre and two radii, and turns arc definitions into point lists. ArcBox
 * derives the centre and radii from the box, and InitArc applies it for the reader constructors.
 * Print converts the centre and radii back to a box when writing. DiscretizeArc collects the
 * points from ForEachArcPoint into a list whose deleter frees the points through MIF_FreePtList
 * before freeing the list.
 */
#include "model/arcs.h"

#include "model/geometry.h"

#include <cmath>
#include <new>

namespace {

// Degrees to radians, π / 180.
const double kDegToRad = 0.017453292519943295;

} // namespace

void MIFPtListDeleter::operator()(std::list<const CFgnPt*>* pts) const noexcept {
    if (pts == nullptr) return;
    MIF_FreePtList(*pts);
    delete pts;
}

void ArcPoint(double centerX, double centerY, double angle, double radiusX, double radiusY,
              double& x, double& y) noexcept {
    // E.g. centre (0, 0), radii 2 and 1, angle 90 gives x ≈ 0 and y = 1.
    const double t = angle * kDegToRad;
    x = centerX + radiusX * std::cos(t);
    y = centerY + radiusY * std::sin(t);
}

MIFOwnedPtList DiscretizeArc(double cx, double cy, double startAngle, double endAngle,
                             double radiusX, double radiusY, TFgnBool counterClockwise,
                             double angleStep) noexcept {
    // Allocates without throwing; a null list is handed back as the out-of-memory result.
    MIFOwnedPtList pts(new (std::nothrow) std::list<const CFgnPt*>);
    if (!pts) return pts;
    bool ok =
        ForEachArcPoint(cx, cy, startAngle, endAngle, radiusX, radiusY, counterClockwise == FgnTrue,
                        angleStep, [&](double x, double y) { return MIF_AppendPt(*pts, x, y); });
    // Returning null destroys pts, so the deleter frees every point appended before the failure.
    if (!ok) return nullptr;
    return pts;
}

void ArcBox(const mif_pt_t& p1, const mif_pt_t& p2, double& cx, double& cy, double& radiusX,
            double& radiusY) noexcept {
    // E.g. corners (0, 0) and (4, 2) give radii 2 and 1 and centre (2, 1); the order of the
    // corners does not matter.
    radiusX = std::fabs(p1.x - p2.x) / 2;
    radiusY = std::fabs(p1.y - p2.y) / 2;
    // A near-circle becomes an exact circle. A zero radius Y never qualifies
    // (the ratio would be infinite or undefined).
    if (radiusY != 0.0 && std::fabs(1 - radiusX / radiusY) < 0.0001) {
        // E.g. radii 1.00005 and 1 differ from a ratio of 1 by 0.00005, so both become 1.000025.
        const double mean = (radiusX + radiusY) / 2;
        radiusX = mean;
        radiusY = mean;
    }
    cx = (p1.x + p2.x) / 2;
    cy = (p1.y + p2.y) / 2;
}

// ---- MIFArc ---------------------------------------------------------------

MIFArc::MIFArc(const mif_arc_t* arc, const char* key, MIFReadIni* ini)
    : MIFEntity(FgnTrue), m_dStartAngle(arc != nullptr ? arc->start_angle : 0.0),
      m_dEndAngle(arc != nullptr ? arc->end_angle : 0.0), m_dRadiusX(0.0), m_dRadiusY(0.0),
      m_Center(), m_Style(arc != nullptr ? arc->pen : nullptr, ini) {
    // A null record uses (0, 0) for both corners, which gives zero radii at the origin.
    InitArc(arc != nullptr ? &arc->pt1 : nullptr, arc != nullptr ? &arc->pt2 : nullptr);
    SetKey(key, "0");
}

MIFArc::MIFArc(const mif_ellipse_t* ellipse, const char* key, MIFReadIni* ini)
    : MIFEntity(FgnTrue), m_dStartAngle(0.0), m_dEndAngle(360.0), m_dRadiusX(0.0), m_dRadiusY(0.0),
      m_Center(), m_Style(ellipse != nullptr ? ellipse->pen : nullptr, ini) {
    InitArc(ellipse != nullptr ? &ellipse->pt1 : nullptr,
            ellipse != nullptr ? &ellipse->pt2 : nullptr);
    SetKey(key, "0");
}

// The writer's values are kept as given; no near-circle rounding is applied.
MIFArc::MIFArc(double cx, double cy, double startAngle, double endAngle, double radiusX,
               double radiusY, const MIFStyleLine* style, const char* key, const char* layer)
    : MIFEntity(FgnFalse), m_dStartAngle(startAngle), m_dEndAngle(endAngle), m_dRadiusX(radiusX),
      m_dRadiusY(radiusY), m_Center(cx, cy), m_Style(style) {
    SetKey(key, layer);
}

MIFArc::~MIFArc() {}

void MIFArc::InitArc(const mif_pt_t* p1, const mif_pt_t* p2) {
    const mif_pt_t origin = {0.0, 0.0};
    double cx = 0.0, cy = 0.0;
    ArcBox(p1 != nullptr ? *p1 : origin, p2 != nullptr ? *p2 : origin, cx, cy, m_dRadiusX,
           m_dRadiusY);
    m_Center = MIFPt(cx, cy);
}

const CFgnPt* MIFArc::GetCenterPt(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Center;
}

TFgnFmtErr MIFArc::GetDefinition(double& startAngle, double& endAngle, double& radiusX,
                                 double& radiusY, TFgnBool& counterClockwise) {
    startAngle = m_dStartAngle;
    endAngle = m_dEndAngle;
    radiusX = m_dRadiusX;
    radiusY = m_dRadiusY;
    // Stored arcs carry no direction, so counter-clockwise is always reported.
    counterClockwise = FgnTrue;
    return FgnErrNone;
}

const CFgnStyleLine* MIFArc::GetStyle(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Style;
}

TFgnFmtErr MIFArc::Print(std::ostream& os) const {
    if (os.fail()) return FgnErrFailed;
    try {
        TFgnFmtErr err = FgnErrNone;
        const double cx = m_Center.GetX(err);
        if (err != FgnErrNone) return err;
        const double cy = m_Center.GetY(err);
        if (err != FgnErrNone) return err;
        // Rebuilds the box from centre ± radii, e.g. centre (2, 1) with radii 2 and 1 prints "Arc
        // 0 0 4 2" and then the angles.
        os << "Arc " << cx - m_dRadiusX << ' ' << cy - m_dRadiusY << ' ' << cx + m_dRadiusX << ' '
           << cy + m_dRadiusY << ' ' << m_dStartAngle << ' ' << m_dEndAngle << '\n';
        if (os.fail()) return FgnErrFailed;
        // The pen's result is returned as it is: an arc without pen reports FgnErrNoStyle.
        err = m_Style.Print(os);
        return os.fail() ? FgnErrFailed : err;
    } catch (...) {
        return FgnErrFailed;
    }
}
