/*
 * Detects the processor's vector level once and keeps a process-wide limit that ScopedSimdLimit
 * lowers and restores. DetectCpuSimdLevel climbs this architecture's ladder and stops at the first
 * missing level, so a gap hides every level above it. ActiveSimdLevel ranks the limit and the
 * detected level on the ladder and takes the lower, or Scalar for a limit of another architecture.
 */
#include "core/Simd.h"

namespace {

// The levels of this architecture, lowest first.
#if defined(__x86_64__)
constexpr SimdLevel Ladder[] = {SimdLevel::Scalar, SimdLevel::Sse41, SimdLevel::Fma3, SimdLevel::Avx2,
                                SimdLevel::Avx512Vbmi};
#elif defined(__aarch64__)
constexpr SimdLevel Ladder[] = {SimdLevel::Scalar, SimdLevel::Neon};
#else
constexpr SimdLevel Ladder[] = {SimdLevel::Scalar};
#endif

#if defined(__x86_64__)
bool CpuHas(SimdLevel level)
{
    switch (level) {
    case SimdLevel::Scalar: return true;
    case SimdLevel::Sse41: return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    case SimdLevel::Fma3: return __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");
    case SimdLevel::Avx2: return __builtin_cpu_supports("avx2");
    case SimdLevel::Avx512Vbmi:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    case SimdLevel::Neon: return false;
    }
    return false;
}
#else
// Advanced SIMD is part of every AArch64 processor.
bool CpuHas(SimdLevel level)
{
    return level == SimdLevel::Scalar || level == SimdLevel::Neon;
}
#endif

// The highest level whose features, and those of every level below it, are
// all present.
SimdLevel DetectCpuSimdLevel()
{
#if defined(__x86_64__)
    // The feature queries in CpuHas read what this call fills in, so it runs first.
    __builtin_cpu_init();
#endif
    SimdLevel best = SimdLevel::Scalar;
    for (SimdLevel level : Ladder) {
        if (!CpuHas(level))
            break;
        best = level;
    }
    return best;
}

SimdLevel& Limit()
{
    // Starts at the top of the ladder, so without a ScopedSimdLimit the detected level alone
    // decides.
    static SimdLevel limit = Ladder[sizeof Ladder / sizeof Ladder[0] - 1];
    return limit;
}

// The position of a level on this architecture's ladder; -1 for a level of
// another architecture.
int Rank(SimdLevel level)
{
    for (int i = 0; i < static_cast<int>(sizeof Ladder / sizeof Ladder[0]); ++i)
        if (Ladder[i] == level)
            return i;
    return -1;
}

}  // namespace

SimdLevel CpuSimdLevel()
{
    // Detected on the first call only; later calls return the stored level.
    static const SimdLevel level = DetectCpuSimdLevel();
    return level;
}

SimdLevel ActiveSimdLevel()
{
    const int limit = Rank(Limit());
    const int cpu = Rank(CpuSimdLevel());
    // With Avx2 detected (rank 3) and a limit of Avx512Vbmi (rank 4), the index is 3, giving Avx2;
    // a limit of Neon on x86-64 ranks -1, giving Scalar.
    return Ladder[limit < 0 ? 0 : (limit < cpu ? limit : cpu)];
}

const char* SimdLevelName(SimdLevel level)
{
    switch (level) {
    case SimdLevel::Scalar: return "Scalar";
    case SimdLevel::Sse41: return "Sse41";
    case SimdLevel::Fma3: return "Fma3";
    case SimdLevel::Avx2: return "Avx2";
    case SimdLevel::Avx512Vbmi: return "Avx512Vbmi";
    case SimdLevel::Neon: return "Neon";
    }
    return "Unknown";
}

// The previous limit is saved before it is overwritten, so nested scopes restore in reverse order.
ScopedSimdLimit::ScopedSimdLimit(SimdLevel level) : saved_(Limit())
{
    Limit() = level;
}

ScopedSimdLimit::~ScopedSimdLimit()
{
    Limit() = saved_;
}
