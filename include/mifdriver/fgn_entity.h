// Entities: the map objects that cross between host and driver.
//
// Every entity has a key (linking it to its table row), a layer and a type;
// each subclass adds its geometry and style. Points, geometry elements, lists
// and styles that an entity hands out belong to the entity. The order of the
// virtual operations in each class, overloads included, is part of the
// contract with the host: for AddPt and AddClipPt the Z variant comes first,
// for AddArcGeom the variant without Z comes first.
#ifndef MIFDRIVER_FGN_ENTITY_H
#define MIFDRIVER_FGN_ENTITY_H

#include "mifdriver/export.h"
#include "mifdriver/fgn_error.h"
#include "mifdriver/fgn_geometry.h"
#include "mifdriver/fgn_style.h"
#include "mifdriver/fgn_types.h"

#include <list>

class CFgnBlk;

// Base of every entity.
class MIFDRIVER_API CFgnEntity {
  public:
    // The concrete class sets m_bReadOnly; it starts FgnFalse only so it is never read unset.
    CFgnEntity() : m_bReadOnly(FgnFalse) {}
    // Copies the read-only flag.
    CFgnEntity(const CFgnEntity& other) : m_bReadOnly(other.m_bReadOnly) {}
    // Copies the read-only flag.
    CFgnEntity& operator=(const CFgnEntity& other) {
        m_bReadOnly = other.m_bReadOnly;
        return *this;
    }
    virtual ~CFgnEntity();

    // Not overridden by the driver: null with FgnErrNotImplemented.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;
    // The key that links the entity to its table row, owned by the entity.
    virtual const char* GetKey(TFgnFmtErr& err) const = 0;
    // The layer name, owned by the entity.
    virtual const char* GetLayer(TFgnFmtErr& err) const = 0;
    // The entity's kind, answered by each entity interface itself with FgnErrNone.
    virtual TFgnEntityType GetType(TFgnFmtErr& err) = 0;

  protected:
    TFgnBool m_bReadOnly; // FgnTrue when built from parsed data: additions are refused
};

// An object the driver cannot represent otherwise.
class MIFDRIVER_API CFgnUnknown : public CFgnEntity {
  public:
    CFgnUnknown() = default;
    CFgnUnknown(const CFgnUnknown&) = default;
    CFgnUnknown& operator=(const CFgnUnknown&) = default;
    ~CFgnUnknown() override;

    // FgnEntityUnknown with FgnErrNone.
    TFgnEntityType GetType(TFgnFmtErr& err) override;
    // Why the object is unknown, owned by the entity.
    virtual const char* GetExplanation(TFgnFmtErr& err) const = 0;
};

// A point.
class MIFDRIVER_API CFgnPnt : public CFgnEntity {
  public:
    CFgnPnt() = default;
    CFgnPnt(const CFgnPnt&) = default;
    CFgnPnt& operator=(const CFgnPnt&) = default;
    ~CFgnPnt() override;

    // FgnEntityPnt with FgnErrNone.
    TFgnEntityType GetType(TFgnFmtErr& err) override;
    // The position.
    virtual const CFgnPt* GetPt(TFgnFmtErr& err) const = 0;
    // The symbol style.
    virtual const CFgnStylePnt* GetStyle(TFgnFmtErr& err) const = 0;
};

// A multipoint. The driver implements none: its writer refuses AddMPnt, and a
// multipoint met while saving fails the save. Slots 5, 6 and 8 are the host's;
// the driver relies only on GetPts (slot 7).
class MIFDRIVER_API CFgnMPnt : public CFgnEntity {
  public:
    CFgnMPnt() = default;
    CFgnMPnt(const CFgnMPnt&) = default;
    CFgnMPnt& operator=(const CFgnMPnt&) = default;
    ~CFgnMPnt() override;

    // FgnEntityMPnt with FgnErrNone.
    TFgnEntityType GetType(TFgnFmtErr& err) override;
    // Adds a point with Z (host-defined).
    virtual TFgnFmtErr AddPt(double x, double y, double z) = 0;
    // Adds a point (host-defined).
    virtual TFgnFmtErr AddPt(double x, double y) = 0;
    // The points, owned by the entity.
    virtual const std::list<const CFgnPt*>* GetPts(TFgnFmtErr& err) const = 0;
    // The symbol style (host-defined).
    virtual const CFgnStylePnt* GetStyle(TFgnFmtErr& err) const = 0;
};

// A straight line between two points.
class MIFDRIVER_API CFgnLine : public CFgnEntity {
  public:
    CFgnLine() = default;
    CFgnLine(const CFgnLine&) = default;
    CFgnLine& operator=(const CFgnLine&) = default;
    ~CFgnLine() override;

    // FgnEntityLine with FgnErrNone.
    TFgnEntityType GetType(TFgnFmtErr& err) override;
    // The end point.
    virtual const CFgnPt* GetEndPt(TFgnFmtErr& err) const = 0;
    // The start point.
    virtual const CFgnPt* GetStartPt(TFgnFmtErr& err) const = 0;
    // The line style.
    virtual const CFgnStyleLine* GetStyle(TFgnFmtErr& err) const = 0;
};

// A polyline: one run of points.
class MIFDRIVER_API CFgnPline : public CFgnEntity {
  public:
    CFgnPline() = default;
    CFgnPline(const CFgnPline&) = default;
    CFgnPline& operator=(const CFgnPline&) = default;
    ~CFgnPline() override;

    // FgnEntityPline with FgnErrNone.
    TFgnEntityType GetType(TFgnFmtErr& err) override;
    // Z variant (comes first): FgnErrReadOnly or FgnErr3DNotSupported in this driver.
    virtual TFgnFmtErr AddPt(double x, double y, double z) = 0;
    // Appends a point; FgnErrReadOnly on a read-only entity.
    virtual TFgnFmtErr AddPt(double x, double y) = 0;
    // The points, owned by the entity; changed by AddPt.
    virtual const std::list<const CFgnPt*>* GetPts(TFgnFmtErr& err) const = 0;
    // FgnTrue when the polyline is drawn smoothed.
    virtual TFgnBool GetSmoothed(TFgnFmtErr& err) = 0;
    // The line style.
    virtual const CFgnStyleLine* GetStyle(TFgnFmtErr& err) const = 0;
};

// A compound polyline: a sequence of arc and point-run elements.
class MIFDRIVER_API CFgnCPline : public CFgnEntity {
  public:
    CFgnCPline() = default;
    CFgnCPline(const CFgnCPline&) = default;
    CFgnCPline& operator=(const CFgnCPline&) = default;
    ~CFgnCPline() override;

    // FgnEntityCPline with FgnErrNone.
    TFgnEntityType GetType(TFgnFmtErr& err) override;
    // Appends an arc element (angles in degrees); FgnErrReadOnly on a read-only entity.
    virtual TFgnFmtErr AddArcGeom(double centerX, double centerY, double startAngle,
                                  double endAngle, double radiusX, double radiusY,
                                  TFgnBool counterClockwise) = 0;
    // Z variant (comes second): FgnErrReadOnly or FgnErr3DNotSupported in this driver.
    virtual TFgnFmtErr AddArcGeom(double centerX, double centerY, double centerZ, double startAngle,
                                  double endAngle, double radiusX, double radiusY,
                                  TFgnBool counterClockwise) = 0;
    // Appends an empty point run for the host to fill, owned by the entity; null on failure.
    virtual CFgnGeomPts* AddPtGeom(TFgnFmtErr& err) = 0;
    // The elements in order, owned by the entity.
    virtual const std::list<const CFgnGeom*>* GetGeometry(TFgnFmtErr& err) const = 0;
    // The line style.
    virtual const CFgnStyleLine* GetStyle(TFgnFmtErr& err) const = 0;
    // FgnTrue when the elements join end to start.
    virtual TFgnBool IsContiguous(TFgnFmtErr& err) const = 0;
};

// A region: one closed run of points with a label point.
class MIFDRIVER_API CFgnPly : public CFgnEntity {
  public:
    CFgnPly() = default;
    CFgnPly(const CFgnPly&) = default;
    CFgnPly& operator=(const CFgnPly&) = default;
    ~CFgnPly() override;

    // FgnEntityPly with FgnErrNone.
    TFgnEntityType GetType(TFgnFmtErr& err) override;
    // Z variant (comes first): FgnErrReadOnly or FgnErr3DNotSupported in this driver.
    virtual TFgnFmtErr AddPt(double x, double y, double z) = 0;
    // Appends a point; FgnErrReadOnly on a read-only entity.
    virtual TFgnFmtErr AddPt(double x, double y) = 0;
    // The label point.
    virtual const CFgnPt* GetLabelPt(TFgnFmtErr& err) const = 0;
    // The points, owned by the entity; changed by AddPt.
    virtual const std::list<const CFgnPt*>* GetPts(TFgnFmtErr& err) const = 0;
    // The radius.
    virtual double GetRadius(TFgnFmtErr& err) const = 0;
    // The region style.
    virtual const CFgnStylePly* GetStyle(TFgnFmtErr& err) const = 0;
};

// A compound region: a sequence of arc and point-run elements with a label point.
class MIFDRIVER_API CFgnCPly : public CFgnEntity {
  public:
    CFgnCPly() = default;
    CFgnCPly(const CFgnCPly&) = default;
    CFgnCPly& operator=(const CFgnCPly&) = default;
    ~CFgnCPly() override;

    // FgnEntityCPly with FgnErrNone.
    TFgnEntityType GetType(TFgnFmtErr& err) override;
    // Appends an arc element (angles in degrees); FgnErrReadOnly on a read-only entity.
    virtual TFgnFmtErr AddArcGeom(double centerX, double centerY, double startAngle,
                                  double endAngle, double radiusX, double radiusY,
                                  TFgnBool counterClockwise) = 0;
    // Z variant (comes second): FgnErrReadOnly or FgnErrNotImplemented in this driver.
    virtual TFgnFmtErr AddArcGeom(double centerX, double centerY, double centerZ, double startAngle,
                                  double endAngle, double radiusX, double radiusY,
                                  TFgnBool counterClockwise) = 0;
    // Appends an empty point run for the host to fill, owned by the entity; null on failure.
    virtual CFgnGeomPts* AddPtGeom(TFgnFmtErr& err) = 0;
    // The elements in order, owned by the entity.
    virtual const std::list<const CFgnGeom*>* GetGeometry(TFgnFmtErr& err) const = 0;
    // The label point.
    virtual const CFgnPt* GetLabelPt(TFgnFmtErr& err) const = 0;
    // The region style.
    virtual const CFgnStylePly* GetStyle(TFgnFmtErr& err) const = 0;
    // FgnTrue when the elements join end to start.
    virtual TFgnBool IsContiguous(TFgnFmtErr& err) const = 0;
};

// A text at a point.
class MIFDRIVER_API CFgnText : public CFgnEntity {
  public:
    CFgnText() = default;
    CFgnText(const CFgnText&) = default;
    CFgnText& operator=(const CFgnText&) = default;
    ~CFgnText() override;

    // FgnEntityText with FgnErrNone.
    TFgnEntityType GetType(TFgnFmtErr& err) override;
    // The anchor point.
    virtual const CFgnPt* GetPt(TFgnFmtErr& err) const = 0;
    // The text style.
    virtual const CFgnStyleText* GetStyle(TFgnFmtErr& err) const = 0;
    // The text, owned by the entity.
    virtual const char* GetText(TFgnFmtErr& err) const = 0;
};

// A text in a box given by two corners.
class MIFDRIVER_API CFgnMText : public CFgnEntity {
  public:
    CFgnMText() = default;
    CFgnMText(const CFgnMText&) = default;
    CFgnMText& operator=(const CFgnMText&) = default;
    ~CFgnMText() override;

    // FgnEntityMText with FgnErrNone.
    TFgnEntityType GetType(TFgnFmtErr& err) override;
    // The upper-right corner.
    virtual const CFgnPt* GetMaxPt(TFgnFmtErr& err) const = 0;
    // The lower-left corner.
    virtual const CFgnPt* GetMinPt(TFgnFmtErr& err) const = 0;
    // The text style.
    virtual const CFgnStyleText* GetStyle(TFgnFmtErr& err) const = 0;
    // The text, owned by the entity.
    virtual const char* GetText(TFgnFmtErr& err) const = 0;
};

// An elliptical arc.
class MIFDRIVER_API CFgnArc : public CFgnEntity {
  public:
    CFgnArc() = default;
    CFgnArc(const CFgnArc&) = default;
    CFgnArc& operator=(const CFgnArc&) = default;
    ~CFgnArc() override;

    // FgnEntityArc with FgnErrNone.
    TFgnEntityType GetType(TFgnFmtErr& err) override;
    // The centre.
    virtual const CFgnPt* GetCenterPt(TFgnFmtErr& err) const = 0;
    // Angles in degrees, radii along X and Y, and the direction.
    virtual TFgnFmtErr GetDefinition(double& startAngle, double& endAngle, double& radiusX,
                                     double& radiusY, TFgnBool& counterClockwise) = 0;
    // The line style.
    virtual const CFgnStyleLine* GetStyle(TFgnFmtErr& err) const = 0;
};

// An insertion of a block definition.
class MIFDRIVER_API CFgnBlkInst : public CFgnEntity {
  public:
    CFgnBlkInst() = default;
    CFgnBlkInst(const CFgnBlkInst&) = default;
    CFgnBlkInst& operator=(const CFgnBlkInst&) = default;
    ~CFgnBlkInst() override;

    // FgnEntityBlkInst with FgnErrNone.
    TFgnEntityType GetType(TFgnFmtErr& err) override;
    // Z variant (comes first): FgnErrNotImplemented in this driver.
    virtual TFgnFmtErr AddClipPt(double x, double y, double z) = 0;
    // Adds a clipping point: FgnErrNotImplemented in this driver.
    virtual TFgnFmtErr AddClipPt(double x, double y) = 0;
    // The clipping points, owned by the entity.
    virtual const std::list<const CFgnPt*>* GetClippingPts(TFgnFmtErr& err) const = 0;
    // The inserted block; null in this driver, which has no block definitions.
    virtual const CFgnBlk* GetBlock(TFgnFmtErr& err) const = 0;
    // The insertion point.
    virtual const CFgnPt* GetPt(TFgnFmtErr& err) const = 0;
    // The block style.
    virtual const CFgnStyleBlk* GetStyle(TFgnFmtErr& err) const = 0;
    // The 3x3 transformation, owned by the entity.
    virtual auto GetXForm(TFgnFmtErr& err) const -> const double (*)[3][3] = 0;
    // FgnTrue when the block is an external reference.
    virtual TFgnBool IsXRef(TFgnFmtErr& err) = 0;
};

#endif
