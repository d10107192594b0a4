// Shared pieces of the benchmarks: test images, and the ratios printed after
// the run. Each ratio divides the mean time of one benchmark by that of
// another measured in the same run, so it holds on a noisy machine.
#pragma once

#include "core/Document.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace bench {

constexpr int32_t Side = 2048;

// A width x height document of random bytes (padding included).
ImageDocument RandomDocument(int32_t width, int32_t height, uint32_t seed = 1);

// Declares a ratio ours / reference to print after the run. A target above 0
// is the largest ratio that meets it.
int AddRatio(const std::string& ours, const std::string& reference, double target = 0);

}  // namespace bench

#define BMPEDIT_CONCAT2(a, b) a##b
#define BMPEDIT_CONCAT(a, b) BMPEDIT_CONCAT2(a, b)
#define BENCH_RATIO(ours, reference, target) \
    static const int BMPEDIT_CONCAT(ratio_, __LINE__) = ::bench::AddRatio(ours, reference, target)
