// The model's styles as the pens and brushes of the picture: widths in
// pixels, dash patterns, hatches.
#include "drawing.h"

namespace render {

Pen MakePen(const std::optional<mifdriver::Pen>& clause) {
    Pen pen;
    if (!clause || clause->pattern == 1) return pen; // no Pen clause, or hollow
    int n = clause->pattern;
    // The width as the interface hands it out.
    short width = static_cast<short>(clause->width);
    pen.visible = true;
    pen.color = clause->color;
    if (width >= 1 && width <= 7)
        pen.width = width;
    else if (width >= 11 && width <= 2047)
        pen.width = std::max(0.5, (width - 10) / 10.0 * kPxPerPt);
    else
        pen.width = 1;
    static const double kDots[7][2] = {{1, 2}, {2, 2}, {4, 3}, {6, 3}, {9, 4}, {12, 4}, {16, 5}};
    static const double kDashDots[4][6] = {
        {8, 3, 1, 3, 0, 0}, {12, 3, 1, 3, 0, 0}, {12, 3, 1, 3, 1, 3}, {16, 4, 2, 4, 0, 0}};
    // Round caps lengthen every dash by the width, so dashes are shortened by it.
    double unit = std::max(1.0, pen.width);
    auto add = [&](double on, double off) {
        pen.dashes.push_back(std::max(0.01, (on - 1) * unit));
        pen.dashes.push_back((off + 1) * unit);
    };
    if (n >= 3 && n <= 9) {
        add(kDots[n - 3][0], kDots[n - 3][1]);
    } else if (n >= 10 && n <= 13) {
        for (int i = 0; i < 6 && kDashDots[n - 10][i] > 0; i += 2)
            add(kDashDots[n - 10][i], kDashDots[n - 10][i + 1]);
    }
    return pen;
}

Brush MakeBrush(const std::optional<mifdriver::Brush>& clause) {
    Brush brush;
    if (!clause || clause->pattern == 1) return brush; // no Brush clause, or no fill
    int n = clause->pattern;
    std::uint32_t back = clause->back.value_or(0);
    brush.visible = true;
    brush.fore = clause->fore;
    static const Hatch kHatches[] = {Hatch::kHorizontal, Hatch::kVertical, Hatch::kFalling,
                                     Hatch::kRising,     Hatch::kGrid,     Hatch::kCross};
    if (n >= 3 && n <= 8) {
        brush.hatch = kHatches[n - 3];
        // The interface reports 0 for a Brush written without a back colour,
        // so black gaps cannot be told from transparent ones: 0 leaves them open.
        brush.hasBack = back != 0;
        brush.back = back;
    }
    return brush;
}

} // namespace render
