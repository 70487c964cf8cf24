// The projection tables against PROJ's EPSG definitions: for each well-known
// system, points on its own datum projected through the clause and through
// the EPSG code agree to a millimetre, the clause is named by that code, and
// the clause written for the CRS reads back to the same system.
#include "proj_check.h"

#include <mifdriver/crs.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace crs = mifdriver::crs;
using namespace proj_check;

namespace {

// One system in the format's notation, compared point by point with the EPSG definition.
struct ProjectionCase {
    const char* clause;
    int epsg;   // the EPSG system the clause stands for
    bool named; // the clause is named by that code (false: the format cannot tell)
    // The points lie on the system's own datum, so the comparison tests the projection alone, not
    // any datum shift.
    std::vector<std::pair<double, double>> points; // lon/lat on the system's datum
};

// Several EPSG codes appear twice in different spellings: a 9999 datum with zero shifts against
// table datum 33 for 2154, an explicit Paris meridian against datum 1002 for 27572, and projection
// types 8 and 24 for 2393. Each spelling must project the same way.
const ProjectionCase kCases[] = {
    // Universal transverse Mercator, north and south, on the common datums.
    {"Projection 8, 104, \"m\", 9, 0, 0.9996, 500000, 0",
     32632,
     true,
     {{9, 48}, {6.5, 55}, {11.9, 40}}},
    {"Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 10000000",
     32733,
     true,
     {{15, -10}, {13, -30}}},
    {"Projection 8, 115, \"m\", 9, 0, 0.9996, 500000, 0", 25832, true, {{9, 48}, {7, 54}}},
    {"Projection 8, 74, \"m\", -81, 0, 0.9996, 500000, 0", 26917, true, {{-81, 35}, {-83.5, 28}}},
    {"Projection 8, 116, \"m\", 153, 0, 0.9996, 500000, 10000000",
     28356,
     true,
     {{153, -28}, {151, -33.9}}},
    // The format has no GDA2020 datum: a GRS 80 datum without shift stands
    // for it, which other zone-55 systems on GRS 80 match as well.
    {"Projection 8, 999, 0, 0, 0, 0, \"m\", 147, 0, 0.9996, 500000, 10000000",
     7855,
     false,
     {{147, -37.8}, {145, -42}}},
    {"Projection 34, 104, \"m\", -177, 0, 0.9996, 500000, 0",
     32601,
     true,
     {{-177, 51.8}, {-179.5, 65}}},
    {"Projection 8, 12, \"m\", 153, 0, 0.9996, 500000, 10000000",
     20256,
     true,
     {{153, -28}, {151.2, -33.9}}},
    {"Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0", 28407, true, {{39, 55}, {37.6, 55.75}}},
    // National grids.
    {"Projection 3, 33, \"m\", 3, 46.5, 44, 49, 700000, 6600000",
     2154,
     true,
     {{2.35, 48.85}, {-4.5, 48.4}, {7.75, 43.7}}},
    {"Projection 3, 9999, 0, 0, 0, 0, 0, 0, 0, 0, \"m\", 3, 46.5, 44, 49, 700000, 6600000",
     2154,
     true,
     {{2.35, 48.85}, {5.4, 43.3}}},
    {"Projection 3, 1002, \"m\", 0, 46.8, 45.8989188889, 47.6960144444, 600000, 2200000",
     27572,
     true,
     {{0, 48.84}, {-6.8, 48.4}, {5.4, 43.3}}},
    {"Projection 3, 9999, 30, -168, -60, 320, 0, 0, 0, 0, 2.337229166667, \"m\", 0, 46.8, "
     "45.8989188889, 47.6960144444, 600000, 2200000",
     27572,
     true,
     {{0, 48.84}, {3, 45}}},
    {"Projection 3, 116, \"m\", 145, -37, -36, -38, 2500000, 2500000",
     3111,
     true,
     {{144.96, -37.81}, {141.5, -36}}},
    {"Projection 8, 1016, \"m\", 27, 0, 1, 3500000, 0", 2393, true, {{24.94, 60.17}, {27.7, 68.9}}},
    {"Projection 24, 1016, \"m\", 27, 0, 1, 3500000, 0", 2393, true, {{24.94, 60.17}}},
    {"Projection 8, 115, \"m\", 27, 0, 0.9996, 500000, 0", 3067, true, {{24.94, 60.17}, {21, 69}}},
    {"Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000",
     27700,
     true,
     {{-0.13, 51.5}, {-3.2, 55.95}, {-5.7, 50.07}}},
    {"Projection 3, 74, \"survey ft\", -71.5, 41, 42.68333333333, 41.71666666667, 656166.667, "
     "2460625",
     2249,
     true,
     {{-71.06, 42.36}, {-73.2, 42.1}}},
    {"Projection 31, 109, \"m\", 5.387638888889, 52.15616055556, 0.9999079, 155000, 463000",
     28992,
     true,
     {{4.9, 52.37}, {6.9, 53.2}}},
    {"Projection 25, 1003, \"m\", 7.439583333333, 46.95240555556, 600000, 200000",
     21781,
     true,
     {{7.44, 46.95}, {8.54, 47.37}, {6.14, 46.2}}},
    {"Projection 18, 31, \"m\", 173, -41, 2510000, 6023150",
     27200,
     true,
     {{174.78, -41.29}, {172.6, -43.5}}},
    {"Projection 19, 9999, 4, -106.8686, 52.2978, -103.7239, -0.3366, 0.457, -1.8422, -1.2747, "
     "\"m\", 4.356939722222, 90, 49.83333333333, 51.16666666667, 150000.01256, 5400088.4378",
     31300,
     true,
     {{4.35, 50.85}, {5.57, 50.63}}},
    {"Projection 30, 1000, \"m\", 13.62720366667, 52.41864827778, 40000, 10000",
     3068,
     true,
     {{13.4, 52.52}, {13.2, 52.4}}},
    {"Projection 27, 92, \"m\", -54, 0, 5000000, 10000000",
     29101,
     true,
     {{-47.9, -15.8}, {-60, -3}}},
    {"Projection 7, 74, \"m\", -133.6666666667, 57, 323.1301023611, 0.9999, 5000000, -5000000",
     26931,
     true,
     {{-133.67, 57}, {-135.4, 58.3}}},
    // Continental and world systems.
    {"Projection 29, 115, \"m\", 10, 52, 90, 4321000, 3210000",
     3035,
     true,
     {{10, 52}, {-9, 38.7}, {25, 60}}},
    {"Projection 9, 74, \"m\", -96, 23, 29.5, 45.5, 0, 0",
     5070,
     true,
     {{-96, 39}, {-122.4, 37.8}, {-71, 42.4}}},
    {"Projection 10, 157, \"m\", 0", 3857, true, {{2.35, 48.85}, {-122.4, 37.8}, {151.2, -33.9}}},
    {"Projection 10, 104, \"m\", 0", 3395, true, {{2.35, 48.85}, {151.2, -33.9}}},
    {"Projection 2, 104, \"m\", 0, 30", 6933, true, {{2.35, 48.85}, {-60, -70}}},
    // Polar stereographic: a scale at the pole for a standard parallel.
    {"Projection 20, 104, \"m\", -45, 90, 0.9698581903264, 0, 0",
     3413,
     true,
     {{-45, 75}, {-51.7, 64.2}, {20, 80}}},
    {"Projection 20, 104, \"m\", 0, -90, 0.9727690128918, 0, 0",
     3031,
     true,
     {{0, -75}, {166.7, -77.85}, {-60, -64}}},
};

TEST(Projections, AgreeWithTheirEpsgSystem) {
    for (const ProjectionCase& c : kCases) {
        // The table stores clauses without their leading "CoordSys Earth", which is added here.
        std::string clause = std::string("CoordSys Earth ") + c.clause;
        SCOPED_TRACE(clause);
        auto cs = crs::parse_coordsys(clause);
        ASSERT_TRUE(cs.ok()) << cs.error().to_string();
        auto mine = crs::Crs::from_coordsys(*cs);
        ASSERT_TRUE(mine.ok()) << mine.error().to_string();
        if (c.named) {
            // For an unnamed case only the coordinates are compared, since several EPSG systems
            // fit the same clause.
            EXPECT_EQ(mine->epsg().value_or(0), c.epsg);
        }

        // without_shift drops any BoundCRS wrapper, so both sides are plain CRSs and projection_of
        // gives the conversion from each one's own geographic CRS.
        Pj clause_crs = without_shift(make(mine->definition()).get());
        Pj epsg = make("EPSG:" + std::to_string(c.epsg));
        ASSERT_TRUE(clause_crs && epsg);
        Pj through_clause = projection_of(clause_crs.get());
        Pj through_epsg = projection_of(epsg.get());
        ASSERT_TRUE(through_clause && through_epsg);
        for (auto [lon, lat] : c.points) {
            XY a = forward(through_clause.get(), lon, lat);
            XY b = forward(through_epsg.get(), lon, lat);
            // A millimetre, in the system's unit.
            double tolerance = mine->units() == "survey ft" ? 0.001 / 0.3048006096 : 0.001;
            EXPECT_NEAR(a.x, b.x, tolerance) << lon << ", " << lat;
            EXPECT_NEAR(a.y, b.y, tolerance) << lon << ", " << lat;
        }
    }
}

// CoordSys -> CRS -> CoordSys -> CRS: the same system, and the same clause
// where the first was already the shortest.
TEST(Projections, RoundTripThroughTheCrs) {
    for (const ProjectionCase& c : kCases) {
        std::string clause = std::string("CoordSys Earth ") + c.clause;
        SCOPED_TRACE(clause);
        auto cs = crs::parse_coordsys(clause);
        auto first = crs::Crs::from_coordsys(*cs);
        ASSERT_TRUE(first.ok()) << first.error().to_string();
        // to_coordsys writes a clause back from the CRS, which is then read again.
        auto written = crs::to_coordsys(*first);
        ASSERT_TRUE(written.ok()) << written.error().to_string();
        auto second = crs::Crs::from_coordsys(*written);
        ASSERT_TRUE(second.ok()) << second.error().to_string();
        // epsg() returns an optional, so an unnamed case must stay unnamed on the second reading.
        EXPECT_EQ(second->epsg(), first->epsg()) << crs::format_coordsys(*written);
        // The second CRS must project the same points within a millimetre of the first.
        Pj a = projection_of(without_shift(make(first->definition()).get()).get());
        Pj b = projection_of(without_shift(make(second->definition()).get()).get());
        for (auto [lon, lat] : c.points) {
            XY p = forward(a.get(), lon, lat), q = forward(b.get(), lon, lat);
            EXPECT_NEAR(p.x, q.x, 0.001);
            EXPECT_NEAR(p.y, q.y, 0.001);
        }
    }
}

// The clause written for an EPSG code, as a writer gets it.
TEST(Projections, ClausesWrittenForEpsgCodes) {
    // Given codes, URNs, PROJ strings or clauses, the writer gets one clause with Bounds dropped.
    // Parameters come from the CRS, so 2154 is written with its parallels as 49, 44, and 27572
    // with the parallels' own digits. A +towgs84 that matches a table row gives that row's number
    // (28). One that does not becomes datum 999, or 9999 once there are rotations. The rotations
    // change sign, because +towgs84 uses the position-vector convention.
    const std::pair<const char*, const char*> cases[] = {
        {"EPSG:4326", "CoordSys Earth Projection 1, 104"},
        {"EPSG:4230", "CoordSys Earth Projection 1, 28"},
        {"urn:ogc:def:crs:OGC:1.3:CRS84", "CoordSys Earth Projection 1, 104"},
        {"EPSG:32632", "CoordSys Earth Projection 8, 104, \"m\", 9, 0, 0.9996, 500000, 0"},
        {"urn:ogc:def:crs:EPSG::2154",
         "CoordSys Earth Projection 3, 33, \"m\", 3, 46.5, 49, 44, 700000, 6600000"},
        {"EPSG:27572", "CoordSys Earth Projection 3, 1002, \"m\", 0, 46.8, 47.69601450211, "
                       "45.89891896434, 600000, 2200000"},
        {"EPSG:20256", "CoordSys Earth Projection 8, 12, \"m\", 153, 0, 0.9996, 500000, 10000000"},
        {"EPSG:28407", "CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0"},
        {"EPSG:3857", "CoordSys Earth Projection 10, 157, \"m\", 0"},
        {"EPSG:3413", "CoordSys Earth Projection 20, 104, \"m\", -45, 90, 0.9698581903264, 0, 0"},
        {"EPSG:2249", "CoordSys Earth Projection 3, 74, \"survey ft\", -71.5, 41, 42.68333333333, "
                      "41.71666666667, 656166.667, 2460625"},
        {"+proj=utm +zone=32 +ellps=intl +towgs84=-87,-98,-121 +type=crs",
         "CoordSys Earth Projection 8, 28, \"m\", 9, 0, 0.9996, 500000, 0"},
        {"+proj=utm +zone=32 +ellps=intl +towgs84=-80,-98,-121 +type=crs",
         "CoordSys Earth Projection 8, 999, 4, -80, -98, -121, \"m\", 9, 0, 0.9996, 500000, 0"},
        {"+proj=tmerc +lon_0=9 +k=1 +x_0=3500000 +ellps=bessel "
         "+towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7 +type=crs",
         "CoordSys Earth Projection 8, 9999, 10, 598.1, 73.7, 418.2, -0.202, -0.045, 2.455, 6.7, "
         "\"m\", 9, 0, 1, 3500000, 0"},
        {"CoordSys Earth Projection 8, 104, \"m\", 9, 0, 0.9996, 500000, 0 Bounds (0, 0) (1, 1)",
         "CoordSys Earth Projection 8, 104, \"m\", 9, 0, 0.9996, 500000, 0"},
        {"CoordSys NonEarth Units \"m\" Bounds (0, 0) (1, 1)", "CoordSys NonEarth Units \"m\""},
    };
    for (auto [given, expected] : cases) {
        SCOPED_TRACE(given);
        // coordsys_from_user accepts any of the input forms listed above.
        auto cs = crs::coordsys_from_user(given);
        ASSERT_TRUE(cs.ok()) << cs.error().to_string();
        EXPECT_EQ(crs::format_coordsys(*cs), expected);
    }
}

// Inputs the format cannot express: a projection with no type number, an ellipsoid with no number,
// a unit with no name, or a CRS that is neither geographic nor projected.
TEST(Projections, WhatTheFormatCannotWrite) {
    const std::pair<const char*, const char*> cases[] = {
        {"EPSG:2065", "has no projection type in the format"}, // Krovak
        {"EPSG:5514", "has no projection type in the format"},
        {"+proj=merc +lon_0=0 +x_0=1000 +datum=WGS84 +type=crs", "has no projection type"},
        {"+proj=utm +zone=1 +a=6000000 +rf=300 +type=crs", "has no number in the format"},
        {"+proj=utm +zone=1 +datum=WGS84 +units=us-ch +type=crs", "has no name in the format"},
        {"EPSG:4978", "only geographic and projected CRSs"},
    };
    for (auto [given, fault] : cases) {
        SCOPED_TRACE(given);
        auto cs = crs::coordsys_from_user(given);
        ASSERT_FALSE(cs.ok()) << crs::format_coordsys(*cs);
        // Only a fragment of the message is required, so its wording around the fragment may vary.
        EXPECT_NE(cs.error().message().find(fault), std::string::npos) << cs.error().message();
    }
}

} // namespace
