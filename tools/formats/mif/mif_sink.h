// The MIF sink: features handed to the library's MIFWriter as a host hands
// its objects over, through the public headers only: each feature as one
// entity through the writer's add operation with styles made by its style
// adds, its row into the writer's table, and the keys that tie them.
//
// The writer takes its CoordSys clause and Charset from its settings file,
// so the sink writes one naming the schema's clause (without Bounds, which
// the writer computes) and the Charset written, unless the command names a
// settings file of its own; that one must name the schema's coordinate
// system, since no sink converts coordinates. The pair is written through
// the output (a temporary pair moved into place when complete).
//
// Two flavours, as mifkit's commands have always written pairs:
//   Copy: a MIF pair again. The keys are the features' keys; a schema
//     without a MAPKEY column gets one of whole numbers (the keys), since the
//     writer always writes a table. Texts keep their bytes and Charset.
//   Convert: from another format. The keys are the features' numbers,
//     zero-padded so that the writer (which sorts by key text) keeps their
//     order, in a MAPKEY Char column. A first pass measures the texts: the
//     Charset written (WindowsLatin1 when every text fits, else UTF-8, unless
//     named), the width of Char columns without one, and the key width.
//     Texts are transcoded to the Charset written; a character it lacks
//     becomes '?', a text too long for its column is cut; both are noted.
#ifndef MIFKIT_FORMATS_MIF_SINK_H
#define MIFKIT_FORMATS_MIF_SINK_H

#include "output.h"
#include "pipeline.h"

#include <functional>
#include <memory>
#include <string>

namespace mif {

struct SinkOptions {
    enum class Flavour { Copy, Convert } flavour = Flavour::Copy;
    // A settings file of the command's, for the writer (and its pattern
    // names); "" for one of the sink's own.
    std::string settings;
    // Convert: the Charset written; "" chooses it (see above).
    std::string charset;
    // The input, and the file of its rows, named in messages about them.
    std::string source;
    std::string sourceRows;
    // How messages name a feature (the source's Where); null: "object N".
    std::function<std::string(const features::Feature&)> where;
    // Told the stage of a long run before it starts ("saving"); may be null.
    std::function<void(const char*)> stage;
};

class Sink : public features::Sink {
  public:
    // output holds the .MIF path and then the .MID path.
    Sink(features::Output& output, SinkOptions options);
    ~Sink() override;

    bool WantsPrepass() const override;
    bool Prepass(const features::Feature& feature, features::Report& report) override;
    bool Begin(const std::shared_ptr<const features::Schema>& schema,
               features::Report& report) override;
    bool Write(const features::Feature& feature, features::Report& report) override;
    bool Finish(features::Report& report) override;
    void Abort() override;
    void Notes(features::Report& report) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace mif

#endif
