// Colour inversion and the fill with one colour, on the cases that show byte
// order, padding and 1 x 1 faults. Each runs at every vector level and
// through the plain loops.
#include "ops/Invert.h"
#include "support/SimdLevels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testimg::Bytes;

// A document of the given width and height with every padding byte 0xEE and
// pixel byte i set to (i * 37 + 11) mod 256.
ImageDocument Patterned(int32_t width, int32_t height)
{
    ImageDocument doc;
    doc.ReplaceImage(Image::Allocate(width, height));
    // Filling every byte first leaves 0xEE only in the padding, because the loop below overwrites
    // each pixel byte.
    std::memset(doc.Bits.get(), 0xEE, static_cast<size_t>(doc.ImageSize));
    int i = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < 3 * width; ++x)
            doc.Bits[static_cast<size_t>(y) * doc.Stride() + x] = static_cast<uint8_t>(i++ * 37 + 11);
    return doc;
}

void ExpectPaddingIsEE(const ImageDocument& doc)
{
    // The padding of each row starts after the 3 * Width pixel bytes and is RowPad bytes long.
    for (int32_t y = 0; y < doc.Height(); ++y)
        for (int32_t k = 0; k < doc.RowPad; ++k)
            EXPECT_EQ(doc.Bits[static_cast<size_t>(y) * doc.Stride() + 3 * doc.Width() + k], 0xEE)
                << "row " << y << " padding byte " << k;
}

struct Invert {
    const char* Name;
    void (*Run)(Image&);
};
// The fast routine and the plain loop run on the same inputs, with the same expectations.
const Invert Inverts[] = {{"fast", InvertColors}, {"reference", reference::InvertColors}};

TEST(InvertColors, ComplementsEveryColourByteAndNoPaddingByte)
{
    testsimd::ForEachLevel([&] {
        for (const Invert& invert : Inverts) {
            SCOPED_TRACE(invert.Name);
            // Black, white and the bytes 0, 128, 255 in a 3 x 1 row (3
            // padding bytes), then the same row repeated in a 3 x 2.
            ImageDocument doc;
            doc.ReplaceImage(Image::Allocate(3, 2));
            // Width 3 gives 9 pixel bytes and 3 pad bytes per row, 24 bytes over two rows.
            const std::vector<uint8_t> before = {0, 0, 0, 255, 255, 255, 0, 128, 255, 0xEE, 0xEE, 0xEE,
                                                 0, 0, 0, 255, 255, 255, 0, 128, 255, 0xEE, 0xEE, 0xEE};
            std::memcpy(doc.Bits.get(), before.data(), before.size());
            invert.Run(doc);
            // Each byte becomes 255 minus itself, so 128 gives 127. The pad bytes stay 0xEE.
            const std::vector<uint8_t> after = {255, 255, 255, 0, 0, 0, 255, 127, 0, 0xEE, 0xEE, 0xEE,
                                                255, 255, 255, 0, 0, 0, 255, 127, 0, 0xEE, 0xEE, 0xEE};
            EXPECT_EQ(Bytes(doc), after);
        }
    });
}

TEST(InvertColors, TwiceRestoresTheImageAndPaddingStaysForWidthsOneToThree)
{
    testsimd::ForEachLevel([&] {
        for (const Invert& invert : Inverts) {
            // Widths 1, 2 and 3 have 1, 2 and 3 pad bytes. Widths 4 and 2048 have none, and 2048
            // gives long runs for the vector paths.
            for (int32_t width : {1, 2, 3, 4, 2048}) {
                SCOPED_TRACE(std::string(invert.Name) + " width " + std::to_string(width));
                ImageDocument doc = Patterned(width, 3);
                const std::vector<uint8_t> original = Bytes(doc);
                invert.Run(doc);
                // Checking one byte after the first pass shows that inversion really ran, since a
                // call that did nothing would also pass the second comparison.
                EXPECT_EQ(doc.Bits[0], static_cast<uint8_t>(255 - original[0]));
                ExpectPaddingIsEE(doc);
                invert.Run(doc);
                EXPECT_EQ(Bytes(doc), original);
            }
        }
    });
}

TEST(InvertColors, OnePixelImage)
{
    ImageDocument doc;
    doc.ReplaceImage(Image::Allocate(1, 1));
    // A 1 x 1 image is 3 pixel bytes and 1 pad byte, so ImageSize is 4.
    const uint8_t before[4] = {10, 200, 0, 0xEE};
    std::memcpy(doc.Bits.get(), before, 4);
    InvertColors(doc);
    // 255 - 10 = 245 and 255 - 200 = 55, with the pad byte kept.
    EXPECT_EQ(Bytes(doc), (std::vector<uint8_t>{245, 55, 255, 0xEE}));
    EXPECT_EQ(doc.Width(), 1);
    EXPECT_EQ(doc.ImageSize, 4);
}

TEST(FillImage, StoresBlueGreenRedInEveryPixelAndNoPaddingByte)
{
    // Red sits in the low byte of the colour, but the pixel stores blue, green, red. Hence p[0] is
    // 50 and p[2] is 200.
    const RgbColor colour = 200 | 100 << 8 | 50 << 16;   // red 200, green 100, blue 50
    testsimd::ForEachLevel([&] {
        for (int32_t width : {1, 2, 3, 5, 11, 2048}) {
            // Runs the plain reference::FillImage and the document's own FillImage on identical
            // inputs.
            for (bool plain : {false, true}) {
                SCOPED_TRACE(std::string(plain ? "reference" : "fast") + " width " +
                             std::to_string(width));
                ImageDocument doc = Patterned(width, 3);
                if (plain)
                    reference::FillImage(doc, colour);
                else
                    doc.FillImage(colour);
                for (int32_t y = 0; y < 3; ++y)
                    for (int32_t x = 0; x < width; ++x) {
                        const uint8_t* p = doc.Bits.get() + static_cast<size_t>(y) * doc.Stride() + 3 * x;
                        ASSERT_EQ(p[0], 50);
                        ASSERT_EQ(p[1], 100);
                        ASSERT_EQ(p[2], 200);
                    }
                ExpectPaddingIsEE(doc);
            }
        }
    });
}

TEST(FillImage, OnePixelImageIgnoresTheTopByte)
{
    ImageDocument doc;
    doc.ReplaceImage(Image::Allocate(1, 1));
    doc.Bits[3] = 0xEE;
    // Low byte 0x56 is red, 0x34 green, 0x12 blue, so the bytes stored are 12 34 56. The top 0xFF
    // is dropped, and byte 3, the padding, stays 0xEE.
    doc.FillImage(0xFF123456);
    EXPECT_EQ(Bytes(doc), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0xEE}));
}

}  // namespace
