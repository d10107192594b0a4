#include "core/Simd.h"
#include "support/SimdLevels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// Limits nest, a limit above the processor gives the processor's level, and
// the end of a scope restores the limit before it.
TEST(SimdLevel, LimitsNestAndNeverExceedTheProcessor)
{
    const SimdLevel cpu = CpuSimdLevel();
    EXPECT_EQ(ActiveSimdLevel(), cpu);
    {
        const ScopedSimdLimit outer(SimdLevel::Scalar);
        EXPECT_EQ(ActiveSimdLevel(), SimdLevel::Scalar);
        {
#if defined(__x86_64__)
            const ScopedSimdLimit inner(SimdLevel::Avx512Vbmi);
#else
            const ScopedSimdLimit inner(SimdLevel::Neon);
#endif
            EXPECT_EQ(ActiveSimdLevel(), cpu);
        }
        EXPECT_EQ(ActiveSimdLevel(), SimdLevel::Scalar);
    }
    EXPECT_EQ(ActiveSimdLevel(), cpu);
}

// A level of another architecture has no path here: the portable code runs.
TEST(SimdLevel, ALevelOfAnotherArchitectureMeansScalar)
{
#if defined(__x86_64__)
    const ScopedSimdLimit limit(SimdLevel::Neon);
#else
    const ScopedSimdLimit limit(SimdLevel::Avx2);
#endif
    EXPECT_EQ(ActiveSimdLevel(), SimdLevel::Scalar);
}

// The enumeration the tests run every path by: each level from Scalar up to
// the processor's, lowest first, none left out.
TEST(SimdLevel, EveryLevelUpToTheProcessorsIsEnumeratedInOrder)
{
    const std::vector<SimdLevel> levels = testsimd::Levels();
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), SimdLevel::Scalar);
    EXPECT_EQ(levels.back(), CpuSimdLevel());
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_LT(levels[i - 1], levels[i]);
#if defined(__x86_64__)
    if (CpuSimdLevel() >= SimdLevel::Avx2) {
        const ScopedSimdLimit limit(SimdLevel::Avx2);
        EXPECT_EQ(ActiveSimdLevel(), SimdLevel::Avx2);
        EXPECT_EQ(levels.size(), CpuSimdLevel() == SimdLevel::Avx512Vbmi ? 5u : 4u);
    }
#endif
}

// Each operation takes the path of the highest level it has at or below the
// active one.
TEST(SimdLevel, ChoosePathTakesTheBestPathAtOrBelowTheActiveLevel)
{
    testsimd::ForEachLevel([] {
        [[maybe_unused]] const SimdLevel level = ActiveSimdLevel();
        const char* path = ChoosePath<const char*>({{SimdLevel::Scalar, "scalar"},
#if defined(__x86_64__)
                                                    {SimdLevel::Sse41, "sse41"},
                                                    {SimdLevel::Avx2, "avx2"},
#endif
                                                   });
#if defined(__x86_64__)
        const char* expected = level >= SimdLevel::Avx2 ? "avx2" : level >= SimdLevel::Sse41 ? "sse41" : "scalar";
#else
        const char* expected = "scalar";
#endif
        EXPECT_STREQ(path, expected);
    });
}

// Under an emulated processor (tools/test-x86-levels names the level its
// model has) the operations find that level, so the run takes exactly the
// paths such a processor would.
TEST(SimdLevel, TheProcessorsLevelIsTheEmulatedModels)
{
    const char* expected = std::getenv("BMPEDIT_EXPECTED_SIMD_LEVEL");
    if (!expected)
        GTEST_SKIP() << "not under an emulated processor";
    EXPECT_STREQ(SimdLevelName(CpuSimdLevel()), expected);
}
