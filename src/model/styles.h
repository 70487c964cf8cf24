// Internal header: the symbol, pen, region and block styles.
//
// Each style is built from parse records (MIF numbers mapped to host names
// through the import sections, MIF colours swapped to host order), from host
// values, or as a copy of another style of its class (the "pointer" copy
// constructors, which entities use to embed the host's style). Print writes
// the MIF clause lines, mapping names back through the export sections.
//
// Common rules:
// - Colours are held in host order.
// - A style built from an absent clause (or copied from one) is undefined:
//   it reports zeros and null names and its Print writes nothing and returns
//   FgnErrNoStyle. MIFStyleBlk has no such state.
// - m_pIni is the owner's settings reader, not owned; it may be null, which
//   behaves as a missing settings file.
// - Print returns FgnErrFailed when the stream is failed before (except
//   MIFStyleBlk) or after writing, else FgnErrNone. It uses the stream's
//   number formatting and never throws.
// - Names are owned copies; constructors and copies may throw std::bad_alloc.
// - Beware MIFStyleBlk(0, ini): a literal 0 is also a null pointer; write 0L.
#ifndef MIFDRIVER_MODEL_STYLES_H
#define MIFDRIVER_MODEL_STYLES_H

#include "common/owned_text.h"
#include "mifdriver/fgn_style.h"
#include "model/settings.h"
#include "parser/records.h"

#include <ostream>

// Symbol of a point entity.
class MIFStylePnt : public CFgnStylePnt {
  public:
    // From a Symbol clause; null gives the undefined style. The record's font
    // and file names are not used.
    MIFStylePnt(const mif_symbol_t* symbol, MIFReadIni* ini);
    // From host values; symbol copied (null stays null), rotation in degrees.
    MIFStylePnt(const char* symbol, long color, short rotation, short size, MIFReadIni* ini);
    // Copy for embedding; null gives the undefined style; white (0xFFFFFF) becomes 0.
    explicit MIFStylePnt(const MIFStylePnt* other);
    // Exact copy (colour unchanged).
    MIFStylePnt(const MIFStylePnt& other) = default;
    MIFStylePnt& operator=(const MIFStylePnt& other) = default;
    ~MIFStylePnt() override;

    // Colour, rotation and size, FgnErrNone; returns the symbol name (may be null).
    const char* GetDefinition(long& color, double& rotation, short& size,
                              TFgnFmtErr& err) const override;

    // TAB "Symbol (" shape ", " colour ", " size ")" line end; shape from
    // "Export Symbol Shapes" (32 when unmapped), colour in MIF order with a
    // negative colour written as 0, size the stored symbol size.
    TFgnFmtErr Print(std::ostream& os) const;

  private:
    mifdriver::OwnedText m_pszSymbol;
    long m_lColor;
    short m_nSize;
    double m_dRotation;
    MIFReadIni* m_pIni;
    TFgnBool m_bDefined;
};

// Pen of a line, polyline or arc.
class MIFStyleLine : public CFgnStyleLine {
  public:
    // From a Pen clause; null gives the undefined style (m_pIni is kept).
    MIFStyleLine(const mif_pen_t* pen, MIFReadIni* ini);
    // From host values; linePattern copied (null stays null).
    MIFStyleLine(short width, const char* linePattern, long color, MIFReadIni* ini);
    // Copy for embedding; null gives the undefined style; white becomes 0.
    explicit MIFStyleLine(const MIFStyleLine* other);
    // Exact copy.
    MIFStyleLine(const MIFStyleLine& other) = default;
    MIFStyleLine& operator=(const MIFStyleLine& other) = default;
    ~MIFStyleLine() override;

    // Colour and width; FgnErrNone.
    TFgnFmtErr GetDefinition(long& color, short& width) override;
    // The line pattern name (may be null), FgnErrNone.
    const char* GetLinePattern(TFgnFmtErr& err) const override;

    // TAB "Pen (" width "," pattern "," colour ")" line end, no spaces; pattern
    // from "Export Line Patterns", replaced by 1 outside 1..77; colour in MIF
    // order, a negative colour written as 0.
    TFgnFmtErr Print(std::ostream& os) const;

  private:
    short m_nWidth;
    long m_lColor;
    mifdriver::OwnedText m_pszLinePattern;
    MIFReadIni* m_pIni;
    TFgnBool m_bDefined;
};

// Border pen and fill of a region.
class MIFStylePly : public CFgnStylePly {
  public:
    // Undefined, everything zero or null.
    MIFStylePly();
    // From a Brush and a Pen clause, either may be null; defined when either is present.
    MIFStylePly(const mif_brush_t* brush, const mif_pen_t* pen, MIFReadIni* ini);
    // From host values; both names copied (null stays null).
    MIFStylePly(short lineWidth, const char* linePattern, long lineColor, const char* fillPattern,
                long foreColor, long backColor, MIFReadIni* ini);
    // Copy for embedding; null gives the undefined style; a white line colour
    // becomes 0, fill colours are kept.
    explicit MIFStylePly(const MIFStylePly* other);
    // Exact copy.
    MIFStylePly(const MIFStylePly& other) = default;
    MIFStylePly& operator=(const MIFStylePly& other) = default;
    ~MIFStylePly() override;

    // The three colours and the border width; FgnErrNone.
    TFgnFmtErr GetDefinition(long& lineColor, long& foreColor, long& backColor,
                             short& lineWidth) override;
    // The fill pattern name (may be null), FgnErrNone.
    const char* GetFillPattern(TFgnFmtErr& err) const override;
    // The border pattern name (may be null), FgnErrNone.
    const char* GetLinePattern(TFgnFmtErr& err) const override;

    // When a line pattern name is held: TAB "Pen (" width ", " pattern ", "
    // colour ")" line end. When a fill pattern name is held: TAB "Brush ("
    // fill ", " fore ", " back ")" line end. Patterns unchecked; negative
    // colours written as 0, a negative back colour as 16777215. A defined
    // style holding neither name writes nothing and returns FgnErrNone.
    TFgnFmtErr Print(std::ostream& os) const;

  private:
    mifdriver::OwnedText m_pszLinePattern;
    long m_lLineColor;
    short m_nLineWidth;
    mifdriver::OwnedText m_pszFillPattern;
    long m_lForeColor;
    long m_lBackColor;
    MIFReadIni* m_pIni;
    TFgnBool m_bDefined;
};

// Colour of a block insertion; always defined.
class MIFStyleBlk : public CFgnStyleBlk {
  public:
    MIFStyleBlk(long color, MIFReadIni* ini);
    // The colour from style->GetDefinition; a null style, or one that does not
    // answer FgnErrNone, gives colour 0.
    MIFStyleBlk(const CFgnStyleBlk* style, MIFReadIni* ini);
    // Copies colour and m_pIni; null gives colour 0 and no settings reader.
    explicit MIFStyleBlk(const MIFStyleBlk* other);
    MIFStyleBlk(const MIFStyleBlk&) = default;
    MIFStyleBlk& operator=(const MIFStyleBlk&) = default;
    ~MIFStyleBlk() override;

    // The colour; FgnErrNone.
    TFgnFmtErr GetDefinition(long& color) override;

    // TAB "Symbol (32, " colour ", 0)" line end, colour in MIF order (negative
    // written as 0). Writes without looking at the stream first; FgnErrFailed
    // when it is failed afterwards.
    TFgnFmtErr Print(std::ostream& os) const;

  private:
    long m_lColor;
    MIFReadIni* m_pIni;
};

#endif
