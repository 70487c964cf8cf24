// Private-profile lookup over a plain file.
//
// The file is scanned line by line through a fixed buffer on every call: the
// settings file is small and read a handful of times per object, and a scan
// that stores nothing beyond one bounded line cannot be made to exhaust
// memory by a hostile file.
#include "platform/profile.h"
#include "common/text.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace mifdriver::platform {

namespace {

constexpr int max_line = 4096; // bytes of a line looked at, terminator included

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

using mifdriver::ascii_lower;

// Compares [begin, end) with the terminated name, ASCII case ignored.
bool same_name(const char* begin, const char* end, const char* name) {
    for (; begin != end; ++begin, ++name) {
        if (*name == '\0' || ascii_lower(*begin) != ascii_lower(*name)) return false;
    }
    return *name == '\0';
}

// Trims blanks from both ends of [*begin, *end).
void trim(const char** begin, const char** end) {
    while (*begin != *end && is_blank(**begin)) ++*begin;
    while (*end != *begin && is_blank((*end)[-1])) --*end;
}

// Reads the next line into line (at most max_line - 1 bytes kept, the rest
// skipped) without its line end. Returns false at the end of the file.
bool next_line(std::FILE* f, char* line, int* length) {
    int c = std::getc(f);
    if (c == EOF) return false;
    int n = 0;
    while (c != EOF && c != '\n') {
        if (n < max_line - 1) line[n++] = static_cast<char>(c);
        c = std::getc(f);
    }
    line[n] = '\0';
    *length = n;
    return true;
}

int copy_answer(const char* begin, const char* end, char* buffer, int size) {
    int n = static_cast<int>(end - begin);
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, begin, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

// Looks key up in section; on success copies the value into buffer.
bool lookup(std::FILE* f, const char* section, const char* key, char* buffer, int size,
            int* copied) {
    char line[max_line];
    int length = 0;
    bool first = true;
    bool in_section = false;
    while (next_line(f, line, &length)) {
        const char* begin = line;
        // A NUL inside the line ends it, as it would end any text read from it.
        const char* end = line + std::strlen(line);
        if (first && length >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0) begin += 3;
        first = false;
        trim(&begin, &end);
        if (begin == end || *begin == ';' || *begin == '#') continue;
        if (*begin == '[') {
            const char* name = begin + 1;
            const char* close =
                static_cast<const char*>(std::memchr(name, ']', static_cast<size_t>(end - name)));
            const char* name_end = close != nullptr ? close : end;
            trim(&name, &name_end);
            in_section = same_name(name, name_end, section);
            continue;
        }
        if (!in_section) continue;
        const char* eq =
            static_cast<const char*>(std::memchr(begin, '=', static_cast<size_t>(end - begin)));
        if (eq == nullptr) continue;
        const char* name_end = eq;
        trim(&begin, &name_end);
        if (!same_name(begin, name_end, key)) continue;
        const char* value = eq + 1;
        trim(&value, &end);
        *copied = copy_answer(value, end, buffer, size);
        return true;
    }
    return false;
}

} // namespace

int GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                             char* buffer, int size, const char* file) {
    if (buffer == nullptr || size <= 0) return 0;
    if (section != nullptr && key != nullptr && file != nullptr && *file != '\0') {
        if (std::FILE* f = std::fopen(file, "rb")) {
            // Only a regular file has an end: a device or pipe could feed the scan forever.
            struct stat info;
            int copied = 0;
            bool found = fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode) &&
                         lookup(f, section, key, buffer, size, &copied);
            std::fclose(f);
            if (found) return copied;
        }
    }
    const char* value = defaultValue != nullptr ? defaultValue : "";
    return copy_answer(value, value + std::strlen(value), buffer, size);
}

} // namespace mifdriver::platform
