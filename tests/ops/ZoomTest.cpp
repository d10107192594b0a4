// The zoom: its ladder and the fit, the shown sizes and which picture pixel a
// shown pixel stands for, and the shown pixels, reduced by averaging and
// enlarged into squares, each checked against a little reference of its own
// here, at every vector level.
#include "ops/Zoom.h"
#include "support/SimdLevels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

// The shown pixel that picture pixel x of length falls in: the one its
// centre lies in.
int32_t ShownIndexOf(int32_t x, int32_t length, int32_t shownLength)
{
    return static_cast<int32_t>((2 * int64_t{x} + 1) * shownLength / (2 * int64_t{length}));
}

// The reduced picture worked out from what it means: every picture pixel is
// added to the shown pixel its centre lies in, and each sum is divided by
// its count and rounded half up.
std::vector<uint32_t> AveragedByCentres(const PixelRows& rows, int32_t shownWidth, int32_t shownHeight)
{
    const size_t shown = static_cast<size_t>(shownWidth) * shownHeight;
    std::vector<uint64_t> sums(3 * shown), counts(shown);
    for (int32_t y = 0; y < rows.Height; ++y)
        for (int32_t x = 0; x < rows.Width; ++x) {
            const size_t i = static_cast<size_t>(ShownIndexOf(y, rows.Height, shownHeight)) * shownWidth +
                             ShownIndexOf(x, rows.Width, shownWidth);
            for (int c = 0; c < 3; ++c)
                sums[3 * i + c] += rows.Row(y)[3 * x + c];
            ++counts[i];
        }
    std::vector<uint32_t> pixels(shown);
    for (size_t i = 0; i < shown; ++i) {
        uint32_t channel[3];
        for (int c = 0; c < 3; ++c)
            channel[c] = static_cast<uint32_t>((2 * sums[3 * i + c] + counts[i]) / (2 * counts[i]));
        pixels[i] = 0xFF000000u | channel[2] << 16 | channel[1] << 8 | channel[0];
    }
    return pixels;
}

std::vector<uint32_t> Reduced(const PixelRows& rows, int32_t shownWidth, int32_t shownHeight,
                              void (*reduce)(const PixelRows&, int32_t, int32_t, uint32_t*, ptrdiff_t) = ReducePicture)
{
    // A wider stride than the row, so that a row written at the wrong place
    // shows.
    const ptrdiff_t stride = shownWidth + 3;
    std::vector<uint32_t> out(static_cast<size_t>(stride) * shownHeight, 0x12345678u);
    reduce(rows, shownWidth, shownHeight, out.data(), stride);
    std::vector<uint32_t> pixels(static_cast<size_t>(shownWidth) * shownHeight);
    for (int32_t y = 0; y < shownHeight; ++y)
        for (ptrdiff_t x = 0; x < stride; ++x) {
            if (x < shownWidth)
                pixels[y * shownWidth + x] = out[y * stride + x];
            else
                EXPECT_EQ(out[y * stride + x], 0x12345678u) << "beyond row " << y;
        }
    return pixels;
}

struct ReduceCase {
    int32_t width, height, shownWidth, shownHeight;
};

}  // namespace

TEST(ZoomTest, LadderStepsToTheNearestStepInEachDirection)
{
    const struct {
        ZoomFactor from, in, out;
    } cases[] = {
        {{1, 1}, {3, 2}, {2, 3}},
        {{2, 3}, {1, 1}, {1, 2}},
        {{1, 3}, {1, 2}, {1, 4}},
        {{1, 12}, {1, 8}, {1, 16}},
        {{12, 1}, {16, 1}, {8, 1}},
        // At the ends nothing changes.
        {{1, 16}, {1, 12}, {1, 16}},
        {{16, 1}, {16, 1}, {12, 1}},
        // Off the ladder, as the fit leaves it: the nearest step each way.
        {{860, 2048}, {1, 2}, {1, 3}},
        {{7, 5}, {3, 2}, {1, 1}},
        {{100, 101}, {1, 1}, {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.Num() << "/" << c.from.Den());
        EXPECT_EQ(ZoomInStep(c.from), c.in);
        EXPECT_EQ(ZoomOutStep(c.from), c.out);
    }
    // The whole ladder, up and down, in the percentages the window names.
    std::vector<double> up = {MinZoom().Percent()};
    for (ZoomFactor z = MinZoom(); z != MaxZoom(); up.push_back(z.Percent()))
        z = ZoomInStep(z);
    const std::vector<double> expected = {6.25, 100.0 / 12, 12.5, 100.0 / 6, 25, 100.0 / 3, 50, 200.0 / 3, 100,
                                          150,  200,         300,  400,        600, 800,       1200,        1600};
    EXPECT_EQ(up, expected);
    std::vector<double> down = {MaxZoom().Percent()};
    for (ZoomFactor z = MaxZoom(); z != MinZoom(); down.push_back(z.Percent()))
        z = ZoomOutStep(z);
    EXPECT_EQ(down, std::vector<double>(expected.rbegin(), expected.rend()));
}

TEST(ZoomTest, FactorsAreKeptInLowestTermsAndOrderedByValue)
{
    EXPECT_EQ(ZoomFactor(2048, 4096), ZoomFactor(1, 2));
    EXPECT_EQ(ZoomFactor(6, 4).Num(), 3);
    EXPECT_EQ(ZoomFactor(6, 4).Den(), 2);
    EXPECT_LT(ZoomFactor(859, 2048), ZoomFactor(860, 2048));
    EXPECT_GT(ZoomFactor(2, 3), ZoomFactor(1999, 3000));
}

// The fit is the smaller side's ratio: the picture fills the area along
// one side exactly and fits along the other; none of this needs the zoom to
// be a step of the ladder.
TEST(ZoomTest, FitFillsOneSideAndFitsTheOther)
{
    const struct {
        PixelSize picture, area;
        ZoomFactor fit;
    } cases[] = {
        {{2048, 2048}, {996, 860}, {860, 2048}},
        // Exactly half, exactly twice: the ladder's own steps.
        {{2000, 1000}, {1000, 600}, {1, 2}},
        {{300, 200}, {600, 500}, {2, 1}},
        // The width decides.
        {{2048, 16}, {700, 400}, {700, 2048}},
        // One pixel more than the area: just below 1.
        {{861, 300}, {860, 700}, {860, 861}},
        {{860, 300}, {860, 700}, {1, 1}},
        // Beyond the limits: 16 at most, 1/16 at least.
        {{16, 16}, {996, 860}, {16, 1}},
        {{1, 1}, {5, 5}, {5, 1}},
        {{2048, 2048}, {400, 100}, {1, 16}},
        {{2048, 2048}, {0, 0}, {1, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.Width << " x " << c.picture.Height << " in " << c.area.Width
                                        << " x " << c.area.Height);
        const ZoomFactor fit = FitZoom(c.picture, c.area);
        EXPECT_EQ(fit, c.fit);
    }
    // Any size in any area, within the limits: the shown picture fits, and
    // one side fills its area.
    std::mt19937 rng(2028);
    for (int i = 0; i < 20000; ++i) {
        const PixelSize picture = {int32_t(rng() % 2048) + 1, int32_t(rng() % 2048) + 1};
        const PixelSize area = {int32_t(rng() % 1900) + 100, int32_t(rng() % 1900) + 100};
        const ZoomFactor fit = FitZoom(picture, area);
        if (fit == MinZoom() || fit == MaxZoom())
            continue;
        const int32_t width = ShownLength(picture.Width, fit), height = ShownLength(picture.Height, fit);
        ASSERT_LE(width, area.Width);
        ASSERT_LE(height, area.Height);
        ASSERT_TRUE(width == area.Width || height == area.Height)
            << picture.Width << " x " << picture.Height << " in " << area.Width << " x " << area.Height;
    }
}

TEST(ZoomTest, ShownLengthIsRoundedHalfUpAndNeverZero)
{
    const struct {
        int32_t length;
        ZoomFactor zoom;
        int32_t shown;
    } cases[] = {
        {2048, {1, 16}, 128}, {13, {1, 2}, 7},  {12, {1, 2}, 6},  {100, {2, 3}, 67}, {100, {1, 3}, 33},
        {13, {3, 2}, 20},     {7, {16, 1}, 112}, {1, {1, 16}, 1}, {8, {1, 16}, 1},   {7, {1, 16}, 1},
        {24, {1, 16}, 2},     {2048, {860, 2048}, 860},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownLength(c.length, c.zoom), c.shown) << c.length << " at " << c.zoom.Percent() << " %";
}

// Each picture pixel falls in exactly one run, the run of the shown pixel
// its centre lies in; and the pixel a shown pixel stands for lies in that
// shown pixel's own run, so that what the window reports under the mouse is
// part of what it shows there.
TEST(ZoomTest, RunsCoverThePictureOnceByCentres)
{
    for (int32_t length = 1; length <= 80; ++length)
        for (int32_t shown = 1; shown <= length; ++shown) {
            ASSERT_EQ(ReducedRunStart(0, length, shown), 0);
            ASSERT_EQ(ReducedRunStart(shown, length, shown), length);
            for (int32_t x = 0; x < length; ++x) {
                const int32_t run = ShownIndexOf(x, length, shown);
                ASSERT_GE(x, ReducedRunStart(run, length, shown)) << length << " " << shown << " " << x;
                ASSERT_LT(x, ReducedRunStart(run + 1, length, shown)) << length << " " << shown << " " << x;
            }
            for (int32_t X = 0; X < shown; ++X)
                ASSERT_EQ(ShownIndexOf(PictureIndex(X, length, shown), length, shown), X) << length << " " << shown;
        }
}

// The span of every run of picture pixels, against the shown pixels found
// one by one: enlarged, those whose picture pixel lies in the run; reduced,
// those a pixel of the run falls in.
TEST(ZoomTest, ShownSpansAreTheShownPixelsOfTheirRuns)
{
    for (int32_t length = 1; length <= 24; ++length)
        for (int32_t shown = 1; shown <= 72; ++shown)
            for (int32_t first = 0; first < length; ++first)
                for (int32_t count = 1; first + count <= length; ++count) {
                    std::vector<bool> expected(shown, false);
                    if (shown >= length)
                        for (int32_t X = 0; X < shown; ++X) {
                            const int32_t x = PictureIndex(X, length, shown);
                            expected[X] = x >= first && x < first + count;
                        }
                    else
                        for (int32_t x = first; x < first + count; ++x)
                            expected[ShownIndexOf(x, length, shown)] = true;
                    const ShownSpan span = ShownSpanOf(first, count, length, shown);
                    ASSERT_LT(span.Begin, span.End) << length << " " << shown << " " << first << " " << count;
                    for (int32_t X = 0; X < shown; ++X)
                        ASSERT_EQ(X >= span.Begin && X < span.End, expected[X])
                            << length << " " << shown << " " << first << " " << count << " " << X;
                }
}

// Enlarged by a whole factor, every picture pixel is a k x k square.
TEST(ZoomTest, WholeFactorsMakeSquares)
{
    for (int32_t k = 1; k <= 16; ++k)
        for (int32_t length : {1, 2, 7, 13, 2048})
            for (int32_t shown = 0; shown < length * k; ++shown)
                ASSERT_EQ(PictureIndex(shown, length, ShownLength(length, ZoomFactor(k, 1))), shown / k);
}

TEST(ZoomTest, UprightRowsStartAtTheTopOfThePicture)
{
    const ImageDocument doc = testimg::Numbered(5, 3);
    const PixelRows rows = UprightRows(doc);
    EXPECT_EQ(rows.Width, 5);
    EXPECT_EQ(rows.Height, 3);
    // Buffer row 2 is the top of the picture.
    EXPECT_EQ(rows.Row(0), doc.Bits.get() + 2 * doc.Stride());
    EXPECT_EQ(rows.Row(2), doc.Bits.get());
}

TEST(ZoomTest, ReducedPixelsAreTheAveragesOfTheirRuns)
{
    std::vector<ReduceCase> cases = {
        // Smaller than any run, single rows and columns.
        {1, 1, 1, 1}, {2, 2, 1, 1}, {3, 1, 1, 1}, {1, 3, 1, 2}, {2, 5, 1, 3},
        // Whole factors, ladder steps and the fit of a large picture.
        {64, 48, 32, 24}, {64, 48, 4, 3}, {97, 61, 49, 31}, {100, 100, 67, 67}, {100, 100, 33, 33},
        {2048, 3, 860, 1}, {301, 203, 20, 13}, {2048, 40, 128, 3},
        // The same size: every pixel as it is.
        {37, 11, 37, 11},
        // Runs of 24 rows and columns, the longest 1/16 makes.
        {23, 23, 1, 1}, {47, 70, 2, 3},
    };
    std::mt19937 rng(77);
    for (int i = 0; i < 40; ++i) {
        const int32_t width = int32_t(rng() % 90) + 1, height = int32_t(rng() % 40) + 1;
        cases.push_back({width, height, int32_t(rng() % width) + 1, int32_t(rng() % height) + 1});
    }
    uint32_t seed = 1;
    for (const ReduceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " to " << c.shownWidth << " x "
                                        << c.shownHeight);
        const ImageDocument doc = testimg::RandomDocument(c.width, c.height, seed++);
        const PixelRows rows = UprightRows(doc);
        const std::vector<uint32_t> expected = AveragedByCentres(rows, c.shownWidth, c.shownHeight);
        EXPECT_EQ(Reduced(rows, c.shownWidth, c.shownHeight, reference::ReducePicture), expected);
        testsimd::ForEachLevel([&] { EXPECT_EQ(Reduced(rows, c.shownWidth, c.shownHeight), expected); });
    }
}

// Sums that would overflow 16 bits or a multiplier that would no longer
// divide exactly: 600 rows of white in one shown pixel, and the worst
// roundings of a run of 63 x 64 pixels.
TEST(ZoomTest, LongRunsAverageExactly)
{
    ImageDocument white = testimg::RandomDocument(5, 600, 3);
    white.FillImage(0xFFFFFF);
    testsimd::ForEachLevel([&] {
        EXPECT_EQ(Reduced(UprightRows(white), 1, 1), std::vector<uint32_t>{0xFFFFFFFFu});
        EXPECT_EQ(Reduced(UprightRows(white), 5, 2), std::vector<uint32_t>(10, 0xFFFFFFFFu));
    });
    // 63 x 64 = 4032 pixels of 255 but k of 254, the largest count the
    // multiplier divides: the average 255 - k / 4032 rounds to 255 up to
    // k = 2016 (exactly halfway) and to 254 from k = 2017.
    for (int low : {1, 2, 2016, 2017}) {
        ImageDocument doc = testimg::RandomDocument(63, 64, 4);
        doc.FillImage(0xFFFFFF);
        for (int i = 0; i < low; ++i)
            testimg::SetRgb(doc, i % 63, i / 63, 0xFEFEFE);
        const std::vector<uint32_t> expected = AveragedByCentres(UprightRows(doc), 1, 1);
        testsimd::ForEachLevel([&] { EXPECT_EQ(Reduced(UprightRows(doc), 1, 1), expected) << low; });
    }
}

// Exactly halfway rounds up: two pixels of 0 and 1 give 1; and the channels
// keep their places.
TEST(ZoomTest, ReducedPixelsRoundHalfUpChannelByChannel)
{
    ImageDocument doc = testimg::RandomDocument(2, 1, 5);
    testimg::SetRgb(doc, 0, 0, 0x00FF10);
    testimg::SetRgb(doc, 1, 0, 0x01FE20);
    testsimd::ForEachLevel([&] {
        // red (0 + 1) / 2 = 0.5 -> 1, green 254.5 -> 255, blue 24.
        EXPECT_EQ(Reduced(UprightRows(doc), 1, 1), std::vector<uint32_t>{0xFF01FF18u});
    });
}

// Enlarged, every shown pixel is the picture pixel under its centre, and a
// part of the shown picture is exactly that part of the whole.
TEST(ZoomTest, EnlargedPartsShowThePixelUnderEachCentre)
{
    const ImageDocument doc = testimg::RandomDocument(13, 7, 9);
    const PixelRows rows = UprightRows(doc);
    for (const ZoomFactor zoom : {ZoomFactor(1, 1), ZoomFactor(3, 2), ZoomFactor(2, 1), ZoomFactor(3, 1),
                                  ZoomFactor(16, 1), ZoomFactor(997, 300)}) {
        SCOPED_TRACE(zoom.Percent());
        const int32_t width = ShownLength(13, zoom), height = ShownLength(7, zoom);
        std::vector<uint32_t> whole(static_cast<size_t>(width) * height);
        EnlargePart(rows, width, height, 0, 0, width, height, whole.data(), width);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = rows.Row(PictureIndex(y, 7, height)) + 3 * PictureIndex(x, 13, width);
                ASSERT_EQ(whole[y * width + x], ShownPixel(p[2], p[1], p[0])) << x << ", " << y;
            }
        // Odd pieces, as scrolling exposes them.
        for (const auto& [left, top, w, h] : {std::array{0, 0, 1, 1}, std::array{5, 3, 7, 4},
                                              std::array{width - 3, height - 2, 3, 2}}) {
            std::vector<uint32_t> part(static_cast<size_t>(w + 1) * h);
            EnlargePart(rows, width, height, left, top, w, h, part.data(), w + 1);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(part[y * (w + 1) + x], whole[(top + y) * width + left + x]);
        }
    }
}
