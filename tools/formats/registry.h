// The formats mifkit reads and writes: one table, one entry per format.
//
// Each format lives in a folder of its own (mif/, geojson/, csv/) with its
// source and/or sink and the entry that names them (its format.cpp). Adding
// a format is that folder and one line in registry.cpp.
#ifndef MIFKIT_FORMATS_REGISTRY_H
#define MIFKIT_FORMATS_REGISTRY_H

#include "output.h"
#include "patterns.h"
#include "pipeline.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace formats {

// What a command gives the source or sink it makes; each takes what it needs.
struct Options {
    std::string path;                            // the input, or the output (a MIF pair: its .MIF)
    features::Output* output = nullptr;          // a sink's files (see Format::Outputs)
    std::string source;                          // a sink's input, named in its messages
    std::string settings;                        // MIF: a settings file of the command's
    std::string charset;                         // MIF sink: the Charset written ("" chosen)
    double arcStep = mifdriver::kDefaultArcStep; // degrees, where curves are drawn
    features::PatternNames names;                // pattern and symbol names (null: numbers)
    bool quiet = false;                          // no notes
    std::function<std::string(const features::Feature&)> where; // a sink's names of features
    std::function<void(const char*)> stage; // told the stage of a long run ("saving")
};

struct Format {
    const char* name;       // as --format takes it
    const char* aliases;    // other names, blank-separated ("" none)
    const char* extensions; // lower case, blank-separated
    // True when the file's content is this format's; null: not told by content.
    bool (*sniff)(const std::string& path);
    // Null when the format is not read (or not written).
    std::unique_ptr<features::Source> (*source)(const Options& options);
    std::unique_ptr<features::Sink> (*sink)(const Options& options);
    // The files a sink writes for an output path, the path first.
    std::vector<std::string> (*outputs)(const std::string& path);
};

// The format of that name or alias (without regard to case), null when none.
const Format* Named(const std::string& name);
// The format whose extension the path has (without regard to case), null when none.
const Format* ForPath(const std::string& path);
// The format the file's content says, or the format of the files that no
// content tells (MIF), when none says.
const Format& Sniffed(const std::string& path);
// The names of every format, for messages: "geojson, geojsonl, ...".
std::string Names();

// The one file an output path names (every format but a MIF pair).
std::vector<std::string> OneFile(const std::string& path);

} // namespace formats

#endif
