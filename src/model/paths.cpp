/*
 * Turns path elements into flat (x, y) arrays and prints polylines and regions as .MIF text.
 * MIF_ElementPts is the one point source: the driver's own runs hand over their array, while other
 * point runs (through their CFgnPt list) and arcs (through DiscretizeArc at the angle step) are
 * copied into a caller's scratch vector. The two class templates hold what polylines and regions
 * share; each Print writes the Derived head and point count, the points via put_xy_lines, then
 * Derived's PrintEnd.
 */
#include "model/paths.h"

#include "model/number_out.h"
#include "model/polylines.h" // the concrete classes, for the instantiations below
#include "model/regions.h"
#include "model/styles.h"

#include <new>

// ---- element points -------------------------------------------------------

TFgnFmtErr MIF_ElementPts(const CFgnGeom* geom, double angleStep, std::vector<MIFXY>& temp,
                          const MIFXY*& pts, size_t& count) noexcept {
    // Reset first, so each failing return leaves pts null and count 0.
    pts = nullptr;
    count = 0;
    temp.clear();
    if (geom == nullptr) return FgnErrFailed;
    // The driver's own runs give their array directly, without building the CFgnPt list and its
    // copies through MIFPtRun::List; temp stays empty.
    if (auto* own = dynamic_cast<const MIFGeomPts*>(geom)) {
        pts = own->Run().Data();
        count = own->Run().Size();
        return FgnErrNone;
    }
    // The element getters are not const in the interface, but only read; the
    // owning entity created every element itself, none is a const object.
    CFgnGeom* element = const_cast<CFgnGeom*>(geom);
    TFgnFmtErr err = FgnErrNone;
    const TFgnGeomType type = element->GetType(err);
    if (err != FgnErrNone) return err;
    const std::list<const CFgnPt*>* list = nullptr;
    // For an arc, arcPts owns the discretized list that list points to, so it has to live until
    // the copy loop below is done.
    MIFOwnedPtList arcPts;
    switch (type) {
    case FgnGeomPts:
        list = static_cast<CFgnGeomPts*>(element)->GetPts(err);
        if (err != FgnErrNone) return err;
        break;
    case FgnGeomArc: {
        CFgnGeomArc* arc = static_cast<CFgnGeomArc*>(element);
        const CFgnPt* center = arc->GetCenterPt(err);
        if (err != FgnErrNone) return err;
        if (center == nullptr) return FgnErrFailed;
        const double cx = center->GetX(err);
        if (err != FgnErrNone) return err;
        const double cy = center->GetY(err);
        if (err != FgnErrNone) return err;
        double start = 0.0, end = 0.0, rx = 0.0, ry = 0.0;
        TFgnBool ccw = FgnTrue;
        err = arc->GetDefinition(start, end, rx, ry, ccw);
        if (err != FgnErrNone) return err;
        arcPts = DiscretizeArc(cx, cy, start, end, rx, ry, ccw, angleStep);
        list = arcPts.get();
        break;
    }
    default:
        return FgnErrFailed;
    }
    if (list == nullptr) return FgnErrFailed;
    try {
        // Reserving the whole size is the only allocation here: the push_back calls below then
        // never reallocate, so nothing in the loop can throw in this noexcept function.
        temp.reserve(list->size());
    } catch (...) {
        return FgnErrFailed;
    }
    // A null point or a getter error stops the copy; pts and count then stay null and 0, though
    // temp keeps the points copied so far.
    for (const CFgnPt* pt : *list) {
        if (pt == nullptr) return FgnErrFailed;
        const double x = pt->GetX(err);
        if (err != FgnErrNone) return err;
        const double y = pt->GetY(err);
        if (err != FgnErrNone) return err;
        temp.push_back({x, y});
    }
    // pts points into temp, so it is valid only until temp next changes; callers use it before the
    // next call with the same temp.
    pts = temp.data();
    count = temp.size();
    return FgnErrNone;
}

TFgnFmtErr MIF_CombinedPts(const std::list<const CFgnGeom*>& geoms, double angleStep,
                           std::vector<MIFXY>& out) noexcept {
    // One scratch vector for all elements: each MIF_ElementPts call clears it, after insert has
    // already copied the previous element. A run of 3 points then an arc discretized into 5 adds 8
    // points to out.
    std::vector<MIFXY> temp;
    for (const CFgnGeom* geom : geoms) {
        const MIFXY* pts = nullptr;
        size_t count = 0;
        TFgnFmtErr err = MIF_ElementPts(geom, angleStep, temp, pts, count);
        if (err != FgnErrNone) return err;
        try {
            out.insert(out.end(), pts, pts + count);
        } catch (...) {
            return FgnErrFailed;
        }
    }
    return FgnErrNone;
}

void MIF_CleanGeomList(std::list<const CFgnGeom*>& geoms) noexcept {
    for (auto it = geoms.begin(); it != geoms.end();) {
        bool drop = *it == nullptr;
        if (auto* own = dynamic_cast<const MIFGeomPts*>(*it)) {
            drop = own->Run().Empty();
        } else if (!drop) {
            CFgnGeom* element = const_cast<CFgnGeom*>(*it);
            TFgnFmtErr err = FgnErrNone;
            if (element->GetType(err) == FgnGeomPts && err == FgnErrNone) {
                const std::list<const CFgnPt*>* pts =
                    static_cast<CFgnGeomPts*>(element)->GetPts(err);
                drop = err == FgnErrNone && (pts == nullptr || pts->empty());
            }
        }
        if (drop) {
            // The list owns its elements, so removal deletes the element too; erase returns the
            // next iterator, keeping the loop valid.
            delete *it;
            it = geoms.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- MIFRunEntity -----------------------------------------------------------

template <class Derived, class Iface, class Style>
MIFRunEntity<Derived, Iface, Style>::~MIFRunEntity() {}

template <class Derived, class Iface, class Style>
TFgnFmtErr MIFRunEntity<Derived, Iface, Style>::AddPt(double, double, double) {
    return this->m_bReadOnly == FgnTrue ? FgnErrReadOnly : FgnErr3DNotSupported;
}

template <class Derived, class Iface, class Style>
TFgnFmtErr MIFRunEntity<Derived, Iface, Style>::AddPt(double x, double y) {
    if (this->m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    return m_Pts.Append(x, y) ? FgnErrNone : FgnErrFailed;
}

template <class Derived, class Iface, class Style>
const std::list<const CFgnPt*>* MIFRunEntity<Derived, Iface, Style>::GetPts(TFgnFmtErr& err) const {
    return m_Pts.List(err);
}

template <class Derived, class Iface, class Style>
auto MIFRunEntity<Derived, Iface, Style>::GetStyle(TFgnFmtErr& err) const -> StylePtr {
    err = FgnErrNone;
    return &m_Style;
}

template <class Derived, class Iface, class Style>
TFgnFmtErr MIFRunEntity<Derived, Iface, Style>::Print(std::ostream& os) const {
    if (os.fail()) return FgnErrFailed;
    try {
        // kRunHead ends in a space, so a MIFPline of 3 points heads with "Pline 3", its count
        // taken from the same array put_xy_lines then writes.
        os << Derived::kRunHead << m_Pts.Size() << '\n';
        if (os.fail()) return FgnErrFailed;
        TFgnFmtErr err = mifdriver::put_xy_lines(os, m_Pts.Data(), m_Pts.Size());
        if (err != FgnErrNone) return err;
        // Static dispatch to the concrete class's private PrintEnd, reachable through its friend
        // declaration of this template.
        return static_cast<const Derived*>(this)->PrintEnd(os);
    } catch (...) { // a stream with exceptions enabled
        return FgnErrFailed;
    }
}

// ---- MIFCompound ------------------------------------------------------------

template <class Derived, class Iface, class Style>
MIFCompound<Derived, Iface, Style>::~MIFCompound() {}

template <class Derived, class Iface, class Style>
TFgnFmtErr MIFCompound<Derived, Iface, Style>::AddArcGeom(double cx, double cy, double startAngle,
                                                          double endAngle, double radiusX,
                                                          double radiusY,
                                                          TFgnBool counterClockwise) {
    if (this->m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    return MIF_AppendArcGeom(m_Geom.items, cx, cy, startAngle, endAngle, radiusX, radiusY,
                             counterClockwise);
}

template <class Derived, class Iface, class Style>
CFgnGeomPts* MIFCompound<Derived, Iface, Style>::AddPtGeom(TFgnFmtErr& err) {
    if (this->m_bReadOnly == FgnTrue) {
        err = FgnErrReadOnly;
        return nullptr;
    }
    return MIF_AppendPtsGeom(m_Geom.items, err);
}

template <class Derived, class Iface, class Style>
const std::list<const CFgnGeom*>*
MIFCompound<Derived, Iface, Style>::GetGeometry(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Geom.items;
}

template <class Derived, class Iface, class Style>
auto MIFCompound<Derived, Iface, Style>::GetStyle(TFgnFmtErr& err) const -> StylePtr {
    err = FgnErrNone;
    return &m_Style;
}

template <class Derived, class Iface, class Style>
TFgnBool MIFCompound<Derived, Iface, Style>::IsContiguous(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_bContiguous;
}

template <class Derived, class Iface, class Style>
void MIFCompound<Derived, Iface, Style>::Clean() noexcept {
    MIF_CleanGeomList(m_Geom.items);
}

template <class Derived, class Iface, class Style>
TFgnFmtErr MIFCompound<Derived, Iface, Style>::Print(std::ostream& os, double angleStep) const {
    return PrintAs(os, angleStep, m_bContiguous);
}

template <class Derived, class Iface, class Style>
TFgnFmtErr MIFCompound<Derived, Iface, Style>::PrintContig(std::ostream& os,
                                                           double angleStep) const {
    return PrintAs(os, angleStep, FgnTrue);
}

template <class Derived, class Iface, class Style>
TFgnFmtErr MIFCompound<Derived, Iface, Style>::PrintAs(std::ostream& os, double angleStep,
                                                       TFgnBool contiguous) const noexcept {
    // Contiguous output gathers every point before writing, so a failing element returns with
    // nothing written; the per-element form writes as it goes. For a compound polyline with a run
    // of 2 and an arc of 4: "Pline 6" and six lines, or "Pline Multiple 2", TAB 2, two lines, TAB
    // 4, four lines.
    if (os.fail()) return FgnErrFailed;
    try {
        if (contiguous == FgnTrue) {
            std::vector<MIFXY> all;
            TFgnFmtErr err = MIF_CombinedPts(m_Geom.items, angleStep, all);
            if (err != FgnErrNone) return err;
            os << Derived::kContiguousHead << all.size() << '\n';
            if (os.fail()) return FgnErrFailed;
            err = mifdriver::put_xy_lines(os, all.data(), all.size());
            if (err != FgnErrNone) return err;
        } else {
            os << Derived::kMultipleHead << m_Geom.items.size() << '\n';
            if (os.fail()) return FgnErrFailed;
            // Declared outside the loop so its buffer is reused across arcs; the previous
            // element's pts is not used after the next call.
            std::vector<MIFXY> temp; // an arc's points
            for (const CFgnGeom* geom : m_Geom.items) {
                const MIFXY* pts = nullptr;
                size_t count = 0;
                TFgnFmtErr err = MIF_ElementPts(geom, angleStep, temp, pts, count);
                if (err != FgnErrNone) return err;
                os << '\t' << count << '\n';
                err = mifdriver::put_xy_lines(os, pts, count);
                if (err != FgnErrNone) return err;
            }
        }
        return static_cast<const Derived*>(this)->PrintEnd(os);
    } catch (...) { // a stream with exceptions enabled, or no memory for the points
        return FgnErrFailed;
    }
}

// These instantiations compile the members defined in this file for the four concrete classes; the
// polyline header's extern template declarations keep including files from instantiating them
// again.
template class MIFRunEntity<MIFPline, CFgnPline, MIFStyleLine>;
template class MIFRunEntity<MIFPly, CFgnPly, MIFStylePly>;
template class MIFCompound<MIFCPline, CFgnCPline, MIFStyleLine>;
template class MIFCompound<MIFCPly, CFgnCPly, MIFStylePly>;
