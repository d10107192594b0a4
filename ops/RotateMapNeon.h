// The NEON versions of the rotation's row copies, built for arm64 only. Each
// gives exactly the bytes of the plain loop it stands for.
#pragma once

#include "ops/RotateMapping.h"

#include <cstdint>

#if defined(__aarch64__)

namespace neon {

// Target pixels [begin, end) of one row of a rotation, every one inside the
// source: target pixel col samples X = xRow + col * Cos16,
// Y = yRow + col * Sin16 (16.16 fixed point).
void CopyInside(const RotateMapping& m, uint8_t* targetRow, int64_t xRow, int64_t yRow, int32_t begin, int32_t end);

// pixels pixels of a source row in reverse order: the first target pixel is
// the one at lastSource, the next the one before it.
void CopyReversed(uint8_t* target, const uint8_t* lastSource, int32_t pixels);

}  // namespace neon

#endif
