// The picture as the window shows it at a zoom: the zoom factor and its
// ladder, the size a picture is shown at, which picture pixel each shown
// pixel stands for, and the shown pixels themselves, made straight from the
// 24-bit rows of the image.
//
// A picture L pixels long is shown S = ShownLength(L, zoom) pixels long.
// Shown pixel X stands for the picture pixel under its centre,
// floor((2X + 1) L / (2S)); at a whole factor k every picture pixel thus
// becomes a square of k x k shown pixels. Reduced (S < L), shown pixel X
// is the average of the picture pixels whose centres lie in it: those x with
// floor((2x + 1) S / (2L)) = X, a run of whole pixels that starts at
// ReducedRunStart(X, L, S); together the runs cover the picture once.
#pragma once

#include "core/Document.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <numeric>

// A zoom factor: Num / Den, kept in lowest terms, both positive.
class ZoomFactor {
public:
    constexpr ZoomFactor() = default;
    // num / den, reduced; both must be positive.
    constexpr ZoomFactor(int64_t num, int64_t den)
        : num_(static_cast<int32_t>(num / std::gcd(num, den))), den_(static_cast<int32_t>(den / std::gcd(num, den)))
    {
    }

    int32_t Num() const { return num_; }
    int32_t Den() const { return den_; }
    double Percent() const { return 100.0 * num_ / den_; }

    bool operator==(const ZoomFactor&) const = default;
    std::strong_ordering operator<=>(const ZoomFactor& other) const
    {
        return int64_t{num_} * other.den_ <=> int64_t{other.num_} * den_;
    }

private:
    int32_t num_ = 1;
    int32_t den_ = 1;
};

// The zooms the window offers: 1/16 to 16.
ZoomFactor MinZoom();
ZoomFactor MaxZoom();

// The steps of zooming in and out, from 1/16 to 16: 6.25, 8.33, 12.5, 16.7,
// 25, 33.3, 50, 66.7, 100, 150, 200, 300, 400, 600, 800, 1200 and 1600 %.
// The next step above zoom, or zoom at or above the last; the next below, or
// zoom at or below the first. Any zoom, on the ladder or not, steps to the
// nearest one in that direction.
ZoomFactor ZoomInStep(ZoomFactor zoom);
ZoomFactor ZoomOutStep(ZoomFactor zoom);

// The largest factor at which a picture of size shows whole in an area of
// area: the smaller of the two sides' ratios, within MinZoom..MaxZoom (the
// smallest where even that does not fit).
ZoomFactor FitZoom(PixelSize picture, PixelSize area);

// The length a picture length pixels long is shown at: length x zoom,
// rounded half up, at least 1.
int32_t ShownLength(int32_t length, ZoomFactor zoom);

// The picture pixel shown pixel `shown` of shownLength stands for: the one
// under its centre, floor((2 shown + 1) length / (2 shownLength)).
inline int32_t PictureIndex(int32_t shown, int32_t length, int32_t shownLength)
{
    return static_cast<int32_t>((2 * int64_t{shown} + 1) * length / (2 * int64_t{shownLength}));
}

// For shownLength <= length: the first picture pixel whose centre lies in
// shown pixel `shown` (0 <= shown <= shownLength; shownLength gives length),
// the smallest x with (2x + 1) shownLength >= 2 shown length.
inline int32_t ReducedRunStart(int32_t shown, int32_t length, int32_t shownLength)
{
    const int64_t numerator = 2 * int64_t{shown} * length - shownLength;
    if (numerator <= 0)
        return 0;
    return static_cast<int32_t>((numerator + 2 * int64_t{shownLength} - 1) / (2 * int64_t{shownLength}));
}

// The shown pixels that stand for picture pixels first .. first + count - 1
// (count >= 1, all inside the picture): enlarged or at 1:1 (shownLength >=
// length), those whose centres lie over them; reduced, those their centres
// lie in. Begin is the first, End one past the last; never empty.
struct ShownSpan {
    int32_t Begin = 0;
    int32_t End = 0;
};
inline ShownSpan ShownSpanOf(int32_t first, int32_t count, int32_t length, int32_t shownLength)
{
    if (shownLength >= length)
        return {ReducedRunStart(first, shownLength, length), ReducedRunStart(first + count, shownLength, length)};
    return {PictureIndex(first, shownLength, length), PictureIndex(first + count - 1, shownLength, length) + 1};
}

// 24-bit pixels (blue, green, red) in rows, the top row of the picture as
// shown first: Top points at it and each next row lies Stride bytes on
// (negative for a buffer stored bottom-up).
struct PixelRows {
    const uint8_t* Top = nullptr;
    ptrdiff_t Stride = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    const uint8_t* Row(int32_t y) const { return Top + y * Stride; }
};

// The rows of an image as the picture shows them: buffer row 0 last.
PixelRows UprightRows(const Image& image);

// A 32-bit shown pixel: 0xFFRRGGBB (the memory layout of Qt's RGB32).
inline uint32_t ShownPixel(uint32_t red, uint32_t green, uint32_t blue)
{
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// The picture reduced to shownWidth x shownHeight (each side at most the
// picture's and at least 1): every shown pixel the average of the picture
// pixels whose centres lie in it (see the top of this file), each channel's
// sum divided by their count and rounded half up. Row Y of the result
// starts at out + Y * outStride (in pixels).
void ReducePicture(const PixelRows& picture, int32_t shownWidth, int32_t shownHeight, uint32_t* out,
                   ptrdiff_t outStride);

// The part of the picture enlarged (or shown at 1:1) to shownWidth x
// shownHeight (each side at least the picture's) that starts at shown pixel
// (left, top) and measures width x height: every shown pixel the picture
// pixel under its centre. Row y of the part starts at out + y * outStride
// (in pixels).
void EnlargePart(const PixelRows& picture, int32_t shownWidth, int32_t shownHeight, int32_t left, int32_t top,
                 int32_t width, int32_t height, uint32_t* out, ptrdiff_t outStride);

namespace reference {

// The plain loop that defines ReducePicture: shown pixel by shown pixel,
// the sums taken over its run of rows and its run of columns, divided with
// rounding.
void ReducePicture(const PixelRows& picture, int32_t shownWidth, int32_t shownHeight, uint32_t* out,
                   ptrdiff_t outStride);

}  // namespace reference
