// What a rotation maps: the source and target buffers and the sample point
// of every target pixel, and the plain copy of a row's inside span that the
// fast paths of every processor finish their rows with.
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

// Copies pixels [begin, end) of one target row, whose sample point at column
// 0 is (xRow, yRow), from the source pixel by pixel; every one of them must
// be inside. The vector paths finish their rows with it.
void CopyInsideScalar(const RotateMapping& m, uint8_t* targetRow, int64_t xRow, int64_t yRow, int32_t begin,
                      int32_t end);
