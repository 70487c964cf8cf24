// Fuzz target: the CoordSys clause reader and the mapping to a CRS. A clause
// that reads must read back from its canonical line to the same clause; an
// Earth clause is then mapped to a CRS, its clause written back and its
// default Bounds computed, none of which may crash.
#include <mifdriver/crs.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace crs = mifdriver::crs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto cs = crs::parse_coordsys(text);
    if (!cs) {
        if (cs.error().message().empty()) std::abort();
        return 0;
    }
    std::string line = crs::format_coordsys(*cs);
    auto again = crs::parse_coordsys(line);
    if (!again || !(*again == *cs)) std::abort();
    if (size > 4096) return 0;
    auto d = crs::describe(*cs);
    if (!d || !cs->earth) return 0;
    auto c = crs::Crs::from_coordsys(*cs);
    if (!c) std::abort(); // describe succeeded on the same clause
    if (auto written = crs::to_coordsys(*c)) (void)crs::Crs::from_coordsys(*written);
    (void)crs::default_bounds(*cs);
    return 0;
}
