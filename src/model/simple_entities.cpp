/*
 * Implements the point, line, one-line text, boxed text, block instance and placeholder entities,
 * on top of MIFEntity, which keeps each entity's key and layer. Reader constructors take a parser
 * record (null allowed), mark the entity read-only and put it on layer "0"; writer constructors
 * take plain coordinates and a style and leave the entity writable. Getters hand out pointers to
 * the entity's own members with FgnErrNone, or FgnErrNotImplemented for block features. Each Print
 * writes the entity's MIF lines and then its style, turning a failed stream or a caught exception
 * into FgnErrFailed.
 */
#include "model/simple_entities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// A style result as the entities' Print counts it: an undefined style is no error.
TFgnFmtErr StyleResult(TFgnFmtErr err) {
    // Point and line prints run their style result through this, so an entity without a defined
    // style still prints successfully.
    return err == FgnErrNoStyle ? FgnErrNone : err;
}

// The common end of a Print: the stream's state decides over a success.
TFgnFmtErr Finish(const std::ostream& os, TFgnFmtErr err) {
    // An earlier error wins; otherwise a stream that failed somewhere during the print turns
    // success into FgnErrFailed.
    if (err != FgnErrNone) return err;
    return os.fail() ? FgnErrFailed : FgnErrNone;
}

// Pi divided by 180, for turning the text angle in degrees into radians for std::cos and std::sin.
const double kDegToRad = 0.017453292519943295;

} // namespace

// ---- shared entity conventions ------------------------------------------

template <class Iface>
MIFEntity<Iface>::MIFEntity(TFgnBool readOnly) : m_pszKey("") {
    // The key starts as "" so GetKey returns text even before SetKey runs.
    this->m_bReadOnly = readOnly;
}

template <class Iface>
MIFEntity<Iface>::~MIFEntity() {}

template <class Iface>
const char* MIFEntity<Iface>::GetKey(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_pszKey.get();
}

template <class Iface>
const char* MIFEntity<Iface>::GetLayer(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_pszLayer.get();
}

template <class Iface>
void MIFEntity<Iface>::SetKey(const char* key, const char* layer) {
    // Both copies are built before either member is swapped, so if either copy throws, the old key
    // and layer both stay as they were.
    mifdriver::OwnedText newKey(key != nullptr ? key : "");
    mifdriver::OwnedText newLayer(layer);
    m_pszKey.swap(newKey);
    m_pszLayer.swap(newLayer);
}

// Explicit instantiations, since the template's members are defined only in this file; one per
// entity interface the driver uses.
template class MIFEntity<CFgnPnt>;
template class MIFEntity<CFgnLine>;
template class MIFEntity<CFgnText>;
template class MIFEntity<CFgnMText>;
template class MIFEntity<CFgnBlkInst>;
template class MIFEntity<CFgnUnknown>;
template class MIFEntity<CFgnPline>;
template class MIFEntity<CFgnCPline>;
template class MIFEntity<CFgnPly>;
template class MIFEntity<CFgnCPly>;
template class MIFEntity<CFgnArc>;

// ---- MIFPnt ---------------------------------------------------------------

MIFPnt::MIFPnt(const mif_point_t* point, const char* key, MIFReadIni* ini)
    : MIFEntity(FgnTrue), m_Pt(point != nullptr ? &point->pt : nullptr),
      m_Style(point != nullptr ? point->symbol : nullptr, ini) {
    // Entities built from a record always sit on layer "0"; a null record hands null to both the
    // point and the style.
    SetKey(key, "0");
}

MIFPnt::MIFPnt(double x, double y, const MIFStylePnt* style, const char* key, const char* layer)
    : MIFEntity(FgnFalse), m_Pt(x, y), m_Style(style) {
    SetKey(key, layer);
}

MIFPnt::~MIFPnt() {}

const CFgnPt* MIFPnt::GetPt(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Pt;
}

const CFgnStylePnt* MIFPnt::GetStyle(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Style;
}

// Output: "Point X Y", a line end, then the style's lines.
TFgnFmtErr MIFPnt::Print(std::ostream& os) const {
    if (os.fail()) return FgnErrFailed;
    try {
        os << "Point ";
        // A failing point ends the print before the line end and style are written.
        TFgnFmtErr err = m_Pt.Print(os);
        if (err != FgnErrNone) return err;
        os << '\n';
        return Finish(os, StyleResult(m_Style.Print(os)));
    } catch (...) { // a stream with exceptions enabled
        return FgnErrFailed;
    }
}

// ---- MIFLine --------------------------------------------------------------

MIFLine::MIFLine(const mif_line_t* line, const char* key, MIFReadIni* ini)
    : MIFEntity(FgnTrue), m_StartPt(line != nullptr ? &line->pt1 : nullptr),
      m_EndPt(line != nullptr ? &line->pt2 : nullptr),
      m_Style(line != nullptr ? line->pen : nullptr, ini) {
    SetKey(key, "0");
}

MIFLine::MIFLine(double x1, double y1, double x2, double y2, const MIFStyleLine* style,
                 const char* key, const char* layer)
    : MIFEntity(FgnFalse), m_StartPt(x1, y1), m_EndPt(x2, y2), m_Style(style) {
    SetKey(key, layer);
}

MIFLine::~MIFLine() {}

const CFgnPt* MIFLine::GetEndPt(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_EndPt;
}

const CFgnPt* MIFLine::GetStartPt(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_StartPt;
}

const CFgnStyleLine* MIFLine::GetStyle(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Style;
}

// Output: "Line X1 Y1 X2 Y2", a line end, then the pen.
TFgnFmtErr MIFLine::Print(std::ostream& os) const {
    if (os.fail()) return FgnErrFailed;
    try {
        os << "Line ";
        TFgnFmtErr err = m_StartPt.Print(os);
        if (err != FgnErrNone) return err;
        os << ' ';
        err = m_EndPt.Print(os);
        if (err != FgnErrNone) return err;
        os << '\n';
        return Finish(os, StyleResult(m_Style.Print(os)));
    } catch (...) {
        return FgnErrFailed;
    }
}

// ---- MIFText --------------------------------------------------------------

namespace {

// The record's first line, or "" when it has none.
const char* FirstLine(const mif_text_t* text) {
    // The record's lines form a null-terminated array; only the first is ever used by the one-line
    // text.
    if (text == nullptr || text->lines == nullptr || text->lines[0] == nullptr) return "";
    return text->lines[0];
}

} // namespace

MIFText::MIFText(const mif_text_t* text, const char* key, MIFReadIni* ini)
    : MIFEntity(FgnTrue), m_Pt(text != nullptr ? std::min(text->pt1.x, text->pt2.x) : 0.0,
                               text != nullptr ? std::min(text->pt1.y, text->pt2.y) : 0.0),
      // The justification is not taken: a one-line text is anchored at its lower-left corner.
      m_Style(text != nullptr ? text->font : nullptr, text != nullptr ? text->spacing : nullptr,
              nullptr, text != nullptr ? text->angle : nullptr,
              text != nullptr ? text->label : nullptr, ini) {
    SetKey(key, "0");
    // The character size is the box height over 1.5: corners at y 10 and 13 give height 3 and size
    // 2, which Print turns back into a box 1.5 * 2 = 3 high.
    if (text != nullptr) m_Style.SetSize(std::fabs(text->pt1.y - text->pt2.y) / 1.5);
    // Any lines after the first are dropped.
    m_pszText.assign(FirstLine(text));
}

MIFText::MIFText(const char* text, double x, double y, const MIFStyleText* style, const char* key,
                 const char* layer)
    : MIFEntity(FgnFalse), m_pszText(text), m_Pt(x, y), m_Style(style) {
    SetKey(key, layer);
}

MIFText::~MIFText() {}

const CFgnPt* MIFText::GetPt(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Pt;
}

const CFgnStyleText* MIFText::GetStyle(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Style;
}

const char* MIFText::GetText(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_pszText.get();
}

// Output: "Text", then TAB and the escaped text in quotes, then TAB and the two box corners worked
// out from the anchor, size, justification and angle, then the style.
TFgnFmtErr MIFText::Print(std::ostream& os) const {
    if (os.fail()) return FgnErrFailed;
    try {
        const std::string text = MIF_EscapeText(m_pszText.get());
        // The check is made before anything is written, so text that does not fit leaves the
        // stream untouched.
        if (!MIF_QuotedTextFits(text)) return FgnErrFailed;
        os << "Text\n\t\"" << text << "\"\n\t";

        double size = 0.0, angle = 0.0, spacing = 0.0;
        long fore = 0, back = 0;
        TFgnBool bold = FgnFalse, italic = FgnFalse, underline = FgnFalse;
        TFgnJustification just = FgnJustLeft;
        // GetDefinition only reads; the interface just does not say so.
        const_cast<MIFStyleText&>(m_Style).GetDefinition(size, fore, back, bold, italic, underline,
                                                         just, angle, spacing);
        TFgnFmtErr err = FgnErrNone;
        double x = m_Pt.GetX(err);
        double y = m_Pt.GetY(err);
        // Each character is taken to be one size wide: "hello" at size 2 gives width 10.
        const double width =
            static_cast<double>(m_pszText.get() != nullptr ? std::strlen(m_pszText.get()) : 0) *
            size;

        // Offsets of the anchor from the lower-left corner, along the
        // baseline (dx) and across it (dy).
        double dx = 0.0, dy = 0.0;
        // Each listed justification moves the anchor by a fraction of the width along the baseline
        // and of the size across it; any other value leaves the anchor at the lower-left corner.
        // Example: case 8 with size 2 and width 10 gives dx 5 and dy 2.
        switch (static_cast<int>(just)) {
        case 3:
            dy = size;
            break;
        case 4:
            dy = size / 2;
            break;
        case 8:
            dx = width / 2;
            dy = size;
            break;
        case 9:
            dx = width / 2;
            dy = size / 2;
            break;
        case 10:
            dx = width / 2;
            break;
        case 14:
            dx = width;
            dy = size;
            break;
        case 15:
            dx = width;
            dy = size / 2;
            break;
        case 16:
            dx = width;
            break;
        default:
            break;
        }
        // The anchor moves back by dx along the text angle, then by dy along the angle plus 90
        // degrees; at angle 0 the case 8 example moves it from (20, 30) to (15, 28).
        const double a = angle * kDegToRad;
        x -= std::cos(a) * dx;
        y -= std::sin(a) * dx;
        double across = angle + 90;
        // Only one turn is taken off; cos and sin give the same values either way.
        if (across > 360) across -= 360;
        const double b = across * kDegToRad;
        x -= std::cos(b) * dy;
        y -= std::sin(b) * dy;

        // The box is not rotated.
        err = MIFPt(x, y).Print(os);
        if (err != FgnErrNone) return err;
        os << ' ';
        // The upper corner adds the width and 1.5 size heights without rotation, matching the
        // reader's division by 1.5.
        err = MIFPt(x + width, y + 1.5 * size).Print(os);
        if (err != FgnErrNone) return err;
        os << '\n';
        if (os.fail()) return FgnErrFailed;
        // The style result is returned as it is, without the StyleResult mapping used by points
        // and lines.
        return m_Style.Print(os);
    } catch (...) { // exhausted memory for the escaped text, or a throwing stream
        return FgnErrFailed;
    }
}

// ---- MIFMText -------------------------------------------------------------

MIFMText::MIFMText(const mif_text_t* text, const char* key, MIFReadIni* ini)
    : MIFEntity(FgnTrue), m_MinPt(text != nullptr ? &text->pt1 : nullptr),
      m_MaxPt(text != nullptr ? &text->pt2 : nullptr),
      m_Style(text != nullptr ? text->font : nullptr, text != nullptr ? text->spacing : nullptr,
              text != nullptr ? text->justify : nullptr, text != nullptr ? text->angle : nullptr,
              text != nullptr ? text->label : nullptr, ini) {
    // Lines are joined with '\n' while lines counts them, so n record lines give n - 1 separators.
    SetKey(key, "0");
    std::string joined;
    int lines = 0;
    if (text != nullptr && text->lines != nullptr) {
        for (char* const* line = text->lines; *line != nullptr; ++line, ++lines) {
            if (lines > 0) joined += '\n';
            joined += *line;
        }
    }
    if (text != nullptr) {
        // The size the box gives one character: n lines and n - 1 gaps of
        // (spacing - 1) line heights, each line 1.5 character heights.
        const double n = lines > 0 ? lines : 1;
        double spacing = text->spacing != nullptr ? text->spacing->value : 1.0;
        if (!(spacing >= 1.0)) spacing = 1.0; // NaN too; the style keeps the record's value
        const double height = std::fabs(text->pt1.y - text->pt2.y);
        // Example: 3 lines, spacing 2 and box height 12 give 3 + 2 * 1 = 5 line heights, 12 / 5 =
        // 2.4 per line, and size 1.6.
        m_Style.SetSize(height / (n + (n - 1) * (spacing - 1)) / 1.5);
    }
    // A null record or one without lines leaves the text empty.
    m_pszText.assign(joined.c_str());
}

MIFMText::MIFMText(const char* text, double x1, double y1, double x2, double y2,
                   const MIFStyleText* style, const char* key, const char* layer)
    : MIFEntity(FgnFalse), m_pszText(text), m_MinPt(x1, y1), m_MaxPt(x2, y2), m_Style(style) {
    SetKey(key, layer);
}

MIFMText::~MIFMText() {}

const CFgnPt* MIFMText::GetMaxPt(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_MaxPt;
}

const CFgnPt* MIFMText::GetMinPt(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_MinPt;
}

const CFgnStyleText* MIFMText::GetStyle(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Style;
}

const char* MIFMText::GetText(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_pszText.get();
}

TFgnFmtErr MIFMText::Print(std::ostream& os) const {
    if (os.fail()) return FgnErrFailed;
    try {
        const std::string text = MIF_EscapeText(m_pszText.get());
        if (!MIF_QuotedTextFits(text)) return FgnErrFailed;
        // The text line is TAB, a space, then the quoted text; the corners follow on a line of
        // their own without a TAB.
        os << "Text\n\t \"" << text << "\"\n";
        if (os.fail()) return FgnErrFailed;
        TFgnFmtErr err = m_MinPt.Print(os);
        if (err != FgnErrNone) return err;
        os << ' ';
        err = m_MaxPt.Print(os);
        if (err != FgnErrNone) return err;
        os << '\n';
        if (os.fail()) return FgnErrFailed;
        // Unlike the other entities, an undefined style fails the boxed text.
        if (m_Style.Print(os) != FgnErrNone || os.fail()) return FgnErrFailed;
        // A blank line follows the style.
        os << '\n';
        return os.fail() ? FgnErrFailed : FgnErrNone;
    } catch (...) {
        return FgnErrFailed;
    }
}

// ---- MIFBlkInst -----------------------------------------------------------

MIFBlkInst::MIFBlkInst(const char* key, const char* layer, double x, double y,
                       const MIFStyleBlk* style)
    : MIFEntity(FgnFalse), m_Pt(x, y), m_Style(style) {
    // Only a writer constructor exists; a block instance is always writable.
    SetKey(key, layer);
}

MIFBlkInst::~MIFBlkInst() {}

// Clip points are refused with FgnErrNotImplemented and are not stored.
TFgnFmtErr MIFBlkInst::AddClipPt(double, double, double) {
    return FgnErrNotImplemented;
}

TFgnFmtErr MIFBlkInst::AddClipPt(double, double) {
    return FgnErrNotImplemented;
}

const std::list<const CFgnPt*>* MIFBlkInst::GetClippingPts(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnBlk* MIFBlkInst::GetBlock(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnPt* MIFBlkInst::GetPt(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Pt;
}

const CFgnStyleBlk* MIFBlkInst::GetStyle(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Style;
}

// Returns a pointer to a 3 x 3 matrix in the interface; none is kept, so it is always null with
// FgnErrNotImplemented.
auto MIFBlkInst::GetXForm(TFgnFmtErr& err) const -> const double (*)[3][3] {
    err = FgnErrNotImplemented;
    return nullptr;
}

// Never reported as an external reference.
TFgnBool MIFBlkInst::IsXRef(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnFalse;
}

// Written as a MIF point: "Point X Y", a line end, then the style, whose result goes to Finish
// without the StyleResult mapping.
TFgnFmtErr MIFBlkInst::Print(std::ostream& os) const {
    try {
        os << "Point ";
        m_Pt.Print(os);
        os << '\n';
        return Finish(os, m_Style.Print(os));
    } catch (...) {
        return FgnErrFailed;
    }
}

// ---- MIFUnknown -----------------------------------------------------------

MIFUnknown::MIFUnknown(const char* key) : MIFEntity(FgnTrue) {
    // A read placeholder carries only a key, always on layer "0".
    SetKey(key, "0");
}

// The first argument is ignored; only key and layer are kept.
MIFUnknown::MIFUnknown(const char*, const char* key, const char* layer) : MIFEntity(FgnFalse) {
    SetKey(key, layer);
}

MIFUnknown::~MIFUnknown() {}

const char* MIFUnknown::GetExplanation(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return "MIF NONE object, place holder for MID";
}

TFgnFmtErr MIFUnknown::Print(std::ostream& os) const {
    try {
        // The placeholder always writes a bare "NONE" line, keeping its place in step with the
        // data rows.
        os << "NONE\n";
        return os.fail() ? FgnErrFailed : FgnErrNone;
    } catch (...) {
        return FgnErrFailed;
    }
}
