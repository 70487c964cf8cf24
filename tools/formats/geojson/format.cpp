// The GeoJSON entries of the format registry: one source for every form
// (known by the content), a sink for each.
#include "geojson_sink.h"
#include "geojson_source.h"
#include "registry.h"

namespace formats {
namespace {

std::unique_ptr<features::Source> MakeSource(const Options& o) {
    return std::make_unique<geojson::Source>(o.path, o.quiet);
}

template <geojson::SinkOptions::Form form>
std::unique_ptr<features::Sink> MakeSink(const Options& o) {
    geojson::SinkOptions out;
    out.form = form;
    out.source = o.source;
    out.arcStep = o.arcStep;
    out.names = o.names;
    return std::make_unique<geojson::Sink>(*o.output, out);
}

using Form = geojson::SinkOptions::Form;

} // namespace

extern const Format kGeoJson = {"geojson",      "json",
                                "geojson json", geojson::IsGeoJsonFile,
                                MakeSource,     MakeSink<Form::Collection>,
                                OneFile};
extern const Format kGeoJsonLines = {
    "geojsonl", "", "geojsonl", nullptr, MakeSource, MakeSink<Form::Lines>, OneFile};
extern const Format kGeoJsonSequence = {
    "geojsons", "", "geojsons", nullptr, MakeSource, MakeSink<Form::Sequence>, OneFile};

} // namespace formats
