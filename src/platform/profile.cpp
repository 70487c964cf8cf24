// Private-profile lookup over a plain file.
//
// The file is scanned line by line through a fixed buffer. A single lookup
// scans it and stores nothing beyond one bounded line; ProfileCache scans it
// once into a map, so that many lookups over a large file do not rescan it.
#include "platform/profile.h"
#include "common/text.h"

#include "platform/files.h"

#include <cstdio>
#include <cstring>
#include <string>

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

// Walks the file's entries in order: section(begin, end) for each section
// header, entry(key begin, key end, value begin, value end) for each
// "key=value" line, which returns true to stop the walk.
template <class Section, class Entry>
void for_each_entry(std::FILE* f, Section&& section, Entry&& entry) {
    char line[max_line];
    int length = 0;
    bool first = true;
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
            section(name, name_end);
            continue;
        }
        const char* eq =
            static_cast<const char*>(std::memchr(begin, '=', static_cast<size_t>(end - begin)));
        if (eq == nullptr) continue;
        const char* name_end = eq;
        trim(&begin, &name_end);
        const char* value = eq + 1;
        trim(&value, &end);
        if (entry(begin, name_end, value, end)) return;
    }
}

// Looks key up in section; on success copies the value into buffer.
bool lookup(std::FILE* f, const char* section, const char* key, char* buffer, int size,
            int* copied) {
    bool in_section = false;
    bool found = false;
    for_each_entry(
        f, [&](const char* begin, const char* end) { in_section = same_name(begin, end, section); },
        [&](const char* name, const char* name_end, const char* value, const char* end) {
            if (!in_section || !same_name(name, name_end, key)) return false;
            *copied = copy_answer(value, end, buffer, size);
            found = true;
            return true;
        });
    return found;
}

// The map key of a section and a key: both lower-cased, joined by a NUL,
// which neither can hold.
std::string entry_name(const char* section, const char* section_end, const char* key,
                       const char* key_end) {
    std::string name;
    name.reserve(static_cast<size_t>((section_end - section) + (key_end - key) + 1));
    for (const char* p = section; p != section_end; ++p) name += ascii_lower(*p);
    name += '\0';
    for (const char* p = key; p != key_end; ++p) name += ascii_lower(*p);
    return name;
}

} // namespace

int GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                             char* buffer, int size, const char* file) {
    if (buffer == nullptr || size <= 0) return 0;
    if (section != nullptr && key != nullptr && file != nullptr && *file != '\0') {
        // Only a regular file has an end: a device or pipe could feed the scan forever.
        if (std::FILE* f = OpenRegularFile(file)) {
            int copied = 0;
            bool found = lookup(f, section, key, buffer, size, &copied);
            std::fclose(f);
            if (found) return copied;
        }
    }
    const char* value = defaultValue != nullptr ? defaultValue : "";
    return copy_answer(value, value + std::strlen(value), buffer, size);
}

bool ProfileCache::Load(const char* file) noexcept {
    Clear();
    try {
        std::FILE* f = file != nullptr && *file != '\0' ? OpenRegularFile(file) : nullptr;
        if (f != nullptr) {
            struct closer {
                std::FILE* f;
                ~closer() { std::fclose(f); }
            } close_file{f};
            std::string section;
            bool in_section = false; // entries before the first section header belong to none
            for_each_entry(
                f,
                [&](const char* begin, const char* end) {
                    section.assign(begin, end);
                    in_section = true;
                },
                [&](const char* name, const char* name_end, const char* value, const char* end) {
                    if (!in_section) return false;
                    // emplace keeps the first entry: the first match in file order wins.
                    m_Entries.emplace(
                        entry_name(section.data(), section.data() + section.size(), name, name_end),
                        std::string(value, end));
                    return false;
                });
        }
        m_bLoaded = true;
    } catch (...) {
        Clear();
    }
    return m_bLoaded;
}

void ProfileCache::Clear() noexcept {
    m_Entries.clear();
    m_bLoaded = false;
}

int ProfileCache::Get(const char* section, const char* key, const char* defaultValue, char* buffer,
                      int size) const noexcept {
    if (buffer == nullptr || size <= 0) return 0;
    if (section != nullptr && key != nullptr) {
        try {
            auto it = m_Entries.find(
                entry_name(section, section + std::strlen(section), key, key + std::strlen(key)));
            if (it != m_Entries.end())
                return copy_answer(it->second.data(), it->second.data() + it->second.size(), buffer,
                                   size);
        } catch (...) {
            // No room for the name: answer as a missing entry would.
        }
    }
    const char* value = defaultValue != nullptr ? defaultValue : "";
    return copy_answer(value, value + std::strlen(value), buffer, size);
}

} // namespace mifdriver::platform
