/*
 * Implements the four style classes. Each constructor fills its fields from a parse record, from
 * host values or from another style of its class, and Print turns the held values back into MIF
 * clause lines. Reader constructors map MIF numbers to names through the Import functions with the
 * settings reader and swap colours with SwapRedBlue. Print maps the names back through the Export
 * functions with the same m_pIni, so a style keeps the reader it was built with. The pointer
 * copies, which entities use to embed a host style, reset a white symbol or pen colour to 0.
 */
#include "model/styles.h"

namespace {

// Compared against in the embedding copies, and used as the fallback for a negative Brush
// background.
const long white = 0xFFFFFF;

// Host colour to the MIF number written; negative host colours count as fallback.
long mif_color(long color, long fallback) {
    // The fallback replaces the colour before the swap: mif_color(-1, white) writes the swapped
    // 0xFFFFFF, and mif_color(-5, 0) writes the swapped 0.
    return SwapRedBlue(color < 0 ? fallback : color);
}

// Checked after writing, so a stream that fails partway through a clause still gives FgnErrFailed.
TFgnFmtErr stream_result(const std::ostream& os) {
    return os.fail() ? FgnErrFailed : FgnErrNone;
}

} // namespace

// ---- MIFStylePnt ----------------------------------------------------------

MIFStylePnt::MIFStylePnt(const mif_symbol_t* symbol, MIFReadIni* ini)
    : m_lColor(0), m_nSize(0), m_dRotation(0.0), m_pIni(ini), m_bDefined(FgnFalse) {
    // A null record keeps the initializer values: undefined, colour 0, no symbol name, but m_pIni
    // is still kept.
    if (symbol == nullptr) return;
    m_pszSymbol.assign(ImportSymbolShape(ini, symbol->shape));
    // Held in host order; Print swaps the colour back through mif_color.
    m_lColor = SwapRedBlue(symbol->color);
    m_nSize = static_cast<short>(symbol->size);
    m_dRotation = symbol->rotation;
    m_bDefined = FgnTrue;
}

// Always defined, even with a null symbol name; the short rotation is widened to double.
MIFStylePnt::MIFStylePnt(const char* symbol, long color, short rotation, short size,
                         MIFReadIni* ini)
    : m_pszSymbol(symbol), m_lColor(color), m_nSize(size), m_dRotation(rotation), m_pIni(ini),
      m_bDefined(FgnTrue) {}

MIFStylePnt::MIFStylePnt(const MIFStylePnt* other)
    : m_lColor(0), m_nSize(0), m_dRotation(0.0), m_pIni(nullptr), m_bDefined(FgnFalse) {
    // Unlike MIFStyleLine, an undefined source is still copied field by field, so the copy stays
    // undefined but holds the source's values.
    if (other == nullptr) return;
    m_pszSymbol = other->m_pszSymbol;
    // Only this pointer copy turns white into 0; the defaulted copy constructor keeps the colour
    // as it is.
    m_lColor = other->m_lColor == white ? 0 : other->m_lColor;
    m_nSize = other->m_nSize;
    m_dRotation = other->m_dRotation;
    m_pIni = other->m_pIni;
    m_bDefined = other->m_bDefined;
}

MIFStylePnt::~MIFStylePnt() {}

const char* MIFStylePnt::GetDefinition(long& color, double& rotation, short& size,
                                       TFgnFmtErr& err) const {
    color = m_lColor;
    rotation = m_dRotation;
    size = m_nSize;
    err = FgnErrNone;
    return m_pszSymbol.get();
}

TFgnFmtErr MIFStylePnt::Print(std::ostream& os) const {
    try {
        // The stream is checked before definedness, so a failed stream gives FgnErrFailed even for
        // an undefined style.
        if (os.fail()) return FgnErrFailed;
        if (m_bDefined != FgnTrue) return FgnErrNoStyle;
        int shape = ExportSymbolShape(m_pIni, m_pszSymbol.get());
        // The size goes out as read or given, so it survives a round trip.
        os << "\tSymbol (" << shape << ", " << mif_color(m_lColor, 0) << ", " << m_nSize << ")\n";
        return stream_result(os);
    } catch (...) {
        // Any exception from the export lookup or the stream becomes FgnErrFailed, so Print never
        // throws.
        return FgnErrFailed;
    }
}

// ---- MIFStyleLine ---------------------------------------------------------

MIFStyleLine::MIFStyleLine(const mif_pen_t* pen, MIFReadIni* ini)
    : m_nWidth(0), m_lColor(0), m_pIni(ini), m_bDefined(FgnFalse) {
    // A null pen leaves the style undefined but keeps ini.
    if (pen == nullptr) return;
    m_pszLinePattern.assign(ImportLinePattern(ini, pen->pattern));
    m_nWidth = static_cast<short>(pen->width);
    m_lColor = SwapRedBlue(pen->color);
    m_bDefined = FgnTrue;
}

MIFStyleLine::MIFStyleLine(short width, const char* linePattern, long color, MIFReadIni* ini)
    : m_nWidth(width), m_lColor(color), m_pszLinePattern(linePattern), m_pIni(ini),
      m_bDefined(FgnTrue) {}

MIFStyleLine::MIFStyleLine(const MIFStyleLine* other)
    : m_nWidth(0), m_lColor(0), m_pIni(nullptr), m_bDefined(FgnFalse) {
    // An undefined source is not copied at all: the result is all zeros with a null m_pIni.
    if (other == nullptr || other->m_bDefined != FgnTrue) return;
    m_nWidth = other->m_nWidth;
    m_lColor = other->m_lColor == white ? 0 : other->m_lColor;
    m_pszLinePattern = other->m_pszLinePattern;
    m_pIni = other->m_pIni;
    m_bDefined = FgnTrue;
}

MIFStyleLine::~MIFStyleLine() {}

TFgnFmtErr MIFStyleLine::GetDefinition(long& color, short& width) {
    color = m_lColor;
    width = m_nWidth;
    return FgnErrNone;
}

const char* MIFStyleLine::GetLinePattern(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_pszLinePattern.get();
}

TFgnFmtErr MIFStyleLine::Print(std::ostream& os) const {
    try {
        if (os.fail()) return FgnErrFailed;
        if (m_bDefined != FgnTrue) return FgnErrNoStyle;
        int pattern = ExportLinePattern(m_pIni, m_pszLinePattern.get());
        // A lookup result of 0 or 80, for example, is written as pattern 1.
        if (pattern < 1 || pattern > 77) pattern = 1;
        // This Pen line has no spaces, unlike the Pen line of MIFStylePly, which uses ", ".
        os << "\tPen (" << m_nWidth << ',' << pattern << ',' << mif_color(m_lColor, 0) << ")\n";
        return stream_result(os);
    } catch (...) {
        return FgnErrFailed;
    }
}

// ---- MIFStylePly ----------------------------------------------------------

MIFStylePly::MIFStylePly()
    : m_lLineColor(0), m_nLineWidth(0), m_lForeColor(0), m_lBackColor(0), m_pIni(nullptr),
      m_bDefined(FgnFalse) {}

MIFStylePly::MIFStylePly(const mif_brush_t* brush, const mif_pen_t* pen, MIFReadIni* ini)
    : MIFStylePly() {
    m_pIni = ini;
    // Either clause makes the style defined. A region with only a Brush keeps a null line pattern,
    // so Print skips its Pen line.
    m_bDefined = brush != nullptr || pen != nullptr ? FgnTrue : FgnFalse;
    if (brush != nullptr) {
        m_pszFillPattern.assign(ImportFillPattern(ini, brush->pattern));
        m_lForeColor = SwapRedBlue(brush->forecolor);
        m_lBackColor = SwapRedBlue(brush->backcolor);
    }
    if (pen != nullptr) {
        m_pszLinePattern.assign(ImportLinePattern(ini, pen->pattern));
        m_lLineColor = SwapRedBlue(pen->color);
        m_nLineWidth = static_cast<short>(pen->width);
    }
}

MIFStylePly::MIFStylePly(short lineWidth, const char* linePattern, long lineColor,
                         const char* fillPattern, long foreColor, long backColor, MIFReadIni* ini)
    : m_pszLinePattern(linePattern), m_lLineColor(lineColor), m_nLineWidth(lineWidth),
      m_pszFillPattern(fillPattern), m_lForeColor(foreColor), m_lBackColor(backColor), m_pIni(ini),
      m_bDefined(FgnTrue) {}

// Delegates to the default constructor first, so a null or undefined source leaves everything zero
// or null. Only the line colour loses white; fill colours stay white.
MIFStylePly::MIFStylePly(const MIFStylePly* other) : MIFStylePly() {
    if (other == nullptr || other->m_bDefined != FgnTrue) return;
    *this = *other;
    if (m_lLineColor == white) m_lLineColor = 0;
}

MIFStylePly::~MIFStylePly() {}

TFgnFmtErr MIFStylePly::GetDefinition(long& lineColor, long& foreColor, long& backColor,
                                      short& lineWidth) {
    lineColor = m_lLineColor;
    foreColor = m_lForeColor;
    backColor = m_lBackColor;
    lineWidth = m_nLineWidth;
    return FgnErrNone;
}

const char* MIFStylePly::GetFillPattern(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_pszFillPattern.get();
}

const char* MIFStylePly::GetLinePattern(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_pszLinePattern.get();
}

TFgnFmtErr MIFStylePly::Print(std::ostream& os) const {
    try {
        if (os.fail()) return FgnErrFailed;
        if (m_bDefined != FgnTrue) return FgnErrNoStyle;
        // Only the clauses the style holds: a made-up "Pen (0, 0, 0)" for a
        // region read with a Brush alone is refused by strict readers.
        if (m_pszLinePattern.get() != nullptr) {
            int pattern = ExportLinePattern(m_pIni, m_pszLinePattern.get());
            os << "\tPen (" << m_nLineWidth << ", " << pattern << ", " << mif_color(m_lLineColor, 0)
               << ")\n";
            // Returning here keeps a Brush line from being written to a stream that is already
            // failed.
            if (os.fail()) return FgnErrFailed;
        }
        if (m_pszFillPattern.get() != nullptr) {
            int fill = ExportFillPattern(m_pIni, m_pszFillPattern.get());
            // A negative background falls back to white and a negative foreground to 0, so
            // backColor -1 writes the swapped 0xFFFFFF.
            os << "\tBrush (" << fill << ", " << mif_color(m_lForeColor, 0) << ", "
               << mif_color(m_lBackColor, white) << ")\n";
        }
        return stream_result(os);
    } catch (...) {
        return FgnErrFailed;
    }
}

// ---- MIFStyleBlk ----------------------------------------------------------

MIFStyleBlk::MIFStyleBlk(long color, MIFReadIni* ini) : m_lColor(color), m_pIni(ini) {}

MIFStyleBlk::MIFStyleBlk(const CFgnStyleBlk* style, MIFReadIni* ini) : m_lColor(0), m_pIni(ini) {
    // A null style keeps colour 0 but still stores ini.
    if (style == nullptr) return;
    // Starts at 0, so a getter that fails leaves the colour at 0.
    long color = 0;
    // The interface's getter is not const although it changes nothing.
    if (const_cast<CFgnStyleBlk*>(style)->GetDefinition(color) == FgnErrNone) m_lColor = color;
}

// A null source gives colour 0 and no settings reader.
MIFStyleBlk::MIFStyleBlk(const MIFStyleBlk* other)
    : m_lColor(other != nullptr ? other->m_lColor : 0),
      m_pIni(other != nullptr ? other->m_pIni : nullptr) {}

MIFStyleBlk::~MIFStyleBlk() {}

TFgnFmtErr MIFStyleBlk::GetDefinition(long& color) {
    color = m_lColor;
    return FgnErrNone;
}

TFgnFmtErr MIFStyleBlk::Print(std::ostream& os) const {
    try {
        // There is no undefined state and no stream check first: the shape is always 32 and the
        // size always 0, so only the colour varies.
        os << "\tSymbol (32, " << mif_color(m_lColor, 0) << ", 0)\n";
        return stream_result(os);
    } catch (...) {
        // Stream exceptions become FgnErrFailed.
        return FgnErrFailed;
    }
}
