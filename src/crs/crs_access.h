// Internal: making Crs values from PROJ objects, and the clause of a CRS.
#ifndef MIFDRIVER_CRS_CRS_ACCESS_H
#define MIFDRIVER_CRS_CRS_ACCESS_H

#include "crs/proj.h"
#include "mifdriver/crs.h"

namespace mifdriver::crs {

struct CrsAccess {
    // A Crs: `full` is what transforms, `horizontal` (no shift) is named and
    // identified; an empty name or units take PROJ's.
    static Result<Crs> make(detail::Context& ctx, const PJ* full, const PJ* horizontal,
                            const std::string& name, const std::string& units);
};

namespace detail {

// The clause for a CRS (without Bounds).
Result<CoordSys> coordsys_of(Context& ctx, const PJ* crs);

} // namespace detail

} // namespace mifdriver::crs

#endif
