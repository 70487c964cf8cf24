// Internal header: the arc entity and the arc discretization.
//
// MIF keeps an arc by its bounding rectangle and two angles in degrees; the
// entity keeps its centre and two radii and converts on reading and printing.
// The discretization turns an arc definition into points at a fixed angular
// step; compound polylines and regions print their arc elements with it.
#ifndef MIFDRIVER_MODEL_ARCS_H
#define MIFDRIVER_MODEL_ARCS_H

#include "mifdriver/fgn_entity.h"
#include "model/point.h"
#include "model/settings.h"
#include "model/simple_entities.h"
#include "model/styles.h"
#include "parser/records.h"

#include <cmath>
#include <list>
#include <memory>
#include <ostream>

// Frees a point list that DiscretizeArc made: its points, then the list.
struct MIFPtListDeleter {
    void operator()(std::list<const CFgnPt*>* pts) const noexcept;
};
// A point list owned by its holder, points included.
using MIFOwnedPtList = std::unique_ptr<std::list<const CFgnPt*>, MIFPtListDeleter>;

// The step that replaces an angle step that is not a positive finite number.
constexpr double MIF_ARC_DEFAULT_STEP = 5.0;
// Most points DiscretizeArc makes before the end point: a smaller step is
// widened to the sweep divided by this (0.01 degree over a full turn).
constexpr long MIF_ARC_MAX_STEPS = 36000;

// (x, y) = the point of the ellipse at angle degrees:
// (centerX + radiusX cos t, centerY + radiusY sin t) with t in radians.
void ArcPoint(double centerX, double centerY, double angle, double radiusX, double radiusY,
              double& x, double& y) noexcept;

// The arc as points, owned by the caller. Counter-clockwise (FgnTrue): from
// startAngle upward by angleStep while below endAngle (endAngle + 360 when it
// is below startAngle); otherwise from startAngle (+ 360 when below
// endAngle) downward while above endAngle; then the end point. The running
// angle advances by repeated addition. A step that is not a positive finite
// number counts as MIF_ARC_DEFAULT_STEP; at most MIF_ARC_MAX_STEPS points
// come before the end point; a non-finite angle gives the end point alone.
// Null when out of memory.
MIFOwnedPtList DiscretizeArc(double cx, double cy, double startAngle, double endAngle,
                             double radiusX, double radiusY, TFgnBool counterClockwise,
                             double angleStep) noexcept;

// The same points, each handed to emit(x, y) in order; emit returns false to
// stop (then so does this, with false).
template <class Emit>
bool ForEachArcPoint(double cx, double cy, double startAngle, double endAngle, double radiusX,
                     double radiusY, bool counterClockwise, double angleStep, Emit&& emit) {
    if (!(angleStep > 0.0) || !std::isfinite(angleStep)) angleStep = MIF_ARC_DEFAULT_STEP;
    double x = 0.0, y = 0.0;
    if (std::isfinite(startAngle) && std::isfinite(endAngle)) {
        const bool up = counterClockwise;
        if (up && startAngle > endAngle) endAngle += 360;
        if (!up && startAngle < endAngle) startAngle += 360;
        // Bound the count: a tiny step is widened so that the sweep takes at
        // most MIF_ARC_MAX_STEPS points before the end point.
        const double sweep = up ? endAngle - startAngle : startAngle - endAngle;
        if (sweep / angleStep > static_cast<double>(MIF_ARC_MAX_STEPS))
            angleStep = sweep / static_cast<double>(MIF_ARC_MAX_STEPS);
        const double step = up ? angleStep : -angleStep;

        double a = startAngle;
        for (long n = 0; n < MIF_ARC_MAX_STEPS && (up ? a < endAngle : a > endAngle); ++n) {
            ArcPoint(cx, cy, a, radiusX, radiusY, x, y);
            if (!emit(x, y)) return false;
            const double next = a + step;
            if (next == a) break; // the step is lost against the angle's magnitude
            a = next;
        }
    }
    ArcPoint(cx, cy, endAngle, radiusX, radiusY, x, y);
    return emit(x, y);
}

// The centre and radii of the ellipse inside the box with corners p1 and p2,
// as the reader takes an arc or ellipse: a near-circle becomes an exact circle.
void ArcBox(const mif_pt_t& p1, const mif_pt_t& p2, double& cx, double& cy, double& radiusX,
            double& radiusY) noexcept;

// An elliptical arc with a pen; an Ellipse object becomes the arc from 0 to 360.
class MIFArc : public MIFEntity<CFgnArc> {
  public:
    // Reader: centre and radii from the record's corners (InitArc), the
    // record's angles, pen from arc->pen; read-only, layer "0". A null record
    // gives the arc of radius 0 at (0, 0) from 0 to 0 with an undefined pen.
    MIFArc(const mif_arc_t* arc, const char* key, MIFReadIni* ini);
    // Reader: the full arc from 0 to 360 in the ellipse's box; its brush is not used.
    MIFArc(const mif_ellipse_t* ellipse, const char* key, MIFReadIni* ini);
    // Writer: the values as given, a copy of style (null: undefined).
    MIFArc(double cx, double cy, double startAngle, double endAngle, double radiusX, double radiusY,
           const MIFStyleLine* style, const char* key, const char* layer);
    ~MIFArc() override;

    // The centre, FgnErrNone.
    const CFgnPt* GetCenterPt(TFgnFmtErr& err) const override;
    // The stored angles and radii; counterClockwise is always FgnTrue; FgnErrNone.
    TFgnFmtErr GetDefinition(double& startAngle, double& endAngle, double& radiusX, double& radiusY,
                             TFgnBool& counterClockwise) override;
    // The pen, FgnErrNone.
    const CFgnStyleLine* GetStyle(TFgnFmtErr& err) const override;

    // "Arc X1 Y1 X2 Y2 A1 A2" (the bounding rectangle and the angles) line
    // end, then the Pen line. Every pen result is returned, FgnErrNoStyle included.
    TFgnFmtErr Print(std::ostream& os) const;

  protected:
    // Radii = half the width and height of the box p1-p2, made equal (their
    // mean) when their ratio is within 0.0001 of 1; centre = the box's middle.
    // A null corner counts as (0, 0).
    void InitArc(const mif_pt_t* p1, const mif_pt_t* p2);

  private:
    double m_dStartAngle;
    double m_dEndAngle;
    double m_dRadiusX;
    double m_dRadiusY;
    MIFPt m_Center;
    MIFStyleLine m_Style;
};

#endif
