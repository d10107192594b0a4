// Colour inversion of the whole image, in place.
#pragma once

#include "core/Document.h"

// Turns the image into its negative: every colour byte of every pixel
// becomes its complement, 255 minus its value. Size, headers and padding
// bytes stay as they are; padding is neither read nor written.
void InvertColors(Image& image);

namespace reference {

// The plain loop that defines the result: row by row in buffer order, pixel
// by pixel, each of the three bytes complemented, the row's padding stepped
// over.
void InvertColors(Image& image);

}  // namespace reference
