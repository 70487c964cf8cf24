// The datum tables against their own numbers: a point on each datum, sent to
// WGS 84 through the component, lands where an explicit geocentric Helmert
// transformation with the row's parameters puts it. (PROJ's own choice of
// transformation for an EPSG datum may differ by metres; the format's
// parameters are what a file means.) And each row's EPSG datum has the row's
// ellipsoid and prime meridian.
#include "proj_check.h"

#include <mifdriver/crs.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace crs = mifdriver::crs;
using namespace proj_check;

namespace {

// Rows whose EPSG datum uses another Clarke 1880 than the format's table
// names: the component takes the EPSG ellipsoid for them (a difference of
// about a decimetre at most).
const std::set<int> kOtherClarke = {5, 19, 21, 55, 123, 138, 142, 148};

std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Greenwich lon/lat to WGS 84 by the given parameters.
Pj expected_shift(double a, double rf, const crs::DatumInfo& d) {
    std::string ellps = "+a=" + number(a) + (rf == 0 ? " +b=" + number(a) : " +rf=" + number(rf));
    std::string pipeline =
        "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart " + ellps +
        " +step +proj=helmert +convention=coordinate_frame +x=" + number(d.shift[0]) +
        " +y=" + number(d.shift[1]) + " +z=" + number(d.shift[2]) +
        " +rx=" + number(d.rotation[0]) + " +ry=" + number(d.rotation[1]) +
        " +rz=" + number(d.rotation[2]) + " +s=" + number(d.scale_ppm) +
        " +step +inv +proj=cart +ellps=WGS84 +step +proj=unitconvert +xy_in=rad +xy_out=deg";
    return make(pipeline);
}

TEST(Datums, EveryRowShiftsByItsOwnParameters) {
    auto wgs84 = crs::Crs::from_user("EPSG:4326");
    ASSERT_TRUE(wgs84.ok());
    const double points[][2] = {{10, 50}, {-60, -20}, {140, 35}, {25, -30}};
    int checked = 0;
    for (const crs::DatumInfo& d : crs::datums()) {
        if (d.number == 157) continue; // the sphere of Web Mercator is WGS 84 itself
        SCOPED_TRACE("datum " + std::to_string(d.number) + " " + d.name);
        auto cs = crs::parse_coordsys("CoordSys Earth Projection 1, " + std::to_string(d.number));
        ASSERT_TRUE(cs.ok());
        auto source = crs::Crs::from_coordsys(*cs);
        ASSERT_TRUE(source.ok()) << source.error().to_string();
        // In degrees from another meridian than the EPSG CRS's unit, no code.
        if (d.epsg_geographic && d.prime_meridian == 0) {
            EXPECT_EQ(source->epsg().value_or(0), d.epsg_geographic);
        }
        auto t = crs::Transformer::create(*source, *wgs84);
        ASSERT_TRUE(t.ok()) << t.error().to_string();

        // The ellipsoid the CRS is built on: the EPSG datum's where the row has one.
        Pj built = without_shift(make(source->definition()).get());
        Pj ellipsoid(proj_get_ellipsoid(ctx(), built.get()));
        double a = 0, b = 0, rf = 0;
        int computed = 0;
        proj_ellipsoid_get_parameters(ctx(), ellipsoid.get(), &a, &b, &computed, &rf);
        auto table = crs::ellipsoid_info(d.ellipsoid);
        ASSERT_TRUE(table.has_value());
        if (!kOtherClarke.count(d.number)) {
            EXPECT_NEAR(a, table->semi_major, 1e-3);
            EXPECT_NEAR(rf, table->inverse_flattening, 1e-6);
        }
        // And its prime meridian (EPSG's Paris, 2.5969213 grad, is 3e-9 degree
        // from 2°20'14.025", which PROJ transforms with).
        Pj meridian(proj_get_prime_meridian(ctx(), built.get()));
        double pm = 0, factor = 0;
        proj_prime_meridian_get_parameters(ctx(), meridian.get(), &pm, &factor, nullptr);
        pm *= factor / 0.017453292519943295;
        EXPECT_NEAR(pm, d.prime_meridian, 1e-8);
        Pj expected = expected_shift(a, rf, d);
        ASSERT_TRUE(expected);
        for (const auto& p : points) {
            double xy[2] = {p[0], p[1]};
            ASSERT_EQ(t->transform(xy, 1), 0u);
            PJ_COORD e =
                proj_trans(expected.get(), PJ_FWD, proj_coord(p[0] + d.prime_meridian, p[1], 0, 0));
            // A tenth of a millimetre.
            EXPECT_NEAR(xy[0], e.lp.lam, 1e-9);
            EXPECT_NEAR(xy[1], e.lp.phi, 1e-9);
        }
        ++checked;
    }
    EXPECT_GT(checked, 150);
}

// 999 and 9999 clauses carry their own numbers the same way.
TEST(Datums, ExplicitParametersShiftTheSameWay) {
    struct Case {
        const char* clause;
        crs::DatumInfo as; // the shift expected, in the format's convention
        int ellipsoid;
    };
    crs::DatumInfo ed50_like;
    ed50_like.shift[0] = -80, ed50_like.shift[1] = -98, ed50_like.shift[2] = -121;
    crs::DatumInfo dhdn;
    dhdn.shift[0] = 598.1, dhdn.shift[1] = 73.7, dhdn.shift[2] = 418.2;
    dhdn.rotation[0] = -0.202, dhdn.rotation[1] = -0.045, dhdn.rotation[2] = 2.455;
    dhdn.scale_ppm = 6.7;
    crs::DatumInfo paris;
    paris.shift[0] = -168, paris.shift[1] = -60, paris.shift[2] = 320;
    paris.prime_meridian = 2.337229167;
    const Case cases[] = {
        {"CoordSys Earth Projection 1, 999, 4, -80, -98, -121", ed50_like, 4},
        {"CoordSys Earth Projection 1, 9999, 10, 598.1, 73.7, 418.2, -0.202, -0.045, 2.455, 6.7",
         dhdn, 10},
        {"CoordSys Earth Projection 1, 9999, 30, -168, -60, 320, 0, 0, 0, 0, 2.337229167", paris,
         30},
    };
    auto wgs84 = crs::Crs::from_user("EPSG:4326");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clause);
        auto source = crs::Crs::from_user(c.clause);
        ASSERT_TRUE(source.ok()) << source.error().to_string();
        auto t = crs::Transformer::create(*source, *wgs84);
        ASSERT_TRUE(t.ok());
        auto e = crs::ellipsoid_info(c.ellipsoid);
        Pj expected = expected_shift(e->semi_major, e->inverse_flattening, c.as);
        double xy[2] = {8, 49};
        t->transform(xy, 1);
        PJ_COORD r =
            proj_trans(expected.get(), PJ_FWD, proj_coord(8 + c.as.prime_meridian, 49, 0, 0));
        EXPECT_NEAR(xy[0], r.lp.lam, 1e-9);
        EXPECT_NEAR(xy[1], r.lp.phi, 1e-9);
    }
}

// Each row's EPSG geographic CRS is the same datum: its ellipsoid and prime
// meridian are the row's.
TEST(Datums, EpsgCodesNameTheSameDatum) {
    for (const crs::DatumInfo& d : crs::datums()) {
        if (!d.epsg_geographic) continue;
        SCOPED_TRACE("datum " + std::to_string(d.number) + " " + d.name);
        Pj epsg = make("EPSG:" + std::to_string(d.epsg_geographic));
        ASSERT_TRUE(epsg);
        EXPECT_EQ(proj_get_type(epsg.get()), PJ_TYPE_GEOGRAPHIC_2D_CRS);
        Pj ellipsoid(proj_get_ellipsoid(ctx(), epsg.get()));
        double a = 0, b = 0, rf = 0;
        int computed = 0;
        proj_ellipsoid_get_parameters(ctx(), ellipsoid.get(), &a, &b, &computed, &rf);
        auto table = crs::ellipsoid_info(d.number == 157 ? 1 : d.ellipsoid);
        ASSERT_TRUE(table.has_value());
        bool other = kOtherClarke.count(d.number) > 0;
        EXPECT_NEAR(a, table->semi_major, other ? 0.1 : 1e-3);
        EXPECT_NEAR(rf, table->inverse_flattening, other ? 0.002 : 1e-6);
        EXPECT_EQ(other, std::fabs(rf - table->inverse_flattening) > 1e-6);
        Pj pm(proj_get_prime_meridian(ctx(), epsg.get()));
        double longitude = 0, factor = 0;
        proj_prime_meridian_get_parameters(ctx(), pm.get(), &longitude, &factor, nullptr);
        EXPECT_NEAR(longitude * factor / 0.017453292519943295, d.prime_meridian, 1e-8);
    }
}

TEST(Tables, RowsAreConsistent) {
    int previous = -1;
    for (const crs::DatumInfo& d : crs::datums()) {
        EXPECT_GT(d.number, previous);
        previous = d.number;
        EXPECT_TRUE(crs::ellipsoid_info(d.ellipsoid).has_value()) << d.number;
        EXPECT_TRUE(crs::datum_info(d.number).has_value());
    }
    EXPECT_FALSE(crs::datum_info(999).has_value());
    EXPECT_FALSE(crs::datum_info(9999).has_value());
    for (const crs::ProjectionInfo& p : crs::projections()) {
        auto again = crs::projection_info(p.type + 1000);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->name, p.name);
    }
    const std::pair<const char*, double> units[] = {{"m", 1},
                                                    {"km", 1000},
                                                    {"ft", 0.3048},
                                                    {"survey ft", 1200.0 / 3937},
                                                    {"mi", 1609.344},
                                                    {"in", 0.0254},
                                                    {"yd", 0.9144},
                                                    {"cm", 0.01},
                                                    {"mm", 0.001},
                                                    {"nmi", 1852},
                                                    {"ch", 20.1168},
                                                    {"li", 0.201168},
                                                    {"rd", 5.0292},
                                                    {"DEGREE", 0},
                                                    {"Survey Ft", 1200.0 / 3937}};
    for (auto [name, metres] : units) {
        auto u = crs::unit_info(name);
        ASSERT_TRUE(u.has_value()) << name;
        EXPECT_DOUBLE_EQ(u->metres, metres) << name;
    }
    EXPECT_FALSE(crs::unit_info("furlong").has_value());
}

} // namespace
