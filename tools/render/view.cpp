// The view: the map window a picture shows and the scale it fills the picture at.
#include "scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render {

// Returns false with a reason in why and leaves view unchanged; a side of zero or less is derived
// from the other, and both zero means a width of 1024.
bool MakeView(double minX, double minY, double maxX, double maxY, bool margin, int width,
              int height, View& view, std::string& why) {
    double w = maxX - minX, h = maxY - minY;
    // The negated comparison also rejects NaN extents.
    if (!(w >= 0 && h >= 0) || !std::isfinite(w) || !std::isfinite(h)) {
        why = "the extents are not usable";
        return false;
    }
    if (w == 0 && h == 0) {
        why = "the data has zero-size extents (a single point); give --bbox";
        return false;
    }
    // A flat data set (one line along an axis) gets a square window.
    if (w == 0) {
        // A vertical line with h 10 gains 5 on each side of x, giving a 10 by 10 window.
        minX -= h / 2;
        maxX += h / 2;
        w = h;
    } else if (h == 0) {
        minY -= w / 2;
        maxY += w / 2;
        h = w;
    }
    if (margin) {
        // Adds 3% of the longer side to every edge, so w 100, h 50 gains 3 per edge.
        double m = std::max(w, h) * 0.03;
        minX -= m, maxX += m, minY -= m, maxY += m;
        w += 2 * m, h += 2 * m;
    }
    constexpr int kMaxSide = 32767; // the raster library's limit
    if (width == 0 && height == 0) width = 1024;
    double scale;
    if (width > 0 && height > 0) {
        // The smaller ratio fits the whole window: 800 by 600 with w 100, h 50 gives scale 8,
        // leaving spare height as padding.
        scale = std::min(width / w, height / h);
    } else if (width > 0) {
        scale = width / w;
        // The small subtraction stops rounding noise just above a whole number from adding a pixel
        // row.
        double other = std::ceil(h * scale - 1e-9);
        height = static_cast<int>(std::clamp(other, 1.0, double(kMaxSide)));
        // If the height was clamped to kMaxSide, the scale shrinks so the window still fits.
        scale = std::min(scale, height / h);
    } else {
        scale = height / h;
        double other = std::ceil(w * scale - 1e-9);
        width = static_cast<int>(std::clamp(other, 1.0, double(kMaxSide)));
        scale = std::min(scale, width / w);
    }
    // Also catches the zero or negative scale that a negative side produces.
    if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(1 / scale)) {
        why = "the extents are too large or too small to draw";
        return false;
    }
    // Centre the window in the picture when the aspect ratios differ.
    double padX = (width / scale - w) / 2, padY = (height / scale - h) / 2;
    // In the 800 by 600 example, padY is (75 - 50) / 2 = 12.5 map units on each side.
    view.minX = minX - padX;
    view.maxX = maxX + padX;
    view.minY = minY - padY;
    view.maxY = maxY + padY;
    view.width = width;
    view.height = height;
    view.scale = scale;
    return true;
}

// Works from spans alone, always adding the margin and never widening a flat axis; a zero span
// sets no limit, and a derived side is capped at kMaxSide.
double ScaleBound(double w, double h, int width, int height) {
    constexpr double kMaxSide = 32767;
    double m = std::max(w, h) * 0.03;
    double w2 = w + 2 * m, h2 = h + 2 * m;
    auto ratio = [](double px, double span) {
        return span > 0 ? px / span : std::numeric_limits<double>::infinity();
    };
    if (width == 0 && height == 0) width = 1024;
    if (width > 0 && height > 0) return std::min(ratio(width, w2), ratio(height, h2));
    if (width > 0) return std::min(ratio(width, w2), ratio(kMaxSide, h2));
    return std::min(ratio(height, h2), ratio(kMaxSide, w2));
}

} // namespace render
