// Internal header: the extent of an elliptical arc, for the writer's bounds.
//
// Angles are in degrees, counted from the positive X axis towards the
// positive Y axis. A sweep runs from the start to the end angle with
// increasing angle when counterClockwise is FgnTrue, with decreasing angle
// otherwise; a sweep of (almost) nothing counts as the full ellipse.
#ifndef MIFDRIVER_WRITER_BOUNDS_H
#define MIFDRIVER_WRITER_BOUNDS_H

#include "mifdriver/fgn_types.h"
#include "model/point.h"

// The angle in radians brought into [0, 2 pi); a value that is not finite is
// returned as it is.
double NormAngle(double angle) noexcept;

// Whether the sweep from startRad to endRad (radians) contains probeRad.
bool ArcCovers(double startRad, double endRad, TFgnBool counterClockwise, double probeRad) noexcept;

// minPt and maxPt = the lower-left and upper-right corners of the arc's
// extent: the ellipse's own extreme where the sweep passes it, else the
// nearer end point. A null center counts as (0, 0).
void ArcExtent(const CFgnPt* center, double startAngle, double endAngle, double radiusX,
               double radiusY, TFgnBool counterClockwise, MIFPt& minPt, MIFPt& maxPt) noexcept;

#endif
