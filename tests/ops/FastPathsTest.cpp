// Every fast path against the plain loop that defines its result, byte for
// byte, at every vector level the processor has: all widths 1 to 70 (every
// padding and every remainder of a 16- or 32-byte vector and of the 48- and
// 96-byte blocks) with random heights, and a few wide rows.
#include "ops/Invert.h"
#include "ops/Mirror.h"
#include "ops/Scale.h"
#include "support/TestImages.h"
#include "support/SimdLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

using testimg::Bytes;
using testimg::Copy;
using testimg::PixelBytes;
using testimg::RandomDocument;

struct InPlaceOp {
    const char* Name;
    std::function<void(ImageDocument&)> Fast, Reference;
};

const std::vector<InPlaceOp>& InPlaceOps()
{
    static const std::vector<InPlaceOp> ops = {
        {"InvertColors", [](ImageDocument& d) { InvertColors(d); }, [](ImageDocument& d) { reference::InvertColors(d); }},
        {"FillImage", [](ImageDocument& d) { d.FillImage(0x5A3C96); },
         [](ImageDocument& d) { reference::FillImage(d, 0x5A3C96); }},
        {"FlipHorizontal", [](ImageDocument& d) { FlipHorizontal(d); },
         [](ImageDocument& d) { reference::FlipHorizontal(d); }},
        {"FlipVertical", [](ImageDocument& d) { FlipVertical(d); }, [](ImageDocument& d) { reference::FlipVertical(d); }},
    };
    return ops;
}

// Sizes: every width 1..70 with a random height 1..9, then wide rows.
std::vector<std::pair<int32_t, int32_t>> Sizes()
{
    std::mt19937 rng(20240604);
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (int32_t w = 1; w <= 70; ++w)
        sizes.push_back({w, static_cast<int32_t>(rng() % 9) + 1});
    for (int32_t w : {95, 96, 97, 191, 1000, 2047, 2048})
        sizes.push_back({w, static_cast<int32_t>(rng() % 4) + 2});
    return sizes;
}

// Gives every padding byte a new random value.
void ScramblePadding(ImageDocument& doc, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < doc.Height(); ++y)
        for (int32_t k = 0; k < doc.RowPad; ++k)
            doc.Bits[static_cast<size_t>(y) * doc.Stride() + 3 * doc.Width() + k] = static_cast<uint8_t>(rng());
}

TEST(FastPaths, InPlaceOperationsEqualThePlainLoopsByteForByte)
{
    testsimd::ForEachLevel([&] {
        for (const InPlaceOp& op : InPlaceOps()) {
            uint32_t seed = 1;
            for (auto [w, h] : Sizes()) {
                SCOPED_TRACE(std::string(op.Name) + " " + std::to_string(w) + "x" +
                             std::to_string(h));
                ImageDocument fast = RandomDocument(w, h, seed++);
                ImageDocument slow = Copy(fast);
                op.Fast(fast);
                op.Reference(slow);
                // Whole buffers: the padding is compared too, and the plain
                // loops leave it alone.
                ASSERT_EQ(Bytes(fast), Bytes(slow));
            }
        }
    });
}

// A path that read padding as pixels would let it show in the result.
TEST(FastPaths, PaddingNeverReachesThePixels)
{
    testsimd::ForEachLevel([&] {
        for (int32_t w : {1, 2, 3, 5, 6, 7, 33, 67}) {
            for (const InPlaceOp& op : InPlaceOps()) {
                SCOPED_TRACE(std::string(op.Name) + " width " + std::to_string(w));
                ImageDocument a = RandomDocument(w, 4, 7);
                ImageDocument b = Copy(a);
                ScramblePadding(b, 8);
                op.Fast(a);
                op.Fast(b);
                EXPECT_EQ(PixelBytes(a), PixelBytes(b));
            }
            SCOPED_TRACE("ScaleImage width " + std::to_string(w));
            ImageDocument a = RandomDocument(w, 4, 9);
            ImageDocument b = Copy(a);
            ScramblePadding(b, 10);
            ScaleImage(a, {2 * w + 1, 5});
            ScaleImage(b, {2 * w + 1, 5});
            EXPECT_TRUE(testimg::SameImage(a, b));
        }
    });
}

TEST(FastPaths, ScaleEqualsThePlainLoop)
{
    std::mt19937 rng(77);
    testsimd::ForEachLevel([&] {
        uint32_t seed = 100;
        for (auto [w, h] : Sizes()) {
            // Each source width to a smaller, an equal and a larger width
            // (and 1), with heights that repeat and skip rows.
            const int32_t targets[] = {1, std::max(1, w / 3), std::max(1, w - 1), w, std::min(w + 1, MaxImageSide),
                                       std::min(3 * w + 2, MaxImageSide), static_cast<int32_t>(rng() % 140) + 1};
            for (int32_t newW : targets) {
                const int32_t newH = static_cast<int32_t>(rng() % 12) + 1;
                SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " to " +
                             std::to_string(newW) + "x" + std::to_string(newH));
                ImageDocument fast = RandomDocument(w, h, seed++);
                ImageDocument slow = Copy(fast);
                ScaleImage(fast, {newW, newH});
                reference::ScaleImage(slow, {newW, newH});
                ASSERT_TRUE(testimg::SameImage(fast, slow));
            }
        }
    });
}

TEST(FastPaths, LargestScalingsEqualThePlainLoop)
{
    const std::pair<int32_t, int32_t> cases[][2] = {
        {{2048, 2048}, {1500, 1500}},
        {{1024, 1024}, {2048, 2048}},
        {{2048, 3}, {1, 2048}},
        {{7, 2048}, {2048, 1}},
    };
    testsimd::ForEachLevel([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE("to " + std::to_string(c[1].first) + "x" +
                         std::to_string(c[1].second));
            ImageDocument fast = RandomDocument(c[0].first, c[0].second, 5);
            ImageDocument slow = Copy(fast);
            ScaleImage(fast, {c[1].first, c[1].second});
            reference::ScaleImage(slow, {c[1].first, c[1].second});
            ASSERT_TRUE(testimg::SameImage(fast, slow));
        }
    });
}

}  // namespace
