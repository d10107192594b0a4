// The picture at a zoom as the view keeps and paints it: what it paints at
// every kind of zoom is the picture pixel under each screen pixel or the
// average of those it covers; a picture made at another zoom, or without its
// upright copy, is completed from what it has or from its source image; and
// the pixel and colour under a point are those of the picture shown.
#include "support/TestImages.h"
#include "ui/ZoomedPicture.h"

#include <QPainter>
#include <QtTest>

#include <vector>

namespace {

// What the view paints of the whole shown picture.
QImage Painted(const ZoomedPicture& zoomed)
{
    QImage screen(zoomed.shownSize(), QImage::Format_RGB32);
    screen.fill(Qt::magenta);
    QPainter painter(&screen);
    zoomed.paint(painter, screen.rect());
    return screen;
}

// The picture reduced as ops/Zoom.h defines it, worked out here from the
// document's rows.
QImage Reduced(const ImageDocument& doc, ZoomFactor zoom)
{
    const QSize size(ShownLength(doc.Width(), zoom), ShownLength(doc.Height(), zoom));
    QImage expected(size, QImage::Format_RGB32);
    std::vector<uint32_t> pixels(static_cast<size_t>(size.width()) * size.height());
    reference::ReducePicture(UprightRows(doc), size.width(), size.height(), pixels.data(), size.width());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            expected.setPixel(x, y, pixels[static_cast<size_t>(y) * size.width() + x]);
    return expected;
}

// The picture enlarged, each screen pixel the picture pixel under its
// centre.
QImage Enlarged(const ImageDocument& doc, ZoomFactor zoom)
{
    const QImage upright = presentImage(doc);
    const QSize size(ShownLength(doc.Width(), zoom), ShownLength(doc.Height(), zoom));
    QImage expected(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const double px = (x + 0.5) * doc.Width() / size.width(), py = (y + 0.5) * doc.Height() / size.height();
            expected.setPixel(x, y, upright.pixel(int(px), int(py)));
        }
    return expected;
}

}  // namespace

class ZoomedPictureTest : public QObject {
    Q_OBJECT
private slots:
    void paintsEachZoomFromTheImage_data();
    void paintsEachZoomFromTheImage();
    void pictureMadeAtAnotherZoomIsReducedAnew();
    void documentPictureIsCompletedFromItsSource();
    void pixelUnderAPointIsThePixelShownThere();
};

void ZoomedPictureTest::paintsEachZoomFromTheImage_data()
{
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("den");
    for (const auto& [num, den] : {std::pair{1, 16}, {1, 3}, {1, 2}, {2, 3}, {97, 137}, {1, 1}, {3, 2}, {3, 1}, {16, 1}})
        QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(num).arg(den))) << num << den;
}

void ZoomedPictureTest::paintsEachZoomFromTheImage()
{
    QFETCH(int, num);
    QFETCH(int, den);
    const ZoomFactor zoom(num, den);
    const ImageDocument doc = testimg::RandomDocument(37, 23, 5);
    const QImage expected = zoom < ZoomFactor(1, 1) ? Reduced(doc, zoom) : Enlarged(doc, zoom);
    // Made at its zoom from the document as the window presents it, and
    // zoomed to it from a picture kept upright, as a preview's is.
    ZoomedPicture made;
    made.setZoom(zoom);
    made.setPicture(presentAt(doc, zoom, false), &doc);
    QCOMPARE(Painted(made), expected);
    ZoomedPicture zoomed;
    zoomed.setPicture(presentImage(doc));
    zoomed.setZoom(zoom);
    QCOMPARE(Painted(zoomed), expected);
}

// A preview computed while the user zoomed: its reduction is of the old
// zoom, and the view makes the one of its own.
void ZoomedPictureTest::pictureMadeAtAnotherZoomIsReducedAnew()
{
    const ImageDocument doc = testimg::RandomDocument(64, 40, 6);
    ZoomedPicture zoomed;
    zoomed.setZoom(ZoomFactor(1, 4));
    zoomed.setPicture(presentAt(doc, ZoomFactor(1, 2), true));
    QCOMPARE(Painted(zoomed), Reduced(doc, ZoomFactor(1, 4)));
    zoomed.setZoom(ZoomFactor(2, 1));
    QCOMPARE(Painted(zoomed), Enlarged(doc, ZoomFactor(2, 1)));
}

// Presented reduced, the document keeps no upright copy of its own; what
// another zoom or a look at the picture needs comes from the document.
void ZoomedPictureTest::documentPictureIsCompletedFromItsSource()
{
    const ImageDocument doc = testimg::RandomDocument(50, 30, 7);
    const ShownPicture shown = presentAt(doc, ZoomFactor(1, 3), false);
    QVERIFY(shown.upright.isNull());
    ZoomedPicture zoomed;
    zoomed.setZoom(ZoomFactor(1, 3));
    zoomed.setPicture(shown, &doc);
    QCOMPARE(zoomed.picture(), presentImage(doc));
    zoomed.setZoom(ZoomFactor(1, 2));
    QCOMPARE(Painted(zoomed), Reduced(doc, ZoomFactor(1, 2)));
    zoomed.setZoom(ZoomFactor(3, 1));
    QCOMPARE(Painted(zoomed), Enlarged(doc, ZoomFactor(3, 1)));
}

void ZoomedPictureTest::pixelUnderAPointIsThePixelShownThere()
{
    // The "F": its rows as shown are the buffer's turned over.
    const ImageDocument doc = testimg::LetterF();
    const QImage upright = presentImage(doc);
    for (const ZoomFactor zoom : {ZoomFactor(1, 2), ZoomFactor(1, 1), ZoomFactor(3, 2), ZoomFactor(4, 1)}) {
        for (const bool kept : {false, true}) {
            ZoomedPicture zoomed;
            zoomed.setZoom(zoom);
            zoomed.setPicture(presentAt(doc, zoom, kept), &doc);
            const QImage painted = Painted(zoomed);
            const QSize shown = zoomed.shownSize();
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const std::optional<QPoint> pixel = zoomed.pixelAt(QPoint(x, y));
                    QVERIFY(pixel);
                    QCOMPARE(zoomed.colorAt(*pixel), upright.pixel(*pixel));
                    // Enlarged, the screen pixel shows exactly that pixel.
                    if (zoom >= ZoomFactor(1, 1))
                        QCOMPARE(painted.pixel(x, y), upright.pixel(*pixel));
                }
            QVERIFY(!zoomed.pixelAt(QPoint(shown.width(), 0)));
            QVERIFY(!zoomed.pixelAt(QPoint(0, shown.height())));
            QVERIFY(!zoomed.pixelAt(QPoint(-1, 0)));
        }
    }
    // Top left as the user sees it: buffer row 4 of the "F".
    ZoomedPicture zoomed;
    zoomed.setPicture(presentAt(doc, ZoomFactor(1, 1), false), &doc);
    QCOMPARE(*zoomed.pixelAt(QPoint(0, 0)), QPoint(0, 0));
    QCOMPARE(zoomed.colorAt(QPoint(0, 0)) & 0xFFFFFF, testimg::Rgb(doc, 0, 4));
}

QTEST_MAIN(ZoomedPictureTest)
#include "tst_zoomedpicture.moc"
