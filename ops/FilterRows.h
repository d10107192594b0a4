// The row loop shared by the 128-bit paths of the convolution filter. Each
// translation unit that includes it instantiates FilterRows with its own
// lane type under its own instruction set, so everything here has internal
// linkage and uses nothing of the standard library: no copy compiled for one
// instruction set can be picked by the linker for a caller built for another.
//
// A Lanes type holds Vectors * 4 neighbouring output bytes' sums and
// provides:
//   using Element           the type a source row is converted to;
//   Convert(bytes, out, n)  n bytes to Elements;
//   Weight(float)           a coefficient ready for MulAdd;
//   Zero(), MulAdd(vector index, elements, weight) and Store(out, count).
#pragma once

#include "ops/Filter.h"

#include <cstddef>
#include <cstdint>

namespace {

// Computes stored rows half .. height - 1 - half, bytes 3 * half up to
// 3 * (width - half) of each, from src into dst (both of the given stride).
// weights[i * 7 + j] weights window row i (from the bottom) and column j.
// rows is room for n converted rows of rowElements each, the slack after a
// row's 3 * width elements included.
template <typename Lanes>
void FilterRows(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n, const float* weights,
                typename Lanes::Element* rows, size_t rowElements)
{
    constexpr int Block = 4 * Lanes::Vectors;
    const int half = n / 2;
    const int begin = 3 * half, end = 3 * (width - half);
    typename Lanes::Weight w[KernelCells];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            w[i * KernelSide + j] = Lanes::MakeWeight(weights[i * KernelSide + j]);
    auto row = [&](int y) { return rows + static_cast<size_t>(y % n) * rowElements; };
    for (int y = 0; y < n - 1; ++y)
        Lanes::Convert(src + static_cast<size_t>(y) * stride, row(y), 3 * width);

    for (int y = half; y < height - half; ++y) {
        Lanes::Convert(src + static_cast<size_t>(y + half) * stride, row(y + half), 3 * width);
        uint8_t* out = dst + static_cast<size_t>(y) * stride;
        for (int o = begin; o < end; o += Block) {
            Lanes sums;
            sums.Zero();
            for (int i = 0; i < n; ++i) {
                const typename Lanes::Element* source = row(y - half + i) + (o - 3 * half);
                for (int j = 0; j < n; ++j) {
                    const typename Lanes::Weight k = w[i * KernelSide + j];
                    for (int v = 0; v < Lanes::Vectors; ++v)
                        sums.MulAdd(v, source + 3 * j + 4 * v, k);
                }
            }
            sums.Store(out + o, end - o < Block ? end - o : Block);
        }
    }
}

}  // namespace
