// The vector levels this processor can run, for tests that compare each
// fast path with the plain loop that defines its result.
#pragma once

#include "core/Simd.h"

#include <gtest/gtest.h>

#include <string>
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

// The level's name as a parameter name:
// INSTANTIATE_TEST_SUITE_P(Levels, Suite, ValuesIn(testsimd::Levels()), testsimd::ParamName).
inline std::string ParamName(const ::testing::TestParamInfo<SimdLevel>& info)
{
    return SimdLevelName(info.param);
}

// Runs check() at every level, under a trace that names the level.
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
