// Runs the benchmarks, then prints each declared ratio with its target.
#include "bench/Bench.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

#ifdef BMPEDIT_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace bench {

namespace {

struct Ratio {
    std::string Ours, Reference;
    double Target;
};

std::vector<Ratio>& Ratios()
{
    static std::vector<Ratio> ratios;
    return ratios;
}

// Keeps each benchmark's real time per iteration while the console reporter
// prints as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that a log or a pipe reads cleanly.
    RecordingReporter()
        : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    std::map<std::string, double> Times;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                Times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

ImageDocument RandomDocument(int32_t width, int32_t height, uint32_t seed)
{
    ImageDocument doc;
    doc.ReplaceImage(Image::Allocate(width, height));
    std::mt19937 rng(seed);
    auto* words = doc.Bits.get();
    for (int32_t i = 0; i < doc.ImageSize; ++i)
        words[i] = static_cast<uint8_t>(rng() >> 24);
    return doc;
}

int AddRatio(const std::string& ours, const std::string& reference, double target)
{
    Ratios().push_back({ours, reference, target});
    return 0;
}

void AddLevelArguments(benchmark::internal::Benchmark* benchmark, bool withFma3)
{
    benchmark->Arg(ReferenceLoop)->Arg(static_cast<int>(SimdLevel::Scalar));
#if defined(__x86_64__)
    benchmark->Arg(static_cast<int>(SimdLevel::Sse41));
    if (withFma3)
        benchmark->Arg(static_cast<int>(SimdLevel::Fma3));
    benchmark->Arg(static_cast<int>(SimdLevel::Avx2));
#elif defined(__aarch64__)
    benchmark->Arg(static_cast<int>(SimdLevel::Neon));
#endif
}

LevelScope::LevelScope(benchmark::State& state)
{
    if (state.range(0) == ReferenceLoop) {
        state.SetLabel("reference");
        return;
    }
    limit_.emplace(static_cast<SimdLevel>(state.range(0)));
    state.SetLabel(SimdLevelName(ActiveSimdLevel()));
}

}  // namespace bench

// The reference every figure is set against: a plain copy of the largest
// image's 12,582,912 bytes.
static void BM_Copy(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    std::unique_ptr<uint8_t[]> from(new uint8_t[size]), to(new uint8_t[size]);
    std::memset(from.get(), 1, size);
    std::memset(to.get(), 2, size);
    for (auto _ : state) {
        std::memcpy(to.get(), from.get(), size);
        benchmark::DoNotOptimize(to.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_Copy)->Arg(3 * bench::Side * bench::Side)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
#ifdef BMPEDIT_HAVE_OPENCV
    cv::setNumThreads(1);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool printedHeader = false;
    int missed = 0;
    for (const bench::Ratio& ratio : bench::Ratios()) {
        const auto ours = reporter.Times.find(ratio.Ours);
        const auto reference = reporter.Times.find(ratio.Reference);
        if (ours == reporter.Times.end() || reference == reporter.Times.end())
            continue;   // filtered out, or the reference library is missing
        if (!printedHeader) {
            std::printf("\n%-44s %-36s %8s %8s\n", "ours", "against", "ratio", "target");
            printedHeader = true;
        }
        const double value = ours->second / reference->second;
        const bool met = ratio.Target <= 0 || value <= ratio.Target;
        missed += met ? 0 : 1;
        if (ratio.Target > 0)
            std::printf("%-44s %-36s %8.3f %8.2f%s\n", ratio.Ours.c_str(), ratio.Reference.c_str(), value,
                        ratio.Target, met ? "" : "  MISSED");
        else
            std::printf("%-44s %-36s %8.3f %8s\n", ratio.Ours.c_str(), ratio.Reference.c_str(), value, "-");
    }
    if (printedHeader)
        std::printf("%d target(s) missed\n", missed);
    return 0;
}
