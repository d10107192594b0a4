// The main window as a place to look at the image: the zoom, a file dropped
// on the window, where the file dialogs start, the size at start-up, the
// icon, the busy cursor, and Qt's own file dialog showing its columns whole.
#include "core/Bmp.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/CommonDialogs.h"
#include "ui/FileDialogFactory.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

// The status bar text, found by its object name.
QString Status()
{
    return Child<QLabel>(&Editor(), "statusLabel")->text();
}

QLabel* ZoomLabel()
{
    return Child<QLabel>(&Editor(), "zoomLabel");
}

QScrollArea* ScrollArea()
{
    return Child<QScrollArea>(&Editor(), "scrollArea");
}

// Shows the window and waits until it is exposed, so that its sizes, scroll bars and grabbed
// pixels are those of a real window.
void ShowEditor()
{
    Editor().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Editor()));
}

// A new QMimeData holding the given URLs, handed on to the caller.
QMimeData* UrlsData(const QList<QUrl>& urls)
{
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

// Writes doc as a BMP file under name in dir and returns its path; qFatal ends the whole run if
// the write fails, since no test here can go on without the file.
QString SaveFile(QTemporaryDir& dir, const char* name, const ImageDocument& doc)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (SaveDocument(doc, path.toStdString()) != BmpError::None)
        qFatal("could not write %s", name);
    return path;
}

// The zoom steps steps of the ladder away from 1:1.
ZoomFactor LadderStepsFromOneToOne(int steps)
{
    // Positive steps zoom in and negative ones zoom out, each by one ladder step; zero leaves 1:1,
    // and -2 gives two ZoomOutStep calls.
    ZoomFactor zoom(1, 1);
    for (; steps > 0; --steps)
        zoom = ZoomInStep(zoom);
    for (; steps < 0; ++steps)
        zoom = ZoomOutStep(zoom);
    return zoom;
}

// The picture point under viewport point p.
QPointF PictureUnder(QPoint p)
{
    // Maps the viewport point into the view, which moves as the scroll area scrolls, then into
    // picture coordinates, so the result depends on both the scroll position and the zoom.
    return View()->toPicture(View()->mapFrom(ScrollArea()->viewport(), p));
}

}  // namespace

class MainWindowViewTest : public QObject {
    Q_OBJECT
private slots:
    void zoomStepsThroughTheLadderWithinTheLimits();
    void zoomChangesOnlyTheView();
    void enlargedPixelsAreSharpSquares_data();
    void enlargedPixelsAreSharpSquares();
    void reducedPictureIsAveraged();
    void zoomKeepsThePointUnderTheWheelOrTheMiddle_data();
    void zoomKeepsThePointUnderTheWheelOrTheMiddle();
    void separateWheelTurnsAddUpToWholeSteps_data();
    void separateWheelTurnsAddUpToWholeSteps();
    void droppedFileOpensLikeOpen();
    void dropAsksAboutChangesFirst();
    void dropWaitsForTheOpenDialogToEnd();
    void dropsThatAreNotOneFileAreRefused_data();
    void dropsThatAreNotOneFileAreRefused();
    void droppedFileThatFailsLeavesEverything();
    void fileDialogsStartInTheCurrentFilesFolder();
    void untitledImageStartsInPicturesOrHome_data();
    void untitledImageStartsInPicturesOrHome();
    void openThatFailsStillStartsTheNextOpenInItsFolder_data();
    void openThatFailsStillStartsTheNextOpenInItsFolder();
    void startWindowShowsTheWholePicture();
    void windowHasItsIcon();
    void busyCursorIsNeverLeftOn();
    void busyCursorIsOnWhileTheWorkRuns_data();
    void busyCursorIsOnWhileTheWorkRuns();
    void qtFileDialogShowsItsColumnsWhole();
};

// Through the ladder to each limit and back to 1:1, every step with the
// size it shows the 256 x 256 start-up picture at and the panel's words.
void MainWindowViewTest::zoomStepsThroughTheLadderWithinTheLimits()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowEditor();
    // At 1:1 the zoom label is hidden.
    QVERIFY(ZoomLabel()->isHidden());
    // Each row gives the action's object name, the side the 256-pixel view takes after it, and the
    // label text, or null where the label is hidden; 384 is 256 x 3 / 2 and 171 is 256 x 2 / 3 =
    // 170.67 rounded, and a repeated row at 4096 or 16 shows a limit holding.
    const struct {
        const char* action;
        int side;
        const char* label;
    } steps[] = {
        {"zoomInAction", 384, "Масштаб: 150 %"},   {"zoomInAction", 512, "Масштаб: 200 %"},
        {"zoomInAction", 768, "Масштаб: 300 %"},   {"zoomInAction", 1024, "Масштаб: 400 %"},
        {"zoomInAction", 1536, "Масштаб: 600 %"},  {"zoomInAction", 2048, "Масштаб: 800 %"},
        {"zoomInAction", 3072, "Масштаб: 1200 %"}, {"zoomInAction", 4096, "Масштаб: 1600 %"},
        {"zoomInAction", 4096, "Масштаб: 1600 %"}, {"actualSizeAction", 256, nullptr},
        {"zoomOutAction", 171, "Масштаб: 66,7 %"}, {"zoomOutAction", 128, "Масштаб: 50 %"},
        {"zoomOutAction", 85, "Масштаб: 33,3 %"},  {"zoomOutAction", 64, "Масштаб: 25 %"},
        {"zoomOutAction", 43, "Масштаб: 16,7 %"},  {"zoomOutAction", 32, "Масштаб: 12,5 %"},
        {"zoomOutAction", 21, "Масштаб: 8,33 %"},  {"zoomOutAction", 16, "Масштаб: 6,25 %"},
        {"zoomOutAction", 16, "Масштаб: 6,25 %"},  {"zoomInAction", 21, "Масштаб: 8,33 %"},
        {"actualSizeAction", 256, nullptr},
    };
    // Each step is checked for both the view's size and the zoom label.
    for (const auto& step : steps) {
        Action(step.action)->trigger();
        QCOMPARE(View()->size(), QSize(step.side, step.side));
        if (step.label) {
            QVERIFY(ZoomLabel()->isVisible());
            QCOMPARE(ZoomLabel()->text(), QString::fromUtf8(step.label));
        } else {
            QVERIFY(ZoomLabel()->isHidden());
        }
    }
    QVERIFY(platform.messages.empty());
}

void MainWindowViewTest::zoomChangesOnlyTheView()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const ImageDocument file = testimg::LetterF();
    const QString path = SaveFile(dir, "f.bmp", file);
    QVERIFY(Editor().loadFile(path.toStdString()));
    const QString status = Status();
    // Two steps from 1:1 reach 2:1, through 150 %.
    Action("zoomInAction")->trigger();
    Action("zoomInAction")->trigger();
    QVERIFY(testimg::SameImage(Editor().document(), file));
    QVERIFY(!Editor().isModified());
    QCOMPARE(Status(), status);
    // The view's picture stays that of 1:1 at any zoom; the enlargement happens only where the
    // view paints.
    QCOMPARE(View()->picture(), presentImage(file));
    // A command keeps the zoom, also one that changes the size.
    platform.dialogs.push_back([](ModalDialog& d) {
        Child<QLineEdit>(&d, "widthEdit")->setText(QStringLiteral("10"));
        Child<QLineEdit>(&d, "heightEdit")->setText(QStringLiteral("3"));
        Child<QPushButton>(&d, "okButton")->click();
        return ModalResult::None;
    });
    Action("scaleAction")->trigger();
    // The zoom stays at 2:1, so the 10 x 3 image shows at 20 x 6.
    QCOMPARE(Editor().zoom(), ZoomFactor(2, 1));
    QCOMPARE(View()->size(), QSize(20, 6));
    QCOMPARE(Status(), QStringLiteral("Ширина: 10, Высота: 3"));
    Editor().undo();
    // Undo brings back the 6 x 5 image, shown at 12 x 10.
    QCOMPARE(View()->size(), QSize(12, 10));
    // What is saved does not depend on the zoom.
    const QString saved = dir.filePath(QStringLiteral("saved.bmp"));
    QVERIFY(Editor().saveFile(saved.toStdString()));
    QFile a(path), b(saved);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // The saved file matches the loaded file byte for byte, although it was saved at 2:1.
    QCOMPARE(b.readAll(), a.readAll());
}

void MainWindowViewTest::enlargedPixelsAreSharpSquares_data()
{
    QTest::addColumn<int>("factor");
    // The whole-number factors of the ladder above 1:1.
    for (int factor : {2, 3, 4, 6, 8, 12, 16})
        QTest::newRow(qPrintable(QStringLiteral("x%1").arg(factor))) << factor;
}

// The view as painted: every pixel of the picture fills a square of
// factor x factor screen pixels exactly, wherever the repaint starts and
// ends.
void MainWindowViewTest::enlargedPixelsAreSharpSquares()
{
    QFETCH(int, factor);
    ScriptedPlatform platform;
    EditorFixture fixture;
    // A 13 x 7 random image, so that neighbouring pixels differ.
    Editor().setDocument(testimg::RandomDocument(13, 7, 3));
    View()->setZoom(ZoomFactor(factor, 1));
    const QImage picture = View()->picture();
    const int k = factor;
    QCOMPARE(View()->size(), picture.size() * k);
    // Odd pieces, as scrolling exposes them.
    QImage shown(View()->size(), QImage::Format_RGB32);
    shown.fill(Qt::magenta);
    // Tiles of 17 x 11 do not line up with the enlarged pixels: at factor 4 the second tile starts
    // one screen pixel into picture pixel 4.
    for (int y = 0; y < shown.height(); y += 11)
        for (int x = 0; x < shown.width(); x += 17)
            View()->render(&shown, QPoint(x, y), QRegion(x, y, 17, 11));
    // Screen pixel x, y must equal picture pixel x / k, y / k; at factor 3, screen columns 0 to 2
    // all show picture column 0.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != picture.pixel(x / k, y / k))
                QFAIL(qPrintable(QStringLiteral("screen pixel %1, %2").arg(x).arg(y)));
}

void MainWindowViewTest::reducedPictureIsAveraged()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    // Black and white stripes one pixel wide: a reduction that picks pixels
    // shows black or white, an averaging one grey.
    ImageDocument stripes;
    stripes.ReplaceImage(Image::Allocate(64, 64));
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            testimg::SetRgb(stripes, x, y, x % 2 ? 0xFFFFFF : 0x000000);
    Editor().setDocument(std::move(stripes));
    // Each divisor is a power of two, so every screen pixel covers equal numbers of black and
    // white columns and an averaging reduction gives a grey near 127, inside the 96 to 160 window.
    for (int divisor : {2, 4, 8, 16}) {
        View()->setZoom(ZoomFactor(1, divisor));
        QCOMPARE(View()->size(), QSize(64 / divisor, 64 / divisor));
        const QImage shown = View()->grab().toImage();
        // The top-left corner and the middle of the right edge, where a reduction meets the
        // border.
        for (const QPoint p : {QPoint(0, 0), QPoint(View()->width() - 1, View()->height() / 2)}) {
            const int grey = qGray(shown.pixel(p));
            QVERIFY2(grey > 96 && grey < 160, qPrintable(QStringLiteral("1/%1: %2").arg(divisor).arg(grey)));
        }
    }
}

void MainWindowViewTest::zoomKeepsThePointUnderTheWheelOrTheMiddle_data()
{
    // Wheel rows zoom around the point under the wheel, key rows around the middle of the
    // viewport.
    QTest::addColumn<bool>("wheel");
    QTest::addColumn<int>("steps");
    QTest::newRow("wheel in") << true << 1;
    QTest::newRow("wheel in twice") << true << 2;
    QTest::newRow("wheel out") << true << -1;
    QTest::newRow("key in") << false << 1;
    QTest::newRow("key out") << false << -1;
}

void MainWindowViewTest::zoomKeepsThePointUnderTheWheelOrTheMiddle()
{
    QFETCH(bool, wheel);
    QFETCH(int, steps);
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(1500, 1400, 4));
    // A small window over a large image gives scroll bars, and the scroll positions put the anchor
    // well inside the image.
    Editor().resize(500, 400);
    ShowEditor();
    ScrollArea()->horizontalScrollBar()->setValue(600);
    ScrollArea()->verticalScrollBar()->setValue(500);
    QWidget* viewport = ScrollArea()->viewport();
    // The wheel's anchor lies off centre, at a third of the width and a quarter of the height, so
    // keeping the middle would not pass for it.
    const QPoint anchor = wheel ? QPoint(viewport->width() / 3, viewport->height() / 4) : viewport->rect().center();
    const QPointF before = PictureUnder(anchor);
    if (wheel) {
        // 120 units of angle per notch, with Ctrl held so the wheel zooms.
        QWheelEvent event(QPointF(anchor), viewport->mapToGlobal(QPointF(anchor)), QPoint(), QPoint(0, 120 * steps),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
    } else {
        Action(steps > 0 ? "zoomInAction" : "zoomOutAction")->trigger();
    }
    QCOMPARE(Editor().zoom(), LadderStepsFromOneToOne(steps));
    const QPointF after = PictureUnder(anchor);
    // Within a screen pixel of the new zoom.
    const double tolerance = 1.0 / std::min(1.0, Editor().zoom().Percent() / 100) + 0.01;
    QVERIFY2(std::abs(after.x() - before.x()) <= tolerance && std::abs(after.y() - before.y()) <= tolerance,
             qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
}

void MainWindowViewTest::separateWheelTurnsAddUpToWholeSteps_data()
{
    // The angle of each Ctrl+wheel event in turn (120 is a notch); the steps
    // of the ladder they make.
    QTest::addColumn<QList<int>>("turns");
    // Angles add up and each whole 120 makes one step: 60 + 60 is one step, 180 + 60 is two, and
    // 60, -60, 60 leaves only a half notch, no step.
    QTest::addColumn<int>("steps");
    QTest::newRow("two notches in") << QList<int>{120, 120} << 2;
    QTest::newRow("two notches out") << QList<int>{-120, -120} << -2;
    QTest::newRow("four half notches") << QList<int>{60, 60, 60, 60} << 2;
    QTest::newRow("half a notch each way") << QList<int>{60, -60, 60} << 0;
    QTest::newRow("one and a half, then a half") << QList<int>{180, 60} << 2;
}

void MainWindowViewTest::separateWheelTurnsAddUpToWholeSteps()
{
    QFETCH(QList<int>, turns);
    QFETCH(int, steps);
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowEditor();
    QWidget* viewport = ScrollArea()->viewport();
    const QPointF at = viewport->rect().center();
    // Each turn is its own wheel event at the middle of the viewport.
    for (int angle : turns) {
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
    }
    QCOMPARE(Editor().zoom(), LadderStepsFromOneToOne(steps));
}

void MainWindowViewTest::droppedFileOpensLikeOpen()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const ImageDocument file = testimg::LetterF();
    const QString path = SaveFile(dir, "dropped.bmp", file);
    // Drop returns true when the window takes the drop.
    QVERIFY(Drop(UrlsData({QUrl::fromLocalFile(path)})));
    QVERIFY(testimg::SameImage(Editor().document(), file));
    QCOMPARE(Editor().windowTitle(), path + QStringLiteral(" - Редактор изображений"));
    QCOMPARE(Status(), QStringLiteral("Ширина: 6, Высота: 5"));
    QVERIFY(!Editor().isModified());
    QVERIFY(platform.messages.empty());
}

void MainWindowViewTest::dropAsksAboutChangesFirst()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const QString path = SaveFile(dir, "dropped.bmp", testimg::LetterF());
    // Inverting makes the document modified, so a drop must first ask about the changes.
    Action("invertAction")->trigger();
    const ImageDocument changed = testimg::Copy(Editor().document());
    // The first question is answered Cancel, the second No.
    platform.answers = {MessageAnswer::Cancel, MessageAnswer::No};
    // With Cancel the drop is still taken, but nothing loads and the image stays inverted and
    // modified.
    QVERIFY(Drop(UrlsData({QUrl::fromLocalFile(path)})));
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Предупреждение"));
    QVERIFY(testimg::SameImage(Editor().document(), changed));
    QVERIFY(Editor().isModified());
    // With No the changes are dropped and the file loads; the second message is the second
    // question, not an error.
    QVERIFY(Drop(UrlsData({QUrl::fromLocalFile(path)})));
    QCOMPARE(platform.messages.size(), size_t(2));
    QVERIFY(testimg::SameImage(Editor().document(), testimg::LetterF()));
}

// A drop whose turn comes while a dialog is open (its key came first)
// leaves the image the dialog and its preview work on, and opens after.
void MainWindowViewTest::dropWaitsForTheOpenDialogToEnd()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const ImageDocument file = testimg::LetterF();
    const QString path = SaveFile(dir, "dropped.bmp", file);
    const ImageDocument before = testimg::Copy(Editor().document());
    bool keptDuringDialog = false;
    // Runs while the rotate dialog is open: drops the file, waits 120 ms so queued events can run,
    // notes whether the document is still untouched, then cancels.
    platform.dialogs.push_back([&](ModalDialog&) {
        Drop(UrlsData({QUrl::fromLocalFile(path)}));
        QTest::qWait(120);
        keptDuringDialog = testimg::SameImage(Editor().document(), before);
        return ModalResult::Cancel;
    });
    Action("rotateAction")->trigger();
    QVERIFY(keptDuringDialog);
    // The open runs only after the dialog has closed, so QTRY_VERIFY polls for it.
    QTRY_VERIFY(testimg::SameImage(Editor().document(), file));
    QCOMPARE(Status(), QStringLiteral("Ширина: 6, Высота: 5"));
    QVERIFY(platform.messages.empty());
}

void MainWindowViewTest::dropsThatAreNotOneFileAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("two files") << "two files";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("text") << "text";
    QTest::newRow("a web page") << "web";
    QTest::newRow("a file of another machine") << "remote";
}

void MainWindowViewTest::dropsThatAreNotOneFileAreRefused()
{
    QFETCH(QString, kind);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const QString a = SaveFile(dir, "a.bmp", testimg::LetterF());
    const QString b = SaveFile(dir, "b.bmp", testimg::LetterF());
    // Each kind builds data that is not a single local file.
    auto* mime = new QMimeData;
    if (kind == "two files")
        mime->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    else if (kind == "folder")
        mime->setUrls({QUrl::fromLocalFile(dir.path())});
    else if (kind == "text")
        mime->setText(a);
    else if (kind == "web")
        mime->setUrls({QUrl(QStringLiteral("https://example.org/a.bmp"))});
    else
        mime->setUrls({QUrl(QStringLiteral("file://elsewhere") + a)});
    // droppedFile finds no file in any of these.
    QVERIFY(!MainWindow::droppedFile(mime));
    const ImageDocument before = testimg::Copy(Editor().document());
    // Refused, not taken: no question, no message, and title and image stay as they were.
    QVERIFY(!Drop(mime));
    QVERIFY(testimg::SameImage(Editor().document(), before));
    QCOMPARE(Editor().windowTitle(), QStringLiteral("Безымянный - Редактор изображений"));
    QVERIFY(platform.messages.empty());
}

void MainWindowViewTest::droppedFileThatFailsLeavesEverything()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.bmp"));
    {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    const ImageDocument white = testimg::Copy(Editor().document());
    Action("invertAction")->trigger();
    // One zoom-in step from 1:1 is 3:2, 150 %.
    Action("zoomInAction")->trigger();
    const ImageDocument black = testimg::Copy(Editor().document());
    // No to the question about the inverted image lets the load go ahead, and it fails.
    platform.answers = {MessageAnswer::No};
    QVERIFY(Drop(UrlsData({QUrl::fromLocalFile(bad)})));
    // The question first, then the load's error.
    QCOMPARE(platform.messages.size(), size_t(2));
    QCOMPARE(platform.messages[1].kind, MessageKind::Error);
    QVERIFY(testimg::SameImage(Editor().document(), black));
    QVERIFY(Editor().isModified());
    QCOMPARE(Editor().zoom(), ZoomFactor(3, 2));
    // The undo history survives the failed drop: one undo returns to the white image.
    Editor().undo();
    QVERIFY(testimg::SameImage(Editor().document(), white));
}

// The current file's folder; for an untitled image the folder of the file
// last loaded or saved in this run.
void MainWindowViewTest::fileDialogsStartInTheCurrentFilesFolder()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir first, second;
    const QString opened = SaveFile(first, "a.bmp", testimg::LetterF());
    // The first open loads a.bmp from the first folder; the second is cancelled but records where
    // it started and the name it proposed.
    platform.openNames.push_back(opened);
    Action("openAction")->trigger();
    platform.openNames.push_back(std::nullopt);
    Action("openAction")->trigger();
    QCOMPARE(platform.openFolders.back(), first.path());
    QCOMPARE(platform.proposedOpenNames.back(), opened);

    const QString saved = second.filePath(QStringLiteral("b.bmp"));
    platform.saveNames.push_back(saved);
    // Save as writes into the second folder, yet its dialog starts in the first, the current
    // file's folder.
    Action("saveAsAction")->trigger();
    QCOMPARE(platform.saveFolders.back(), first.path());
    QCOMPARE(platform.proposedSaveNames.back(), opened);

    // New: untitled, so the folder last used, where the last save went.
    platform.dialogs.push_back([](ModalDialog& d) {
        Child<QPushButton>(&d, "okButton")->click();
        return ModalResult::None;
    });
    Action("newAction")->trigger();
    // A cancelled save as, only to see where it starts and the name it proposes.
    platform.saveNames.push_back(std::nullopt);
    Action("saveAsAction")->trigger();
    QCOMPARE(platform.saveFolders.back(), second.path());
    QCOMPARE(platform.proposedSaveNames.back(), QStringLiteral("Безымянный"));
    platform.openNames.push_back(std::nullopt);
    Action("openAction")->trigger();
    QCOMPARE(platform.openFolders.back(), second.path());
    QCOMPARE(platform.proposedOpenNames.back(), QString());   // the last opened file lies elsewhere
    QVERIFY(platform.unexpected.isEmpty());
}

void MainWindowViewTest::untitledImageStartsInPicturesOrHome_data()
{
    QTest::addColumn<bool>("picturesExists");
    QTest::newRow("pictures folder") << true;
    QTest::newRow("no pictures folder") << false;
}

void MainWindowViewTest::untitledImageStartsInPicturesOrHome()
{
    QFETCH(bool, picturesExists);
    QTemporaryDir home;
    // The old values, kept to put back when the test ends.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    // The pictures location is looked up from these, so pointing them into a temporary home
    // decides whether a Pictures folder exists.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    if (picturesExists)
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Pictures")));
    {
        ScriptedPlatform platform;
        EditorFixture fixture;
        platform.openNames.push_back(std::nullopt);
        Action("openAction")->trigger();
        QCOMPARE(platform.openFolders.back(), picturesExists ? home.filePath(QStringLiteral("Pictures")) : home.path());
    }
    qputenv("HOME", oldHome);
    // isNull tells an unset variable from an empty one, so one that was unset is unset again.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

void MainWindowViewTest::openThatFailsStillStartsTheNextOpenInItsFolder_data()
{
    QTest::addColumn<QByteArray>("content");   // of the file chosen; null: no such file
    QTest::newRow("not a picture") << QByteArray("just some text\n");
    // A null QByteArray writes no file; QByteArray("...") is not null even when its text is short.
    QTest::newRow("no such file") << QByteArray();
}

// With an untitled image the next open dialog starts in the folder of the
// last choice, also when that file did not open.
void MainWindowViewTest::openThatFailsStillStartsTheNextOpenInItsFolder()
{
    QFETCH(QByteArray, content);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("bad.bmp"));
    if (!content.isNull()) {
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The first open picks the chosen file and fails; the second is cancelled, recording only
    // where it starts.
    platform.openNames = {chosen, std::nullopt};
    Action("openAction")->trigger();
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].kind, MessageKind::Error);
    // The image stays untitled, so the next dialog's folder comes from the last choice.
    QVERIFY(Editor().document().Untitled);
    Action("openAction")->trigger();
    QCOMPARE(platform.openFolders.size(), size_t(2));
    // The first dialog did not already start in dir, so the second starting there comes from the
    // failed choice.
    QVERIFY(platform.openFolders[0] != dir.path());
    QCOMPARE(platform.openFolders[1], dir.path());
    QCOMPARE(platform.proposedOpenNames[1], chosen);
    QVERIFY(platform.unexpected.isEmpty());
}

// The white 256 x 256 picture and a strip of the scroll area's colour right
// of it and below it, with no scroll bar.
void MainWindowViewTest::startWindowShowsTheWholePicture()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowEditor();
    QWidget* viewport = ScrollArea()->viewport();
    // At least 16 pixels of viewport beyond the 256-pixel image on each of the two sides.
    QVERIFY2(viewport->width() >= 256 + 16 && viewport->height() >= 256 + 16,
             qPrintable(QStringLiteral("%1 x %2").arg(viewport->width()).arg(viewport->height())));
    QVERIFY(!ScrollArea()->horizontalScrollBar()->isVisible());
    QVERIFY(!ScrollArea()->verticalScrollBar()->isVisible());
    const QImage shown = viewport->grab().toImage();
    const QColor dark = ScrollArea()->palette().color(QPalette::Dark);
    QCOMPARE(shown.pixel(255, 255), qRgb(255, 255, 255));
    // Eight pixels into the strip right of the image, and below it, in the Dark colour.
    QCOMPARE(shown.pixel(256 + 8, 128), dark.rgb());
    QCOMPARE(shown.pixel(128, 256 + 8), dark.rgb());
}

void MainWindowViewTest::windowHasItsIcon()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    const QPixmap icon = Editor().windowIcon().pixmap(32, 32);
    QVERIFY(!icon.isNull());
    // Drawn, not blank: more than one colour.
    const QImage image = icon.toImage();
    // The centre differs from a point 10 pixels above it or from one 10 pixels to its left.
    QVERIFY(image.pixel(16, 16) != image.pixel(16, 6) || image.pixel(16, 16) != image.pixel(6, 16));
}

// Every command, also one that fails or is refused, ends with the normal
// cursor, and no question or message ever shows the busy one.
void MainWindowViewTest::busyCursorIsNeverLeftOn()
{
    // Counts every message box shown while any override cursor is set.
    struct CursorWatch : ScriptedPlatform {
        int busyAtMessages = 0;
        MessageAnswer messageBox(const QString& text, const QString& caption, MessageKind kind) override
        {
            // The comparison gives 1 when a cursor is set and 0 when not.
            busyAtMessages += QGuiApplication::overrideCursor() != nullptr;
            return ScriptedPlatform::messageBox(text, caption, kind);
        }
    } platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("missing.bmp"));
    // Commands that run without a message, each of which may set the busy cursor.
    Action("invertAction")->trigger();
    Editor().undo();
    Editor().redo();
    Action("zoomInAction")->trigger();
    // No to the question about the changes, then the load of the missing file fails.
    platform.answers = {MessageAnswer::No};
    platform.openNames.push_back(bad);
    Action("openAction")->trigger();   // the question, then the load's message
    // The folder does not exist, so the save fails with a message.
    platform.saveNames.push_back(dir.filePath(QStringLiteral("no/such/folder.bmp")));
    Action("saveAsAction")->trigger();   // the save's message
    // The question, the load's error and the save's error.
    QCOMPARE(platform.messages.size(), size_t(3));
    QCOMPARE(platform.busyAtMessages, 0);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void MainWindowViewTest::busyCursorIsOnWhileTheWorkRuns_data()
{
    QTest::addColumn<QString>("command");
    for (const char* command : {"invert", "undo", "redo", "zoom", "open", "save as"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

// The wait cursor goes on before the work has changed anything and off only
// once the work is done and shown: the document, the picture, the zoom or
// the file written, as the command has it.
void MainWindowViewTest::busyCursorIsOnWhileTheWorkRuns()
{
    QFETCH(QString, command);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const QString opened = SaveFile(dir, "f.bmp", testimg::LetterF());
    const QString saved = dir.filePath(QStringLiteral("saved.bmp"));
    // What a command may change; the defaulted == compares all four members.
    struct State {
        std::vector<uint8_t> document;
        QImage picture;
        ZoomFactor zoom;
        // -1 while the saved file does not exist.
        qint64 savedSize = -1;
        bool operator==(const State&) const = default;
    };
    // Takes a State from the window and the saved file as they are now.
    auto now = [&saved] {
        const QFileInfo file(saved);
        return State{testimg::Bytes(Editor().document()), Editor().picture(), Editor().zoom(),
                     file.exists() ? file.size() : -1};
    };
    // Undo needs an inverted image to undo, and redo needs that step undone.
    if (command == "undo" || command == "redo")
        Action("invertAction")->trigger();
    if (command == "redo")
        Editor().undo();
    // Scripts the open and save as dialogs; the document is unmodified, so open asks no question.
    platform.openNames = {opened};
    platform.saveNames = {saved};

    struct Seen {
        bool on;
        bool waitCursor;
        State state;
    };
    std::vector<Seen> seen;
    // The window calls busyChanged as the busy state turns on and off; each call records the turn,
    // whether the wait cursor is set, and the state at that moment.
    platform.busyChanged = [&seen, &now](bool on) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        seen.push_back({on, cursor && cursor->shape() == Qt::WaitCursor, now()});
    };
    const State before = now();
    if (command == "invert")
        Action("invertAction")->trigger();
    else if (command == "undo")
        Editor().undo();
    else if (command == "redo")
        Editor().redo();
    else if (command == "zoom")
        Action("zoomInAction")->trigger();
    else if (command == "open")
        Action("openAction")->trigger();
    else
        Action("saveAsAction")->trigger();
    // Cleared first, so taking the after state records nothing.
    platform.busyChanged = nullptr;
    const State after = now();

    // Each command changes at least one of the four.
    QVERIFY(after != before);
    // Exactly one turn on and one turn off.
    QCOMPARE(seen.size(), size_t(2));
    QVERIFY(seen[0].on && seen[0].waitCursor);
    // When the cursor goes on, nothing has changed yet.
    QVERIFY(seen[0].state == before);
    // When busy turns off the wait cursor is still set, and the work is already done and shown.
    QVERIFY(!seen[1].on && seen[1].waitCursor);
    QVERIFY(seen[1].state == after);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(platform.messages.empty());
}

// At its default size Qt's own dialog shows each column's caption and
// entries (names of a usual length) and the side panel's places whole.
void MainWindowViewTest::qtFileDialogShowsItsColumnsWhole()
{
    QTemporaryDir dir;
    // One file and one folder give two rows.
    SaveFile(dir, "holiday-photo-12.bmp", testimg::LetterF());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const auto dialog = makeFileDialog(nullptr, bmpFileDialogSettings(QString(), dir.path()), FileDialogMode::Open);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    QVERIFY(tree && sidebar);
    // The dialog's model fills in after it shows, so QTRY waits for both rows.
    QTRY_COMPARE(tree->model()->rowCount(tree->rootIndex()), 2);
    QHeaderView* header = tree->header();
    // QTreeView declares sizeHintForColumn protected, so it is called through the
    // QAbstractItemView pointer, where it is public.
    const QAbstractItemView* view = tree;
    // The columns are sized after the rows arrive, so this waits for the last column to fit its
    // entries.
    QTRY_VERIFY(header->sectionSize(3) >= view->sizeHintForColumn(3));
    int total = 0;
    // Each of the four columns is wide enough for its caption and its entries, and together they
    // fit the viewport.
    for (int column = 0; column < 4; ++column) {
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column), qPrintable(QString::number(column)));
        QVERIFY2(header->sectionSize(column) >= view->sizeHintForColumn(column), qPrintable(QString::number(column)));
        total += header->sectionSize(column);
    }
    QVERIFY2(total <= tree->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(total).arg(tree->viewport()->width())));
    const QAbstractItemView* places = sidebar;
    // The side panel is wide enough for its widest place.
    QVERIFY(sidebar->viewport()->width() >= places->sizeHintForColumn(0));
}

QTEST_MAIN(MainWindowViewTest)
#include "tst_mainwindowview.moc"
