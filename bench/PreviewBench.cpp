// The live preview's latency on the largest image: from a change of the
// dialog's settings to the picture ready for painting on the window's
// thread, and to the view repainted at the zoom that fits the picture, set
// against the operation itself plus one presentation of its result,
// measured in the same run. A burst of 50 moves is set against one
// move: it may cost one stale computation more, never 50.
#include "bench/Bench.h"

#ifdef BMPEDIT_HAVE_UI
#include "ops/filter/Filter.h"
#include "ops/Rotate.h"
#include "ops/Tone.h"
#include "ui/ImageView.h"
#include "ui/PreviewRunner.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <functional>
#include <thread>

namespace {

enum Kind { Tone, Filter7, Rotate30 };

// Queued deliveries need an application object on this thread.
void NeedApplication()
{
    static int argc = 1;
    static char name[] = "bmpedit_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

FilterKernel Blur7()
{
    FilterKernel kernel;
    kernel.Size = 7;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            kernel.At(r, c) = static_cast<float>(1.0 / 49);
    return kernel;
}

// The request of step number i: each differs from the one before, as a
// slider move does.
PreviewRequest RequestOf(Kind kind, int i)
{
    switch (kind) {
    case Tone: {
        const ChannelParams set = ChannelSettings(-50 + i % 100, 20);
        return PreviewOf(ToneSettings{{set, set, set}});
    }
    case Filter7: {
        FilterKernel kernel = Blur7();
        kernel.At(3, 3) += static_cast<float>(i % 100) / 1024;
        return PreviewOf(kernel);
    }
    case Rotate30:
        break;
    }
    return PreviewOf(RotateSettings{.Angle = static_cast<float>(30 + i % 100), .Resize = false, .Background = 0xFFFFFF});
}

// The command's own work for one setting: the operation in place and the
// presentation of its result.
void BM_PreviewReference(benchmark::State& state, Kind kind)
{
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    const ChannelParams set = ChannelSettings(10, 20);
    const ToneSettings sets = {{set, set, set}};
    const FilterKernel kernel = Blur7();
    for (auto _ : state) {
        switch (kind) {
        case Tone: ApplyBrightContrast(doc, sets); break;
        case Filter7: ApplyFilter(doc, kernel); break;
        case Rotate30: RotateImage(doc, {.Angle = 30, .Resize = false, .Background = 0xFFFFFF}); break;
        }
        QImage picture = presentImage(doc);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

// Runs the event loop until the runner has reported the newest picture.
void WaitForPicture(PreviewRunner& runner)
{
    while (!runner.isSettled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// moves requests, then the wait for the picture of the last. The moves
// after the first come while the worker computes the first: the worst case,
// one computation that turns stale before the newest.
void PreviewBenchmark(benchmark::State& state, Kind kind, int moves)
{
    NeedApplication();
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    PreviewRunner runner(presentImage);
    runner.start(doc);
    int step = 0;
    for (auto _ : state) {
        runner.request(RequestOf(kind, step++));
        // On a busy machine the worker may finish the first computation
        // before this thread looks again: its picture then ends the wait.
        if (moves > 1)
            while (!runner.isComputing()) {
                QCoreApplication::processEvents();
                if (runner.isSettled())
                    break;
                std::this_thread::yield();
            }
        for (int i = 1; i < moves; ++i)
            runner.request(RequestOf(kind, step++));
        WaitForPicture(runner);
    }
    runner.stop();
}

// One move as the window shows it at the zoom that fits the picture in a
// 1000 x 900 window: the worker computes and presents the result at that
// zoom, the window's thread takes the picture and repaints the view.
void BM_PreviewRepainted(benchmark::State& state, Kind kind)
{
    NeedApplication();
    ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    const ZoomFactor fit = FitZoom({bench::Side, bench::Side}, {996, 860});
    PreviewRunner runner([fit](const Image& result) { return presentAt(result, fit, true); });
    ZoomedPicture view;
    view.setZoom(fit);
    QImage screen(996, 860, QImage::Format_RGB32);
    QObject::connect(&runner, &PreviewRunner::pictureReady, [&view, &screen](const ShownPicture& picture) {
        view.setPicture(picture);
        QPainter painter(&screen);
        view.paint(painter, QRect(QPoint(0, 0), screen.size()));
    });
    runner.start(doc);
    int step = 0;
    for (auto _ : state) {
        runner.request(RequestOf(kind, step++));
        WaitForPicture(runner);
    }
    runner.stop();
    benchmark::DoNotOptimize(screen.constBits());
}

void BM_PreviewLatency(benchmark::State& state, Kind kind) { PreviewBenchmark(state, kind, 1); }
void BM_PreviewBurst50(benchmark::State& state, Kind kind) { PreviewBenchmark(state, kind, 50); }

// Real time: the preview's work runs on its own thread.
#define PREVIEW_BENCHMARKS(function)                                                  \
    BENCHMARK_CAPTURE(function, tone, Tone)->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK_CAPTURE(function, filter7, Filter7)->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK_CAPTURE(function, rotate30, Rotate30)->Unit(benchmark::kMillisecond)->UseRealTime()

PREVIEW_BENCHMARKS(BM_PreviewReference);
PREVIEW_BENCHMARKS(BM_PreviewLatency);
PREVIEW_BENCHMARKS(BM_PreviewRepainted);
PREVIEW_BENCHMARKS(BM_PreviewBurst50);

// Tone: at most twice the operation and one presentation; the filter and
// the rotation at most one and a half times.
BENCH_RATIO("BM_PreviewLatency/tone/real_time", "BM_PreviewReference/tone/real_time", 2.0);
BENCH_RATIO("BM_PreviewLatency/filter7/real_time", "BM_PreviewReference/filter7/real_time", 1.5);
BENCH_RATIO("BM_PreviewLatency/rotate30/real_time", "BM_PreviewReference/rotate30/real_time", 1.5);
// Shown and repainted at the fit zoom, within one and a half times the
// operation and one presentation at 1:1. The tone curve (about 1 ms) costs
// less than reducing the largest picture once (about 3.5 ms): its ratio is a
// figure without a target.
BENCH_RATIO("BM_PreviewRepainted/tone/real_time", "BM_PreviewReference/tone/real_time", 0);
BENCH_RATIO("BM_PreviewRepainted/filter7/real_time", "BM_PreviewReference/filter7/real_time", 1.5);
BENCH_RATIO("BM_PreviewRepainted/rotate30/real_time", "BM_PreviewReference/rotate30/real_time", 1.5);
// The latest move plus one stale computation: at most twice one move.
BENCH_RATIO("BM_PreviewBurst50/tone/real_time", "BM_PreviewLatency/tone/real_time", 2.0);
BENCH_RATIO("BM_PreviewBurst50/filter7/real_time", "BM_PreviewLatency/filter7/real_time", 2.0);
BENCH_RATIO("BM_PreviewBurst50/rotate30/real_time", "BM_PreviewLatency/rotate30/real_time", 2.0);

}  // namespace
#endif
