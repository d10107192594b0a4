// The filter on four floats at a time with FMA3's fused multiply-add.
#include "ops/filter/Filter128Paths.h"
#include "ops/filter/Filter128PathsDetail.h"

#if defined(__x86_64__)

#pragma GCC push_options
#pragma GCC target("avx,fma,sse4.1")

#include "ops/filter/FilterRows.h"
#include "ops/filter/FilterX86Store.h"

namespace {

// Lane type for FilterRows: three output rows at a time, each as four vectors of four floats, so a
// block covers 16 neighbouring bytes per row; the 12 sums, the loaded vector and its three weights
// fill 16 registers.
struct Fma128Lanes {
    using Element = float;
    using Weight = __m128;
    using Vector = __m128;
    static constexpr int Rows = 3;
    static constexpr int Width = 4;
    static constexpr int Vectors = 4;
    __m128 Sums[Vectors];

    static Weight MakeWeight(float k) { return _mm_set1_ps(k); }
    static void Convert(const uint8_t* bytes, float* out, int count)
    {
        int k = 0;
        // Whole groups of four bytes go through the vector conversion and the rest one by one, so
        // no byte past count is read; count is 3 * width.
        for (; k + 4 <= count; k += 4) {
            int32_t four;
            // The copy reads four unaligned bytes as one integer; _mm_cvtsi32_si128 puts it in the
            // low lane and _mm_cvtepu8_epi32 widens each byte to a 32-bit integer.
            __builtin_memcpy(&four, bytes + k, sizeof four);
            _mm_storeu_ps(out + k, _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four))));
        }
        for (; k < count; ++k)
            out[k] = static_cast<float>(bytes[k]);
    }
    void Zero()
    {
        for (__m128& s : Sums)
            s = _mm_setzero_ps();
    }
    static Vector Load(const float* source) { return _mm_loadu_ps(source); }
    // The fused multiply-add rounds the product and the sum once, as the plain loop rounds each
    // term.
    void MulAdd(int v, Vector x, Weight k) { Sums[v] = _mm_fmadd_ps(x, k, Sums[v]); }
    void Store(uint8_t* out, int count) const { StoreSums(out, Sums, Vectors, count); }
};

void RunFma128(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n, const float* weights,
               float* rows, size_t rowElements)
{
    FilterRows<Fma128Lanes>(src, dst, width, height, stride, n, weights, rows, rowElements);
}

}  // namespace

#pragma GCC pop_options

void FilterFma128(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n,
                  const std::array<float, KernelCells>& coef)
{
    const filter128::Weights weights = filter128::WindowWeights(n, coef);
    // Holds n + 2 converted rows; FilterRows reuses them as a ring indexed by row modulo n + 2.
    filter128::RowRing<float> rows(n, width);
    RunFma128(src, dst, width, height, stride, n, weights.data(), rows.Storage.get(), rows.RowElements);
}

#endif
