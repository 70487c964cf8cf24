// Error objects handed out through GetLastError.
//
// CFgnErr is what the host sees; MIFErr is the driver's error object, whose
// description is a string resource of the library. The order of the virtual
// operations is part of the contract with the host.
#ifndef MIFDRIVER_FGN_ERROR_H
#define MIFDRIVER_FGN_ERROR_H

#include "mifdriver/export.h"
#include "mifdriver/fgn_types.h"

#include <cstdint>

// Opaque handle of a loaded module; only the library knows its layout.
struct mifdriver_module;

// Abstract error object. Holds no data; every getter has a default.
class MIFDRIVER_API CFgnErr {
  public:
    CFgnErr() {}
    // Copies nothing: there is nothing to copy.
    CFgnErr(const CFgnErr&) {}
    // Copies nothing: there is nothing to copy.
    CFgnErr& operator=(const CFgnErr&) { return *this; }
    virtual ~CFgnErr() = 0;

    // Description text owned by the object, or null; default: null, FgnErrNotImplemented.
    virtual const char* GetDescription(TFgnFmtErr& err) const;
    // Path of a help file, or null; default: null, FgnErrNotImplemented.
    virtual const char* GetHelpFilePath(TFgnFmtErr& err) const;
    // Topic in the help file; default: 0, FgnErrNotImplemented.
    virtual int32_t GetHelpTopicId(TFgnFmtErr& err) const;
    // Name of the component that raised the error; default: "ORBIS", FgnErrNone.
    virtual const char* GetSource(TFgnFmtErr& err) const;
    // Numeric error identifier; default: 0, FgnErrNotImplemented.
    virtual int32_t GetErrorId(TFgnFmtErr& err) const;
};

// The driver's error object: a description loaded from the library's string
// resources by identifier. Never throws; a failed load leaves no description.
class MIFDRIVER_API MIFErr : public CFgnErr {
  public:
    // No description (identifier 0); looks up the library's module handle once per process.
    MIFErr();
    // The copy gets its own description buffer.
    MIFErr(const MIFErr& other);
    // Takes the other's identifier and its own copy of the description.
    MIFErr& operator=(const MIFErr& other);
    // Frees the description.
    ~MIFErr() override;

    // The description (owned, valid until the next SetStringId); null with FgnErrFailed when none.
    const char* GetDescription(TFgnFmtErr& err) const override;

    // Loads the string resource id; FgnErrFailed (and no description) when it is missing or
    // empty or no buffer can be had; the same id as the current one changes nothing.
    TFgnFmtErr SetStringId(unsigned id);

  private:
    uint32_t m_nStringId;   // identifier of the loaded description; 0: none
    char* m_pszDescription; // 512-byte buffer, or null
    static const mifdriver_module* m_hDllModuleHandle; // the library's own module; never released
};

#endif
