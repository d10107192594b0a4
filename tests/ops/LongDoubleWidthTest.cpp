// Computations that once used long double, which has a 64-bit significand on
// x86-64 and 113 bits on arm64. Each is either done in ExtendedReal now, or
// compared here, over all or a million of its inputs, with the same formula
// in 128-bit quad precision, the arm64 long double, to show that the width
// does not change its result.
#include "ops/Rotate.h"
#include "ops/Tone.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

namespace {

constexpr double Pi = 3.141592653589793;

// The comparisons need the 64-bit long double of x86-64 beside __float128.
#if defined(__x86_64__) && defined(__SIZEOF_FLOAT128__) && LDBL_MANT_DIG == 64
#define BMPEDIT_HAVE_BOTH_WIDTHS 1
using Quad = __float128;
#endif
#define BMPEDIT_NEED_BOTH_WIDTHS GTEST_SKIP() << "needs the 64-bit long double of x86-64 beside __float128"

#ifdef BMPEDIT_HAVE_BOTH_WIDTHS

template <typename Real>
double Radians(float degrees)
{
    return static_cast<double>(static_cast<Real>(degrees) * static_cast<Real>(Pi) * (Real(1) / Real(180)));
}

template <typename Real>
double ContrastAngle(int32_t contrast)
{
    return static_cast<double>(static_cast<Real>(contrast + 100) * static_cast<Real>(1.5707963267948966) *
                               static_cast<Real>(0.005));
}

// The bounding box of a turned image, as ComputeRotateParams forms it.
template <typename Real>
std::pair<double, double> TurnedSize(float absCos, float absSin, int32_t w, int32_t h)
{
    const Real c = absCos, s = absSin;
    return {RoundHalfUp(static_cast<double>(c * w + s * h)), RoundHalfUp(static_cast<double>(s * w + c * h))};
}

#endif

}  // namespace

// The radians of a turn differ between the widths for about one angle in four
// thousand; RotationRadians gives the 64-bit result on every processor.
TEST(LongDoubleWidth, RotationRadiansDifferingBetweenTheWidthsAreThe64BitOnes)
{
    // Angles whose radians differ in the last bit with a 113-bit long double;
    // the doubles are those of the 64-bit computation.
    const struct {
        float Degrees;
        double Radians;
    } pinned[] = {
        {218.25f, 0x1.e7933efc5dd13p+1},        {-218.25f, -0x1.e7933efc5dd13p+1},
        {-331.467438f, -0x1.7240afbfb2d7ap+2}, {170.194214f, 0x1.7c37af99565c6p+1},
        {17.6350708f, 0x1.3b2d508f0a9p-2},     {80.4297485f, 0x1.675d12a42acaap+0},
    };
    for (const auto& p : pinned)
        EXPECT_EQ(RotationRadians(p.Degrees), p.Radians) << p.Degrees;
#ifdef BMPEDIT_HAVE_BOTH_WIDTHS
    for (const auto& p : pinned) {
        EXPECT_EQ(Radians<long double>(p.Degrees), p.Radians) << p.Degrees;
        EXPECT_NE(Radians<Quad>(p.Degrees), p.Radians) << p.Degrees;
    }
#endif
}

TEST(LongDoubleWidth, RotationRadiansAreThe64BitOnes)
{
#ifndef BMPEDIT_HAVE_BOTH_WIDTHS
    BMPEDIT_NEED_BOTH_WIDTHS;
#else
    std::mt19937 rng(16);
    std::uniform_real_distribution<float> angles(-360.0f, 360.0f);
    int differ = 0;
    for (int i = 0; i < 1000000; ++i) {
        // Half of them as typed with two decimals.
        float degrees = angles(rng);
        if (i % 2)
            degrees = std::round(degrees * 100) / 100;
        const double extended = Radians<long double>(degrees);
        ASSERT_EQ(RotationRadians(degrees), extended) << degrees;
        differ += Radians<Quad>(degrees) != extended;
    }
    EXPECT_GT(differ, 0);   // the reason for RotationRadians
#endif
}

TEST(LongDoubleWidth, ContrastGainsAreTheSameInEither)
{
#ifndef BMPEDIT_HAVE_BOTH_WIDTHS
    BMPEDIT_NEED_BOTH_WIDTHS;
#else
    for (int32_t contrast = ToneControlMin; contrast < ToneControlMax; ++contrast) {
        EXPECT_EQ(ContrastAngle<Quad>(contrast), ContrastAngle<long double>(contrast)) << contrast;
        EXPECT_EQ(ContrastGain(contrast), static_cast<float>(std::tan(ContrastAngle<Quad>(contrast)))) << contrast;
    }
#endif
}

// The sums are of products exact in either width; where the 64-bit one rounds
// (a sine or cosine below 2^-40) the small term cannot move the sum across a
// half, which both round to the same integer.
TEST(LongDoubleWidth, TurnedSizesAreTheSameInEither)
{
#ifndef BMPEDIT_HAVE_BOTH_WIDTHS
    BMPEDIT_NEED_BOTH_WIDTHS;
#else
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> angles(-360.0f, 360.0f);
    std::uniform_int_distribution<int32_t> sides(1, MaxImageSide);
    std::uniform_int_distribution<int> tinyExponent(-149, -20);
    for (int i = 0; i < 1000000; ++i) {
        const int32_t w = sides(rng), h = sides(rng);
        float absCos, absSin;
        if (i % 4 == 0) {   // nearly on an axis: one term tiny beside the other
            absCos = 1.0f;
            absSin = std::ldexp(1.0f + static_cast<float>(rng() % 1024) / 1024, tinyExponent(rng));
        } else {
            const RotateParams p = ComputeRotateParams(w, h, angles(rng), true);
            absCos = std::fabs(p.CosF);
            absSin = std::fabs(p.SinF);
        }
        ASSERT_EQ(TurnedSize<Quad>(absCos, absSin, w, h), TurnedSize<long double>(absCos, absSin, w, h))
            << absCos << ", " << absSin << " on " << w << " x " << h;
    }
#endif
}

// ToneGraph divides by the gain in long double: every quotient that is not an
// integer lies at least 2^-24 from one, far beyond the rounding of either
// width, so the truncated positions agree. Every gain, offset and a few
// frames.
TEST(LongDoubleWidth, ToneGraphPositionsAreTheSameInEither)
{
#ifndef BMPEDIT_HAVE_BOTH_WIDTHS
    BMPEDIT_NEED_BOTH_WIDTHS;
#else
    const int32_t frames[][4] = {{24, 32, 128, 128}, {0, 0, 128, 128}, {5, 7, 300, 211}, {-40, 13, 77, 1000}};
    for (int32_t contrast = ToneControlMin; contrast <= ToneControlMax; ++contrast) {
        for (int32_t brightness = ToneControlMin; brightness <= ToneControlMax; ++brightness) {
            const ChannelParams params = ChannelSettings(brightness, contrast);
            for (const auto& f : frames) {
                const ToneGraphLine line = ToneGraph(f[0], f[1], f[2], f[3], params);
                // The same formula in quad precision.
                const Quad gain = params.Gain;
                const int32_t right = f[0] + f[2], bottom = f[1] + f[3], centre = (f[1] + bottom) >> 1;
                const int32_t y1 = static_cast<int32_t>(gain * 64 - (params.Offset >> 1) + centre);
                const int32_t y2 = static_cast<int32_t>(gain * -64 - (params.Offset >> 1) + centre);
                const int32_t x1 = y1 > bottom && gain != 0 ? static_cast<int32_t>((y1 - bottom) / gain + f[0]) : f[0];
                const int32_t x2 = y2 < f[1] && gain != 0 ? static_cast<int32_t>(right - (f[1] - y2) / gain) : right;
                ASSERT_EQ(line.X1, x1) << contrast << ", " << brightness;
                ASSERT_EQ(line.X2, x2) << contrast << ", " << brightness;
            }
        }
    }
#endif
}
