// The tone curve on the largest image, in place, against a plain copy of its
// bytes and OpenCV's three-channel table look-up of the same image (single
// thread, in place too).
#include "bench/Bench.h"
#include "ops/Tone.h"

#ifdef BMPEDIT_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

// A different line on each channel.
const ToneSettings Settings = {{ChannelSettings(20, 30), ChannelSettings(-10, -20), ChannelSettings(5, 60)}};

void SetBytes(benchmark::State& state, const ImageDocument& doc)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * doc.ImageSize);
}

void BM_ApplyBrightContrast(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    for (auto _ : state) {
        ApplyBrightContrast(doc, Settings);
        benchmark::DoNotOptimize(doc.Bits.get());
        benchmark::ClobberMemory();
    }
    SetBytes(state, doc);
}
BENCHMARK(BM_ApplyBrightContrast)->Unit(benchmark::kMillisecond);

// The reference loop alone, the path of processors without AVX-512 VBMI.
void BM_TonePlain(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    const ToneTable table = BuildToneTable(Settings.Channels);
    for (auto _ : state) {
        reference::MapTone(doc, table);
        benchmark::DoNotOptimize(doc.Bits.get());
        benchmark::ClobberMemory();
    }
    SetBytes(state, doc);
}
BENCHMARK(BM_TonePlain)->Unit(benchmark::kMillisecond);

BENCH_RATIO("BM_ApplyBrightContrast", "BM_Copy/12582912", 0);

#ifdef BMPEDIT_HAVE_OPENCV
void BM_CvLut(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    const ToneTable table = BuildToneTable(Settings.Channels);
    // Entry j of a three-channel table holds the new blue, green and red of
    // level j, in the order of the bytes of a pixel.
    cv::Mat lut(1, 256, CV_8UC3);
    for (int j = 0; j < 256; ++j)
        lut.at<cv::Vec3b>(0, j) = cv::Vec3b(table[512 + j], table[256 + j], table[j]);
    cv::Mat image(bench::Side, bench::Side, CV_8UC3, doc.Bits.get(), static_cast<size_t>(doc.Stride()));
    for (auto _ : state) {
        cv::LUT(image, lut, image);
        benchmark::DoNotOptimize(image.data);
        benchmark::ClobberMemory();
    }
    SetBytes(state, doc);
}
BENCHMARK(BM_CvLut)->Unit(benchmark::kMillisecond);

BENCH_RATIO("BM_ApplyBrightContrast", "BM_CvLut", 0.5);
BENCH_RATIO("BM_TonePlain", "BM_CvLut", 0);
#endif

}  // namespace
