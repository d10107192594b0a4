#include "ops/Invert.h"

#include "core/Simd.h"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace reference {

void InvertColors(Image& doc)
{
    const int32_t width = doc.Width();
    const int32_t height = doc.Height();
    uint8_t* p = doc.Bits.get();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            p[0] = static_cast<uint8_t>(255 - p[0]);
            p[1] = static_cast<uint8_t>(255 - p[1]);
            p[2] = static_cast<uint8_t>(255 - p[2]);
            p += 3;
        }
        p += doc.RowPad;
    }
}

}  // namespace reference

namespace {

// Each routine complements the n bytes at p, all of them pixel bytes, and
// touches no byte outside them.

void InvertSpanScalar(uint8_t* p, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        __builtin_memcpy(&word, p + i, 8);
        word = ~word;
        __builtin_memcpy(p + i, &word, 8);
    }
    for (; i < n; ++i)
        p[i] = static_cast<uint8_t>(~p[i]);
}

#if defined(__x86_64__)

// The last vector of the span is loaded before anything is stored and
// written last: it may overlap bytes the loop has already complemented, and
// then stores the same values there again.

__attribute__((target("sse4.1"))) void InvertSpanSse(uint8_t* p, size_t n)
{
    if (n < 16) {
        InvertSpanScalar(p, n);
        return;
    }
    const __m128i ones = _mm_set1_epi8(-1);
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        const __m128i a = _mm_loadu_si128(q), b = _mm_loadu_si128(q + 1);
        const __m128i c = _mm_loadu_si128(q + 2), d = _mm_loadu_si128(q + 3);
        _mm_storeu_si128(q, _mm_xor_si128(a, ones));
        _mm_storeu_si128(q + 1, _mm_xor_si128(b, ones));
        _mm_storeu_si128(q + 2, _mm_xor_si128(c, ones));
        _mm_storeu_si128(q + 3, _mm_xor_si128(d, ones));
    }
    for (; i + 16 <= n; i += 16) {
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(q, _mm_xor_si128(_mm_loadu_si128(q), ones));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), _mm_xor_si128(last, ones));
}

__attribute__((target("avx2"))) void InvertSpanAvx2(uint8_t* p, size_t n)
{
    if (n < 64) {
        InvertSpanSse(p, n);
        return;
    }
    // The first and the last vector are loaded before anything is stored
    // and written after the aligned middle, over which they may reach.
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

#endif

}  // namespace

void InvertColors(Image& doc)
{
    const int32_t width = doc.Width();
    const int32_t height = doc.Height();
    if (!doc.Bits || width <= 0 || height <= 0)
        return;
    using InvertSpan = void (*)(uint8_t*, size_t);
    doc.ForEachPixelRun(ChoosePath<InvertSpan>({
        {SimdLevel::Scalar, InvertSpanScalar},
#if defined(__x86_64__)
        {SimdLevel::Sse41, InvertSpanSse},
        {SimdLevel::Avx2, InvertSpanAvx2},
#endif
    }));
}
