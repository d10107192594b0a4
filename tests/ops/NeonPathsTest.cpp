// The NEON inner loops against plain loops written out here, on random
// bytes and every length around their sixteen-at-a-time steps (arm64 only;
// the operations' own tests run them at the Neon level as well).
#include "ops/RotateMapNeon.h"
#include "ops/ToneNeon.h"
#include "ops/filter/BlurNeon.h"

#include <gtest/gtest.h>

#if defined(__aarch64__)

#include <random>
#include <vector>

namespace {

// Keeps the low eight bits of each draw, so each test's bytes follow from its seed.
std::vector<uint8_t> RandomBytes(size_t count, std::mt19937& rng)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(rng());
    return bytes;
}

}  // namespace

TEST(NeonPaths, BlurRowAveragesInPlaceAsThePlainLoop)
{
    std::mt19937 rng(1);
    // Counts from 0 to 100 cover the empty run, runs shorter than sixteen and several multiples of
    // sixteen with every remainder.
    for (int count = 0; count <= 100; ++count) {
        // Two rows of count + 3 bytes laid end to end; each output byte reads three bytes ahead in
        // both rows.
        std::vector<uint8_t> rows = RandomBytes(2 * static_cast<size_t>(count + 3), rng);
        std::vector<uint8_t> expected = rows;
        uint8_t* next = expected.data() + count + 3;
        for (int o = 0; o < count; ++o)
            expected[o] = static_cast<uint8_t>((expected[o] + expected[o + 3] + next[o] + next[o + 3]) >> 2);
        neon::BlurRow(rows.data(), rows.data() + count + 3, count);
        ASSERT_EQ(rows, expected) << count;
    }
}

TEST(NeonPaths, ToneRunLooksEveryChannelUpInItsTable)
{
    std::mt19937 rng(2);
    // Three 256-entry tables end to end, refilled for each count.
    std::array<uint8_t, 768> table;
    for (int count = 0; count <= 70; ++count) {
        for (uint8_t& entry : table)
            entry = static_cast<uint8_t>(rng());
        // Five spare bytes after the pixels keep their values in expected, so a store past count
        // pixels fails the comparison.
        std::vector<uint8_t> pixels = RandomBytes(3 * static_cast<size_t>(count) + 5, rng);
        std::vector<uint8_t> expected = pixels;
        for (int i = 0; i < count; ++i) {
            // A pixel's first byte is looked up at offset 512, the second at 256, the third at 0,
            // e.g. a first byte of 7 becomes table[519].
            expected[3 * i] = table[512 + expected[3 * i]];
            expected[3 * i + 1] = table[256 + expected[3 * i + 1]];
            expected[3 * i + 2] = table[expected[3 * i + 2]];
        }
        neon::MapToneRun(pixels.data(), static_cast<size_t>(count), table);
        ASSERT_EQ(pixels, expected) << count;   // the five bytes after them too
    }
}

TEST(NeonPaths, CopyReversedTakesTheRowBackwards)
{
    std::mt19937 rng(3);
    for (int32_t pixels = 0; pixels <= 70; ++pixels) {
        const std::vector<uint8_t> source = RandomBytes(3 * static_cast<size_t>(pixels) + 3, rng);
        // The four spare target bytes stay as they were in expected, catching a write past the
        // last pixel.
        std::vector<uint8_t> target = RandomBytes(3 * static_cast<size_t>(pixels) + 4, rng);
        std::vector<uint8_t> expected = target;
        for (int32_t i = 0; i < pixels; ++i)
            for (int b = 0; b < 3; ++b)
                expected[3 * i + b] = source[3 * (pixels - 1 - i) + b];
        // The source pointer is the row's last pixel; target pixel i gets source pixel pixels - 1
        // - i, so with 3 pixels target 0 gets source 2.
        neon::CopyReversed(target.data(), source.data() + 3 * (pixels - 1), pixels);
        ASSERT_EQ(target, expected) << pixels;
    }
}

TEST(NeonPaths, CopyInsideSamplesAsThePlainLoop)
{
    std::mt19937 rng(4);
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t width = 1 + static_cast<int32_t>(rng() % 300), height = 1 + static_cast<int32_t>(rng() % 300);
        // Adding width % 4 rounds 3 * width up to a multiple of four, e.g. width 5 gives 15 + 1 =
        // 16.
        const int32_t stride = 3 * width + width % 4;
        const std::vector<uint8_t> source = RandomBytes(static_cast<size_t>(stride) * height, rng);
        RotateMapping m;
        m.Source = source.data();
        m.SourceWidth = width;
        m.SourceHeight = height;
        m.SourceStride = stride;
        // Steps in 16.16 fixed point from -65536 to 65536, at most one whole pixel per column
        // either way.
        m.Cos16 = static_cast<int32_t>(rng() % 131073) - 65536;
        m.Sin16 = static_cast<int32_t>(rng() % 131073) - 65536;
        // A start inside, and the columns up to the first that leaves.
        const int64_t x0 = static_cast<int64_t>(rng() % static_cast<uint32_t>(width)) << 16 | (rng() & 0xFFFF);
        const int64_t y0 = static_cast<int64_t>(rng() % static_cast<uint32_t>(height)) << 16 | (rng() & 0xFFFF);
        std::vector<uint8_t> expected;
        // The walk ends at the first column whose whole x or y lies outside the image.
        for (int64_t x = x0, y = y0; x >= 0 && y >= 0 && (x >> 16) < width && (y >> 16) < height;
             x += m.Cos16, y += m.Sin16) {
            const uint8_t* pixel = source.data() + (y >> 16) * stride + 3 * (x >> 16);
            expected.insert(expected.end(), pixel, pixel + 3);
            // The cap ends walks that never leave, as when both steps are zero.
            if (expected.size() >= 3 * 600)
                break;
        }
        const int32_t count = static_cast<int32_t>(expected.size() / 3);
        const int32_t begin = static_cast<int32_t>(rng() % 5);
        // Column c samples x0 + (c - begin) * Cos16; the row starts begin
        // columns before the start.
        std::vector<uint8_t> row(3 * static_cast<size_t>(begin + count) + 2, 0xEE);
        // The start is moved back begin steps, so column begin samples exactly (x0, y0) and only
        // columns begin to begin + count - 1 are written.
        neon::CopyInside(m, row.data(), x0 - int64_t{begin} * m.Cos16, y0 - int64_t{begin} * m.Sin16, begin,
                         begin + count);
        // Columns before begin and the two trailing bytes must keep 0xEE.
        expected.insert(expected.begin(), 3 * static_cast<size_t>(begin), 0xEE);
        expected.insert(expected.end(), 2, 0xEE);
        ASSERT_EQ(row, expected) << "trial " << trial << ", " << count << " pixels";
    }
}

#endif
