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

} // namespace mifdriver::platform

#endif
