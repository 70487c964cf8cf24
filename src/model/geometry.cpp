/*
 * Implements the point-run and arc elements of compound polylines and regions, and the list
 * helpers that create and free them. MIFGeomPts is read-only when built from a parse record and
 * writable when built empty, so AddPt checks that flag first; MIFGeomArc only stores its
 * definition. The append helpers allocate with nothrow new and destroy the new object if the list
 * cannot take it, so a failure leaves nothing added and nothing leaked. The lists own raw
 * pointers, which MIF_FreePtList and MIF_FreeGeomList delete; MIFGeomList's destructor does this
 * for its items.
 */
#include "model/geometry.h"

#include <memory>
#include <new>

// ---- MIFGeomPts -----------------------------------------------------------

MIFGeomPts::MIFGeomPts() {
    m_bReadOnly = FgnFalse;
}

MIFGeomPts::MIFGeomPts(const mif_pl_t* pl) {
    m_bReadOnly = FgnTrue;
    m_Pts.Append(pl);
}

MIFGeomPts::~MIFGeomPts() {}

TFgnFmtErr MIFGeomPts::AddPt(double, double, double) {
    // The read-only error takes precedence; a 3D point is never added either way.
    return m_bReadOnly == FgnTrue ? FgnErrReadOnly : FgnErr3DNotSupported;
}

TFgnFmtErr MIFGeomPts::AddPt(double x, double y) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    // A false result from Append means memory ran out.
    return m_Pts.Append(x, y) ? FgnErrNone : FgnErrFailed;
}

const std::list<const CFgnPt*>* MIFGeomPts::GetPts(TFgnFmtErr& err) const {
    return m_Pts.List(err);
}

// ---- MIFGeomArc -----------------------------------------------------------

MIFGeomArc::MIFGeomArc(double cx, double cy, double startAngle, double endAngle, double radiusX,
                       double radiusY, TFgnBool counterClockwise)
    : m_dStartAngle(startAngle), m_dEndAngle(endAngle), m_dRadiusX(radiusX), m_dRadiusY(radiusY),
      m_Center(cx, cy), m_bCounterClockwise(counterClockwise) {
    m_bReadOnly = FgnFalse; // nothing of an arc element can be changed, so never consulted
}

MIFGeomArc::~MIFGeomArc() {}

const CFgnPt* MIFGeomArc::GetCenterPt(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Center;
}

TFgnFmtErr MIFGeomArc::GetDefinition(double& startAngle, double& endAngle, double& radiusX,
                                     double& radiusY, TFgnBool& counterClockwise) {
    startAngle = m_dStartAngle;
    endAngle = m_dEndAngle;
    radiusX = m_dRadiusX;
    radiusY = m_dRadiusY;
    counterClockwise = m_bCounterClockwise;
    return FgnErrNone;
}

// ---- list routines --------------------------------------------------------

bool MIF_AppendPt(std::list<const CFgnPt*>& pts, const CFgnPt* pt) {
    // A null pt is what nothrow new gives when out of memory, so there is nothing to own.
    if (pt == nullptr) return false;
    try {
        pts.push_back(pt);
        return true;
    } catch (...) {
        // Ownership passed at the call, so pt is deleted here rather than leaked.
        delete pt;
        return false;
    }
}

bool MIF_AppendPt(std::list<const CFgnPt*>& pts, double x, double y) {
    const MIFPt* pt = new (std::nothrow) MIFPt(x, y);
    return MIF_AppendPt(pts, pt);
}

void MIF_MakeGeomList(std::list<const CFgnGeom*>& geoms, mif_pl_t* const* pls) {
    if (pls == nullptr) return;
    for (mif_pl_t* const* p = pls; *p != nullptr; ++p) {
        // The unique_ptr holds the element until push_back succeeds. If push_back throws, it is
        // freed; release then hands ownership to the list.
        std::unique_ptr<MIFGeomPts> run(new MIFGeomPts(*p));
        geoms.push_back(run.get());
        run.release();
    }
}

MIFGeomList::~MIFGeomList() {
    MIF_FreeGeomList(items);
}

void MIF_FreePtList(std::list<const CFgnPt*>& pts) {
    for (const CFgnPt*& pt : pts) {
        // Nulling each entry makes a second free call harmless, since deleting null does nothing.
        delete pt;
        pt = nullptr;
    }
}

void MIF_FreeGeomList(std::list<const CFgnGeom*>& geoms) {
    for (const CFgnGeom*& geom : geoms) {
        delete geom;
        geom = nullptr;
    }
}

TFgnFmtErr MIF_AppendArcGeom(std::list<const CFgnGeom*>& geoms, double cx, double cy,
                             double startAngle, double endAngle, double radiusX, double radiusY,
                             TFgnBool counterClockwise) {
    const CFgnGeom* arc = new (std::nothrow)
        MIFGeomArc(cx, cy, startAngle, endAngle, radiusX, radiusY, counterClockwise);
    // Nothing was allocated, so there is nothing to free.
    if (arc == nullptr) return FgnErrFailed;
    try {
        geoms.push_back(arc);
    } catch (...) {
        delete arc;
        return FgnErrFailed;
    }
    return FgnErrNone;
}

CFgnGeomPts* MIF_AppendPtsGeom(std::list<const CFgnGeom*>& geoms, TFgnFmtErr& err) {
    MIFGeomPts* run = new (std::nothrow) MIFGeomPts();
    if (run != nullptr) {
        try {
            geoms.push_back(run);
            err = FgnErrNone;
            return run;
        } catch (...) {
            delete run;
        }
    }
    err = FgnErrFailed;
    return nullptr;
}
