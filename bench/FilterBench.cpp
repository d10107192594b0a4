// The convolution filter at each kernel size and the 2 x 2 blur on the
// largest image, against OpenCV's 2-D filter with the same float kernel and
// its 2 x 2 box filter (single thread), and against a plain copy.
#include "bench/Bench.h"
#include "core/Simd.h"
#include "ops/filter/Filter.h"

#ifdef BMPEDIT_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// The blur preset of the dialog: every coefficient the float nearest 1/N^2.
FilterKernel BlurPreset(int size)
{
    FilterKernel kernel;
    kernel.Size = size;
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            kernel.At(r, c) = static_cast<float>(1.0 / (size * size));
    return kernel;
}

void BM_ApplyFilter(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    const FilterKernel kernel = BlurPreset(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ApplyFilter(doc, kernel);
        benchmark::DoNotOptimize(doc.Bits.get());
    }
}
BENCHMARK(BM_ApplyFilter)->Arg(3)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_ApplyFilterScalar(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    const FilterKernel kernel = BlurPreset(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        reference::ApplyFilter(doc, kernel);
        benchmark::DoNotOptimize(doc.Bits.get());
    }
}
BENCHMARK(BM_ApplyFilterScalar)->Arg(3)->Unit(benchmark::kMillisecond);

// The 7 x 7 filter at each vector level (see bench::LevelScope): the plain
// loop, the 128-bit paths for processors without AVX2 and the AVX2 one.
void BM_ApplyFilter7AtLevel(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    const FilterKernel kernel = BlurPreset(7);
    const bench::LevelScope level(state);
    for (auto _ : state) {
        if (level.Reference())
            reference::ApplyFilter(doc, kernel);
        else
            ApplyFilter(doc, kernel);
        benchmark::DoNotOptimize(doc.Bits.get());
    }
}
BENCHMARK(BM_ApplyFilter7AtLevel)
    ->Apply([](auto* b) { bench::AddLevelArguments(b, true); })
    ->Unit(benchmark::kMillisecond);

// The 2 x 2 blur likewise.
void BM_BlurAtLevel(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    const bench::LevelScope level(state);
    for (auto _ : state) {
        if (level.Reference())
            reference::BlurImage(doc);
        else
            BlurImage(doc);
        benchmark::DoNotOptimize(doc.Bits.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlurAtLevel)->Apply([](auto* b) { bench::AddLevelArguments(b); })->Unit(benchmark::kMillisecond);

void BM_BlurImage(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    for (auto _ : state) {
        BlurImage(doc);
        benchmark::DoNotOptimize(doc.Bits.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlurImage)->Unit(benchmark::kMillisecond);

void BM_BlurImageScalar(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    for (auto _ : state) {
        reference::BlurImage(doc);
        benchmark::DoNotOptimize(doc.Bits.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlurImageScalar)->Unit(benchmark::kMillisecond);

#ifdef BMPEDIT_HAVE_OPENCV
cv::Mat RandomMat()
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    cv::Mat image(bench::Side, bench::Side, CV_8UC3);
    std::memcpy(image.data, doc.Bits.get(), static_cast<size_t>(doc.ImageSize));
    return image;
}

void BM_OpenCVFilter2D(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const cv::Mat source = RandomMat();
    const cv::Mat kernel(size, size, CV_32F, cv::Scalar(static_cast<float>(1.0 / (size * size))));
    cv::Mat target;
    for (auto _ : state) {
        cv::filter2D(source, target, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(target.data);
    }
}
BENCHMARK(BM_OpenCVFilter2D)->Arg(3)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_OpenCVBlur2x2(benchmark::State& state)
{
    const cv::Mat source = RandomMat();
    cv::Mat target;
    for (auto _ : state) {
        cv::blur(source, target, cv::Size(2, 2), cv::Point(0, 0), cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(target.data);
    }
}
BENCHMARK(BM_OpenCVBlur2x2)->Unit(benchmark::kMillisecond);
#endif

BENCH_RATIO("BM_ApplyFilter/3", "BM_OpenCVFilter2D/3", 1.0);
BENCH_RATIO("BM_ApplyFilter/5", "BM_OpenCVFilter2D/5", 0.75);
BENCH_RATIO("BM_ApplyFilter/7", "BM_OpenCVFilter2D/7", 0.5);
BENCH_RATIO("BM_BlurImage", "BM_Copy/12582912", 2.0);
// The SSE4.1 path emulates the fused multiply-add in double, with two lanes
// where AVX2 has four and a fused instruction: it pays for itself against
// the loop the level would run without it, and is some 9 times the AVX2 path.
BENCH_RATIO("BM_ApplyFilter7AtLevel/1", "BM_ApplyFilter7AtLevel/0", 0.25);  // SSE4.1 / the scalar level
BENCH_RATIO("BM_ApplyFilter7AtLevel/1", "BM_ApplyFilter7AtLevel/3", 0);     // SSE4.1 / AVX2
BENCH_RATIO("BM_ApplyFilter7AtLevel/2", "BM_ApplyFilter7AtLevel/3", 2.5);   // FMA3 on 128 bits / AVX2
BENCH_RATIO("BM_ApplyFilter7AtLevel/0", "BM_ApplyFilter7AtLevel/3", 0);     // the plain loop / AVX2
BENCH_RATIO("BM_BlurImage", "BM_OpenCVBlur2x2", 0);
BENCH_RATIO("BM_ApplyFilter/3", "BM_Copy/12582912", 0);
BENCH_RATIO("BM_ApplyFilterScalar/3", "BM_ApplyFilter/3", 0);
BENCH_RATIO("BM_BlurImageScalar", "BM_BlurImage", 0);

}  // namespace
