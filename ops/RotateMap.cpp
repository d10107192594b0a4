#include "ops/RotateMap.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BMPEDIT_ROTATE_X86 1
#endif

namespace {

// ---------------------------------------------------------------------------
// The plain loop: every target pixel steps through the source and is tested
// on its own.

void MapReference(const RotateMapping& m)
{
    const uint32_t width = static_cast<uint32_t>(m.SourceWidth);
    const uint32_t height = static_cast<uint32_t>(m.SourceHeight);
    const uint32_t cos16 = static_cast<uint32_t>(m.Cos16);
    const uint32_t sin16 = static_cast<uint32_t>(m.Sin16);
    // Unsigned so that the steps wrap instead of overflowing; within the
    // size limits no coordinate wraps, and the unsigned test puts every
    // negative coordinate outside.
    uint32_t xRow = static_cast<uint32_t>(m.X0);
    uint32_t yRow = static_cast<uint32_t>(m.Y0);
    for (int32_t row = 0; row < m.TargetHeight; ++row) {
        uint8_t* target = m.Target + static_cast<size_t>(row) * static_cast<size_t>(m.TargetStride);
        uint32_t x = xRow;
        uint32_t y = yRow;
        for (int32_t col = 0; col < m.TargetWidth; ++col) {
            if ((x >> 16) < width && (y >> 16) < height) {
                const uint8_t* source =
                    m.Source + static_cast<size_t>(y >> 16) * static_cast<size_t>(m.SourceStride) + 3 * (x >> 16);
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
            } else {
                StoreColor(target, m.Background);
            }
            target += 3;
            x += cos16;
            y += sin16;
        }
        xRow -= sin16;
        yRow += cos16;
    }
}

// ---------------------------------------------------------------------------
// The fast versions. Along a target row both coordinates are linear in the
// column, so the columns whose sample point lies inside the source form one
// span; it is found exactly in integers, the pixels outside it are filled
// with the background, and the pixels inside are copied without a test. The
// target is walked in tiles so that the source lines a tile reads stay in
// the cache whatever the angle.

constexpr int32_t TileRows = 32;
constexpr int32_t TileCols = 128;

int64_t FloorDiv(int64_t n, int64_t d)   // d > 0
{
    const int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

int64_t CeilDiv(int64_t n, int64_t d)   // d > 0
{
    const int64_t q = n / d;
    return (n % d != 0 && n > 0) ? q + 1 : q;
}

// Narrows [lo, hi) to the columns c with 0 <= start + c * step < limit.
void ClipSpan(int64_t start, int64_t step, int64_t limit, int64_t& lo, int64_t& hi)
{
    if (step == 0) {
        if (start < 0 || start >= limit)
            hi = lo;
        return;
    }
    int64_t first, end;
    if (step > 0) {
        first = CeilDiv(-start, step);
        end = FloorDiv(limit - 1 - start, step) + 1;
    } else {
        first = CeilDiv(start - limit + 1, -step);
        end = FloorDiv(start, -step) + 1;
    }
    lo = std::max(lo, first);
    hi = std::min(hi, end);
    if (hi < lo)
        hi = lo;
}

struct Span {
    int32_t Begin, End;   // inside columns [Begin, End) of a row
};

// The background pixel repeated, to fill spans 16 pixels (48 bytes) a copy.
struct BackgroundRun {
    uint8_t Bytes[48];
    explicit BackgroundRun(TColor colour)
    {
        for (int i = 0; i < 16; ++i)
            StoreColor(Bytes + 3 * i, colour);
    }
    void Fill(uint8_t* target, int32_t pixels) const
    {
        for (; pixels >= 16; pixels -= 16, target += 48)
            std::memcpy(target, Bytes, 48);
        std::memcpy(target, Bytes, static_cast<size_t>(3 * pixels));
    }
};

// Copies pixels [begin, end) of one target row from the source; every one of
// them is inside.
void CopyInsideScalar(const RotateMapping& m, uint8_t* targetRow, int64_t xRow, int64_t yRow, int32_t begin,
                      int32_t end)
{
    uint32_t x = static_cast<uint32_t>(xRow + int64_t{begin} * m.Cos16);
    uint32_t y = static_cast<uint32_t>(yRow + int64_t{begin} * m.Sin16);
    const uint32_t cos16 = static_cast<uint32_t>(m.Cos16);
    const uint32_t sin16 = static_cast<uint32_t>(m.Sin16);
    const size_t stride = static_cast<size_t>(m.SourceStride);
    uint8_t* target = targetRow + 3 * static_cast<size_t>(begin);
    for (int32_t col = begin; col < end; ++col) {
        const uint8_t* source = m.Source + (y >> 16) * stride + 3 * (x >> 16);
        target[0] = source[0];
        target[1] = source[1];
        target[2] = source[2];
        target += 3;
        x += cos16;
        y += sin16;
    }
}

using CopyInside = void (*)(const RotateMapping&, uint8_t*, int64_t, int64_t, int32_t, int32_t);

#ifdef BMPEDIT_ROTATE_X86

// Eight pixels a step: their source offsets in one vector, a gather of four
// bytes at each (the fourth is dropped), and 24 bytes stored. The fourth byte
// is padding or the next pixel, except at the last pixel of a source without
// row padding, where it would lie past the buffer: a step that reaches that
// pixel is done one pixel at a time.
__attribute__((target("avx2"))) void CopyInsideAvx2(const RotateMapping& m, uint8_t* targetRow, int64_t xRow,
                                                    int64_t yRow, int32_t begin, int32_t end)
{
    uint8_t* target = targetRow + 3 * static_cast<size_t>(begin);
    int32_t col = begin;
    if (end - begin >= 8) {
        const int32_t x = static_cast<int32_t>(xRow + int64_t{begin} * m.Cos16);
        const int32_t y = static_cast<int32_t>(yRow + int64_t{begin} * m.Sin16);
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(m.Cos16)));
        __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(y), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(m.Sin16)));
        const __m256i stepX = _mm256_set1_epi32(m.Cos16 * 8);
        const __m256i stepY = _mm256_set1_epi32(m.Sin16 * 8);
        const __m256i stride = _mm256_set1_epi32(m.SourceStride);
        const __m256i limit = _mm256_set1_epi32(m.SourceStride * m.SourceHeight - 4);
        const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,   //
                                              0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
        const int* source = reinterpret_cast<const int*>(m.Source);
        for (; col + 8 <= end; col += 8) {
            const __m256i xi = _mm256_srli_epi32(vx, 16);
            const __m256i yi = _mm256_srli_epi32(vy, 16);
            const __m256i offset =
                _mm256_add_epi32(_mm256_mullo_epi32(yi, stride), _mm256_add_epi32(xi, _mm256_add_epi32(xi, xi)));
            if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(offset, limit)) != 0)
                break;
            const __m256i pixels = _mm256_i32gather_epi32(source, offset, 1);
            const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(pixels, pack), join);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm256_castsi256_si128(packed));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(target + 16), _mm256_extracti128_si256(packed, 1));
            target += 24;
            vx = _mm256_add_epi32(vx, stepX);
            vy = _mm256_add_epi32(vy, stepY);
        }
    }
    if (col < end)
        CopyInsideScalar(m, targetRow, xRow, yRow, col, end);
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

void MapTiled(const RotateMapping& m, CopyInside copyInside)
{
    const int64_t limitX = int64_t{m.SourceWidth} << 16;
    const int64_t limitY = int64_t{m.SourceHeight} << 16;
    const BackgroundRun background(m.Background);
    std::unique_ptr<Span[]> spans(new Span[static_cast<size_t>(m.TargetHeight)]);
    for (int32_t row = 0; row < m.TargetHeight; ++row) {
        const int64_t xRow = int64_t{m.X0} - int64_t{row} * m.Sin16;
        const int64_t yRow = int64_t{m.Y0} + int64_t{row} * m.Cos16;
        int64_t lo = 0, hi = m.TargetWidth;
        ClipSpan(xRow, m.Cos16, limitX, lo, hi);
        ClipSpan(yRow, m.Sin16, limitY, lo, hi);
        spans[static_cast<size_t>(row)] = {static_cast<int32_t>(lo), static_cast<int32_t>(hi)};
    }
    for (int32_t top = 0; top < m.TargetHeight; top += TileRows) {
        const int32_t bottom = std::min(top + TileRows, m.TargetHeight);
        for (int32_t left = 0; left < m.TargetWidth; left += TileCols) {
            const int32_t right = std::min(left + TileCols, m.TargetWidth);
            for (int32_t row = top; row < bottom; ++row) {
                uint8_t* targetRow = m.Target + static_cast<size_t>(row) * static_cast<size_t>(m.TargetStride);
                const Span span = spans[static_cast<size_t>(row)];
                const int32_t begin = std::clamp(span.Begin, left, right);
                const int32_t end = std::clamp(span.End, begin, right);
                background.Fill(targetRow + 3 * static_cast<size_t>(left), begin - left);
                if (begin < end) {
                    const int64_t xRow = int64_t{m.X0} - int64_t{row} * m.Sin16;
                    const int64_t yRow = int64_t{m.Y0} + int64_t{row} * m.Cos16;
                    copyInside(m, targetRow, xRow, yRow, begin, end);
                }
                background.Fill(targetRow + 3 * static_cast<size_t>(end), right - end);
            }
        }
    }
}

}  // namespace

bool RotateKernelAvailable(RotateKernel kernel)
{
    switch (kernel) {
    case RotateKernel::Reference:
    case RotateKernel::Tiled:
        return true;
    case RotateKernel::Avx2:
#ifdef BMPEDIT_ROTATE_X86
        return HasAvx2();
#else
        return false;
#endif
    }
    return false;
}

RotateKernel BestRotateKernel()
{
    return RotateKernelAvailable(RotateKernel::Avx2) ? RotateKernel::Avx2 : RotateKernel::Tiled;
}

void MapRotation(const RotateMapping& mapping, RotateKernel kernel)
{
    if (mapping.TargetWidth <= 0 || mapping.TargetHeight <= 0)
        return;
    switch (kernel) {
    case RotateKernel::Reference:
        MapReference(mapping);
        return;
    case RotateKernel::Tiled:
        MapTiled(mapping, CopyInsideScalar);
        return;
    case RotateKernel::Avx2:
#ifdef BMPEDIT_ROTATE_X86
        if (HasAvx2()) {
            MapTiled(mapping, CopyInsideAvx2);
            return;
        }
#endif
        MapTiled(mapping, CopyInsideScalar);
        return;
    }
}
