// Internal header: the style of a text or boxed text.
//
// The character size belongs to the style but to no clause: the text
// entities derive it from the text box when reading (SetSize) and turn it
// back into a box when writing (GetSize).
#ifndef MIFDRIVER_MODEL_TEXT_STYLE_H
#define MIFDRIVER_MODEL_TEXT_STYLE_H

#include "common/owned_text.h"
#include "mifdriver/fgn_style.h"
#include "model/settings.h"
#include "parser/records.h"

#include <ostream>

class MIFStyleText : public CFgnStyleText {
  public:
    // From the text clauses, any of which may be null; defined when any is
    // present. Absent: no font, spacing 1.0, justification FgnJustMifLeft,
    // angle 0. Justify 2 gives FgnJustMifCenter, 3 FgnJustMifRight, anything
    // else FgnJustMifLeft. The label clause only counts for the definition.
    // May throw std::bad_alloc.
    MIFStyleText(const mif_font_t* font, const mif_spacing_t* spacing, const mif_justify_t* justify,
                 const mif_angle_t* angle, const mif_label_t* label, MIFReadIni* ini);
    // From host values; font copied (null stays null); the background colour
    // is always written. The label values are not used.
    MIFStyleText(const char* font, TFgnBool bold, TFgnBool italic, TFgnBool underline, double size,
                 long foreColor, long backColor, double spacing, TFgnJustification justification,
                 double angle, int labelType, double labelX, double labelY, MIFReadIni* ini);
    // Copy for embedding. Null or undefined: size 0, fore 0, back 0xFFFFFF,
    // no flags, justification 0, angle 0, spacing 0, no font, no settings
    // reader. Defined: every field, then equal colours are separated (white
    // on white becomes black on white; other equal pairs get a white back).
    explicit MIFStyleText(const MIFStyleText* other);
    // Exact copy. May throw std::bad_alloc.
    MIFStyleText(const MIFStyleText& other) = default;
    MIFStyleText& operator=(const MIFStyleText& other) = default;
    ~MIFStyleText() override;

    // All nine values; FgnErrNone.
    TFgnFmtErr GetDefinition(double& size, long& foreColor, long& backColor, TFgnBool& bold,
                             TFgnBool& italic, TFgnBool& underline,
                             TFgnJustification& justification, double& angle,
                             double& spacing) override;
    // The font name (may be null), FgnErrNone.
    const char* GetFont(TFgnFmtErr& err) const override;

    // With a font name: TAB "Font (\"" name "\"," style ",0," fore [",", back] ")"
    // line end; then TAB "Spacing " spacing, TAB "Justify " Left/Center/Right,
    // TAB "Angle " angle, each with a line end, and an empty line. FgnErrNoStyle
    // (nothing written) when undefined; FgnErrFailed on a failed stream, or
    // after an unfinished "Justify " when the justification is outside 0..16.
    // Never throws.
    TFgnFmtErr Print(std::ostream& os) const;
    // The character size in map units.
    double GetSize() const;
    // Replaces the character size.
    void SetSize(double size);

  private:
    double m_dSize;
    long m_lForeColor;
    long m_lBackColor;
    TFgnBool m_bBold;
    TFgnBool m_bItalic;
    TFgnBool m_bUnderline;
    TFgnJustification m_eJustification;
    double m_dAngle;
    double m_dSpacing;
    mifdriver::OwnedText m_pszFont;
    MIFReadIni* m_pIni;
    TFgnBool m_bDefined;
    TFgnBool m_bHasBackColor;
};

#endif
