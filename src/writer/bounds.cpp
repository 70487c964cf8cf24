// The Bounds of a written .MIF: the running minimum and maximum over every
// point the entities hold, where arcs count with the true extent of their
// elliptical sweep.
//
// An arc's extent is that of its two end points, widened to the ellipse's
// own extreme in each of the four axis directions (0, 90, 180 and 270
// degrees) that the sweep passes. Whether a sweep passes a direction is
// decided on angles normalised to [0, 2 pi): with lo the angle where the
// sweep starts going counter-clockwise, the direction is passed when its
// distance from lo, going counter-clockwise, is at most the sweep. A
// clockwise arc from s to e covers what the counter-clockwise arc from e to
// s covers, so it simply swaps its ends.
#include "writer/bounds.h"

#include "mifdriver/mif_writer.h"
#include "model/arcs.h"
#include "model/collection.h"
#include "model/multipoint.h"
#include "model/polylines.h"
#include "model/regions.h"
#include "model/text_style.h"

#include <cmath>

namespace {

const double kDegToRad = 0.017453292519943295;
const double kHalfPi = 1.5707963267948966;
const double kTwoPi = 6.283185307179586;
// A sweep below this (radians) is the full ellipse.
const double kZeroSweep = 0.00001;
// Beyond this many turns the normalisation starts with fmod: repeated
// subtraction would take unbounded time on a huge angle.
const double kLoopTurns = 1024.0;

double Coordinate(double (CFgnPt::*get)(TFgnFmtErr&) const, const CFgnPt* pt) noexcept {
    TFgnFmtErr err = FgnErrNone;
    return (pt->*get)(err);
}

// The character size of a text's style: the driver's own style keeps it
// apart; another one reports it through its definition.
double TextSize(const CFgnStyleText* style) noexcept {
    if (style == nullptr) return 0;
    if (auto* own = dynamic_cast<const MIFStyleText*>(style)) return own->GetSize();
    double size = 0, angle = 0, spacing = 0;
    long fore = 0, back = 0;
    TFgnBool bold = FgnFalse, italic = FgnFalse, underline = FgnFalse;
    TFgnJustification justification = FgnJustLeft;
    if (const_cast<CFgnStyleText*>(style)->GetDefinition(
            size, fore, back, bold, italic, underline, justification, angle, spacing) != FgnErrNone)
        return 0;
    return size;
}

// Takes one point into the bounds; the first point (first == 1) starts them.
void Extend(double x, double y, int& first, double& minX, double& maxX, double& minY,
            double& maxY) noexcept {
    if (first == 1) {
        minX = maxX = x;
        minY = maxY = y;
        first = 0;
        return;
    }
    if (x < minX) minX = x;
    if (y < minY) minY = y;
    if (x > maxX) maxX = x;
    if (y > maxY) maxY = y;
}

// Takes a run of points into the bounds as MW_UpdBndPt takes each point.
void TakeRun(const MIFPtRun& run, int& first, double& minX, double& maxX, double& minY,
             double& maxY) noexcept {
    for (size_t i = 0; i < run.Size(); ++i)
        Extend(run.Data()[i].x, run.Data()[i].y, first, minX, maxX, minY, maxY);
}

} // namespace

double NormAngle(double angle) noexcept {
    if (!std::isfinite(angle)) return angle;
    if (std::fabs(angle) > kLoopTurns * kTwoPi) angle = std::fmod(angle, kTwoPi);
    while (angle >= kTwoPi) angle -= kTwoPi;
    while (angle < 0) angle += kTwoPi;
    return angle;
}

bool ArcCovers(double startRad, double endRad, TFgnBool counterClockwise,
               double probeRad) noexcept {
    const bool ccw = counterClockwise == FgnTrue;
    const double lo = ccw ? startRad : endRad;
    const double hi = ccw ? endRad : startRad;
    const double sweep = NormAngle(hi - lo);
    if (sweep < kZeroSweep) return true;
    return NormAngle(probeRad - lo) <= sweep;
}

void ArcExtent(const CFgnPt* center, double startAngle, double endAngle, double radiusX,
               double radiusY, TFgnBool counterClockwise, MIFPt& minPt, MIFPt& maxPt) noexcept {
    const double cx = center != nullptr ? Coordinate(&CFgnPt::GetX, center) : 0;
    const double cy = center != nullptr ? Coordinate(&CFgnPt::GetY, center) : 0;
    const double s = startAngle * kDegToRad;
    const double e = endAngle * kDegToRad;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ArcPoint(cx, cy, startAngle, radiusX, radiusY, x1, y1);
    ArcPoint(cx, cy, endAngle, radiusX, radiusY, x2, y2);

    auto covers = [&](int quarter) { return ArcCovers(s, e, counterClockwise, quarter * kHalfPi); };
    minPt.SetX(covers(2) ? cx - radiusX : std::fmin(x1, x2));
    minPt.SetY(covers(3) ? cy - radiusY : std::fmin(y1, y2));
    maxPt.SetX(covers(0) ? cx + radiusX : std::fmax(x1, x2));
    maxPt.SetY(covers(1) ? cy + radiusY : std::fmax(y1, y2));
}

// ---- the writer's walk ---------------------------------------------------------

void MIFWriter::MW_UpdBnd(const std::list<CFgnEntity*>* entities) {
    m_bFirstPt = 1;
    if (entities == nullptr) return;
    // The writer's own entities are read from their points, not through the
    // interface's lists, which would be built for the purpose.
    auto takeRun = [this](const MIFPtRun& run) {
        TakeRun(run, m_bFirstPt, m_dMinX, m_dMaxX, m_dMinY, m_dMaxY);
    };
    for (CFgnEntity* entity : *entities) {
        if (entity == nullptr) continue;
        TFgnFmtErr err = FgnErrNone;
        switch (entity->GetType(err)) {
        case FgnEntityPnt:
            if (auto* pnt = dynamic_cast<CFgnPnt*>(entity)) MW_UpdBndPt(pnt->GetPt(err));
            break;
        case FgnEntityLine:
            if (auto* line = dynamic_cast<CFgnLine*>(entity)) {
                MW_UpdBndPt(line->GetStartPt(err));
                MW_UpdBndPt(line->GetEndPt(err));
            }
            break;
        case FgnEntityPline:
            if (auto* own = dynamic_cast<MIFPline*>(entity))
                takeRun(own->Run());
            else if (auto* pline = dynamic_cast<CFgnPline*>(entity))
                MW_UpdBndPts(pline->GetPts(err));
            break;
        case FgnEntityPly:
            if (auto* own = dynamic_cast<MIFPly*>(entity))
                takeRun(own->Run());
            else if (auto* ply = dynamic_cast<CFgnPly*>(entity))
                MW_UpdBndPts(ply->GetPts(err));
            break;
        case FgnEntityCPline:
            if (auto* cpline = dynamic_cast<CFgnCPline*>(entity))
                MW_UpdBndGeom(cpline->GetGeometry(err));
            break;
        case FgnEntityCPly:
            if (auto* cply = dynamic_cast<CFgnCPly*>(entity)) MW_UpdBndGeom(cply->GetGeometry(err));
            break;
        case FgnEntityText:
            if (auto* text = dynamic_cast<CFgnText*>(entity)) {
                const CFgnPt* anchor = text->GetPt(err);
                if (anchor == nullptr) break;
                MW_UpdBndPt(anchor);
                const MIFPt top(Coordinate(&CFgnPt::GetX, anchor),
                                Coordinate(&CFgnPt::GetY, anchor) + TextSize(text->GetStyle(err)));
                MW_UpdBndPt(&top);
            }
            break;
        case FgnEntityMText:
            if (auto* mtext = dynamic_cast<CFgnMText*>(entity)) {
                MW_UpdBndPt(mtext->GetMinPt(err));
                MW_UpdBndPt(mtext->GetMaxPt(err));
            }
            break;
        case FgnEntityArc:
            if (auto* arc = dynamic_cast<CFgnArc*>(entity)) {
                double start = 0, end = 0, rx = 0, ry = 0;
                TFgnBool ccw = FgnTrue;
                if (arc->GetDefinition(start, end, rx, ry, ccw) != FgnErrNone) break;
                MIFPt lowerLeft, upperRight;
                ArcExtent(arc->GetCenterPt(err), start, end, rx, ry, ccw, lowerLeft, upperRight);
                MW_UpdBndPt(&lowerLeft);
                MW_UpdBndPt(&upperRight);
            }
            break;
        case FgnEntityBlkInst:
            if (auto* inst = dynamic_cast<CFgnBlkInst*>(entity)) MW_UpdBndPt(inst->GetPt(err));
            break;
        // Only the extended mode holds these: the contract's writer has no multipoints.
        case FgnEntityMPnt:
            if (auto* own = dynamic_cast<MIFMPnt*>(entity)) takeRun(own->Run());
            break;
        case FgnEntityUnknown:
            if (auto* collection = dynamic_cast<MIFCollection*>(entity))
                for (const mifdriver::Part& part : collection->GetGeometry().parts())
                    for (const mifdriver::Point& p : part) {
                        const MIFPt pt(p.x, p.y);
                        MW_UpdBndPt(&pt);
                    }
            break;
        default:
            break;
        }
    }
}

void MIFWriter::MW_UpdBndGeom(const std::list<const CFgnGeom*>* geoms) {
    if (geoms == nullptr) return;
    for (const CFgnGeom* geom : *geoms) {
        if (geom == nullptr) continue;
        // The element interfaces' getters are not const; asking them changes nothing.
        auto* element = const_cast<CFgnGeom*>(geom);
        TFgnFmtErr err = FgnErrNone;
        if (element->GetType(err) == FgnGeomPts) {
            if (auto* own = dynamic_cast<const MIFGeomPts*>(geom)) {
                TakeRun(own->Run(), m_bFirstPt, m_dMinX, m_dMaxX, m_dMinY, m_dMaxY);
            } else if (auto* run = dynamic_cast<const CFgnGeomPts*>(geom)) {
                MW_UpdBndPts(run->GetPts(err));
            }
            continue;
        }
        auto* arc = dynamic_cast<CFgnGeomArc*>(element);
        if (arc == nullptr) continue;
        double start = 0, end = 0, rx = 0, ry = 0;
        TFgnBool ccw = FgnTrue;
        if (arc->GetDefinition(start, end, rx, ry, ccw) != FgnErrNone) continue;
        MIFPt lowerLeft, upperRight;
        ArcExtent(arc->GetCenterPt(err), start, end, rx, ry, ccw, lowerLeft, upperRight);
        MW_UpdBndPt(&lowerLeft);
        MW_UpdBndPt(&upperRight);
    }
}

void MIFWriter::MW_UpdBndPts(const std::list<const CFgnPt*>* pts) {
    if (pts == nullptr) return;
    for (const CFgnPt* pt : *pts) MW_UpdBndPt(pt);
}

void MIFWriter::MW_UpdBndPt(const CFgnPt* pt) {
    if (pt == nullptr) return;
    const double x = Coordinate(&CFgnPt::GetX, pt);
    const double y = Coordinate(&CFgnPt::GetY, pt);
    Extend(x, y, m_bFirstPt, m_dMinX, m_dMaxX, m_dMinY, m_dMaxY);
}
