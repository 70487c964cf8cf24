// The picture of `mifkit render` as a stream of drawing items in pixel space.
//
// The scene builder turns each feature into paths (with pen and brush) and
// texts, already mapped to the picture, simplified and culled. The SVG and
// the cairo back ends both consume these items, so the two pictures agree.
#ifndef MIFKIT_RENDER_SCENE_H
#define MIFKIT_RENDER_SCENE_H

#include <mifdriver/feature.h>

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// An opaque colour, 0xRRGGBB.
using Rgb = std::uint32_t;

// The outline of a path.
struct Pen {
    bool visible = false;
    Rgb color = 0;
    double width = 1;           // pixels
    std::vector<double> dashes; // pixels, on and off; empty: solid
};

// The fill of a path.
enum class Hatch { kNone, kHorizontal, kVertical, kFalling, kRising, kGrid, kCross };

struct Brush {
    bool visible = false;
    Rgb fore = 0;
    Hatch hatch = Hatch::kNone; // kNone: a solid fill in fore
    bool hasBack = false;       // a hatch's gaps filled with back
    Rgb back = 0;
};

// One piece of a path. Arcs are pieces of an axis-aligned ellipse in picture
// space; angles are in radians, measured with Y up (as on the map); the arc
// runs from a0 to a1, counter-clockwise as seen in the picture when a1 > a0.
// Each piece spans at most a quarter turn, so both back ends can draw it
// without special cases.
struct Segment {
    enum Kind : std::uint8_t { kMove, kLine, kArc, kClose } kind;
    std::uint32_t arc = 0; // kArc: its curve in the path's arcs
    double x = 0, y = 0;   // kMove, kLine: the point; kArc: the end point
};

// The curve of an arc segment. Apart from the segments, so that the points of
// lines, which are nearly all of a picture, stay small.
struct ArcPiece {
    double cx = 0, cy = 0, rx = 0, ry = 0;
    double a0 = 0, a1 = 0;
};

struct Path {
    std::vector<Segment> segments;
    std::vector<ArcPiece> arcs;
    Pen pen;
    Brush brush;
    bool evenOdd = false; // regions: rings inside rings are holes
};

enum class Anchor { kStart, kMiddle, kEnd };

// One line of text. (x, y) is the anchor on the baseline; the text turns
// counter-clockwise by angle degrees around it.
struct Text {
    std::string utf8;
    double x = 0, y = 0;
    double size = 0; // font size in pixels
    double angle = 0;
    Anchor anchor = Anchor::kStart;
    Rgb color = 0;
    std::string font; // family name, may be empty
    bool bold = false, italic = false, underline = false;
    bool halo = false; // an outline in haloColor around the glyphs
    Rgb haloColor = 0xFFFFFF;
    double haloWidth = 2; // pixels beyond the glyphs' outline, set when fitted
};

// What the back ends implement: items in picture pixels, in drawing order.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual void DrawPath(const Path& path) = 0;
    virtual void DrawText(const Text& text) = 0;
};

// A symbol: its shape is drawn at a size in pixels whatever the scale.
struct Marker {
    double x = 0, y = 0; // centre
    int shape = 34;      // the numbered symbol set; anything unknown draws a circle
    double radius = 4;   // pixels
    double rotation = 0; // degrees, counter-clockwise
    Rgb color = 0;
};

// What the scene builder produces: items in its frame (see Frame), before
// they are fitted into the picture.
class ItemSink {
  public:
    virtual ~ItemSink() = default;
    virtual void AddPath(const Path& path) = 0;
    virtual void AddMarker(const Marker& marker) = 0;
    virtual void AddText(const Text& text) = 0; // size in frame units
};

// The map window and the picture it fills: map (x, y) goes to picture
// ((x - minX) * scale, (maxY - y) * scale).
struct View {
    double minX = 0, minY = 0, maxX = 0, maxY = 0; // map window, including the margin
    int width = 0, height = 0;                     // pixels
    double scale = 1;                              // pixels per map unit
};

// Computes the view for data extents (or an explicit window, without margin)
// and the requested picture size (0 means "from the other side and the aspect
// ratio"; both 0: 1024 wide). False with why when the extents or the size
// cannot give a picture.
bool MakeView(double minX, double minY, double maxX, double maxY, bool margin, int width,
              int height, View& view, std::string& why);

// The most pixels per map unit that any data containing extents of w by h
// can be drawn at with the requested size (infinite while both are 0).
double ScaleBound(double w, double h, int width, int height);

// How the builder maps the map: frame (u, v) = ((x - originX) * scale, (originY - y) * scale).
struct Frame {
    double originX = 0, originY = 0, scale = 1;
};

// Turns features into items, as the host interface shows them (see
// host_view.h): a rounded rectangle with its corners rounded by its radius.
class SceneBuilder {
  public:
    // charset: the file's Charset, for converting texts to UTF-8.
    SceneBuilder(const Frame& frame, ItemSink& sink, std::string charset);
    ~SceneBuilder();
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    // Lines are simplified at this tolerance (in frame units; see PathMaker).
    void SetTolerance(double distance);
    // Adds one feature. False when it has a coordinate that is not a finite
    // number within 1e15 (nothing of it is added).
    bool Add(const mifdriver::Feature& feature);

  private:
    struct Impl;
    Impl* m_p;
};

// Fits items into the picture: frame (u, v) becomes pixel (u * scale + offsetX,
// v * scale + offsetY); lines are simplified again at tolerance pixels, items
// wholly outside the picture and texts too small to read are dropped, and
// markers become paths.
class Fitter : public ItemSink {
  public:
    Fitter(const View& view, double scale, double offsetX, double offsetY, double tolerance,
           Sink& out);
    void AddPath(const Path& path) override;
    void AddMarker(const Marker& marker) override;
    void AddText(const Text& text) override;

  private:
    View m_View;
    double m_dScale, m_dOffX, m_dOffY, m_dTolerance;
    Sink& m_Out;
    Path m_Path; // reused
};

// Keeps items in a compact form in memory, to be replayed once the view is known.
class Recorder : public ItemSink {
  public:
    void AddPath(const Path& path) override;
    void AddMarker(const Marker& marker) override;
    void AddText(const Text& text) override;
    void Replay(ItemSink& sink) const;
    size_t bytes() const { return m_nBytes; }

  private:
    void Put(const void* data, size_t size);
    template <class T>
    void Put(const T& value) {
        Put(&value, sizeof value);
    }
    std::vector<std::vector<char>> m_Chunks;
    size_t m_nBytes = 0;
};

// Widens running extents with a feature's coordinates (the whole ellipse of
// an arc, the corners of a text box, a one-line text's anchor and the top of
// its line). False for a coordinate that is not a finite number.
struct Extents {
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};
bool AddExtents(const mifdriver::Feature& feature, Extents& extents);

} // namespace render

#endif
