// Runs the benchmarks, then measures each declared ratio in paired rounds
// and prints it with its target and how steady it was.
#include "bench/Bench.h"
#include "core/Bmp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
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

// Keeps the name of each benchmark that ran while the console reporter
// prints as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that a log or a pipe reads cleanly.
    RecordingReporter()
        : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    std::set<std::string> Ran;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                Ran.insert(run.benchmark_name());
        ConsoleReporter::ReportRuns(runs);
    }
};

// Prints nothing; keeps the time per iteration of the one run: its CPU time
// (of the benchmark's thread, or of the process where the benchmark says
// process_time), or its real time where the benchmark measures that (the
// live preview: what counts there is how long the user waits).
class TimeReporter : public benchmark::BenchmarkReporter {
public:
    std::optional<double> Time;
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                Time = run.run_name.time_type.find("real_time") == std::string::npos &&
                               run.run_name.time_type.find("manual_time") == std::string::npos
                           ? run.GetAdjustedCPUTime()
                           : run.GetAdjustedRealTime();
    }
};

// The benchmark named name run once on its own: its time per iteration.
std::optional<double> RunAlone(const std::string& name)
{
    std::string pattern = "^";
    for (const char c : name) {
        if (std::strchr(".[]{}()*+?^$|\\", c))
            pattern += '\\';
        pattern += c;
    }
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter, pattern + "$");
    return reporter.Time;
}

// A ratio measured in rounds: in each the two benchmarks run one right after
// the other, in turn first, so that a change of the machine's load between
// rounds falls on both alike; the ratio is the median of the rounds', the
// lowest and highest of them tell how steady it was.
struct PairedRatio {
    double Median = 0, Lowest = 0, Highest = 0;
};

std::optional<PairedRatio> MeasurePaired(const Ratio& ratio, int rounds)
{
    std::vector<double> values;
    for (int round = 0; round < rounds; ++round) {
        std::optional<double> ours, reference;
        if (round % 2 == 0) {
            ours = RunAlone(ratio.Ours);
            reference = RunAlone(ratio.Reference);
        } else {
            reference = RunAlone(ratio.Reference);
            ours = RunAlone(ratio.Ours);
        }
        if (!ours || !reference || *reference <= 0)
            return std::nullopt;
        values.push_back(*ours / *reference);
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return PairedRatio{median, values.front(), values.back()};
}

// Takes "--NAME=VALUE" out of the arguments, where given.
std::optional<std::string> TakeOption(int& argc, char** argv, const std::string& name)
{
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            std::string value = argv[i] + prefix.size();
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            return value;
        }
    return std::nullopt;
}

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

std::vector<uint8_t> FileBytes(const ImageDocument& doc)
{
    std::vector<uint8_t> file(BmpHeadersSize + static_cast<size_t>(doc.ImageSize));
    SerializeBmpHeaders(doc.FileHeader, doc.InfoHeader, file.data());
    std::memcpy(file.data() + BmpHeadersSize, doc.Bits.get(), static_cast<size_t>(doc.ImageSize));
    return file;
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
    // The rounds of each ratio, and the least time of each run in them.
    const int rounds = std::max(1, std::atoi(bench::TakeOption(argc, argv, "ratio_rounds").value_or("5").c_str()));
    const std::string roundTime = bench::TakeOption(argc, argv, "ratio_min_time").value_or("0.2");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // The rounds run each benchmark once, for the time they ask, and write
    // no file of results over the one the first run wrote.
    std::string minTime = "--benchmark_min_time=" + roundTime;
    char program[] = "bmpedit_bench", repetitions[] = "--benchmark_repetitions=1", noFile[] = "--benchmark_out=";
    char* roundArguments[] = {program, minTime.data(), repetitions, noFile, nullptr};
    int roundCount = 4;
    benchmark::Initialize(&roundCount, roundArguments);

    bool printedHeader = false;
    int missed = 0;
    for (const bench::Ratio& ratio : bench::Ratios()) {
        if (!reporter.Ran.count(ratio.Ours) || !reporter.Ran.count(ratio.Reference))
            continue;   // filtered out, or the reference library is missing
        if (!printedHeader) {
            std::printf("\nEach ratio is the median of %d rounds, each of which runs the two one right after the\n"
                        "other (CPU time of the benchmark's thread; real time where it says real_time); the\n"
                        "spread is the lowest and highest round.\n", rounds);
            std::printf("%-44s %-36s %8s %17s %8s\n", "ours", "against", "ratio", "spread", "target");
            printedHeader = true;
        }
        const std::optional<bench::PairedRatio> value = bench::MeasurePaired(ratio, rounds);
        if (!value) {
            std::printf("%-44s %-36s %8s\n", ratio.Ours.c_str(), ratio.Reference.c_str(), "failed");
            ++missed;
            continue;
        }
        char spread[64];
        std::snprintf(spread, sizeof spread, "%.3f-%.3f", value->Lowest, value->Highest);
        const bool met = ratio.Target <= 0 || value->Median <= ratio.Target;
        missed += met ? 0 : 1;
        if (ratio.Target > 0)
            std::printf("%-44s %-36s %8.3f %17s %8.2f%s\n", ratio.Ours.c_str(), ratio.Reference.c_str(),
                        value->Median, spread, ratio.Target, met ? "" : "  MISSED");
        else
            std::printf("%-44s %-36s %8.3f %17s %8s\n", ratio.Ours.c_str(), ratio.Reference.c_str(), value->Median,
                        spread, "-");
        std::fflush(stdout);
    }
    if (printedHeader)
        std::printf("%d target(s) missed\n", missed);
    benchmark::Shutdown();
    return 0;
}
