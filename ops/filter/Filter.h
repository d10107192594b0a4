// The two neighbourhood operations of the "Фильтры" menu: the fixed 2 x 2
// blur and the convolution with a user-defined 3 x 3, 5 x 5 or 7 x 7
// kernel. Both keep the size of the image and treat the three channels
// alike; neither shows anything nor touches a flag.
#pragma once

#include "core/Document.h"
#include "ops/filter/FilterKernel.h"

#include <cstdint>

// What the convolution command applies: the kernel in force.
using FilterSettings = FilterKernel;

// Rounds a real read from text to a coefficient. Returns false, leaving
// coefficient alone, when the value is not finite or lies beyond the
// single-precision range (it would round to infinity), so that every stored
// coefficient is finite.
bool RealToCoefficient(long double value, float& coefficient);

// The coefficient numerator / denominator (denominator not 0): the quotient
// of the two as doubles, rounded to double, then to single precision. The
// blur presets' 1/9, 1/25 and 1/49 are made so, which a decimal shown in
// the grid (0.02 for 1/49) is not.
float FractionToCoefficient(int32_t numerator, int32_t denominator);

// Averages every pixel with its right neighbour, the pixel above it on
// screen (the next stored row) and the pixel above and to the right, per
// channel: (a + b + c + d) >> 2, rounded down. In place: each result reads
// only bytes that come later in the walk, so the result equals reading from
// a copy. The right-most column and the top row on screen keep their values;
// an image less than 2 pixels wide or high is left as it is. Pad bytes are
// neither read nor written.
void BlurImage(Image& image);

// Convolves the image with kernel (of size N, half = N / 2) into a new
// buffer, reading only the old one.
//
// Which coefficient weights which neighbour: grid cell (r, c) weights the
// source pixel (r - half) columns to the right of the target and (c - half)
// stored rows further on, that is (c - half) rows up on screen. The grid
// thus acts on the image turned a quarter turn counter-clockwise: this is a
// correlation with the transposed grid, not a convolution.
//
// Arithmetic, for each interior pixel and channel: a single-precision sum
// starting at +0 takes the terms byte * coefficient over the window's stored
// rows from the bottom one up and, within a row, its columns from left to
// right; each term is added with one rounding to single precision (the
// product and the sum are exact before it, as a fused multiply-add gives
// them). A sum not >= 0 (negative or not a number) becomes 0, one above 255
// (infinity included) becomes 255, and the byte is the sum truncated.
//
// Border: columns and stored rows closer than half to an edge keep their old
// values, as do the pad bytes; an image narrower or lower than N keeps all
// its pixels. The result is installed whole as a new image of the same size
// with the headers a new image gets, whatever the old ones held; the old
// buffer is released. Throws std::invalid_argument for a size other than 3,
// 5 or 7, std::bad_alloc when the buffer cannot be had (the image is
// then unchanged).
void ApplyFilter(Image& image, const FilterKernel& kernel);
// The same result as a new image; source stays as it is.
Image FilteredImage(const Image& source, const FilterKernel& kernel);

namespace reference {

// The plain scalar loops that define the two results. BlurImage and
// ApplyFilter choose their path by the active vector level; the filter has
// a vector path only where a fused multiply-add gives each term's single
// rounding.
void BlurImage(Image& image);
void ApplyFilter(Image& image, const FilterKernel& kernel);

}  // namespace reference
