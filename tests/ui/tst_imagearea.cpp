// The picture's area: the zoom that fits the whole picture, Home and End,
// and the context menu on the picture with the keys it stands for.
#include "core/PixelBuffer.h"
#include "support/AddressSpace.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/ImageArea.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"
#include "ui/PictureContextMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QWindow>
#include <QtTest>

namespace {

ImageArea* Area()
{
    return Child<ImageArea>(&Editor(), "scrollArea");
}

QWidget* Viewport()
{
    return Area()->viewport();
}

PictureContextMenu* Menu()
{
    return Child<PictureContextMenu>(&Editor(), "pictureContextMenu");
}

QAction* Item(const char* name)
{
    return Child<QAction>(Menu(), name);
}

// The window at 600 x 500, shown and active, so that its keys work. Its
// viewport is then between 256 and 512 high and at least 512 wide, which
// the expected zoom steps below count on.
void ShowEditor()
{
    Editor().resize(600, 500);
    Editor().show();
    QVERIFY(QTest::qWaitForWindowActive(&Editor()));
    const QSize area = Area()->maximumViewportSize();
    QVERIFY2(area.height() >= 256 && area.height() < 512 && area.width() >= 512,
             qPrintable(QStringLiteral("%1 x %2").arg(area.width()).arg(area.height())));
}

// The picture point under viewport point p.
QPointF PictureUnder(QPoint p)
{
    return View()->toPicture(View()->mapFrom(Viewport(), p));
}

// The whole picture lies in the viewport and no scroll bar shows.
void ExpectWholePictureShown()
{
    const auto shown = [] { return QRect(View()->mapTo(Viewport(), QPoint(0, 0)), View()->size()); };
    // Once the scroll bars that showed before have gone.
    QTRY_VERIFY(!Area()->horizontalScrollBar()->isVisible());
    QTRY_VERIFY(!Area()->verticalScrollBar()->isVisible());
    QTRY_VERIFY2(Viewport()->rect().contains(shown()), qPrintable(QStringLiteral("%1 x %2 at %3, %4 in %5 x %6")
                                                                      .arg(shown().width())
                                                                      .arg(shown().height())
                                                                      .arg(shown().x())
                                                                      .arg(shown().y())
                                                                      .arg(Viewport()->width())
                                                                      .arg(Viewport()->height())));
}

// What an item or a key can change: the image with its flags, the view,
// and the clipboard.
struct State {
    std::vector<uint8_t> pixels;
    QSize size;
    bool modified = false;
    std::string fileName;
    ZoomFactor zoom;
    int scrollX = 0;
    int scrollY = 0;
    QImage clipboard;
    std::optional<QRect> selection;

    bool operator==(const State&) const = default;
};

State Now()
{
    const ImageDocument& doc = Editor().document();
    return {testimg::PixelBytes(doc),
            QSize(doc.Width(), doc.Height()),
            Editor().isModified(),
            doc.FileName,
            Area()->zoom(),
            Area()->horizontalScrollBar()->value(),
            Area()->verticalScrollBar()->value(),
            QGuiApplication::clipboard()->image(),
            Area()->selection()};
}

// A state in which every item can act: a step to undo and one to redo, the
// zoom neither at a limit nor fitting, the view scrolled into the middle, a
// small image on the clipboard, a part of the picture selected.
void SetUpEveryItemCanAct()
{
    Editor().setDocument(testimg::RandomDocument(600, 500, 9));
    ShowEditor();
    Action("invertAction")->trigger();
    Action("mirrorLeftRightAction")->trigger();
    Editor().undo();
    Area()->zoomIn();
    Area()->horizontalScrollBar()->setValue(300);
    Area()->verticalScrollBar()->setValue(250);
    QGuiApplication::clipboard()->setImage(presentImage(testimg::Numbered(7, 5)));
    Area()->setSelection(QRect(100, 80, 50, 40));
}

}  // namespace

class ImageAreaTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    // First, while the heap holds little that was freed and could be used
    // again under the cap.
    void zoomWithoutMemoryKeepsTheZoomAndSaysSo();
    void zoomToFitShowsTheWholePicture();
    void pictureThatCannotFitShowsFromItsStart();
    void homeAndEndScrollToTheCorners();
    void draggingPansThePicture_data();
    void draggingPansThePicture();
    void spaceReachesThePictureTheUserFocused();
    void pixelPanelNamesThePixelUnderTheMouse();
    void contextMenuOpens_data();
    void contextMenuOpens();
    void contextMenuListsItsItemsWithTheirKeys();
    void noTwoCommandsShareAKey();
    void itemsThatCannotActAreDisabled();
    void eachItemDoesWhatItsKeyDoes_data();
    void eachItemDoesWhatItsKeyDoes();
};

void ImageAreaTest::init()
{
    QGuiApplication::clipboard()->clear();
}

// The fit is the largest factor that shows the whole picture, any factor:
// the picture fills the area along one side and fits along the other, with
// no scroll bar, from wherever the view was (zoomed in, scroll bars showing,
// scrolled to the end), and fitting again changes nothing.
void ImageAreaTest::zoomToFitShowsTheWholePicture()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowEditor();
    const QSize area = Area()->maximumViewportSize();
    const struct {
        const char* name;
        QSize picture;
        ZoomFactor fit;
    } cases[] = {
        // Exactly a factor of the ladder: twice the area, the area itself.
        {"twice the area", area * 2, {1, 2}},
        {"the area", area, {1, 1}},
        // One pixel too wide: just below 1, the width filled.
        {"a pixel wider", QSize(area.width() + 1, 10), {area.width(), area.width() + 1}},
        // The height decides, and the width.
        {"2048 x 2048", QSize(2048, 2048), {area.height(), 2048}},
        {"2048 x 16", QSize(2048, 16), {area.width(), 2048}},
        // Enlarged, to the largest zoom at most.
        {"100 x 80", QSize(100, 80), {std::min(area.width() * 80, area.height() * 100), 8000}},
        {"16 x 16", QSize(16, 16), {16, 1}},
    };
    for (const auto& c : cases) {
        Editor().setDocument(testimg::RandomDocument(c.picture.width(), c.picture.height(), 3));
        // From the largest zoom, with both scroll bars where it shows them,
        // scrolled to the end.
        Area()->setZoom(ZoomFactor(16, 1), QPoint(0, 0));
        if (c.picture.width() * 16 > area.width() && c.picture.height() * 16 > area.height())
            QTRY_VERIFY(Area()->horizontalScrollBar()->isVisible() && Area()->verticalScrollBar()->isVisible());
        Area()->scrollToEnd();
        const ImageDocument before = testimg::Copy(Editor().document());
        QTest::keyClick(&Editor(), Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(Editor().zoom() == c.fit, c.name);
        ExpectWholePictureShown();
        const QSize shown = View()->size();
        QVERIFY2(c.fit == MaxZoom() || shown.width() == area.width() || shown.height() == area.height(), c.name);
        QVERIFY(testimg::SameImage(Editor().document(), before));
        Action("zoomToFitAction")->trigger();
        QVERIFY2(Editor().zoom() == c.fit, c.name);
        QCOMPARE(View()->size(), shown);
    }
}

// Smaller than 2048 / 16 = 128: the smallest zoom, the top left corner.
void ImageAreaTest::pictureThatCannotFitShowsFromItsStart()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(2048, 2048, 5));
    Editor().resize(400, 150);
    Editor().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Editor()));
    QVERIFY(Area()->maximumViewportSize().height() < 128);
    Area()->scrollToEnd();
    Action("zoomToFitAction")->trigger();
    QCOMPARE(Editor().zoom(), ZoomFactor(1, 16));
    QCOMPARE(PictureUnder(QPoint(0, 0)), QPointF(0, 0));
}

void ImageAreaTest::homeAndEndScrollToTheCorners()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(1500, 1400, 4));
    ShowEditor();
    Area()->zoomIn();
    Area()->horizontalScrollBar()->setValue(700);
    Area()->verticalScrollBar()->setValue(900);
    const QPoint lastPixel(Viewport()->width() - 1, Viewport()->height() - 1);
    QTest::keyClick(&Editor(), Qt::Key_End);
    const QPointF last = PictureUnder(lastPixel);
    QCOMPARE(QPoint(int(last.x()), int(last.y())), QPoint(1499, 1399));
    QTest::keyClick(&Editor(), Qt::Key_Home);
    QCOMPARE(PictureUnder(QPoint(0, 0)), QPointF(0, 0));
    QCOMPARE(Editor().zoom(), ZoomFactor(3, 2));
}

void ImageAreaTest::draggingPansThePicture_data()
{
    // How the drag is done; whether it moves the picture.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("pans");
    QTest::newRow("middle button") << "middle" << true;
    QTest::newRow("Space and the left button") << "space" << true;
    QTest::newRow("the left button alone") << "left" << false;
    QTest::newRow("the left button after Space") << "space released" << false;
    QTest::newRow("Space, then the focus gone") << "focus lost" << false;
}

// The picture follows the mouse: dragged up and left by (40, 30), the view
// scrolls down and right by as much, and the selection stays; a drag that
// does not pan selects instead.
void ImageAreaTest::draggingPansThePicture()
{
    QFETCH(QString, how);
    QFETCH(bool, pans);
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(1500, 1400, 4));
    ShowEditor();
    Area()->horizontalScrollBar()->setValue(300);
    Area()->verticalScrollBar()->setValue(200);
    const QRect selected(1, 2, 3, 4);
    Area()->setSelection(selected);
    View()->setFocus();
    if (how != "left")
        QTest::keyPress(View(), Qt::Key_Space);
    if (how == "space released")
        QTest::keyRelease(View(), Qt::Key_Space);
    if (how == "focus lost")
        View()->clearFocus();
    const Qt::MouseButton button = how == "middle" ? Qt::MiddleButton : Qt::LeftButton;
    const QPoint from(200, 150), to(160, 120);
    QTest::mousePress(Viewport(), button, Qt::NoModifier, from);
    QTest::mouseMove(Viewport(), QPoint(180, 140));
    QTest::mouseMove(Viewport(), to);
    QTest::mouseRelease(Viewport(), button, Qt::NoModifier, to);
    const QPoint scroll(Area()->horizontalScrollBar()->value(), Area()->verticalScrollBar()->value());
    QCOMPARE(scroll, pans ? QPoint(340, 230) : QPoint(300, 200));
    QCOMPARE(Area()->selection(), pans ? selected : QRect(460, 320, 40, 30));
    // After the drag the mouse moves without moving the picture.
    QTest::mouseMove(Viewport(), from);
    QCOMPARE(QPoint(Area()->horizontalScrollBar()->value(), Area()->verticalScrollBar()->value()), scroll);
    QVERIFY(platform.messages.empty());
}

// The focus as the user gives it, never set by the test: the window
// becoming active puts it on the picture, and so does a click on the
// picture after it went elsewhere; Space pressed there, then the left button
// dragged, pans. Everything goes through the window, as the window system's
// events do.
void ImageAreaTest::spaceReachesThePictureTheUserFocused()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(1500, 1400, 4));
    ShowEditor();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(View()));
    View()->clearFocus();
    QVERIFY(!QApplication::focusWidget());
    QWindow* const window = Editor().windowHandle();
    const auto inWindow = [](QPoint p) { return Viewport()->mapTo(&Editor(), p); };
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, inWindow(QPoint(100, 100)));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(View()));

    QTest::keyPress(window, Qt::Key_Space);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inWindow(QPoint(200, 150)));
    QTest::mouseMove(window, inWindow(QPoint(180, 140)));
    QTest::mouseMove(window, inWindow(QPoint(160, 120)));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inWindow(QPoint(160, 120)));
    QTest::keyRelease(window, Qt::Key_Space);
    QCOMPARE(QPoint(Area()->horizontalScrollBar()->value(), Area()->verticalScrollBar()->value()), QPoint(40, 30));
    QCOMPARE(Area()->selection(), std::optional<QRect>());
    QVERIFY(platform.messages.empty());
}

// The panel beside the status line names the picture pixel under the
// mouse, counted from the top left corner as shown, and its colour; it
// follows the mouse, the scrolling, the zoom and a new picture under a still
// mouse, and goes once the mouse is off the picture. Panel 0 keeps the size.
void ImageAreaTest::pixelPanelNamesThePixelUnderTheMouse()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    ImageDocument doc = testimg::RandomDocument(300, 200, 8);
    // Pixel (10, 20) from the top left is buffer row 179.
    testimg::SetRgb(doc, 10, 179, 0x12AB34);
    testimg::SetRgb(doc, 20, 179, 0xFF0080);
    Editor().setDocument(std::move(doc));
    ShowEditor();
    auto* panel = Child<QLabel>(&Editor(), "pixelLabel");
    auto* status = Child<QLabel>(&Editor(), "statusLabel");
    QVERIFY(panel->isHidden());

    QTest::mouseMove(Viewport(), QPoint(10, 20));
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->text(), QStringLiteral("Пиксель: 10, 20 — R: 18, G: 171, B: 52 (#12AB34)"));
    // Three times the size: the same pixel under any of its nine.
    Area()->setZoom(ZoomFactor(3, 1), QPoint(0, 0));
    QTest::mouseMove(Viewport(), QPoint(32, 62));
    QCOMPARE(panel->text(), QStringLiteral("Пиксель: 10, 20 — R: 18, G: 171, B: 52 (#12AB34)"));
    // Scrolled under the still mouse by ten pixels' width.
    Area()->horizontalScrollBar()->setValue(30);
    QCOMPARE(panel->text(), QStringLiteral("Пиксель: 20, 20 — R: 255, G: 0, B: 128 (#FF0080)"));
    // A new picture under it.
    Action("invertAction")->trigger();
    QCOMPARE(panel->text(), QStringLiteral("Пиксель: 20, 20 — R: 0, G: 255, B: 127 (#00FF7F)"));
    // Off the picture, over the area beside it; back; then out of the area.
    Area()->setZoom(ZoomFactor(1, 2), QPoint(0, 0));
    QTest::mouseMove(Viewport(), QPoint(160, 50));
    QVERIFY(panel->isHidden());
    QTest::mouseMove(Viewport(), QPoint(149, 99));
    QVERIFY(panel->isVisible());
    QVERIFY(panel->text().startsWith(QStringLiteral("Пиксель: 299, 199 — ")));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(Viewport(), &leave);
    QVERIFY(panel->isHidden());
    QCOMPARE(status->text(), QStringLiteral("Ширина: 300, Высота: 200"));
    // In a narrow window the panel's text is cut, the window stays as
    // narrow.
    Editor().resize(260, 300);
    QTRY_VERIFY(Editor().width() < 300);
    const int narrow = Editor().width();
    QTest::mouseMove(Viewport(), QPoint(20, 20));
    QVERIFY(panel->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(Editor().width(), narrow);
}

// Reducing the picture needs memory for the reduced one: without it, by the
// key or by the wheel, the zoom and the picture stay and the editor says why.
void ImageAreaTest::zoomWithoutMemoryKeepsTheZoomAndSaysSo()
{
#ifndef BMPEDIT_ADDRESS_SPACE_LIMITS
    QSKIP("the sanitizers reserve address space of their own");
#else
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(2048, 2048, 6));
    ShowEditor();
    const QImage picture = View()->picture();
    const QSize shown = View()->size();
    ReleaseKeptPixels();
    {
        const addressspace::Cap cap(size_t{1} << 20);
        QVERIFY(cap.IsSet());
        Action("zoomOutAction")->trigger();
        const QPoint at(100, 100);
        QWheelEvent wheel(QPointF(at), Viewport()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Viewport(), &wheel);
    }
    QCOMPARE(platform.messages.size(), size_t(2));
    for (const ShownMessage& message : platform.messages)
        QCOMPARE(message.text, QStringLiteral("Недостаточно памяти для изображения"));
    QCOMPARE(Editor().zoom(), ZoomFactor(1, 1));
    QCOMPARE(View()->size(), shown);
    QCOMPARE(View()->picture(), picture);
    // With memory again, the same key zooms.
    Action("zoomOutAction")->trigger();
    QCOMPARE(Editor().zoom(), ZoomFactor(2, 3));
#endif
}

void ImageAreaTest::contextMenuOpens_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("right button") << "mouse";
    QTest::newRow("Menu key") << "menu";
    QTest::newRow("Shift+F10") << "shift+f10";
}

// Where the mouse was pressed; from the keyboard, in the middle of the
// picture's visible part.
void ImageAreaTest::contextMenuOpens()
{
    QFETCH(QString, how);
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowEditor();
    QVERIFY(!Menu()->isVisible());
    QPoint expected;
    if (how == "mouse") {
        // Through the window, as the platform delivers a click.
        const QPoint at(40, 30);
        QTest::mouseClick(Editor().windowHandle(), Qt::RightButton, Qt::NoModifier,
                          Viewport()->mapTo(&Editor(), at));
        expected = Viewport()->mapToGlobal(at);
    } else {
        QTest::keyClick(&Editor(), how == "menu" ? Qt::Key_Menu : Qt::Key_F10,
                        how == "menu" ? Qt::NoModifier : Qt::ShiftModifier);
        expected = Viewport()->mapToGlobal(QPoint(128, 128));
    }
    QTRY_VERIFY(Menu()->isVisible());
    QVERIFY((Menu()->pos() - expected).manhattanLength() <= 2);
    Menu()->hide();
    QVERIFY(platform.messages.empty());
}

void ImageAreaTest::contextMenuListsItsItemsWithTheirKeys()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QStringList seen;
    for (QAction* item : Menu()->actions())
        seen << (item->isSeparator() ? QStringLiteral("-")
                                     : item->text() + QLatin1Char('|') +
                                           QKeySequence::listToString(item->shortcuts(), QKeySequence::PortableText));
    const QStringList expected = {
        "Отменить|Ctrl+Z",
        "Повторить|Ctrl+Y; Ctrl+Shift+Z",
        "-",
        "Копировать|Ctrl+C; Ctrl+Ins",
        "Вставить|Ctrl+V; Shift+Ins",
        "-",
        "Выделить всё|Ctrl+A",
        "Снять выделение|Esc",
        "Обрезать по выделению|Ctrl+Shift+X",
        "-",
        "Увеличить|Ctrl++; Ctrl+=",
        "Уменьшить|Ctrl+-",
        "Исходный размер (1:1)|Ctrl+0",
        "По размеру окна|Ctrl+Shift+J",
    };
    QCOMPARE(seen, expected);
}

// The window's own keys and those of the menu bar's items.
void ImageAreaTest::noTwoCommandsShareAKey()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QList<QAction*> commands = Editor().actions();
    for (QAction* menu : Editor().menuBar()->actions())
        commands += menu->menu()->actions();
    QHash<QKeySequence, QString> owners;
    for (const QAction* command : commands)
        for (const QKeySequence& key : command->shortcuts()) {
            QVERIFY2(!owners.contains(key), qPrintable(key.toString() + QLatin1String(": ") + owners.value(key) +
                                                       QLatin1String(", ") + command->objectName()));
            owners.insert(key, command->objectName());
        }
    QVERIFY(owners.contains(QKeySequence(Qt::CTRL | Qt::Key_N)));
    QVERIFY(owners.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J)));
}

void ImageAreaTest::itemsThatCannotActAreDisabled()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowEditor();
    const char* const items[] = {"undoItem",      "redoItem",    "copyItem",       "pasteItem",
                                 "selectAllItem", "removeSelectionItem", "cropItem",
                                 "zoomInItem",    "zoomOutItem", "actualSizeItem", "zoomToFitItem"};
    // Each state, then which items are enabled, in the order above, in
    // groups as the menu has them. The 256 x 256 start-up picture fits
    // enlarged.
    const struct {
        const char* state;
        std::function<void()> reach;
        const char* enabled;
    } states[] = {
        {"start-up", [] {}, "0010 100 1101"},
        {"a change, an image on the clipboard",
         [] {
             Action("invertAction")->trigger();
             QGuiApplication::clipboard()->setImage(QImage(3, 3, QImage::Format_RGB32));
         },
         "1011 100 1101"},
        {"undone", [] { Editor().undo(); }, "0111 100 1101"},
        {"text on the clipboard", [] { QGuiApplication::clipboard()->setText(QStringLiteral("text")); },
         "0110 100 1101"},
        {"a part selected", [] { Area()->setSelection(QRect(1, 2, 3, 4)); }, "0110 111 1101"},
        {"all selected", [] { Area()->selectAll(); }, "0110 011 1101"},
        {"zoomed in to the limit", [] { for (int i = 0; i < 8; ++i) Area()->zoomIn(); }, "0110 011 0111"},
        {"fitted", [] { Area()->zoomToFit(); }, "0110 011 1110"},
        {"zoomed out to the limit", [] { for (int i = 0; i < 16; ++i) Area()->zoomOut(); }, "0110 011 1011"},
        {"redone: no selection", [] { Editor().redo(); }, "1010 100 1011"},
    };
    for (const auto& state : states) {
        state.reach();
        Area()->requestContextMenu();
        QTRY_VERIFY(Menu()->isVisible());
        QString enabled;
        for (const char* item : items)
            enabled += Item(item)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        Menu()->hide();
        QVERIFY2(enabled == QString::fromLatin1(state.enabled).remove(QLatin1Char(' ')),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(state.state), enabled)));
    }
    QVERIFY(platform.messages.empty());
}

void ImageAreaTest::eachItemDoesWhatItsKeyDoes_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QKeyCombination>("key");
    QTest::newRow("undo") << "undoItem" << (Qt::CTRL | Qt::Key_Z);
    QTest::newRow("redo") << "redoItem" << (Qt::CTRL | Qt::Key_Y);
    QTest::newRow("copy") << "copyItem" << (Qt::CTRL | Qt::Key_C);
    QTest::newRow("paste") << "pasteItem" << (Qt::CTRL | Qt::Key_V);
    QTest::newRow("select all") << "selectAllItem" << (Qt::CTRL | Qt::Key_A);
    QTest::newRow("remove the selection") << "removeSelectionItem" << QKeyCombination(Qt::Key_Escape);
    QTest::newRow("crop") << "cropItem" << (Qt::CTRL | Qt::SHIFT | Qt::Key_X);
    QTest::newRow("zoom in") << "zoomInItem" << (Qt::CTRL | Qt::Key_Plus);
    QTest::newRow("zoom out") << "zoomOutItem" << (Qt::CTRL | Qt::Key_Minus);
    QTest::newRow("1:1") << "actualSizeItem" << (Qt::CTRL | Qt::Key_0);
    QTest::newRow("fit") << "zoomToFitItem" << (Qt::CTRL | Qt::SHIFT | Qt::Key_J);
}

// The item clicked in the open menu and the key pressed from the same state
// give the same image, view and clipboard, and not the state before.
void ImageAreaTest::eachItemDoesWhatItsKeyDoes()
{
    QFETCH(QString, item);
    QFETCH(QKeyCombination, key);
    State before, byKey, byItem;
    {
        ScriptedPlatform platform;
        EditorFixture fixture;
        SetUpEveryItemCanAct();
        before = Now();
        platform.answers = {MessageAnswer::No};   // the paste's question
        QTest::keyClick(&Editor(), key.key(), key.keyboardModifiers());
        byKey = Now();
        QVERIFY(platform.answers.empty() == (item == "pasteItem"));
    }
    {
        ScriptedPlatform platform;
        EditorFixture fixture;
        SetUpEveryItemCanAct();
        QVERIFY(Now() == before);
        platform.answers = {MessageAnswer::No};
        Area()->requestContextMenu();
        QTRY_VERIFY(Menu()->isVisible());
        QAction* chosen = Item(qPrintable(item));
        QVERIFY(chosen->isEnabled());
        QTest::mouseClick(Menu(), Qt::LeftButton, Qt::NoModifier, Menu()->actionGeometry(chosen).center());
        QTRY_VERIFY(!Menu()->isVisible());
        byItem = Now();
    }
    QVERIFY2(!(byKey == before), "the key changed nothing");
    QVERIFY(byItem == byKey);
}

QTEST_MAIN(ImageAreaTest)
#include "tst_imagearea.moc"
