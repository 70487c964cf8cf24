// The MIF entry of the format registry: pairs read through the library's
// reader, and written from other formats through its writer.
#include "mif_sink.h"
#include "mif_source.h"
#include "registry.h"

namespace formats {
namespace {

std::unique_ptr<features::Source> MakeSource(const Options& o) {
    mif::SourceOptions in;
    in.mif = o.path;
    return std::make_unique<mif::Source>(in);
}

std::unique_ptr<features::Sink> MakeSink(const Options& o) {
    mif::SinkOptions out;
    out.flavour = mif::SinkOptions::Flavour::Convert;
    out.settings = o.settings;
    out.charset = o.charset;
    out.source = o.source;
    out.where = o.where;
    out.stage = o.stage;
    return std::make_unique<mif::Sink>(*o.output, out);
}

std::vector<std::string> Pair(const std::string& path) {
    return {path, mif::MidPathFor(path)};
}

} // namespace

extern const Format kMif = {"mif", "", "mif", nullptr, MakeSource, MakeSink, Pair};

} // namespace formats
