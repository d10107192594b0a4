// The NEON version of the blur's row, built for arm64 only. It gives exactly
// the bytes of the plain loop.
#pragma once

#if defined(__aarch64__)

#include <cstdint>

namespace neon {

// One row of the blur, in place: bytes 0 .. count - 1 of row, each averaged
// with the byte three further on and the two below them in next, rounded
// down. A result reads only bytes not yet written.
void BlurRow(uint8_t* row, const uint8_t* next, int count);

}  // namespace neon

#endif
