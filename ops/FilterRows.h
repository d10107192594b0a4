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
//   PairRows: whether two output rows are computed together;
//   using Vector, Load(elements) the Vector of four elements;
//   Zero(), MulAdd(vector index, Vector, weight) and Store(out, count).
#pragma once

#include "ops/Filter.h"

#include <cstddef>
#include <cstdint>

namespace {

// Adds the terms of one source row to the sums of up to two output rows:
// to a with the weights of window row wa, to b with those of wb.
template <typename Lanes, bool InA, bool InB>
inline void AddSourceRow(Lanes& a, Lanes& b, const typename Lanes::Element* source, int n,
                         const typename Lanes::Weight* wa, const typename Lanes::Weight* wb)
{
    for (int j = 0; j < n; ++j)
        for (int v = 0; v < Lanes::Vectors; ++v) {
            const typename Lanes::Vector x = Lanes::Load(source + 3 * j + 4 * v);
            if constexpr (InA)
                a.MulAdd(v, x, wa[j]);
            if constexpr (InB)
                b.MulAdd(v, x, wb[j]);
        }
}

// Computes stored rows half .. height - 1 - half, bytes 3 * half up to
// 3 * (width - half) of each, from src into dst (both of the given stride).
// weights[i * 7 + j] weights window row i (from the bottom) and column j.
// rows is room for n + 1 converted rows of rowElements each, the slack after
// a row's 3 * width elements included.
//
// Two output rows at a time: the source rows are walked from the bottom up
// and each loaded vector is added into both rows whose window holds it, so
// that each output still takes its terms in the plain loop's order.
template <typename Lanes>
void FilterRows(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n, const float* weights,
                typename Lanes::Element* rows, size_t rowElements)
{
    using Weight = typename Lanes::Weight;
    constexpr int Block = 4 * Lanes::Vectors;
    const int half = n / 2;
    const int begin = 3 * half, end = 3 * (width - half);
    Weight w[KernelCells];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            w[i * KernelSide + j] = Lanes::MakeWeight(weights[i * KernelSide + j]);
    auto row = [&](int y) { return rows + static_cast<size_t>(y % (n + 1)) * rowElements; };
    int converted = 0;   // source rows converted so far
    for (int y = half; y < height - half; y += Lanes::PairRows ? 2 : 1) {
        const bool pair = Lanes::PairRows && y + 1 < height - half;
        for (; converted <= y + half + (pair ? 1 : 0); ++converted)
            Lanes::Convert(src + static_cast<size_t>(converted) * stride, row(converted), 3 * width);
        uint8_t* out = dst + static_cast<size_t>(y) * stride;
        for (int o = begin; o < end; o += Block) {
            Lanes a, b;
            a.Zero();
            b.Zero();
            auto source = [&](int r) { return row(y - half + r) + (o - 3 * half); };
            if (pair) {
                AddSourceRow<Lanes, true, false>(a, b, source(0), n, w, nullptr);
                for (int r = 1; r < n; ++r)
                    AddSourceRow<Lanes, true, true>(a, b, source(r), n, w + r * KernelSide, w + (r - 1) * KernelSide);
                AddSourceRow<Lanes, false, true>(a, b, source(n), n, nullptr, w + (n - 1) * KernelSide);
            } else {
                for (int r = 0; r < n; ++r)
                    AddSourceRow<Lanes, true, false>(a, b, source(r), n, w + r * KernelSide, nullptr);
            }
            const int count = end - o < Block ? end - o : Block;
            a.Store(out + o, count);
            if (pair)
                b.Store(out + stride + o, count);
        }
    }
}

}  // namespace
