// Settings-file lookups and the settings files mifkit writes.
#include "settings.h"

#include <mifdriver/feature.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace mif {

namespace {

// Maps a pattern kind to the settings section that names its numbers; a kind outside the switch
// falls through to the empty section name.
const char* ImportSection(features::Pattern kind) {
    switch (kind) {
    case features::Pattern::Line:
        return "Import Line Patterns";
    case features::Pattern::Fill:
        return "Import Fill Patterns";
    case features::Pattern::Symbol:
        return "Import Symbol Shapes";
    }
    return "";
}

} // namespace

// The reader is built with an empty first argument and a null second one, and only the settings
// path is given, so only its settings lookup is used.
Settings::Settings(const std::string& path) : m_Reader("", nullptr, path.c_str()) {}

bool Settings::Get(const char* section, const char* key, const char* defaultValue,
                   std::string& value) const {
    return m_Reader.GetSetting(section, key, defaultValue, value);
}

// Both found names and fallbacks are cached under the (kind, number) pair, so each pair is looked
// up in the file once; a number with no entry, such as 12, yields "12", because its decimal text
// is also the default passed to Get.
std::string Settings::Import(features::Pattern kind, int number) const {
    auto key = std::make_pair(static_cast<int>(kind), number);
    auto found = m_Names.find(key);
    if (found != m_Names.end()) return found->second;
    std::string text = std::to_string(number), name;
    if (!Get(ImportSection(kind), text.c_str(), text.c_str(), name)) name = text;
    m_Names.emplace(key, name);
    return name;
}

features::PatternNames Settings::Names() const {
    // The lambda captures this, so the Settings must outlive every function returned here.
    return [this](features::Pattern kind, int number) { return Import(kind, number); };
}

double Settings::ArcStep() const {
    std::string text;
    double step = mifdriver::kDefaultArcStep;
    // from_chars leaves step untouched when the text does not start with a number, so "abc" keeps
    // the default, while "7.5deg" gives 7.5 because only the leading number is parsed.
    if (Get("Arc Discretization", "Angle", "", text) && !text.empty())
        std::from_chars(text.data(), text.data() + text.size(), step);
    return step;
}

bool Storable(const std::string& value) {
    // Blanks are only checked at the ends, so "a b" and "a\tb" pass, while "a\nb" fails the
    // control-character loop below.
    if (value.empty() || value.size() > static_cast<size_t>(MIFReader::GetSettingLimit()) ||
        value.front() == ' ' || value.back() == ' ' || value.front() == '\t' ||
        value.back() == '\t')
        return false;
    for (unsigned char c : value)
        if (c < 0x20 && c != '\t') return false;
    return true;
}

bool WriteSettings(const std::string& path, const std::string& clause, const std::string& charset,
                   std::string& why) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    if (!clause.empty()) std::fprintf(f, "[Coordinate System]\nCOORDSYS=%s\n", clause.c_str());
    if (!charset.empty()) std::fprintf(f, "[Character Set]\nCHARSET=%s\n", charset.c_str());
    bool ok = std::ferror(f) == 0;
    // fclose runs even when a write already failed, so the file is always closed; ok stays false
    // if either step failed.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) why = "cannot be written";
    return ok;
}

} // namespace mif
