/*
 * Implements the multipoint entity. The reader constructor appends each run's points in order,
 * trims spare room, and makes a read-only entity on layer "0". The writer constructor starts empty
 * and writable, and AddPt appends to it. Print writes the count line, one coordinate line per
 * point, and then the symbol.
 */
#include "model/multipoint.h"

MIFMPnt::MIFMPnt(const mif_pl_t* const* runs, int n, const mif_symbol_t* symbol, const char* key,
                 MIFReadIni* ini)
    : MIFEntity(FgnTrue), m_Style(symbol, ini) {
    // A null runs array gives no points.
    for (int k = 0; runs != nullptr && k < n; ++k) m_Pts.Append(runs[k]);
    m_Pts.Trim();
    SetKey(key, "0");
}

MIFMPnt::MIFMPnt(const MIFStylePnt* style, const char* key, const char* layer)
    : MIFEntity(FgnFalse), m_Style(style) {
    SetKey(key, layer);
}

MIFMPnt::~MIFMPnt() {}

TFgnFmtErr MIFMPnt::AddPt(double, double, double) {
    return m_bReadOnly == FgnTrue ? FgnErrReadOnly : FgnErr3DNotSupported;
}

TFgnFmtErr MIFMPnt::AddPt(double x, double y) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    // A false result from Append means memory ran out.
    return m_Pts.Append(x, y) ? FgnErrNone : FgnErrFailed;
}

const std::list<const CFgnPt*>* MIFMPnt::GetPts(TFgnFmtErr& err) const {
    return m_Pts.List(err);
}

const CFgnStylePnt* MIFMPnt::GetStyle(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Style;
}

TFgnFmtErr MIFMPnt::Print(std::ostream& os) const {
    if (os.fail()) return FgnErrFailed;
    try {
        os << "Multipoint " << m_Pts.Size() << '\n';
        if (os.fail()) return FgnErrFailed;
        TFgnFmtErr err = mifdriver::put_xy_lines(os, m_Pts.Data(), m_Pts.Size());
        if (err != FgnErrNone) return err;
        err = m_Style.Print(os);
        // FgnErrNoStyle is accepted, so a multipoint without a symbol still prints successfully.
        if (err != FgnErrNone && err != FgnErrNoStyle) return err;
        return os.fail() ? FgnErrFailed : FgnErrNone;
    } catch (...) {
        return FgnErrFailed;
    }
}
