// Rotation by any angle about the centre, by inverse mapping in 16.16 fixed
// point, without interpolation.
//
// A positive angle turns the picture clockwise as it is shown (buffer row 0
// is the bottom row). Result pixel (col, row) samples the source at
//   X = X0 + col * Cos16 - row * Sin16   (pixels from the left edge)
//   Y = Y0 + col * Sin16 + row * Cos16   (buffer rows from row 0)
// and copies source pixel (X >> 16, Y >> 16) when both integer parts, read
// as unsigned, lie inside the source (so any negative coordinate is
// outside); otherwise it gets the background colour. Padding bytes of the
// result are not written.
#pragma once

#include "core/Document.h"
#include "ops/RotateMap.h"

#include <cstdint>
#include <optional>

// ceil(x) when x - floor(x) >= 0.5, floor(x) otherwise: halves go toward plus
// infinity (2.5 gives 3, -2.5 gives -2).
double RoundHalfUp(double x);

// degrees * pi * (1/180): pi the double nearest it, 1/180 rounded to a 64-bit
// significand, each product rounded to a 64-bit significand (ties to even),
// the result rounded to double. The same double on every processor.
double RotationRadians(float degrees);

// Everything the mapping needs, computed once per rotation:
//   rad   = RotationRadians(angle);
//   CosF, SinF  = cos(rad), sin(rad) in double, rounded to single precision;
//   Cos16, Sin16 = CosF * 65536, SinF * 65536 truncated toward zero;
//   NewW, NewH  = the source size, or with resize
//                 RoundHalfUp(|CosF| * oldW + |SinF| * oldH) and
//                 RoundHalfUp(|SinF| * oldW + |CosF| * oldH), each sum formed
//                 in extended precision and rounded to double;
//   X0, Y0      = the sample point of result pixel (0, 0):
//                 Ix = oldW * 32768 - hw * Cos16 + hh * Sin16,
//                 Iy = oldH * 32768 - hh * Cos16 - hw * Sin16
//                 (hw, hh = NewW >> 1, NewH >> 1), then
//                 X0 = Ix - (Sin16 + 1) / 2 and Y0 = Iy - (1 - Sin16) / 2,
//                 each exact and truncated toward zero.
// The angle is in degrees and must be finite.
struct RotateParams {
    float CosF = 1;
    float SinF = 0;
    int32_t Cos16 = 65536;
    int32_t Sin16 = 0;
    int32_t NewW = 0;
    int32_t NewH = 0;
    int32_t X0 = 0;
    int32_t Y0 = 0;
};

RotateParams ComputeRotateParams(int32_t oldW, int32_t oldH, float angle, bool resize);

// The mapping of source into a NewW x NewH target at target (rows of
// 3 * NewW + NewW mod 4 bytes) with the steps and start values of params.
RotateMapping MakeRotateMapping(const Image& source, const RotateParams& params, uint8_t* target,
                                RgbColor background);

// What the rotate command turns an image by: an angle in degrees (positive
// turns the picture clockwise on screen), whether the canvas grows to hold
// the turned picture, and the colour of the pixels it does not cover.
struct RotateSettings {
    float Angle = 0;
    bool Resize = false;
    RgbColor Background = 0xFFFFFF;

    bool operator==(const RotateSettings&) const = default;
};

enum class RotateOutcome {
    Done,
    TooLarge,   // with resize the result would exceed MaxImageSide in width or height
};

// Replaces the image by the one turned by settings.Angle degrees. Without
// Resize the size stays; with Resize the canvas becomes the bounding box of
// the turned image, and a result wider or higher than MaxImageSide is
// refused before anything changes (TooLarge; the image is as it was).
// Uncovered pixels get settings.Background.
RotateOutcome RotateImage(Image& image, const RotateSettings& settings);
// The same result as a new image, source staying as it is; nothing when the
// rotation is refused.
std::optional<Image> RotatedImage(const Image& source, const RotateSettings& settings);

namespace reference {

// The same through the plain mapping loop.
RotateOutcome RotateImage(Image& image, const RotateSettings& settings);

}  // namespace reference
