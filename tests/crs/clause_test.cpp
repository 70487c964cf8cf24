// The CoordSys clause as text: what the tolerant reader accepts, the canonical
// line it writes, and the word each error names.
#include <mifdriver/crs.h>

#include <gtest/gtest.h>

#include <string>

namespace crs = mifdriver::crs;

namespace {

struct ClauseCase {
    const char* text;
    const char* canonical; // format_coordsys of the result, or "error line:column: part of message"
};

// Turns either outcome into one string, the canonical line or "error line:column: message", so a
// single table can hold both accepted clauses and faults.
std::string read(const std::string& text) {
    auto cs = crs::parse_coordsys(text);
    if (!cs)
        return "error " + std::to_string(cs.error().line()) + ":" +
               std::to_string(cs.error().column()) + ": " + cs.error().message();
    return crs::format_coordsys(*cs);
}

// The keyword CoordSys may be left out, keywords match in any case and come out in one spelling,
// and line breaks become single spaces. Whole numbers written as decimals (8.0) come out as 8, a
// sign set apart ("- 75") joins its number, and missing commas are supplied. A bare unit gains
// quotes, and +.5E1 becomes 5. Exponents are written out in full (4e-7 as 0.0000004). Bounds
// always go last, after Affine Units, while a unit name such as "M" keeps its case.
TEST(Clause, ReadsTolerantlyAndWritesCanonically) {
    // Lines and columns count from 1. For "Projetcion", "CoordSys Earth " takes 15 characters, so
    // the word starts at 1:16. In the two-line case the column restarts after the newline, and the
    // quote of "m" is the 28th character of "Projection 8, 999, 4, -87, "m", 9", hence 2:28. Only
    // 4 and -87 come before it, so the message counts 2 given.
    const ClauseCase cases[] = {
        {"CoordSys Earth Projection 1, 104", "CoordSys Earth Projection 1, 104"},
        {"Earth Projection 1, 104", "CoordSys Earth Projection 1, 104"},
        {"coordsys EARTH projection 1,104", "CoordSys Earth Projection 1, 104"},
        {"CoordSys Earth", "CoordSys Earth"},
        {"CoordSys Earth \n    Projection 1, 104\n    Bounds (152.88, -28.66) (153.62, -26.68)",
         "CoordSys Earth Projection 1, 104 Bounds (152.88, -28.66) (153.62, -26.68)"},
        // Decimals where whole numbers stand, blanks after signs, no commas.
        {"CoordSys Earth Projection 8.0, 104.0 \"m\" - 75 0 0.9996 500000 0",
         "CoordSys Earth Projection 8, 104, \"m\", -75, 0, 0.9996, 500000, 0"},
        {"CoordSys Earth Projection 8, 33, \"survey ft\", -120.5, 35.1, 0.9999, 1640416.667, 0",
         "CoordSys Earth Projection 8, 33, \"survey ft\", -120.5, 35.1, 0.9999, 1640416.667, 0"},
        {"CoordSys Earth Projection 3, 1002, \"m\", 0, 46.8, 45.8989188889, 47.6960144444, "
         "600000, 2200000",
         "CoordSys Earth Projection 3, 1002, \"m\", 0, 46.8, 45.8989188889, 47.6960144444, "
         "600000, 2200000"},
        // Numbers in every spelling; a bare unit name.
        {"CoordSys Earth Projection 10, 157, m, +.5E1", "CoordSys Earth Projection 10, 157, "
                                                        "\"m\", 5"},
        {"CoordSys Earth Projection 3, 104, \"m\", 1e1, 2., -.25, 3, 4e-7, 0",
         "CoordSys Earth Projection 3, 104, \"m\", 10, 2, -0.25, 3, 0.0000004, 0"},
        // Datums with explicit parameters, before the unit.
        {"CoordSys Earth Projection 8, 999, 4, -87, -98, -121, \"m\", 9, 0, 0.9996, 500000, 0",
         "CoordSys Earth Projection 8, 999, 4, -87, -98, -121, \"m\", 9, 0, 0.9996, 500000, 0"},
        {"CoordSys Earth Projection 1, 999, 4, -87, -98, -121",
         "CoordSys Earth Projection 1, 999, 4, -87, -98, -121"},
        {"CoordSys Earth Projection 3, 9999, 30, -168, -60, 320, 0, 0, 0, 0, 2.337229167, \"m\", "
         "0, 46.8, 45.9, 47.7, 600000, 2200000",
         "CoordSys Earth Projection 3, 9999, 30, -168, -60, 320, 0, 0, 0, 0, 2.337229167, \"m\", "
         "0, 46.8, 45.9, 47.7, 600000, 2200000"},
        {"CoordSys Earth Projection 8, 9999, 10, 582, 105, 414, -1.04, -0.35, 3.08, 8.3 \"m\" 9 0 "
         "1 3500000 0",
         "CoordSys Earth Projection 8, 9999, 10, 582, 105, 414, -1.04, -0.35, 3.08, 8.3, \"m\", 9, "
         "0, 1, 3500000, 0"},
        // Affine Units, Bounds before Projection, a modifier kept as written.
        {"CoordSys Earth Bounds (0, 0) (1, 1) Projection 1008, 104, \"m\", 9, 0, 0.9996, 500000, "
         "0 Affine Units \"m\", 1, 0, 10, 0, 1, 20",
         "CoordSys Earth Projection 1008, 104, \"m\", 9, 0, 0.9996, 500000, 0 Affine Units \"m\", "
         "1, 0, 10, 0, 1, 20 Bounds (0, 0) (1, 1)"},
        {"CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)",
         "CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)"},
        {"CoordSys Nonearth Units \"M\"", "CoordSys NonEarth Units \"M\""},
        {"CoordSys NonEarth Affine Units \"ft\", 2, 0, 0, 0, 2, 0 Units \"ft\" Bounds ( 50.0,  "
         "50.0) (60,70)",
         "CoordSys NonEarth Affine Units \"ft\", 2, 0, 0, 0, 2, 0 Units \"ft\" Bounds (50, 50) "
         "(60, 70)"},
        // Faults, named with their place.
        {"CoordSys Earth Projetcion 1, 104",
         "error 1:16: CoordSys: expected Projection, Affine or Bounds, found \"Projetcion\""},
        {"CoordSys Mars", "error 1:10: CoordSys: expected Earth or NonEarth, found \"Mars\""},
        {"CoordSys Earth Projection 8.5, 104",
         "error 1:27: CoordSys: expected the projection type (a whole number), found \"8.5\""},
        {"CoordSys Earth Projection 8, 104, 9, 0",
         "error 1:35: CoordSys: expected a unit name in quotes, found \"9\""},
        {"CoordSys Earth\nProjection 8, 999, 4, -87, \"m\", 9",
         "error 2:28: CoordSys: datum 999 takes an ellipsoid and three shifts (2 given), found "
         "\"\\\"m\\\"\""},
        {"CoordSys Earth Projection 8, 999, 4.5, 1, 2, 3, \"m\"",
         "error 1:35: CoordSys: expected an ellipsoid number, found \"4.5\""},
        {"CoordSys Earth Projection 8, 104, \"m, 9",
         "error 1:35: CoordSys: the quoted name that starts here has no closing quote"},
        {"CoordSys Earth Projection 1, 104 Bounds (0, 0) (1 1",
         "error 1:52: CoordSys: expected ')' of a Bounds corner, found the end of the clause"},
        {"CoordSys Earth Projection 1, 104 Bounds (0, 0) (1, x)",
         "error 1:52: CoordSys: expected the corner's y, found \"x\""},
        {"CoordSys NonEarth Bounds (0, 0) (1, 1)",
         "error 1:39: CoordSys: expected Units, found the end of the clause"},
        {"CoordSys Earth Projection 1, 104 Data",
         "error 1:34: CoordSys: expected Projection, Affine or Bounds, found \"Data\""},
        {"CoordSys Earth Projection 1, 104, 5 -", "error 1:37: CoordSys: \"-\" is not a number"},
        {"CoordSys Earth Projection 1 # 104", "error 1:29: CoordSys: unexpected character '#'"},
    };
    for (const ClauseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // On a mismatch, SCOPED_TRACE prints the clause that was read.
        EXPECT_EQ(read(c.text), c.canonical);
    }
}

TEST(Clause, KeepsTheNumbersAsRead) {
    auto cs =
        crs::parse_coordsys("CoordSys Earth Projection 1003, 9999, 10, 582, 105, 414, "
                            "-1.04, -0.35, 3.08, 8.3, \"survey ft\", 9, 0, 0.9996, 1640416.667, 0 "
                            "Bounds (-1, -2) (3, 4)");
    // ASSERT rather than EXPECT, because the fields below are read through cs.
    ASSERT_TRUE(cs.ok()) << cs.error().to_string();
    EXPECT_TRUE(cs->earth);
    EXPECT_EQ(cs->projection, 1003);
    // projection holds 1003 exactly as written, while type() yields 3, the number without the
    // added thousand.
    EXPECT_EQ(cs->type(), 3);
    EXPECT_EQ(cs->datum, 9999);
    // All eight numbers after datum 9999 land in datum_params, the ellipsoid number first, while
    // params holds only the numbers after the unit.
    EXPECT_EQ(cs->datum_params, (std::vector<double>{10, 582, 105, 414, -1.04, -0.35, 3.08, 8.3}));
    EXPECT_EQ(cs->units, "survey ft");
    EXPECT_EQ(cs->params, (std::vector<double>{9, 0, 0.9996, 1640416.667, 0}));
    ASSERT_TRUE(cs->bounds.has_value());
    EXPECT_EQ(cs->bounds->x1, -1);
    EXPECT_EQ(cs->bounds->y2, 4);
}

// Whatever reads also reads back from its canonical line to the same clause.
TEST(Clause, CanonicalLineReadsBackToTheSameClause) {
    // The texts hold numbers needing full precision (0.99960000000000004, -1e-300), a datum with
    // explicit parameters, Bounds without blanks, and a NonEarth clause with both Units.
    const char* texts[] = {
        "CoordSys Earth Projection 8, 104, \"m\", 0.1, 1e-9, 0.99960000000000004, 1e7, -1e-300",
        "CoordSys Earth Projection 1, 999, 4, -87, -98, -121 Bounds (-180, -90) (180, 90)",
        "CoordSys NonEarth Affine Units \"m\", 1, 2, 3, 4, 5, 6 Units \"mm\" Bounds (0,0)(1,1)",
        "CoordSys Earth Projection 20, 104, \"m\", -45, 90, 0.969858190326352, 0, 0",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto first = crs::parse_coordsys(text);
        ASSERT_TRUE(first.ok()) << first.error().to_string();
        auto second = crs::parse_coordsys(crs::format_coordsys(*first));
        ASSERT_TRUE(second.ok()) << second.error().to_string();
        // Equality covers the whole clause, so every number must be written with enough digits to
        // read back to the same double.
        EXPECT_EQ(*first, *second);
        // With false as the second argument, format_coordsys leaves out Bounds.
        EXPECT_EQ(crs::format_coordsys(*first, false).find("Bounds"), std::string::npos);
    }
}

TEST(Clause, DegreesOrNot) {
    // An Earth clause with no projection counts as longitude/latitude, like projection 1.
    EXPECT_TRUE(crs::is_lonlat(*crs::parse_coordsys("CoordSys Earth Projection 1, 104")));
    EXPECT_TRUE(crs::is_lonlat(*crs::parse_coordsys("CoordSys Earth")));
    EXPECT_FALSE(crs::is_lonlat(*crs::parse_coordsys("CoordSys NonEarth Units \"m\"")));
    EXPECT_FALSE(crs::is_lonlat(
        *crs::parse_coordsys("CoordSys Earth Projection 8, 104, \"m\", 9, 0, 0.9996, 500000, 0")));
    EXPECT_TRUE(crs::could_be_degrees(-118.3, 34.09, -118.27, 34.11));
    // x may run up to 360 and y must stay within -90..90, so y2 = 91 below is enough to reject the
    // box.
    EXPECT_TRUE(crs::could_be_degrees(0, -90, 360, 90));
    // Easting/northing-sized values, far beyond any degree range, are rejected.
    EXPECT_FALSE(crs::could_be_degrees(500000, 4000000, 510000, 4100000));
    EXPECT_FALSE(crs::could_be_degrees(10, 45, 11, 91));
}

} // namespace
