// Invert, fill, the two mirrors and scaling of the largest image, each next
// to OpenCV's equivalent on the same bytes (a Mat header over our buffer
// with our stride) and the plain copy of BM_Copy, all single-threaded.
#include "bench/Bench.h"
#include "ops/Invert.h"
#include "ops/Mirror.h"
#include "ops/Scale.h"

#include <cstring>

#ifdef BMPEDIT_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr RgbColor FillColour = 0x3264C8;   // red 200, green 100, blue 50

#ifdef BMPEDIT_HAVE_OPENCV
// A Mat over the document's pixels: the same rows, the same stride.
cv::Mat MatOver(ImageDocument& doc)
{
    // The Mat is a header over the document's buffer and allocates nothing, so the document must
    // outlive it. The stride given as the row step keeps any row padding, so OpenCV walks the same
    // rows our code walks.
    return cv::Mat(doc.Height(), doc.Width(), CV_8UC3, doc.Bits.get(), static_cast<size_t>(doc.Stride()));
}
#endif

void BM_InvertColors(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    // The operation runs in place on the same document every round, so each round inverts the
    // result of the one before. ClobberMemory makes the stores count, so they cannot be dropped as
    // unused.
    for (auto _ : state) {
        InvertColors(doc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InvertColors)->Unit(benchmark::kMillisecond);

void BM_FillImage(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    for (auto _ : state) {
        // Each round writes the same colour over the whole buffer. Only the first round changes
        // the bytes, but every round still stores all of them.
        doc.FillImage(FillColour);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillImage)->Unit(benchmark::kMillisecond);

void BM_FlipHorizontal(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    for (auto _ : state) {
        // Mirroring in place twice gives back the original, so the rounds alternate between two
        // images of equal cost.
        FlipHorizontal(doc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FlipHorizontal)->Unit(benchmark::kMillisecond);

void BM_FlipVertical(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    for (auto _ : state) {
        FlipVertical(doc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FlipVertical)->Unit(benchmark::kMillisecond);

// Each in-place operation at each vector level and as its plain reference
// loop (see bench::LevelScope), to keep a vector path only where it is faster
// than what the compiler makes of the plain loop.
template <void (*Fast)(Image&), void (*Reference)(Image&)>
void AtLevel(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    // The level is fixed once, before the loop, so every timed round runs the same path.
    const bench::LevelScope level(state);
    for (auto _ : state) {
        if (level.Reference())
            Reference(doc);
        else
            Fast(doc);
        benchmark::ClobberMemory();
    }
}

// A free function is needed because the template takes plain function pointers of type
// void(Image&). The member call and its colour cannot be passed directly.
void Fill(Image& doc)
{
    doc.FillImage(FillColour);
}

void ReferenceFill(Image& doc)
{
    // Takes the same colour as Fill, so both paths write identical bytes.
    reference::FillImage(doc, FillColour);
}

void BM_InvertAtLevel(benchmark::State& state)
{
    AtLevel<InvertColors, reference::InvertColors>(state);
}
BENCHMARK(BM_InvertAtLevel)->Apply([](auto* b) { bench::AddLevelArguments(b); })->Unit(benchmark::kMillisecond);

void BM_FillAtLevel(benchmark::State& state)
{
    AtLevel<Fill, ReferenceFill>(state);
}
BENCHMARK(BM_FillAtLevel)->Apply([](auto* b) { bench::AddLevelArguments(b); })->Unit(benchmark::kMillisecond);

void BM_FlipHorizontalAtLevel(benchmark::State& state)
{
    AtLevel<FlipHorizontal, reference::FlipHorizontal>(state);
}
BENCHMARK(BM_FlipHorizontalAtLevel)->Apply([](auto* b) { bench::AddLevelArguments(b); })->Unit(benchmark::kMillisecond);

void BM_FlipVerticalAtLevel(benchmark::State& state)
{
    AtLevel<FlipVertical, reference::FlipVertical>(state);
}
BENCHMARK(BM_FlipVerticalAtLevel)->Apply([](auto* b) { bench::AddLevelArguments(b); })->Unit(benchmark::kMillisecond);

// Scaling replaces the buffer, so every round starts from a fresh copy of
// the source, made outside the timed part.
void BM_ScaleImage(benchmark::State& state)
{
    // range(0) is the side of the square source and range(1) the side of the square result. For
    // example, Args({2048, 1500}) scales 2048 x 2048 down to 1500 x 1500, and {1024, 2048} scales
    // up.
    const int32_t from = static_cast<int32_t>(state.range(0));
    const int32_t to = static_cast<int32_t>(state.range(1));
    const ImageDocument source = bench::RandomDocument(from, from);
    ImageDocument doc;
    for (auto _ : state) {
        // Allocating the source copy and copying 3 bytes a pixel are kept out of the measured
        // time. Only the scale itself is timed.
        state.PauseTiming();
        Image image = Image::Allocate(from, from);
        std::memcpy(image.Bits.get(), source.Bits.get(), static_cast<size_t>(source.ImageSize));
        // The document now holds a fresh buffer of the source size, which ScaleImage then replaces
        // with one of the target size.
        doc.ReplaceImage(std::move(image));
        state.ResumeTiming();
        ScaleImage(doc, {to, to});
        benchmark::DoNotOptimize(doc.Bits.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScaleImage)->Args({2048, 1500})->Args({1024, 2048})->Unit(benchmark::kMillisecond);

#ifdef BMPEDIT_HAVE_OPENCV

void BM_CvBitwiseNot(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    cv::Mat image = MatOver(doc);
    for (auto _ : state) {
        // This inverts the same bytes as BM_InvertColors, in place through the header.
        cv::bitwise_not(image, image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CvBitwiseNot)->Unit(benchmark::kMillisecond);

void BM_CvSetTo(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    cv::Mat image = MatOver(doc);
    // Shifting out each byte of 0x3264C8, high byte first, gives 50, 100, 200. So the Mat's first
    // channel gets the colour's top byte.
    const cv::Scalar colour(FillColour >> 16 & 0xFF, FillColour >> 8 & 0xFF, FillColour & 0xFF);
    for (auto _ : state) {
        image.setTo(colour);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CvSetTo)->Unit(benchmark::kMillisecond);

void BM_CvFlip(benchmark::State& state)
{
    // In OpenCV, code 1 mirrors around the vertical axis (left to right) and code 0 around the
    // horizontal axis (top to bottom).
    const int code = static_cast<int>(state.range(0));
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    cv::Mat image = MatOver(doc);
    for (auto _ : state) {
        cv::flip(image, image, code);
        benchmark::ClobberMemory();
    }
}
// The argument becomes part of the name, BM_CvFlip/1 and BM_CvFlip/0, which the ratios below pair
// with our two mirrors.
BENCHMARK(BM_CvFlip)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The target Mat is made once; ours allocates its buffer every round.
void BM_CvResizeNearest(benchmark::State& state)
{
    const int32_t from = static_cast<int32_t>(state.range(0));
    const int32_t to = static_cast<int32_t>(state.range(1));
    ImageDocument source = bench::RandomDocument(from, from);
    const cv::Mat image = MatOver(source);
    // Since size and type already match, resize writes into this buffer instead of allocating a
    // new one.
    cv::Mat target(to, to, CV_8UC3);
    for (auto _ : state) {
        cv::resize(image, target, cv::Size(to, to), 0, 0, cv::INTER_NEAREST);
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CvResizeNearest)->Args({2048, 1500})->Args({1024, 2048})->Unit(benchmark::kMillisecond);

// Each pair puts our operation against OpenCV's on the same bytes, by the names under which they
// are registered.
BENCH_RATIO("BM_InvertColors", "BM_CvBitwiseNot", 1.0);
BENCH_RATIO("BM_FillImage", "BM_CvSetTo", 1.2);
BENCH_RATIO("BM_FlipHorizontal", "BM_CvFlip/1", 0.5);
BENCH_RATIO("BM_FlipVertical", "BM_CvFlip/0", 1.0);
BENCH_RATIO("BM_ScaleImage/2048/1500", "BM_CvResizeNearest/2048/1500", 1.0);
BENCH_RATIO("BM_ScaleImage/1024/2048", "BM_CvResizeNearest/1024/2048", 1.0);

#endif

// A bound of 0 records the ratio to the plain copy as a figure without a target.
BENCH_RATIO("BM_InvertColors", "BM_Copy/12582912", 0);
BENCH_RATIO("BM_FillImage", "BM_Copy/12582912", 0);
BENCH_RATIO("BM_FlipHorizontal", "BM_Copy/12582912", 0);
BENCH_RATIO("BM_FlipVertical", "BM_Copy/12582912", 0);
BENCH_RATIO("BM_ScaleImage/2048/1500", "BM_Copy/12582912", 0);
BENCH_RATIO("BM_ScaleImage/1024/2048", "BM_Copy/12582912", 0);

}  // namespace
