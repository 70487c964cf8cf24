// The GeoJSON sink: features as one FeatureCollection, as GeoJSON lines (one
// Feature per line) or as a GeoJSON sequence (one Feature per line, each
// after a record separator). Each feature is written at once: memory stays
// flat however many there are.
//
// The geometry is the feature's as simple features (arcs drawn at the arc
// step); the properties are the row under the column names (a name taken by
// a style key or repeated is numbered "#2", ...), then the style keys. The
// collection keeps the CoordSys clause as its "mif:coordsys" member.
#ifndef MIFKIT_FORMATS_GEOJSON_SINK_H
#define MIFKIT_FORMATS_GEOJSON_SINK_H

#include "patterns.h"
#include "simple_geometry.h"
#include "text_file.h"

#include <string>
#include <vector>

namespace geojson {

struct SinkOptions {
    enum class Form { Collection, Lines, Sequence } form = Form::Collection;
    std::string source;                          // the input, named in warnings
    double arcStep = mifdriver::kDefaultArcStep; // degrees
    features::PatternNames names;                // null: numbers
};

class Sink : public features::TextSink {
  public:
    // output holds one file.
    Sink(features::Output& output, SinkOptions options)
        : TextSink(output), m_O(std::move(options)) {}
    bool Begin(const std::shared_ptr<const features::Schema>& schema,
               features::Report& report) override;
    bool Write(const features::Feature& feature, features::Report& report) override;
    bool Finish(features::Report& report) override;

  private:
    SinkOptions m_O;
    std::vector<std::string> m_Keys; // the property names of the columns
    long long m_llWritten = 0;
};

// The JSON of a geometry ("null" for none).
void AppendGeometry(std::string& out, const features::SimpleGeometry& geometry);

} // namespace geojson

#endif
