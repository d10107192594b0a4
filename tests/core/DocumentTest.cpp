#include "core/Document.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

TEST(Document, NewImageMatchesTheStartUpState)
{
    ImageDocument doc;
    doc.NewImage(256, 256, 0xFFFFFF);
    EXPECT_EQ(doc.Width(), 256);
    EXPECT_EQ(doc.Height(), 256);
    EXPECT_EQ(doc.RowPad, 0);
    EXPECT_EQ(doc.ImageSize, 196608);
    EXPECT_EQ(doc.FileHeader.bfType, 0x4D42);
    EXPECT_EQ(doc.FileHeader.bfSize, 196662u);
    EXPECT_EQ(doc.FileHeader.bfOffBits, 54u);
    EXPECT_EQ(doc.InfoHeader.biSize, 40u);
    EXPECT_EQ(doc.InfoHeader.biSizeImage, 196608u);
    EXPECT_EQ(doc.InfoHeader.biXPelsPerMeter, 3780);
    EXPECT_EQ(doc.InfoHeader.biYPelsPerMeter, 3780);
    EXPECT_EQ(doc.FileName, "Безымянный");
    EXPECT_TRUE(doc.Untitled);
    for (int32_t i = 0; i < doc.ImageSize; ++i)
        ASSERT_EQ(doc.Bits[i], 0xFF) << i;
}

// Case types are local to this file: a same-named type in another test
// file would otherwise be one type to the linker.
namespace {

struct SizeCase {
    int32_t Width, Height, RowPad, ImageSize;
};

class CalcImageSizeTest : public ::testing::TestWithParam<SizeCase> {};

}  // namespace

TEST_P(CalcImageSizeTest, PadsRowsToAMultipleOfFour)
{
    const SizeCase c = GetParam();
    int32_t pad = -1;
    EXPECT_EQ(ImageDocument::CalcImageSize(c.Width, c.Height, pad), c.ImageSize);
    EXPECT_EQ(pad, c.RowPad);
    EXPECT_EQ((3 * c.Width + pad) % 4, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CalcImageSizeTest,
                         ::testing::Values(SizeCase{1, 3, 1, 12}, SizeCase{2, 1, 2, 8}, SizeCase{3, 2, 3, 24},
                                           SizeCase{4, 1, 0, 12}, SizeCase{5, 1, 1, 16},
                                           SizeCase{2048, 2048, 0, 12582912}));

// Every field of an installed image describes it; the name and the flag are
// the document's own and stay.
TEST(Document, ReplaceImageInstallsHeadersBufferAndLayoutTogether)
{
    ImageDocument doc;
    doc.NewImage(3, 2, 0);
    doc.FileName = "a.bmp";
    Image image = Image::Allocate(5, 7);
    const uint8_t* fresh = image.Bits.get();
    doc.ReplaceImage(std::move(image));
    EXPECT_EQ(doc.Bits.get(), fresh);
    EXPECT_EQ(doc.RowPad, 1);
    EXPECT_EQ(doc.ImageSize, 7 * 16);
    EXPECT_EQ(doc.InfoHeader.biWidth, 5);
    EXPECT_EQ(doc.InfoHeader.biHeight, 7);
    EXPECT_EQ(doc.InfoHeader.biSizeImage, 112u);
    EXPECT_EQ(doc.FileHeader.bfSize, 54u + 112u);
    EXPECT_EQ(doc.FileHeader.bfOffBits, 54u);
    EXPECT_EQ(doc.FileName, "a.bmp");
    EXPECT_TRUE(doc.Untitled);
}

TEST(Document, FillStoresBlueGreenRedAndSkipsPadding)
{
    ImageDocument doc;
    doc.ReplaceImage(Image::Allocate(3, 2));
    std::memset(doc.Bits.get(), 0xEE, static_cast<size_t>(doc.ImageSize));
    doc.FillImage(0xAB123456);   // red 0x56, green 0x34, blue 0x12; the top byte is ignored
    const std::vector<uint8_t> expected = {0x12, 0x34, 0x56, 0x12, 0x34, 0x56, 0x12, 0x34, 0x56, 0xEE, 0xEE, 0xEE,
                                           0x12, 0x34, 0x56, 0x12, 0x34, 0x56, 0x12, 0x34, 0x56, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(testimg::Bytes(doc), expected);
}

// Buffers the program makes have zero padding, so a saved file never carries
// stale memory and the same operations always write the same file.
TEST(Document, NewBuffersHaveZeroPadding)
{
    for (int32_t width = 1; width <= 7; ++width) {
        // Dirty the heap the new buffer is likely to come from.
        { PixelBuffer dirty = AllocatePixels(4096); std::memset(dirty.get(), 0xAB, 4096); }
        const Image image = Image::Allocate(width, 9);
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t i = 0; i < image.RowPad; ++i)
                ASSERT_EQ(image.Bits[static_cast<size_t>(y * image.Stride() + 3 * width + i)], 0)
                    << "width " << width << " row " << y;
    }
}
