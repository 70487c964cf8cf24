// The CSV entry of the format registry: written only.
#include "csv_sink.h"
#include "registry.h"

namespace formats {
namespace {

std::unique_ptr<features::Sink> MakeSink(const Options& o) {
    csv::SinkOptions out;
    out.arcStep = o.arcStep;
    out.names = o.names;
    return std::make_unique<csv::Sink>(*o.output, out);
}

} // namespace

extern const Format kCsv = {"csv", "", "csv", nullptr, nullptr, MakeSink, OneFile};

} // namespace formats
