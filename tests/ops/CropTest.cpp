// Cropping: which pixels the result holds, its headers and padding, and the
// rectangles refused, against a little reference written here.
#include "ops/Crop.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// The file a crop gives, made from the picture as it is shown: the result's
// row r on screen is the source's row Y + r on screen, the source's stored
// row height - 1 - (Y + r). The file holds the headers of a new file, then
// the result's rows from the bottom one up, each followed by zeros up to a
// multiple of four bytes.
std::vector<uint8_t> ReferenceCrop(const ImageDocument& source, const CropSettings& r)
{
    std::vector<uint8_t> pixels;
    for (int32_t row = r.Height - 1; row >= 0; --row) {
        const int32_t storedRow = source.Height() - 1 - (r.Y + row);
        size_t rowBytes = 0;
        for (int32_t column = 0; column < r.Width; ++column, rowBytes += 3) {
            const uint32_t rgb = testimg::Rgb(source, r.X + column, storedRow);
            pixels.insert(pixels.end(), {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                                         static_cast<uint8_t>(rgb >> 16)});
        }
        for (; rowBytes % 4 != 0; ++rowBytes)
            pixels.push_back(0);
    }
    testimg::BmpFields fields;
    fields.Width = r.Width;
    fields.Height = r.Height;
    fields.SizeImage = static_cast<uint32_t>(pixels.size());
    return testimg::MakeBmp(fields, pixels);
}

struct CropCase {
    const char* Name;
    int32_t SourceWidth, SourceHeight;
    CropSettings Rect;
};

class CropRectangles : public ::testing::TestWithParam<CropCase> {};

}  // namespace

// A source of random bytes, padding included, and headers that a new file
// would not have: the result takes exactly the rectangle's pixels, zero
// padding for its own width and the headers of a new file.
TEST_P(CropRectangles, GiveThePixelsOfTheRectangleAsShown)
{
    const CropCase& c = GetParam();
    ImageDocument image = testimg::RandomDocument(c.SourceWidth, c.SourceHeight, 17);
    image.InfoHeader.biXPelsPerMeter = 1234;
    image.InfoHeader.biYPelsPerMeter = 5678;
    image.FileHeader.bfReserved1 = 9;
    const std::vector<uint8_t> expected = ReferenceCrop(image, c.Rect);
    ASSERT_TRUE(CropFits(c.Rect, c.SourceWidth, c.SourceHeight));
    CropImage(image, c.Rect);
    EXPECT_EQ(image.Width(), c.Rect.Width);
    EXPECT_EQ(image.Height(), c.Rect.Height);
    EXPECT_EQ(testfiles::FileBytes(image), expected);
}

// 7 x 5 has 3 padding bytes a row, 8 x 3 none; the results' widths 1 to 8
// give every padding, 3 2 1 0 bytes.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, CropRectangles,
    ::testing::Values(CropCase{"whole_picture", 7, 5, {0, 0, 7, 5}},
                      CropCase{"top_left_pixel", 7, 5, {0, 0, 1, 1}},
                      CropCase{"top_right_pixel", 7, 5, {6, 0, 1, 1}},
                      CropCase{"bottom_left_pixel", 7, 5, {0, 4, 1, 1}},
                      CropCase{"bottom_right_pixel", 7, 5, {6, 4, 1, 1}},
                      CropCase{"top_left_corner", 7, 5, {0, 0, 3, 2}},
                      CropCase{"bottom_right_corner", 7, 5, {4, 3, 3, 2}},
                      CropCase{"middle_five_wide", 7, 5, {1, 1, 5, 3}},
                      CropCase{"two_wide", 7, 5, {2, 1, 2, 4}},
                      CropCase{"four_wide_whole_height", 7, 5, {3, 0, 4, 5}},
                      CropCase{"one_row", 7, 5, {0, 2, 7, 1}},
                      CropCase{"one_column", 7, 5, {3, 0, 1, 5}},
                      CropCase{"unpadded_to_three_wide", 8, 3, {5, 1, 3, 2}},
                      CropCase{"unpadded_whole_picture", 8, 3, {0, 0, 8, 3}},
                      CropCase{"single_pixel_picture", 1, 1, {0, 0, 1, 1}}),
    [](const ::testing::TestParamInfo<CropCase>& info) { return info.param.Name; });

// A rectangle not wholly inside the picture, or of no pixels, is refused
// and the image is left as it was; sums that would overflow 32 bits are no
// way in.
TEST(Crop, RectanglesNotInsideThePictureAreRefused)
{
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    const CropSettings refused[] = {
        {-1, 0, 1, 1},  {0, -1, 1, 1},  {7, 0, 1, 1},   {0, 5, 1, 1},     {6, 0, 2, 1},
        {0, 4, 1, 2},   {0, 0, 8, 5},   {0, 0, 7, 6},   {0, 0, 0, 1},     {0, 0, 1, 0},
        {0, 0, -1, 1},  {1, 0, Max, 1}, {0, 1, 1, Max}, {Max, 0, Max, 1}, {0, Max, 1, Max},
    };
    const ImageDocument original = testimg::RandomDocument(7, 5, 3);
    for (const CropSettings& rect : refused) {
        SCOPED_TRACE(::testing::Message() << rect.X << "," << rect.Y << "," << rect.Width << "," << rect.Height);
        EXPECT_FALSE(CropFits(rect, 7, 5));
        ImageDocument image = testimg::Copy(original);
        EXPECT_THROW(CropImage(image, rect), std::invalid_argument);
        EXPECT_TRUE(testimg::SameImage(image, original));
    }
}
