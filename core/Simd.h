// The vector instruction sets the operations may use, chosen once at run
// time from what the processor supports. Every fast path gives the same
// bytes as the plain loop it replaces; tests and benchmarks lower the level
// to run each path on the same machine.
#pragma once

enum class SimdLevel {
    None,   // plain x86-64 (SSE2 at most, as the compiler chooses)
    Sse,    // SSSE3 and SSE4.1
    Avx2,   // AVX2 (implies the above)
};

// The best level this processor supports.
SimdLevel CpuSimdLevel();

// The level the operations use: the processor's best, unless lowered.
SimdLevel ActiveSimdLevel();

// Caps the level the operations use (never above the processor's); None
// runs the portable scalar code. For tests and benchmarks.
void LimitSimdLevel(SimdLevel level);

// Lowers the level for one scope and restores the previous one after it.
class ScopedSimdLimit {
public:
    explicit ScopedSimdLimit(SimdLevel level);
    ~ScopedSimdLimit();
    ScopedSimdLimit(const ScopedSimdLimit&) = delete;
    ScopedSimdLimit& operator=(const ScopedSimdLimit&) = delete;

private:
    SimdLevel saved_;
};
