// The 128-bit filter paths against the plain loop, and the emulation of a
// fused multiply-add by doubles against std::fmaf.
#include "ops/Filter.h"
#include "ops/FilterKernels128.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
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

namespace {

struct Path {
    const char* Name;
    bool (*Have)();
    void (*Run)(const uint8_t*, uint8_t*, int, int, int, int, const std::array<float, KernelCells>&);
};

const Path Paths[] = {
    {"FMA3, 128 bits", HaveFilterFma128, FilterFma128},
    {"SSE4.1", HaveFilterSse41, FilterSse41},
    {"NEON", HaveFilterNeon, FilterNeon},
};

// Kernels of four kinds: random coefficients of all sizes; the blur preset;
// integers; and one large coefficient with tiny ones, whose sums lie far
// apart so that their double sums are often inexact and now and then land
// halfway between floats.
FilterKernel MakeKernel(int size, int kind, std::mt19937& rng)
{
    FilterKernel kernel;
    kernel.Size = size;
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            float& k = kernel.At(r, c);
            switch (kind) {
            case 0: k = std::ldexp(unit(rng), static_cast<int>(rng() % 12) - 6); break;
            case 1: k = 1.0f / static_cast<float>(size * size); break;
            case 2: k = static_cast<float>(static_cast<int>(rng() % 7) - 3); break;
            default: k = r == 0 && c == 0 ? 1.0f : std::ldexp(unit(rng), -static_cast<int>(10 + rng() % 20)); break;
            }
        }
    return kernel;
}

}  // namespace

TEST(FilterKernels128, GiveThePlainLoopsBytes)
{
    std::mt19937 rng(128);
    std::vector<std::pair<int, int>> sizes = {{7, 7}, {8, 9}, {61, 11}, {203, 13}, {1000, 8}};
    for (int width = 3; width <= 40; ++width)
        sizes.push_back({width, 3 + width % 6});
    int ran = 0;
    for (const Path& path : Paths) {
        if (!path.Have())
            continue;
        for (auto [width, height] : sizes)
            for (int size : {3, 5, 7}) {
                if (width < size || height < size)
                    continue;
                for (int kind = 0; kind < 4; ++kind) {
                    const FilterKernel kernel = MakeKernel(size, kind, rng);
                    const ImageDocument before = RandomDocument(width, height, rng());
                    ImageDocument expected = Copy(before);
                    ApplyFilterWith(FilterPath::Scalar, expected, kernel);
                    ImageDocument got = Copy(before);
                    path.Run(before.Bits.get(), got.Bits.get(), width, height, before.Stride(), size, kernel.Coef);
                    ASSERT_EQ(Bytes(got), Bytes(expected)) << path.Name << " on " << width << " x " << height
                                                           << ", kernel " << size << " of kind " << kind;
                }
            }
        ++ran;
    }
    EXPECT_GT(ran, 0) << "no 128-bit path runs here";
}

// Two terms whose exact sum lies just below a point halfway between two
// floats: a double sum rounds onto that point and the tie then goes to the
// even float, while the fused multiply-add takes the lower one.
TEST(FilterKernels128, ASumRoundedOntoAHalfwayPointIsComputedAgainExactly)
{
    const float c = 1082401.0f / 16777216.0f;   // 31 * c = 2 - 2^-24
    FilterKernel kernel;
    kernel.Size = 3;
    kernel.At(0, 0) = -1e-30f;
    kernel.At(1, 0) = c;
    for (const Path& path : Paths) {
        if (!path.Have())
            continue;
        ImageDocument doc = RandomDocument(9, 3, 5);
        for (int32_t i = 0; i < doc.ImageSize; ++i)
            doc.Bits[i] = 31;
        ImageDocument got = Copy(doc);
        path.Run(doc.Bits.get(), got.Bits.get(), 9, 3, doc.Stride(), 3, kernel.Coef);
        for (int x = 1; x < 8; ++x)
            EXPECT_EQ(got.Bits[doc.Stride() + 3 * x], 1) << path.Name << " at " << x;
    }
}
