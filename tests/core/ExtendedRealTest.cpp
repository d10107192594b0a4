// The 64-bit significand arithmetic that keeps results independent of the
// width of long double, and the reading of typed reals that relies on it.
#include "core/AngleCheck.h"
#include "core/Convert.h"
#include "core/ExtendedReal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

TEST(ExtendedReal, ProductsRoundLikeLongDoubleWithA64BitSignificand)
{
    if (LDBL_MANT_DIG != 64)
        GTEST_SKIP() << "long double has " << LDBL_MANT_DIG << " bits here; the reference needs 64";
    std::mt19937_64 rng(16);
    std::uniform_real_distribution<double> spread(-1e6, 1e6);
    std::uniform_int_distribution<uint32_t> divisor(1, 1000000);
    for (int i = 0; i < 1000000; ++i) {
        // Every other product has short operands, whose exact products fall
        // on ties of the rounding to 53 bits far more often.
        const double a = i % 2 ? spread(rng) : std::ldexp(static_cast<double>(rng() >> 40), -12);
        const double b = i % 2 ? spread(rng) : std::ldexp(static_cast<double>(rng() >> 30), -20);
        const uint32_t d = divisor(rng);
        const long double reference = static_cast<long double>(a) * static_cast<long double>(b) * (1.0L / d);
        const ExtendedReal product = ExtendedReal::FromDouble(a) * ExtendedReal::FromDouble(b) * ExtendedReal::Ratio(1, d);
        ASSERT_EQ(product.ToLongDouble(), reference) << a << " * " << b << " / " << d;
        ASSERT_EQ(product.ToDouble(), static_cast<double>(reference)) << a << " * " << b << " / " << d;
    }
}

TEST(ExtendedReal, RatiosAndConversionsAreExactWhereTheyShouldBe)
{
    // The binary expansions repeat 10, 10 and 1100; the bits after the 64th
    // round each of them up.
    EXPECT_EQ(ExtendedReal::Ratio(1, 3).ToLongDouble(), std::ldexp(static_cast<long double>(0xAAAAAAAAAAAAAAABu), -65));
    EXPECT_EQ(ExtendedReal::Ratio(2, 3).ToLongDouble(), std::ldexp(static_cast<long double>(0xAAAAAAAAAAAAAAABu), -64));
    EXPECT_EQ(ExtendedReal::Ratio(1, 10).ToLongDouble(), std::ldexp(static_cast<long double>(0xCCCCCCCCCCCCCCCDu), -67));
    EXPECT_EQ(ExtendedReal::Ratio(3, 4).ToDouble(), 0.75);
    // Rounding a wider value: ties go to the even neighbour, beyond them up.
    if (LDBL_MANT_DIG > 64) {
        const long double one = 1;
        EXPECT_EQ(ExtendedReal::FromLongDouble(one + 0x1p-64L).ToLongDouble(), one);
        EXPECT_EQ(ExtendedReal::FromLongDouble(one + 0x3p-64L).ToLongDouble(), one + 0x1p-62L);
        EXPECT_EQ(ExtendedReal::FromLongDouble(one + 0x1p-64L + 0x1p-100L).ToLongDouble(), one + 0x1p-63L);
    }
    for (const double d : {1.0, -0.1, 0x1.fffffffffffffp+1000, 0x1p-1000, 3.141592653589793})
        EXPECT_EQ(ExtendedReal::FromDouble(d).ToDouble(), d);
    EXPECT_TRUE(std::signbit(ExtendedReal::FromDouble(-0.0).ToDouble()));
    EXPECT_TRUE(std::signbit((ExtendedReal::FromDouble(-0.0) * ExtendedReal::Ratio(1, 7)).ToDouble()));
    // A 64-bit value halfway between two doubles goes to the even one.
    const ExtendedReal tie = ExtendedReal::FromDouble(1.0 + 0x1p-52) * ExtendedReal::FromDouble(1.5);
    EXPECT_EQ(tie.ToDouble(), 1.5 + 0x1p-51);   // 1.5 + 3 * 2^-53
    const ExtendedReal negativeTie = ExtendedReal::FromDouble(-1.0 - 0x1p-52) * ExtendedReal::FromDouble(1.5);
    EXPECT_EQ(negativeTie.ToDouble(), -1.5 - 0x1p-51);
}

namespace {

// The exact decimal digits of a positive double that needs no more than 40 of
// them after the point.
std::string ExactDecimal(double value)
{
    char text[128];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 40);
    return std::string(text, result.ptr);
}

// text plus or minus one unit of its digit `place` places after the point
// (the result stays positive).
std::string Nudged(std::string text, size_t place, int sign)
{
    size_t i = text.find('.') + place;
    for (;; --i) {
        if (text[i] == '.')
            continue;
        if (sign > 0 && text[i] != '9') {
            ++text[i];
            return text;
        }
        if (sign < 0 && text[i] != '0') {
            --text[i];
            return text;
        }
        text[i] = sign > 0 ? '0' : '9';
    }
}

}  // namespace

// A typed real is rounded once to a 64-bit significand and only then to
// single precision. Texts near a point halfway between two floats show it:
// within half a unit of the 64-bit format of that point they become the point
// itself, which goes to the even float; further off they go to the near one.
// A wider long double rounded straight to single precision would take the
// near float every time.
TEST(StrToFloat, TextsNearHalfwayBetweenFloatsRoundThroughThe64BitSignificand)
{
    std::mt19937 rng(2026);
    std::uniform_real_distribution<float> spread(1.0f, 360.0f);
    int evenBelow = 0;
    for (int i = 0; i < 20000; ++i) {
        const float below = spread(rng);
        const float above = std::nextafter(below, 1000.0f);
        const double halfway = (static_cast<double>(below) + above) / 2;   // exact: 25 bits
        const float even = (std::bit_cast<uint32_t>(below) & 1) == 0 ? below : above;
        evenBelow += even == below;
        const std::string text = ExactDecimal(halfway);
        // 1e-40 lies far within half a unit of the 64-bit format here
        // (2^-64 and more), 1e-15 far beyond it and within half a float unit.
        const struct {
            size_t Place;
            int Sign;
            float Expected;
        } nudges[] = {{40, +1, even}, {40, -1, even}, {15, +1, above}, {15, -1, below}};
        for (const auto& nudge : nudges) {
            const std::string sign = i % 2 ? "-" : "";
            const std::string nudged = sign + Nudged(text, nudge.Place, nudge.Sign);
            long double value = 0;
            ASSERT_TRUE(StrToFloat(nudged, ".", value)) << nudged;
            ASSERT_EQ(static_cast<float>(value), i % 2 ? -nudge.Expected : nudge.Expected) << nudged;
            float angle = 0;
            ASSERT_EQ(CheckAngleText(nudged, ".", angle), AngleCheck::Ok) << nudged;
            ASSERT_EQ(angle, static_cast<float>(value)) << nudged;
        }
    }
    EXPECT_GT(evenBelow, 1000);   // both directions of the tie were met
    EXPECT_LT(evenBelow, 19000);
}

TEST(StrToFloat, TheRangeIsThatOfThe64BitFormat)
{
    const struct {
        const char* Text;
        bool Accepted;
    } cases[] = {
        {"1.18973149535723176502e4932", true},    // the largest 64-bit value, rounded to
        {"1.18973149535723176507e4932", false},   // beyond it by more than half a unit
        {"-1.18973149535723176507e4932", false},
        {"3.3621031431120935063e-4932", true},    // the smallest normal
        {"1e-4940", false},                       // inexact in the denormals
        {"1e-5000", false},
        {"0.0000", true},
    };
    for (const auto& c : cases) {
        long double value = 0;
        EXPECT_EQ(StrToFloat(c.Text, ".", value), c.Accepted) << c.Text;
    }
}
