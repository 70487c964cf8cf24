// Internal header: the settings file (by default "vurevi.ini"), the mapping
// between MIF pattern numbers and the host's pattern names, the writer's
// defaults, and the conversion between MIF and host colours.
//
// Every lookup answers in one buffer of 128 characters per thread: consume
// (copy) an answer before the next lookup on the same thread.
#ifndef MIFDRIVER_MODEL_SETTINGS_H
#define MIFDRIVER_MODEL_SETTINGS_H

#include "common/owned_text.h"
#include "mifdriver/fgn_types.h"
#include "platform/profile.h"

// Read access to one settings file. The name is used as given: a bare name
// is looked up relative to the current directory (see platform/profile.h).
// The longest value a settings lookup answers in full.
constexpr int kMIFSettingLimit = 127;

class MIFReadIni {
  public:
    // The file "vurevi.ini".
    MIFReadIni();
    // A copy of file; null or empty selects "vurevi.ini". May throw std::bad_alloc.
    explicit MIFReadIni(const char* file);
    MIFReadIni(const MIFReadIni&) = delete;
    MIFReadIni& operator=(const MIFReadIni&) = delete;
    // Frees the name.
    virtual ~MIFReadIni();

    // The file name, owned by the object.
    const char* GetFile() const;
    // Reads the file again, once, for the lookups that follow (each LoadData
    // does this). Without it the first lookup reads the file. When memory
    // runs out the lookups scan the file each time instead; the answers are
    // the same. Never throws.
    void Reload() const;
    // The value of key in section, or defaultValue (empty when null) when the
    // file, the section or the key is missing, cut to 127 characters. A null
    // section or key counts as missing. Returns the thread's answer buffer.
    char* Read(const char* section, const char* key, const char* defaultValue) const;

  private:
    mifdriver::OwnedText m_pszFile;
    mutable mifdriver::platform::ProfileCache m_Cache;
    mutable bool m_bRead = false; // the file was read into m_Cache (or that failed)
};

// Host name for a MIF number: the entry under the number's decimal text in
// "Import Symbol Shapes" / "Import Fill Patterns" / "Import Line Patterns",
// that text itself when there is none. Returns the thread's answer buffer.
// A null ini behaves as a missing settings file.
char* ImportSymbolShape(MIFReadIni* ini, int number);
char* ImportFillPattern(MIFReadIni* ini, int number);
char* ImportLinePattern(MIFReadIni* ini, int number);

// MIF number for a host name: the leading integer of the entry under name in
// "Export Symbol Shapes" / "Export Fill Patterns" / "Export Line Patterns",
// of name itself when there is none, 0 when that text does not start with a
// number. A null name counts as unmapped (0). ExportSymbolShape gives 32
// instead of 0. A null ini behaves as a missing settings file.
int ExportSymbolShape(MIFReadIni* ini, const char* name);
int ExportFillPattern(MIFReadIni* ini, const char* name);
int ExportLinePattern(MIFReadIni* ini, const char* name);

// Converts between MIF colour order (red in bits 16..23) and host order (red
// in bits 0..7): swaps the two outer bytes of the low 24 bits, keeps green,
// drops everything above bit 23. Result within 0..0xFFFFFF.
long SwapRedBlue(long value);

// The writer's defaults: *angle = "Arc Discretization"/"Angle" (default
// "5.0") as a number; *coordsys = a new[] copy of "Coordinate System"/
// "COORDSYS" (default MIFWriter::kDefaultCoordSys); *charset = a new[]
// copy of "Character Set"/"CHARSET" (default "WindowsLatin1"). Each previous
// string is delete[]d and replaced; the caller owns the new ones. Never
// throws: FgnErrFailed when a copy cannot be allocated (that string and the
// ones after it keep their previous value), else FgnErrNone. Null output
// pointers are skipped.
TFgnFmtErr MIF_ReadWriterSettings(MIFReadIni* ini, double* angle, char** coordsys, char** charset);

#endif
