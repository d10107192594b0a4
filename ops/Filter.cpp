#include "ops/Filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/Simd.h"
#include "ops/FilterKernels128.h"
#include "ops/NeonKernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The largest value that still rounds to a finite float: FLT_MAX plus half
// its unit in the last place rounds (to even) to infinity.
constexpr long double FloatOverflowBound = 0x1.ffffffp127L;

uint8_t ClampToByte(float sum)
{
    if (!(sum >= 0.0f))
        sum = 0.0f;
    if (sum > 255.0f)
        sum = 255.0f;
    return static_cast<uint8_t>(sum);
}

// --- Blur -------------------------------------------------------------------

// Row y of the blur: bytes 0 .. count - 1 of row, each with the byte three
// further on (the right neighbour's same channel) and the two below them in
// next. In place: a result reads only bytes not yet written.
void BlurRowScalar(uint8_t* row, const uint8_t* next, int count)
{
    for (int o = 0; o < count; ++o)
        row[o] = static_cast<uint8_t>((row[o] + row[o + 3] + next[o] + next[o + 3]) >> 2);
}

// A blur pass over the whole image: rows 0 .. height - 2, count bytes each.
using BlurPass = void (*)(uint8_t* bits, int height, int stride, int count);

void BlurScalar(uint8_t* bits, int height, int stride, int count)
{
    for (int y = 0; y < height - 1; ++y) {
        uint8_t* row = bits + static_cast<size_t>(y) * stride;
        BlurRowScalar(row, row + stride, count);
    }
}

#if defined(__aarch64__)
void BlurNeon(uint8_t* bits, int height, int stride, int count)
{
    for (int y = 0; y < height - 1; ++y) {
        uint8_t* row = bits + static_cast<size_t>(y) * stride;
        neon::BlurRow(row, row + stride, count);
    }
}
#endif

#if defined(__x86_64__)
// Thirty-two results at a time, the four-byte sums built from two-byte
// sums: interleaving each byte with its right neighbour's and multiplying the
// pairs by 1 and 1 gives a row's pair sums (in two halves, low and high
// bytes of each 128-bit lane, which the final pack puts back in order). The
// pair sums of each row are made once and kept for the row below it, read
// while that row still holds its old values.
__attribute__((target("avx2"))) inline void PairSumsAvx2(const uint8_t* row, __m256i& low, __m256i& high)
{
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 3));
    low = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), ones);
    high = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), ones);
}

__attribute__((target("avx2"))) void BlurAvx2(uint8_t* bits, int height, int stride, int count)
{
    const int vectorBytes = count / 32 * 32;
    alignas(32) int16_t pairs[3 * MaxImageSide];   // pair sums of the row above the one being written
    for (int o = 0; o < vectorBytes; o += 32) {
        __m256i low, high;
        PairSumsAvx2(bits + o, low, high);
        _mm256_store_si256(reinterpret_cast<__m256i*>(pairs + o), low);
        _mm256_store_si256(reinterpret_cast<__m256i*>(pairs + o + 16), high);
    }
    for (int y = 0; y < height - 1; ++y) {
        uint8_t* row = bits + static_cast<size_t>(y) * stride;
        const uint8_t* next = row + stride;
        // The last few bytes, fewer than 32, one at a time.
        BlurRowScalar(row + vectorBytes, next + vectorBytes, count - vectorBytes);
        for (int o = 0; o < vectorBytes; o += 32) {
            __m256i low, high;
            PairSumsAvx2(next + o, low, high);
            __m256i* kept = reinterpret_cast<__m256i*>(pairs + o);
            const __m256i sumLow = _mm256_add_epi16(_mm256_load_si256(kept), low);
            const __m256i sumHigh = _mm256_add_epi16(_mm256_load_si256(kept + 1), high);
            _mm256_store_si256(kept, low);
            _mm256_store_si256(kept + 1, high);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + o),
                                _mm256_packus_epi16(_mm256_srli_epi16(sumLow, 2), _mm256_srli_epi16(sumHigh, 2)));
        }
    }
}
#endif

// --- Convolution --------------------------------------------------------------

// The window of one output: its N stored rows from the bottom one up (i) and
// in each its N columns from left to right (j); term (i, j) is weighted by
// the coefficient at index j * 7 + i.
float Coefficient(const std::array<float, KernelCells>& coef, int i, int j)
{
    return coef[static_cast<size_t>(j * KernelSide + i)];
}

// A convolution pass: the computed rows and columns of dst from src.
using FilterPass = void (*)(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n,
                            const std::array<float, KernelCells>& coef);

// The reference: the sum of each output byte, term by term, each addition
// rounded once (std::fmaf: the exact product plus the exact sum, rounded).
// Works on the byte run [begin, end) of each computed row; the window of byte
// o starts 3 * half bytes to its left in row y - half.
void FilterScalar(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n,
                  const std::array<float, KernelCells>& coef)
{
    const int half = n / 2;
    const int begin = 3 * half, end = 3 * (width - half);
    for (int y = half; y <= height - 1 - half; ++y) {
        uint8_t* out = dst + static_cast<size_t>(y) * stride;
        for (int o = begin; o < end; ++o) {
            float sum = 0.0f;
            for (int i = 0; i < n; ++i) {
                const uint8_t* window = src + static_cast<size_t>(y - half + i) * stride + (o - 3 * half);
                for (int j = 0; j < n; ++j)
                    sum = std::fmaf(static_cast<float>(window[3 * j]), Coefficient(coef, i, j), sum);
            }
            out[o] = ClampToByte(sum);
        }
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void BytesToFloatsAvx2(const uint8_t* bytes, float* floats, int count)
{
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + k));
        _mm256_storeu_ps(floats + k, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(eight)));
    }
    for (; k < count; ++k)
        floats[k] = static_cast<float>(bytes[k]);
}

// Clamps eight sums (not >= 0 to 0, above 255 to 255) and truncates them.
__attribute__((target("avx2"))) inline __m256i ClampTruncate(__m256 sum)
{
    const __m256 nonNegative = _mm256_cmp_ps(sum, _mm256_setzero_ps(), _CMP_GE_OQ);   // false for NaN
    sum = _mm256_min_ps(_mm256_and_ps(sum, nonNegative), _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(sum);
}

// Four vectors of sums to 32 bytes in order: the packs work within 128-bit
// halves, the permutation puts the four-byte groups back in sequence.
__attribute__((target("avx2"))) inline __m256i PackBytes(__m256 s0, __m256 s1, __m256 s2, __m256 s3)
{
    const __m256i packed = _mm256_packus_epi16(_mm256_packus_epi32(ClampTruncate(s0), ClampTruncate(s1)),
                                               _mm256_packus_epi32(ClampTruncate(s2), ClampTruncate(s3)));
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// The float copies of the source rows, a few at a time in a ring. Each row
// is followed by room for the unused lanes of its last block.
struct FloatRows {
    static constexpr int Slack = 64;
    int Count = 0;              // rows in the ring
    size_t RowFloats = 0;
    std::unique_ptr<float[]> Storage;
    float* Base = nullptr;      // 64-byte aligned

    FloatRows(int count, int rowBytes)
        : Count(count), RowFloats(static_cast<size_t>((rowBytes + Slack + 15) / 16 * 16)),
          Storage(new float[RowFloats * static_cast<size_t>(count) + 16]())
    {
        const auto address = reinterpret_cast<uintptr_t>(Storage.get());
        Base = Storage.get() + ((64 - address % 64) % 64) / sizeof(float);
    }
    float* Row(int y) { return Base + static_cast<size_t>(y % Count) * RowFloats; }
};

// Three neighbouring output rows at once, three vectors of eight neighbouring
// output bytes in each. The three channels share the kernel, so neighbouring
// bytes are independent outputs whatever their channel.
//
// The source rows are walked from the bottom up and each row's columns from
// left to right; a loaded vector is added into every output row of the group
// whose window holds that source row. Each output thus still takes its terms
// in the reference order, each a fused multiply-add rounded once to single
// precision, and one load feeds up to three multiply-adds. The nine
// independent sums keep both multiply-add units busy and, with three
// coefficients and the loaded vector, fit the sixteen registers.
//
// weights[i * 7 + j] is the coefficient of window row i, column j.

struct GroupSums {
    __m256 A0, A1, A2;   // output row y
    __m256 B0, B1, B2;   // output row y + 1
    __m256 C0, C1, C2;   // output row y + 2
};

// Adds source row y - half + r, whose bytes from the block's first output
// on start at source, into the output rows whose window holds it (output row
// d takes it as window row r - d).
template <bool InA, bool InB, bool InC>
__attribute__((target("avx2,fma"), always_inline)) inline void AddSourceRow(GroupSums& s, const float* source,
                                                                           const float* weights, int r, int n)
{
    // Window row r - d of output row d, for the rows that take this one.
    const float* wa = weights + (InA ? r : 0) * KernelSide;
    const float* wb = weights + (InB ? r - 1 : 0) * KernelSide;
    const float* wc = weights + (InC ? r - 2 : 0) * KernelSide;
    for (int j = 0; j < n; ++j) {
        const float* p = source + 3 * j;
        __m256 ka = _mm256_setzero_ps(), kb = _mm256_setzero_ps(), kc = _mm256_setzero_ps();
        if constexpr (InA)
            ka = _mm256_broadcast_ss(wa + j);
        if constexpr (InB)
            kb = _mm256_broadcast_ss(wb + j);
        if constexpr (InC)
            kc = _mm256_broadcast_ss(wc + j);
        __m256 x = _mm256_loadu_ps(p);
        if constexpr (InA)
            s.A0 = _mm256_fmadd_ps(x, ka, s.A0);
        if constexpr (InB)
            s.B0 = _mm256_fmadd_ps(x, kb, s.B0);
        if constexpr (InC)
            s.C0 = _mm256_fmadd_ps(x, kc, s.C0);
        x = _mm256_loadu_ps(p + 8);
        if constexpr (InA)
            s.A1 = _mm256_fmadd_ps(x, ka, s.A1);
        if constexpr (InB)
            s.B1 = _mm256_fmadd_ps(x, kb, s.B1);
        if constexpr (InC)
            s.C1 = _mm256_fmadd_ps(x, kc, s.C1);
        x = _mm256_loadu_ps(p + 16);
        if constexpr (InA)
            s.A2 = _mm256_fmadd_ps(x, ka, s.A2);
        if constexpr (InB)
            s.B2 = _mm256_fmadd_ps(x, kb, s.B2);
        if constexpr (InC)
            s.C2 = _mm256_fmadd_ps(x, kc, s.C2);
    }
}

// Stores the first count (at most 24) of the bytes of three vectors of sums.
__attribute__((target("avx2"))) inline void StoreSums(uint8_t* target, __m256 s0, __m256 s1, __m256 s2, int count)
{
    const __m256i bytes = PackBytes(s0, s1, s2, _mm256_setzero_ps());
    if (count == 24) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target + 16), _mm256_extracti128_si256(bytes, 1));
        return;
    }
    alignas(32) uint8_t block[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(block), bytes);
    std::memcpy(target, block, static_cast<size_t>(count));
}

// Output rows y, y + 1 and y + 2. While it works, the source rows that the
// next call converts are fetched into the cache from ahead (may be null), so
// that their reading overlaps the arithmetic.
__attribute__((target("avx2,fma"))) void FilterGroupAvx2(FloatRows& rows, uint8_t* out, int stride, int y, int begin,
                                                           int end, int n, const float* weights, const uint8_t* ahead,
                                                           int aheadRows)
{
    constexpr int Block = 24;
    const int half = n / 2;
    const float* window[KernelSide + 2];
    for (int r = 0; r < n + 2; ++r)
        window[r] = rows.Row(y - half + r) - 3 * half;
    uint8_t* const outA = out + static_cast<size_t>(y) * stride;
    uint8_t* const outB = outA + stride;
    uint8_t* const outC = outB + stride;
    for (int o = begin; o < end; o += Block) {
        if (ahead)
            for (int k = 0; k < aheadRows; ++k)
                _mm_prefetch(reinterpret_cast<const char*>(ahead + static_cast<size_t>(k) * stride + o), _MM_HINT_T0);
        GroupSums s;
        s.A0 = s.A1 = s.A2 = s.B0 = s.B1 = s.B2 = s.C0 = s.C1 = s.C2 = _mm256_setzero_ps();
        AddSourceRow<true, false, false>(s, window[0] + o, weights, 0, n);
        AddSourceRow<true, true, false>(s, window[1] + o, weights, 1, n);
        for (int r = 2; r < n; ++r)
            AddSourceRow<true, true, true>(s, window[r] + o, weights, r, n);
        AddSourceRow<false, true, true>(s, window[n] + o, weights, n, n);
        AddSourceRow<false, false, true>(s, window[n + 1] + o, weights, n + 1, n);
        const int count = std::min(Block, end - o);
        StoreSums(outA + o, s.A0, s.A1, s.A2, count);
        StoreSums(outB + o, s.B0, s.B1, s.B2, count);
        StoreSums(outC + o, s.C0, s.C1, s.C2, count);
    }
}

// The last group steps back over rows already computed rather than run
// short, which gives the same bytes since every output reads only the
// source; so fewer than three rows to compute (height < n + 2) go to the
// scalar loop.
__attribute__((target("avx2,fma"))) void FilterAvx2(const uint8_t* src, uint8_t* dst, int width, int height,
                                                      int stride, int n, const std::array<float, KernelCells>& coef)
{
    if (height < n + 2) {
        FilterScalar(src, dst, width, height, stride, n, coef);
        return;
    }
    const int half = n / 2;
    const int begin = 3 * half, end = 3 * (width - half);
    const int rowBytes = 3 * width;
    FloatRows rows(n + 2, rowBytes);

    alignas(32) float weights[KernelCells];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            weights[i * KernelSide + j] = Coefficient(coef, i, j);

    const int last = height - 1 - half;   // last computed row
    int converted = 0;                    // source rows turned into floats so far
    for (int y = half; y <= last; y += 3) {
        y = std::min(y, last - 2);
        for (; converted <= y + 2 + half; ++converted)
            BytesToFloatsAvx2(src + static_cast<size_t>(converted) * stride, rows.Row(converted), rowBytes);
        const int aheadRows = std::max(0, std::min(3, height - converted));
        const uint8_t* ahead = aheadRows ? src + static_cast<size_t>(converted) * stride : nullptr;
        FilterGroupAvx2(rows, dst, stride, y, begin, end, n, weights, ahead, aheadRows);
    }
}
#endif

// The bytes of the new buffer that the filter does not compute: the border
// rows whole, and in the other rows the half pixels at each end with the pad.
void CopyBorder(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int half)
{
    const size_t s = static_cast<size_t>(stride);
    const int top = height - half;   // first stored row of the top border
    std::memcpy(dst, src, static_cast<size_t>(half) * s);
    std::memcpy(dst + static_cast<size_t>(top) * s, src + static_cast<size_t>(top) * s, static_cast<size_t>(half) * s);
    const size_t left = static_cast<size_t>(3 * half);
    const size_t rightStart = static_cast<size_t>(3 * (width - half));
    for (int y = half; y < top; ++y) {
        const size_t row = static_cast<size_t>(y) * s;
        std::memcpy(dst + row, src + row, left);
        std::memcpy(dst + row + rightStart, src + row + rightStart, s - rightStart);
    }
}

void Blur(ImageDocument& doc, BlurPass pass)
{
    const int width = doc.Width();
    const int height = doc.Height();
    if (!doc.Bits || width < 2 || height < 2)
        return;
    pass(doc.Bits.get(), height, doc.Stride(), 3 * (width - 1));
}

void Filter(ImageDocument& doc, const FilterKernel& kernel, FilterPass pass)
{
    const int n = kernel.Size;
    if (n != 3 && n != 5 && n != 7)
        throw std::invalid_argument("kernel size must be 3, 5 or 7");
    const int width = doc.Width();
    const int height = doc.Height();
    const int stride = doc.Stride();

    Image result = Image::Allocate(width, height);
    const uint8_t* src = doc.Bits.get();
    uint8_t* dst = result.Bits.get();
    if (width < n || height < n) {
        // No output has its whole window: nothing is computed.
        if (doc.ImageSize > 0)
            std::memcpy(dst, src, static_cast<size_t>(doc.ImageSize));
    } else {
        CopyBorder(src, dst, width, height, stride, n / 2);
        pass(src, dst, width, height, stride, n, kernel.Coef);
    }
    doc.ReplaceImage(std::move(result));
}

}  // namespace

bool RealToCoefficient(long double value, float& coefficient)
{
    if (!(std::fabs(value) < FloatOverflowBound))   // also refuses NaN and infinities
        return false;
    coefficient = static_cast<float>(value);
    return true;
}

void BlurImage(ImageDocument& doc)
{
    Blur(doc, ChoosePath<BlurPass>({
                  {SimdLevel::Scalar, BlurScalar},
#if defined(__x86_64__)
                  {SimdLevel::Avx2, BlurAvx2},
#endif
#if defined(__aarch64__)
                  {SimdLevel::Neon, BlurNeon},
#endif
              }));
}

void ApplyFilter(ImageDocument& doc, const FilterKernel& kernel)
{
    Filter(doc, kernel, ChoosePath<FilterPass>({
                            {SimdLevel::Scalar, FilterScalar},
#if defined(__x86_64__)
                            {SimdLevel::Sse41, FilterSse41},
                            {SimdLevel::Fma3, FilterFma128},
                            {SimdLevel::Avx2, FilterAvx2},
#endif
#if defined(__aarch64__)
                            {SimdLevel::Neon, FilterNeon},
#endif
                        }));
}

namespace reference {

void BlurImage(ImageDocument& doc)
{
    Blur(doc, BlurScalar);
}

void ApplyFilter(ImageDocument& doc, const FilterKernel& kernel)
{
    Filter(doc, kernel, FilterScalar);
}

}  // namespace reference
