// Input files and paths, as every command checks them.
#ifndef MIFKIT_FEATURES_FILES_H
#define MIFKIT_FEATURES_FILES_H

#include "pipeline.h"

#include <string>

namespace features {

// Checks that path names a readable regular file (and a non-empty one when
// nonEmpty); reports "PATH: why" and answers false otherwise.
bool CheckInputFile(const std::string& path, bool nonEmpty, Report& report);
// True when something (anything) exists at path.
bool PathExists(const std::string& path);
// True when path names a folder.
bool IsDirectory(const std::string& path);
// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);
// The last part of a path.
std::string BaseName(const std::string& path);
// The extension of a path's last part, without the dot ("" for none).
std::string ExtensionOf(const std::string& path);
// The size of a file in bytes, 0 when it cannot be told.
long long FileSize(const std::string& path);

} // namespace features

#endif
