// The cost undo and redo add to the commands, on the largest image: the copy
// a command keeps before it changes the image, and an undo with the
// presentation of the image it brings back, each against a plain copy of the
// same bytes.
#include "bench/Bench.h"
#include "core/UndoHistory.h"

#ifdef BMPEDIT_HAVE_UI
#include "ui/ImageView.h"
#endif

namespace {

// What every command pays: the copy of the image before it, kept as the
// newest step, once the history is full (the oldest step goes at the same
// time and lends its buffer to the next copy).
void BM_RecordUndoStep(benchmark::State& state)
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    UndoHistory history;
    for (size_t i = 0; i <= UndoHistory::DefaultMaxSteps; ++i)
        history.Commit(history.Capture(doc));
    for (auto _ : state) {
        history.Commit(history.Capture(doc));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RecordUndoStep)->Unit(benchmark::kMillisecond);

// Undo and redo swap images: no copy at all.
void BM_UndoRedo(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    UndoHistory history;
    history.Commit(history.Capture(doc));
    for (auto _ : state) {
        history.Undo(doc);
        history.Redo(doc);
        benchmark::DoNotOptimize(doc.Bits.get());
    }
}
BENCHMARK(BM_UndoRedo)->Unit(benchmark::kMicrosecond);

#ifdef BMPEDIT_HAVE_UI
// An undo as the window runs it: the swap, then the picture of the image.
void BM_UndoAndPresent(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    UndoHistory history;
    history.Commit(history.Capture(doc));
    for (auto _ : state) {
        if (!history.Undo(doc))
            history.Redo(doc);
        QImage picture = presentImage(doc);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_UndoAndPresent)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_UndoAndPresent", "BM_Copy/12582912", 2.0);
#endif

BENCH_RATIO("BM_RecordUndoStep", "BM_Copy/12582912", 2.0);

}  // namespace
