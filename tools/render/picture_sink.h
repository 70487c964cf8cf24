// The picture sink: features drawn with their own styles, in the order they
// come, as SVG or PNG.
//
// With a window the picture is drawn as the features come. Without one, the
// window is the data's extent (with a small margin), known only once every
// feature has come: the items are recorded (their lines already simplified
// as far as any view of the data seen so far allows) and replayed into the
// picture at the end.
#ifndef MIFKIT_RENDER_PICTURE_SINK_H
#define MIFKIT_RENDER_PICTURE_SINK_H

#include "output.h"
#include "pipeline.h"
#include "scene.h"

#include <functional>
#include <memory>
#include <string>

namespace render {

struct PictureOptions {
    bool png = false;          // else SVG
    int width = 0, height = 0; // pixels; 0: from the other and the aspect ratio
    bool hasView = false;      // a window was given: view is the picture
    View view;
    bool transparent = false;                                    // no white background
    std::string source;                                          // the input, named in messages
    std::function<std::string(const mifdriver::Feature&)> where; // null: "object N"
};

class PictureSink : public features::Sink {
  public:
    // output holds one file.
    PictureSink(features::Output& output, PictureOptions options);
    ~PictureSink() override;
    bool Begin(const std::shared_ptr<const features::Schema>& schema,
               features::Report& report) override;
    bool Write(const mifdriver::Feature& feature, features::Report& report) override;
    bool Finish(features::Report& report) override;
    void Abort() override;

  private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace render

#endif
