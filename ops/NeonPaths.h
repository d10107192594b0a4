// NEON versions of the inner loops of the blur, the tone curve and the
// rotation, built for arm64 only. Each gives exactly the bytes of the plain
// loop it stands for.
#pragma once

#include "ops/RotateMap.h"

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__aarch64__)

namespace neon {

// One row of the blur, in place: bytes 0 .. count - 1 of row, each averaged
// with the byte three further on and the two below them in next, rounded
// down. A result reads only bytes not yet written.
void BlurRow(uint8_t* row, const uint8_t* next, int count);

// Rewrites count pixels (three bytes each: blue, green, red) through the
// 768-byte table: red entries 0..255, green 256..511, blue 512..767.
void MapToneRun(uint8_t* pixels, size_t count, const std::array<uint8_t, 768>& table);

// Target pixels [begin, end) of one row of a rotation, every one inside the
// source: target pixel col samples X = xRow + col * Cos16,
// Y = yRow + col * Sin16 (16.16 fixed point).
void CopyInside(const RotateMapping& m, uint8_t* targetRow, int64_t xRow, int64_t yRow, int32_t begin, int32_t end);

// pixels pixels of a source row in reverse order: the first target pixel is
// the one at lastSource, the next the one before it.
void CopyReversed(uint8_t* target, const uint8_t* lastSource, int32_t pixels);

}  // namespace neon

#endif
