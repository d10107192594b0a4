// One repaint of a full window's view of the largest image at a quarter, at
// 1:1 and at four times its size, each set against the 1:1 repaint: only the
// visible part is read, so scrolling stays as smooth zoomed as at 1:1.
#include "bench/Bench.h"

#ifdef BMPEDIT_HAVE_UI
#include "ui/ImageView.h"
#include "ui/ZoomedPicture.h"

#include <QImage>
#include <QPainter>

namespace {

// A large window's view, scrolled into the middle of the picture.
constexpr int ViewportWidth = 1600, ViewportHeight = 1000;

void BM_PaintView(benchmark::State& state)
{
    const int step = static_cast<int>(state.range(0));
    const ImageDocument doc = bench::RandomDocument(bench::Side, bench::Side);
    ZoomedPicture zoomed;
    zoomed.setPicture(presentImage(doc));
    zoomed.setStep(step);
    // The window's backing store has the screen's 32-bit format.
    QImage screen(ViewportWidth, ViewportHeight, QImage::Format_RGB32);
    const QSize shown = zoomed.shownSize();
    const QRect visible(std::max(0, (shown.width() - ViewportWidth) / 2),
                        std::max(0, (shown.height() - ViewportHeight) / 2), ViewportWidth, ViewportHeight);
    for (auto _ : state) {
        QPainter painter(&screen);
        painter.translate(-visible.topLeft());
        zoomed.paint(painter, visible);
        painter.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_PaintView)->Arg(-2)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCH_RATIO("BM_PaintView/-2", "BM_PaintView/0", 2.0);
BENCH_RATIO("BM_PaintView/2", "BM_PaintView/0", 2.0);

}  // namespace
#endif
