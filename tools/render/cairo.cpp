// The raster back end: the items drawn with cairo, the picture saved as PNG.
#include "backends.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <map>
#include <tuple>

namespace render {

namespace {

// Rgb packs red, green and blue as one byte each, 0xRRGGBB; each byte is divided by 255 to give
// cairo's 0 to 1 range, so 0xFF8000 becomes (1, 128/255 ≈ 0.502, 0).
void SetColor(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                         (c & 0xFF) / 255.0);
}

// Draws each item onto one image surface as it arrives and writes the PNG only in Finish. Hatch
// patterns are built once for each style and kept until the object goes.
class PngOutput : public Output {
  public:
    // The surface becomes owned here and is destroyed with the object. Round caps and joins are
    // set once and hold for every later stroke, outlines and text halos alike.
    PngOutput(std::string path, cairo_surface_t* surface)
        : m_Path(std::move(path)), m_Surface(surface), m_Cr(cairo_create(surface)) {
        cairo_set_line_cap(m_Cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(m_Cr, CAIRO_LINE_JOIN_ROUND);
    }
    // The cached patterns and the context go first; the surface they draw on is destroyed last.
    ~PngOutput() override {
        for (auto& p : m_Hatches) cairo_pattern_destroy(p.second);
        cairo_destroy(m_Cr);
        cairo_surface_destroy(m_Surface);
        // One picture per process: release the font caches, so leak checkers stay quiet.
        cairo_debug_reset_static_data();
        FcFini();
    }

    // Without white, the ARGB32 surface keeps its initial fully transparent pixels. This runs
    // once, before any item, so every item draws over it.
    void Paint(bool white) {
        if (!white) return;
        SetColor(m_Cr, 0xFFFFFF);
        cairo_paint(m_Cr);
    }

    void DrawPath(const Path& path) override {
        cairo_t* cr = m_Cr;
        // Each path starts empty. Nothing is left over from a text or from a path whose fill and
        // stroke were both hidden.
        cairo_new_path(cr);
        for (const Segment& s : path.segments) {
            switch (s.kind) {
            case Segment::kMove:
                cairo_move_to(cr, s.x, s.y);
                break;
            case Segment::kLine:
                cairo_line_to(cr, s.x, s.y);
                break;
            case Segment::kArc: {
                const ArcPiece& a = path.arcs[s.arc];
                if (a.rx < 1e-6 || a.ry < 1e-6) { // a flat ellipse: a scale of 0 cannot be drawn
                    cairo_line_to(cr, s.x, s.y);
                    break;
                }
                // The ellipse is drawn as a unit circle in a translated and scaled space. cairo
                // stores path points in device space as they are added, so the arc keeps its shape
                // after the restore, while later segments and the stroke width use the plain
                // transform. An arc whose end angle is above its start runs counterclockwise on
                // the map; negated, its angles fall, hence cairo_arc_negative. For example, 0 to
                // π/2 becomes 0 to -π/2.
                cairo_save(cr);
                cairo_translate(cr, a.cx, a.cy);
                cairo_scale(cr, a.rx, a.ry);
                // Picture Y grows downward, so the map's angle a is cairo's -a.
                if (a.a1 > a.a0)
                    cairo_arc_negative(cr, 0, 0, 1, -a.a0, -a.a1);
                else
                    cairo_arc(cr, 0, 0, 1, -a.a0, -a.a1);
                cairo_restore(cr);
                break;
            }
            case Segment::kClose:
                cairo_close_path(cr);
                break;
            }
        }
        // The fill comes first and keeps the path, so the outline is stroked over it.
        if (path.brush.visible) {
            cairo_set_fill_rule(cr,
                                path.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            if (path.brush.hatch == Hatch::kNone)
                SetColor(cr, path.brush.fore);
            else
                cairo_set_source(cr, HatchPattern(path.brush));
            cairo_fill_preserve(cr);
        }
        if (path.pen.visible) {
            SetColor(cr, path.pen.color);
            cairo_set_line_width(cr, path.pen.width);
            // An empty dash list gives a count of 0, which turns dashing off, so a solid pen does
            // not inherit the dashes of the path before.
            cairo_set_dash(cr, path.pen.dashes.data(), static_cast<int>(path.pen.dashes.size()), 0);
            cairo_stroke(cr);
        }
        // When a fill ran without a stroke, the preserved path would otherwise stay in the
        // context.
        cairo_new_path(cr);
    }

    void DrawText(const Text& text) override {
        cairo_t* cr = m_Cr;
        // The save and restore confine the text's translation and rotation to this text.
        cairo_save(cr);
        cairo_select_font_face(cr, text.font.empty() ? "sans-serif" : text.font.c_str(),
                               text.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               text.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, text.size);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, text.utf8.c_str(), &ext);
        double dx = 0;
        // Anchors shift by the advance: for an advance of 40 px, middle starts at -20 and end
        // starts at -40.
        if (text.anchor == Anchor::kMiddle) dx = -ext.x_advance / 2;
        if (text.anchor == Anchor::kEnd) dx = -ext.x_advance;
        cairo_translate(cr, text.x, text.y);
        // The angle is in degrees, counterclockwise on the map; it is negated because picture Y
        // grows downward.
        cairo_rotate(cr, -text.angle * 3.14159265358979323846 / 180);
        cairo_new_path(cr);
        cairo_move_to(cr, dx, 0);
        cairo_text_path(cr, text.utf8.c_str());
        // The underline is added to the glyph path, so it is haloed and filled with the text. At
        // size 20 it lies 2 px below the baseline and is 1.2 px thick.
        if (text.underline)
            cairo_rectangle(cr, dx, text.size * 0.1, ext.x_advance, text.size * 0.06);
        // The halo is stroked before the fill, at twice its width. The inner half falls on the
        // glyphs and is covered, so haloWidth shows outside them. The dash pattern left by the
        // last DrawPath is cleared first.
        if (text.halo) {
            SetColor(cr, text.haloColor);
            cairo_set_dash(cr, nullptr, 0, 0);
            cairo_set_line_width(cr, 2 * text.haloWidth);
            cairo_stroke_preserve(cr);
        }
        SetColor(cr, text.color);
        // The fill rule is set explicitly because DrawPath may have left even-odd in the context.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
        cairo_restore(cr);
    }

    // cairo's context status stays set after any failed drawing call, so a picture with a failure
    // is not saved.
    bool Finish(std::string& why) override {
        cairo_surface_flush(m_Surface);
        if (cairo_status(m_Cr) != CAIRO_STATUS_SUCCESS) {
            why = cairo_status_to_string(cairo_status(m_Cr));
            return false;
        }
        cairo_status_t st = cairo_surface_write_to_png(m_Surface, m_Path.c_str());
        if (st != CAIRO_STATUS_SUCCESS) {
            why = cairo_status_to_string(st);
            return false;
        }
        return true;
    }

  private:
    // Builds an 8×8 tile, repeated over the fill, cached by hatch kind, fore colour and back
    // colour. Without a back colour, the gaps stay transparent and show what lies beneath.
    cairo_pattern_t* HatchPattern(const Brush& b) {
        auto key = std::make_tuple(static_cast<int>(b.hatch), b.fore, b.hasBack, b.back);
        auto found = m_Hatches.find(key);
        if (found != m_Hatches.end()) return found->second;
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        cairo_t* cr = cairo_create(tile);
        if (b.hasBack) {
            SetColor(cr, b.back);
            cairo_paint(cr);
        }
        SetColor(cr, b.fore);
        cairo_set_line_width(cr, 1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        auto seg = [&](double x0, double y0, double x1, double y1) {
            cairo_move_to(cr, x0, y0);
            cairo_line_to(cr, x1, y1);
        };
        bool h = b.hatch == Hatch::kHorizontal || b.hatch == Hatch::kGrid;
        bool v = b.hatch == Hatch::kVertical || b.hatch == Hatch::kGrid;
        bool fall = b.hatch == Hatch::kFalling || b.hatch == Hatch::kCross;
        bool rise = b.hatch == Hatch::kRising || b.hatch == Hatch::kCross;
        // Straight lines at 4.5 sit on pixel centres, so a 1-pixel line fills exactly one row or
        // column.
        if (h) seg(0, 4.5, 8, 4.5);
        if (v) seg(4.5, 0, 4.5, 8);
        if (fall) {
            seg(0, 0, 8, 8);
            // Short pieces beyond the corners carry the diagonal across the tile's edges, so
            // repeated tiles join without gaps.
            seg(-1, 7, 1, 9);
            seg(7, -1, 9, 1);
        }
        if (rise) {
            seg(0, 8, 8, 0);
            seg(-1, 1, 1, -1);
            seg(7, 9, 9, 7);
        }
        cairo_stroke(cr);
        cairo_destroy(cr);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
        // The pattern keeps its own reference to the tile, so the tile can be released here.
        cairo_surface_destroy(tile);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        m_Hatches[key] = pattern;
        return pattern;
    }

    std::string m_Path;
    cairo_surface_t* m_Surface;
    cairo_t* m_Cr;
    std::map<std::tuple<int, Rgb, bool, Rgb>, cairo_pattern_t*> m_Hatches;
};

} // namespace

// cairo returns an error surface rather than null when it cannot make one, so the status is
// checked and that surface destroyed.
std::unique_ptr<Output> OpenPng(const std::string& path, const View& view, bool whiteBackground,
                                std::string& why) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, view.width, view.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        why = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto out = std::make_unique<PngOutput>(path, surface);
    out->Paint(whiteBackground);
    return out;
}

} // namespace render
