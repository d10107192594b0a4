// The per-pixel mapping of a rotation, apart from the document, so that the
// plain loop and the fast versions can be run side by side on the same
// buffers.
#pragma once

#include "core/Document.h"

#include <cstdint>

struct RotateMapping {
    const uint8_t* Source = nullptr;
    int32_t SourceWidth = 0;
    int32_t SourceHeight = 0;
    int32_t SourceStride = 0;   // 3 * SourceWidth + padding
    uint8_t* Target = nullptr;
    int32_t TargetWidth = 0;
    int32_t TargetHeight = 0;
    int32_t TargetStride = 0;
    // Sample point of target pixel (0, 0) and the steps, 16.16 fixed point:
    // target pixel (col, row) samples X = X0 + col * Cos16 - row * Sin16,
    // Y = Y0 + col * Sin16 + row * Cos16. No coordinate may leave the signed
    // 32-bit range, which holds for sides up to MaxImageSide.
    int32_t X0 = 0;
    int32_t Y0 = 0;
    int32_t Cos16 = 65536;
    int32_t Sin16 = 0;
    RgbColor Background = 0;
};

// Writes every pixel of the target; its padding bytes are not written. The
// inside span of each target row is found at once and copied without tests,
// in tiles at steep angles for cache locality, and rows of a half turn or
// none are copied whole; from the Avx2 level on, eight pixels a step
// (gathers) and a quarter turn as 8 x 8 block transposes.
void MapRotation(const RotateMapping& mapping);

// Copies pixels [begin, end) of one target row, whose sample point at column
// 0 is (xRow, yRow), from the source pixel by pixel; every one of them must
// be inside. The vector paths finish their rows with it.
void CopyInsideScalar(const RotateMapping& m, uint8_t* targetRow, int64_t xRow, int64_t yRow, int32_t begin,
                      int32_t end);

namespace reference {

// The plain per-pixel loop, which defines the result.
void MapRotation(const RotateMapping& mapping);

}  // namespace reference
