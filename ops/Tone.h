// The tone curve: per channel, a straight-line transfer function
//   v = (j - 128) * Gain + Offset + 128
// from an old level j to a new level v, limited to 0..255. The brightness and
// contrast dialog fills one ChannelParams per channel from its two controls;
// the operation turns the red, green and blue lines into a 768-byte table and
// passes every colour byte through it.
#pragma once

#include "core/Document.h"

#include <array>
#include <cstdint>
#include <span>

// One channel's tone settings. Offset always follows from Brightness and Gain
// from Contrast (BrightnessOffset, ContrastGain); the defaults are the
// identity line.
struct ChannelParams {
    float Gain = 1.0f;         // slope: output levels per input level
    int32_t Offset = 0;        // shift in levels, -256..256
    int32_t Brightness = 0;    // brightness control, -100..100
    int32_t Contrast = 0;      // contrast control, -100..100

    bool operator==(const ChannelParams&) const = default;
};

// What the tone curve command applies: the lines of red, green and blue.
struct ToneSettings {
    std::array<ChannelParams, 3> Channels{};   // 0 red, 1 green, 2 blue

    bool operator==(const ToneSettings&) const = default;
};

// The range of both controls.
constexpr int32_t ToneControlMin = -100;
constexpr int32_t ToneControlMax = 100;

// brightness * 256 / 100, the division truncating toward zero: -3 gives -7,
// 50 gives 128, 100 gives 256.
int32_t BrightnessOffset(int32_t brightness);

// 256.0 for contrast 100; otherwise tan(a) rounded to single precision, where
// a = (contrast + 100) * 1.5707963267948966 * 0.005, the product taken with a
// 64-bit significand and rounded to double before the double tangent.
// -100 gives 0.0 and 0 gives exactly 1.0.
float ContrastGain(int32_t contrast);

// The complete set for the two control positions.
ChannelParams ChannelSettings(int32_t brightness, int32_t contrast);

// The lookup table: entries 0..255 for red, 256..511 for green, 512..767 for
// blue. Entry j of a channel is (j - 128) * Gain + Offset + 128 computed in
// double from the single-precision gain (exact for every gain ContrastGain
// gives), truncated toward zero and limited to 0..255.
using ToneTable = std::array<uint8_t, 768>;
ToneTable BuildToneTable(std::span<const ChannelParams, 3> params);

// Rewrites every pixel of the image through the tables of the red line
// (byte 2 of a pixel), the green (byte 1) and the blue (byte 0). Size,
// headers and padding bytes are left alone. Touches no flag.
void ApplyBrightContrast(Image& image, const ToneSettings& settings);

// The pixel pass alone; from the Avx512Vbmi level on, 64 bytes at a time by
// byte permutes.
void MapTone(Image& image, const ToneTable& table);

namespace reference {

// The plain loop that defines MapTone: one byte at a time in buffer order.
void MapTone(Image& image, const ToneTable& table);

}  // namespace reference

// The tone line as the dialog plots it in a frame of left, top, width and
// height pixels (the dialog's frame is 24, 32, 128 x 128): input level j at
// column left + j / 2, output level v at row yc - (v - 128) / 2, where yc is
// (top + bottom) >> 1. The line is cut where it leaves the frame through the
// bottom or the top edge; a line that lies wholly below or above the frame is
// not drawn (Visible false).
struct ToneGraphLine {
    bool Visible = false;
    int32_t X1 = 0, Y1 = 0;    // start, at the left or the bottom edge
    int32_t X2 = 0, Y2 = 0;    // end, at the right or the top edge
};
ToneGraphLine ToneGraph(int32_t left, int32_t top, int32_t width, int32_t height, const ChannelParams& params);
