// Internal header: private-profile (INI file) lookup.
//
// The settings file is read with the usual private-profile rules, provided
// here by the library itself:
// - "[name]" lines open a section; "key=value" lines give entries. Section
//   and key names compare without regard to ASCII case. White space (blanks
//   and tabs) around names and values is dropped; anything else, double
//   quotes included, is kept as written.
// - Lines whose first non-blank character is ';' or '#' are comments; other
//   lines without '=' outside a section header are ignored. Comments after a
//   value are part of the value.
// - CR LF and LF line ends; a UTF-8 byte order mark at the start is skipped.
// - A section may appear more than once; the first matching entry in file
//   order wins.
// - Only the first 4095 bytes of a line are looked at, so a name must fit in
//   them; the rest of a longer line is skipped without being stored.
// - The file name is opened as given: a bare name is looked up relative to
//   the current directory (no system directory is searched). Anything but a
//   regular file (a directory, device or pipe) counts as missing.
#ifndef MIFDRIVER_PLATFORM_PROFILE_H
#define MIFDRIVER_PLATFORM_PROFILE_H

#include <string>
#include <unordered_map>

namespace mifdriver::platform {

// Copies the value of key in section of file into buffer, or defaultValue
// (empty when null) when the file cannot be read or has no such section or
// key. A null section or key, or a null file, counts as not found (unlike the
// platform call, which would list names instead). The answer is cut to
// size - 1 characters and always terminated when size > 0. Returns the number
// of characters copied, without the terminator; 0 when buffer is null or
// size <= 0. Never throws and allocates nothing.
int GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                             char* buffer, int size, const char* file);

// The entries of one settings file, read once, answering exactly as
// GetPrivateProfileStringA over that file would. It holds every entry of the
// file (each line's first 4095 bytes at most).
class ProfileCache {
  public:
    // Reads file (null or empty: no file; a file that cannot be read answers
    // every lookup with the default). False, with nothing kept, only when
    // memory ran out. Never throws.
    bool Load(const char* file) noexcept;
    // Forgets the entries; Loaded() is then false.
    void Clear() noexcept;
    bool Loaded() const noexcept { return m_bLoaded; }
    // As GetPrivateProfileStringA over the loaded file.
    int Get(const char* section, const char* key, const char* defaultValue, char* buffer,
            int size) const noexcept;

  private:
    // Lower-case section, a NUL, lower-case key -> the value as written.
    std::unordered_map<std::string, std::string> m_Entries;
    bool m_bLoaded = false;
};

} // namespace mifdriver::platform

#endif
