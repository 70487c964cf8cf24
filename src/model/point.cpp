#include "model/point.h"

#include "model/number_out.h"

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
        return os.fail() ? FgnErrFailed : FgnErrNone;
    } catch (...) { // a stream with exceptions enabled
        return FgnErrFailed;
    }
}
