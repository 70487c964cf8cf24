// Internal header: opening input files without ever blocking on them.
#ifndef MIFDRIVER_PLATFORM_FILES_H
#define MIFDRIVER_PLATFORM_FILES_H

#include <cstdio>
#include <fstream>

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

} // namespace mifdriver::platform

#endif
