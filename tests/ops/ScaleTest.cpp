// Nearest-neighbour scaling: which source column and row each target pixel
// takes, the new headers, and the pixel bytes. Each case runs through the
// operation and through the plain loop.
#include "ops/Scale.h"
#include "support/SimdLevels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testimg::Rgb;
using testimg::SetRgb;

struct Scale {
    const char* Name;
    void (*Run)(Image&, PixelSize);
};
const Scale Scales[] = {{"fast", ScaleImage}, {"reference", reference::ScaleImage}};

using testimg::Numbered;

// The source column and row of a pixel of a scaled Numbered image whose
// source was sourceWidth pixels wide.
int32_t SourceColumn(const ImageDocument& doc, int32_t x, int32_t y, int32_t sourceWidth)
{
    return static_cast<int32_t>(Rgb(doc, x, y) - 1) % sourceWidth;
}
int32_t SourceRow(const ImageDocument& doc, int32_t x, int32_t y, int32_t sourceWidth)
{
    return static_cast<int32_t>(Rgb(doc, x, y) - 1) / sourceWidth;
}

struct ColumnCase {
    int32_t From, To;
    std::vector<int32_t> Columns;   // the source column of each target column
};

std::vector<int32_t> EachTwice(int32_t n)
{
    std::vector<int32_t> v;
    for (int32_t i = 0; i < n; ++i)
        v.insert(v.end(), {i, i});
    return v;
}

class ScaleColumns : public ::testing::TestWithParam<ColumnCase> {};

}  // namespace

TEST_P(ScaleColumns, TakeTheTruncatedFixedPointColumns)
{
    const ColumnCase& c = GetParam();
    testsimd::ForEachLevel([&] {
        for (const Scale& scale : Scales) {
            SCOPED_TRACE(scale.Name);
            // Columns: a row image; rows: the same list down a column image.
            ImageDocument wide = Numbered(c.From, 2);
            scale.Run(wide, {c.To, 2});
            ImageDocument tall = Numbered(2, c.From);
            scale.Run(tall, {2, c.To});
            std::vector<int32_t> columns, rows;
            for (int32_t i = 0; i < c.To; ++i) {
                columns.push_back(SourceColumn(wide, i, 1, c.From));
                rows.push_back(SourceRow(tall, 1, i, 2));
            }
            EXPECT_EQ(columns, c.Columns);
            EXPECT_EQ(rows, c.Columns);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleColumns,
    ::testing::Values(ColumnCase{3, 4, {0, 0, 1, 2}},                      // stepX 49152
                      ColumnCase{3, 9, {0, 0, 0, 0, 1, 1, 1, 2, 2}},       // 21845: first four times, last twice
                      ColumnCase{2, 6, {0, 0, 0, 0, 1, 1}},
                      ColumnCase{2, 4, {0, 0, 1, 1}},
                      ColumnCase{256, 512, EachTwice(256)},                // 32768: exactly twice each
                      ColumnCase{4, 3, {0, 1, 2}},                         // 87381
                      ColumnCase{4, 2, {0, 2}},
                      ColumnCase{10, 3, {0, 3, 6}},
                      ColumnCase{7, 3, {0, 2, 4}},
                      ColumnCase{2048, 1, {0}},
                      ColumnCase{5, 5, {0, 1, 2, 3, 4}}));

TEST(ScaleImage, WholeFactorsRepeatTheFirstPixelMoreOftenUnlessAPowerOfTwo)
{
    for (int32_t k : {3, 5, 7}) {
        ImageDocument doc = Numbered(20, 1);
        ScaleImage(doc, {20 * k, 1});
        std::vector<int32_t> counts(20, 0);
        for (int32_t x = 0; x < 20 * k; ++x)
            ++counts[static_cast<size_t>(SourceColumn(doc, x, 0, 20))];
        EXPECT_EQ(counts.front(), k + 1) << "factor " << k;
        EXPECT_EQ(counts.back(), k - 1) << "factor " << k;
        for (size_t i = 1; i + 1 < counts.size(); ++i)
            EXPECT_EQ(counts[i], k) << "factor " << k << " column " << i;
    }
}

TEST(ScaleImage, DescribesTheNewSizeInEveryField)
{
    for (const Scale& scale : Scales) {
        SCOPED_TRACE(scale.Name);
        ImageDocument doc = Numbered(8, 4);
        doc.InfoHeader.biXPelsPerMeter = 1000;   // a loaded file's value; the result has fresh headers
        doc.FileHeader.bfReserved1 = 7;
        scale.Run(doc, {5, 3});
        EXPECT_EQ(doc.Width(), 5);
        EXPECT_EQ(doc.Height(), 3);
        EXPECT_EQ(doc.RowPad, 1);
        EXPECT_EQ(doc.ImageSize, 48);
        EXPECT_EQ(doc.FileHeader.bfSize, 54u + 48u);
        EXPECT_EQ(doc.FileHeader.bfOffBits, 54u);
        EXPECT_EQ(doc.FileHeader.bfReserved1, 0);
        EXPECT_EQ(doc.InfoHeader.biSizeImage, 48u);
        EXPECT_EQ(doc.InfoHeader.biXPelsPerMeter, 3780);
        // Rows from buffer row 0 up: height 4 to 3 takes rows 0, 1, 2.
        EXPECT_EQ(SourceRow(doc, 0, 0, 8), 0);
        EXPECT_EQ(SourceRow(doc, 4, 2, 8), 2);
        EXPECT_EQ(SourceColumn(doc, 4, 2, 8), 6);   // stepX 104857: 4 * 104857 >> 16 = 6
    }
}

TEST(ScaleImage, ToTheSameSizeCopiesEveryPixelByte)
{
    testsimd::ForEachLevel([&] {
        for (const Scale& scale : Scales) {
            for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {37, 5}}) {
                SCOPED_TRACE(std::string(scale.Name) + " " + std::to_string(w));
                ImageDocument doc = testimg::RandomDocument(w, h, 3);
                const ImageDocument before = testimg::Copy(doc);
                scale.Run(doc, {w, h});
                ASSERT_EQ(doc.ImageSize, before.ImageSize);
                for (int32_t y = 0; y < h; ++y)
                    EXPECT_EQ(0, std::memcmp(doc.Bits.get() + y * doc.Stride(), before.Bits.get() + y * before.Stride(),
                                             static_cast<size_t>(3 * w)));
            }
        }
    });
}

TEST(ScaleImage, ExtremeSizes)
{
    for (const Scale& scale : Scales) {
        SCOPED_TRACE(scale.Name);
        // One pixel to the largest image: uniform, in the pixel's byte order.
        ImageDocument dot;
        dot.ReplaceImage(Image::Allocate(1, 1));
        const uint8_t pixel[4] = {10, 20, 30, 0xEE};
        std::memcpy(dot.Bits.get(), pixel, 4);
        scale.Run(dot, {2048, 2048});
        ASSERT_EQ(dot.ImageSize, 12582912);
        for (int32_t i = 0; i < dot.ImageSize; i += 3)
            ASSERT_TRUE(dot.Bits[i] == 10 && dot.Bits[i + 1] == 20 && dot.Bits[i + 2] == 30) << i;

        // The largest height to one row keeps buffer row 0, the bottom of the
        // picture; the largest width to one column keeps column 0.
        ImageDocument tall = Numbered(3, 2048);
        scale.Run(tall, {1, 1});
        EXPECT_EQ(Rgb(tall, 0, 0), testimg::PixelNumber(0, 0, 3));
        ImageDocument strip = Numbered(2048, 2);
        SetRgb(strip, 0, 1, 0xABCDEF);
        scale.Run(strip, {1, 2048});
        EXPECT_EQ(Rgb(strip, 0, 0), testimg::PixelNumber(0, 0, 2048));
        EXPECT_EQ(Rgb(strip, 0, 2047), 0xABCDEFu);   // stepY 64: row 2047 samples source row 1
    }
}
