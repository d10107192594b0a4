#include "ops/Invert.h"

#include "core/Simd.h"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace reference {

void InvertColors(Image& image)
{
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    uint8_t* p = image.Bits.get();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            p[0] = static_cast<uint8_t>(255 - p[0]);
            p[1] = static_cast<uint8_t>(255 - p[1]);
            p[2] = static_cast<uint8_t>(255 - p[2]);
            p += 3;
        }
        p += image.RowPad;
    }
}

}  // namespace reference

#if defined(__x86_64__)

namespace {

// Complements the n bytes at p, all of them pixel bytes, touching no byte
// outside them. The first and the last vector are loaded before anything is
// stored and written after the aligned middle, over which they may reach.
__attribute__((target("avx2"))) void InvertSpanAvx2(uint8_t* p, size_t n)
{
    if (n < 64) {
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>(~p[i]);
        return;
    }
    const __m256i ones = _mm256_set1_epi8(-1);
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n - 32));
    size_t i = (32 - reinterpret_cast<uintptr_t>(p) % 32) % 32;
    for (; i + 128 <= n; i += 128) {
        __m256i* q = reinterpret_cast<__m256i*>(p + i);
        const __m256i a = _mm256_load_si256(q), b = _mm256_load_si256(q + 1);
        const __m256i c = _mm256_load_si256(q + 2), d = _mm256_load_si256(q + 3);
        _mm256_store_si256(q, _mm256_xor_si256(a, ones));
        _mm256_store_si256(q + 1, _mm256_xor_si256(b, ones));
        _mm256_store_si256(q + 2, _mm256_xor_si256(c, ones));
        _mm256_store_si256(q + 3, _mm256_xor_si256(d, ones));
    }
    for (; i + 32 <= n; i += 32) {
        __m256i* q = reinterpret_cast<__m256i*>(p + i);
        _mm256_store_si256(q, _mm256_xor_si256(_mm256_load_si256(q), ones));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_xor_si256(first, ones));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 32), _mm256_xor_si256(last, ones));
}

void InvertColorsAvx2(Image& image)
{
    image.ForEachPixelRun(InvertSpanAvx2);
}

}  // namespace

#endif

// The plain loop is the portable path: what the compiler makes of it with
// the baseline vectors (SSE2, NEON) is as fast as any 128-bit code written
// by hand.
void InvertColors(Image& image)
{
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    if (!image.Bits || width <= 0 || height <= 0)
        return;
    using Invert = void (*)(Image&);
    ChoosePath<Invert>({
        {SimdLevel::Scalar, reference::InvertColors},
#if defined(__x86_64__)
        {SimdLevel::Avx2, InvertColorsAvx2},
#endif
    })(image);
}
