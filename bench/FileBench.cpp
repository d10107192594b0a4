// Load, save and the presentation conversion of the largest image, against a
// plain copy of its bytes. The files live in memory (/dev/shm) so the disk
// does not count.
#include "bench/Bench.h"
#include "core/Bmp.h"

#include <filesystem>
#include <unistd.h>
#include <vector>

#ifdef BMPEDIT_HAVE_UI
#include "ui/ImageView.h"
#endif

namespace {

std::string MemoryFile(const char* name)
{
    const std::filesystem::path dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    return (dir / (std::string("bmpedit-bench-") + std::to_string(::getpid()) + "-" + name)).string();
}

void BM_Parse(benchmark::State& state)
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    std::vector<uint8_t> file(BmpHeadersSize + static_cast<size_t>(doc.ImageSize));
    SerializeBmpHeaders(doc.FileHeader, doc.InfoHeader, file.data());
    std::memcpy(file.data() + BmpHeadersSize, doc.Bits.get(), static_cast<size_t>(doc.ImageSize));
    for (auto _ : state) {
        BmpImage image;
        if (ParseBmp(file, image) != BmpError::None)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(image.Bits.get());
    }
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state)
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    const std::string path = MemoryFile("load.bmp");
    SaveDocument(doc, path);
    for (auto _ : state) {
        ImageDocument loaded;
        if (LoadDocument(loaded, path) != BmpError::None)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded.Bits.get());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state)
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    const std::string path = MemoryFile("save.bmp");
    for (auto _ : state)
        if (SaveDocument(doc, path) != BmpError::None)
            state.SkipWithError("save failed");
    std::filesystem::remove(path);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

#ifdef BMPEDIT_HAVE_UI
void BM_PresentImage(benchmark::State& state)
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    for (auto _ : state) {
        QImage picture = PresentImage(doc);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_PresentImage)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_PresentImage", "BM_Copy/12582912", 3.0);
#endif

BENCH_RATIO("BM_Parse", "BM_Copy/12582912", 3.0);
BENCH_RATIO("BM_Load", "BM_Copy/12582912", 3.0);
BENCH_RATIO("BM_Save", "BM_Copy/12582912", 3.0);

}  // namespace
