// Input files and paths.
#include "files.h"
#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace features {

bool CheckInputFile(const std::string& path, bool nonEmpty, Report& report) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        report.Error(path + ": " + std::strerror(errno));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        report.Error(path + ": " + std::strerror(EISDIR));
        return false;
    }
    // A device or pipe may never end, and the reader reads a file more than once.
    if (!S_ISREG(info.st_mode)) {
        report.Error(path + ": not a regular file");
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        report.Error(path + ": " + std::strerror(errno));
        return false;
    }
    std::fclose(f);
    if (nonEmpty && info.st_size == 0) {
        report.Error(path + ": empty file, not a MIF file");
        return false;
    }
    return true;
}

bool PathExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Two paths match when device and inode agree, so a link or a differently spelled path to one file
// counts as the same; if either path cannot be stat'ed the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Only '/' separates parts: "a/b/c.mif" gives "c.mif", and "a/b/" gives "".
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A dot before the last slash belongs to a folder, so "v1.2/data" gives "", while "a.tar.gz" gives
// "gz" and "name." gives "".
std::string ExtensionOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot + 1);
}

long long FileSize(const std::string& path) {
    struct stat info;
    // A missing file and an empty one both give 0.
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

// ---- DirectOutput -------------------------------------------------------------

std::string DirectOutput::ScratchPath(const std::string& name) {
    // Every path handed out is remembered so that Commit or Drop can delete it later.
    std::string path = m_ScratchDir + "/" + name;
    m_Scratch.push_back(path);
    return path;
}

bool DirectOutput::Commit(Report&) {
    // Only the scratch paths are removed on commit; the paths in m_Names are left in place.
    for (const std::string& path : m_Scratch) std::remove(path.c_str());
    m_Scratch.clear();
    m_bCommitted = true;
    return true;
}

void DirectOutput::Drop() {
    for (const std::string& path : m_Scratch) std::remove(path.c_str());
    m_Scratch.clear();
    // After Commit, Drop leaves the files in m_Names alone; before it, they are removed only when
    // m_bDropRemoves is set, while scratch files are removed either way.
    if (!m_bCommitted && m_bDropRemoves)
        for (const std::string& path : m_Names) std::remove(path.c_str());
}

} // namespace features
