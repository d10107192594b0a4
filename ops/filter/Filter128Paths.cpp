// What the vector filter paths share: the weights in window order.
#include "ops/filter/Filter128Paths.h"
#include "ops/filter/Filter128PathsDetail.h"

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
