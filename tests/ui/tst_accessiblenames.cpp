// What assistive technology (a screen reader) is told about the window and
// its dialogs, read through Qt's accessibility interface as it reads it:
// every control Tab reaches has its name, the picture says its size, the
// colour swatch its colour, and the tone graph, which Tab does not reach,
// still has a name.
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/BrightnessDialog.h"
#include "ui/FilterDialog.h"
#include "ui/ImageView.h"
#include "ui/NewImageDialog.h"
#include "ui/RotateDialog.h"
#include "ui/ScaleDialog.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

// Reads the name or description that a screen reader would get. A widget with no accessibility
// interface yields "(no interface)", so the comparison fails with a readable value instead of
// dereferencing null.
QString AccessibleText(QWidget* widget, QAccessible::Text text)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(text) : QStringLiteral("(no interface)");
}

// Shows window, gives first the focus, and presses Tab until the focus comes
// back to where it started: the widgets that held it, in order.
QList<QWidget*> TabWalk(QWidget* window, QWidget* first)
{
    QList<QWidget*> walk;
    window->show();
    window->activateWindow();
    // If the window never becomes active, the walk comes back empty and the caller's comparison
    // fails against the expected names.
    if (!QTest::qWaitForWindowActive(window))
        return walk;
    first->setFocus(Qt::TabFocusReason);
    // The walk starts from wherever the focus actually went, not from first. Focusing the scroll
    // area, for example, puts the focus on the picture, as arrowKeysOnThePictureStillScroll
    // checks.
    QWidget* const start = QApplication::focusWidget();
    // The cap of 20 stops a Tab chain that never returns to its start. A null focus widget also
    // ends the walk.
    for (QWidget* at = start; at && walk.size() < 20;) {
        walk << at;
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (at == start)
            break;
    }
    return walk;
}

// Maps a data row's window name to its dialog. "main", or any other unknown name, gives null,
// which everyTabStopHasItsName takes to mean the main window.
ModalDialog* DialogNamed(const QString& name)
{
    if (name == QLatin1String("new"))
        return &DialogOf<NewImageDialog>();
    if (name == QLatin1String("scale"))
        return &DialogOf<ScaleDialog>();
    if (name == QLatin1String("rotate"))
        return &DialogOf<RotateDialog>();
    if (name == QLatin1String("brightness"))
        return &DialogOf<BrightnessDialog>();
    if (name == QLatin1String("filter"))
        return &DialogOf<FilterDialog>();
    return nullptr;
}

}  // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyTabStopHasItsName_data();
    void everyTabStopHasItsName();
    void pictureDescribesItsSize();
    void swatchDescribesItsColour();
    void toneGraphHasAName();
    void arrowKeysOnThePictureStillScroll();

private:
    ScriptedPlatform* platform_ = nullptr;
    EditorFixture* editor_ = nullptr;
};

// Each test function gets a fresh platform and editor.
void AccessibleNamesTest::init()
{
    platform_ = new ScriptedPlatform;
    editor_ = new EditorFixture;
}

void AccessibleNamesTest::cleanup()
{
    // Fails the test if the platform recorded any call it was not scripted for. The two objects
    // are then deleted in the reverse order of their creation.
    QVERIFY2(platform_->unexpected.isEmpty(), qPrintable(platform_->unexpected.join(", ")));
    delete editor_;
    delete platform_;
}

void AccessibleNamesTest::everyTabStopHasItsName_data()
{
    QTest::addColumn<QString>("window");
    // The names, in the order Tab reaches the controls from the first.
    QTest::addColumn<QStringList>("names");
    // The main window has a single Tab stop: the picture inside the scroll area, named
    // "Изображение".
    QTest::newRow("main window") << "main" << QStringList{"Изображение"};
    QTest::newRow("new image") << "new"
                               << QStringList{"OK", "Отмена", "Размер по горизонтали:", "Размер по вертикали:",
                                              "Цвет фона"};
    QTest::newRow("scale") << "scale"
                           << QStringList{"OK", "Отмена", "Новое значение ширины:", "Новое значение высоты:"};
    QTest::newRow("rotate") << "rotate"
                            << QStringList{"OK", "Отмена", "Произвольный:", "Угол поворота:",
                                           "Изменять размеры изображения"};
    QTest::newRow("brightness") << "brightness"
                                << QStringList{"OK", "Отмена", "RGB (все)", "Яркость", "Контраст", "Яркость:",
                                               "Контраст:"};
    QTest::newRow("filter") << "filter"
                            << QStringList{"OK", "Отмена", "Нормализовать", "3 x 3", "Коэффициенты фильтра",
                                           "Единичный"};
}

void AccessibleNamesTest::everyTabStopHasItsName()
{
    QFETCH(QString, window);
    QFETCH(QStringList, names);

    QList<QWidget*> walk;
    if (ModalDialog* dialog = DialogNamed(window)) {
        // prepareToShow runs before the dialog is shown, as it would be on a real showing, so the
        // controls hold their first-showing state when the walk starts at OK.
        dialog->prepareToShow();
        walk = TabWalk(dialog, Child<QWidget>(dialog, "okButton"));
    } else {
        walk = TabWalk(&Editor(), Child<QScrollArea>(&Editor(), "scrollArea"));
    }
    QStringList heard;
    for (QWidget* w : walk)
        heard << AccessibleText(w, QAccessible::Name);
    QCOMPARE(heard, names);
    // The dialog is hidden again because DialogOf returns the same instance to later rows and
    // tests.
    if (ModalDialog* dialog = DialogNamed(window))
        dialog->hide();
}

void AccessibleNamesTest::pictureDescribesItsSize()
{
    // Before any document is set, the editor holds a 256 × 256 image; the description uses the
    // multiplication sign.
    QCOMPARE(AccessibleText(View(), QAccessible::Description), QStringLiteral("256 × 256"));
    Editor().setDocument(testimg::RandomDocument(7, 5, 1));
    QCOMPARE(AccessibleText(View(), QAccessible::Description), QStringLiteral("7 × 5"));
    // A command that turns the image tells the new size.
    platform_->dialogs.push_back([](ModalDialog& form) {
        Child<QRadioButton>(&form, "clockwiseButton")->setChecked(true);
        Child<QCheckBox>(&form, "resizeBox")->setChecked(true);
        Child<QAbstractButton>(&form, "okButton")->click();
        return ModalResult::None;
    });
    Action("rotateAction")->trigger();
    // A width of 5 confirms that the 7 × 5 sides were swapped before the description is checked.
    QCOMPARE(Editor().document().Width(), 5);
    QCOMPARE(AccessibleText(View(), QAccessible::Description), QStringLiteral("5 × 7"));
}

void AccessibleNamesTest::swatchDescribesItsColour()
{
    auto& dialog = DialogOf<NewImageDialog>();
    auto* swatch = Child<ColorSwatch>(&dialog, "colorSwatch");
    // A new image's swatch starts out white.
    QCOMPARE(AccessibleText(swatch, QAccessible::Description), QStringLiteral("Красный 255, зелёный 255, синий 255"));
    // RgbColor takes 0x00BBGGRR, so 0x123456 gives red 0x56 = 86, green 0x34 = 52 and blue 0x12 =
    // 18. The click asks the platform for a colour, and it answers with this one.
    platform_->colors.push_back(RgbColor(0x123456));   // 0x00BBGGRR
    QTest::mouseClick(swatch, Qt::LeftButton);
    QCOMPARE(AccessibleText(swatch, QAccessible::Description), QStringLiteral("Красный 86, зелёный 52, синий 18"));
}

void AccessibleNamesTest::toneGraphHasAName()
{
    auto& dialog = DialogOf<BrightnessDialog>();
    dialog.prepareToShow();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&dialog);
    QVERIFY(face);
    // Among the dialog's accessible children, over the graph's frame.
    QAccessibleInterface* graph = nullptr;
    for (int i = 0; i < face->childCount(); ++i)
        if (face->child(i)->text(QAccessible::Name) == QStringLiteral("График функции преобразования"))
            graph = face->child(i);
    QVERIFY(graph);
    // The expected rectangle is graphRect in screen coordinates, one pixel larger each way so that
    // it covers the frame's last column and row (the same extent layoutAndInitialState checks with
    // adjusted(0, 0, 1, 1)).
    const QRect frame(dialog.mapToGlobal(dialog.graphRect().topLeft()), dialog.graphRect().size() + QSize(1, 1));
    QCOMPARE(graph->rect(), frame);
    dialog.hide();
}

// The focus rests on the picture, yet the arrow keys scroll its area.
void AccessibleNamesTest::arrowKeysOnThePictureStillScroll()
{
    // A 1500 × 1500 image is larger than the window, so both scroll bars have room to move.
    Editor().setDocument(testimg::RandomDocument(1500, 1500, 2));
    auto* area = Child<QScrollArea>(&Editor(), "scrollArea");
    Editor().show();
    Editor().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Editor()));
    area->setFocus(Qt::TabFocusReason);
    // Focusing the area lands on the picture, so the arrow keys below go to the picture and not to
    // the area.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(View()));
    QCOMPARE(area->verticalScrollBar()->value(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QVERIFY(area->verticalScrollBar()->value() > 0);
    QVERIFY(area->horizontalScrollBar()->value() > 0);
}

QTEST_MAIN(AccessibleNamesTest)
#include "tst_accessiblenames.moc"
