// The table of formats.
#include "registry.h"

#include "files.h"
#include "text_format.h"

#include <sstream>

namespace formats {

// Each format's folder defines its entry (format.cpp); registering one is a line here.
extern const Format kMif, kGeoJson, kGeoJsonLines, kGeoJsonSequence, kCsv;
// Named, ForPath and Sniffed take the first entry that matches, so the order decides ties; Sniffed
// falls back to kMif when no sniff claims the file.
const Format* const kFormats[] = {&kGeoJson, &kGeoJsonLines, &kGeoJsonSequence, &kCsv, &kMif};

namespace {

// Words are split on whitespace and matched whole, so "geo" does not match "geojson"; an empty
// list matches nothing.
bool InList(const char* list, const std::string& word) {
    std::istringstream words(list);
    for (std::string w; words >> w;)
        if (w == word) return true;
    return false;
}

} // namespace

const Format* Named(const std::string& name) {
    // Only the given name is lowered; f->name is compared as stored, so table names must be lower
    // case to be found.
    std::string lower = features::Lower(name);
    for (const Format* f : kFormats)
        if (lower == f->name || InList(f->aliases, lower)) return f;
    return nullptr;
}

const Format* ForPath(const std::string& path) {
    std::string ext = features::Lower(features::ExtensionOf(path));
    // A path without an extension is given no format here, not even MIF.
    if (ext.empty()) return nullptr;
    for (const Format* f : kFormats)
        if (InList(f->extensions, ext)) return f;
    return nullptr;
}

const Format& Sniffed(const std::string& path) {
    for (const Format* f : kFormats)
        if (f->sniff != nullptr && f->sniff(path)) return *f;
    return kMif;
}

std::string Names() {
    std::string names;
    for (const Format* f : kFormats) names += (names.empty() ? "" : ", ") + std::string(f->name);
    return names;
}

std::vector<std::string> OneFile(const std::string& path) {
    return {path};
}

} // namespace formats
