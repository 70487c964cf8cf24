// The temporary directory of an output and its clean-up on signals. The
// files are moved into place only when complete, so a failed or interrupted
// command leaves neither a half-written output nor a truncated old one
// behind, and writing a file onto itself is safe.
#include "temp_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace mifkit {
namespace {

// Paths removed when a signal ends the program (async-signal-safe removal).
char g_CleanupFiles[TempOutput::kSlots][4096];
char g_CleanupDir[4096];

void RemoveTemporaries() {
    for (char* path : g_CleanupFiles)
        if (path[0] != '\0') ::unlink(path);
    if (g_CleanupDir[0] != '\0') ::rmdir(g_CleanupDir);
}

extern "C" void OnSignal(int sig) {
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
    Remove();
}

void TempOutput::Remove() {
    if (m_Path.empty()) return;
    RemoveTemporaries();
    for (char* path : g_CleanupFiles) path[0] = '\0';
    g_CleanupDir[0] = '\0';
    m_Path.clear();
}

bool TempOutput::Create(const std::string& besides, std::string& dir, std::string& why) {
    size_t slash = besides.find_last_of('/');
    dir = slash == std::string::npos ? "." : besides.substr(0, slash + 1);
    if (dir.empty()) dir = "/";
    std::string templ = dir + (dir.back() == '/' ? "" : "/") + ".mifkit-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    m_Path = buf.data();
    if (!SetCleanup(g_CleanupDir, m_Path)) {
        why = std::strerror(ENAMETOOLONG);
        return false;
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, OnSignal);
    return true;
}

std::string TempOutput::File(int slot, const std::string& name) {
    std::string path = m_Path + "/" + name;
    if (slot >= 0 && slot < kSlots) SetCleanup(g_CleanupFiles[slot], path);
    return path;
}

} // namespace mifkit
