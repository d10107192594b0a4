// Cropping: the picture cut down to a rectangle of whole pixels.
#pragma once

#include "core/Document.h"

#include <cstdint>

// A rectangle of whole pixels in the picture as it is shown: X columns from
// the left edge and Y rows from the top edge (the top row on screen is the
// last row the buffer stores), Width x Height pixels.
struct CropSettings {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    bool operator==(const CropSettings&) const = default;
};

// Whether rect is a rectangle of at least one pixel that lies wholly inside
// a picture of width x height pixels. No sum overflows, whatever the values.
bool CropFits(const CropSettings& rect, int32_t width, int32_t height);

// The pixels of source inside rect, which must fit it (CropFits), as a new
// image: rect.Width x rect.Height pixels, its top-left pixel the one at
// (rect.X, rect.Y) of the picture as shown, so its bottom stored row is
// stored row height - rect.Y - rect.Height of source. The pixels are copied
// as they are; the result has the headers a new image gets and zero padding
// (its own, for its width). source is not changed. Throws
// std::invalid_argument when rect does not fit, std::bad_alloc when the
// buffer cannot be had.
Image CroppedImage(const Image& source, const CropSettings& rect);

// Replaces the image by CroppedImage(image, rect), installed whole; the old
// buffer is released. On an exception the image is unchanged.
void CropImage(Image& image, const CropSettings& rect);
