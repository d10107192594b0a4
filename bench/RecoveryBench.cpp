// What a recovery copy costs, on the largest image: the copy of the picture
// the window takes once the changes settle (the one part on its thread),
// against a plain copy of the same bytes; and the write of the copy on the
// writer's thread, synced, for the record.
#include "bench/Bench.h"
#include "core/RecoveryStore.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// As the window takes it: the image into a buffer of the size, which the
// writer's thread gives back once the copy is written.
void BM_RecoveryCopy(benchmark::State& state)
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    for (auto _ : state) {
        RecoveryCopy copy;
        copy.Document.ReplaceImage(doc.Copy());
        copy.Document.FileName = doc.FileName;
        benchmark::DoNotOptimize(copy.Document.Bits.get());
    }
}
BENCHMARK(BM_RecoveryCopy)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_RecoveryCopy", "BM_Copy/12582912", 2.0);

// The write, in a folder under the system's temporary folder: written,
// synced, renamed over the previous copy.
void BM_RecoveryWrite(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "bmpedit-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        std::error_code error;
        std::unique_ptr<RecoveryStore> store = RecoveryStore::Open(pattern + "/recovery", error);
        if (!store) {
            state.SkipWithError(error.message().c_str());
        } else {
            RecoveryCopy copy;
            copy.Document = bench::RandomDocument(bench::Side, bench::Side);
            copy.Document.FileName = "/home/user/picture.bmp";
            for (auto _ : state)
                if (store->Write(copy))
                    state.SkipWithError("the write failed");
        }
    }
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_RecoveryWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
