// Transformations of point arrays, the two rules readers get wrong, failures
// reported per point, descriptions, and transformers on several threads.
#include <mifdriver/crs.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace crs = mifdriver::crs;

namespace {

// EXPECT rather than ASSERT because gtest's ASSERT macros work only in functions returning void. A
// failed parse is reported with its text and error, and a default Crs comes back so the test can
// go on.
crs::Crs make(const char* text) {
    auto c = crs::Crs::from_user(text);
    EXPECT_TRUE(c.ok()) << text << ": " << c.error().to_string();
    return c.ok() ? *c : crs::Crs();
}

// False easting and northing are in the clause's unit, like the coordinates:
// the origin lands on them in survey feet.
TEST(Transform, FalseOriginInTheClauseUnit) {
    crs::Crs nad83 = make("EPSG:4269");
    crs::Crs feet = make("CoordSys Earth Projection 8, 74, \"survey ft\", -120.5, 35, 0.9999, "
                         "1640416.667, 100000");
    auto t = crs::Transformer::create(nad83, feet);
    ASSERT_TRUE(t.ok());
    // The projection's own origin (-120.5, 35) must map exactly onto the false easting and
    // northing read as survey feet, so any unit conversion applied to them would show here.
    double xy[2] = {-120.5, 35};
    // The return value counts the points that failed; 0 means this one went through.
    ASSERT_EQ(t->transform(xy, 1), 0u);
    EXPECT_NEAR(xy[0], 1640416.667, 1e-6);
    EXPECT_NEAR(xy[1], 100000, 1e-6);
    EXPECT_EQ(feet.units(), "survey ft");
}

// On a Paris datum the clause's longitudes count from Paris: Lambert zone II
// has its origin on the Paris meridian, 2°20'14.025" east of Greenwich.
TEST(Transform, ParisLongitudesCountFromParis) {
    crs::Crs paris = make("CoordSys Earth Projection 1, 1002");
    crs::Crs zone2 = make("CoordSys Earth Projection 3, 1002, \"m\", 0, 46.8, 45.8989188889, "
                          "47.6960144444, 600000, 2200000");
    EXPECT_EQ(zone2.epsg().value_or(0), 27572);
    auto t = crs::Transformer::create(paris, zone2);
    ASSERT_TRUE(t.ok());
    // Longitude 0 counted from Paris is the clause's origin longitude and 46.8 its origin
    // latitude, so the point lands on 600000 and 2200000 to the millimetre.
    double xy[2] = {0, 46.8};
    ASSERT_EQ(t->transform(xy, 1), 0u);
    EXPECT_NEAR(xy[0], 600000, 0.001);
    EXPECT_NEAR(xy[1], 2200000, 0.001);
    // The same place from Greenwich, on WGS 84 by the datum's own shift.
    auto from_wgs84 = crs::Transformer::create(paris, make("EPSG:4326"));
    double lonlat[2] = {0, 46.8};
    from_wgs84->transform(lonlat, 1);
    // 2°20'14.025" is 2 + 20/60 + 14.025/3600 = 2.33723 degrees; the 0.002 tolerance leaves room
    // for the datum's shift to WGS 84.
    EXPECT_NEAR(lonlat[0], 2.3372, 0.002);
}

TEST(Transform, LongitudeFirstBothWays) {
    crs::Crs wgs84 = make("EPSG:4326");
    crs::Crs utm = make("EPSG:32632");
    auto there = crs::Transformer::create(wgs84, utm);
    auto back = crs::Transformer::create(utm, wgs84);
    ASSERT_TRUE(there.ok() && back.ok());
    std::vector<double> x, y, xy;
    for (int i = 0; i < 1000; ++i) {
        // 1000 points run from (6, 40) to (11.994, 54.985), on both sides of the 9°E central
        // meridian of UTM zone 32.
        x.push_back(6 + i * 0.006);
        y.push_back(40 + i * 0.015);
        xy.push_back(x.back());
        xy.push_back(y.back());
    }
    // These copies are kept because both calls overwrite their arrays in place, and the round trip
    // is checked against them.
    std::vector<double> x0 = x, y0 = y;
    ASSERT_EQ(there->transform(x.data(), y.data(), x.size()), 0u);
    ASSERT_EQ(there->transform(xy.data(), xy.size() / 2), 0u);
    for (size_t i = 0; i < x.size(); ++i) {
        // Exact equality: separate x and y arrays and interleaved pairs must give bit-identical
        // results.
        EXPECT_EQ(xy[2 * i], x[i]);
        EXPECT_EQ(xy[2 * i + 1], y[i]);
    }
    // x0[500] is 6 + 500 × 0.006 = 9, so the expectation is about 500000; the 60000 tolerance
    // checks only rough scale and sign.
    EXPECT_NEAR(x[500], 500000 + (x0[500] - 9) * 70000, 60000); // east of the meridian
    ASSERT_EQ(back->transform(x.data(), y.data(), x.size()), 0u);
    for (size_t i = 0; i < x.size(); ++i) {
        // Going back must restore the original degrees to within 1e-9.
        EXPECT_NEAR(x[i], x0[i], 1e-9);
        EXPECT_NEAR(y[i], y0[i], 1e-9);
    }
}

TEST(Transform, FailedPointsAreMarkedAndCounted) {
    auto t = crs::Transformer::create(make("EPSG:4326"), make("EPSG:3857"));
    ASSERT_TRUE(t.ok());
    // (0, 0) and (20, 10) go through; (10, 95) has a latitude past 90 and (0, NaN) has none, so
    // the count is 2.
    double xy[] = {0, 0, 10, 95, 20, 10, 0, NAN};
    EXPECT_EQ(t->transform(xy, 4), 2u);
    EXPECT_TRUE(std::isfinite(xy[0]) && std::isfinite(xy[4]));
    // A failed point has its coordinates set to HUGE_VAL, as checked for both values of (10, 95)
    // and the NaN point's x.
    EXPECT_EQ(xy[2], HUGE_VAL);
    EXPECT_EQ(xy[3], HUGE_VAL);
    EXPECT_EQ(xy[6], HUGE_VAL);
}

TEST(Transform, SameCrsIsTheIdentity) {
    auto t = crs::Transformer::create(make("EPSG:2154"), make("EPSG:2154"));
    ASSERT_TRUE(t.ok());
    // Equal source and target are recognised as an identity, which then leaves coordinates
    // untouched and reports no failures.
    EXPECT_TRUE(t->is_identity());
    double xy[] = {700000, 6600000};
    EXPECT_EQ(t->transform(xy, 1), 0u);
    EXPECT_EQ(xy[0], 700000);
}

// The datum shift of a clause is its own: ED50 by the format's three
// parameters, whatever grids PROJ has for ED50.
TEST(Transform, DatumShiftByTheFormatsParameters) {
    auto t = crs::Transformer::create(make("CoordSys Earth Projection 1, 28"), make("EPSG:4326"));
    ASSERT_TRUE(t.ok());
    double xy[] = {9, 48};
    t->transform(xy, 1);
    auto shifted = crs::Transformer::create(
        make("CoordSys Earth Projection 1, 999, 4, -87, -98, -121"), make("EPSG:4326"));
    double same[] = {9, 48};
    shifted->transform(same, 1);
    EXPECT_EQ(xy[0], same[0]);
    EXPECT_EQ(xy[1], same[1]);
    // This guards against both sides being an identity, which would also compare equal.
    EXPECT_GT(std::fabs(xy[0] - 9), 1e-5); // it moved
}

// Distinct transformers on distinct threads give what one thread gives.
TEST(Transform, OneTransformerPerThread) {
    crs::Crs from = make("CoordSys Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0");
    crs::Crs to = make("EPSG:4326");
    std::vector<double> input;
    for (int i = 0; i < 2000; ++i) {
        input.push_back(7400000 + i * 100.0);
        input.push_back(6100000 + i * 250.0);
    }
    std::vector<double> expected = input;
    auto single = crs::Transformer::create(from, to);
    ASSERT_TRUE(single.ok());
    single->transform(expected.data(), expected.size() / 2);
    std::vector<std::vector<double>> results(4, input);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&from, &to, &r] {
            auto t = crs::Transformer::create(from, to);
            // If creation fails, that copy stays untransformed and fails the comparison after the
            // joins.
            if (t) t->transform(r.data(), r.size() / 2);
        });
    for (auto& th : threads) th.join();
    for (const auto& r : results) EXPECT_EQ(r, expected);
}

TEST(Describe, EarthAndNonEarth) {
    auto earth = crs::describe(*crs::parse_coordsys(
        "CoordSys Earth Projection 3, 33, \"m\", 3, 46.5, 44, 49, 700000, 6600000"));
    ASSERT_TRUE(earth.ok()) << earth.error().to_string();
    EXPECT_TRUE(earth->earth);
    EXPECT_EQ(earth->epsg.value_or(0), 2154);
    EXPECT_EQ(earth->name, "RGF93 v1 / Lambert-93");
    EXPECT_EQ(earth->units, "m");
    EXPECT_FALSE(earth->geographic);
    EXPECT_NE(earth->proj.find("+proj=lcc"), std::string::npos);
    // rfind at position 0 tests a prefix, so the WKT must begin with BOUNDCRS.
    EXPECT_EQ(earth->wkt.rfind("BOUNDCRS[", 0), 0u) << earth->wkt;

    // A NonEarth clause describes as an engineering CRS with no EPSG code; units keep the clause's
    // spelling while the WKT names the unit in full.
    auto plane = crs::describe(*crs::parse_coordsys("CoordSys NonEarth Units \"survey ft\""));
    ASSERT_TRUE(plane.ok());
    EXPECT_FALSE(plane->earth);
    EXPECT_FALSE(plane->epsg.has_value());
    EXPECT_EQ(plane->units, "survey ft");
    EXPECT_NE(plane->wkt.find("ENGCRS"), std::string::npos);
    EXPECT_NE(plane->wkt.find("US survey foot"), std::string::npos);

    // Describing a NonEarth clause succeeds, but building a Crs from it fails with a message
    // naming NonEarth. nonearth_wkt likewise refuses an angular unit and a name that is no unit.
    auto no_crs = crs::Crs::from_coordsys(*crs::parse_coordsys("CoordSys NonEarth Units \"m\""));
    ASSERT_FALSE(no_crs.ok());
    EXPECT_NE(no_crs.error().message().find("NonEarth"), std::string::npos);
    EXPECT_FALSE(crs::nonearth_wkt("degree").ok());
    EXPECT_FALSE(crs::nonearth_wkt("parsec").ok());

    auto esri = make("EPSG:2154").wkt1_esri();
    ASSERT_TRUE(esri.ok());
    EXPECT_EQ(esri->rfind("PROJCS[", 0), 0u);
}

TEST(Describe, MappingErrorsNameTheNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"CoordSys Earth Projection 1, 77777", "datum 77777 is not in the format's table"},
        {"CoordSys Earth Projection 99, 104, \"m\"", "projection type 99 is not in the format"},
        {"CoordSys Earth Projection 22, 104, \"m\", 12, 0, 1, 200000, 0", "has no PROJ method"},
        {"CoordSys Earth Projection 8, 104, \"m\", 9, 0, 0.9996, 500000",
         "takes 5 parameters (origin longitude, origin latitude, scale factor, false easting, "
         "false northing); the clause gives 4"},
        {"CoordSys Earth Projection 8, 104, \"furlong\", 9, 0, 1, 0, 0",
         "\"furlong\" is not a unit"},
        {"CoordSys Earth Projection 8, 999, 77, 0, 0, 0, \"m\", 9, 0, 1, 0, 0",
         "ellipsoid 77 is not in the format's table"},
        {"CoordSys Earth Projection 8, 157, \"m\", 9, 0, 1, 0, 0", "datum 157"},
    };
    // Each clause must fail to describe, and its message must contain the fragment, so errors keep
    // naming the offending number, unit or parameter count.
    for (auto [clause, fault] : cases) {
        SCOPED_TRACE(clause);
        auto d = crs::describe(*crs::parse_coordsys(clause));
        ASSERT_FALSE(d.ok());
        EXPECT_NE(d.error().message().find(fault), std::string::npos) << d.error().message();
    }
}

} // namespace
