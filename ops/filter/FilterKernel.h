// The coefficients of the convolution filter as the filter dialog shows
// them, apart from the operation, so that its vector paths can take them
// without the operation's header.
#pragma once

#include <array>
#include <cstddef>

// Side of the coefficient array; a kernel of size N uses its top-left
// N x N block.
constexpr int KernelSide = 7;
constexpr int KernelCells = KernelSide * KernelSide;

// A kernel as the filter dialog shows it: Coef[r * 7 + c] is the coefficient
// in grid row r (0 at the top) and column c (0 at the left). Size is 3, 5
// or 7; elements outside the top-left Size x Size block are never read.
struct FilterKernel {
    std::array<float, KernelCells> Coef{};
    int Size = 3;

    float& At(int row, int column) { return Coef[static_cast<size_t>(row * KernelSide + column)]; }
    float At(int row, int column) const { return Coef[static_cast<size_t>(row * KernelSide + column)]; }

    // Equal kernels give equal results; so may kernels that differ only
    // outside the block.
    bool operator==(const FilterKernel&) const = default;
};
