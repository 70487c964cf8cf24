/*
 * Implements the text style that MIFText and MIFMText embed. The reader constructor merges the
 * Font, Spacing, Justify, Angle and Label records, the host constructor takes values directly, and
 * the pointer copy prepares a host style for embedding. Print writes a Font clause (only when a
 * font name is held), then Spacing, Justify and Angle, and ends with an empty line. The font name
 * is escaped with MIF_EscapeText, and Print refuses a name too long for the lexer. GetSize and
 * SetSize let the owning entity read and replace the character size after construction.
 */
#include "model/text_style.h"

#include "model/text_escape.h"

#include <cstring>

namespace {

const long white = 0xFFFFFF;

TFgnBool flag(bool b) {
    return b ? FgnTrue : FgnFalse;
}

// The Justify keyword for a justification, null outside 0..16.
const char* justify_keyword(TFgnJustification justification) {
    // For example, 0 and 3..7 give "Left", 9 gives "Center", 12 gives "Right", and 17 or -1 give
    // null.
    int j = justification;
    if (j == 0 || (j >= 3 && j <= 7)) return "Left";
    if (j == 1 || (j >= 8 && j <= 10)) return "Center";
    if (j == 2 || (j >= 11 && j <= 16)) return "Right";
    return nullptr;
}

} // namespace

MIFStyleText::MIFStyleText(const mif_font_t* font, const mif_spacing_t* spacing,
                           const mif_justify_t* justify, const mif_angle_t* angle,
                           const mif_label_t* label, MIFReadIni* ini)
    : m_dSize(0.0), m_lForeColor(0), m_lBackColor(0), m_bBold(FgnFalse), m_bItalic(FgnFalse),
      m_bUnderline(FgnFalse), m_eJustification(FgnJustMifLeft), m_dAngle(0.0), m_dSpacing(1.0),
      m_pIni(ini), m_bDefined(FgnFalse), m_bHasBackColor(FgnFalse) {
    // Any record makes the style defined. A label record alone does this too, but its content is
    // never read.
    bool any = font != nullptr || spacing != nullptr || justify != nullptr || angle != nullptr ||
               label != nullptr;
    m_bDefined = flag(any);
    if (font != nullptr) {
        m_pszFont.assign(font->name);
        // Style bits: 1 is bold, 2 italic and 4 underline, so a style of 5 sets bold and
        // underline; Print rebuilds the same sum.
        m_bBold = flag((font->style & 1) != 0);
        m_bItalic = flag((font->style & 2) != 0);
        m_bUnderline = flag((font->style & 4) != 0);
        m_dSize = font->size;
        m_lForeColor = SwapRedBlue(font->forecolor);
        m_lBackColor = SwapRedBlue(font->backcolor);
        // The background counts as present only when form is nonzero, and only then does Print
        // write it.
        m_bHasBackColor = flag(font->form != 0);
    }
    if (spacing != nullptr) m_dSpacing = spacing->value;
    if (justify != nullptr) {
        // Justify values other than 2 and 3 keep FgnJustMifLeft.
        if (justify->value == 2)
            m_eJustification = FgnJustMifCenter;
        else if (justify->value == 3)
            m_eJustification = FgnJustMifRight;
    }
    if (angle != nullptr) m_dAngle = angle->value;
}

// The unnamed int and the two doubles are ignored. The background is always treated as present.
MIFStyleText::MIFStyleText(const char* font, TFgnBool bold, TFgnBool italic, TFgnBool underline,
                           double size, long foreColor, long backColor, double spacing,
                           TFgnJustification justification, double angle, int, double, double,
                           MIFReadIni* ini)
    : m_dSize(size), m_lForeColor(foreColor), m_lBackColor(backColor), m_bBold(bold),
      m_bItalic(italic), m_bUnderline(underline), m_eJustification(justification), m_dAngle(angle),
      m_dSpacing(spacing), m_pszFont(font), m_pIni(ini), m_bDefined(FgnTrue),
      m_bHasBackColor(FgnTrue) {}

// These defaults differ from the reader's (background white, spacing 0.0, justification 0), and
// they remain when the source is null or undefined.
MIFStyleText::MIFStyleText(const MIFStyleText* other)
    : m_dSize(0.0), m_lForeColor(0), m_lBackColor(white), m_bBold(FgnFalse), m_bItalic(FgnFalse),
      m_bUnderline(FgnFalse), m_eJustification(static_cast<TFgnJustification>(0)), m_dAngle(0.0),
      m_dSpacing(0.0), m_pIni(nullptr), m_bDefined(FgnFalse), m_bHasBackColor(FgnFalse) {
    if (other == nullptr || other->m_bDefined != FgnTrue) return;
    *this = *other;
    // Text in the colour of its background would be invisible.
    if (m_lForeColor == m_lBackColor) {
        // For example, 0x0000FF on 0x0000FF keeps the foreground and makes the background white,
        // and white on white turns the foreground to 0.
        if (m_lForeColor == white)
            m_lForeColor = 0;
        else
            m_lBackColor = white;
    }
}

MIFStyleText::~MIFStyleText() {}

TFgnFmtErr MIFStyleText::GetDefinition(double& size, long& foreColor, long& backColor,
                                       TFgnBool& bold, TFgnBool& italic, TFgnBool& underline,
                                       TFgnJustification& justification, double& angle,
                                       double& spacing) {
    size = m_dSize;
    foreColor = m_lForeColor;
    backColor = m_lBackColor;
    bold = m_bBold;
    italic = m_bItalic;
    underline = m_bUnderline;
    justification = m_eJustification;
    angle = m_dAngle;
    spacing = m_dSpacing;
    return FgnErrNone;
}

const char* MIFStyleText::GetFont(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_pszFont.get();
}

TFgnFmtErr MIFStyleText::Print(std::ostream& os) const {
    try {
        // Checked before definedness, so a failed stream gives FgnErrFailed even for an undefined
        // style.
        if (os.fail()) return FgnErrFailed;
        if (m_bDefined != FgnTrue) return FgnErrNoStyle;
        if (m_pszFont.get() != nullptr) {
            int style = (m_bBold == FgnTrue ? 1 : 0) + (m_bItalic == FgnTrue ? 2 : 0) +
                        (m_bUnderline == FgnTrue ? 4 : 0);
            const std::string font = MIF_EscapeText(m_pszFont.get());
            // Refused before anything is written, so a font name that is too long leaves the
            // stream untouched.
            if (!MIF_QuotedTextFits(font)) return FgnErrFailed;
            os << "\tFont (\"" << font << "\"," << style << ",0,"
               << SwapRedBlue(m_lForeColor < 0 ? 0 : m_lForeColor);
            // A negative background is written as swapped white, and a negative foreground as 0.
            if (m_bHasBackColor == FgnTrue)
                os << ',' << SwapRedBlue(m_lBackColor < 0 ? white : m_lBackColor);
            os << ")\n";
        }
        os << "\tSpacing " << m_dSpacing << '\n';
        os << "\tJustify ";
        const char* keyword = justify_keyword(m_eJustification);
        // Spacing and "Justify " are already written when a justification outside 0..16 makes
        // Print fail here.
        if (keyword == nullptr) return FgnErrFailed;
        os << keyword << '\n';
        // The extra line feed leaves the empty line that ends the style block.
        os << "\tAngle " << m_dAngle << "\n\n";
        return os.fail() ? FgnErrFailed : FgnErrNone;
    } catch (...) {
        return FgnErrFailed;
    }
}

double MIFStyleText::GetSize() const {
    return m_dSize;
}

void MIFStyleText::SetSize(double size) {
    // No range check is made; the value is stored as given.
    m_dSize = size;
}
