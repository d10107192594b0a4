/*
 * Implements the zoom ladder, fit-to-window, the shown length of a side, and the conversion of
 * 24-bit picture rows into 32-bit shown pixels. ReducePicture measures the longest run a shown
 * pixel covers and picks one of two paths. Runs short enough for 16-bit sums and an exact
 * multiplying divide go to ReduceByRows with a row adder chosen by SIMD level; longer runs go to
 * the reference loop. EnlargePart maps every shown row and column through PictureIndex, converting
 * each distinct picture row once and copying repeated rows.
 */
#include "ops/Zoom.h"

#include "core/Simd.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The ladder's steps as fractions, smallest first.
const ZoomFactor& LadderStep(size_t i)
{
    // Sorted ascending: ZoomInStep and ZoomOutStep rely on this order to return the nearest step.
    static const ZoomFactor steps[] = {
        {1, 16}, {1, 12}, {1, 8}, {1, 6}, {1, 4}, {1, 3}, {1, 2}, {2, 3}, {1, 1},
        {3, 2},  {2, 1},  {3, 1}, {4, 1}, {6, 1}, {8, 1}, {12, 1}, {16, 1},
    };
    return steps[i];
}
// Must equal the number of entries in steps, because LadderStep does not check its index.
constexpr size_t LadderSize = 17;

}  // namespace

ZoomFactor MinZoom()
{
    return LadderStep(0);
}

ZoomFactor MaxZoom()
{
    return LadderStep(LadderSize - 1);
}

ZoomFactor ZoomInStep(ZoomFactor zoom)
{
    // Returns the first step strictly greater than zoom: 5/4 gives 3/2, and 16 finds none and
    // comes back unchanged.
    for (size_t i = 0; i < LadderSize; ++i)
        if (LadderStep(i) > zoom)
            return LadderStep(i);
    return zoom;
}

ZoomFactor ZoomOutStep(ZoomFactor zoom)
{
    // Scans from the top step down; the test i-- > 0 visits 16..0 and stops before the unsigned
    // index wraps.
    for (size_t i = LadderSize; i-- > 0;)
        if (LadderStep(i) < zoom)
            return LadderStep(i);
    return zoom;
}

ZoomFactor FitZoom(PixelSize picture, PixelSize area)
{
    // Returning here keeps non-positive sizes out of the ZoomFactor constructor, which needs both
    // parts positive.
    if (picture.Width <= 0 || picture.Height <= 0 || area.Width <= 0 || area.Height <= 0)
        return MinZoom();
    // For example, picture 800 x 600 in area 400 x 400 gives 1/2 by width and 2/3 by height, so
    // 1/2 fits both.
    const ZoomFactor byWidth(area.Width, picture.Width), byHeight(area.Height, picture.Height);
    return std::clamp(std::min(byWidth, byHeight), MinZoom(), MaxZoom());
}

int32_t ShownLength(int32_t length, ZoomFactor zoom)
{
    // Equal to floor(length * num / den + 1/2) in 64 bits: length 5 at 1/2 gives (10 + 2) / 4 = 3.
    const int64_t shown = (2 * int64_t{length} * zoom.Num() + zoom.Den()) / (2 * int64_t{zoom.Den()});
    // Length 7 at 1/16 gives (14 + 16) / 32 = 0, raised to 1.
    return static_cast<int32_t>(std::max<int64_t>(1, shown));
}

PixelRows UprightRows(const Image& image)
{
    const ptrdiff_t stride = image.Stride();
    // Top is the last buffer row and the negated stride walks upward, so row 0 of the picture is
    // the bottom-up buffer's top.
    return {image.Bits.get() + (image.Height() - 1) * stride, -stride, image.Width(), image.Height()};
}

namespace reference {

void ReducePicture(const PixelRows& picture, int32_t shownWidth, int32_t shownHeight, uint32_t* out,
                   ptrdiff_t outStride)
{
    for (int32_t Y = 0; Y < shownHeight; ++Y) {
        // Neighbouring shown rows share a boundary, so every picture row is summed into exactly
        // one shown row.
        const int32_t y0 = ReducedRunStart(Y, picture.Height, shownHeight);
        const int32_t y1 = ReducedRunStart(Y + 1, picture.Height, shownHeight);
        for (int32_t X = 0; X < shownWidth; ++X) {
            const int32_t x0 = ReducedRunStart(X, picture.Width, shownWidth);
            const int32_t x1 = ReducedRunStart(X + 1, picture.Width, shownWidth);
            uint64_t blue = 0, green = 0, red = 0;
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x) {
                    const uint8_t* p = picture.Row(y) + 3 * x;
                    blue += p[0];
                    green += p[1];
                    red += p[2];
                }
            const uint64_t count = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            // Rounds half up: sum 5 over count 2 gives (5 + 1) / 2 = 3.
            const auto average = [count](uint64_t sum) { return static_cast<uint32_t>((sum + count / 2) / count); };
            out[Y * outStride + X] = ShownPixel(average(red), average(green), average(blue));
        }
    }
}

}  // namespace reference

namespace {

// Adds count bytes of row to the 16-bit sums.
using AddRow = void (*)(uint16_t* sums, const uint8_t* row, size_t count);

// Wraps at 16 bits; ReducePicture keeps the rows added below MaxSummedRows, and 257 x 255 = 65535
// is the largest sum that fits.
void AddRowPlain(uint16_t* sums, const uint8_t* row, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        sums[i] = static_cast<uint16_t>(sums[i] + row[i]);
}

#if defined(__x86_64__)

__attribute__((target("avx2"))) void AddRowAvx2(uint16_t* sums, const uint8_t* row, size_t count)
{
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        // Widening the lower and upper 128-bit halves separately keeps the sums in byte order:
        // sums[i..i+15], then sums[i+16..i+31].
        const __m256i low = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes));
        const __m256i high = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1));
        auto* target = reinterpret_cast<__m256i*>(sums + i);
        _mm256_storeu_si256(target, _mm256_add_epi16(_mm256_loadu_si256(target), low));
        _mm256_storeu_si256(target + 1, _mm256_add_epi16(_mm256_loadu_si256(target + 1), high));
    }
    for (; i < count; ++i)
        sums[i] = static_cast<uint16_t>(sums[i] + row[i]);
}

#endif

// The largest run of picture pixels one shown pixel of shownLength covers.
int32_t LongestRun(int32_t length, int32_t shownLength)
{
    int32_t longest = 0;
    for (int32_t shown = 0; shown < shownLength; ++shown)
        longest = std::max(longest, ReducedRunStart(shown + 1, length, shownLength) -
                                        ReducedRunStart(shown, length, shownLength));
    return longest;
}

// Sums whose 16 bits hold this many rows of bytes; and counts below which
// a sum of bytes divides exactly as (sum + count / 2) * ceil(2^32 / count)
// >> 32: the error of the multiplier stays below 1 / count while
// sum + count / 2 < 256 count and 256 count^2 < 2^32.
constexpr int32_t MaxSummedRows = 65535 / 255;
// Below 4096, 256 count^2 stays under 2^32 = 256 x 4096^2.
constexpr int64_t MaxMultipliedCount = 4096;

// Row by row: the rows of a shown row are added into one row of 16-bit sums
// (addRow, the part that vectors speed up), whose runs of columns are then
// summed per channel and divided by a multiplication.
void ReduceByRows(const PixelRows& picture, int32_t shownWidth, int32_t shownHeight, uint32_t* out,
                  ptrdiff_t outStride, AddRow addRow)
{
    const size_t rowBytes = 3 * static_cast<size_t>(picture.Width);
    std::vector<int32_t> columnStart(static_cast<size_t>(shownWidth) + 1);
    for (int32_t X = 0; X <= shownWidth; ++X)
        columnStart[X] = 3 * ReducedRunStart(X, picture.Width, shownWidth);
    std::vector<uint16_t> sums(rowBytes);
    // The divisors of one shown row, for each count of rows a shown row
    // covers (a few, so each is worked out once).
    struct Divisor {
        uint64_t multiplier;
        uint32_t half;
    };
    // Indexed by the number of rows a shown row covers; an empty entry marks a count not yet
    // worked out.
    std::vector<std::vector<Divisor>> divisors;
    for (int32_t Y = 0; Y < shownHeight; ++Y) {
        const int32_t y0 = ReducedRunStart(Y, picture.Height, shownHeight);
        const int32_t y1 = ReducedRunStart(Y + 1, picture.Height, shownHeight);
        std::fill(sums.begin(), sums.end(), uint16_t{0});
        for (int32_t y = y0; y < y1; ++y)
            addRow(sums.data(), picture.Row(y), rowBytes);
        const size_t rows = static_cast<size_t>(y1 - y0);
        if (divisors.size() <= rows)
            divisors.resize(rows + 1);
        std::vector<Divisor>& divisor = divisors[rows];
        if (divisor.empty()) {
            divisor.resize(static_cast<size_t>(shownWidth));
            for (int32_t X = 0; X < shownWidth; ++X) {
                const uint64_t count = rows * uint64_t(columnStart[X + 1] - columnStart[X]) / 3;
                // Multiplier ceil(2^32 / count) and rounding half count / 2. For count 3 the
                // multiplier is 1431655766, and sum 7 gives (7 + 1) * 1431655766 >> 32 = 2, the
                // same as (7 + 1) / 3.
                divisor[X] = {((uint64_t{1} << 32) + count - 1) / count, static_cast<uint32_t>(count / 2)};
            }
        }
        uint32_t* target = out + Y * outStride;
        const uint16_t* s = sums.data();
        for (int32_t X = 0; X < shownWidth; ++X) {
            uint32_t blue = 0, green = 0, red = 0;
            // Steps by 3 through the run's bytes, taking blue, green and red from consecutive
            // sums.
            for (int32_t i = columnStart[X]; i < columnStart[X + 1]; i += 3) {
                blue += s[i];
                green += s[i + 1];
                red += s[i + 2];
            }
            const uint64_t m = divisor[X].multiplier;
            const uint32_t k = divisor[X].half;
            target[X] = ShownPixel(static_cast<uint32_t>((red + k) * m >> 32),
                                   static_cast<uint32_t>((green + k) * m >> 32),
                                   static_cast<uint32_t>((blue + k) * m >> 32));
        }
    }
}

}  // namespace

void ReducePicture(const PixelRows& picture, int32_t shownWidth, int32_t shownHeight, uint32_t* out,
                   ptrdiff_t outStride)
{
    // With any empty size, out is left unwritten.
    if (picture.Width <= 0 || picture.Height <= 0 || shownWidth <= 0 || shownHeight <= 0)
        return;
    const int32_t rows = LongestRun(picture.Height, shownHeight);
    const int32_t columns = LongestRun(picture.Width, shownWidth);
    // Runs far longer than any zoom of the window makes: the plain loop.
    if (rows > MaxSummedRows || int64_t{rows} * columns >= MaxMultipliedCount) {
        reference::ReducePicture(picture, shownWidth, shownHeight, out, outStride);
        return;
    }
    const AddRow addRow = ChoosePath<AddRow>({
        {SimdLevel::Scalar, AddRowPlain},
#if defined(__x86_64__)
        {SimdLevel::Avx2, AddRowAvx2},
#endif
    });
    ReduceByRows(picture, shownWidth, shownHeight, out, outStride, addRow);
}

void EnlargePart(const PixelRows& picture, int32_t shownWidth, int32_t shownHeight, int32_t left, int32_t top,
                 int32_t width, int32_t height, uint32_t* out, ptrdiff_t outStride)
{
    if (width <= 0 || height <= 0)
        return;
    // The picture columns the part shows, from first on, and each shown
    // column's among them.
    const int32_t first = PictureIndex(left, picture.Width, shownWidth);
    // PictureIndex never decreases as shown grows, so every column of the part falls in
    // first..last.
    const int32_t last = PictureIndex(left + width - 1, picture.Width, shownWidth);
    std::vector<int32_t> column(static_cast<size_t>(width));
    for (int32_t i = 0; i < width; ++i)
        column[i] = PictureIndex(left + i, picture.Width, shownWidth) - first;
    // Each picture row the part shows is made 32-bit once, then spread.
    std::vector<uint32_t> row(static_cast<size_t>(last - first + 1));
    // -1 matches no picture row, so the first row of the part is always converted.
    int32_t previous = -1;
    for (int32_t i = 0; i < height; ++i) {
        uint32_t* target = out + i * outStride;
        const int32_t y = PictureIndex(top + i, picture.Height, shownHeight);
        if (y == previous) {
            // A shown row that stands for the same picture row as the one above copies that row;
            // at a whole factor k, k - 1 of every k rows are copies.
            std::memcpy(target, target - outStride, sizeof(uint32_t) * static_cast<size_t>(width));
            continue;
        }
        previous = y;
        const uint8_t* p = picture.Row(y) + 3 * first;
        for (uint32_t& pixel : row) {
            // The picture bytes are blue, green, red; ShownPixel takes red first.
            pixel = ShownPixel(p[2], p[1], p[0]);
            p += 3;
        }
        for (int32_t j = 0; j < width; ++j)
            target[j] = row[column[j]];
    }
}
