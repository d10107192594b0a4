// Shared pieces of the benchmarks: test images, and the ratios measured
// after the run. Each ratio divides the time of one benchmark by that of
// another, both run in paired rounds (bench/main.cpp), so that it holds on a
// loaded machine.
#pragma once

#include "core/Document.h"
#include "core/Simd.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

constexpr int32_t Side = 2048;

// A width x height document of random bytes (padding included).
ImageDocument RandomDocument(int32_t width, int32_t height, uint32_t seed = 1);

// The bytes of doc as its file holds them: the headers, then the buffer.
std::vector<uint8_t> FileBytes(const ImageDocument& doc);

// Declares a ratio ours / reference to print after the run. A target above 0
// is the largest ratio that meets it.
int AddRatio(const std::string& ours, const std::string& reference, double target = 0);

// The argument of the benchmarks that run one operation at each vector level
// (named ...AtLevel): ReferenceLoop runs the plain loop that defines the
// operation's result, any other value is the SimdLevel the operation is
// limited to.
constexpr int ReferenceLoop = -1;

// Adds ReferenceLoop and the levels of this architecture, lowest first; on
// x86-64 Fma3 only when withFma3 (the filter alone has a path there).
void AddLevelArguments(benchmark::internal::Benchmark* benchmark, bool withFma3 = false);

// For the time of one ...AtLevel benchmark: the level its argument names, and
// a label with the level the operations run at ("reference" for the plain
// loop).
class LevelScope {
public:
    explicit LevelScope(benchmark::State& state);
    bool Reference() const { return !limit_; }

private:
    std::optional<ScopedSimdLimit> limit_;
};

}  // namespace bench

#define BMPEDIT_CONCAT2(a, b) a##b
#define BMPEDIT_CONCAT(a, b) BMPEDIT_CONCAT2(a, b)
#define BENCH_RATIO(ours, reference, target) \
    static const int BMPEDIT_CONCAT(ratio_, __LINE__) = ::bench::AddRatio(ours, reference, target)
