// The emulation of a fused multiply-add by doubles that the SSE4.1 filter
// path uses, against std::fmaf, and the filter paths on kernels whose double
// sums round or come right to the edge of exactness.
#include "ops/filter/Filter.h"
#include "support/SimdLevels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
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

namespace {

// One term of a 7 x 7 window in the order the sum takes them: the byte of
// every channel of the pixel, and the coefficient that weights it.
struct Term {
    uint8_t Byte;
    float Coefficient;
};

// A 7 x 7 image whose one computed pixel sees term t = 7 * i + j at stored
// row i, column j, and the kernel that weights it so (grid cell (j, i)).
std::pair<ImageDocument, FilterKernel> Window(const std::vector<Term>& terms)
{
    ImageDocument doc;
    doc.ReplaceImage(Image::Allocate(7, 7));
    std::memset(doc.Bits.get(), 0, static_cast<size_t>(doc.ImageSize));
    FilterKernel kernel;
    kernel.Size = 7;
    for (size_t t = 0; t < terms.size(); ++t) {
        const int i = static_cast<int>(t) / 7, j = static_cast<int>(t) % 7;
        for (int c = 0; c < 3; ++c)
            doc.Bits[static_cast<size_t>(i * doc.Stride() + 3 * j + c)] = terms[t].Byte;
        kernel.At(j, i) = terms[t].Coefficient;
    }
    return {std::move(doc), kernel};
}

uint8_t CentreByte(const ImageDocument& doc)
{
    return doc.Bits[static_cast<size_t>(3 * doc.Stride() + 9)];
}

// The check of the SSE4.1 path: its double sums are exact when
// 255 M (1 + 2^-18) < 2^53 u, for M the sum of the coefficients' magnitudes
// and u the smallest unit in the last place among them.
bool WithinExactBound(const std::vector<Term>& terms)
{
    double magnitudes = 0;
    float unit = INFINITY;
    for (const Term& term : terms) {
        const float k = std::fabs(term.Coefficient);
        magnitudes += k;
        unit = std::fmin(unit, std::nextafter(k, INFINITY) - k);
    }
    return 255 * magnitudes * (1 + 0x1p-18) < std::ldexp(static_cast<double>(unit), 53);
}

// Built so that double sums pass 2^53 u = 8 with a bit below their last
// place: u = 2^-50 (the coefficient of the byte 59), 255 M is 8 less a part
// in 2^20.55, and 44 terms each round up by nearly half a unit, bringing the
// float partial sum to exactly 8. The byte-59 term then adds 2^-21 + u: the
// single rounding goes up to 8 + 2^-20, but the double sum rounds to the
// point halfway between floats first and then to the even 8. The last term
// subtracts 2^-20, so the plain loop gives 8 where sums taken as exact in
// double give 7.
const std::vector<Term> PastTheEdge = {
        {255, 0x1.010102p-6f}, {255, 0x1.75d314p-12f}, {255, 0x1.75d314p-12f}, {255, 0x1.75d314p-12f},
        {255, 0x1.75d314p-12f}, {255, 0x1.75d314p-12f}, {255, 0x1.75d314p-12f}, {255, 0x1.75d314p-12f},
        {255, 0x1.75d314p-12f}, {255, 0x1.75d314p-12f}, {255, 0x1.75d314p-12f}, {255, 0x1.75d314p-12f},
        {255, 0x1.75d314p-12f}, {255, 0x1.75d314p-12f}, {255, 0x1.75d314p-12f}, {255, 0x1.75d314p-12f},
        {255, 0x1.75d314p-12f}, {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f},
        {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f},
        {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f},
        {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f},
        {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f}, {255, 0x1.75d192p-12f},
        {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f}, {255, 0x1.75d192p-12f}, {255, 0x1.75d294p-12f},
        {255, 0x1.75d192p-12f}, {255, 0x1.75d294p-12f}, {255, 0x1.75d294p-12f}, {255, 0x1.75d192p-12f},
        {255, 0x1.75d294p-12f}, {59, 0x1.15b1e6p-27f}, {64, -0x1p-26f},
};

}  // namespace

// The kernel above lies beyond the SSE4.1 path's bound and must take its
// rounding to odd; the same kernel with its first coefficient lowered until
// it lies right inside the bound takes the double sums as exact, and its
// partial sums, rounded up step after step, come as close to 2^53 u as any
// can. Both must give the plain loop's bytes at every level.
TEST(ApplyFilter, KernelsAtTheEdgeOfExactDoubleSumsMatchThePlainLoop)
{
    std::vector<Term> inside = PastTheEdge;
    while (!WithinExactBound(inside))
        inside[0].Coefficient = std::nextafter(inside[0].Coefficient, 0.0f);
    std::vector<Term> outside = inside;
    outside[0].Coefficient = std::nextafter(outside[0].Coefficient, 1.0f);
    ASSERT_FALSE(WithinExactBound(outside));

    const struct {
        const char* Name;
        const std::vector<Term>& Terms;
        int Expected;   // the plain loop's byte; -1: not fixed here
    } cases[] = {
        {"past the edge", PastTheEdge, 8},
        {"right inside the bound", inside, -1},
        {"one step past the bound", outside, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto [before, kernel] = Window(c.Terms);
        ImageDocument expected = Copy(before);
        reference::ApplyFilter(expected, kernel);
        if (c.Expected >= 0) {
            ASSERT_EQ(CentreByte(expected), c.Expected);
        }
        testsimd::ForEachLevel([&] {
            ImageDocument doc = Copy(before);
            ApplyFilter(doc, kernel);
            EXPECT_EQ(Bytes(doc), Bytes(expected));
        });
    }
}
