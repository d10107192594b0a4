// Load, save and the presentation conversion of the largest image. Parsing
// and presenting are set against a plain copy of the bytes; a load against
// the plain read of its file, and a save against the plain write that any
// careful program makes (a new file beside the old one, written whole,
// synced and renamed over it): the kernel's work on the file, its page
// faults included, is the floor of both, not a copy in memory. The files
// live in memory (/dev/shm) so the disk does not count.
#include "bench/Bench.h"
#include "core/Bmp.h"

#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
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
    const std::vector<uint8_t> file = bench::FileBytes(doc);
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

// The floor of a load: the same file read whole, in one read(), into a
// freshly allocated buffer of its size (its page faults included, as a load
// pays them too).
void BM_PlainRead(benchmark::State& state)
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    const std::string path = MemoryFile("read.bmp");
    SaveDocument(doc, path);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0)
            state.SkipWithError("open failed");
        const size_t size = static_cast<size_t>(st.st_size);
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
        if (::read(fd, buffer.get(), size) != static_cast<ssize_t>(size))
            state.SkipWithError("read failed");
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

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

// The floor of a save: the file's bytes, made ready once, written to a new
// file beside the target in one write(), synced and renamed over it.
void BM_PlainWrite(benchmark::State& state)
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    const std::vector<uint8_t> file = bench::FileBytes(doc);
    const std::string path = MemoryFile("write.bmp");
    const std::string staged = path + ".new";
    for (auto _ : state) {
        const int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(staged.c_str(), path.c_str()) != 0)
            state.SkipWithError("write failed");
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

#ifdef BMPEDIT_HAVE_UI
void BM_PresentImage(benchmark::State& state)
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    for (auto _ : state) {
        QImage picture = presentImage(doc);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_PresentImage)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_PresentImage", "BM_Copy/12582912", 3.0);
#endif

BENCH_RATIO("BM_Parse", "BM_Copy/12582912", 3.0);
BENCH_RATIO("BM_Load", "BM_PlainRead", 1.2);
BENCH_RATIO("BM_Save", "BM_PlainWrite", 1.5);
BENCH_RATIO("BM_Load", "BM_Copy/12582912", 0);
BENCH_RATIO("BM_Save", "BM_Copy/12582912", 0);

}  // namespace
