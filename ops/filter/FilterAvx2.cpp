// The filter on eight floats at a time with AVX2 and FMA3's fused
// multiply-add: three output rows of 24 bytes each at a time, the nine sums
// and the loaded vector with its three weights within the sixteen registers.
#include "ops/filter/Filter128Paths.h"
#include "ops/filter/Filter128PathsDetail.h"

#if defined(__x86_64__)

#pragma GCC push_options
#pragma GCC target("avx2,fma")

#include "ops/filter/FilterRows.h"

#include <immintrin.h>

namespace {

struct Avx2Lanes {
    using Element = float;
    using Weight = __m256;
    using Vector = __m256;
    static constexpr int Rows = 3;
    static constexpr int Width = 8;
    static constexpr int Vectors = 3;
    __m256 Sums[Vectors];

    static Weight MakeWeight(float k) { return _mm256_set1_ps(k); }
    static void Convert(const uint8_t* bytes, float* out, int count)
    {
        int k = 0;
        for (; k + 8 <= count; k += 8) {
            const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + k));
            _mm256_storeu_ps(out + k, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(eight)));
        }
        for (; k < count; ++k)
            out[k] = static_cast<float>(bytes[k]);
    }
    void Zero()
    {
        for (__m256& s : Sums)
            s = _mm256_setzero_ps();
    }
    static Vector Load(const float* source) { return _mm256_loadu_ps(source); }
    void MulAdd(int v, Vector x, Weight k) { Sums[v] = _mm256_fmadd_ps(x, k, Sums[v]); }

    // Sums not >= 0 (NaN included) become 0, those above 255 become 255, and
    // the rest are truncated.
    static __m256i ClampTruncate(__m256 sum)
    {
        const __m256 nonNegative = _mm256_cmp_ps(sum, _mm256_setzero_ps(), _CMP_GE_OQ);
        return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_and_ps(sum, nonNegative), _mm256_set1_ps(255.0f)));
    }
    // The packs work within 128-bit halves; the permutation puts the
    // four-byte groups back in order.
    void Store(uint8_t* out, int count) const
    {
        const __m256i packed =
            _mm256_packus_epi16(_mm256_packus_epi32(ClampTruncate(Sums[0]), ClampTruncate(Sums[1])),
                                _mm256_packus_epi32(ClampTruncate(Sums[2]), _mm256_setzero_si256()));
        const __m256i bytes = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        if (count == Width * Vectors) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
            return;
        }
        alignas(32) uint8_t block[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(block), bytes);
        for (int b = 0; b < count; ++b)
            out[b] = block[b];
    }
};

void RunAvx2(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n, const float* weights,
             float* rows, size_t rowElements)
{
    FilterRows<Avx2Lanes>(src, dst, width, height, stride, n, weights, rows, rowElements);
}

}  // namespace

#pragma GCC pop_options

void FilterAvx2(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n,
                const std::array<float, KernelCells>& coef)
{
    const filter128::Weights weights = filter128::WindowWeights(n, coef);
    filter128::RowRing<float> rows(n, width);
    RunAvx2(src, dst, width, height, stride, n, weights.data(), rows.Storage.get(), rows.RowElements);
}

#endif
