#include "ops/Scale.h"

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace reference {

void ScaleImage(Image& image, PixelSize size)
{
    const int32_t newWidth = size.Width;
    const int32_t newHeight = size.Height;
    const int32_t oldWidth = image.Width();
    const int32_t oldHeight = image.Height();
    const int32_t oldStride = image.Stride();
    const uint8_t* source = image.Bits.get();

    Image target = Image::Allocate(newWidth, newHeight);
    const int32_t stepX = (oldWidth * 65536) / newWidth;
    const int32_t stepY = (oldHeight * 65536) / newHeight;

    uint8_t* out = target.Bits.get();
    int32_t accY = 0;
    for (int32_t r = 0; r < newHeight; ++r) {
        const uint8_t* row = source + static_cast<size_t>(accY >> 16) * oldStride;
        int32_t accX = 0;
        for (int32_t c = 0; c < newWidth; ++c) {
            const uint8_t* pixel = row + 3 * (accX >> 16);
            out[0] = pixel[0];
            out[1] = pixel[1];
            out[2] = pixel[2];
            out += 3;
            accX += stepX;
        }
        out += target.RowPad;
        accY += stepY;
    }
    image.ReplaceImage(std::move(target));
}

}  // namespace reference

namespace {

// Copies the target pixels of one row from a source row. offsets[c] is the
// byte offset of the source pixel of target column c; the columns before
// wideEnd may be copied as four bytes, since both the source byte after the
// pixel and the target byte after it are pixel bytes of the same rows (the
// target byte is written again by the next column).
void ScaleRowScalar(uint8_t* out, const uint8_t* row, const int32_t* offsets, int32_t width, int32_t wideEnd)
{
    int32_t c = 0;
    for (; c + 4 <= wideEnd; c += 4) {
        uint32_t p0, p1, p2, p3;
        std::memcpy(&p0, row + offsets[c], 4);
        std::memcpy(&p1, row + offsets[c + 1], 4);
        std::memcpy(&p2, row + offsets[c + 2], 4);
        std::memcpy(&p3, row + offsets[c + 3], 4);
        std::memcpy(out + 3 * c, &p0, 4);
        std::memcpy(out + 3 * c + 3, &p1, 4);
        std::memcpy(out + 3 * c + 6, &p2, 4);
        std::memcpy(out + 3 * c + 9, &p3, 4);
    }
    for (; c < wideEnd; ++c) {
        uint32_t p;
        std::memcpy(&p, row + offsets[c], 4);
        std::memcpy(out + 3 * c, &p, 4);
    }
    for (; c < width; ++c)
        std::memcpy(out + 3 * c, row + offsets[c], 3);
}

}  // namespace

Image ScaledImage(const Image& image, PixelSize size)
{
    const int32_t newWidth = size.Width;
    const int32_t newHeight = size.Height;
    const int32_t oldWidth = image.Width();
    const int32_t oldHeight = image.Height();
    const size_t oldStride = static_cast<size_t>(image.Stride());
    const uint8_t* source = image.Bits.get();
    const int32_t stepX = (oldWidth * 65536) / newWidth;
    const int32_t stepY = (oldHeight * 65536) / newHeight;

    // Every target row samples the same columns: their source offsets once,
    // by the same accumulation as the plain loop.
    std::vector<int32_t> offsets(static_cast<size_t>(newWidth));
    int32_t wideEnd = newWidth - 1;   // the last target pixel is copied as three bytes
    {
        int32_t accX = 0;
        for (int32_t c = 0; c < newWidth; ++c) {
            const int32_t x = accX >> 16;
            offsets[static_cast<size_t>(c)] = 3 * x;
            if (x == oldWidth - 1 && c < wideEnd)
                wideEnd = c;   // the last source pixel has no pixel byte after it
            accX += stepX;
        }
    }

    Image target = Image::Allocate(newWidth, newHeight);
    const size_t newStride = static_cast<size_t>(target.Stride());
    const size_t newRowBytes = static_cast<size_t>(3 * newWidth);

    int32_t accY = 0;
    int32_t previousY = -1;
    for (int32_t r = 0; r < newHeight; ++r) {
        uint8_t* out = target.Bits.get() + static_cast<size_t>(r) * newStride;
        const int32_t y = accY >> 16;
        if (y == previousY) {
            // The same source row as the target row below: copy its pixels.
            std::memcpy(out, out - newStride, newRowBytes);
        } else {
            const uint8_t* row = source + static_cast<size_t>(y) * oldStride;
            if (newWidth == oldWidth)
                std::memcpy(out, row, newRowBytes);   // stepX is 65536: every column in place
            else
                ScaleRowScalar(out, row, offsets.data(), newWidth, wideEnd);
        }
        previousY = y;
        accY += stepY;
    }
    return target;
}

void ScaleImage(Image& image, PixelSize size)
{
    image.ReplaceImage(ScaledImage(image, size));
}
