// The vector levels this processor can run, for tests that compare each
// fast path with the plain loop.
#pragma once

#include "core/Simd.h"

#include <string>
#include <vector>

namespace testops {

inline std::vector<SimdLevel> AvailableLevels()
{
    std::vector<SimdLevel> levels = {SimdLevel::None};
    if (CpuSimdLevel() >= SimdLevel::Sse)
        levels.push_back(SimdLevel::Sse);
    if (CpuSimdLevel() >= SimdLevel::Avx2)
        levels.push_back(SimdLevel::Avx2);
    return levels;
}

inline std::string LevelName(SimdLevel level)
{
    switch (level) {
    case SimdLevel::None: return "scalar";
    case SimdLevel::Sse: return "SSE";
    case SimdLevel::Avx2: return "AVX2";
    }
    return "?";
}

}  // namespace testops
