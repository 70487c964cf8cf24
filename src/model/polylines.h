// Internal header: polylines, simple (one run of points) and compound
// (several elements, model/paths.h).
#ifndef MIFDRIVER_MODEL_POLYLINES_H
#define MIFDRIVER_MODEL_POLYLINES_H

#include "mifdriver/fgn_entity.h"
#include "model/geometry.h"
#include "model/paths.h"
#include "model/settings.h"
#include "model/simple_entities.h"
#include "model/styles.h"
#include "parser/records.h"

#include <list>
#include <ostream>
#include <vector>

// A single run of points with a pen. Print: "Pline N" line end, one "X Y"
// line per point, the Pen line, then TAB "Smooth" line end when smoothed.
class MIFPline : public MIFRunEntity<MIFPline, CFgnPline, MIFStyleLine> {
  public:
    // Reader: the points of the first section, smoothed when pline->smooth is
    // set, pen from pline->pen; read-only, layer "0". A null record gives an
    // empty polyline with an undefined pen.
    MIFPline(const mif_pline_t* pline, const char* key, MIFReadIni* ini);
    // Writer: no points yet, a copy of style (null: undefined).
    MIFPline(TFgnBool smoothed, const MIFStyleLine* style, const char* key, const char* layer);
    ~MIFPline() override;

    // The smoothing mark, FgnErrNone.
    TFgnBool GetSmoothed(TFgnFmtErr& err) override;

  private:
    friend MIFRunEntity;
    static constexpr const char* kRunHead = "Pline ";
    TFgnFmtErr PrintEnd(std::ostream& os) const;

    TFgnBool m_bSmoothed;
};

extern template class MIFRunEntity<MIFPline, CFgnPline, MIFStyleLine>;

// A polyline of several elements (point runs and arcs) with one pen. Print
// heads: "Pline Multiple N" and, contiguous, "Pline N"; the Pen line ends it.
class MIFCPline : public MIFCompound<MIFCPline, CFgnCPline, MIFStyleLine> {
  public:
    // Reader: one read-only point run per section, pen from pline->pen, not
    // contiguous; the smoothing mark is dropped; read-only, layer "0". A null
    // record gives no elements and an undefined pen.
    MIFCPline(const mif_pline_t* pline, const char* key, MIFReadIni* ini);
    // Writer: no elements yet, a copy of style (null: undefined).
    MIFCPline(const MIFStyleLine* style, const char* key, const char* layer, TFgnBool contiguous);
    ~MIFCPline() override;

    using MIFCompound::AddArcGeom;
    // FgnErrReadOnly when read-only, else FgnErr3DNotSupported; nothing is added.
    TFgnFmtErr AddArcGeom(double cx, double cy, double cz, double startAngle, double endAngle,
                          double radiusX, double radiusY, TFgnBool counterClockwise) override;

  private:
    friend MIFCompound;
    static constexpr const char* kMultipleHead = "Pline Multiple ";
    static constexpr const char* kContiguousHead = "Pline ";
    TFgnFmtErr PrintEnd(std::ostream& os) const;
};

extern template class MIFCompound<MIFCPline, CFgnCPline, MIFStyleLine>;

#endif
