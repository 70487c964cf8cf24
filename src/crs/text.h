// Internal: number formatting shared by the clause writer and the tables.
#ifndef MIFDRIVER_CRS_TEXT_H
#define MIFDRIVER_CRS_TEXT_H

#include <string>

namespace mifdriver::crs {

// The shortest text that reads back to exactly v ("500000", "0.9996"), never "-0".
std::string format_number(double v);

} // namespace mifdriver::crs

#endif
