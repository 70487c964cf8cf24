/*
 * Constructors and print tails for simple and compound polylines; the templates in paths.cpp write
 * the heads and points, then call the PrintEnd here for the pen line and, when smoothed, the
 * Smooth line.
 */
#include "model/polylines.h"

#include <new>

namespace {

// The pen line as a polyline's Print counts it.
TFgnFmtErr PrintPen(std::ostream& os, const MIFStyleLine& pen) {
    TFgnFmtErr err = pen.Print(os);
    // An undefined pen (FgnErrNoStyle) does not fail the polyline; the stream check comes after,
    // so a failed stream still does.
    if (err == FgnErrNoStyle) err = FgnErrNone;
    if (os.fail()) return FgnErrFailed;
    return err;
}

} // namespace

// ---- MIFPline -------------------------------------------------------------

MIFPline::MIFPline(const mif_pline_t* pline, const char* key, MIFReadIni* ini)
    : MIFRunEntity(FgnTrue, pline != nullptr ? pline->pen : nullptr, ini),
      m_bSmoothed(pline != nullptr && pline->smooth != nullptr ? FgnTrue : FgnFalse) {
    SetKey(key, "0");
    // Only the first section's points are taken; Append's std::bad_alloc leaves the constructor.
    if (pline != nullptr && pline->sects != nullptr) m_Pts.Append(pline->sects[0]);
}

MIFPline::MIFPline(TFgnBool smoothed, const MIFStyleLine* style, const char* key, const char* layer)
    : MIFRunEntity(FgnFalse, style), m_bSmoothed(smoothed) {
    SetKey(key, layer);
}

MIFPline::~MIFPline() {}

TFgnBool MIFPline::GetSmoothed(TFgnFmtErr& err) {
    err = FgnErrNone;
    return m_bSmoothed;
}

TFgnFmtErr MIFPline::PrintEnd(std::ostream& os) const {
    TFgnFmtErr err = PrintPen(os, m_Style);
    if (err != FgnErrNone) return err;
    // The Smooth line follows the pen line, and only when the pen printed without failing.
    if (m_bSmoothed == FgnTrue) os << "\tSmooth\n";
    return os.fail() ? FgnErrFailed : FgnErrNone;
}

// ---- MIFCPline ------------------------------------------------------------

MIFCPline::MIFCPline(const mif_pline_t* pline, const char* key, MIFReadIni* ini)
    : MIFCompound(FgnTrue, FgnFalse, pline != nullptr ? pline->pen : nullptr, ini) {
    SetKey(key, "0");
    if (pline != nullptr) MIF_MakeGeomList(m_Geom.items, pline->sects);
}

MIFCPline::MIFCPline(const MIFStyleLine* style, const char* key, const char* layer,
                     TFgnBool contiguous)
    : MIFCompound(FgnFalse, contiguous, style) {
    SetKey(key, layer);
}

MIFCPline::~MIFCPline() {}

TFgnFmtErr MIFCPline::AddArcGeom(double, double, double, double, double, double, double, TFgnBool) {
    // The 3-D arc overload adds nothing; read-only is reported first.
    return m_bReadOnly == FgnTrue ? FgnErrReadOnly : FgnErr3DNotSupported;
}

TFgnFmtErr MIFCPline::PrintEnd(std::ostream& os) const {
    return PrintPen(os, m_Style);
}
