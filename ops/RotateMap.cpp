#include "ops/RotateMap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/Simd.h"
#include "ops/RotateMapNeon.h"

#if defined(__x86_64__)
#include <immintrin.h>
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

constexpr int32_t TileRows = 16;
constexpr int32_t TileCols = 256;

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
    explicit BackgroundRun(RgbColor colour)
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


// A half turn or none: along a target row Y stays and X moves by exactly one
// pixel a column, so the row is a piece of one source row, reversed for a
// half turn.
void CopyReversedScalar(uint8_t* target, const uint8_t* lastSource, int32_t pixels)
{
    for (int32_t i = 0; i < pixels; ++i, target += 3, lastSource -= 3) {
        target[0] = lastSource[0];
        target[1] = lastSource[1];
        target[2] = lastSource[2];
    }
}

using CopyInside = void (*)(const RotateMapping&, uint8_t*, int64_t, int64_t, int32_t, int32_t);
using CopyReversed = void (*)(uint8_t*, const uint8_t*, int32_t);
// Copies the inside rectangle rows [top, bottom) x columns [left, right) of a
// quarter turn.
using CopyQuarterTurn = void (*)(const RotateMapping&, int32_t, int32_t, int32_t, int32_t);

struct RotationPaths {
    CopyInside Inside;
    CopyReversed Reversed;
    CopyQuarterTurn QuarterTurn;   // or nullptr: the general tiles then
};

#if defined(__x86_64__)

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

// Eight pixels (24 bytes, nothing read beyond them) widened to one pixel a
// 32-bit lane, blue green red 0.
__attribute__((target("avx2"))) inline __m256i LoadEightPixels(const uint8_t* pixels)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 8));
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    const __m256i widen = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,   //
                                           4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return _mm256_shuffle_epi8(both, widen);
}

// The inverse: eight 32-bit lanes stored as 24 bytes, nothing written beyond.
__attribute__((target("avx2"))) inline void StoreEightPixels(uint8_t* target, __m256i lanes)
{
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,   //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lanes, pack), join);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target + 16), _mm256_extracti128_si256(packed, 1));
}

__attribute__((target("avx2"))) void CopyReversedAvx2(uint8_t* target, const uint8_t* lastSource, int32_t pixels)
{
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    for (; pixels >= 8; pixels -= 8, target += 24, lastSource -= 24)
        StoreEightPixels(target, _mm256_permutevar8x32_epi32(LoadEightPixels(lastSource - 21), reverse));
    CopyReversedScalar(target, lastSource, pixels);
}

// out[k] lane j = r[j] lane k.
__attribute__((target("avx2"), always_inline)) inline void Transpose8x8(const __m256i (&r)[8], __m256i (&out)[8])
{
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    out[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    out[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    out[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    out[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    out[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    out[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    out[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    out[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// A quarter turn: along a target row X stays and Y moves by exactly one row a
// column, and from one target row to the next X moves by one pixel, so the
// rectangle is a transpose of a source rectangle, with its order reversed on
// one side. It is done in blocks of 8 x 8 pixels: eight source rows of eight
// pixels are loaded, transposed, and stored as eight target rows.
__attribute__((target("avx2"))) void CopyQuarterTurnAvx2(const RotateMapping& m, int32_t top, int32_t bottom,
                                                         int32_t left, int32_t right)
{
    // The source pixel of target (col, row) is (xFirst + xStep * (row - top),
    // yFirst + yStep * (col - left)).
    const int64_t xStart = int64_t{m.X0} - int64_t{top} * m.Sin16 + int64_t{left} * m.Cos16;
    const int64_t yStart = int64_t{m.Y0} + int64_t{top} * m.Cos16 + int64_t{left} * m.Sin16;
    const int32_t xFirst = static_cast<int32_t>(xStart >> 16);
    const int32_t yFirst = static_cast<int32_t>(yStart >> 16);
    const int32_t xStep = m.Sin16 > 0 ? -1 : 1;
    const int32_t yStep = m.Sin16 > 0 ? 1 : -1;
    const size_t sourceStride = static_cast<size_t>(m.SourceStride);
    const size_t targetStride = static_cast<size_t>(m.TargetStride);
    constexpr int32_t Band = 64;   // target rows and columns walked together

    const int32_t blockBottom = top + (bottom - top) / 8 * 8;
    const int32_t blockRight = left + (right - left) / 8 * 8;
    for (int32_t bandTop = top; bandTop < blockBottom; bandTop += Band) {
        const int32_t bandBottom = std::min(bandTop + Band, blockBottom);
        for (int32_t bandLeft = left; bandLeft < blockRight; bandLeft += Band) {
            const int32_t bandRight = std::min(bandLeft + Band, blockRight);
            for (int32_t row = bandTop; row < bandBottom; row += 8) {
                // The eight target rows read source pixels [xLow, xLow + 8);
                // lane k is target row row + k, or row + 7 - k when X falls.
                const int32_t xLow = xFirst + xStep * (row - top) + (xStep < 0 ? -7 : 0);
                for (int32_t col = bandLeft; col < bandRight; col += 8) {
                    const int32_t y = yFirst + yStep * (col - left);
                    __m256i r[8];
                    for (int j = 0; j < 8; ++j)
                        r[j] = LoadEightPixels(m.Source + static_cast<size_t>(y + yStep * j) * sourceStride +
                                               3 * static_cast<size_t>(xLow));
                    __m256i out[8];
                    Transpose8x8(r, out);
                    for (int k = 0; k < 8; ++k) {
                        const int32_t targetRow = xStep > 0 ? row + k : row + 7 - k;
                        StoreEightPixels(m.Target + static_cast<size_t>(targetRow) * targetStride +
                                             3 * static_cast<size_t>(col),
                                         out[k]);
                    }
                }
            }
        }
    }
    // What the blocks left: the last columns of the block rows, and the last
    // rows.
    for (int32_t row = top; row < bottom; ++row) {
        const int32_t begin = row < blockBottom ? blockRight : left;
        if (begin >= right)
            continue;
        uint8_t* targetRow = m.Target + static_cast<size_t>(row) * targetStride;
        CopyInsideScalar(m, targetRow, int64_t{m.X0} - int64_t{row} * m.Sin16,
                         int64_t{m.Y0} + int64_t{row} * m.Cos16, begin, right);
    }
}

#endif

// The fast mapping of one target: the inside span of every row first, then
// the rows filled by the path that fits the angle.
class FastMapping {
public:
    FastMapping(const RotateMapping& m, const RotationPaths& paths)
        : m_(m), paths_(paths), targetStride_(static_cast<size_t>(m.TargetStride)), background_(m.Background),
          spans_(new Span[static_cast<size_t>(m.TargetHeight)])
    {
        const int64_t limitX = int64_t{m.SourceWidth} << 16;
        const int64_t limitY = int64_t{m.SourceHeight} << 16;
        for (int32_t row = 0; row < m.TargetHeight; ++row) {
            int64_t lo = 0, hi = m.TargetWidth;
            ClipSpan(XRow(row), m.Cos16, limitX, lo, hi);
            ClipSpan(YRow(row), m.Sin16, limitY, lo, hi);
            spans_[static_cast<size_t>(row)] = {static_cast<int32_t>(lo), static_cast<int32_t>(hi)};
        }
    }

    void Run()
    {
        if (m_.Sin16 == 0 && (m_.Cos16 == 65536 || m_.Cos16 == -65536))
            MapStraight();
        else if (paths_.QuarterTurn && m_.Cos16 == 0 && (m_.Sin16 == 65536 || m_.Sin16 == -65536))
            MapQuarterTurn();
        else
            MapTiles();
    }

private:
    int64_t XRow(int32_t row) const { return int64_t{m_.X0} - int64_t{row} * m_.Sin16; }
    int64_t YRow(int32_t row) const { return int64_t{m_.Y0} + int64_t{row} * m_.Cos16; }
    uint8_t* TargetRow(int32_t row) const { return m_.Target + static_cast<size_t>(row) * targetStride_; }
    Span SpanOf(int32_t row) const { return spans_[static_cast<size_t>(row)]; }

    // Fills the pixels of columns [left, right) of a row outside its span.
    void FillOutside(int32_t row, int32_t left, int32_t right) const
    {
        const Span span = SpanOf(row);
        const int32_t begin = std::clamp(span.Begin, left, right);
        const int32_t end = std::clamp(span.End, begin, right);
        background_.Fill(TargetRow(row) + 3 * static_cast<size_t>(left), begin - left);
        background_.Fill(TargetRow(row) + 3 * static_cast<size_t>(end), right - end);
    }

    // No turn or a half turn: each row's span is a piece of one source row.
    void MapStraight() const
    {
        const size_t sourceStride = static_cast<size_t>(m_.SourceStride);
        for (int32_t row = 0; row < m_.TargetHeight; ++row) {
            FillOutside(row, 0, m_.TargetWidth);
            const Span span = SpanOf(row);
            if (span.Begin >= span.End)
                continue;
            const int64_t x = (int64_t{m_.X0} + int64_t{span.Begin} * m_.Cos16) >> 16;
            const int64_t y = YRow(row) >> 16;
            const uint8_t* first = m_.Source + static_cast<size_t>(y) * sourceStride + 3 * static_cast<size_t>(x);
            uint8_t* target = TargetRow(row) + 3 * static_cast<size_t>(span.Begin);
            if (m_.Cos16 > 0)
                std::memcpy(target, first, 3 * static_cast<size_t>(span.End - span.Begin));
            else
                paths_.Reversed(target, first, span.End - span.Begin);
        }
    }

    // X does not depend on the column nor Y on the row, so the inside pixels
    // form one rectangle: the rows whose span is not empty, all with the same
    // span.
    void MapQuarterTurn() const
    {
        int32_t top = -1, bottom = -1;
        for (int32_t row = 0; row < m_.TargetHeight; ++row) {
            FillOutside(row, 0, m_.TargetWidth);
            if (SpanOf(row).Begin < SpanOf(row).End) {
                if (top < 0)
                    top = row;
                bottom = row + 1;
            }
        }
        if (top >= 0)
            paths_.QuarterTurn(m_, top, bottom, SpanOf(top).Begin, SpanOf(top).End);
    }

    // Closer to the horizontal than to the vertical, a target row walks
    // along the source rows and row after row reuses the lines just read, so
    // whole rows are walked; closer to the vertical, tiles.
    void MapTiles() const
    {
        const bool steep = std::abs(int64_t{m_.Sin16}) > std::abs(int64_t{m_.Cos16});
        const int32_t tileRows = steep ? TileRows : 1;
        const int32_t tileCols = steep ? TileCols : m_.TargetWidth;
        for (int32_t top = 0; top < m_.TargetHeight; top += tileRows) {
            const int32_t bottom = std::min(top + tileRows, m_.TargetHeight);
            for (int32_t left = 0; left < m_.TargetWidth; left += tileCols) {
                const int32_t right = std::min(left + tileCols, m_.TargetWidth);
                for (int32_t row = top; row < bottom; ++row) {
                    FillOutside(row, left, right);
                    const Span span = SpanOf(row);
                    const int32_t begin = std::clamp(span.Begin, left, right);
                    const int32_t end = std::clamp(span.End, begin, right);
                    if (begin < end)
                        paths_.Inside(m_, TargetRow(row), XRow(row), YRow(row), begin, end);
                }
            }
        }
    }

    const RotateMapping& m_;
    const RotationPaths& paths_;
    const size_t targetStride_;
    const BackgroundRun background_;
    std::unique_ptr<Span[]> spans_;
};

}  // namespace

void MapRotation(const RotateMapping& mapping)
{
    if (mapping.TargetWidth <= 0 || mapping.TargetHeight <= 0)
        return;
    const RotationPaths paths = ChoosePath<RotationPaths>({
        {SimdLevel::Scalar, {CopyInsideScalar, CopyReversedScalar, nullptr}},
#if defined(__x86_64__)
        {SimdLevel::Avx2, {CopyInsideAvx2, CopyReversedAvx2, CopyQuarterTurnAvx2}},
#endif
#if defined(__aarch64__)
        {SimdLevel::Neon, {neon::CopyInside, neon::CopyReversed, nullptr}},
#endif
    });
    FastMapping(mapping, paths).Run();
}

namespace reference {

void MapRotation(const RotateMapping& mapping)
{
    if (mapping.TargetWidth <= 0 || mapping.TargetHeight <= 0)
        return;
    MapReference(mapping);
}

}  // namespace reference
