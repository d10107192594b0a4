// The NEON version of the tone curve's pixel pass, built for arm64 only. It
// gives exactly the bytes of the plain loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__aarch64__)

namespace neon {

// Rewrites count pixels (three bytes each: blue, green, red) through the
// 768-byte table: red entries 0..255, green 256..511, blue 512..767.
void MapToneRun(uint8_t* pixels, size_t count, const std::array<uint8_t, 768>& table);

}  // namespace neon

#endif
