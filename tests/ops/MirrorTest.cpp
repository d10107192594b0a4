// The two mirrors on the cases that show pixel-order, byte-order, padding and
// odd-size faults. Each runs at every vector level and through the plain
// loops.
#include "ops/Mirror.h"
#include "support/SimdLevels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testimg::Bytes;
using testimg::Rgb;
using testimg::SetRgb;

// Flip pairs a label with a function so one table can hold both the fast mirror and its plain
// reference; the label goes into SCOPED_TRACE so a failing assertion names which one ran.
struct Flip {
    const char* Name;
    void (*Run)(Image&);
};
// Each table has exactly two entries, matching the array-of-two parameter of ForEachWay.
const Flip Horizontal[] = {{"fast", FlipHorizontal}, {"reference", reference::FlipHorizontal}};
const Flip Vertical[] = {{"fast", FlipVertical}, {"reference", reference::FlipVertical}};

// Runs check for each vector level and each of the two ways of flipping.
template <class Check>
void ForEachWay(const Flip (&flips)[2], Check check)
{
    testsimd::ForEachLevel([&] {
        // The flips loop sits inside the level callback, so both functions of the pair run under
        // each level.
        for (const Flip& flip : flips) {
            SCOPED_TRACE(flip.Name);
            check(flip.Run);
        }
    });
}

using testimg::Numbered;
using testimg::PixelNumber;

TEST(FlipHorizontal, ReversesThePixelsOfEveryRow)
{
    ForEachWay(Horizontal, [](void (*flip)(Image&)) {
        // Widths 31, 32 and 33 give rows just below, at and just above 32 pixels; 1 to 5 cover the
        // smallest rows.
        for (int32_t width : {1, 2, 3, 4, 5, 31, 32, 33, 100}) {
            SCOPED_TRACE("width " + std::to_string(width));
            // Numbered gives each pixel the value PixelNumber(x, y, width), so after a flip each
            // pixel's value names where it came from.
            ImageDocument doc = Numbered(width, 2);
            flip(doc);
            // Column x must hold the number of column width - 1 - x in the same row, e.g. with
            // width 5 column 0 gets column 4's number and column 2 keeps its own.
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < width; ++x)
                    ASSERT_EQ(Rgb(doc, x, y), PixelNumber(width - 1 - x, y, width))
                        << x << "," << y;
        }
    });
}

TEST(FlipHorizontal, MovesPixelsAsWholeTriples)
{
    ForEachWay(Horizontal, [](void (*flip)(Image&)) {
        ImageDocument doc;
        // A 2 x 1 image has six pixel bytes and two padding bytes, making an eight-byte row; the
        // padding is set to 0xEE.
        doc.ReplaceImage(Image::Allocate(2, 1));
        const uint8_t before[8] = {10, 20, 30, 40, 50, 60, 0xEE, 0xEE};
        std::memcpy(doc.Bits.get(), before, 8);
        flip(doc);
        // The two three-byte pixels change places with their bytes in the same order, and the
        // padding stays; reversing the six bytes one by one would give 60, 50, 40 instead.
        EXPECT_EQ(Bytes(doc), (std::vector<uint8_t>{40, 50, 60, 10, 20, 30, 0xEE, 0xEE}));
    });
}

TEST(FlipVertical, ReversesTheRowsAndLeavesTheMiddleOne)
{
    ForEachWay(Vertical, [](void (*flip)(Image&)) {
        // Heights 1 and 5 have a middle row that must stay where it is; 2 and 4 have none.
        for (int32_t height : {1, 2, 4, 5}) {
            SCOPED_TRACE("height " + std::to_string(height));
            ImageDocument doc = Numbered(7, height);
            flip(doc);
            // Row y must hold what row height - 1 - y held, e.g. with height 5 row 0 gets row 4
            // and row 2 keeps its pixels.
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < 7; ++x)
                    ASSERT_EQ(Rgb(doc, x, y), PixelNumber(x, height - 1 - y, 7))
                        << x << "," << y;
        }
    });
}

// Each row's padding is distinct, so a mirror that carried padding along
// with a row, or wrote it at all, shows.
TEST(Mirrors, PaddingStaysInPlaceForWidthsOneToThree)
{
    for (const Flip(*flips)[2] : {&Horizontal, &Vertical}) {
        ForEachWay(*flips, [](void (*flip)(Image&)) {
            for (int32_t width : {1, 2, 3}) {
                SCOPED_TRACE("width " + std::to_string(width));
                // Widths 1, 2 and 3 give 3, 6 and 9 pixel bytes a row, so each row has padding to
                // fill.
                ImageDocument doc = Numbered(width, 5);
                for (int32_t y = 0; y < 5; ++y)
                    for (int32_t k = 0; k < doc.RowPad; ++k)
                        doc.Bits[static_cast<size_t>(y) * doc.Stride() + 3 * width + k] = static_cast<uint8_t>(0xA0 + 4 * y + k);
                const std::vector<uint8_t> before = Bytes(doc);
                flip(doc);
                for (int32_t y = 0; y < 5; ++y)
                    for (int32_t k = 0; k < doc.RowPad; ++k) {
                        const size_t at = static_cast<size_t>(y) * doc.Stride() + 3 * width + k;
                        EXPECT_EQ(doc.Bits[at], before[at]) << "row " << y;
                    }
                // With one column a left-right flip has nothing to exchange, so the whole buffer
                // must be unchanged; the vertical flips are excluded by comparing function
                // pointers, since they still reorder the five rows.
                if (width == 1 && flip != FlipVertical && flip != reference::FlipVertical) {
                    EXPECT_EQ(Bytes(doc), before);   // one column: nothing to exchange
                }
            }
        });
    }
}

TEST(Mirrors, TwiceRestoresTheBuffer)
{
    for (const Flip(*flips)[2] : {&Horizontal, &Vertical}) {
        ForEachWay(*flips, [](void (*flip)(Image&)) {
            // 1 x 1, where a flip changes nothing, up to rows and columns at the 2048 limit.
            for (auto [w, h] : {std::pair{1, 1}, {6, 5}, {67, 3}, {2048, 3}, {3, 2048}}) {
                ImageDocument doc = testimg::RandomDocument(w, h, 42);
                const std::vector<uint8_t> before = Bytes(doc);
                flip(doc);
                // Only with more than one row and column must the first flip change the random
                // buffer.
                if (w > 1 && h > 1) {
                    EXPECT_NE(Bytes(doc), before);
                }
                flip(doc);
                EXPECT_EQ(Bytes(doc), before) << w << "x" << h;
            }
        });
    }
}

TEST(Mirrors, LetterFTurnsTheRightWay)
{
    // Rows top to bottom, as the picture shows them.
    auto picture = [](const ImageDocument& doc) {
        std::vector<std::string> rows;
        // Rows are stored bottom-up, so y runs down from Height - 1 to list the top row first.
        for (int32_t y = doc.Height() - 1; y >= 0; --y) {
            std::string row;
            for (int32_t x = 0; x < doc.Width(); ++x)
                row += Rgb(doc, x, y) == 0xFF0000 ? 'R' : Rgb(doc, x, y) == 0x0000FF ? '.' : '?';
            rows.push_back(row);
        }
        return rows;
    };
    ImageDocument doc = testimg::LetterF();
    FlipHorizontal(doc);
    // After the left-right flip the stroke is on the right and the arms point left.
    EXPECT_EQ(picture(doc), (std::vector<std::string>{".RRRRR", ".....R", "..RRRR", ".....R", ".....R"}));
    doc = testimg::LetterF();
    FlipVertical(doc);
    // After the top-bottom flip the long arm is at the bottom and the stroke stays on the left.
    EXPECT_EQ(picture(doc), (std::vector<std::string>{"R.....", "R.....", "RRRR..", "R.....", "RRRRR."}));
}

}  // namespace
