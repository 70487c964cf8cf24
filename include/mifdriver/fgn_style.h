// Style objects: the appearance of points, lines, regions, texts and block
// insertions as the host describes it.
//
// Colours are in the host's byte order (red in the low byte); pattern and
// symbol names are the host's names. The order of the virtual operations in
// each class is part of the contract with the host.
#ifndef MIFDRIVER_FGN_STYLE_H
#define MIFDRIVER_FGN_STYLE_H

#include "mifdriver/export.h"
#include "mifdriver/fgn_error.h"
#include "mifdriver/fgn_types.h"

// Style of a point entity.
class MIFDRIVER_API CFgnStylePnt {
  public:
    CFgnStylePnt() = default;
    CFgnStylePnt(const CFgnStylePnt&) = default;
    CFgnStylePnt& operator=(const CFgnStylePnt&) = default;
    virtual ~CFgnStylePnt();

    // Not overridden by the driver: null with FgnErrNotImplemented.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;
    // The symbol name (owned by the style), with colour, rotation in degrees and size.
    virtual const char* GetDefinition(long& color, double& rotation, short& size,
                                      TFgnFmtErr& err) const = 0;
};

// Style of a line, polyline or arc.
class MIFDRIVER_API CFgnStyleLine {
  public:
    CFgnStyleLine() = default;
    CFgnStyleLine(const CFgnStyleLine&) = default;
    CFgnStyleLine& operator=(const CFgnStyleLine&) = default;
    virtual ~CFgnStyleLine();

    // Not overridden by the driver: null with FgnErrNotImplemented.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;
    // Colour and width.
    virtual TFgnFmtErr GetDefinition(long& color, short& width) = 0;
    // The line pattern name, owned by the style.
    virtual const char* GetLinePattern(TFgnFmtErr& err) const = 0;
};

// Style of a region: its border and its fill.
class MIFDRIVER_API CFgnStylePly {
  public:
    CFgnStylePly() = default;
    CFgnStylePly(const CFgnStylePly&) = default;
    CFgnStylePly& operator=(const CFgnStylePly&) = default;
    virtual ~CFgnStylePly();

    // Not overridden by the driver: null with FgnErrNotImplemented.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;
    // Border colour, fill fore- and background colours, border width.
    virtual TFgnFmtErr GetDefinition(long& lineColor, long& foreColor, long& backColor,
                                     short& lineWidth) = 0;
    // The fill pattern name, owned by the style.
    virtual const char* GetFillPattern(TFgnFmtErr& err) const = 0;
    // The border pattern name, owned by the style.
    virtual const char* GetLinePattern(TFgnFmtErr& err) const = 0;
};

// Style of a text or boxed text.
class MIFDRIVER_API CFgnStyleText {
  public:
    CFgnStyleText() = default;
    CFgnStyleText(const CFgnStyleText&) = default;
    CFgnStyleText& operator=(const CFgnStyleText&) = default;
    virtual ~CFgnStyleText();

    // Not overridden by the driver: null with FgnErrNotImplemented.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;
    // Size, colours, font effects, justification, angle in degrees and line spacing.
    virtual TFgnFmtErr GetDefinition(double& size, long& foreColor, long& backColor, TFgnBool& bold,
                                     TFgnBool& italic, TFgnBool& underline,
                                     TFgnJustification& justification, double& angle,
                                     double& spacing) = 0;
    // The font name, owned by the style.
    virtual const char* GetFont(TFgnFmtErr& err) const = 0;
};

// Style of a block insertion.
class MIFDRIVER_API CFgnStyleBlk {
  public:
    CFgnStyleBlk() = default;
    CFgnStyleBlk(const CFgnStyleBlk&) = default;
    CFgnStyleBlk& operator=(const CFgnStyleBlk&) = default;
    virtual ~CFgnStyleBlk();

    // Not overridden by the driver: null with FgnErrNotImplemented.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;
    // The colour.
    virtual TFgnFmtErr GetDefinition(long& color) = 0;
};

#endif
