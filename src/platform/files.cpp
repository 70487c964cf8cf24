/*
 * Opens input files only when they are regular, without blocking on FIFOs, and prepares output
 * streams. UseOutputBuffer must run before OpenOutputFile, since it does nothing to an open
 * stream.
 */
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

namespace mifdriver::platform {

std::FILE* OpenRegularFile(const char* path) {
    if (path == nullptr || *path == '\0') return nullptr;
    // Without O_NONBLOCK, opening a FIFO waits for a writer before any check can run.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // errno is set after close so that close cannot overwrite it and the caller sees EINVAL.
        errno = EINVAL;
        return nullptr;
    }
    int flags = ::fcntl(fd, F_GETFL);
    // Regular-file reads then block normally; if F_GETFL fails the flag stays set.
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    // No FILE owns the descriptor on failure, so it is closed here.
    if (file == nullptr) ::close(fd);
    return file;
}

void OpenOutputFile(std::ofstream& out, const char* path) {
    struct stat info;
    // Checked before open creates the file, so only a file this call made is removed.
    const bool existed = ::stat(path, &info) == 0;
    try {
        out.open(path, std::ios::out | std::ios::trunc);
    } catch (...) {
        if (!existed) std::remove(path);
        throw;
    }
}

void UseOutputBuffer(std::ofstream& out, std::unique_ptr<char[]>& buffer) noexcept {
    if (out.is_open()) return;
    if (!buffer) buffer.reset(new (std::nothrow) char[kOutputBufferSize]);
    if (buffer)
        out.rdbuf()->pubsetbuf(buffer.get(), static_cast<std::streamsize>(kOutputBufferSize));
}

bool IsNonRegularFile(const char* path) {
    struct stat info;
    return path != nullptr && *path != '\0' && ::stat(path, &info) == 0 && !S_ISREG(info.st_mode);
}

} // namespace mifdriver::platform
