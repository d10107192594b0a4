// The cost undo and redo add to the commands, on the largest image: the copy
// a command keeps before it changes the image, and an undo with the
// presentation of the image it brings back, each against a plain copy of the
// same bytes; a command that replaces the image whole, which hands the old
// image to the history instead of copying it, beside the same command run
// with the copy; and the first command after an Open against a later one.
#include "bench/Bench.h"
#include "core/Bmp.h"
#include "core/EditSession.h"
#include "core/UndoHistory.h"
#include "ops/Invert.h"
#include "ops/Rotate.h"

#include <memory>
#include <optional>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <sys/resource.h>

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

// Page faults met by the calling thread so far: the cost of fresh memory,
// which the timings show only through the noise of a busy machine.
double ThreadFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// Reports the faults per command.
void SetFaultsCounter(benchmark::State& state, double faults)
{
    state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
}

// A command as the editor runs it: the copy kept for undo, then the
// operation (an invert).
void RunCommand(ImageDocument& doc, UndoHistory& history)
{
    UndoHistory::Snapshot before = history.Capture(doc);
    InvertColors(doc);
    history.Commit(std::move(before));
}

// A session's command, an invert; and its preparation for the screen,
// which does nothing: the benchmarks show no picture.
bool InvertCommand(Image& image)
{
    InvertColors(image);
    return true;
}
void PrepareNothing(const ImageDocument&) {}

// The first command after an Open: the image and the history of the last
// run released as an Open releases them, the file read into a new document,
// the history empty, then one command. Whatever the C library keeps of the
// released memory is handed back to the system first, so that only what
// the program itself keeps for reuse counts, and the rest is fresh memory.
void BM_FirstCommandAfterOpen(benchmark::State& state)
{
    const std::vector<uint8_t> file = bench::FileBytes(bench::RandomDocument(bench::Side, bench::Side));
    auto doc = std::make_unique<ImageDocument>();
    auto history = std::make_unique<UndoHistory>();
    double faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.reset();
        history.reset();
#if defined(__GLIBC__)
        ::malloc_trim(0);
#endif
        doc = std::make_unique<ImageDocument>();
        history = std::make_unique<UndoHistory>();
        if (ParseBmp(file, *doc) != BmpError::None)
            state.SkipWithError("unreadable");
        history->Reset();
        state.ResumeTiming();
        const double before = ThreadFaults();
        RunCommand(*doc, *history);
        faults += ThreadFaults() - before;
        benchmark::DoNotOptimize(doc->Bits.get());
    }
    SetFaultsCounter(state, faults);
}
BENCHMARK(BM_FirstCommandAfterOpen)->Unit(benchmark::kMillisecond);

// Writes more memory than the caches hold, so that a timed command starts
// with none of its bytes in them, as after a pause in which the window
// painted and the user looked.
void EvictCaches()
{
    static std::vector<uint8_t> scratch(size_t{64} << 20);
    for (size_t i = 0; i < scratch.size(); i += 64)
        scratch[i] = static_cast<uint8_t>(scratch[i] + 1);
    benchmark::ClobberMemory();
}

// A command after an Open in a fresh process: nothing is kept, so the copy
// for an undo step needs memory never touched, unless the buffers that the
// session asks for after each change (KeepPixelsReady) are ready by then.
// Arguments: which command after the Open is timed (the first, or the 31st,
// when the history is full and lends its oldest buffer), and whether the
// buffers made ready meanwhile are used (1) or given back first (0), as in
// a program that makes none ready. Each run starts alike: everything given
// back, the file read, the commands before the timed one run, a pause in
// which the buffers asked for are made, the caches filled with other bytes.
void BM_CommandAfterOpenFromNothingKept(benchmark::State& state)
{
    const std::vector<uint8_t> file = bench::FileBytes(bench::RandomDocument(bench::Side, bench::Side));
    const int64_t timed = state.range(0);
    const bool ready = state.range(1) != 0;
    auto session = std::make_unique<EditSession>();
    double faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        session.reset();
        ReleaseKeptPixels();
#if defined(__GLIBC__)
        ::malloc_trim(0);
#endif
        session = std::make_unique<EditSession>();
        ImageDocument doc;
        if (ParseBmp(file, doc) != BmpError::None)
            state.SkipWithError("unreadable");
        session->Install(std::move(doc), PrepareNothing);
        for (int64_t i = 1; i < timed; ++i)
            session->Apply(InvertCommand, PrepareNothing);
        WaitForReadyPixels();
        if (!ready)
            ReleaseKeptPixels();
        EvictCaches();
        state.ResumeTiming();
        const double before = ThreadFaults();
        session->Apply(InvertCommand, PrepareNothing);
        faults += ThreadFaults() - before;
        benchmark::DoNotOptimize(session->Document().Bits.get());
    }
    SetFaultsCounter(state, faults);
    session.reset();
    ReleaseKeptPixels();
}
BENCHMARK(BM_CommandAfterOpenFromNothingKept)->Args({1, 0})->Args({1, 1})->Args({31, 1})->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_CommandAfterOpenFromNothingKept/1/0", "BM_CommandAfterOpenFromNothingKept/31/1", 0);
BENCH_RATIO("BM_CommandAfterOpenFromNothingKept/1/1", "BM_CommandAfterOpenFromNothingKept/31/1", 1.3);

// The same command once the history is full: the copy goes into the buffer
// of the step that falls out.
void BM_CommandWithFullHistory(benchmark::State& state)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    UndoHistory history;
    for (size_t i = 0; i <= UndoHistory::DefaultMaxSteps; ++i)
        RunCommand(doc, history);
    const double before = ThreadFaults();
    for (auto _ : state) {
        RunCommand(doc, history);
        benchmark::DoNotOptimize(doc.Bits.get());
    }
    SetFaultsCounter(state, ThreadFaults() - before);
}
BENCHMARK(BM_CommandWithFullHistory)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_FirstCommandAfterOpen", "BM_CommandWithFullHistory", 1.5);

// A session on the largest image whose history is full, as after a while of
// editing: each command lets the oldest step go.
EditSession FullSession()
{
    EditSession session;
    session.Install(bench::RandomDocument(bench::Side, bench::Side), PrepareNothing);
    for (size_t i = 0; i <= UndoHistory::DefaultMaxSteps; ++i)
        session.Apply(InvertCommand, PrepareNothing);
    return session;
}

const RotateSettings QuarterTurn = {.Angle = 90, .Resize = true, .Background = 0xFFFFFF};

// A command that replaces the image whole (a quarter turn), run with a copy
// of the image for undo: the operation builds the new image and lets the
// old one go.
void BM_ReplacingCommandCopied(benchmark::State& state)
{
    EditSession session = FullSession();
    for (auto _ : state) {
        session.Apply([](Image& image) { return RotateImage(image, QuarterTurn) == RotateOutcome::Done; },
                      PrepareNothing);
        benchmark::DoNotOptimize(session.Document().Bits.get());
    }
}
BENCHMARK(BM_ReplacingCommandCopied)->Unit(benchmark::kMillisecond);

// The same command as the editor runs it: the old image becomes the undo
// step itself.
void BM_ReplacingCommandHandedOver(benchmark::State& state)
{
    EditSession session = FullSession();
    for (auto _ : state) {
        session.Replace([](const Image& current) { return RotatedImage(current, QuarterTurn); },
                        PrepareNothing);
        benchmark::DoNotOptimize(session.Document().Bits.get());
    }
}
BENCHMARK(BM_ReplacingCommandHandedOver)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_ReplacingCommandHandedOver", "BM_ReplacingCommandCopied", 0.9);

// OK of a previewing dialog whose preview has made the result: installing
// it as a step, with a copy of the old image for undo...
void BM_PreviewedOkCopied(benchmark::State& state)
{
    EditSession session = FullSession();
    for (auto _ : state) {
        state.PauseTiming();
        Image previewed = session.Document().Copy();
        state.ResumeTiming();
        session.Apply(
            [&previewed](Image& image) {
                image.ReplaceImage(std::move(previewed));
                return true;
            },
            PrepareNothing);
        benchmark::DoNotOptimize(session.Document().Bits.get());
    }
}
// A fixed count: the result made outside the timing for each step would
// otherwise be made a million times around a handover that takes almost no
// time.
BENCHMARK(BM_PreviewedOkCopied)->Unit(benchmark::kMillisecond)->Iterations(100);

// ...and as the editor installs it, the old image handed over.
void BM_PreviewedOkHandedOver(benchmark::State& state)
{
    EditSession session = FullSession();
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Image> previewed = session.Document().Copy();
        state.ResumeTiming();
        session.Replace([&previewed](const Image&) { return std::move(previewed); }, PrepareNothing);
        benchmark::DoNotOptimize(session.Document().Bits.get());
    }
}
BENCHMARK(BM_PreviewedOkHandedOver)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCH_RATIO("BM_PreviewedOkHandedOver/iterations:100", "BM_PreviewedOkCopied/iterations:100", 0.1);

}  // namespace
