// Internal header: regions (one ring) and compound regions (several
// elements), with the label point computed for rings read without a Center.
#ifndef MIFDRIVER_MODEL_REGIONS_H
#define MIFDRIVER_MODEL_REGIONS_H

#include "mifdriver/fgn_entity.h"
#include "model/paths.h"
#include "model/point.h"
#include "model/polylines.h"
#include "model/settings.h"
#include "model/simple_entities.h"
#include "model/styles.h"
#include "parser/records.h"

#include <list>
#include <ostream>

// Label point of a ring: the middle of the widest inside span of the
// horizontal line halfway between the ring's lowest and highest point.
// False (x, y untouched) for an empty ring, fewer than two crossings or a
// non-finite middle line; null points count as absent. May throw std::bad_alloc.
bool MIF_LabelPt(const std::list<const CFgnPt*>& ring, double& x, double& y);
// The same for count points at ring.
bool MIF_LabelPt(const MIFXY* ring, size_t count, double& x, double& y);

// Gives back the room point runs of a polyline or region (compound ones
// included) keep for growth; other entities stay as they are. The writer
// calls it on an entity once the host has moved on to the next.
void MIF_TrimPoints(CFgnEntity* entity) noexcept;

// A region of one ring with a pen and brush, a label point and a corner
// radius. Print: "Region 1" line end, TAB and the point count, line end, one
// "X Y" line per point, the Pen and Brush lines, then TAB "Center X Y" line
// end. The radius is not written.
class MIFPly : public MIFRunEntity<MIFPly, CFgnPly, MIFStylePly> {
  public:
    // Reader: the first polygon's points, pen and brush; label point = the
    // Center clause, else MIF_LabelPt of the ring, else (0, 0); radius 0;
    // read-only, layer "0". A null record gives an empty ring labelled (0, 0).
    MIFPly(const mif_region_t* region, const char* key, MIFReadIni* ini);
    // Reader: the rectangle's five corners (closed), label point its middle, radius 0.
    MIFPly(const mif_rect_t* rect, const char* key, MIFReadIni* ini);
    // Reader: the rounded rectangle's four corners (not closed), label point
    // its middle, radius = half the record's rounding.
    MIFPly(const mif_rrect_t* rrect, const char* key, MIFReadIni* ini);
    // Writer: no points yet, label point (labelX, labelY), a copy of style
    // (null: undefined).
    MIFPly(double labelX, double labelY, double radius, const MIFStylePly* style, const char* key,
           const char* layer);
    ~MIFPly() override;

    // The label point, FgnErrNone.
    const CFgnPt* GetLabelPt(TFgnFmtErr& err) const override;
    // The corner radius (0 but for rounded rectangles and host values), FgnErrNone.
    double GetRadius(TFgnFmtErr& err) const override;

  protected:
    // Appends (p1.x, p1.y) (p1.x, p2.y) (p2.x, p2.y) (p2.x, p1.y) and, unless
    // close is FgnFalse, (p1.x, p1.y) again; corners as given, a null one
    // counting as (0, 0). Throws std::bad_alloc when out of memory.
    virtual void MIF_MakePtL(const mif_pt_t* p1, const mif_pt_t* p2, TFgnBool close);

  private:
    friend MIFRunEntity;
    static constexpr const char* kRunHead = "Region 1\n\t";
    TFgnFmtErr PrintEnd(std::ostream& os) const;

    MIFPt m_LabelPt;
    double m_dRadius;
};

extern template class MIFRunEntity<MIFPly, CFgnPly, MIFStylePly>;

// A region of several elements (point runs and arcs) with one style and a
// label point. Print heads: "Region N" and, contiguous, "Region 1" with TAB
// and the count of all points on the next line; the Pen and Brush lines and
// the Center line end it.
class MIFCPly : public MIFCompound<MIFCPly, CFgnCPly, MIFStylePly> {
  public:
    // Reader: one read-only point run per polygon, pen and brush; label point
    // = the Center clause, else MIF_LabelPt of the first polygon, else (0, 0);
    // not contiguous; read-only, layer "0". A null record gives no elements.
    MIFCPly(const mif_region_t* region, const char* key, MIFReadIni* ini);
    // Writer: no elements yet, label point (labelX, labelY), a copy of style.
    MIFCPly(double labelX, double labelY, const MIFStylePly* style, const char* key,
            const char* layer, TFgnBool contiguous);
    ~MIFCPly() override;

    using MIFCompound::AddArcGeom;
    // FgnErrReadOnly when read-only, else FgnErrNotImplemented; nothing is added.
    TFgnFmtErr AddArcGeom(double cx, double cy, double cz, double startAngle, double endAngle,
                          double radiusX, double radiusY, TFgnBool counterClockwise) override;
    // The label point, FgnErrNone.
    const CFgnPt* GetLabelPt(TFgnFmtErr& err) const override;

  private:
    friend MIFCompound;
    static constexpr const char* kMultipleHead = "Region ";
    static constexpr const char* kContiguousHead = "Region 1\n\t";
    TFgnFmtErr PrintEnd(std::ostream& os) const;

    MIFPt m_LabelPt;
};

extern template class MIFCompound<MIFCPly, CFgnCPly, MIFStylePly>;

#endif
