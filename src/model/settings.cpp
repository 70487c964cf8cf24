/*
 * Answers settings lookups from one file through MIFReadIni, or through the platform profile call
 * with no file name when no reader is given, and builds on them the pattern-number mappings, the
 * colour byte swap and the writer's defaults. Every lookup path writes into the one thread_local
 * answer buffer and returns it, so each answer must be used or copied before the next lookup on
 * the same thread. A reader loads its file into the cache on the first Read or on Reload; when
 * that load fails, each later lookup scans the file instead.
 */
#include "model/settings.h"

#include "common/text.h"
#include "mifdriver/mif_writer.h"

#include "platform/profile.h"
#include "runtime/numbers.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

const char default_file[] = "vurevi.ini";

// The answer area shared by every MIFReadIni of a thread.
thread_local char answer[kMIFSettingLimit + 1];

const char* file_name(const char* file) {
    return file != nullptr && *file != '\0' ? file : default_file;
}

// A missing settings reader answers as a missing file would.
char* read(MIFReadIni* ini, const char* section, const char* key, const char* defaultValue) {
    if (ini != nullptr) return ini->Read(section, key, defaultValue);
    mifdriver::platform::GetPrivateProfileStringA(section, key, defaultValue, answer, sizeof answer,
                                                  nullptr);
    return answer;
}

// The number's decimal text serves as both key and default, so an unmapped number such as 7
// answers "7"; 20 bytes hold the text of any int.
char* import_number(MIFReadIni* ini, const char* section, int number) {
    char text[20];
    std::snprintf(text, sizeof text, "%d", number);
    return read(ini, section, text, text);
}

// The name is also the default, so an unmapped name is parsed as a number itself: "12" gives 12,
// "Solid" gives 0.
int export_name(MIFReadIni* ini, const char* section, const char* name) {
    return F_Atoi(read(ini, section, name, name));
}

// Replaces *target by a new[] copy of value; false (target kept) when out of memory.
bool replace_string(char** target, const char* value) {
    // The copy is made before the old string is freed, so a failed allocation leaves *target and
    // its string intact.
    char* copy = mifdriver::text_copy_nothrow(value);
    if (copy == nullptr) return false;
    delete[] * target;
    *target = copy;
    return true;
}

} // namespace

MIFReadIni::MIFReadIni() : m_pszFile(default_file) {}

MIFReadIni::MIFReadIni(const char* file) : m_pszFile(file_name(file)) {}

MIFReadIni::~MIFReadIni() {}

const char* MIFReadIni::GetFile() const {
    return m_pszFile.get();
}

void MIFReadIni::Reload() const {
    m_Cache.Load(m_pszFile.get());
    // Set even when the load fails, so the file is not loaded again; Read then falls back to
    // scanning the file on each lookup.
    m_bRead = true;
}

char* MIFReadIni::Read(const char* section, const char* key, const char* defaultValue) const {
    if (!m_bRead) Reload();
    if (m_Cache.Loaded())
        m_Cache.Get(section, key, defaultValue, answer, sizeof answer);
    else
        mifdriver::platform::GetPrivateProfileStringA(section, key, defaultValue, answer,
                                                      sizeof answer, m_pszFile.get());
    return answer;
}

char* ImportSymbolShape(MIFReadIni* ini, int number) {
    return import_number(ini, "Import Symbol Shapes", number);
}

char* ImportFillPattern(MIFReadIni* ini, int number) {
    return import_number(ini, "Import Fill Patterns", number);
}

char* ImportLinePattern(MIFReadIni* ini, int number) {
    return import_number(ini, "Import Line Patterns", number);
}

int ExportSymbolShape(MIFReadIni* ini, const char* name) {
    int shape = export_name(ini, "Export Symbol Shapes", name);
    // A 0 result, from an unmapped name or an entry that does not start with a number, becomes
    // shape 32.
    return shape == 0 ? 32 : shape;
}

int ExportFillPattern(MIFReadIni* ini, const char* name) {
    return export_name(ini, "Export Fill Patterns", name);
}

int ExportLinePattern(MIFReadIni* ini, const char* name) {
    return export_name(ini, "Export Line Patterns", name);
}

long SwapRedBlue(long value) {
    unsigned long v = static_cast<unsigned long>(value);
    // Example: 0x12345678 keeps only 0x345678, and its outer bytes swap to give 0x785634.
    return static_cast<long>(((v & 0xFFul) << 16) | (v & 0xFF00ul) | ((v >> 16) & 0xFFul));
}

TFgnFmtErr MIF_ReadWriterSettings(MIFReadIni* ini, double* angle, char** coordsys, char** charset) {
    // Each answer is used before the next lookup overwrites the shared buffer.
    double step = F_Atof(read(ini, "Arc Discretization", "Angle", "5.0"));
    if (angle != nullptr) *angle = step;
    // A failed copy returns at once, so the charset lookup is never made and *charset keeps its
    // old string.
    if (coordsys != nullptr && !replace_string(coordsys, read(ini, "Coordinate System", "COORDSYS",
                                                              MIFWriter::kDefaultCoordSys)))
        return FgnErrFailed;
    if (charset != nullptr &&
        !replace_string(charset, read(ini, "Character Set", "CHARSET", "WindowsLatin1")))
        return FgnErrFailed;
    return FgnErrNone;
}
