/*
 * Cuts a picture down to a rectangle: CropFits checks the rectangle against the picture,
 * CroppedImage copies the rectangle's rows into a new image, and CropImage swaps that copy in for
 * the old buffer.
 */
#include "ops/Crop.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <utility>

bool CropFits(const CropSettings& rect, int32_t width, int32_t height)
{
    // In 64 bits, so that no sum of two 32-bit values overflows.
    return rect.Width >= 1 && rect.Height >= 1 && rect.X >= 0 && rect.Y >= 0 &&
           int64_t{rect.X} + rect.Width <= width && int64_t{rect.Y} + rect.Height <= height;
}

Image CroppedImage(const Image& source, const CropSettings& rect)
{
    if (!source.Bits || !CropFits(rect, source.Width(), source.Height()))
        throw std::invalid_argument("the crop rectangle does not lie inside the image");
    Image result = Image::Allocate(rect.Width, rect.Height);
    const size_t sourceStride = static_cast<size_t>(source.Stride());
    const size_t targetStride = static_cast<size_t>(result.Stride());
    // Three bytes per pixel: a Width of 10 copies 30 bytes per row, leaving out the source's
    // padding.
    const size_t rowBytes = 3 * static_cast<size_t>(rect.Width);
    // Stored rows run bottom-up: the rectangle's bottom row on screen is
    // stored row height - Y - Height.
    const uint8_t* from = source.Bits.get() +
                          static_cast<size_t>(source.Height() - rect.Y - rect.Height) * sourceStride +
                          3 * static_cast<size_t>(rect.X);
    uint8_t* target = result.Bits.get();
    // Both pointers advance one stored row per step, so the result keeps bottom-up order: with
    // height 100, Y 10 and Height 20, stored rows 70..89 are copied.
    for (int32_t row = 0; row < rect.Height; ++row, from += sourceStride, target += targetStride)
        std::memcpy(target, from, rowBytes);
    return result;
}

void CropImage(Image& image, const CropSettings& rect)
{
    image.ReplaceImage(CroppedImage(image, rect));
}
