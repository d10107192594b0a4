/*
 * Tests the brightness and contrast operation. ContrastGain and BrightnessOffset turn control
 * positions from -100 to 100 into a gain and an offset, and ChannelSettings pairs them as
 * ChannelParams. BuildToneTable turns three ChannelParams into one lookup table indexed 256 x
 * channel + level. ApplyBrightContrast and MapTone send each colour byte through its channel's
 * part of that table, and ToneGraph gives the line a channel's settings draw in a frame. Channel 0
 * acts on the last byte of each pixel, and padding bytes must stay as they were. Every vector
 * level of MapTone must give reference::MapTone's bytes.
 */
#include "ops/Tone.h"
#include "support/SimdLevels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

// A gain as printed to eight significant digits.
std::string Printed(float gain)
{
    char text[32];
    // Gains are compared as text, so the expected values read as eight-digit numbers with no
    // tolerance to choose.
    std::snprintf(text, sizeof text, "%.8g", static_cast<double>(gain));
    return text;
}

ChannelParams Identity()
{
    // Brightness 0 and contrast 0 give gain 1 and offset 0, so this channel's table entries equal
    // their own levels.
    return ChannelSettings(0, 0);
}

}  // namespace

// The listed gains are tan((c + 100) x 0.45 degrees): contrast 50 is tan 67.5 = 2.4142137, and
// contrast 90 is tan 85.5 = 12.706204. The ends would be tan 0 and tan 90, and are pinned to 0 and
// 256.
TEST(ToneSettings, GainsFollowTheTangentWithTheEndsExact)
{
    const struct {
        int32_t Contrast;
        const char* Gain;
    } cases[] = {
        {-100, "0"}, {-99, "0.0078541432"}, {-50, "0.41421357"}, {0, "1"},
        {50, "2.4142137"}, {90, "12.706204"}, {99, "127.32133"}, {100, "256"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Printed(ContrastGain(c.Contrast)), c.Gain) << "contrast " << c.Contrast;
    // Exact, not merely close: the identity table depends on gain 1.0, and
    // contrast 100 is not the tangent of a right angle.
    EXPECT_EQ(ContrastGain(0), 1.0f);
    EXPECT_EQ(ContrastGain(-100), 0.0f);
    EXPECT_EQ(ContrastGain(100), 256.0f);
}

TEST(ToneSettings, GainsRiseWithContrast)
{
    // The gain must rise strictly over all 201 positions, including the step from 127.3 at 99 to
    // 256 at 100.
    for (int32_t k = -100; k < 100; ++k)
        EXPECT_LT(ContrastGain(k), ContrastGain(k + 1)) << k;
}

TEST(ToneSettings, OffsetsTruncateTowardZero)
{
    // The offset is 2.56 x brightness truncated toward zero: -3 gives -7.68, hence -7, and 99
    // gives 253.44, hence 253.
    const std::pair<int32_t, int32_t> cases[] = {
        {-100, -256}, {-3, -7}, {-1, -2}, {0, 0}, {1, 2}, {50, 128}, {99, 253}, {100, 256},
    };
    for (const auto& [brightness, offset] : cases)
        EXPECT_EQ(BrightnessOffset(brightness), offset) << "brightness " << brightness;
}

// Each entry is (level - 128) x gain + offset + 128, truncated and limited to 0..255. At
// brightness 20 and contrast 30, level 127 gives -1.63 + 51 + 128 = 177.37, hence 177. At contrast
// 100, level 127 gives -256 + 128 = -128, which is limited to 0.
TEST(ToneTable, EntriesForDialogSettings)
{
    const struct {
        int32_t Brightness, Contrast;
        const char* Gain;
        int32_t Offset;
        uint8_t Entries[6];   // at levels 0, 64, 127, 128, 192, 255
    } cases[] = {
        {0, 0, "1", 0, {0, 64, 127, 128, 192, 255}},
        {50, 0, "1", 128, {128, 192, 255, 255, 255, 255}},
        {-50, 0, "1", -128, {0, 0, 0, 0, 64, 127}},
        {-3, 0, "1", -7, {0, 57, 120, 121, 185, 248}},
        {0, -50, "0.41421357", 0, {74, 101, 127, 128, 154, 180}},
        {0, 50, "2.4142137", 0, {0, 0, 125, 128, 255, 255}},
        {20, 30, "1.6318517", 51, {0, 74, 177, 179, 255, 255}},
        {0, -100, "0", 0, {128, 128, 128, 128, 128, 128}},
        {0, 100, "256", 0, {0, 0, 0, 128, 255, 255}},
    };
    const int levels[6] = {0, 64, 127, 128, 192, 255};
    for (const auto& c : cases) {
        const ChannelParams set = ChannelSettings(c.Brightness, c.Contrast);
        SCOPED_TRACE("brightness " + std::to_string(c.Brightness) + ", contrast " + std::to_string(c.Contrast));
        EXPECT_EQ(Printed(set.Gain), c.Gain);
        EXPECT_EQ(set.Offset, c.Offset);
        // The same settings in each of the three places of the table.
        for (int channel = 0; channel < 3; ++channel) {
            ChannelParams params[3] = {Identity(), Identity(), Identity()};
            params[channel] = set;
            const ToneTable table = BuildToneTable(params);
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(table[256 * channel + levels[i]], c.Entries[i]) << "channel " << channel << ", level " << levels[i];
                for (int other = 0; other < 3; ++other) {
                    if (other != channel) {
                        EXPECT_EQ(table[256 * other + levels[i]], levels[i]);
                    }
                }
            }
        }
    }
}

TEST(ToneTable, EveryEntryMatchesTheLineLimitedToALevel)
{
    // An independent reading of the rule over all control positions: the
    // truncated value of the exact line, then the limits.
    for (int32_t b = -100; b <= 100; b += 7)
        for (int32_t c = -100; c <= 100; c += 3) {
            const ChannelParams set = ChannelSettings(b, c);
            const ChannelParams params[3] = {set, set, set};
            const ToneTable table = BuildToneTable(params);
            for (int j = 0; j < 256; ++j) {
                // Computed in long double from the same float gain. The cast below truncates
                // toward zero before the limits apply.
                const long double v = (j - 128) * static_cast<long double>(set.Gain) + set.Offset + 128;
                const long long truncated = static_cast<long long>(v);
                const int expected = truncated < 0 ? 0 : truncated > 255 ? 255 : static_cast<int>(truncated);
                ASSERT_EQ(table[j], expected) << b << " " << c << " level " << j;
            }
        }
}

// Brightness 50 gives offset 128, so red 30 becomes 158 in byte 2. A one-pixel row is 3 bytes plus
// 1 padding byte, and byte 3 must keep 0xAB.
TEST(ApplyBrightContrast, RedTableActsOnTheLastByteOfAPixel)
{
    ImageDocument doc;
    doc.ReplaceImage(Image::Allocate(1, 1));
    doc.Bits[0] = 10;   // blue
    doc.Bits[1] = 20;   // green
    doc.Bits[2] = 30;   // red
    doc.Bits[3] = 0xAB; // padding
    const ToneSettings settings = {{ChannelSettings(50, 0), Identity(), Identity()}};
    ApplyBrightContrast(doc, settings);
    EXPECT_EQ(doc.Bits[0], 10);
    EXPECT_EQ(doc.Bits[1], 20);
    EXPECT_EQ(doc.Bits[2], 158);
    EXPECT_EQ(doc.Bits[3], 0xAB);
}

TEST(ApplyBrightContrast, ChannelsGoToTheirBytesAndPaddingStays)
{
    // Distinct settings per channel on the F fixture (2 padding bytes a row)
    // and on widths 1 to 3: every colour byte through its own channel's
    // table, every padding byte as it was.
    const ToneSettings settings = {{ChannelSettings(20, 30), ChannelSettings(-50, 0), ChannelSettings(0, -100)}};
    const ToneTable table = BuildToneTable(settings.Channels);
    std::vector<ImageDocument> docs;
    docs.push_back(testimg::LetterF());
    for (int32_t width = 1; width <= 3; ++width)
        docs.push_back(testimg::RandomDocument(width, 3, static_cast<uint32_t>(width)));
    for (ImageDocument& doc : docs) {
        const std::vector<uint8_t> before = testimg::Bytes(doc);
        ApplyBrightContrast(doc, settings);
        const int32_t stride = doc.Stride();
        for (int32_t i = 0; i < doc.ImageSize; ++i) {
            // The position within the padded row tells colour bytes from padding. Bytes at 3 x
            // Width and beyond are padding.
            const int32_t column = i % stride;
            if (column >= 3 * doc.Width()) {
                EXPECT_EQ(doc.Bits[i], before[i]) << "padding byte " << i;
                continue;
            }
            const int channel = 2 - column % 3;   // byte 0 blue (table 2), byte 2 red (table 0)
            EXPECT_EQ(doc.Bits[i], table[256 * channel + before[i]]) << "byte " << i;
        }
    }
}

TEST(ApplyBrightContrast, LimitsInsteadOfWrapping)
{
    ImageDocument doc = testimg::RandomDocument(5, 4, 7);
    // Offset 256 lifts every level to at least 256, which is limited to 255. Offset -256 on the
    // now-white image sends every level to -1 or lower, which is limited to 0.
    const ToneSettings bright = {{ChannelSettings(100, 0), ChannelSettings(100, 0), ChannelSettings(100, 0)}};
    ApplyBrightContrast(doc, bright);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(testimg::Rgb(doc, x, y), 0xFFFFFFu);
    const ToneSettings dark = {{ChannelSettings(-100, 0), ChannelSettings(-100, 0), ChannelSettings(-100, 0)}};
    ApplyBrightContrast(doc, dark);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(testimg::Rgb(doc, x, y), 0u);
}

TEST(ApplyBrightContrast, IdentityKeepsEveryByte)
{
    ImageDocument doc = testimg::RandomDocument(7, 5, 3);
    const std::vector<uint8_t> before = testimg::Bytes(doc);
    // The identity table maps every level to itself, so all bytes, padding included, must come
    // back unchanged.
    ApplyBrightContrast(doc, ToneSettings{{Identity(), Identity(), Identity()}});
    EXPECT_EQ(testimg::Bytes(doc), before);
}

TEST(ToneMap, EveryPathGivesTheReferenceBytes)
{
    // Random tables, so that a byte sent through the wrong channel's table
    // shows; widths 1..70 cover the 64-pixel blocks, every tail length mod 3
    // and all four paddings (width mod 4 = 0 joins the rows into one run).
    testsimd::ForEachLevel([] {
        // The generator is seeded inside the lambda, so every vector level sees the same tables
        // and images.
        std::mt19937 rng(2024);
        for (int32_t width = 1; width <= 70; ++width)
            for (int32_t height : {1, 3}) {
                ToneTable table;
                // Random entries differ between channels, so a byte looked up in the wrong
                // channel's table changes the result.
                for (uint8_t& entry : table)
                    entry = static_cast<uint8_t>(rng());
                ImageDocument plain = testimg::RandomDocument(width, height, rng());
                ImageDocument fast = testimg::Copy(plain);
                reference::MapTone(plain, table);
                MapTone(fast, table);
                ASSERT_EQ(testimg::Bytes(fast), testimg::Bytes(plain)) << width << " x " << height;
            }
    });
}

// In a 128-pixel frame at (24, 32), the identity runs from the bottom left (24, 160) to the top
// right (152, 32), and level 128 sits at row 96. With contrast -100 the line is level: brightness
// 60 or -70 puts it at 281 or -51, outside 0..255, and it is not visible.
TEST(ToneGraph, LinesForDialogSettings)
{
    const struct {
        int32_t Brightness, Contrast;
        bool Visible;
        int32_t X1, Y1, X2, Y2;
    } cases[] = {
        {0, 0, true, 24, 160, 152, 32},
        {50, 0, true, 24, 96, 88, 32},
        {-50, 0, true, 88, 160, 152, 96},
        {-3, 0, true, 28, 160, 152, 36},
        {0, 50, true, 61, 160, 114, 32},
        {0, -50, true, 24, 122, 152, 69},
        {20, 30, true, 33, 160, 112, 32},
        {0, 100, true, 87, 160, 88, 32},
        {0, -100, true, 24, 96, 152, 96},
        {60, -100, false, 0, 0, 0, 0},
        {-70, -100, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const ToneGraphLine line = ToneGraph(24, 32, 128, 128, ChannelSettings(c.Brightness, c.Contrast));
        SCOPED_TRACE("brightness " + std::to_string(c.Brightness) + ", contrast " + std::to_string(c.Contrast));
        ASSERT_EQ(line.Visible, c.Visible);
        if (!c.Visible)
            continue;
        EXPECT_EQ(line.X1, c.X1);
        EXPECT_EQ(line.Y1, c.Y1);
        EXPECT_EQ(line.X2, c.X2);
        EXPECT_EQ(line.Y2, c.Y2);
    }
}

TEST(ToneGraph, HalfOffsetRoundsDown)
{
    // Offset -7 (brightness -3): a half offset of -4 puts the right end at
    // row 36; -3 would give 35.
    ChannelParams params = ChannelSettings(-3, 0);
    // The line starts from the frame's bottom-right corner of (152, 160), and each offset level
    // moves it half a row.
    EXPECT_EQ(ToneGraph(24, 32, 128, 128, params).Y2, 36);
    // The frame is read from the arguments, not assumed.
    const ToneGraphLine moved = ToneGraph(0, 0, 128, 128, ChannelSettings(0, 0));
    EXPECT_EQ(moved.X1, 0);
    EXPECT_EQ(moved.Y1, 128);
    EXPECT_EQ(moved.X2, 128);
    EXPECT_EQ(moved.Y2, 0);
}
