// Block definitions.
//
// The host's view of a block definition occupies slots 2 to 24 of CFgnBlk.
// This driver has no block definitions: it never creates a CFgnBlk, never
// implements these operations and never calls them (the writer refuses AddBlk
// with FgnErrNoBlocks; everything that would hand a block out answers null).
// They are declared only so that the slot layout matches the host's; the
// names are placeholders and carry no meaning.
#ifndef MIFDRIVER_FGN_BLOCK_H
#define MIFDRIVER_FGN_BLOCK_H

#include "mifdriver/export.h"
#include "mifdriver/fgn_error.h"
#include "mifdriver/fgn_types.h"

// A block definition (host side only).
class MIFDRIVER_API CFgnBlk {
  public:
    CFgnBlk() = default;
    CFgnBlk(const CFgnBlk&) = default;
    CFgnBlk& operator=(const CFgnBlk&) = default;
    virtual ~CFgnBlk();

    // Null with FgnErrNotImplemented unless the host's class overrides it.
    virtual const CFgnErr* GetLastError(TFgnFmtErr& err) const;

    // Slots 2 to 24: the host's operations; never called by the driver.
    virtual TFgnFmtErr Reserved2() = 0;
    virtual TFgnFmtErr Reserved3() = 0;
    virtual TFgnFmtErr Reserved4() = 0;
    virtual TFgnFmtErr Reserved5() = 0;
    virtual TFgnFmtErr Reserved6() = 0;
    virtual TFgnFmtErr Reserved7() = 0;
    virtual TFgnFmtErr Reserved8() = 0;
    virtual TFgnFmtErr Reserved9() = 0;
    virtual TFgnFmtErr Reserved10() = 0;
    virtual TFgnFmtErr Reserved11() = 0;
    virtual TFgnFmtErr Reserved12() = 0;
    virtual TFgnFmtErr Reserved13() = 0;
    virtual TFgnFmtErr Reserved14() = 0;
    virtual TFgnFmtErr Reserved15() = 0;
    virtual TFgnFmtErr Reserved16() = 0;
    virtual TFgnFmtErr Reserved17() = 0;
    virtual TFgnFmtErr Reserved18() = 0;
    virtual TFgnFmtErr Reserved19() = 0;
    virtual TFgnFmtErr Reserved20() = 0;
    virtual TFgnFmtErr Reserved21() = 0;
    virtual TFgnFmtErr Reserved22() = 0;
    virtual TFgnFmtErr Reserved23() = 0;
    virtual TFgnFmtErr Reserved24() = 0;
};

#endif
