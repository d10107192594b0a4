// The vector levels this processor can run, for tests that compare each
// fast path with the plain loop that defines its result.
#pragma once

#include "core/Simd.h"

#include <gtest/gtest.h>

#include <vector>

namespace testsimd {

// Every level the operations can be limited to here, lowest first.
inline std::vector<SimdLevel> Levels()
{
    std::vector<SimdLevel> levels;
    for (int i = 0; i <= static_cast<int>(SimdLevel::Neon); ++i) {
        const SimdLevel level = static_cast<SimdLevel>(i);
        ScopedSimdLimit limit(level);
        if (ActiveSimdLevel() == level)
            levels.push_back(level);
    }
    return levels;
}

// Runs check() at every level, under a trace that names the level: the one
// way a test runs over the vector levels.
template <class Check>
void ForEachLevel(Check&& check)
{
    for (SimdLevel level : Levels()) {
        ScopedSimdLimit limit(level);
        SCOPED_TRACE(SimdLevelName(level));
        check();
    }
}

}  // namespace testsimd
