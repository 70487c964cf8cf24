// mifkit copy: the settings file. The writer takes its coordinate-system
// clause and character set from its settings file, so a copy writes one
// naming the source's clause and Charset (unless --settings names one).
#include "legacy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mifkit {
namespace legacy {

// A value a settings file holds unchanged: one line, no surrounding blanks, short enough.
bool Storable(const std::string& value) {
    if (value.empty() || value.size() > static_cast<size_t>(MIFReader::GetSettingLimit()) ||
        value.front() == ' ' || value.back() == ' ' || value.front() == '\t' ||
        value.back() == '\t')
        return false;
    for (unsigned char c : value)
        if (c < 0x20 && c != '\t') return false;
    return true;
}

bool WriteSettings(const std::string& path, const std::string& clause, const char* charset) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        FileError(path, std::strerror(errno));
        return false;
    }
    if (!clause.empty()) std::fprintf(f, "[Coordinate System]\nCOORDSYS=%s\n", clause.c_str());
    if (charset != nullptr) std::fprintf(f, "[Character Set]\nCHARSET=%s\n", charset);
    bool ok = std::ferror(f) == 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) FileError(path, "cannot be written");
    return ok;
}

} // namespace legacy
} // namespace mifkit
