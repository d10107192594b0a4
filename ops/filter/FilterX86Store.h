// Clamping, truncating and storing sums on x86-64 128-bit vectors, for the
// translation units of the 128-bit filter paths (each under its own target).
#pragma once

#include <cstdint>
#include <immintrin.h>

namespace {

// Sums not >= 0 (NaN included) become 0, those above 255 become 255, and
// the rest are truncated.
inline __m128i ClampTruncate(__m128 sum)
{
    const __m128 nonNegative = _mm_cmpge_ps(sum, _mm_setzero_ps());
    return _mm_cvttps_epi32(_mm_min_ps(_mm_and_ps(sum, nonNegative), _mm_set1_ps(255.0f)));
}

// The first count bytes (at most 4 * vectors, vectors at most 8) of the
// clamped sums.
inline void StoreSums(uint8_t* out, const __m128* sums, int vectors, int count)
{
    __m128i lanes[8];
    for (int v = 0; v < 8; ++v)
        lanes[v] = v < vectors ? ClampTruncate(sums[v]) : _mm_setzero_si128();
    alignas(16) uint8_t bytes[32];
    for (int v = 0; v < vectors; v += 4) {
        const __m128i low = _mm_packus_epi32(lanes[v], lanes[v + 1]);
        const __m128i high = _mm_packus_epi32(lanes[v + 2], lanes[v + 3]);
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 4 * v), _mm_packus_epi16(low, high));
    }
    for (int b = 0; b < count; ++b)
        out[b] = bytes[b];
}

}  // namespace
