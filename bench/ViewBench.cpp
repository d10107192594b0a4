// The view of the largest image: its reduction at the zoom that fits it in a
// window, the repaints at a quarter, at the fit, at 1:1, at 150 % and at four
// times its size, and a command's presentation at the fit against 1:1.
#include "bench/Bench.h"
#include "ops/Zoom.h"

#include <cstring>
#include <vector>

namespace {

// The zoom that fits the largest image in a 1000 x 900 window: 860 / 2048.
constexpr int32_t FitSide = 860;

// The reduced picture at the fit zoom, at each vector level and as the plain
// loop (see bench::LevelScope).
void BM_ReduceAtLevel(benchmark::State& state)
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    const PixelRows rows = UprightRows(doc);
    std::vector<uint32_t> shown(size_t{FitSide} * FitSide);
    const bench::LevelScope level(state);
    for (auto _ : state) {
        if (level.Reference())
            reference::ReducePicture(rows, FitSide, FitSide, shown.data(), FitSide);
        else
            ReducePicture(rows, FitSide, FitSide, shown.data(), FitSide);
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_ReduceAtLevel)->Apply([](auto* b) { bench::AddLevelArguments(b); })->Unit(benchmark::kMillisecond);

// One copy of the image's bytes: what the 1:1 picture costs for its own copy.
void BM_CopyPictureBytes(benchmark::State& state)
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    std::vector<uint8_t> copy(static_cast<size_t>(doc.ImageSize));
    for (auto _ : state) {
        std::memcpy(copy.data(), doc.Bits.get(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyPictureBytes)->Unit(benchmark::kMillisecond);

}  // namespace

#ifdef BMPEDIT_HAVE_UI
#include "ui/ImageView.h"
#include "ui/ZoomedPicture.h"

#include <QImage>
#include <QPainter>

namespace {

// A large window's view, scrolled into the middle of the picture.
constexpr int ViewportWidth = 1600, ViewportHeight = 1000;

// The zooms the benchmarks below are run at, by index.
ZoomFactor ZoomOf(int64_t index)
{
    switch (index) {
    case 0: return ZoomFactor(1, 4);
    case 1: return ZoomFactor(FitSide, bench::Side);
    case 2: return ZoomFactor(1, 1);
    case 3: return ZoomFactor(3, 2);
    default: return ZoomFactor(4, 1);
    }
}

void PaintVisible(const ZoomedPicture& zoomed, QImage& screen, QSize viewport)
{
    const QSize shown = zoomed.shownSize();
    const QRect visible(std::max(0, (shown.width() - viewport.width()) / 2),
                        std::max(0, (shown.height() - viewport.height()) / 2), viewport.width(), viewport.height());
    QPainter painter(&screen);
    painter.translate(-visible.topLeft());
    zoomed.paint(painter, visible);
    painter.end();
    benchmark::DoNotOptimize(screen.constBits());
}

// One repaint of a full window's view of the largest image at a zoom: only
// the visible part is read, so scrolling stays as smooth zoomed as at 1:1.
void BM_PaintView(benchmark::State& state)
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    ZoomedPicture zoomed;
    zoomed.setZoom(ZoomOf(state.range(0)));
    zoomed.setPicture(presentAt(doc, zoomed.zoom(), false), &doc);
    // The window's backing store has the screen's 32-bit format.
    QImage screen(ViewportWidth, ViewportHeight, QImage::Format_RGB32);
    for (auto _ : state)
        PaintVisible(zoomed, screen, screen.size());
}
BENCHMARK(BM_PaintView)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

BENCH_RATIO("BM_PaintView/0", "BM_PaintView/2", 2.0);
BENCH_RATIO("BM_PaintView/4", "BM_PaintView/2", 2.0);

// What the window does with the picture after a command: presents it at the
// zoom and repaints the view, 1000 x 900 as the real-window measurement
// has it, at the fit zoom set against 1:1. A figure: the target is the whole
// command's CPU in the real window (window-cost, Ctrl+I at the fit zoom
// within 1.3 times 1:1), where the operation, its undo copy and the
// window system's share come on top of both.
void BM_PresentAndPaint(benchmark::State& state)
{
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    ZoomedPicture zoomed;
    zoomed.setZoom(ZoomOf(state.range(0)));
    QImage screen(1000, 900, QImage::Format_RGB32);
    for (auto _ : state) {
        zoomed.setPicture(presentAt(doc, zoomed.zoom(), false), &doc);
        PaintVisible(zoomed, screen, screen.size());
    }
}
BENCHMARK(BM_PresentAndPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCH_RATIO("BM_PresentAndPaint/1", "BM_PresentAndPaint/2", 0);

}  // namespace
#endif
