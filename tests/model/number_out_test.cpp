/*
 * Tests for mifdriver's number output. g15_text is compared against to_chars with precision 15,
 * against "%.15g" and against a classic-locale stream, over hard-case values and random bit
 * patterns. set_plain_numbers, put_number and put_xy_lines must give the same text as the stream's
 * own formatting, and put_xy_lines marks non-finite values through an iword. Finally, every
 * entity's Print must give the same text whether plain numbers are set on the stream or not.
 */
#include "model/number_out.h"

#include "model/arcs.h"
#include "model/polylines.h"
#include "model/regions.h"
#include "model/simple_entities.h"

#include "locale_guard.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// memcpy reinterprets a 64-bit pattern as a double without breaking aliasing rules.
double from_bits(uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The values the comparison runs over: every kind of double the text of a
// 15-digit general format can go wrong on, then random bit patterns.
std::vector<double> hard_values() {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  DBL_MAX,
                                  -DBL_MAX,
                                  DBL_MIN,
                                  -DBL_MIN,
                                  std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min(),
                                  DBL_EPSILON,
                                  1.0,
                                  0.1,
                                  0.3,
                                  1e15,
                                  1e16,
                                  1e17,
                                  999999999999999.0,
                                  9999999999999999.0,
                                  99999999999999999.0,
                                  0.0001,
                                  0.00001,
                                  123456789012345.6,
                                  -123456789012345.6};
    // Powers of ten and their neighbours over the whole exponent range, which
    // is also where the notation changes from fixed to exponent.
    for (int e = -325; e <= 309; ++e) {
        char text[32];
        // strtod of "1e<e>" gives the correctly rounded power. At the ends of the range it gives
        // zero or HUGE_VAL.
        std::snprintf(text, sizeof text, "1e%d", e);
        const double p = std::strtod(text, nullptr);
        // Each power is added with its neighbours below and above, each with both signs.
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    // The fixed seed makes the same values come out on every run.
    std::mt19937_64 rng(20261213);
    // Decimals of 15, 16 and 17 significant digits, the 16th digit often a 5
    // or a 9: the rounding to 15 digits is decided there.
    const char tails[] = "0123456789599555";
    for (int i = 0; i < 600000; ++i) {
        // 15 to 17 significant digits. Positions 15 and 16 are drawn from tails, where 5 and 9
        // come up more often.
        const int digits = 15 + static_cast<int>(rng() % 3);
        std::string text = "-";
        text += static_cast<char>('1' + rng() % 9);
        text += '.';
        for (int d = 1; d < digits; ++d)
            text += d >= 15 ? tails[rng() % 16] : static_cast<char>('0' + rng() % 10);
        // Exponents from -325 to 314, so the values also reach underflow and overflow.
        text += 'e' + std::to_string(static_cast<int>(rng() % 640) - 325);
        // Starting at offset 1 skips the minus sign, so half the values are positive.
        const double v = std::strtod(text.c_str() + (rng() % 2), nullptr);
        values.push_back(v);
        // The next double upward is added too, a value that differs only in its last bit.
        values.push_back(std::nextafter(v, HUGE_VAL));
    }
    // Numbers of one to fifteen digits at every exponent: printed from their
    // shortest form, in fixed and in scientific notation.
    for (int i = 0; i < 600000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 15);
        std::string text = rng() % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + rng() % 10);
        // Up to 15 digits with exponents from -330 to 309, so each value has a short exact form.
        text += 'e' + std::to_string(static_cast<int>(rng() % 640) - 330);
        values.push_back(std::strtod(text.c_str(), nullptr));
    }
    // The same near 1: the fixed notation, and its bounds at 1e-4 and 1e15.
    for (int i = 0; i < 600000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 17);
        std::string text = rng() % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + rng() % 10);
        // Exponents from -22 to 13, with up to 17 digits, keep the magnitudes around the
        // fixed-notation bounds of 1e-4 and 1e15.
        text += 'e' + std::to_string(static_cast<int>(rng() % 36) - 22);
        values.push_back(std::strtod(text.c_str(), nullptr));
    }
    // Subnormals, and the smallest and largest exponents.
    for (int i = 0; i < 300000; ++i) {
        // A random 52-bit mantissa under three exponent fields: 0 (subnormal), 1 (smallest normal)
        // and 0x7FE (largest finite).
        const uint64_t mantissa = rng() & 0xFFFFFFFFFFFFFull;
        const uint64_t sign = (rng() & 1) << 63;
        values.push_back(from_bits(sign | mantissa));
        values.push_back(from_bits(sign | (uint64_t{1} << 52) | mantissa));
        values.push_back(from_bits(sign | (uint64_t{0x7FE} << 52) | mantissa));
    }
    // Coordinates as maps hold them: a few decimals.
    for (int i = 0; i < 300000; ++i)
        values.push_back(static_cast<double>(static_cast<int64_t>(rng() % 4000000000ull)) / 1e7 -
                         200);
    return values;
}

// Random bit patterns that make finite numbers.
template <class F>
void for_random_finite(size_t count, F f) {
    // Bit patterns that are infinite or NaN are skipped without being counted, so f sees exactly
    // count finite values. The fixed seed keeps them the same on every run.
    std::mt19937_64 rng(13);
    for (size_t n = 0; n < count;) {
        const double v = from_bits(rng());
        if (!std::isfinite(v)) continue;
        f(v);
        ++n;
    }
}

// g15_text returns the end of what it wrote and adds no terminator, so the string is built from
// the range.
std::string g15(double v) {
    char text[mifdriver::kG15Max];
    return std::string(text, mifdriver::g15_text(text, v));
}

// A classic locale with precision 15 is the formatting that g15_text and the plain numbers must
// match.
std::ostringstream classic_stream() {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.precision(15);
    return os;
}

TEST(NumberOut, G15TextEqualsTheStreamsFormatting) {
    // Over ten million values the text equals the exact rounding to_chars
    // makes with precision 15, which the standard defines as "%.15g" in the
    // C locale. A share of the values is also checked against the C library
    // and the stream themselves (both slow), so the three cannot part unseen.
    std::ostringstream os = classic_stream();
    size_t checked = 0;
    auto check = [&](double v) {
        char exact[64];
        char* exactEnd =
            std::to_chars(exact, exact + sizeof exact, v, std::chars_format::general, 15).ptr;
        *exactEnd = 0;
        char text[mifdriver::kG15Max];
        char* end = mifdriver::g15_text(text, v);
        if (std::string(text, end) != exact)
            ADD_FAILURE() << exact << " printed as " << std::string(text, end);
        // To keep the run short, only every 16th value also goes through snprintf and every 256th
        // through the stream. The stream is emptied before each use.
        if (checked % 16 == 0) {
            char printed[64];
            std::snprintf(printed, sizeof printed, "%.15g", v);
            if (std::strcmp(printed, exact) != 0) ADD_FAILURE() << printed << " is " << exact;
        }
        if (checked % 256 == 0) {
            os.str("");
            os << v;
            if (os.str() != exact) ADD_FAILURE() << exact << " streams as " << os.str();
        }
        ++checked;
    };
    const std::vector<double> hard = hard_values();
    for (double v : hard) check(v);
    // Random finite values top the count up to ten million in all.
    for_random_finite(10000000 - hard.size(), check);
    EXPECT_GE(checked, 10000000u);
}

TEST(NumberOut, G15TextIgnoresTheLocale) {
    // With the decimal-comma locale in effect, g15 must still print decimal points.
    LocaleGuard comma;
    EXPECT_EQ(g15(1.5), "1.5");
    EXPECT_EQ(g15(-2.25e-300), "-2.25e-300");
}

TEST(NumberOut, PlainStreamPrintsAsTheStreamDoes) {
    struct Case {
        double v;
        const char* text;
    };
    // The cases cover negative zero, the switch to exponent form at 1e15 and below 1e-4, a
    // subnormal rounded to 15 digits, and the largest negative double.
    const Case cases[] = {{0.0, "0"},
                          {-0.0, "-0"},
                          {1e15, "1e+15"},
                          {123456789012345.0, "123456789012345"},
                          {0.1, "0.1"},
                          {1.0 / 3, "0.333333333333333"},
                          {5e-324, "4.94065645841247e-324"},
                          {-1.7976931348623157e308, "-1.79769313486232e+308"},
                          {0.0001, "0.0001"},
                          {0.00001, "1e-05"}};
    for (const Case& c : cases) {
        std::ostringstream plain = classic_stream();
        mifdriver::set_plain_numbers(plain);
        mifdriver::put_number(plain, c.v);
        std::ostringstream facet = classic_stream();
        facet << c.v;
        EXPECT_EQ(plain.str(), c.text);
        EXPECT_EQ(facet.str(), c.text);
    }
}

TEST(NumberOut, PointLinesEqualTheStreamsAndLeaveOutNonFinite) {
    std::vector<MIFXY> pts;
    for_random_finite(5000, [&](double v) { pts.push_back({v, -v / 3}); });
    std::ostringstream plain = classic_stream();
    mifdriver::set_plain_numbers(plain);
    // put_xy_lines writes one "x y" line per point, and its text must be the same with plain
    // numbers and without.
    ASSERT_EQ(mifdriver::put_xy_lines(plain, pts.data(), pts.size()), FgnErrNone);
    std::ostringstream facet = classic_stream();
    ASSERT_EQ(mifdriver::put_xy_lines(facet, pts.data(), pts.size()), FgnErrNone);
    EXPECT_EQ(plain.str(), facet.str());
    // For finite points the non-finite mark stays 0.
    EXPECT_EQ(plain.iword(mifdriver::nonfinite_mark_index()), 0);

    // Another precision is not the writer's: the stream's own formatting.
    std::ostringstream six;
    // A default stream has precision 6, so put_xy_lines falls back to the stream's formatting and
    // 1/3 prints as 0.333333.
    mifdriver::set_plain_numbers(six);
    const MIFXY third{1.0 / 3, 2};
    ASSERT_EQ(mifdriver::put_xy_lines(six, &third, 1), FgnErrNone);
    EXPECT_EQ(six.str(), "0.333333 2\n");

    // A non-finite coordinate is left out but its separator stays: (inf, 1) prints as " 1" and (2,
    // NaN) as "2 ". The mark is set to 1.
    const MIFXY odd[] = {{std::numeric_limits<double>::infinity(), 1},
                         {2, std::numeric_limits<double>::quiet_NaN()}};
    std::ostringstream marked = classic_stream();
    mifdriver::set_plain_numbers(marked);
    ASSERT_EQ(mifdriver::put_xy_lines(marked, odd, 2), FgnErrNone);
    EXPECT_EQ(marked.str(), " 1\n2 \n");
    EXPECT_EQ(marked.iword(mifdriver::nonfinite_mark_index()), 1);

    std::ostringstream failed = classic_stream();
    mifdriver::set_plain_numbers(failed);
    // With badbit set, put_xy_lines answers FgnErrFailed and writes nothing.
    failed.setstate(std::ios::badbit);
    EXPECT_EQ(mifdriver::put_xy_lines(failed, pts.data(), pts.size()), FgnErrFailed);
    EXPECT_EQ(failed.str(), "");
}

} // namespace

// Every entity that prints numbers gives the same text through the writer's
// plain numbers as through the stream's own formatting: coordinates as maps
// hold them, computed ones (arcs, label points) and random bit patterns.
TEST(NumberOut, EntitiesPrintTheSameOnBothPaths) {
    // One of three kinds each time: a degree coordinate with seven decimals in -180..180, a
    // multiple of 2^-7 within about ±3906, or a random finite bit pattern, with 1.5 in place of a
    // non-finite one.
    std::mt19937_64 rng(7);
    auto coordinate = [&]() -> double {
        switch (rng() % 3) {
        case 0:
            return static_cast<double>(static_cast<int64_t>(rng() % 3600000000ull)) / 1e7 - 180;
        case 1:
            return std::ldexp(static_cast<double>(rng() % 1000000) - 500000, -7);
        default: {
            double v = from_bits(rng());
            return std::isfinite(v) ? v : 1.5;
        }
        }
    };
    std::vector<std::unique_ptr<CFgnEntity>> entities;
    auto pline = std::make_unique<MIFPline>(FgnTrue, nullptr, "1", "0");
    auto ply = std::make_unique<MIFPly>(coordinate(), coordinate(), 0, nullptr, "2", "0");
    auto cpline = std::make_unique<MIFCPline>(nullptr, "3", "0", FgnTrue);
    auto cply = std::make_unique<MIFCPly>(coordinate(), coordinate(), nullptr, "4", "0", FgnFalse);
    TFgnFmtErr err = FgnErrNone;
    // AddPtGeom gives a writable point geometry inside each compound entity, which then receives
    // 3000 points.
    CFgnGeomPts* lineRun = cpline->AddPtGeom(err);
    CFgnGeomPts* ring = cply->AddPtGeom(err);
    ASSERT_NE(lineRun, nullptr);
    ASSERT_NE(ring, nullptr);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(pline->AddPt(coordinate(), coordinate()), FgnErrNone);
        ASSERT_EQ(ply->AddPt(coordinate(), coordinate()), FgnErrNone);
        ASSERT_EQ(lineRun->AddPt(coordinate(), coordinate()), FgnErrNone);
        ASSERT_EQ(ring->AddPt(coordinate(), coordinate()), FgnErrNone);
    }
    // The arcs make the compound entities print computed points as well as stored ones.
    ASSERT_EQ(cpline->AddArcGeom(12.5, -3.25, 10, 300, 2.5, 1.75, FgnTrue), FgnErrNone);
    ASSERT_EQ(cply->AddArcGeom(-70.1234567, 45.7654321, 350, 20, 0.001, 0.002, FgnFalse),
              FgnErrNone);
    entities.push_back(std::make_unique<MIFPnt>(coordinate(), coordinate(), nullptr, "5", "0"));
    entities.push_back(std::make_unique<MIFLine>(coordinate(), coordinate(), coordinate(),
                                                 coordinate(), nullptr, "6", "0"));
    entities.push_back(std::make_unique<MIFArc>(1.1, 2.2, 33.3, 44.4, 5.5, 6.6, nullptr, "7", "0"));
    entities.push_back(
        std::make_unique<MIFText>("t", coordinate(), coordinate(), nullptr, "8", "0"));

    auto print = [&](std::ostream& os) {
        EXPECT_EQ(pline->Print(os), FgnErrNone);
        EXPECT_EQ(ply->Print(os), FgnErrNone);
        EXPECT_EQ(cpline->Print(os, 5), FgnErrNone);
        EXPECT_EQ(cply->Print(os, 0.5), FgnErrNone);
        // The entities are held as CFgnEntity, so each Print is reached through dynamic_cast.
        // FgnErrNoStyle is accepted because none of them has a pen.
        for (const auto& e : entities) {
            TFgnFmtErr rc = FgnErrFailed;
            if (auto* p = dynamic_cast<MIFPnt*>(e.get())) rc = p->Print(os);
            if (auto* l = dynamic_cast<MIFLine*>(e.get())) rc = l->Print(os);
            if (auto* a = dynamic_cast<MIFArc*>(e.get())) rc = a->Print(os);
            if (auto* t = dynamic_cast<MIFText*>(e.get())) rc = t->Print(os);
            EXPECT_TRUE(rc == FgnErrNone || rc == FgnErrNoStyle);
        }
    };
    std::ostringstream plain = classic_stream();
    mifdriver::set_plain_numbers(plain);
    print(plain);
    std::ostringstream facet = classic_stream();
    print(facet);
    // The size check shows that real output was compared, not two empty strings.
    EXPECT_GT(plain.str().size(), 200000u);
    // EXPECT_TRUE on == leaves the text out of a failure message, whereas EXPECT_EQ would print
    // both strings of over 200000 characters.
    EXPECT_TRUE(plain.str() == facet.str());
}
