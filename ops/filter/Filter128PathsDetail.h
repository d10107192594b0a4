// Pieces shared by the translation units of the 128-bit filter paths.
#pragma once

#include "ops/filter/FilterKernel.h"

#include <array>
#include <cstddef>
#include <memory>

namespace filter128 {

using Weights = std::array<float, KernelCells>;

// weights[i * 7 + j]: the coefficient of window row i (from the bottom) and
// column j.
Weights WindowWeights(int n, const std::array<float, KernelCells>& coef);

// Room for n + 2 converted source rows, each with slack after its 3 * width
// elements for the unused lanes of its last block.
template <typename Element>
struct RowRing {
    static constexpr size_t Slack = 64;
    size_t RowElements;
    std::unique_ptr<Element[]> Storage;

    RowRing(int n, int width)
        : RowElements(static_cast<size_t>(3 * width) + Slack),
          Storage(new Element[RowElements * static_cast<size_t>(n + 2)]())
    {
    }
};

}  // namespace filter128
