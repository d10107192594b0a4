// The selection in the main window: dragging on the picture at several
// zooms, the keys and clicks that select all or nothing, the outline over
// the picture, copy and crop of the selected pixels (the crop against the
// batch tool's bytes), and what each command does to the selection.
#include "core/Bmp.h"
#include "support/ScriptedPlatform.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"
#include "ui/BrightnessDialog.h"
#include "ui/Clipboard.h"
#include "ui/ImageArea.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>
#include <QScrollBar>
#include <QRegion>
#include <QSet>
#include <QSlider>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <optional>

Q_DECLARE_METATYPE(ZoomFactor)

namespace {

ImageArea* Area()
{
    return Child<ImageArea>(&Editor(), "scrollArea");
}

QWidget* Viewport()
{
    return Area()->viewport();
}

QString Status()
{
    return Child<QLabel>(&Editor(), "statusLabel")->text();
}

QLabel* SelectionPanel()
{
    return Child<QLabel>(&Editor(), "selectionLabel");
}

// The window at 600 x 500, shown and active, so that its keys work.
void ShowEditor()
{
    Editor().resize(600, 500);
    Editor().show();
    QVERIFY(QTest::qWaitForWindowActive(&Editor()));
}

// Loads doc from dir/name, so that the window starts unchanged with a name.
QString Load(const QTemporaryDir& dir, const ImageDocument& doc, const char* name = "source.bmp")
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (SaveDocument(doc, path.toStdString()) != BmpError::None)
        qFatal("could not write %s", name);
    if (!Editor().loadFile(path.toStdString()))
        qFatal("could not load %s", name);
    return path;
}

// The mouse as the window system hands it over: to the window, which finds
// the widget under it and keeps sending to it while the button is held, also
// beyond the window's edges. Points are the viewport's.
void Press(QPoint at)
{
    QTest::mousePress(Editor().windowHandle(), Qt::LeftButton, Qt::NoModifier, Viewport()->mapTo(&Editor(), at));
}
void MoveTo(QPoint at)
{
    QTest::mouseMove(Editor().windowHandle(), Viewport()->mapTo(&Editor(), at));
}
void Release(QPoint at)
{
    QTest::mouseRelease(Editor().windowHandle(), Qt::LeftButton, Qt::NoModifier, Viewport()->mapTo(&Editor(), at));
}
// A drag by hand: pressed, moved on the way and to the end, released there.
void Drag(QPoint from, QPoint to)
{
    Press(from);
    MoveTo((from + to) / 2);
    MoveTo(to);
    Release(to);
}

QString SelectionText(const QRect& r)
{
    return QStringLiteral("Выделение: %1, %2 — %3 × %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The selection is r (or none), and the panel beside the status line says
// so; the status line keeps the picture's size.
void ExpectSelection(const std::optional<QRect>& r, const QSize& pictureSize)
{
    QCOMPARE(Area()->selection(), r);
    QCOMPARE(SelectionPanel()->isVisibleTo(&Editor()), r.has_value());
    if (r)
        QCOMPARE(SelectionPanel()->text(), SelectionText(*r));
    QCOMPARE(Status(), QStringLiteral("Ширина: %1, Высота: %2").arg(pictureSize.width()).arg(pictureSize.height()));
}

// The pixel (x, y) of the picture as shown, as 0xFFRRGGBB.
QRgb ShownPixel(const ImageDocument& doc, int x, int y)
{
    return 0xFF000000u | testimg::Rgb(doc, x, doc.Height() - 1 - y);
}

}  // namespace

class SelectionTest : public QObject {
    Q_OBJECT
private slots:
    void dragSelectsWholePixels_data();
    void dragSelectsWholePixels();
    void keysAndClicksSelectAllOrNothing_data();
    void keysAndClicksSelectAllOrNothing();
    void outlineLiesOverThePictureNotInIt_data();
    void outlineLiesOverThePictureNotInIt();
    void outlineWaitsWhileADialogPreviews();
    void screenFollowsTheDrag();
    void copyTakesJustTheSelectedPixels_data();
    void copyTakesJustTheSelectedPixels();
    void cropGivesTheBatchToolsBytes_data();
    void cropGivesTheBatchToolsBytes();
    void cropWithoutASelectionDoesNothing();
    void commandsActOnTheWholePicture_data();
    void commandsActOnTheWholePicture();
};

void SelectionTest::dragSelectsWholePixels_data()
{
    QTest::addColumn<ZoomFactor>("zoom");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<std::optional<QRect>>("selected");
    // A 300 x 200 picture. The points are the viewport's; each corner goes
    // to the picture corner nearest to it.
    const QPoint top(0, 0);
    const ZoomFactor one(1, 1), quarter(1, 4), three(3, 1), sixteen(16, 1);
    QTest::newRow("1:1") << one << top << QPoint(50, 40) << QPoint(150, 120)
                         << std::optional(QRect(50, 40, 100, 80));
    QTest::newRow("1:1, up and to the left") << one << top << QPoint(150, 120) << QPoint(50, 40)
                                             << std::optional(QRect(50, 40, 100, 80));
    QTest::newRow("1:1, past the right and bottom edges")
        << one << top << QPoint(250, 150) << QPoint(420, 330) << std::optional(QRect(250, 150, 50, 50));
    QTest::newRow("1:1, past the left and top edges, beyond the window")
        << one << top << QPoint(20, 30) << QPoint(-400, -300) << std::optional(QRect(0, 0, 20, 30));
    QTest::newRow("1:1, straight down: no width, no selection")
        << one << top << QPoint(20, 30) << QPoint(20, 130) << std::optional<QRect>();
    // Every shown pixel four picture pixels wide and high.
    QTest::newRow("1/4") << quarter << top << QPoint(10, 5) << QPoint(30, 25) << std::optional(QRect(40, 20, 80, 80));
    QTest::newRow("1/4, beyond the picture to the whole of it")
        << quarter << top << QPoint(0, 0) << QPoint(90, 70) << std::optional(QRect(0, 0, 300, 200));
    // Every picture pixel a square of 3: 20 / 3 = 6.67 goes to corner 7,
    // 10 / 3 = 3.33 to corner 3.
    QTest::newRow("3") << three << top << QPoint(20, 10) << QPoint(100, 61) << std::optional(QRect(7, 3, 26, 17));
    QTest::newRow("3, scrolled") << three << QPoint(300, 120) << QPoint(20, 10) << QPoint(100, 61)
                                 << std::optional(QRect(107, 43, 26, 17));
    QTest::newRow("3, past the right and bottom edges, beyond the window")
        << three << QPoint(300, 100) << QPoint(500, 400) << QPoint(700, 600) << std::optional(QRect(267, 167, 33, 33));
    // Every picture pixel a square of 16: 20 / 16 = 1.25 goes to corner 1,
    // 60 / 16 = 3.75 to corner 4.
    QTest::newRow("16") << sixteen << top << QPoint(20, 10) << QPoint(100, 60) << std::optional(QRect(1, 1, 5, 3));
    QTest::newRow("16, a drag inside one pixel selects nothing")
        << sixteen << top << QPoint(17, 17) << QPoint(23, 23) << std::optional<QRect>();
    // Scrolled by (1600, 800), 100 and 50 pixels' width.
    QTest::newRow("16, scrolled") << sixteen << QPoint(1600, 800) << QPoint(20, 10) << QPoint(100, 60)
                                  << std::optional(QRect(101, 51, 5, 3));
}

// Real mouse events through the window, at the zooms of the table; the
// selection, its panel and the untouched status line and image.
void SelectionTest::dragSelectsWholePixels()
{
    QFETCH(ZoomFactor, zoom);
    QFETCH(QPoint, scroll);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(std::optional<QRect>, selected);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const ImageDocument source = testimg::RandomDocument(300, 200, 3);
    Load(dir, source);
    ShowEditor();
    Area()->setZoom(zoom, QPoint(0, 0));
    QCOMPARE(Area()->zoom(), zoom);
    Area()->horizontalScrollBar()->setValue(scroll.x());
    Area()->verticalScrollBar()->setValue(scroll.y());
    QCOMPARE(QPoint(Area()->horizontalScrollBar()->value(), Area()->verticalScrollBar()->value()), scroll);

    Drag(from, to);
    ExpectSelection(selected, {300, 200});
    QVERIFY(testimg::SameImage(Editor().document(), source));
    QVERIFY(!Editor().isModified());
    QVERIFY(!Editor().session().CanUndo());
    QVERIFY(platform.messages.empty());
}

void SelectionTest::keysAndClicksSelectAllOrNothing_data()
{
    QTest::addColumn<std::function<void()>>("act");
    QTest::addColumn<std::optional<QRect>>("selected");
    // From a selection of (20, 10, 30, 40) on the 300 x 200 picture at 1:1.
    QTest::newRow("Ctrl+A") << std::function<void()>([] { QTest::keyClick(&Editor(), Qt::Key_A, Qt::ControlModifier); })
                            << std::optional(QRect(0, 0, 300, 200));
    QTest::newRow("Esc") << std::function<void()>([] { QTest::keyClick(&Editor(), Qt::Key_Escape); })
                         << std::optional<QRect>();
    QTest::newRow("a click inside the selection")
        << std::function<void()>([] { Drag(QPoint(30, 30), QPoint(30, 30)); }) << std::optional<QRect>();
    QTest::newRow("a click outside the picture")
        << std::function<void()>([] { Drag(QPoint(400, 300), QPoint(400, 300)); }) << std::optional<QRect>();
    QTest::newRow("a new drag") << std::function<void()>([] { Drag(QPoint(100, 100), QPoint(90, 95)); })
                                << std::optional(QRect(90, 95, 10, 5));
    // Esc ends the drag too: the mouse moving on selects nothing.
    QTest::newRow("Esc while dragging") << std::function<void()>([] {
        Press(QPoint(100, 100));
        MoveTo(QPoint(150, 150));
        QTest::keyClick(&Editor(), Qt::Key_Escape);
        MoveTo(QPoint(160, 170));
        Release(QPoint(160, 170));
    }) << std::optional<QRect>();
    QTest::newRow("Ctrl+A while dragging") << std::function<void()>([] {
        Press(QPoint(100, 100));
        MoveTo(QPoint(150, 150));
        QTest::keyClick(&Editor(), Qt::Key_A, Qt::ControlModifier);
        MoveTo(QPoint(160, 170));
        Release(QPoint(160, 170));
    }) << std::optional(QRect(0, 0, 300, 200));
}

void SelectionTest::keysAndClicksSelectAllOrNothing()
{
    QFETCH(std::function<void()>, act);
    QFETCH(std::optional<QRect>, selected);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    Load(dir, testimg::RandomDocument(300, 200, 4));
    ShowEditor();
    Drag(QPoint(20, 10), QPoint(50, 50));
    ExpectSelection(QRect(20, 10, 30, 40), {300, 200});
    act();
    ExpectSelection(selected, {300, 200});
    QVERIFY(!Editor().isModified());
    QVERIFY(platform.messages.empty());
}

void SelectionTest::outlineLiesOverThePictureNotInIt_data()
{
    QTest::addColumn<ZoomFactor>("zoom");
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<QRect>("outline");   // the view pixels it covers
    const ZoomFactor one(1, 1);
    QTest::newRow("1:1") << one << QRect(50, 40, 100, 80) << QRect(50, 40, 100, 80);
    QTest::newRow("1:1, one pixel") << one << QRect(7, 9, 1, 1) << QRect(7, 9, 1, 1);
    QTest::newRow("1:1, the whole picture") << one << QRect(0, 0, 300, 200) << QRect(0, 0, 300, 200);
    QTest::newRow("1/4") << ZoomFactor(1, 4) << QRect(40, 20, 80, 80) << QRect(10, 5, 20, 20);
    QTest::newRow("1/4, one pixel, still seen") << ZoomFactor(1, 4) << QRect(41, 21, 1, 1) << QRect(10, 5, 1, 1);
    // 300 x 200 shown 200 x 133: the shown pixels that hold the centres of
    // picture pixels 3 to 5 are 2 and 3 across and down.
    QTest::newRow("2/3") << ZoomFactor(2, 3) << QRect(3, 3, 3, 3) << QRect(2, 2, 2, 2);
    QTest::newRow("3") << ZoomFactor(3, 1) << QRect(7, 3, 26, 17) << QRect(21, 9, 78, 51);
    QTest::newRow("16") << ZoomFactor(16, 1) << QRect(1, 1, 5, 3) << QRect(16, 16, 80, 48);
}

// On a grey picture, the pixels the outline covers are black or white, with
// both on every side long enough for a dash; the pixels beside it stay grey;
// the document and the picture the window keeps hold no trace of it.
void SelectionTest::outlineLiesOverThePictureNotInIt()
{
    QFETCH(ZoomFactor, zoom);
    QFETCH(QRect, selection);
    QFETCH(QRect, outline);
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowBlankImage(300, 200, 0x808080);
    const ImageDocument grey = testimg::Copy(Editor().document());
    ShowEditor();
    Area()->setZoom(zoom, QPoint(0, 0));
    Area()->setSelection(selection);

    // The outline and a few pixels around it.
    const QRect around = outline.adjusted(-4, -4, 4, 4) & View()->rect();
    const QImage shown = View()->grab(around).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), around.size());
    const QRgb greyPixel = qRgb(0x80, 0x80, 0x80);
    const auto onOutline = [&outline](QPoint p) {
        return outline.contains(p) && !outline.adjusted(1, 1, -1, -1).contains(p);
    };
    QSet<QRgb> left, top;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x) {
            const QRgb pixel = shown.pixel(QPoint(x, y) - around.topLeft());
            if (onOutline({x, y})) {
                QVERIFY2(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255),
                         qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(pixel, 8, 16)));
                if (x == outline.left())
                    left << pixel;
                if (y == outline.top())
                    top << pixel;
            } else {
                QVERIFY2(pixel == greyPixel, qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(pixel, 8, 16)));
            }
        }
    if (outline.height() >= 8)
        QCOMPARE(left.size(), 2);
    if (outline.width() >= 8)
        QCOMPARE(top.size(), 2);
    QVERIFY(testimg::SameImage(Editor().document(), grey));
    QVERIFY(View()->picture() == presentImage(grey));
}

// While the brightness dialog previews, the outline is not drawn and a drag
// selects nothing; Cancel brings the selection back as it was, OK keeps it
// over the brightened picture of the same size.
void SelectionTest::outlineWaitsWhileADialogPreviews()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowBlankImage(300, 200, 0x808080);
    ShowEditor();
    const QRect selection(50, 40, 100, 80);
    Area()->setSelection(selection);
    const auto outlineShown = [] {
        const QImage shown = View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return shown.pixel(50, 40) == qRgb(0, 0, 0) || shown.pixel(50, 40) == qRgb(255, 255, 255);
    };
    QVERIFY(outlineShown());
    for (const bool ok : {false, true}) {
        bool hiddenMeanwhile = false;
        platform.dialogs.push_back([&](ModalDialog& dialog) {
            Child<QSlider>(&dialog, "brightnessSlider")->setValue(40);
            // Once the preview shows the brighter picture.
            hiddenMeanwhile = QTest::qWaitFor([] { return View()->picture().pixel(200, 150) != qRgb(0x80, 0x80, 0x80); },
                                              10000) &&
                              !outlineShown();
            Drag(QPoint(10, 10), QPoint(30, 30));
            hiddenMeanwhile = hiddenMeanwhile && Area()->selection() == selection;
            if (ok)
                Child<QPushButton>(&dialog, "okButton")->click();
            return ok ? ModalResult::None : ModalResult::Cancel;
        });
        Action("brightnessContrastAction")->trigger();
        QVERIFY(platform.dialogs.empty());
        QVERIFY(hiddenMeanwhile);
        QVERIFY(outlineShown());
        ExpectSelection(selection, {300, 200});
        QCOMPARE(Editor().isModified(), ok);
    }
    QVERIFY(platform.messages.empty());
}

// What the screen shows, not a fresh rendering: as the drag grows and
// shrinks the selection, each outline it leaves is painted over with the
// picture again.
void SelectionTest::screenFollowsTheDrag()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowBlankImage(300, 200, 0x808080);
    ShowEditor();
    Area()->setZoom(ZoomFactor(2, 1), QPoint(0, 0));   // each picture pixel 2 x 2
    // The part of the view on screen, in the view's coordinates.
    const QRect visible = View()->visibleRegion().boundingRect();
    QVERIFY(visible.contains(QRect(0, 0, 300, 250)));
    const auto onScreen = [&visible] {
        QCoreApplication::processEvents();
        const QRect inWindow(View()->mapTo(&Editor(), visible.topLeft()), visible.size());
        return Editor().screen()->grabWindow(Editor().winId()).toImage().copy(inWindow);
    };
    const auto outlinedPixels = [&visible](const QImage& shown) {
        QRegion outlined;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != qRgb(0x80, 0x80, 0x80))
                    outlined += QRect(visible.topLeft() + QPoint(x, y), QSize(1, 1));
        return outlined;
    };
    Press(QPoint(20, 20));
    for (const QPoint to : {QPoint(200, 150), QPoint(300, 250), QPoint(60, 40), QPoint(120, 80)}) {
        MoveTo(to);
        const QRect outline = QRect(QPoint(20, 20), to - QPoint(1, 1));
        const QRegion expected = QRegion(outline).subtracted(QRegion(outline.adjusted(1, 1, -1, -1)));
        QVERIFY(QTest::qWaitFor([&] { return (outlinedPixels(onScreen()) ^ expected).isEmpty(); }, 5000));
    }
    Release(QPoint(120, 80));
    ExpectSelection(QRect(10, 10, 50, 30), {300, 200});
    QVERIFY(platform.messages.empty());
}

void SelectionTest::copyTakesJustTheSelectedPixels_data()
{
    QTest::addColumn<std::optional<QRect>>("selection");
    QTest::addColumn<QRect>("copied");
    // A 37 x 23 picture: rows with a byte of padding.
    QTest::newRow("none: the whole picture") << std::optional<QRect>() << QRect(0, 0, 37, 23);
    QTest::newRow("all") << std::optional(QRect(0, 0, 37, 23)) << QRect(0, 0, 37, 23);
    QTest::newRow("inside, odd width") << std::optional(QRect(5, 3, 11, 7)) << QRect(5, 3, 11, 7);
    QTest::newRow("the bottom right pixel") << std::optional(QRect(36, 22, 1, 1)) << QRect(36, 22, 1, 1);
    QTest::newRow("the top row") << std::optional(QRect(0, 0, 37, 1)) << QRect(0, 0, 37, 1);
}

// Both formats on the clipboard hold exactly the selected pixels; the
// document and the selection stay.
void SelectionTest::copyTakesJustTheSelectedPixels()
{
    QFETCH(std::optional<QRect>, selection);
    QFETCH(QRect, copied);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const ImageDocument source = testimg::RandomDocument(37, 23, 8);
    Load(dir, source);
    ShowEditor();
    Area()->setSelection(selection);
    QTest::keyClick(&Editor(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    QVERIFY(offered);
    QCOMPARE(offered->formats(), QStringList({"image/png", "image/bmp"}));
    for (const QString& format : offered->formats()) {
        const QImage picture = QImage::fromData(offered->data(format));
        QCOMPARE(picture.size(), copied.size());
        for (int y = 0; y < copied.height(); ++y)
            for (int x = 0; x < copied.width(); ++x)
                QCOMPARE(picture.pixel(x, y), ShownPixel(source, copied.x() + x, copied.y() + y));
    }
    QVERIFY(testimg::SameImage(Editor().document(), source));
    QVERIFY(!Editor().isModified());
    ExpectSelection(selection, {37, 23});
    QVERIFY(platform.messages.empty());
}

void SelectionTest::cropGivesTheBatchToolsBytes_data()
{
    QTest::addColumn<QRect>("selection");
    // A 37 x 23 picture, 1 byte of padding a row; the crops' widths of 1, 2,
    // 3, 4 and 5 have 3, 2, 1, 0 and 1 bytes a row.
    QTest::newRow("the whole picture") << QRect(0, 0, 37, 23);
    QTest::newRow("top left corner") << QRect(0, 0, 5, 4);
    QTest::newRow("bottom right corner") << QRect(30, 17, 7, 6);
    QTest::newRow("top left pixel") << QRect(0, 0, 1, 1);
    QTest::newRow("bottom right pixel") << QRect(36, 22, 1, 1);
    QTest::newRow("one wide") << QRect(3, 2, 1, 9);
    QTest::newRow("two wide") << QRect(3, 2, 2, 9);
    QTest::newRow("three wide") << QRect(3, 2, 3, 9);
    QTest::newRow("four wide") << QRect(3, 2, 4, 9);
    QTest::newRow("five wide") << QRect(3, 2, 5, 9);
    QTest::newRow("one row") << QRect(0, 11, 37, 1);
}

// Ctrl+Shift+X: the file the window then saves has the bytes of the batch
// tool's --crop of the same file; the crop is one step, shown with its size,
// marked changed, the selection gone; undo gives the picture back exactly.
void SelectionTest::cropGivesTheBatchToolsBytes()
{
    QFETCH(QRect, selection);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    // Random padding bytes too: neither a crop nor the undo may carry them.
    const ImageDocument source = testimg::RandomDocument(37, 23, 12);
    const QString sourcePath = Load(dir, source);
    const ImageDocument loaded = testimg::Copy(Editor().document());
    ShowEditor();
    Area()->setSelection(selection);

    QTest::keyClick(&Editor(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    ExpectSelection(std::nullopt, selection.size());
    QCOMPARE(View()->size(), selection.size());
    QVERIFY(Editor().isModified());
    QCOMPARE(Editor().session().History().UndoSteps(), size_t(1));

    const std::string windowPath = dir.filePath(QStringLiteral("window.bmp")).toStdString();
    const std::string batchPath = dir.filePath(QStringLiteral("batch.bmp")).toStdString();
    QVERIFY(Editor().saveFile(windowPath));
    const std::string rect =
        QStringLiteral("%1,%2,%3,%4").arg(selection.x()).arg(selection.y()).arg(selection.width()).arg(selection.height()).toStdString();
    const testfiles::BatchOutcome batch = testfiles::RunBatch({"--crop", rect, sourcePath.toStdString(), batchPath});
    QCOMPARE(batch.Code, 0);
    QCOMPARE(testfiles::ReadAll(windowPath), testfiles::ReadAll(batchPath));

    QTest::keyClick(&Editor(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(testimg::SameImage(Editor().document(), loaded));
    QCOMPARE(Status(), QStringLiteral("Ширина: 37, Высота: 23"));
    QVERIFY(View()->picture() == presentImage(loaded));
    QVERIFY(platform.messages.empty());
}

// Without a selection the key and the window's command take no step and
// change nothing; the context menu's item is disabled meanwhile (see
// tst_imagearea).
void SelectionTest::cropWithoutASelectionDoesNothing()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const ImageDocument source = testimg::RandomDocument(37, 23, 13);
    Load(dir, source);
    ShowEditor();
    QTest::keyClick(&Editor(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    Editor().cropToSelection();
    Drag(QPoint(10, 10), QPoint(10, 10));   // a click: still none
    Editor().cropToSelection();
    QVERIFY(testimg::SameImage(Editor().document(), source));
    QVERIFY(!Editor().isModified());
    QVERIFY(!Editor().session().CanUndo());
    ExpectSelection(std::nullopt, {37, 23});
    QVERIFY(platform.messages.empty());
}

namespace {

// A command from the state the table below starts in, with the answers its
// dialogs get; dir holds other.bmp, a picture to open or drop.
struct Command {
    std::function<void(ScriptedPlatform&, const QTemporaryDir&)> run;
};

}  // namespace

Q_DECLARE_METATYPE(Command)

void SelectionTest::commandsActOnTheWholePicture_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("kept");
    const auto trigger = [](const char* action) {
        return Command{[action](ScriptedPlatform&, const QTemporaryDir&) { Action(action)->trigger(); }};
    };
    const auto withDialog = [](const char* action, std::function<void(ModalDialog&)> act) {
        return Command{[action, act](ScriptedPlatform& platform, const QTemporaryDir&) {
            platform.dialogs.push_back(ActAndOk(act));
            Action(action)->trigger();
        }};
    };
    const auto scaleTo = [](const char* width, const char* height) {
        return [width, height](ModalDialog& d) {
            Child<QLineEdit>(&d, "widthEdit")->setText(QString::fromLatin1(width));
            Child<QLineEdit>(&d, "heightEdit")->setText(QString::fromLatin1(height));
        };
    };
    // An angle, or a quarter turn clockwise for nullptr.
    const auto rotateBy = [](const char* angle, bool resize) {
        return [angle, resize](ModalDialog& d) {
            Child<QRadioButton>(&d, angle ? "anyAngleButton" : "clockwiseButton")->setChecked(true);
            if (angle)
                Child<QLineEdit>(&d, "angleEdit")->setText(QString::fromLatin1(angle));
            Child<QCheckBox>(&d, "resizeBox")->setChecked(resize);
        };
    };
    // The same size: the selection stays.
    QTest::newRow("invert") << trigger("invertAction") << true;
    QTest::newRow("fill") << Command{[](ScriptedPlatform& platform, const QTemporaryDir&) {
        platform.colors.push_back(RgbColor(0x00FF00));
        Action("fillAction")->trigger();
    }} << true;
    QTest::newRow("mirror left to right") << trigger("mirrorLeftRightAction") << true;
    QTest::newRow("mirror top to bottom") << trigger("mirrorTopBottomAction") << true;
    QTest::newRow("blur") << trigger("blurAction") << true;
    QTest::newRow("brightness") << withDialog("brightnessContrastAction", [](ModalDialog& d) {
        Child<QSlider>(&d, "brightnessSlider")->setValue(40);
    }) << true;
    QTest::newRow("scale to the same size") << withDialog("scaleAction", scaleTo("40", "30")) << true;
    QTest::newRow("rotate by 30 without resize") << withDialog("rotateAction", rotateBy("30", false)) << true;
    QTest::newRow("rotate by 90 without resize") << withDialog("rotateAction", rotateBy(nullptr, false)) << true;
    QTest::newRow("copy") << trigger("copyAction") << true;
    QTest::newRow("save") << trigger("saveAction") << true;
    // Another size, or another picture: it goes.
    QTest::newRow("scale") << withDialog("scaleAction", scaleTo("13", "7")) << false;
    QTest::newRow("rotate by 30 with resize") << withDialog("rotateAction", rotateBy("30", true)) << false;
    QTest::newRow("rotate by 90 with resize") << withDialog("rotateAction", rotateBy(nullptr, true)) << false;
    QTest::newRow("undo") << trigger("undoAction") << false;
    QTest::newRow("redo") << trigger("redoAction") << false;
    QTest::newRow("new") << Command{[](ScriptedPlatform& platform, const QTemporaryDir&) {
        platform.answers.push_back(MessageAnswer::No);
        platform.dialogs.push_back(ActAndOk([](ModalDialog&) {}));
        Action("newAction")->trigger();
    }} << false;
    QTest::newRow("open") << Command{[](ScriptedPlatform& platform, const QTemporaryDir& dir) {
        platform.answers.push_back(MessageAnswer::No);
        platform.openNames.push_back(dir.filePath(QStringLiteral("other.bmp")));
        Action("openAction")->trigger();
    }} << false;
    QTest::newRow("paste") << Command{[](ScriptedPlatform& platform, const QTemporaryDir&) {
        QGuiApplication::clipboard()->setImage(presentImage(testimg::Numbered(7, 5)));
        platform.answers.push_back(MessageAnswer::No);
        Action("pasteAction")->trigger();
    }} << false;
    QTest::newRow("drop") << Command{[](ScriptedPlatform& platform, const QTemporaryDir& dir) {
        platform.answers.push_back(MessageAnswer::No);
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("other.bmp")))});
        QVERIFY(Drop(mime));
    }} << false;
}

// Each command, run once with a selection and once without from the same
// state (changed, with a step to undo and one to redo), gives the same
// document: the selection limits none of them. Those that keep the size keep
// the selection too; all else removes it.
void SelectionTest::commandsActOnTheWholePicture()
{
    QFETCH(Command, command);
    QFETCH(bool, kept);
    const QRect selection(5, 6, 7, 8);
    std::optional<ImageDocument> results[2];
    for (const bool selected : {false, true}) {
        ScriptedPlatform platform;
        EditorFixture fixture;
        QTemporaryDir dir;
        Load(dir, testimg::RandomDocument(23, 17, 21), "other.bmp");
        Load(dir, testimg::RandomDocument(40, 30, 20));
        Action("invertAction")->trigger();
        Action("mirrorLeftRightAction")->trigger();
        Action("undoAction")->trigger();
        if (selected)
            Area()->setSelection(selection);
        command.run(platform, dir);
        results[selected] = testimg::Copy(Editor().document());
        if (selected) {
            const ImageDocument& doc = Editor().document();
            ExpectSelection(kept ? std::optional(selection) : std::nullopt, {doc.Width(), doc.Height()});
        }
        // Only the question about the unsaved changes.
        for (const ShownMessage& message : platform.messages)
            QCOMPARE(message.kind, MessageKind::Question);
        QVERIFY(platform.unexpected.isEmpty());
        QVERIFY(platform.answers.empty() && platform.dialogs.empty() && platform.colors.empty() &&
                platform.openNames.empty());
    }
    QVERIFY(testimg::SameImage(*results[0], *results[1]));
}

QTEST_MAIN(SelectionTest)
#include "tst_selection.moc"
