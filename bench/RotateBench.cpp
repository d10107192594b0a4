// Rotation by any angle: a quarter turn of the largest image, and 30 degrees
// with resize of a 1400 x 1400 image (1912 x 1912 result; 2048 x 2048 would
// exceed the limit), against a plain copy of the result's bytes and against
// OpenCV's nearest-neighbour affine warp to the same result size, single
// thread.
#include "bench/Bench.h"
#include "core/Simd.h"
#include "ops/Rotate.h"
#include "ops/RotateMap.h"

#include <cstring>
#include <vector>

#ifdef BMPEDIT_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int32_t Side30 = 1400;

ImageDocument CopyDocument(const ImageDocument& source)
{
    ImageDocument doc;
    doc.ReplaceImage(Image::Allocate(source.Width(), source.Height()));
    std::memcpy(doc.Bits.get(), source.Bits.get(), static_cast<size_t>(source.ImageSize));
    return doc;
}

// RotateImage as the editor runs it: parameters, the new buffer, the mapping,
// the release of the old buffer.

// A quarter turn of a square keeps its size, so the image is turned again
// and again, as a user would.
void BM_Rotate90(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    for (auto _ : state) {
        if (RotateImage(doc, {.Angle = 90, .Resize = true, .Background = 0xFFFFFF}) != RotateOutcome::Done)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(doc.Bits.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Rotate90)->Unit(benchmark::kMillisecond);

// The result is larger than the source: each iteration starts from a fresh
// copy of the source, made untimed.
void RotateBenchmark(benchmark::State& state, int32_t side, float angle, bool resize)
{
    ImageDocument source = bench::RandomDocument(side, side);
    for (auto _ : state) {
        state.PauseTiming();
        ImageDocument doc = CopyDocument(source);
        state.ResumeTiming();
        if (RotateImage(doc, {.Angle = angle, .Resize = resize, .Background = 0xFFFFFF}) != RotateOutcome::Done)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(doc.Bits.get());
        benchmark::ClobberMemory();
    }
}

void BM_Rotate30Resize(benchmark::State& state) { RotateBenchmark(state, Side30, 30, true); }
BENCHMARK(BM_Rotate30Resize)->Unit(benchmark::kMillisecond);

// The mapping alone, into a buffer kept between iterations: the plain loop,
// or the operation's own path limited to a vector level.
enum class Mapping { Reference, Scalar, Avx2 };

void MappingBenchmark(benchmark::State& state, int32_t side, float angle, Mapping mapping)
{
    const SimdLevel level = mapping == Mapping::Avx2 ? SimdLevel::Avx2 : SimdLevel::Scalar;
    const ScopedSimdLimit limit(level);
    if (ActiveSimdLevel() != level) {
        state.SkipWithError("level not available on this processor");
        return;
    }
    const ImageDocument source = bench::RandomDocument(side, side);
    const RotateParams p = ComputeRotateParams(side, side, angle, true);
    const int32_t stride = 3 * p.NewW + RowPadFor(p.NewW);
    std::vector<uint8_t> target(static_cast<size_t>(stride) * static_cast<size_t>(p.NewH), 0);
    const RotateMapping m = MakeRotateMapping(source, p, target.data(), 0xFFFFFF);
    for (auto _ : state) {
        if (mapping == Mapping::Reference)
            reference::MapRotation(m);
        else
            MapRotation(m);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

void BM_RotateMap90_Reference(benchmark::State& s) { MappingBenchmark(s, bench::Side, 90, Mapping::Reference); }
void BM_RotateMap90_Tiled(benchmark::State& s) { MappingBenchmark(s, bench::Side, 90, Mapping::Scalar); }
void BM_RotateMap90_Avx2(benchmark::State& s) { MappingBenchmark(s, bench::Side, 90, Mapping::Avx2); }
void BM_RotateMap30_Reference(benchmark::State& s) { MappingBenchmark(s, Side30, 30, Mapping::Reference); }
void BM_RotateMap30_Tiled(benchmark::State& s) { MappingBenchmark(s, Side30, 30, Mapping::Scalar); }
void BM_RotateMap30_Avx2(benchmark::State& s) { MappingBenchmark(s, Side30, 30, Mapping::Avx2); }
BENCHMARK(BM_RotateMap90_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateMap90_Tiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateMap90_Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateMap30_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateMap30_Tiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateMap30_Avx2)->Unit(benchmark::kMillisecond);

// A plain copy of the bytes of the 30-degree result (1912 x 1912).
void BM_CopyRotate30Result(benchmark::State& state)
{
    const RotateParams p = ComputeRotateParams(Side30, Side30, 30, true);
    const size_t size = static_cast<size_t>(3 * p.NewW + p.NewW % 4) * static_cast<size_t>(p.NewH);
    std::vector<uint8_t> from(size, 1), to(size, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyRotate30Result)->Unit(benchmark::kMillisecond);

#ifdef BMPEDIT_HAVE_OPENCV
// OpenCV's nearest-neighbour warp with the same inverse map, result size and
// constant border, into a result kept between iterations.
void WarpBenchmark(benchmark::State& state, int32_t side, float angle)
{
    const ImageDocument source = bench::RandomDocument(side, side);
    const RotateParams p = ComputeRotateParams(side, side, angle, true);
    const cv::Mat src(side, side, CV_8UC3, source.Bits.get(), static_cast<size_t>(source.Stride()));
    cv::Mat dst(p.NewH, p.NewW, CV_8UC3);
    const cv::Matx23d inverse(p.Cos16 / 65536.0, -p.Sin16 / 65536.0, p.X0 / 65536.0,   //
                              p.Sin16 / 65536.0, p.Cos16 / 65536.0, p.Y0 / 65536.0);
    for (auto _ : state) {
        cv::warpAffine(src, dst, inverse, dst.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                       cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
}

void BM_WarpAffine90(benchmark::State& state) { WarpBenchmark(state, bench::Side, 90); }
BENCHMARK(BM_WarpAffine90)->Unit(benchmark::kMillisecond);
void BM_WarpAffine30Resize(benchmark::State& state) { WarpBenchmark(state, Side30, 30); }
BENCHMARK(BM_WarpAffine30Resize)->Unit(benchmark::kMillisecond);

BENCH_RATIO("BM_Rotate90", "BM_WarpAffine90", 0.5);
BENCH_RATIO("BM_Rotate30Resize", "BM_WarpAffine30Resize", 0.5);
BENCH_RATIO("BM_RotateMap90_Reference", "BM_WarpAffine90", 0);
BENCH_RATIO("BM_RotateMap30_Reference", "BM_WarpAffine30Resize", 0);
#endif

BENCH_RATIO("BM_Rotate90", "BM_Copy/12582912", 0);
BENCH_RATIO("BM_Rotate30Resize", "BM_CopyRotate30Result", 0);
BENCH_RATIO("BM_RotateMap90_Tiled", "BM_RotateMap90_Reference", 0);
BENCH_RATIO("BM_RotateMap90_Avx2", "BM_RotateMap90_Reference", 0);
BENCH_RATIO("BM_RotateMap30_Tiled", "BM_RotateMap30_Reference", 0);
BENCH_RATIO("BM_RotateMap30_Avx2", "BM_RotateMap30_Reference", 0);

}  // namespace
