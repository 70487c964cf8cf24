// Internal header: polylines, and the geometry routines compound polylines
// and compound regions share.
//
// A compound object holds an ordered list of elements (runs of points and
// arcs). When it prints, a point run gives its own points and an arc the
// points of its discretization at the writer's angle step; a compound object
// marked contiguous prints all those points as one run.
#ifndef MIFDRIVER_MODEL_POLYLINES_H
#define MIFDRIVER_MODEL_POLYLINES_H

#include "mifdriver/fgn_entity.h"
#include "model/arcs.h"
#include "model/geometry.h"
#include "model/settings.h"
#include "model/simple_entities.h"
#include "model/styles.h"
#include "parser/records.h"

#include <list>
#include <ostream>
#include <vector>

// Points of one element: count pairs at pts, a point run's own, or the arc's
// discretization at angleStep, which temp then holds. FgnErrFailed for a null
// element, an unknown element type or exhausted memory; an element getter's
// error is returned as it is.
TFgnFmtErr MIF_ElementPts(const CFgnGeom* geom, double angleStep, std::vector<MIFXY>& temp,
                          const MIFXY*& pts, size_t& count) noexcept;
// Appends the points of every element, in order (shared end points are not
// merged). On failure the points appended so far stay in out.
TFgnFmtErr MIF_CombinedPts(const std::list<const CFgnGeom*>& geoms, double angleStep,
                           std::vector<MIFXY>& out) noexcept;
// Destroys and removes every point run without points (and any null entry);
// arcs and the other runs stay in their order.
void MIF_CleanGeomList(std::list<const CFgnGeom*>& geoms) noexcept;

// A single run of points with a pen.
class MIFPline : public MIFEntity<CFgnPline> {
  public:
    // Reader: the points of the first section, smoothed when pline->smooth is
    // set, pen from pline->pen; read-only, layer "0". A null record gives an
    // empty polyline with an undefined pen.
    MIFPline(const mif_pline_t* pline, const char* key, MIFReadIni* ini);
    // Writer: no points yet, a copy of style (null: undefined).
    MIFPline(TFgnBool smoothed, const MIFStyleLine* style, const char* key, const char* layer);
    ~MIFPline() override;

    // FgnErrReadOnly when read-only, else FgnErr3DNotSupported; nothing is added.
    TFgnFmtErr AddPt(double x, double y, double z) override;
    // Appends (x, y); FgnErrReadOnly when read-only, FgnErrFailed when out of memory.
    TFgnFmtErr AddPt(double x, double y) override;
    // The points as a list (MIFPtRun::List).
    const std::list<const CFgnPt*>* GetPts(TFgnFmtErr& err) const override;
    // The smoothing mark, FgnErrNone.
    TFgnBool GetSmoothed(TFgnFmtErr& err) override;
    // The pen, FgnErrNone.
    const CFgnStyleLine* GetStyle(TFgnFmtErr& err) const override;

    // "Pline N" line end, one "X Y" line per point, the Pen line, then TAB
    // "Smooth" line end when smoothed.
    TFgnFmtErr Print(std::ostream& os) const;

    const MIFPtRun& Run() const noexcept { return m_Pts; }
    MIFPtRun& Run() noexcept { return m_Pts; }

  private:
    TFgnBool m_bSmoothed;
    MIFPtRun m_Pts;
    MIFStyleLine m_Style;
};

// A polyline of several elements (point runs and arcs) with one pen.
class MIFCPline : public MIFEntity<CFgnCPline> {
  public:
    // Reader: one read-only point run per section, pen from pline->pen, not
    // contiguous; the smoothing mark is dropped; read-only, layer "0". A null
    // record gives no elements and an undefined pen.
    MIFCPline(const mif_pline_t* pline, const char* key, MIFReadIni* ini);
    // Writer: no elements yet, a copy of style (null: undefined).
    MIFCPline(const MIFStyleLine* style, const char* key, const char* layer, TFgnBool contiguous);
    ~MIFCPline() override;

    // Appends an arc element with these values; FgnErrReadOnly when read-only,
    // FgnErrFailed when out of memory.
    TFgnFmtErr AddArcGeom(double cx, double cy, double startAngle, double endAngle, double radiusX,
                          double radiusY, TFgnBool counterClockwise) override;
    // FgnErrReadOnly when read-only, else FgnErr3DNotSupported; nothing is added.
    TFgnFmtErr AddArcGeom(double cx, double cy, double cz, double startAngle, double endAngle,
                          double radiusX, double radiusY, TFgnBool counterClockwise) override;
    // Appends an empty writable point run, owned by the polyline, for the
    // host to fill; null with FgnErrReadOnly when read-only, with
    // FgnErrFailed when out of memory.
    CFgnGeomPts* AddPtGeom(TFgnFmtErr& err) override;
    // The owned element list, FgnErrNone.
    const std::list<const CFgnGeom*>* GetGeometry(TFgnFmtErr& err) const override;
    // The pen, FgnErrNone.
    const CFgnStyleLine* GetStyle(TFgnFmtErr& err) const override;
    // The contiguous mark, FgnErrNone.
    TFgnBool IsContiguous(TFgnFmtErr& err) const override;

    // Drops the point runs left without points (MIF_CleanGeomList).
    void Clean() noexcept;
    // Contiguous: PrintContig. Otherwise "Pline Multiple N" line end, then per
    // element TAB and its point count, line end, one "X Y" line per point;
    // then the Pen line. Arcs are discretized at angleStep degrees.
    TFgnFmtErr Print(std::ostream& os, double angleStep) const;
    // "Pline N" line end and the points of all elements as one run, then the Pen line.
    TFgnFmtErr PrintContig(std::ostream& os, double angleStep) const;

  private:
    MIFGeomList m_Geom;
    MIFStyleLine m_Style;
    TFgnBool m_bContiguous;
};

#endif
