/*
 * Tests the rotation operation at three levels: the sizes and fixed-point values
 * ComputeRotateParams derives, the pictures RotateImage produces, and the bytes MapRotation writes
 * at each vector level against reference::MapRotation. Test images come from the testimg helpers.
 * Rows reads a result back as pixel numbers from top to bottom, so the expected pictures read as
 * drawn. Each rotating test asserts RotateOutcome::Done before it looks at pixels or headers. The
 * 2048-side limit has its own test: a refused rotation must leave the document exactly as it was.
 */
#include "ops/Rotate.h"
#include "ops/RotateMap.h"
#include "support/SimdLevels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr RgbColor Background = 0x00FF8000;   // stored as the bytes 255, 128, 0
// Rows compares every read value with this one to write 0, so a numbered pixel must never equal
// it.
constexpr uint32_t BackgroundRgb = 0x0080FF; // as testimg::Rgb reads it

// Pixels numbered from 1 (testimg::Numbered) on the test's background.
ImageDocument Numbered(int32_t width, int32_t height)
{
    return testimg::Numbered(width, height);
}

// The picture's rows top to bottom, each pixel its number, 0 for background.
std::vector<std::vector<int>> Rows(const ImageDocument& doc)
{
    std::vector<std::vector<int>> rows;
    // Buffer row 0 is the bottom of the picture, so counting y down from Height - 1 yields the
    // rows top to bottom.
    for (int32_t y = doc.Height() - 1; y >= 0; --y) {
        std::vector<int> row;
        for (int32_t x = 0; x < doc.Width(); ++x) {
            const uint32_t rgb = testimg::Rgb(doc, x, y);
            row.push_back(rgb == BackgroundRgb ? 0 : static_cast<int>(rgb));
        }
        rows.push_back(row);
    }
    return rows;
}

// Each row holds 3 bytes a pixel plus Width % 4 padding bytes, which makes every row a multiple of
// 4: width 3 gives 9 + 3 = 12. ImageSize is that row times the height, and the file size adds the
// 54 header bytes.
void ExpectConsistentHeaders(const ImageDocument& doc)
{
    EXPECT_EQ(doc.RowPad, doc.Width() % 4);
    EXPECT_EQ(doc.ImageSize, doc.Height() * (3 * doc.Width() + doc.RowPad));
    EXPECT_EQ(doc.InfoHeader.biSizeImage, static_cast<uint32_t>(doc.ImageSize));
    EXPECT_EQ(doc.FileHeader.bfSize, static_cast<uint32_t>(doc.ImageSize) + 54);
}

using testimg::PixelBytes;

}  // namespace

// Halves go up for negatives too, so -2.5 gives -2 and -0.5 gives 0. The values one step below a
// half must still round down, which floor(x + 0.5) gets wrong because that sum rounds up to the
// next integer. 2082.5 and 2048.4999 sit near the 2048-side limit tested below.
TEST(RoundHalfUp, HalvesGoTowardPlusInfinity)
{
    const struct {
        double X, Expected;
    } cases[] = {{2.5, 3}, {-2.5, -2}, {2.4999999999999996, 2}, {2.0, 2}, {-2.0, -2}, {-2.7, -3},
                 {-2.3, -2}, {0.5, 1},  {-0.5, 0},                {1.4142135, 1}, {0.49999999999999994, 0},
                 {2082.5, 2083}, {2048.4999, 2048}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfUp(c.X), c.Expected) << c.X;
}

namespace {

// The telling values of a 100 x 50 image with resize.
struct ParamCase {
    float Angle;
    float CosF, SinF;
    // Cos16 and Sin16 are the float cosine and sine times 65536, truncated toward zero: 0.70710677
    // x 65536 is about 46340.95, which gives 46340. NewW and NewH are the resized result sides.
    int32_t Cos16, Sin16, NewW, NewH, X0, Y0;
};

class RotateParamsTest : public ::testing::TestWithParam<ParamCase> {};

}  // namespace

// Floats are compared with EXPECT_EQ, so each expected float is the exact single-precision value.
// For example, cos 90 is 6.12323426e-17f rather than 0.
TEST_P(RotateParamsTest, MatchesTheTableOf100x50)
{
    const ParamCase c = GetParam();
    const RotateParams p = ComputeRotateParams(100, 50, c.Angle, true);
    EXPECT_EQ(p.CosF, c.CosF);
    EXPECT_EQ(p.SinF, c.SinF);
    EXPECT_EQ(p.Cos16, c.Cos16);
    EXPECT_EQ(p.Sin16, c.Sin16);
    EXPECT_EQ(p.NewW, c.NewW);
    EXPECT_EQ(p.NewH, c.NewH);
    EXPECT_EQ(p.X0, c.X0);
    EXPECT_EQ(p.Y0, c.Y0);
}

// The sizes in the table match |w cos| + |h sin| rounded: at 30 degrees, 86.6 + 25 = 111.6 gives
// 112, and 50 + 43.3 = 93.3 gives 93. At 90, 180 and 360 degrees the tiny float residues truncate
// to 0 in Cos16 and Sin16.
INSTANTIATE_TEST_SUITE_P(
    Angles, RotateParamsTest,
    ::testing::Values(ParamCase{0, 1, 0, 65536, 0, 100, 50, 0, 0},
                      ParamCase{1, 0.99984771f, 0.0174524058f, 65526, 1143, 101, 52, 29646, -121855},
                      ParamCase{30, 0.866025388f, 0.5f, 56755, 32768, 112, 93, 1589463, -2790954},
                      ParamCase{45, 0.707106769f, 0.707106769f, 46340, 46340, 106, 106, 3253629, -3250470},
                      ParamCase{60, 0.5f, 0.866025388f, 32768, 56755, 93, 112, 4919374, -2778961},
                      ParamCase{90, 6.12323426e-17f, 1, 0, 65536, 50, 100, 6520831, 32767},
                      ParamCase{-90, 6.12323426e-17f, -1, 0, -65536, 50, 100, 32767, 3244031},
                      ParamCase{180, -1, 1.22464685e-16f, -65536, 0, 100, 50, 6553599, 3276799},
                      ParamCase{360, 1, -2.44929371e-16f, 65536, 0, 100, 50, 0, 0}));

// Without resize the sides stay at the source's, but the fixed-point cosine is still the 45-degree
// value from the table.
TEST(RotateParams, WithoutResizeTheSizeStays)
{
    const RotateParams p = ComputeRotateParams(100, 50, 45, false);
    EXPECT_EQ(p.NewW, 100);
    EXPECT_EQ(p.NewH, 50);
    EXPECT_EQ(p.Cos16, 46340);
}

namespace {

// The small worked images: pixels numbered from the bottom row, the result
// given top to bottom, 0 standing for the background.
struct WorkedCase {
    // The lambda of the instantiation uses this as the gtest parameter name, so it must be a valid
    // identifier.
    const char* Name;
    int32_t Width, Height;
    float Angle;
    bool Resize;
    std::vector<std::vector<int>> Expected;
};

class RotateWorkedTest : public ::testing::TestWithParam<WorkedCase> {};

}  // namespace

TEST_P(RotateWorkedTest, GivesTheWorkedPicture)
{
    const WorkedCase c = GetParam();
    ImageDocument doc = Numbered(c.Width, c.Height);
    // The result's expected headers are derived from its new width and height, not from the
    // source's.
    ASSERT_EQ(RotateImage(doc, {.Angle = c.Angle, .Resize = c.Resize, .Background = Background}), RotateOutcome::Done);
    EXPECT_EQ(Rows(doc), c.Expected);
    ExpectConsistentHeaders(doc);
}

// In OddWidthPlus90 the 3 x 2 source has a bottom row of 1 2 3 and a top row of 4 5 6. It becomes
// 2 x 3, pixels 3 and 6 drop out, and the top row is background.
INSTANTIATE_TEST_SUITE_P(
    Images, RotateWorkedTest,
    ::testing::Values(
        // An odd width loses a column at +90.
        WorkedCase{"OddWidthPlus90", 3, 2, 90, true, {{0, 0}, {1, 4}, {2, 5}}},
        // An odd height loses a row at -90.
        WorkedCase{"OddHeightMinus90", 2, 3, -90, true, {{4, 2, 0}, {3, 1, 0}}},
        WorkedCase{"Plus90KeepingTheSize", 4, 2, 90, false, {{0, 2, 6, 0}, {0, 3, 7, 0}}},
        WorkedCase{"Plus45", 4, 4, 45, true,
                   {{0, 0, 0, 13, 0, 0},
                    {0, 0, 9, 13, 14, 0},
                    {0, 1, 5, 10, 15, 16},
                    {0, 1, 2, 7, 12, 16},
                    {0, 0, 3, 4, 8, 0},
                    {0, 0, 0, 4, 0, 0}}},
        WorkedCase{"OnePixelAt45", 1, 1, 45, true, {{1}}},
        // Sampling by truncation keeps only two of the four pixels here.
        WorkedCase{"TwoByTwoAt45GrowsToThree", 2, 2, 45, true, {{0, 0, 0}, {0, 3, 0}, {0, 2, 0}}}),
    [](const ::testing::TestParamInfo<WorkedCase>& info) { return info.param.Name; });

TEST(RotateImage, BackgroundIsBlueGreenRedOfBackColor)
{
    // Rotating the 3 x 2 image by +90 leaves a background top row (see OddWidthPlus90), so its
    // first pixel shows how Background is stored.
    ImageDocument doc = Numbered(3, 2);
    ASSERT_EQ(RotateImage(doc, {.Angle = 90, .Resize = true, .Background = Background}), RotateOutcome::Done);
    // The top-left pixel of the result is background.
    const uint8_t* topLeft = doc.Bits.get() + 2 * static_cast<size_t>(doc.Stride());
    // That pixel sits at buffer row 2, the top of the 3-row result. Its bytes are expected in
    // memory order 255, 128, 0.
    EXPECT_EQ(topLeft[0], 255);
    EXPECT_EQ(topLeft[1], 128);
    EXPECT_EQ(topLeft[2], 0);
}

// Angles that must give an exact copy or an exact half turn of any size,
// with or without resize.
TEST(RotateImage, FullTurnsCopyAndHalfTurnsTurnExactly)
{
    // The widths have remainders 1, 2, 3 and 0 modulo 4, so every row padding occurs. Sides of 1
    // are included as well.
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {2, 2}, {3, 1}, {1, 3}, {6, 5}, {7, 4}, {100, 50}, {33, 17}};
    for (const auto& [w, h] : sizes) {
        for (const bool resize : {false, true}) {
            // The seed depends only on the size, so each size gets its own content but the same
            // content on every run.
            const ImageDocument source = testimg::RandomDocument(w, h, static_cast<uint32_t>(w * 31 + h));
            // Negative zero and both full turns must act like 0: the same size and identical pixel
            // bytes, with or without resize.
            for (const float angle : {0.0f, -0.0f, 360.0f, -360.0f}) {
                ImageDocument doc = testimg::Copy(source);
                ASSERT_EQ(RotateImage(doc, {.Angle = angle, .Resize = resize, .Background = Background}),
                          RotateOutcome::Done);
                ASSERT_EQ(doc.Width(), w);
                ASSERT_EQ(doc.Height(), h);
                EXPECT_EQ(PixelBytes(doc), PixelBytes(source)) << w << "x" << h << " at " << angle;
            }
            // A half turn must map each pixel (x, y) to (w - 1 - x, h - 1 - y). No row or column
            // is lost, whatever the parity of the sides.
            for (const float angle : {180.0f, -180.0f}) {
                ImageDocument doc = testimg::Copy(source);
                ASSERT_EQ(RotateImage(doc, {.Angle = angle, .Resize = resize, .Background = Background}),
                          RotateOutcome::Done);
                ASSERT_EQ(doc.Width(), w);
                ASSERT_EQ(doc.Height(), h);
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x)
                        ASSERT_EQ(testimg::Rgb(doc, x, y), testimg::Rgb(source, w - 1 - x, h - 1 - y))
                            << w << "x" << h << " at " << angle << ", pixel " << x << "," << y;
            }
        }
    }
}

// +90 turns exactly clockwise when the width is even or 1, -90 exactly
// counter-clockwise when the height is even or 1.
TEST(RotateImage, QuarterTurnsAreExactForEvenSides)
{
    {
        ImageDocument doc = testimg::LetterF();   // 6 x 5
        const ImageDocument source = testimg::Copy(doc);
        ASSERT_EQ(RotateImage(doc, {.Angle = 90, .Resize = true, .Background = Background}), RotateOutcome::Done);
        ASSERT_EQ(doc.Width(), 5);
        ASSERT_EQ(doc.Height(), 6);
        // Clockwise on screen: the picture's top row becomes its right column.
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 5; ++x)
                ASSERT_EQ(testimg::Rgb(doc, x, y), testimg::Rgb(source, 5 - y, x)) << x << "," << y;
        // The top of the F's stem is now at the top right, its bar along the right edge.
        EXPECT_EQ(testimg::Rgb(doc, 4, 5), 0xFF0000u);
        EXPECT_EQ(testimg::Rgb(doc, 4, 1), 0xFF0000u);
        EXPECT_EQ(testimg::Rgb(doc, 4, 0), 0x0000FFu);
    }
    // Each height here is even or 1, the sides on which -90 is exact, while the widths vary in
    // parity.
    for (const auto& [w, h] : {std::pair{7, 1}, std::pair{3, 8}, std::pair{5, 2}, std::pair{4, 6}}) {
        const ImageDocument source = testimg::RandomDocument(w, h, 5);
        ImageDocument doc = testimg::Copy(source);
        ASSERT_EQ(RotateImage(doc, {.Angle = -90, .Resize = true, .Background = Background}), RotateOutcome::Done);
        ASSERT_EQ(doc.Width(), h);
        ASSERT_EQ(doc.Height(), w);
        // After -90 the result pixel (x, y) holds source pixel (y, h - 1 - x), so the source's
        // right column becomes the bottom row.
        for (int32_t y = 0; y < w; ++y)
            for (int32_t x = 0; x < h; ++x)
                ASSERT_EQ(testimg::Rgb(doc, x, y), testimg::Rgb(source, y, h - 1 - x)) << w << "x" << h;
    }
}

namespace {

struct LimitCase {
    int32_t Side;
    float Angle;
    int32_t NewSide;   // 0 when refused
};

}  // namespace

// Side 2048 at 1 degree needs 2083, while quarter and half turns keep 2048. At 45 degrees a side
// of 1448 reaches exactly 2048, but 1449 needs 2049.
TEST(RotateImage, ResultsAbove2048AreRefusedUntouched)
{
    const LimitCase cases[] = {{2048, 1, 0}, {2048, 90, 2048}, {2048, 180, 2048}, {1448, 45, 2048}, {1449, 45, 0}};
    for (const LimitCase& c : cases) {
        ImageDocument doc = testimg::RandomDocument(c.Side, c.Side, 9);
        // The buffer pointer is kept so the test can tell that a refused rotation did not replace
        // the pixels.
        const uint8_t* bits = doc.Bits.get();
        const std::vector<uint8_t> before = testimg::Bytes(doc);
        const RotateOutcome outcome = RotateImage(doc, {.Angle = c.Angle, .Resize = true, .Background = Background});
        if (c.NewSide == 0) {
            EXPECT_EQ(outcome, RotateOutcome::TooLarge) << c.Side << " at " << c.Angle;
            EXPECT_EQ(doc.Bits.get(), bits);
            EXPECT_EQ(doc.Width(), c.Side);
            EXPECT_EQ(doc.Height(), c.Side);
            // Untouched means the original size: for side 1449, 1449 % 4 = 1, so this is 3 x 1449
            // x 1449 + 1449.
            EXPECT_EQ(doc.ImageSize, 3 * c.Side * c.Side + c.Side * (c.Side % 4));
            EXPECT_EQ(doc.RowPad, c.Side % 4);
            EXPECT_TRUE(testimg::Bytes(doc) == before);
        } else {
            EXPECT_EQ(outcome, RotateOutcome::Done) << c.Side << " at " << c.Angle;
            EXPECT_EQ(doc.Width(), c.NewSide);
            EXPECT_EQ(doc.Height(), c.NewSide);
            ExpectConsistentHeaders(doc);
        }
    }
    // The refused sizes themselves.
    EXPECT_EQ(ComputeRotateParams(2048, 2048, 1, true).NewW, 2083);
    EXPECT_EQ(ComputeRotateParams(1449, 1449, 45, true).NewH, 2049);
}

TEST(RotateImage, WithoutResizeNothingIsRefused)
{
    ImageDocument doc = testimg::RandomDocument(2048, 16, 3);
    // With Resize false the result keeps its 2048 x 16 size, so the limit never applies.
    EXPECT_EQ(RotateImage(doc, {.Angle = 45, .Resize = false, .Background = Background}), RotateOutcome::Done);
    EXPECT_EQ(doc.Width(), 2048);
    EXPECT_EQ(doc.Height(), 16);
}

// ---------------------------------------------------------------------------
// The fast paths against the plain loop.

namespace {

// Maps source at every vector level into a target whose bytes start as 0xEE, and
// checks that each gives the plain loop's bytes, padding untouched.
void ExpectPathsAgree(const ImageDocument& source, float angle, bool resize, RgbColor background)
{
    const RotateParams p = ComputeRotateParams(source.Width(), source.Height(), angle, resize);
    // Only sizes RotateImage would accept are compared.
    if (p.NewW > MaxImageSide || p.NewH > MaxImageSide)
        return;
    const int32_t pad = p.NewW % 4;
    const int32_t stride = 3 * p.NewW + pad;
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(p.NewH);
    // The mapping is built once and only Target changes afterwards, so every path reads the same
    // source, parameters and background.
    RotateMapping m = MakeRotateMapping(source, p, nullptr, background);

    // Every byte starts as 0xEE, so any byte a path leaves unwritten stays visible. The reference
    // must leave each row's padding at 0xEE.
    std::vector<uint8_t> reference(size, 0xEE);
    m.Target = reference.data();
    reference::MapRotation(m);
    for (int32_t row = 0; row < p.NewH; ++row)
        for (int32_t i = 0; i < pad; ++i)
            ASSERT_EQ(reference[static_cast<size_t>(row) * stride + 3 * p.NewW + i], 0xEE) << "padding written";

    // The lambda runs once per vector level, and each level's bytes must match the reference's
    // exactly, padding included.
    testsimd::ForEachLevel([&] {
        std::vector<uint8_t> fast(size, 0xEE);
        m.Target = fast.data();
        MapRotation(m);
        ASSERT_TRUE(fast == reference) << source.Width() << "x" << source.Height() << " at " << angle
                                       << (resize ? " with resize" : "");
    });
}

}  // namespace

TEST(RotatePaths, EveryLevelGivesThePlainLoopsBytes)
{
    // The fixed seed makes the random sizes, angles, contents and backgrounds the same on every
    // run.
    std::mt19937 rng(20240607);
    // These cover exact quarter and half turns, full turns both ways, angles just off 0 and 90,
    // and plain oblique angles.
    const float special[] = {0, 90, -90, 180, -180, 270, 360, -360, 45, -45, 1, -1, 0.001f, 89.999f, 135, 30};
    const std::pair<int32_t, int32_t> smallSizes[] = {{1, 1}, {2, 2}, {3, 1}, {1, 3}, {4, 4}, {8, 1}, {1, 8}};
    for (const auto& [w, h] : smallSizes)
        for (float angle : special)
            for (bool resize : {false, true})
                ExpectPathsAgree(testimg::RandomDocument(w, h, static_cast<uint32_t>(w + 7 * h)), angle, resize,
                                   0x00123456);
    std::uniform_int_distribution<int32_t> side(1, 300);
    std::uniform_real_distribution<float> anyAngle(-360, 360);
    for (int i = 0; i < 150; ++i) {
        const int32_t w = side(rng), h = side(rng);
        // The first 48 draws cycle three times through the 16 special angles on random sizes.
        // Resize alternates with i, and the background is any 24-bit colour.
        const float angle = i < 48 ? special[i % 16] : anyAngle(rng);
        ExpectPathsAgree(testimg::RandomDocument(w, h, rng()), angle, (i & 1) != 0, rng() & 0xFFFFFF);
    }
}

// At the largest size the coordinates come closest to their bounds, and a
// source without row padding ends with a pixel whose fourth byte lies past
// the buffer.
TEST(RotatePaths, AgreeOnTheLargestImages)
{
    const ImageDocument big = testimg::RandomDocument(2048, 2048, 11);
    for (float angle : {0.0f, 33.0f, -135.0f, 180.0f, 90.0f, -90.0f})
        ExpectPathsAgree(big, angle, false, 0x00FFFFFF);
    ExpectPathsAgree(testimg::RandomDocument(1448, 1448, 12), 45, true, 0);
    // A row of 2048 pixels is 6144 bytes, a multiple of 4, so the source rows have no padding. The
    // 90-degree result is 1 x 2048.
    ExpectPathsAgree(testimg::RandomDocument(2048, 1, 13), 90, true, 0);
}
