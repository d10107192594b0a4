#include "ops/Mirror.h"

#include "core/Simd.h"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

inline void SwapPixels(uint8_t* a, uint8_t* b)
{
    for (int k = 0; k < 3; ++k) {
        const uint8_t t = a[k];
        a[k] = b[k];
        b[k] = t;
    }
}

}  // namespace

namespace reference {

void FlipHorizontal(Image& image)
{
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    const int32_t stride = image.Stride();
    const int32_t pairs = width >> 1;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* left = image.Bits.get() + static_cast<size_t>(y) * stride;
        uint8_t* right = left + 3 * width - 3;
        for (int32_t i = 0; i < pairs; ++i) {
            SwapPixels(left, right);
            left += 3;
            right -= 3;
        }
    }
}

void FlipVertical(Image& image)
{
    const int32_t width = image.Width();
    const int32_t stride = image.Stride();
    const int32_t pairs = image.Height() >> 1;
    uint8_t* lower = image.Bits.get();
    uint8_t* upper = image.Bits.get() + image.ImageSize - stride;
    for (int32_t i = 0; i < pairs; ++i) {
        for (int32_t x = 0; x < width; ++x)
            SwapPixels(lower + 3 * x, upper + 3 * x);
        lower += stride;
        upper -= stride;
    }
}

}  // namespace reference

namespace {

// ---- Left to right -------------------------------------------------------
// FlipRowSse mirrors the width pixels of the row that starts at row.

#if defined(__x86_64__)

// Reversing the order of 16 pixels (48 bytes) held in three registers:
// result byte j comes from source byte 45 - 3 * (j / 3) + j % 3, that is from
// one of at most three source registers. Masks[k][i] picks, for result
// register k, the bytes that come from source register i (-1 elsewhere).
struct ReverseMasks {
    alignas(16) int8_t Bytes[3][3][16];
};

constexpr ReverseMasks MakeReverseMasks()
{
    ReverseMasks masks{};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            for (int b = 0; b < 16; ++b) {
                const int j = 16 * k + b;
                const int from = 45 - 3 * (j / 3) + j % 3;
                masks.Bytes[k][i][b] = static_cast<int8_t>(from / 16 == i ? from % 16 : -1);
            }
    return masks;
}

constexpr ReverseMasks Masks = MakeReverseMasks();

__attribute__((target("ssse3,sse4.1"))) inline __m128i Mask(int k, int i)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(Masks.Bytes[k][i]));
}

// The 16 pixels of s0, s1, s2 in reverse order.
struct Reversed16 {
    __m128i R0, R1, R2;
};

__attribute__((target("ssse3,sse4.1"))) inline Reversed16 Reverse16(__m128i s0, __m128i s1, __m128i s2)
{
    // Result register 0 draws on sources 1 and 2, register 1 on all three,
    // register 2 on sources 0 and 1.
    Reversed16 r;
    r.R0 = _mm_or_si128(_mm_shuffle_epi8(s1, Mask(0, 1)), _mm_shuffle_epi8(s2, Mask(0, 2)));
    r.R1 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(s0, Mask(1, 0)), _mm_shuffle_epi8(s1, Mask(1, 1))),
                        _mm_shuffle_epi8(s2, Mask(1, 2)));
    r.R2 = _mm_or_si128(_mm_shuffle_epi8(s0, Mask(2, 0)), _mm_shuffle_epi8(s1, Mask(2, 1)));
    return r;
}

// Sixteen pixels from each end at a time: the 48 bytes from the left
// position and the 48 bytes that end at the right position are loaded, each
// reversed and stored in the other's place. Then five pixels from each end
// while 32 bytes remain between the ends: a 16-byte window holds five pixels
// and one byte of the part not yet mirrored, which is stored back as it was
// loaded (the windows never overlap). The rest, fewer than eleven pixels, is
// exchanged pixel by pixel.
__attribute__((target("ssse3,sse4.1"))) void FlipRowSse(uint8_t* row, int32_t width)
{
    uint8_t* left = row;                // first pixel not yet mirrored
    uint8_t* right = row + 3 * width;   // just past the last one
    while (right - left >= 96) {
        __m128i* l = reinterpret_cast<__m128i*>(left);
        __m128i* r = reinterpret_cast<__m128i*>(right - 48);
        const Reversed16 toRight = Reverse16(_mm_loadu_si128(l), _mm_loadu_si128(l + 1), _mm_loadu_si128(l + 2));
        const Reversed16 toLeft = Reverse16(_mm_loadu_si128(r), _mm_loadu_si128(r + 1), _mm_loadu_si128(r + 2));
        _mm_storeu_si128(l, toLeft.R0);
        _mm_storeu_si128(l + 1, toLeft.R1);
        _mm_storeu_si128(l + 2, toLeft.R2);
        _mm_storeu_si128(r, toRight.R0);
        _mm_storeu_si128(r + 1, toRight.R1);
        _mm_storeu_si128(r + 2, toRight.R2);
        left += 48;
        right -= 48;
    }
    // The left window: pixels l .. l+4, then byte 0 of pixel l+5. The right
    // window: byte 2 of pixel r-6, then pixels r-5 .. r-1.
    const __m128i fromRight = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -1);
    const __m128i fromLeft = _mm_setr_epi8(-1, 12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2);
    const __m128i lastByte = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
    const __m128i firstByte = _mm_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    while (right - left >= 32) {
        __m128i* l = reinterpret_cast<__m128i*>(left);
        __m128i* r = reinterpret_cast<__m128i*>(right - 16);
        const __m128i a = _mm_loadu_si128(l);
        const __m128i b = _mm_loadu_si128(r);
        _mm_storeu_si128(l, _mm_or_si128(_mm_shuffle_epi8(b, fromRight), _mm_and_si128(a, lastByte)));
        _mm_storeu_si128(r, _mm_or_si128(_mm_shuffle_epi8(a, fromLeft), _mm_and_si128(b, firstByte)));
        left += 15;
        right -= 15;
    }
    for (right -= 3; left < right; left += 3, right -= 3)
        SwapPixels(left, right);
}

#endif

// ---- Top to bottom ------------------------------------------------------

#if defined(__x86_64__)

// Exchanges the n bytes at a with the n bytes at b; the spans do not overlap
// and hold pixel bytes only. The last vector of each span is loaded before
// anything is stored and written last: where it overlaps bytes the loop has
// already exchanged, it stores the same values again.
__attribute__((target("avx2"))) void SwapSpansAvx2(uint8_t* a, uint8_t* b, size_t n)
{
    if (n < 32) {
        for (size_t i = 0; i < n; ++i) {
            const uint8_t t = a[i];
            a[i] = b[i];
            b[i] = t;
        }
        return;
    }
    const __m256i lastA = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + n - 32));
    const __m256i lastB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + n - 32));
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        __m256i* p = reinterpret_cast<__m256i*>(a + i);
        __m256i* q = reinterpret_cast<__m256i*>(b + i);
        const __m256i x0 = _mm256_loadu_si256(p), x1 = _mm256_loadu_si256(p + 1);
        const __m256i x2 = _mm256_loadu_si256(p + 2), x3 = _mm256_loadu_si256(p + 3);
        const __m256i y0 = _mm256_loadu_si256(q), y1 = _mm256_loadu_si256(q + 1);
        const __m256i y2 = _mm256_loadu_si256(q + 2), y3 = _mm256_loadu_si256(q + 3);
        _mm256_storeu_si256(p, y0);
        _mm256_storeu_si256(p + 1, y1);
        _mm256_storeu_si256(p + 2, y2);
        _mm256_storeu_si256(p + 3, y3);
        _mm256_storeu_si256(q, x0);
        _mm256_storeu_si256(q + 1, x1);
        _mm256_storeu_si256(q + 2, x2);
        _mm256_storeu_si256(q + 3, x3);
    }
    for (; i + 32 <= n; i += 32) {
        __m256i* p = reinterpret_cast<__m256i*>(a + i);
        __m256i* q = reinterpret_cast<__m256i*>(b + i);
        const __m256i x = _mm256_loadu_si256(p), y = _mm256_loadu_si256(q);
        _mm256_storeu_si256(p, y);
        _mm256_storeu_si256(q, x);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + n - 32), lastB);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + n - 32), lastA);
}

// The whole image, a path each.

__attribute__((target("ssse3,sse4.1"))) void FlipHorizontalSse(Image& image)
{
    const size_t stride = static_cast<size_t>(image.Stride());
    for (int32_t y = 0; y < image.Height(); ++y)
        FlipRowSse(image.Bits.get() + static_cast<size_t>(y) * stride, image.Width());
}

__attribute__((target("avx2"))) void FlipVerticalAvx2(Image& image)
{
    const size_t stride = static_cast<size_t>(image.Stride());
    const size_t rowBytes = static_cast<size_t>(3 * image.Width());
    uint8_t* lower = image.Bits.get();
    uint8_t* upper = image.Bits.get() + static_cast<size_t>(image.Height() - 1) * stride;
    for (int32_t i = image.Height() >> 1; i > 0; --i) {
        SwapSpansAvx2(lower, upper, rowBytes);
        lower += stride;
        upper -= stride;
    }
}

#endif

using Flip = void (*)(Image&);

}  // namespace

// Where no vector path pays for itself, the plain loops run: what the
// compiler makes of them with the baseline vectors (SSE2, NEON) is as fast as
// any 128-bit exchange written by hand.

void FlipHorizontal(Image& image)
{
    if (!image.Bits || image.Width() < 2 || image.Height() <= 0)
        return;
    ChoosePath<Flip>({
        {SimdLevel::Scalar, reference::FlipHorizontal},
#if defined(__x86_64__)
        {SimdLevel::Sse41, FlipHorizontalSse},
#endif
    })(image);
}

void FlipVertical(Image& image)
{
    if (!image.Bits || image.Width() <= 0 || image.Height() < 2)
        return;
    ChoosePath<Flip>({
        {SimdLevel::Scalar, reference::FlipVertical},
#if defined(__x86_64__)
        {SimdLevel::Avx2, FlipVerticalAvx2},
#endif
    })(image);
}
