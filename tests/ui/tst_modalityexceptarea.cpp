// A previewing dialog shown by the desktop's own backend leaves the picture
// behind it open: the wheel, the scroll bars, a middle-button drag and
// Ctrl+wheel on the picture, and the zoom keys pressed in the dialog, move
// and zoom the preview; everything else behind the dialog stays shut (the
// menu, the commands' keys, the context menu, a drop, closing), even while
// that window is the active one, which hands the focus back to the dialog.
// Once the dialog ends, the window takes everything again.
#include "core/Bmp.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/BrightnessDialog.h"
#include "ui/DesktopPlatform.h"
#include "ui/ImageArea.h"
#include "ui/ImageView.h"
#include "ui/LivePreview.h"
#include "ui/MainWindow.h"
#include "ui/PreviewRunner.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

ImageArea* Area()
{
    return Child<ImageArea>(&Editor(), "scrollArea");
}

QWidget* Viewport()
{
    return Area()->viewport();
}

QPoint Scroll()
{
    return QPoint(Area()->horizontalScrollBar()->value(), Area()->verticalScrollBar()->value());
}

void Wheel(QWidget* target, QPoint at, int angle, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(QPointF(at), target->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, angle), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

// Opens the brightness dialog as the user does and runs look once it shows,
// from inside its showing; then ends it with Esc.
void WhileBrightnessDialogShows(const std::function<void(BrightnessDialog&)>& look)
{
    bool looked = false;
    QTimer::singleShot(0, [&] {
        BrightnessDialog& dialog = DialogOf<BrightnessDialog>();
        const auto ends = qScopeGuard([&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        if (!QTest::qWaitFor([&dialog] { return dialog.isVisible() && dialog.isActiveWindow(); }))
            return;
        if (!QTest::qWaitFor([] { return Child<LivePreview>(&Editor(), "livePreview")->runner()->isSettled(); }))
            return;
        look(dialog);
        looked = true;
    });
    Action("brightnessContrastAction")->trigger();
    QVERIFY(looked);
}

// What anything behind the dialog could change.
struct Behind {
    std::vector<uint8_t> document;
    bool modified;
    ZoomFactor zoom;
    QPoint scroll;
    bool visible;
    bool popup;

    bool operator==(const Behind&) const = default;
};

Behind Now()
{
    return {testimg::Bytes(Editor().document()), Editor().isModified(), Editor().zoom(), Scroll(),
            Editor().isVisible(), QApplication::activePopupWidget() != nullptr};
}

}  // namespace

class ModalityExceptAreaTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pictureScrollsAndZoomsBehindThePreview();
    void everythingElseBehindTheDialogStaysShut();
    void windowTakesEverythingAgainOnceTheDialogEnds();

private:
    QTemporaryDir settings_;
    DesktopPlatform desktop_;
    std::unique_ptr<EditorFixture> fixture_;
};

void ModalityExceptAreaTest::initTestCase()
{
    // The dialogs' places are kept in settings of this test's own.
    QVERIFY(settings_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    setPlatform(&desktop_);
}

void ModalityExceptAreaTest::init()
{
    fixture_ = std::make_unique<EditorFixture>();
    Editor().setDocument(testimg::RandomDocument(1500, 1400, 4));
    Editor().resize(500, 400);
    Editor().show();
    QVERIFY(QTest::qWaitForWindowActive(&Editor()));
    Area()->horizontalScrollBar()->setValue(400);
    Area()->verticalScrollBar()->setValue(300);
}

void ModalityExceptAreaTest::cleanup()
{
    fixture_.reset();
}

void ModalityExceptAreaTest::pictureScrollsAndZoomsBehindThePreview()
{
    const QImage document = Editor().picture();
    WhileBrightnessDialogShows([&](BrightnessDialog& dialog) {
        // A darker preview, so that it shows whether the preview stays.
        QTest::keyClick(Child<QWidget>(&dialog, "brightnessSlider"), Qt::Key_PageDown);
        QVERIFY(QTest::qWaitFor([] { return Child<LivePreview>(&Editor(), "livePreview")->runner()->isSettled(); }));
        const QImage preview = Editor().picture();
        QVERIFY(preview != document);
        const QPoint at(150, 120);

        QPoint before = Scroll();
        Wheel(Viewport(), at, -120, Qt::NoModifier);
        QVERIFY2(Scroll().y() > before.y(), "the wheel scrolls");

        before = Scroll();
        const QPoint beyond(Area()->verticalScrollBar()->width() / 2, Area()->verticalScrollBar()->height() - 30);
        QTest::mouseClick(Area()->verticalScrollBar(), Qt::LeftButton, Qt::NoModifier, beyond);
        QVERIFY2(Scroll().y() > before.y(), "the scroll bar pages");

        before = Scroll();
        QTest::mousePress(Viewport(), Qt::MiddleButton, Qt::NoModifier, at);
        QTest::mouseMove(Viewport(), at - QPoint(40, 30));
        QTest::mouseRelease(Viewport(), Qt::MiddleButton, Qt::NoModifier, at - QPoint(40, 30));
        QCOMPARE(Scroll(), before + QPoint(40, 30));

        Wheel(Viewport(), at, 120, Qt::ControlModifier);
        QCOMPARE(Editor().zoom(), ZoomFactor(3, 2));
        QTest::keyClick(&dialog, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(Editor().zoom(), ZoomFactor(1, 1));
        QTest::keyClick(&dialog, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Editor().zoom(), Area()->fitZoom());
        QVERIFY(Editor().zoom() < ZoomFactor(1, 2));
        // Still the preview, now reduced to fit, and the document as it was.
        QCOMPARE(Editor().picture(), preview);
        QCOMPARE(View()->size(), ZoomedPicture::shownSize(preview.size(), Editor().zoom()));
        QVERIFY(!Editor().isModified());
    });
}

void ModalityExceptAreaTest::everythingElseBehindTheDialogStaysShut()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dropped.bmp"));
    QVERIFY(SaveDocument(testimg::LetterF(), file.toStdString()) == BmpError::None);
    const struct {
        const char* what;
        std::function<void()> act;
    } attempts[] = {
        {"a click on the menu",
         [] {
             QMenuBar* bar = Editor().menuBar();
             QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                               bar->actionGeometry(bar->actions().front()).center());
         }},
        {"a command's key", [] { QTest::keyClick(&Editor(), Qt::Key_I, Qt::ControlModifier); }},
        {"a key on the picture", [] { QTest::keyClick(View(), Qt::Key_Home); }},
        {"the context menu's key", [] { QTest::keyClick(View(), Qt::Key_Menu); }},
        {"a right click on the picture",
         [] {
             QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), Viewport()->mapToGlobal(QPoint(50, 50)));
             QCoreApplication::sendEvent(Viewport(), &event);
         }},
        {"a drop", [&file] { QVERIFY(!Drop([&file] {
                                 auto* mime = new QMimeData;
                                 mime->setUrls({QUrl::fromLocalFile(file)});
                                 return mime;
                             }())); }},
        {"closing the window", [] { QVERIFY(!Editor().close()); }},
    };
    WhileBrightnessDialogShows([&](BrightnessDialog& dialog) {
        for (const auto& attempt : attempts) {
            const Behind before = Now();
            // Also while the window behind is the active one, where its
            // keys would run its commands.
            QApplication::setActiveWindow(&Editor());
            attempt.act();
            QCoreApplication::processEvents();
            QVERIFY2(Now() == before, attempt.what);
            QApplication::setActiveWindow(&dialog);
        }
        // Activated (a click on it, say), the window behind hands the focus
        // back to the dialog.
        Editor().activateWindow();
        QTRY_VERIFY(dialog.isActiveWindow());
    });
    QVERIFY(Editor().isVisible());
}

void ModalityExceptAreaTest::windowTakesEverythingAgainOnceTheDialogEnds()
{
    WhileBrightnessDialogShows([](BrightnessDialog&) {});
    QVERIFY(QTest::qWaitForWindowActive(&Editor()));
    const ImageDocument before = testimg::Copy(Editor().document());
    QTest::keyClick(&Editor(), Qt::Key_I, Qt::ControlModifier);
    QVERIFY(!testimg::SameImage(Editor().document(), before));
    QTest::keyClick(View(), Qt::Key_Home);
    QCOMPARE(Scroll(), QPoint(0, 0));
}

QTEST_MAIN(ModalityExceptAreaTest)
#include "tst_modalityexceptarea.moc"
