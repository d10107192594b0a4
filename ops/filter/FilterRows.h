// The row loop shared by the vector paths of the convolution filter, written
// once for every vector width. Each translation unit that includes it
// instantiates FilterRows with its own lane type under its own instruction
// set, so everything here has internal linkage and uses nothing of the
// standard library: no copy compiled for one instruction set can be picked
// by the linker for a caller built for another.
//
// A Lanes type holds Vectors * Width neighbouring output bytes' sums and
// provides:
//   using Element           the type a source row is converted to;
//   Convert(bytes, out, n)  n bytes to Elements;
//   Weight(float)           a coefficient ready for MulAdd;
//   Rows: how many output rows are computed together, 1 or 3;
//   Width: the elements of one Vector (4 for 128-bit floats, 8 for 256-bit);
//   using Vector, Load(elements) the Vector of Width elements;
//   Zero(), MulAdd(vector index, Vector, weight) and Store(out, count).
#pragma once

#include "ops/filter/FilterKernel.h"

#include <cstddef>
#include <cstdint>

namespace {

// Adds the terms of one source row to the sums of the output rows d whose
// bit is set in Taking (bit d: output row d of the group), each with the
// weights of its window row, w[d].
template <typename Lanes, unsigned Taking>
inline void AddSourceRow(Lanes* sums, const typename Lanes::Element* source, int n,
                         const typename Lanes::Weight* const* w)
{
    for (int j = 0; j < n; ++j) {
        typename Lanes::Weight k[Lanes::Rows];
        for (int d = 0; d < Lanes::Rows; ++d)
            k[d] = w[d][j];
        for (int v = 0; v < Lanes::Vectors; ++v) {
            const typename Lanes::Vector x = Lanes::Load(source + 3 * j + Lanes::Width * v);
            for (int d = 0; d < Lanes::Rows; ++d)
                if (Taking >> d & 1)
                    sums[d].MulAdd(v, x, k[d]);
        }
    }
}

// Source row r of a group of Lanes::Rows output rows: output row d takes it
// as window row r - d when 0 <= r - d < n.
template <typename Lanes, unsigned Taking>
inline void AddGroupRow(Lanes* sums, const typename Lanes::Element* source, int n, int r,
                        const typename Lanes::Weight* weights)
{
    const typename Lanes::Weight* w[Lanes::Rows];
    for (int d = 0; d < Lanes::Rows; ++d)
        w[d] = weights + (Taking >> d & 1 ? r - d : 0) * KernelSide;
    AddSourceRow<Lanes, Taking>(sums, source, n, w);
}

// Computes stored rows half .. height - 1 - half, bytes 3 * half up to
// 3 * (width - half) of each, from src into dst (both of the given stride).
// weights[i * 7 + j] weights window row i (from the bottom) and column j.
// rows is room for n + 2 converted rows of rowElements each, the slack after
// a row's 3 * width elements included.
//
// Lanes::Rows output rows (1 or 3) at a time: the source rows are walked
// from the bottom up and each loaded vector is added into every row of the
// group whose window holds it, so that each output still takes its terms in
// the plain loop's order. With fewer rows left than a group, the last group
// steps back over rows already computed, which gives the same bytes since
// every output reads only the source; with fewer rows than a group in all,
// one row at a time.
template <typename Lanes>
void FilterRows(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n, const float* weights,
                typename Lanes::Element* rows, size_t rowElements)
{
    using Weight = typename Lanes::Weight;
    constexpr int Block = Lanes::Width * Lanes::Vectors;
    constexpr unsigned All = (1u << Lanes::Rows) - 1;
    const int half = n / 2;
    const int begin = 3 * half, end = 3 * (width - half);
    Weight w[KernelCells];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            w[i * KernelSide + j] = Lanes::MakeWeight(weights[i * KernelSide + j]);
    auto row = [&](int y) { return rows + static_cast<size_t>(y % (n + 2)) * rowElements; };
    const int last = height - 1 - half;   // the last computed row
    const int group = last - half + 1 >= Lanes::Rows ? Lanes::Rows : 1;
    int converted = 0;   // source rows converted so far
    for (int y = half; y <= last; y += group) {
        if (y > last - (group - 1))
            y = last - (group - 1);
        for (; converted <= y + (group - 1) + half; ++converted)
            Lanes::Convert(src + static_cast<size_t>(converted) * stride, row(converted), 3 * width);
        uint8_t* out = dst + static_cast<size_t>(y) * stride;
        // Source row r of the group, from the window of output byte 0 on.
        const typename Lanes::Element* window[KernelSide + 2];
        for (int r = 0; r < n + 2; ++r)
            window[r] = row(y - half + r) - 3 * half;
        // While the group is computed, the source rows that the next group
        // converts are fetched into the cache, so that their reading overlaps
        // the arithmetic.
        const int aheadRows = height - converted < group ? height - converted : group;
        const uint8_t* ahead = src + static_cast<size_t>(converted) * stride;
        for (int o = begin; o < end; o += Block) {
            for (int k = 0; k < aheadRows; ++k)
                __builtin_prefetch(ahead + static_cast<ptrdiff_t>(k) * stride + o);
            Lanes sums[Lanes::Rows];
            for (Lanes& s : sums)
                s.Zero();
            auto source = [&](int r) { return window[r] + o; };
            if (group == 1) {
                for (int r = 0; r < n; ++r)
                    AddGroupRow<Lanes, 1>(sums, source(r), n, r, w);
            } else if constexpr (Lanes::Rows == 3) {
                AddGroupRow<Lanes, 1>(sums, source(0), n, 0, w);
                AddGroupRow<Lanes, 3>(sums, source(1), n, 1, w);
                for (int r = 2; r < n; ++r)
                    AddGroupRow<Lanes, All>(sums, source(r), n, r, w);
                AddGroupRow<Lanes, 6>(sums, source(n), n, n, w);
                AddGroupRow<Lanes, 4>(sums, source(n + 1), n, n + 1, w);
            }
            const int count = end - o < Block ? end - o : Block;
            for (int d = 0; d < group; ++d)
                sums[d].Store(out + static_cast<ptrdiff_t>(d) * stride + o, count);
        }
    }
}

}  // namespace
