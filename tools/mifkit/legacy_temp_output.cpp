// mifkit copy: the temporary output. The pair is written into a temporary
// directory beside the output and moved into place only when the whole source
// has been read and saved, so a failed or interrupted copy leaves neither a
// half-written pair nor a truncated old one behind, and copying a pair onto
// itself is safe.
#include "legacy.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace mifkit {
namespace legacy {
namespace {

// Paths removed when a signal ends the copy (async-signal-safe removal).
char g_CleanupFiles[3][4096];
char g_CleanupDir[4096];

void RemoveTemporaries() {
    for (char* path : g_CleanupFiles)
        if (path[0] != '\0') ::unlink(path);
    if (g_CleanupDir[0] != '\0') ::rmdir(g_CleanupDir);
}

extern "C" void OnLegacySignal(int sig) {
    RemoveTemporaries();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

bool SetCleanup(char* slot, const std::string& path) {
    if (path.size() >= sizeof g_CleanupDir) return false;
    std::memcpy(slot, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

TempOutput::~TempOutput() {
    RemoveTemporaries();
    for (char* path : g_CleanupFiles) path[0] = '\0';
    g_CleanupDir[0] = '\0';
}

bool TempOutput::Create(const std::string& besides) {
    size_t slash = besides.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : besides.substr(0, slash + 1);
    if (dir.empty()) dir = "/";
    std::string templ = dir + (dir.back() == '/' ? "" : "/") + ".mifkit-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
        FileError(dir, std::string("cannot create a file here: ") + std::strerror(errno));
        return false;
    }
    m_Path = buf.data();
    if (!SetCleanup(g_CleanupDir, m_Path)) return false;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, OnLegacySignal);
    return true;
}

std::string TempOutput::File(int slot, const std::string& name) {
    std::string path = m_Path + "/" + name;
    SetCleanup(g_CleanupFiles[slot], path);
    return path;
}

bool TempOutput::Publish(const std::string& tmpMif, const std::string& tmpMid,
                         const std::string& mif, const std::string& mid) {
    if (std::rename(tmpMid.c_str(), mid.c_str()) != 0) {
        FileError(mid, std::strerror(errno));
        return false;
    }
    if (std::rename(tmpMif.c_str(), mif.c_str()) != 0) {
        FileError(mif, std::strerror(errno));
        return false;
    }
    return true;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace legacy
} // namespace mifkit
