// Internal: the EPSG code of a CRS, by comparison with PROJ's database.
#ifndef MIFDRIVER_CRS_IDENTIFY_H
#define MIFDRIVER_CRS_IDENTIFY_H

#include "crs/proj.h"

namespace mifdriver::crs::detail {

// The code of an EPSG CRS equivalent to `crs` (a geographic or projected CRS
// without a shift), the lowest of equals; 0 when none is.
int identify_epsg(Context& ctx, const PJ* crs);

} // namespace mifdriver::crs::detail

#endif
