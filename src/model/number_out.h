// Internal header: numbers and point lines as the writer prints them.
//
// The writer's .MIF stream prints numbers in general notation with 15
// significant digits in the classic locale. std::to_chars gives exactly that
// text ("%.15g") without the locale and without the stream's per-number
// facet calls; the stream word plain_numbers_index() says a stream is set up
// that way, so a stream set up otherwise still prints through its facets.
#ifndef MIFDRIVER_MODEL_NUMBER_OUT_H
#define MIFDRIVER_MODEL_NUMBER_OUT_H

#include "mifdriver/fgn_types.h"

#include <cstddef>
#include <ostream>

// A point as entities store it.
struct MIFXY {
    double x;
    double y;
};

namespace mifdriver {

// The room g15_text needs: its longest text ("-1.23456789012345e-308") and
// the slack its block copies write past the text.
constexpr size_t kG15Max = 64;

// v in general notation with 15 significant digits, as "%.15g" in the classic
// locale; writes at most kG15Max bytes from first and returns the end.
char* g15_text(char* first, double v) noexcept;

// The stream word set to 1 when a number that is not finite was left out.
int nonfinite_mark_index();
// The stream word that, when not 0, says the stream prints numbers in the
// classic locale and leaves out (and marks) numbers that are not finite, as
// the writer's .MIF stream does.
int plain_numbers_index();
// Marks os as such a stream.
void set_plain_numbers(std::ostream& os);

// v as os << v prints it. May throw what the stream throws.
void put_number(std::ostream& os, double v);

// One "X Y" line per point. FgnErrFailed for a failed stream. Never throws.
TFgnFmtErr put_xy_lines(std::ostream& os, const MIFXY* pts, size_t count) noexcept;

} // namespace mifdriver

#endif
