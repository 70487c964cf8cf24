// Internal header: what polylines and regions share, in their simple form
// (one run of points, MIFRunEntity) and their compound form (MIFCompound).
//
// A compound object holds an ordered list of elements (runs of points and
// arcs). When it prints, a point run gives its own points and an arc the
// points of its discretization at the writer's angle step; a compound object
// marked contiguous prints all those points as one run.
#ifndef MIFDRIVER_MODEL_PATHS_H
#define MIFDRIVER_MODEL_PATHS_H

#include "mifdriver/fgn_entity.h"
#include "model/arcs.h"
#include "model/geometry.h"
#include "model/simple_entities.h"

#include <list>
#include <ostream>
#include <utility>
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

// The points and style of a polyline or region of one run, whose interface
// is Iface (CFgnPline or CFgnPly) and whose style is Style. It overrides
// interface slots only and adds no virtual operation, so the concrete classes
// keep the interface's slot order. Derived, the concrete class, gives Print
// its head, kRunHead, and the lines after the points, PrintEnd(os).
template <class Derived, class Iface, class Style>
class MIFRunEntity : public MIFEntity<Iface> {
  public:
    // The style pointer type of Iface's GetStyle.
    using StylePtr = decltype(std::declval<const Iface&>().GetStyle(std::declval<TFgnFmtErr&>()));

    // FgnErrReadOnly when read-only, else FgnErr3DNotSupported; nothing is added.
    TFgnFmtErr AddPt(double x, double y, double z) override;
    // Appends (x, y); FgnErrReadOnly when read-only, FgnErrFailed when out of memory.
    TFgnFmtErr AddPt(double x, double y) override;
    // The points as a list (MIFPtRun::List).
    const std::list<const CFgnPt*>* GetPts(TFgnFmtErr& err) const override;
    // The style, FgnErrNone.
    StylePtr GetStyle(TFgnFmtErr& err) const override;

    // kRunHead, the point count, line end, one "X Y" line per point, then PrintEnd.
    TFgnFmtErr Print(std::ostream& os) const;

    const MIFPtRun& Run() const noexcept { return m_Pts; }
    MIFPtRun& Run() noexcept { return m_Pts; }

  protected:
    // No points; the style is built from styleArgs. May throw std::bad_alloc.
    template <class... StyleArgs>
    explicit MIFRunEntity(TFgnBool readOnly, StyleArgs&&... styleArgs)
        : MIFEntity<Iface>(readOnly), m_Style(std::forward<StyleArgs>(styleArgs)...) {}
    ~MIFRunEntity() override;

    MIFPtRun m_Pts;
    Style m_Style;
};

// The elements, contiguous mark and style of a compound entity whose
// interface is Iface (CFgnCPline or CFgnCPly) and whose style is Style. It
// overrides interface slots only and adds no virtual operation, so the
// concrete classes keep the interface's slot order. Derived, the concrete
// class, gives Print its two heads, kMultipleHead and kContiguousHead, and
// the lines after the points, PrintEnd(os).
template <class Derived, class Iface, class Style>
class MIFCompound : public MIFEntity<Iface> {
  public:
    // The style pointer type of Iface's GetStyle.
    using StylePtr = decltype(std::declval<const Iface&>().GetStyle(std::declval<TFgnFmtErr&>()));

    // Appends an arc element with these values; FgnErrReadOnly when read-only,
    // FgnErrFailed when out of memory.
    TFgnFmtErr AddArcGeom(double cx, double cy, double startAngle, double endAngle, double radiusX,
                          double radiusY, TFgnBool counterClockwise) override;
    // Appends an empty writable point run, owned by the entity, for the host
    // to fill; null with FgnErrReadOnly when read-only, with FgnErrFailed
    // when out of memory.
    CFgnGeomPts* AddPtGeom(TFgnFmtErr& err) override;
    // The owned element list, FgnErrNone.
    const std::list<const CFgnGeom*>* GetGeometry(TFgnFmtErr& err) const override;
    // The style, FgnErrNone.
    StylePtr GetStyle(TFgnFmtErr& err) const override;
    // The contiguous mark, FgnErrNone.
    TFgnBool IsContiguous(TFgnFmtErr& err) const override;

    // Drops the point runs left without points (MIF_CleanGeomList).
    void Clean() noexcept;
    // Contiguous: PrintContig. Otherwise kMultipleHead, the element count,
    // line end, then per element TAB and its point count, line end, one "X Y"
    // line per point; then PrintEnd. Arcs are discretized at angleStep degrees.
    TFgnFmtErr Print(std::ostream& os, double angleStep) const;
    // kContiguousHead, the count of all elements' points, line end, one "X Y"
    // line per point as one run; then PrintEnd.
    TFgnFmtErr PrintContig(std::ostream& os, double angleStep) const;

  protected:
    // No elements; the style is built from styleArgs. May throw std::bad_alloc.
    template <class... StyleArgs>
    MIFCompound(TFgnBool readOnly, TFgnBool contiguous, StyleArgs&&... styleArgs)
        : MIFEntity<Iface>(readOnly), m_Style(std::forward<StyleArgs>(styleArgs)...),
          m_bContiguous(contiguous) {}
    ~MIFCompound() override;

    MIFGeomList m_Geom;
    Style m_Style;
    TFgnBool m_bContiguous;

  private:
    TFgnFmtErr PrintAs(std::ostream& os, double angleStep, TFgnBool contiguous) const noexcept;
};

#endif
