// mifkit render: a picture of a MIF file, as SVG or PNG.
#ifndef MIFKIT_RENDER_H
#define MIFKIT_RENDER_H

#include <string>

namespace mifkit {

struct RenderOptions {
    std::string input;  // FILE.mif
    std::string output; // OUT.svg or OUT.png (the extension chooses the format)
    int width = 0;      // pixels; 0: from --height and the aspect ratio, or 1024
    int height = 0;     // pixels; 0: from the width and the aspect ratio
    bool hasBbox = false;
    double bbox[4] = {0, 0, 0, 0}; // XMIN, YMIN, XMAX, YMAX of the map window
    bool transparent = false;      // --background transparent (PNG only; SVG leaves it out)
    bool quiet = false;            // no progress line
};

// Parses the --bbox text "XMIN,YMIN,XMAX,YMAX"; false when it is not four
// finite numbers.
bool ParseBbox(const std::string& text, double bbox[4]);

// Draws the picture; the exit status (usage errors in the options give kUsage).
int RunRender(const RenderOptions& options);

} // namespace mifkit

#endif
