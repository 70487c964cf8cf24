// Internal header: the elements of compound polylines and regions, and the
// routines that build and free point and geometry lists.
//
// Entities keep their points in MIFPtRun and their elements in MIFGeomList,
// which free what they own. A bare point list (an arc's discretization) owns
// its points; its owner frees them with MIF_FreePtList before the list goes.
#ifndef MIFDRIVER_MODEL_GEOMETRY_H
#define MIFDRIVER_MODEL_GEOMETRY_H

#include "mifdriver/fgn_geometry.h"
#include "model/point.h"
#include "parser/records.h"

#include <list>

// A run of points. Built from a parse record it is read-only; built empty
// (for the writer's AddPtGeom) the host fills it through AddPt.
class MIFGeomPts : public CFgnGeomPts {
  public:
    // Empty and writable.
    MIFGeomPts();
    // The record's points; read-only. A null record or array gives an empty
    // element. May throw std::bad_alloc.
    explicit MIFGeomPts(const mif_pl_t* pl);
    // Copies the flag and every point. May throw std::bad_alloc.
    MIFGeomPts(const MIFGeomPts& other) = default;
    MIFGeomPts& operator=(const MIFGeomPts& other) = default;
    ~MIFGeomPts() override;

    // FgnErrReadOnly when read-only, else FgnErr3DNotSupported; nothing is added.
    TFgnFmtErr AddPt(double x, double y, double z) override;
    // Appends (x, y); FgnErrReadOnly when read-only, FgnErrFailed when out of memory.
    TFgnFmtErr AddPt(double x, double y) override;
    // The points as a list, FgnErrNone; valid while the element lives. Null
    // with FgnErrFailed when memory runs out building it.
    const std::list<const CFgnPt*>* GetPts(TFgnFmtErr& err) const override;

    // The points themselves.
    const MIFPtRun& Run() const noexcept { return m_Pts; }
    MIFPtRun& Run() noexcept { return m_Pts; }

  private:
    MIFPtRun m_Pts;
};

// An elliptical arc kept by its definition; the discretization of the arc
// entities turns it into points. The values are stored as given.
class MIFGeomArc : public CFgnGeomArc {
  public:
    // Angles in degrees; counterClockwise FgnTrue runs from start to end with
    // increasing angle, any other value with decreasing angle.
    MIFGeomArc(double cx, double cy, double startAngle, double endAngle, double radiusX,
               double radiusY, TFgnBool counterClockwise);
    MIFGeomArc(const MIFGeomArc&) = default;
    MIFGeomArc& operator=(const MIFGeomArc&) = default;
    ~MIFGeomArc() override;

    // The embedded centre, FgnErrNone.
    const CFgnPt* GetCenterPt(TFgnFmtErr& err) const override;
    // The stored values; FgnErrNone.
    TFgnFmtErr GetDefinition(double& startAngle, double& endAngle, double& radiusX, double& radiusY,
                             TFgnBool& counterClockwise) override;

  private:
    double m_dStartAngle;
    double m_dEndAngle;
    double m_dRadiusX;
    double m_dRadiusY;
    MIFPt m_Center;
    TFgnBool m_bCounterClockwise;
};

// Appends pt, whose ownership passes to the list. Never throws: when no list
// node can be had, pt is destroyed and false returned; a null pt gives false.
bool MIF_AppendPt(std::list<const CFgnPt*>& pts, const CFgnPt* pt);
// Appends a new MIFPt(x, y). Never throws: false (nothing added) when out of memory.
bool MIF_AppendPt(std::list<const CFgnPt*>& pts, double x, double y);
// Appends one new read-only MIFGeomPts per entry of the null-terminated array
// pls (a polyline's sects or a region's polys). A null array appends nothing.
// On std::bad_alloc the elements appended so far stay in the list.
void MIF_MakeGeomList(std::list<const CFgnGeom*>& geoms, mif_pl_t* const* pls);
// The elements of a compound entity, owned: they go with the list.
class MIFGeomList {
  public:
    MIFGeomList() = default;
    MIFGeomList(const MIFGeomList&) = delete;
    MIFGeomList& operator=(const MIFGeomList&) = delete;
    ~MIFGeomList();

    std::list<const CFgnGeom*> items;
};

// Destroys every point from first to last and nulls its entry; the list keeps
// its (null) entries and is destroyed by its owner. Null entries are skipped.
void MIF_FreePtList(std::list<const CFgnPt*>& pts);
// The same for geometry elements.
void MIF_FreeGeomList(std::list<const CFgnGeom*>& geoms);

// Appends a new arc element (the compound entities' AddArcGeom); FgnErrFailed
// when memory runs out. Never throws.
TFgnFmtErr MIF_AppendArcGeom(std::list<const CFgnGeom*>& geoms, double cx, double cy,
                             double startAngle, double endAngle, double radiusX, double radiusY,
                             TFgnBool counterClockwise);
// Appends a new, empty and writable run of points (the compound entities'
// AddPtGeom) and returns it, owned by the list; null with FgnErrFailed when
// memory runs out. Never throws.
CFgnGeomPts* MIF_AppendPtsGeom(std::list<const CFgnGeom*>& geoms, TFgnFmtErr& err);

#endif
