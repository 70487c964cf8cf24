// The two back ends of `mifkit render`: SVG text and a cairo raster saved as PNG.
#ifndef MIFKIT_RENDER_BACKENDS_H
#define MIFKIT_RENDER_BACKENDS_H

#include "scene.h"

#include <cstdio>
#include <memory>
#include <string>

namespace render {

// A sink that also finishes its output file.
class Output : public Sink {
  public:
    // Writes what is still pending and closes the file; false with why on failure.
    virtual bool Finish(std::string& why) = 0;
};

// Streams SVG to path as the items arrive. Null with why when the file
// cannot be created.
std::unique_ptr<Output> OpenSvg(const std::string& path, const View& view, bool whiteBackground,
                                std::string& why);

// Draws into a raster of the view's size and writes it as PNG to path on
// Finish. Null with why when the raster cannot be made.
std::unique_ptr<Output> OpenPng(const std::string& path, const View& view, bool whiteBackground,
                                std::string& why);

} // namespace render

#endif
