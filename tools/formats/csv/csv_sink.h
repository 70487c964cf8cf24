// The CSV sink: a WKT column, the attribute columns, then the style columns,
// one row per feature written at once.
#ifndef MIFKIT_FORMATS_CSV_SINK_H
#define MIFKIT_FORMATS_CSV_SINK_H

#include "patterns.h"
#include "simple_geometry.h"
#include "text_file.h"

#include <string>

namespace csv {

struct SinkOptions {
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

  private:
    SinkOptions m_O;
    size_t m_nColumns = 0;
};

// A field, quoted when it holds a delimiter, quote or line break.
void AppendField(std::string& out, const std::string& text);
// The geometry as WKT (empty for none).
void AppendWkt(std::string& out, const features::SimpleGeometry& geometry);

} // namespace csv

#endif
