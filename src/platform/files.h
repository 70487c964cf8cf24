// Internal header: opening input files without ever blocking on them.
#ifndef MIFDRIVER_PLATFORM_FILES_H
#define MIFDRIVER_PLATFORM_FILES_H

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <memory>

namespace mifdriver::platform {

// The regular file at path opened for binary reading, or null when it cannot
// be opened or is anything else (a directory, FIFO, socket or device). The
// open itself does not block, so a FIFO without a writer answers at once.
std::FILE* OpenRegularFile(const char* path);

// Whether path names something that exists and is not a regular file (after
// following links): an output there would block, or write to a device.
bool IsNonRegularFile(const char* path);

// Opens out on path for writing, truncated. filebuf::open creates the file
// before it allocates its buffer: when that allocation throws, a file this
// call created is removed before the exception goes on.
void OpenOutputFile(std::ofstream& out, const char* path);

// The write buffer of the files the writer makes: large, so that a save
// costs few system calls whatever the stream's own buffer size.
constexpr size_t kOutputBufferSize = size_t{1} << 20;

// Gives out, while it is closed, buffer (of kOutputBufferSize bytes, made
// here when null) as its write buffer; without memory for it the stream keeps
// its own. The buffer must outlive every use the stream makes of it. Never throws.
void UseOutputBuffer(std::ofstream& out, std::unique_ptr<char[]>& buffer) noexcept;

} // namespace mifdriver::platform

#endif
