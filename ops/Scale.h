// Nearest-neighbour scaling with 16.16 fixed-point steps: no interpolation,
// integer arithmetic only.
#pragma once

#include "core/Document.h"

#include <cstdint>

// Replaces the image by its resampled copy of size.Width x size.Height
// pixels, each from 1 to MaxImageSide (the caller's guarantee).
//
// With stepX = (oldWidth * 65536) / size.Width and stepY = (oldHeight *
// 65536) / size.Height, both truncated, target pixel (column c, buffer row r) is a
// copy of source pixel ((c * stepX) >> 16, (r * stepY) >> 16): the sampling
// is anchored at buffer row 0 and column 0, the bottom-left of the picture,
// and never reaches past the last source column or row. Because the steps
// are truncated, a whole-factor enlargement repeats the first column and row
// once more, and the last once less, than the factor unless it is a power of
// two.
//
// The result is a new image with fresh headers and zero padding, installed
// whole once every pixel is written; the old buffer is released. If the new
// buffer cannot be allocated, std::bad_alloc leaves the image as it was.
void ScaleImage(Image& image, PixelSize size);
// The same result as a new image; source stays as it is.
Image ScaledImage(const Image& source, PixelSize size);

namespace reference {

// The plain loop that defines the result: accumulators stepped by stepY per
// target row and stepX per target pixel, three bytes copied per pixel.
void ScaleImage(Image& image, PixelSize size);

}  // namespace reference
