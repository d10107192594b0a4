/*
 * Copies one rotated target row's inside span pixel by pixel, stepping the 16.16 fixed-point
 * sample point by Cos16 and Sin16 per column.
 */
#include "ops/RotateMapping.h"

#include <cstddef>

void CopyInsideScalar(const RotateMapping& m, uint8_t* targetRow, int64_t xRow, int64_t yRow, int32_t begin,
                      int32_t end)
{
    // A negative step, cast to unsigned, still adds correctly modulo 2^32 while every point stays
    // inside.
    uint32_t x = static_cast<uint32_t>(xRow + int64_t{begin} * m.Cos16);
    uint32_t y = static_cast<uint32_t>(yRow + int64_t{begin} * m.Sin16);
    const uint32_t cos16 = static_cast<uint32_t>(m.Cos16);
    const uint32_t sin16 = static_cast<uint32_t>(m.Sin16);
    const uint8_t* const source = m.Source;
    const size_t stride = static_cast<size_t>(m.SourceStride);
    uint8_t* target = targetRow + 3 * static_cast<size_t>(begin);
    for (int32_t col = begin; col < end; ++col) {
        // The high 16 bits give the source pixel; x = 0x28000 samples column 2.
        const uint8_t* pixel = source + (y >> 16) * stride + 3 * (x >> 16);
        target[0] = pixel[0];
        target[1] = pixel[1];
        target[2] = pixel[2];
        target += 3;
        x += cos16;
        y += sin16;
    }
}
