// The vector instruction sets the operations may use, chosen once at run
// time from what the processor supports. Every operation asks
// ActiveSimdLevel() and runs its best path at or below that level; every
// fast path gives the same bytes as the plain loop it replaces, so tests and
// benchmarks lower the level to run each path on the same machine.
#pragma once

#include <initializer_list>
#include <utility>

// Ordered within one architecture: on x86-64 Scalar < Sse41 < Fma3 < Avx2 <
// Avx512Vbmi, on AArch64 Scalar < Neon. Each level implies every lower one of
// its architecture, so an operation compares the level only with levels of
// the architecture its code is compiled for.
enum class SimdLevel {
    Scalar,       // portable code (on x86-64 the compiler may still use SSE2)
    Sse41,        // SSSE3 and SSE4.1
    Fma3,         // AVX and FMA, used on 128-bit vectors
    Avx2,         // AVX2 with FMA
    Avx512Vbmi,   // AVX-512 F, BW and VBMI
    Neon,         // AArch64 Advanced SIMD
};

// The best level this processor supports.
SimdLevel CpuSimdLevel();

// The level the operations use: the processor's best, or lower within a
// ScopedSimdLimit.
SimdLevel ActiveSimdLevel();

// The path an operation runs: of its (level, path) pairs, listed lowest level
// first and starting with Scalar, the one of the highest level at or below
// the active one. An operation lists only the paths compiled for this
// architecture, so a level it has no path for runs the best one below it.
template <class Path>
Path ChoosePath(std::initializer_list<std::pair<SimdLevel, Path>> paths)
{
    const SimdLevel active = ActiveSimdLevel();
    Path chosen = paths.begin()->second;
    for (const auto& [level, path] : paths)
        if (level <= active)
            chosen = path;
    return chosen;
}

// A short name usable as an identifier ("Scalar", "Sse41", "Avx2", ...).
const char* SimdLevelName(SimdLevel level);

// Makes the operations use at most level for one scope, and restores the
// previous limit after it. A level the processor lacks gives its best level
// below that one; a level of another architecture gives Scalar. For tests
// and benchmarks; not thread-safe.
class ScopedSimdLimit {
public:
    explicit ScopedSimdLimit(SimdLevel level);
    ~ScopedSimdLimit();
    ScopedSimdLimit(const ScopedSimdLimit&) = delete;
    ScopedSimdLimit& operator=(const ScopedSimdLimit&) = delete;

private:
    SimdLevel saved_;
};
