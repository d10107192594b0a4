/*
 * Checks the blur and the convolution filter against per-pixel references written straight from
 * their definitions, then pins down worked cases, then checks how text coefficients are turned
 * into floats. The random tests compute the expected bytes once and run the library call once per
 * SIMD level through testsimd::ForEachLevel, on a fresh copy each time, so every path must give
 * identical bytes. Padding and sizes are compared too. The worked cases fix rounding, clamping,
 * overflow, grid orientation, which border is kept, and header rewriting on images too small to
 * filter.
 */
#include "ops/filter/Filter.h"
#include "support/SimdLevels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using testimg::Bytes;
using testimg::Copy;
using testimg::RandomDocument;
using testimg::Rgb;

// --- Independent references, written from the definitions by pixel -----------

uint8_t P(const ImageDocument& doc, int x, int y, int k)
{
    // Byte k of pixel (x, y) starts at stored row y times the stride, then three bytes per pixel.
    // Stored row y + 1 is the row above on screen.
    return doc.Bits[static_cast<size_t>(y) * doc.Stride() + 3 * x + k];
}

// The blur from a copy: each pixel but the right column and the top row
// averages itself, its right neighbour and the two above them.
std::vector<uint8_t> ReferenceBlur(const ImageDocument& doc)
{
    // Starting from a copy of all bytes, padding included, leaves the right column and the last
    // stored row as they were.
    std::vector<uint8_t> out = Bytes(doc);
    // Every average reads the untouched input doc, never out, so the visiting order cannot feed a
    // new value into a later pixel. Integer division truncates: 47 / 4 gives 11.
    for (int y = 0; y + 1 < doc.Height(); ++y)
        for (int x = 0; x + 1 < doc.Width(); ++x)
            for (int k = 0; k < 3; ++k)
                out[static_cast<size_t>(y) * doc.Stride() + 3 * x + k] = static_cast<uint8_t>(
                    (P(doc, x, y, k) + P(doc, x + 1, y, k) + P(doc, x, y + 1, k) + P(doc, x + 1, y + 1, k)) / 4);
    return out;
}

// The filter: window row i (stored row y - half + i), column j (x - half + j)
// weighted by grid cell (j, i); each addition rounded once.
std::vector<uint8_t> ReferenceFilter(const ImageDocument& doc, const FilterKernel& kernel)
{
    // Border pixels, the half-wide frame the window would overrun, keep their input bytes because
    // the copy already holds them.
    std::vector<uint8_t> out = Bytes(doc);
    const int n = kernel.Size, half = n / 2;
    // A height between 3 and n - 1 passes this check, but the row loop then runs zero times. For
    // example, height 4 with n = 5 gives y from 2 to below 2.
    if (doc.Width() < n || doc.Height() < 3)
        return out;
    for (int y = half; y < doc.Height() - half; ++y)
        for (int x = half; x < doc.Width() - half; ++x)
            for (int k = 0; k < 3; ++k) {
                float sum = 0.0f;
                // Terms go row by row of the window, columns inner. The sum is a float and fmaf
                // rounds each addition once, so the result depends on this order.
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j)
                        sum = std::fmaf(P(doc, x - half + j, y - half + i, k), kernel.At(j, i), sum);
                // Written as !(sum >= 0) so that NaN also becomes 0. +infinity goes to 255. The
                // cast then truncates, so 2.99 gives 2.
                const float clamped = !(sum >= 0.0f) ? 0.0f : sum > 255.0f ? 255.0f : sum;
                out[static_cast<size_t>(y) * doc.Stride() + 3 * x + k] = static_cast<uint8_t>(clamped);
            }
    return out;
}

ImageDocument Uniform(int width, int height, uint8_t level)
{
    ImageDocument doc;
    doc.ReplaceImage(Image::Allocate(width, height));
    // The level fills the padding bytes too, so a test can see whether a pad byte was written.
    std::memset(doc.Bits.get(), level, static_cast<size_t>(doc.ImageSize));
    return doc;
}

FilterKernel Single(int size, int row, int column, float value)
{
    FilterKernel kernel;
    kernel.Size = size;
    kernel.At(row, column) = value;
    return kernel;
}

FilterKernel Filled(int size, float value)
{
    FilterKernel kernel;
    kernel.Size = size;
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            kernel.At(r, c) = value;
    return kernel;
}

// Random kernels of several kinds: ordinary weights with zeros of both
// signs, sums that land on the truncation edges, magnitudes whose sums run
// to infinity or to not-a-number, and non-finite coefficients themselves.
FilterKernel RandomKernel(int size, int kind, std::mt19937& rng)
{
    FilterKernel kernel;
    kernel.Size = size;
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // 255 times 3e38 or FLT_MAX overflows to infinity in one term. 1e-40 is a denormal, and the
    // two zeros differ only in sign.
    const float extremes[] = {3e38f, -3e38f, FLT_MAX, -FLT_MAX, 1e30f, -1e-30f, 1e-40f, 0.0f, -0.0f, 1.0f};
    const float nonFinite[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.0f};
    for (float& c : kernel.Coef) {
        // Drawn for every coefficient, though only kinds 0 and 1 use it.
        const unsigned pick = rng() % 10;
        switch (kind) {
        // Kind 0 makes three in ten coefficients zero, one of them -0, and the rest uniform in
        // [-2, 2).
        case 0: c = pick < 3 ? (pick == 0 ? -0.0f : 0.0f) : 2.0f * unit(rng); break;
        // Kind 1 makes n * n equal shares, with one in five nudged by up to a millionth. Sums then
        // fall just either side of the original byte, where truncation decides.
        case 1: c = 1.0f / static_cast<float>(size * size) * (pick < 8 ? 1.0f : 1.0f + unit(rng) * 1e-6f); break;
        case 2: c = extremes[rng() % std::size(extremes)]; break;
        default: c = nonFinite[rng() % std::size(nonFinite)]; break;
        }
    }
    return kernel;
}

void ExpectSameDocument(const ImageDocument& got, const std::vector<uint8_t>& bytes, const ImageDocument& before,
                        const std::string& what)
{
    // Asserted rather than expected, so that the byte loop below never reads past a shorter
    // buffer.
    ASSERT_EQ(got.ImageSize, before.ImageSize) << what;
    EXPECT_EQ(got.RowPad, before.RowPad) << what;
    EXPECT_EQ(got.Width(), before.Width()) << what;
    EXPECT_EQ(got.Height(), before.Height()) << what;
    // Bytes includes the padding, so pad bytes are compared as well.
    const std::vector<uint8_t> actual = Bytes(got);
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(actual[i], bytes[i]) << what << ", byte " << i;
}

}  // namespace

// --- Blur ------------------------------------------------------------------------

TEST(BlurImage, EveryPathMatchesTheReferenceOnRandomImages)
{
    testsimd::ForEachLevel([] {
        // The seed restarts inside the lambda, so every SIMD level sees the same sequence of
        // images.
        uint32_t seed = 1;
        for (int width = 1; width <= 70; ++width)
            for (int height : {1, 2, 3, 5}) {
                const ImageDocument before = RandomDocument(width, height, seed++);
                ImageDocument doc = Copy(before);
                BlurImage(doc);
                ExpectSameDocument(doc, ReferenceBlur(before), before,
                                   std::to_string(width) + "x" + std::to_string(height));
            }
    });
}

TEST(BlurImage, AveragesRoundedDownAndKeepsTheTopRowAndRightColumn)
{
    ImageDocument doc = Uniform(2, 2, 0);
    testimg::SetRgb(doc, 0, 0, 0x0A0B0C);
    testimg::SetRgb(doc, 1, 0, 0x0B0C0D);
    testimg::SetRgb(doc, 0, 1, 0x0C0D0E);
    testimg::SetRgb(doc, 1, 1, 0x0E0F10);
    // Width 2 gives 6 pixel bytes and 2 pad bytes per row, so bytes 6 and 7 are the padding of
    // stored row 0.
    doc.Bits[6] = 0xAB;   // pad bytes of the bottom row
    doc.Bits[7] = 0xCD;
    BlurImage(doc);
    // Red 10 + 11 + 12 + 14 = 47 -> 11; green 50 -> 12; blue 55 -> 13.
    EXPECT_EQ(Rgb(doc, 0, 0), 0x0B0C0Du);
    EXPECT_EQ(Rgb(doc, 1, 0), 0x0B0C0Du) << "right column kept";
    EXPECT_EQ(Rgb(doc, 0, 1), 0x0C0D0Eu) << "top row kept";
    EXPECT_EQ(Rgb(doc, 1, 1), 0x0E0F10u);
    EXPECT_EQ(doc.Bits[6], 0xAB);
    EXPECT_EQ(doc.Bits[7], 0xCD);
}

// With one column or one row no pixel has both a right neighbour and a row above, so nothing is
// averaged.
TEST(BlurImage, OnePixelWideOrHighIsUnchanged)
{
    for (auto [width, height] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}}) {
        const ImageDocument before = RandomDocument(width, height, 7);
        ImageDocument doc = Copy(before);
        BlurImage(doc);
        EXPECT_EQ(Bytes(doc), Bytes(before)) << width << "x" << height;
    }
}

// --- Convolution: agreement of the paths -----------------------------------------

TEST(ApplyFilter, EveryPathMatchesTheReferenceOnRandomImagesAndKernels)
{
    std::mt19937 rng(2024);
    uint32_t seed = 100;
    // These small sizes are narrower or lower than every kernel, so they test the unchanged early
    // return.
    std::vector<std::pair<int, int>> sizes = {{1, 1}, {2, 2}, {3, 1}, {1, 3}, {3, 3}, {2, 7}, {7, 2}, {4, 4}};
    for (int width = 1; width <= 70; ++width)
        for (int height : {3, 4, 5, 7, 8, 10})   // 1 to 8 computed rows, groups of three and the rest
            sizes.push_back({width, height});
    for (auto [width, height] : sizes)
        for (int size : {3, 5, 7})
            for (int kind = 0; kind < 4; ++kind) {
                const ImageDocument before = RandomDocument(width, height, seed++);
                const FilterKernel kernel = RandomKernel(size, kind, rng);
                // Computed once per image and kernel, outside the level loop, and shared by every
                // path.
                const std::vector<uint8_t> expected = ReferenceFilter(before, kernel);
                testsimd::ForEachLevel([&] {
                    ImageDocument doc = Copy(before);
                    ApplyFilter(doc, kernel);
                    ExpectSameDocument(doc, expected, before,
                                       std::to_string(width) + "x" +
                                           std::to_string(height) + " kernel " + std::to_string(size) + " kind " +
                                           std::to_string(kind));
                });
            }
}

TEST(ApplyFilter, VectorPathMatchesTheReferenceAcrossAWideImage)
{
    // Rows long enough for many full blocks, with every kind of kernel.
    std::mt19937 rng(7);
    for (int size : {3, 5, 7})
        for (int kind = 0; kind < 4; ++kind) {
            // Width 301 gives 903 pixel bytes and 1 pad byte per row.
            const ImageDocument before = RandomDocument(301, 12, static_cast<uint32_t>(size * 10 + kind));
            const FilterKernel kernel = RandomKernel(size, kind, rng);
            const std::vector<uint8_t> expected = ReferenceFilter(before, kernel);
            testsimd::ForEachLevel([&] {
                ImageDocument doc = Copy(before);
                ApplyFilter(doc, kernel);
                ExpectSameDocument(doc, expected, before,
                                   "kernel " + std::to_string(size) + " kind " + std::to_string(kind));
            });
        }
}

// --- Convolution: worked cases ------------------------------------------------------

namespace {

struct UniformCase {
    const char* Name;
    FilterKernel Kernel;
    uint8_t Level;
    uint8_t Expected;
};

class UniformAreaTest : public ::testing::TestWithParam<UniformCase> {};

}  // namespace

TEST_P(UniformAreaTest, InteriorTakesTheExpectedLevel)
{
    const UniformCase& c = GetParam();
    // A uniform 9 x 9 image makes every interior sum the level times the coefficients, added in
    // the fixed order.
    ImageDocument doc = Uniform(9, 9, c.Level);
    ApplyFilter(doc, c.Kernel);
    const int half = c.Kernel.Size / 2;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            // The frame is half a kernel wide, for example 3 pixels for a 7 x 7 kernel, leaving a
            // 3 x 3 interior.
            const bool interior = x >= half && x < 9 - half && y >= half && y < 9 - half;
            const uint8_t expected = interior ? c.Expected : c.Level;
            // All three channels start equal and get the same weights, so the expected colour is
            // one byte repeated three times.
            ASSERT_EQ(Rgb(doc, x, y), expected * 0x010101u) << c.Name << " at " << x << "," << y;
        }
}

// Nine 1/9 terms on 255 sum just below 255, giving 254. Forty-nine 1/49 terms on 1 fall below 1,
// giving 0. Nine times 100 clamps to 255. Twenty-five times -100 is negative, giving 0. A 3e38
// weight overflows on the first term.
INSTANTIATE_TEST_SUITE_P(
    Kernels, UniformAreaTest,
    ::testing::Values(
        // The single-precision 1/9 sums to just below 3.
        UniformCase{"ninth_of_3_is_2", Filled(3, 1.0f / 9.0f), 3, 2},
        UniformCase{"ninth_of_0_is_0", Filled(3, 1.0f / 9.0f), 0, 0},
        UniformCase{"ninth_of_255", Filled(3, 1.0f / 9.0f), 255, 254},
        UniformCase{"fortyninth_of_1_is_0", Filled(7, 1.0f / 49.0f), 1, 0},
        UniformCase{"nine_ones_clamp_to_255", Filled(3, 1.0f), 100, 255},
        UniformCase{"negative_sum_is_black", Filled(5, -0.5f), 200, 0},
        UniformCase{"identity_5", Single(5, 2, 2, 1.0f), 77, 77},
        UniformCase{"overflow_to_infinity_is_255", Filled(3, 3e38f), 255, 255},
        UniformCase{"overflow_to_minus_infinity_is_0", Filled(3, -3e38f), 255, 0},
        UniformCase{"all_zero_kernel", Filled(7, 0.0f), 200, 0}),
    [](const ::testing::TestParamInfo<UniformCase>& info) { return info.param.Name; });

TEST(ApplyFilter, AnOverflowedSumStaysInfiniteAndNotANumberClampsToZero)
{
    // Each term adds an exact finite product, so once the sum has run to
    // +infinity no later negative term brings it back.
    FilterKernel kernel = Single(3, 0, 0, 3e38f);
    // Cell (1, 0) weights window row 0, column 1, the second term taken. The first term, 255 times
    // 3e38, has already overflowed FLT_MAX.
    kernel.At(1, 0) = -3e38f;
    ImageDocument doc = Uniform(3, 3, 255);
    ApplyFilter(doc, kernel);
    EXPECT_EQ(Rgb(doc, 1, 1), 0xFFFFFFu);
    // Not a number only comes from a coefficient that is not finite.
    doc = Uniform(3, 3, 255);
    ApplyFilter(doc, Single(3, 1, 1, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(Rgb(doc, 1, 1), 0u);
}

TEST(ApplyFilter, RunningSumIsRoundedOnceNotTwice)
{
    // Term 1 leaves a tiny negative sum; term 2 adds 31 * c = 2 - 2^-24,
    // exactly halfway between the floats 2 - 2^-23 and 2. Rounded once the
    // tiny sum decides: 2 - 2^-23, truncated to 1. Rounding first to double
    // would lose it and then round the tie to even: 2.
    const float c = 1082401.0f / 16777216.0f;   // (2^25 - 1) / 31 / 2^24
    // Checked in double, where the product of 31 and a 24-bit fraction is exact.
    ASSERT_EQ(31.0 * static_cast<double>(c), 2.0 - 0x1p-24);
    FilterKernel kernel = Single(3, 0, 0, -1e-30f);   // window row 0, column 0
    kernel.At(1, 0) = c;                              // window row 0, column 1
    testsimd::ForEachLevel([&] {
        ImageDocument doc = Uniform(3, 3, 31);
        ApplyFilter(doc, kernel);
        // The value 1 in each channel.
        EXPECT_EQ(Rgb(doc, 1, 1), 0x010101u);
    });
}

TEST(ApplyFilter, GridCellsWeightTheNeighboursOfTheTurnedGrid)
{
    const ImageDocument before = RandomDocument(8, 6, 99);
    struct Shift {
        int Row, Column;   // grid cell holding the 1
        int Dx, Dy;        // source pixel relative to the target, Dy in stored rows
    };
    // (0,1): the left neighbour, so the interior moves right; (1,2): the
    // pixel above on screen (next stored row), so the interior moves down.
    for (const Shift s : {Shift{0, 1, -1, 0}, Shift{1, 2, 0, 1}, Shift{0, 0, -1, -1}, Shift{2, 1, 1, 0}}) {
        ImageDocument doc = Copy(before);
        ApplyFilter(doc, Single(3, s.Row, s.Column, 1.0f));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                // An 8 x 6 image with a 3 x 3 kernel computes columns 1 to 6 and stored rows 1 to
                // 4.
                const bool interior = x >= 1 && x <= 6 && y >= 1 && y <= 4;
                const uint32_t expected = interior ? Rgb(before, x + s.Dx, y + s.Dy) : Rgb(before, x, y);
                ASSERT_EQ(Rgb(doc, x, y), expected) << "cell " << s.Row << "," << s.Column << " at " << x << "," << y;
            }
    }
}

TEST(ApplyFilter, TooSmallImagesStayAsTheyWereWithFreshHeaders)
{
    struct Case {
        int Width, Height, Size;
    };
    // Widths below the size, heights below 3, and 9 x 4 with size 5, where no row has room for the
    // window, all leave the pixels unchanged.
    for (const Case c : {Case{4, 9, 5}, Case{6, 2, 3}, Case{9, 2, 7}, Case{6, 9, 7}, Case{9, 4, 5}}) {
        ImageDocument doc = RandomDocument(c.Width, c.Height, 5);
        const std::vector<uint8_t> before = Bytes(doc);
        // Both header fields are dirtied so that the checks below can only pass if the call
        // rewrites them.
        doc.InfoHeader.biXPelsPerMeter = 1;
        doc.FileHeader.bfReserved1 = 7;
        ApplyFilter(doc, Filled(c.Size, 0.0f));
        EXPECT_EQ(Bytes(doc), before) << c.Width << "x" << c.Height << " size " << c.Size;
        EXPECT_EQ(doc.InfoHeader.biXPelsPerMeter, 3780) << "headers are rewritten in every case";
        EXPECT_EQ(doc.FileHeader.bfReserved1, 0);
    }
}

TEST(ApplyFilter, FiveByFiveOnFiveColumnsComputesOnlyTheMiddleOne)
{
    // Width 5 gives 15 pixel bytes and 1 pad byte, a stride of 16. Half of 5 is 2, so only column
    // 2 and stored rows 2 to 4 are computed.
    ImageDocument doc = Uniform(5, 7, 90);
    ApplyFilter(doc, Filled(5, 0.0f));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool computed = x == 2 && y >= 2 && y <= 4;
            EXPECT_EQ(Rgb(doc, x, y), computed ? 0u : 0x5A5A5Au) << x << "," << y;
        }
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(doc.Bits[static_cast<size_t>(y) * 16 + 15], 90) << "pad byte of row " << y;
}

TEST(ApplyFilter, RefusesAnEvenSize)
{
    ImageDocument doc = Uniform(9, 9, 1);
    // The call must throw std::invalid_argument on an even size.
    EXPECT_THROW(ApplyFilter(doc, Filled(4, 1.0f)), std::invalid_argument);
}

// --- Coefficients read from text ----------------------------------------------------

TEST(RealToCoefficient, RoundsToSinglePrecisionWithinItsRange)
{
    struct Case {
        long double Value;
        bool Stored;
        float Expected;
    };
    const Case cases[] = {
        {0.5L, true, 0.5f},
        {0.1L, true, 0.1f},
        {-1e-50L, true, -0.0f},
        {static_cast<long double>(FLT_MAX), true, FLT_MAX},
        {0x1.fffffefffp127L, true, FLT_MAX},   // rounds down to the largest float
        {0x1.ffffffp127L, false, 0},           // halfway: would round to infinity
        {1e39L, false, 0},
        {-1e39L, false, 0},
        {std::numeric_limits<long double>::infinity(), false, 0},
        {std::numeric_limits<long double>::quiet_NaN(), false, 0},
    };
    for (const Case& c : cases) {
        // The 42 sentinel shows whether a rejected value wrote to the output.
        float coefficient = 42.0f;
        // The call returns whether the value was stored.
        EXPECT_EQ(RealToCoefficient(c.Value, coefficient), c.Stored) << static_cast<double>(c.Value);
        if (c.Stored) {
            EXPECT_EQ(coefficient, c.Expected) << static_cast<double>(c.Value);
            // EXPECT_EQ treats -0 and +0 as equal, so the sign is compared on its own. -1e-50 must
            // round to -0.
            EXPECT_EQ(std::signbit(coefficient), std::signbit(c.Expected));
        } else {
            EXPECT_EQ(coefficient, 42.0f) << "left alone";
        }
    }
}
