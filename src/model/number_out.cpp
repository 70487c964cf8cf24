#include "model/number_out.h"

#include <charconv>
#include <cmath>
#include <ios>

namespace mifdriver {

namespace {

// Whether numbers may go out as g15_text: the writer's stream at precision
// 15 in general notation with no padding, sign or point forced.
bool plain(std::ostream& os) {
    const std::ios_base::fmtflags forced = std::ios_base::floatfield | std::ios_base::showpos |
                                           std::ios_base::showpoint | std::ios_base::uppercase;
    return os.iword(plain_numbers_index()) != 0 && os.precision() == 15 &&
           (os.flags() & forced) == 0 && os.width() == 0;
}

// The number's text into out, or nothing and the mark for one not finite.
char* put_plain(std::ostream& os, char* out, double v) {
    if (std::isfinite(v)) return g15_text(out, v);
    os.iword(nonfinite_mark_index()) = 1;
    return out;
}

} // namespace

char* g15_text(char* first, double v) noexcept {
    const auto r = std::to_chars(first, first + kG15Max, v, std::chars_format::general, 15);
    return r.ptr;
}

int nonfinite_mark_index() {
    static const int index = std::ios_base::xalloc();
    return index;
}

int plain_numbers_index() {
    static const int index = std::ios_base::xalloc();
    return index;
}

void set_plain_numbers(std::ostream& os) {
    os.iword(plain_numbers_index()) = 1;
}

void put_number(std::ostream& os, double v) {
    if (!plain(os)) {
        os << v;
        return;
    }
    char text[kG15Max];
    os.write(text, put_plain(os, text, v) - text);
}

TFgnFmtErr put_xy_lines(std::ostream& os, const MIFXY* pts, size_t count) noexcept {
    if (count == 0) return FgnErrNone;
    try {
        if (!plain(os)) {
            for (size_t i = 0; i < count; ++i) {
                os << pts[i].x << ' ' << pts[i].y << '\n';
                if (os.fail()) return FgnErrFailed;
            }
            return os.fail() ? FgnErrFailed : FgnErrNone;
        }
        // Whole blocks of lines go to the stream at once.
        char block[8192];
        const size_t line = 2 * kG15Max + 2;
        char* out = block;
        for (size_t i = 0; i < count; ++i) {
            if (static_cast<size_t>(block + sizeof block - out) < line) {
                if (os.write(block, out - block).fail()) return FgnErrFailed;
                out = block;
            }
            out = put_plain(os, out, pts[i].x);
            *out++ = ' ';
            out = put_plain(os, out, pts[i].y);
            *out++ = '\n';
        }
        if (out != block) os.write(block, out - block);
        return os.fail() ? FgnErrFailed : FgnErrNone;
    } catch (...) { // a stream with exceptions enabled
        return FgnErrFailed;
    }
}

} // namespace mifdriver
