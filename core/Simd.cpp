#include "core/Simd.h"

namespace {

SimdLevel DetectCpuSimdLevel()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1"))
        return SimdLevel::Avx2;
    if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1"))
        return SimdLevel::Sse;
#endif
    return SimdLevel::None;
}

SimdLevel& Limit()
{
    static SimdLevel limit = SimdLevel::Avx2;
    return limit;
}

}  // namespace

SimdLevel CpuSimdLevel()
{
    static const SimdLevel level = DetectCpuSimdLevel();
    return level;
}

SimdLevel ActiveSimdLevel()
{
    const SimdLevel cpu = CpuSimdLevel();
    return Limit() < cpu ? Limit() : cpu;
}

void LimitSimdLevel(SimdLevel level)
{
    Limit() = level;
}

ScopedSimdLimit::ScopedSimdLimit(SimdLevel level) : saved_(Limit())
{
    Limit() = level;
}

ScopedSimdLimit::~ScopedSimdLimit()
{
    Limit() = saved_;
}
