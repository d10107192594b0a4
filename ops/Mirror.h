// Mirroring of the whole image, in place. A pixel always moves as a whole
// blue-green-red triple in its stored order; padding bytes are neither read
// nor written, and no buffer is allocated. Neither operation shows anything
// or touches a flag.
#pragma once

#include "core/Document.h"

// Left to right: pixel i of every row receives what pixel w - 1 - i held.
// A one-pixel-wide image stays as it is.
void FlipHorizontal(Image& image);

// Top to bottom: buffer row r receives the pixels of buffer row h - 1 - r,
// in their order; each row's padding stays where it is. A one-row image
// stays as it is.
void FlipVertical(Image& image);

namespace reference {

// The plain loops that define the results: floor(w / 2) pixel exchanges per
// row from the two ends inward, and floor(h / 2) row exchanges from the
// bottom and top rows inward, each row exchange pixel by pixel over the
// first 3 * w bytes.
void FlipHorizontal(Image& image);
void FlipVertical(Image& image);

}  // namespace reference
