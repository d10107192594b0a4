// What the 128-bit filter paths share: the weights in window order, the
// converted rows, and the exact emulation of a fused multiply-add.
#include "ops/Filter128Paths.h"
#include "ops/Filter128PathsDetail.h"

#include <cmath>
#include <cstring>

float FusedMultiplyAddByDoubles(float x, float k, float c)
{
    const double p = static_cast<double>(x) * k;   // 48 bits at most: exact
    const double s = p + c;
    // TwoSum: s + e is exactly p + c, whatever their magnitudes.
    const double pPart = s - c;
    const double e = (p - pPart) + (c - (s - pPart));
    uint64_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    if (e != 0 && std::isfinite(s) && (bits & 1) == 0)
        bits += std::signbit(e) == std::signbit(s) ? 1 : -1;   // the odd neighbour on the side of e
    double odd;
    std::memcpy(&odd, &bits, sizeof odd);
    return static_cast<float>(odd);
}

namespace filter128 {

Weights WindowWeights(int n, const std::array<float, KernelCells>& coef)
{
    // Window row i (bottom up), column j takes grid cell (j, i).
    Weights w{};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            w[static_cast<size_t>(i * KernelSide + j)] = coef[static_cast<size_t>(j * KernelSide + i)];
    return w;
}

}  // namespace filter128
