// The filter with SSE4.1 alone, on doubles two at a time: the product of a
// byte and a float coefficient is exact in double.
//
// When every sum is exact in double too, rounding it to float is the fused
// multiply-add's single rounding; SumsExactInDouble tells when that holds.
// For the other kernels the sum is rounded to odd (TwoSum gives its error,
// and an inexact even result moves to its odd neighbour toward the exact
// sum), which then rounds to float exactly as the exact sum does.
#include "ops/filter/Filter128Paths.h"
#include "ops/filter/Filter128PathsDetail.h"

#include <cmath>

#if defined(__x86_64__)

#pragma GCC push_options
#pragma GCC target("sse4.1")

#include "ops/filter/FilterRows.h"
#include "ops/filter/FilterX86Store.h"

namespace {

// Sums as two doubles each, every one a float's value.
template <typename Derived>
struct DoubleLanes {
    using Element = double;
    using Weight = __m128d;
    struct Vector {
        __m128d Low, High;
    };
    static constexpr int Rows = 1;
    static constexpr int Width = 4;   // two pairs of doubles
    static constexpr int Vectors = 5;
    __m128d Sums[2 * Vectors];

    static Weight MakeWeight(float k) { return _mm_set1_pd(k); }
    static void Convert(const uint8_t* bytes, double* out, int count)
    {
        int k = 0;
        for (; k + 2 <= count; k += 2) {
            const int32_t two = bytes[k] | bytes[k + 1] << 8;
            _mm_storeu_pd(out + k, _mm_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(two))));
        }
        for (; k < count; ++k)
            out[k] = bytes[k];
    }
    void Zero()
    {
        for (__m128d& s : Sums)
            s = _mm_setzero_pd();
    }
    static Vector Load(const double* source) { return {_mm_loadu_pd(source), _mm_loadu_pd(source + 2)}; }
    void MulAdd(int v, Vector x, Weight k)
    {
        Sums[2 * v] = _mm_cvtps_pd(_mm_cvtpd_ps(Derived::Sum(_mm_mul_pd(x.Low, k), Sums[2 * v])));
        Sums[2 * v + 1] = _mm_cvtps_pd(_mm_cvtpd_ps(Derived::Sum(_mm_mul_pd(x.High, k), Sums[2 * v + 1])));
    }
    void Store(uint8_t* out, int count) const
    {
        __m128 floats[Vectors];
        for (int v = 0; v < Vectors; ++v)
            floats[v] = _mm_movelh_ps(_mm_cvtpd_ps(Sums[2 * v]), _mm_cvtpd_ps(Sums[2 * v + 1]));
        StoreSums(out, floats, Vectors, count);
    }
};

// For kernels whose sums are all exact in double.
struct ExactLanes : DoubleLanes<ExactLanes> {
    static __m128d Sum(__m128d product, __m128d sum) { return _mm_add_pd(product, sum); }
};

// For the others: the sum rounded to odd.
struct OddLanes : DoubleLanes<OddLanes> {
    static __m128d Sum(__m128d product, __m128d sum)
    {
        const __m128d s = _mm_add_pd(product, sum);
        const __m128d productPart = _mm_sub_pd(s, sum);
        const __m128d error = _mm_add_pd(_mm_sub_pd(product, productPart), _mm_sub_pd(sum, _mm_sub_pd(s, productPart)));
        // Inexact (an error that is not zero; a NaN error comes from an
        // infinite sum, which stays) with an even last bit.
        const __m128i one = _mm_set1_epi64x(1);
        const __m128i bits = _mm_castpd_si128(s);
        const __m128i even = _mm_cmpeq_epi64(_mm_and_si128(bits, one), _mm_setzero_si128());
        const __m128d zero = _mm_setzero_pd();
        const __m128i inexact = _mm_castpd_si128(_mm_or_pd(_mm_cmplt_pd(error, zero), _mm_cmpgt_pd(error, zero)));
        // +1 when the error has the sign of s (away from zero), else -1.
        const __m128i signs = _mm_shuffle_epi32(_mm_srai_epi32(_mm_castpd_si128(_mm_xor_pd(s, error)), 31), 0xF5);
        const __m128i step = _mm_or_si128(signs, one);
        return _mm_castsi128_pd(_mm_add_epi64(bits, _mm_and_si128(_mm_and_si128(even, inexact), step)));
    }
};

template <typename Lanes>
void Run(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n, const float* weights,
         double* rows, size_t rowElements)
{
    FilterRows<Lanes>(src, dst, width, height, stride, n, weights, rows, rowElements);
}

}  // namespace

#pragma GCC pop_options

namespace {

// Whether every sum of the kernel is exact in double. Let u be the smallest
// unit in the last place of the nonzero coefficients and M the sum of their
// magnitudes.
// - Every coefficient is a multiple of u, so is every term (a byte times a
//   coefficient, exact in double), and so is every partial sum rounded to
//   float: a rounded value that differs from the exact one has a unit in the
//   last place above u.
// - A double holds every multiple of u below 2^53 u exactly.
// - The sums stay below that: with s(0) = 0 and s(i) the float rounding of
//   s(i-1) + t(i), |s(i)| <= (|s(i-1)| + |t(i)|)(1 + 2^-24), so the i-th sum
//   the double arithmetic forms, s(i-1) + t(i), is at most
//   255 M (1 + 2^-24)^(i-1) <= 255 M (1 + 2^-24)^48 < 255 M (1 + 49 * 2^-24)
//   in magnitude. The check asks 255 M (1 + 2^-18) < 2^53 u: 2^-18 is
//   64 * 2^-24, which also covers the roundings of the check's own double
//   arithmetic (a sum of 49 terms and two products, each off by at most a
//   part in 2^53 at each step).
// A partial sum that overflows to infinity stays infinite, or turns into a
// NaN, on both paths alike. The bound holds for every kernel with
// coefficients of like magnitudes.
bool SumsExactInDouble(int n, const float* weights)
{
    double magnitudes = 0;
    float unit = INFINITY;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float k = std::fabs(weights[i * KernelSide + j]);
            if (k == 0)
                continue;
            magnitudes += k;
            unit = std::fmin(unit, std::nextafter(k, INFINITY) - k);
        }
    return magnitudes == 0 || 255 * magnitudes * (1 + 0x1p-18) < std::ldexp(static_cast<double>(unit), 53);
}

}  // namespace

void FilterSse41(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n,
                 const std::array<float, KernelCells>& coef)
{
    const filter128::Weights weights = filter128::WindowWeights(n, coef);
    filter128::RowRing<double> rows(n, width);
    if (SumsExactInDouble(n, weights.data()))
        Run<ExactLanes>(src, dst, width, height, stride, n, weights.data(), rows.Storage.get(), rows.RowElements);
    else
        Run<OddLanes>(src, dst, width, height, stride, n, weights.data(), rows.Storage.get(), rows.RowElements);
}

#endif
