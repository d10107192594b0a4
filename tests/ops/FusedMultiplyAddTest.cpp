// The emulation of a fused multiply-add by doubles that the SSE4.1 filter
// path uses, against std::fmaf, and the filter paths on kernels whose double
// sums round.
#include "ops/Filter.h"
#include "support/SimdLevels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using testimg::Bytes;
using testimg::Copy;
using testimg::RandomDocument;

float RandomBitsFloat(std::mt19937& rng)
{
    return std::bit_cast<float>(static_cast<uint32_t>(rng()));
}

// x * k + c with a single rounding, as std::fmaf, from double arithmetic
// alone, one lane of what the SSE4.1 filter path does: the product is exact
// in double; the sum is rounded to odd (TwoSum gives its error, and an
// inexact even result is moved to its odd neighbour toward the exact sum),
// which rounds to float exactly as the exact sum does.
float FusedMultiplyAddByDoubles(float x, float k, float c)
{
    const double p = static_cast<double>(x) * k;   // 48 bits at most: exact
    const double s = p + c;
    // TwoSum: s + e is exactly p + c, whatever their magnitudes.
    const double pPart = s - c;
    const double e = (p - pPart) + (c - (s - pPart));
    uint64_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    if (e != 0 && std::isfinite(s) && (bits & 1) == 0)
        bits += std::signbit(e) == std::signbit(s) ? 1 : -1;   // the odd neighbour on the side of e
    double odd;
    std::memcpy(&odd, &bits, sizeof odd);
    return static_cast<float>(odd);
}

bool SameFloat(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

}  // namespace

TEST(FusedMultiplyAddByDoubles, EqualsFmafOnRandomAndAdversarialOperands)
{
    std::mt19937 rng(16);
    std::uniform_real_distribution<float> unit(1.0f, 2.0f);
    for (int i = 0; i < 2000000; ++i) {
        float x, k, c;
        switch (i % 4) {
        case 0:   // any bits: infinities, NaNs, denormals, overflow
            x = RandomBitsFloat(rng), k = RandomBitsFloat(rng), c = RandomBitsFloat(rng);
            break;
        case 1:   // a byte times a coefficient, as the filter forms them
            x = static_cast<float>(rng() % 256), k = std::ldexp(unit(rng) - 1.5f, static_cast<int>(rng() % 20) - 10);
            c = std::ldexp(unit(rng) - 1.5f, static_cast<int>(rng() % 20));
            break;
        default: {
            // A product within a few units of half a unit of c, so the
            // exact sum lies right beside a point halfway between floats
            // and a sum rounded twice would often go the wrong way.
            c = std::ldexp(unit(rng), static_cast<int>(rng() % 60) - 30) * (rng() % 2 ? 1 : -1);
            const float halfUnit = (std::nextafter(std::fabs(c), INFINITY) - std::fabs(c)) / 2;
            x = i % 4 == 2 ? static_cast<float>(1 + rng() % 255) : unit(rng);
            k = halfUnit / x;
            for (int steps = static_cast<int>(rng() % 5); steps > 0; --steps)
                k = std::nextafter(k, rng() % 2 ? INFINITY : -INFINITY);
            if (rng() % 2)
                k = -k;
            break;
        }
        }
        const float expected = std::fmaf(x, k, c);
        ASSERT_TRUE(SameFloat(FusedMultiplyAddByDoubles(x, k, c), expected))
            << std::hexfloat << x << " * " << k << " + " << c << " should be " << expected;
    }
}

// Kernels whose sums are not all exact in double: one coefficient near 1
// and the others tiny, of every magnitude down to the denormals, so that a
// sum rounded first to double and then to float would now and then differ
// from the single rounding. Every level must still give the plain loop's
// bytes.
TEST(ApplyFilter, EveryPathMatchesTheReferenceWhenDoubleSumsRound)
{
    std::mt19937 rng(128);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int trial = 0; trial < 60; ++trial) {
        FilterKernel kernel;
        kernel.Size = 3 + 2 * (trial % 3);
        for (int r = 0; r < kernel.Size; ++r)
            for (int c = 0; c < kernel.Size; ++c)
                kernel.At(r, c) = std::ldexp(unit(rng), r == c ? 0 : -static_cast<int>(10 + rng() % 130));
        const ImageDocument before = RandomDocument(40 + trial, 5 + trial % 4, rng());
        ImageDocument expected = Copy(before);
        reference::ApplyFilter(expected, kernel);
        testsimd::ForEachLevel([&] {
            ImageDocument doc = Copy(before);
            ApplyFilter(doc, kernel);
            ASSERT_EQ(Bytes(doc), Bytes(expected)) << "trial " << trial;
        });
    }
}
