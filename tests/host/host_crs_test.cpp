// A consumer of the installed coordinate-system library: reads a clause,
// names its CRS, transforms a point and writes the clause of an EPSG code.
#include <mifdriver/crs.h>

#include <cmath>
#include <cstdio>

namespace crs = mifdriver::crs;

int main() {
    int failed = 0;
    auto check = [&failed](bool ok, const char* what) {
        if (!ok) {
            ++failed;
            std::printf("host_crs_test: FAILED: %s\n", what);
        }
    };
    auto cs =
        crs::parse_coordsys("CoordSys Earth Projection 8, 104, \"m\", 9, 0, 0.9996, 500000, 0");
    check(cs.ok(), "parse");
    if (!cs) return 1;
    auto utm = crs::Crs::from_coordsys(*cs);
    check(utm.ok() && utm->epsg() == 32632, "EPSG:32632 named");
    auto wgs84 = crs::Crs::from_user("EPSG:4326");
    check(wgs84.ok(), "EPSG:4326");
    if (!utm || !wgs84) return 1;
    auto t = crs::Transformer::create(*wgs84, *utm);
    check(t.ok(), "transformer");
    if (!t) return 1;
    double xy[2] = {9, 0};
    check(t->transform(xy, 1) == 0 && std::fabs(xy[0] - 500000) < 1e-6 && std::fabs(xy[1]) < 1e-6,
          "the central meridian at the equator");
    auto lambert = crs::coordsys_from_user("EPSG:2154");
    check(lambert.ok() && lambert->type() == 3, "Lambert-93 clause");
    std::printf("host_crs_test: %s\n", failed ? "failed" : "passed");
    return failed ? 1 : 0;
}
