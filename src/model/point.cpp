/*
 * Implements the 2-D point and MIFPtRun, whose coordinates live in one MIFXY vector while the
 * CFgnPt list the interface asks for is a View that List builds on demand. Once built, every Push
 * feeds both, undoing the vector append when the view's fails.
 */
#include "model/point.h"

#include "model/number_out.h"

#include <deque>

MIFPt::MIFPt() : m_dX(0.0), m_dY(0.0) {}

MIFPt::MIFPt(const MIFPt* other)
    : m_dX(other != nullptr ? other->m_dX : 0.0), m_dY(other != nullptr ? other->m_dY : 0.0) {}

MIFPt::MIFPt(double x, double y) : m_dX(x), m_dY(y) {}

MIFPt::MIFPt(const mif_pt_t* pt)
    : m_dX(pt != nullptr ? pt->x : 0.0), m_dY(pt != nullptr ? pt->y : 0.0) {}

MIFPt::~MIFPt() {}

double MIFPt::GetX(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_dX;
}

double MIFPt::GetY(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_dY;
}

double MIFPt::GetZ(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return 0.0;
}

TFgnFmtErr MIFPt::SetX(double x) {
    m_dX = x;
    return FgnErrNone;
}

TFgnFmtErr MIFPt::SetY(double y) {
    m_dY = y;
    return FgnErrNone;
}

TFgnFmtErr MIFPt::Print(std::ostream& os) const {
    try {
        mifdriver::put_number(os, m_dX);
        os << ' ';
        mifdriver::put_number(os, m_dY);
        // put_number may throw what the stream throws; the catch keeps Print from throwing, and
        // the fail check reports an error set without an exception.
        return os.fail() ? FgnErrFailed : FgnErrNone;
    } catch (...) { // a stream with exceptions enabled
        return FgnErrFailed;
    }
}

// ---- MIFPtRun -------------------------------------------------------------

// The interface's list and the points it points to; a deque, so that the
// points already handed out stay where they are when more are appended.
struct MIFPtRun::View {
    std::deque<MIFPt> pts;
    std::list<const CFgnPt*> list;

    // Appends (x, y) to both, or to neither. May throw std::bad_alloc.
    void Push(double x, double y) {
        // On a failed list push the point is popped again, so pts and list never differ in length.
        pts.emplace_back(x, y);
        try {
            list.push_back(&pts.back());
        } catch (...) {
            pts.pop_back();
            throw;
        }
    }
};

MIFPtRun::MIFPtRun() noexcept = default;

MIFPtRun::MIFPtRun(const MIFPtRun& other) : m_Xy(other.m_Xy) {}

MIFPtRun& MIFPtRun::operator=(const MIFPtRun& other) {
    if (this != &other) {
        m_Xy = other.m_Xy;
        // The old view describes the old points; dropping it makes List rebuild from the copied
        // ones.
        m_View.reset();
    }
    return *this;
}

MIFPtRun::~MIFPtRun() = default;

void MIFPtRun::Push(double x, double y) {
    // The vector first; when a view exists it gets the same point, and a failure there pops the
    // vector again, so the view never lags behind.
    m_Xy.push_back({x, y});
    if (!m_View) return;
    try {
        m_View->Push(x, y);
    } catch (...) {
        m_Xy.pop_back();
        throw;
    }
}

bool MIFPtRun::Append(double x, double y) noexcept {
    try {
        Push(x, y);
        return true;
    } catch (...) {
        return false;
    }
}

void MIFPtRun::Append(const mif_pl_t* pl) {
    if (pl == nullptr || pl->pts == nullptr) return;
    // A negative npts reserves nothing and the loop runs zero times; a throw partway through keeps
    // the points pushed before it.
    if (pl->npts > 0) m_Xy.reserve(m_Xy.size() + static_cast<size_t>(pl->npts));
    for (int k = 0; k < pl->npts; ++k) Push(pl->pts[k].x, pl->pts[k].y);
}

void MIFPtRun::Trim() noexcept {
    try {
        m_Xy.shrink_to_fit();
    } catch (...) {
        // The room stays; nothing else changes.
    }
}

const std::list<const CFgnPt*>* MIFPtRun::List(TFgnFmtErr& err) const noexcept {
    err = FgnErrNone;
    if (m_View) return &m_View->list;
    try {
        // The view is filled through a local pointer and stored only when complete, so a failure
        // leaves no half-built view and the next call tries again.
        std::unique_ptr<View> view(new View);
        for (const MIFXY& p : m_Xy) view->Push(p.x, p.y);
        m_View = std::move(view);
        return &m_View->list;
    } catch (...) {
        err = FgnErrFailed;
        return nullptr;
    }
}
