#include "ops/filter/Filter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/Simd.h"
#include "ops/filter/Filter128Paths.h"
#include "ops/filter/BlurNeon.h"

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

void Blur(Image& image, BlurPass pass)
{
    const int width = image.Width();
    const int height = image.Height();
    if (!image.Bits || width < 2 || height < 2)
        return;
    pass(image.Bits.get(), height, image.Stride(), 3 * (width - 1));
}

Image Filtered(const Image& image, const FilterKernel& kernel, FilterPass pass)
{
    const int n = kernel.Size;
    if (n != 3 && n != 5 && n != 7)
        throw std::invalid_argument("kernel size must be 3, 5 or 7");
    const int width = image.Width();
    const int height = image.Height();
    const int stride = image.Stride();

    Image result = Image::Allocate(width, height);
    const uint8_t* src = image.Bits.get();
    uint8_t* dst = result.Bits.get();
    if (width < n || height < n) {
        // No output has its whole window: nothing is computed.
        if (image.ImageSize > 0)
            std::memcpy(dst, src, static_cast<size_t>(image.ImageSize));
    } else {
        CopyBorder(src, dst, width, height, stride, n / 2);
        pass(src, dst, width, height, stride, n, kernel.Coef);
    }
    return result;
}

}  // namespace

bool RealToCoefficient(long double value, float& coefficient)
{
    if (!(std::fabs(value) < FloatOverflowBound))   // also refuses NaN and infinities
        return false;
    coefficient = static_cast<float>(value);
    return true;
}

float FractionToCoefficient(int32_t numerator, int32_t denominator)
{
    return static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
}

void BlurImage(Image& image)
{
    Blur(image, ChoosePath<BlurPass>({
                  {SimdLevel::Scalar, BlurScalar},
#if defined(__x86_64__)
                  {SimdLevel::Avx2, BlurAvx2},
#endif
#if defined(__aarch64__)
                  {SimdLevel::Neon, BlurNeon},
#endif
              }));
}

Image FilteredImage(const Image& source, const FilterKernel& kernel)
{
    return Filtered(source, kernel, ChoosePath<FilterPass>({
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

void ApplyFilter(Image& image, const FilterKernel& kernel)
{
    image.ReplaceImage(FilteredImage(image, kernel));
}

namespace reference {

void BlurImage(Image& image)
{
    Blur(image, BlurScalar);
}

void ApplyFilter(Image& image, const FilterKernel& kernel)
{
    image.ReplaceImage(Filtered(image, kernel, FilterScalar));
}

}  // namespace reference
