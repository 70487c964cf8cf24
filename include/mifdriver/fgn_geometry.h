// Coordinate points and the geometry elements of compound polylines and regions.
//
// The order of the virtual operations in each class is part of the contract
// with the host: do not reorder, insert or remove any of them.
#ifndef MIFDRIVER_FGN_GEOMETRY_H
#define MIFDRIVER_FGN_GEOMETRY_H

#include "mifdriver/export.h"
#include "mifdriver/fgn_error.h"
#include "mifdriver/fgn_types.h"

#include <list>

// A coordinate point.
class MIFDRIVER_API CFgnPt {
  public:
    CFgnPt() = default;
    CFgnPt(const CFgnPt&) = default;
    CFgnPt& operator=(const CFgnPt&) = default;
    virtual ~CFgnPt();

    // Not overridden by the driver: null with FgnErrNotImplemented.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;
    // X coordinate.
    virtual double GetX(TFgnFmtErr& err) const = 0;
    // Y coordinate.
    virtual double GetY(TFgnFmtErr& err) const = 0;
    // Z coordinate; the driver's points are two-dimensional and answer 0.
    virtual double GetZ(TFgnFmtErr& err) const = 0;
};

// An element of a compound polyline or region: an arc or a run of points.
class MIFDRIVER_API CFgnGeom {
  public:
    // The concrete class sets m_bReadOnly; it starts FgnFalse only so it is never read unset.
    CFgnGeom() : m_bReadOnly(FgnFalse) {}
    // Copies the read-only flag.
    CFgnGeom(const CFgnGeom& other) : m_bReadOnly(other.m_bReadOnly) {}
    // Copies the read-only flag.
    CFgnGeom& operator=(const CFgnGeom& other) {
        m_bReadOnly = other.m_bReadOnly;
        return *this;
    }
    virtual ~CFgnGeom();

    // Not overridden by the driver: null with FgnErrNotImplemented.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;
    // FgnGeomArc or FgnGeomPts, answered by the element interface itself.
    virtual TFgnGeomType GetType(TFgnFmtErr& err) = 0;
    // Always FgnAreaUndefined with FgnErrNone.
    virtual TFgnAreaType GetAreaType(TFgnFmtErr& err);
    // Refused: always FgnErrNotImplemented, nothing changes.
    virtual TFgnFmtErr SetAreaType(TFgnAreaType areaType);

  protected:
    TFgnBool m_bReadOnly; // FgnTrue when built from parsed data: additions are refused
};

// An arc element.
class MIFDRIVER_API CFgnGeomArc : public CFgnGeom {
  public:
    CFgnGeomArc() = default;
    CFgnGeomArc(const CFgnGeomArc&) = default;
    CFgnGeomArc& operator=(const CFgnGeomArc&) = default;
    ~CFgnGeomArc() override;

    // FgnGeomArc with FgnErrNone.
    TFgnGeomType GetType(TFgnFmtErr& err) override;
    // Centre point, owned by the element.
    virtual const CFgnPt* GetCenterPt(TFgnFmtErr& err) const = 0;
    // Angles in degrees, radii along X and Y, and the direction.
    virtual TFgnFmtErr GetDefinition(double& startAngle, double& endAngle, double& radiusX,
                                     double& radiusY, TFgnBool& counterClockwise) = 0;
};

// A run of points.
class MIFDRIVER_API CFgnGeomPts : public CFgnGeom {
  public:
    CFgnGeomPts() = default;
    CFgnGeomPts(const CFgnGeomPts&) = default;
    CFgnGeomPts& operator=(const CFgnGeomPts&) = default;
    ~CFgnGeomPts() override;

    // FgnGeomPts with FgnErrNone.
    TFgnGeomType GetType(TFgnFmtErr& err) override;
    // Z variant (comes first): FgnErrReadOnly or FgnErr3DNotSupported in this driver.
    virtual TFgnFmtErr AddPt(double x, double y, double z) = 0;
    // Appends a point; FgnErrReadOnly on a read-only element.
    virtual TFgnFmtErr AddPt(double x, double y) = 0;
    // The points, owned by the element; valid while it lives, changed by AddPt.
    virtual const std::list<const CFgnPt*>* GetPts(TFgnFmtErr& err) const = 0;
};

#endif
