/*
 * Tests the rotate dialog and the main window's rotate command under Qt Test. Each test builds a
 * ScriptedPlatform and an EditorFixture and takes the dialog from DialogOf. It then drives the
 * dialog either modelessly through ShowDialog or through scripted modal showings queued on
 * platform.dialogs, which the command pops when it runs. The checks cover captions, start values,
 * layout and tab order, how typed angles are read under the default locale, the error messages the
 * platform records, and the resulting picture, status line and modified flag. init and cleanup
 * save and restore the default QLocale, because one data-driven test changes it.
 */
#include "ops/Rotate.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"
#include "support/LayoutChecks.h"
#include "ui/RotateDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

class RotateDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dialogHasItsControlsAndStartValues();
    void firstOkGivesZeroWithoutResize();
    void quarterAndHalfTurnsIgnoreTheTypedText_data();
    void quarterAndHalfTurnsIgnoreTheTypedText();
    void typedAnglesAreReadWithTheLocaleSeparator_data();
    void typedAnglesAreReadWithTheLocaleSeparator();
    void enterPressesOk();
    void tabEntersTheRadioGroupAtTheCheckedButton();
    void rejectedOkThenCancelKeepsResizeImageAndTheControls();
    void cancelAndEscapeEndWithCancel();

    void commandRotatesPresentsAndMarksModified();
    void cancelledCommandChangesNothing();
    void refusedRotationShowsItsMessageAndStillMarksModified();
    void backgroundIsBackColor();

private:
    // The default locale captured in init and put back in cleanup, so a QLocale::setDefault in one
    // data row cannot leak into later rows or tests.
    QLocale savedLocale_;
};

namespace {

// Each of these helpers finds one of the dialog's controls by object name through Child, so the
// names here must match the ones the dialog gives its widgets.
QPushButton* OkButton(const RotateDialog& d)
{
    return Child<QPushButton>(&d, "okButton");
}

QPushButton* CancelButton(const RotateDialog& d)
{
    return Child<QPushButton>(&d, "cancelButton");
}

QRadioButton* Clockwise(const RotateDialog& d)
{
    return Child<QRadioButton>(&d, "clockwiseButton");
}

QRadioButton* CounterClockwise(const RotateDialog& d)
{
    return Child<QRadioButton>(&d, "counterClockwiseButton");
}

QRadioButton* HalfTurn(const RotateDialog& d)
{
    return Child<QRadioButton>(&d, "halfTurnButton");
}

QRadioButton* AnyAngle(const RotateDialog& d)
{
    return Child<QRadioButton>(&d, "anyAngleButton");
}

QLineEdit* AngleEdit(const RotateDialog& d)
{
    return Child<QLineEdit>(&d, "angleEdit");
}

QCheckBox* ResizeBox(const RotateDialog& d)
{
    return Child<QCheckBox>(&d, "resizeBox");
}

// Shows the dialog modelessly, as the user would see it.
void ShowDialog(RotateDialog& dialog)
{
    // Clears any result left by an earlier showing, so that modalResult read afterwards reflects
    // only this showing.
    dialog.setModalResult(ModalResult::None);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

// An OK with a typed angle accepted, so that the next OK has something to
// replace.
void AcceptAngle(RotateDialog& dialog, const QString& text)
{
    ShowDialog(dialog);
    AnyAngle(dialog)->setChecked(true);
    AngleEdit(dialog)->setText(text);
    OkButton(dialog)->click();
    QCOMPARE(dialog.modalResult(), ModalResult::Ok);
    // Comparing against text.toFloat() works for "7", which has no separator and reads the same
    // under any locale.
    QCOMPARE(dialog.settings().Angle, text.toFloat());
}

// A modal showing of the rotate dialog that picks a choice and presses OK.
std::function<ModalResult(ModalDialog&)> ChooseAndOk(std::function<void(RotateDialog&)> choose)
{
    return [choose](ModalDialog& form) {
        // The platform passes the dialog being shown as a ModalDialog; the cast relies on that
        // dialog being the rotate dialog.
        auto& dialog = static_cast<RotateDialog&>(form);
        choose(dialog);
        OkButton(dialog)->click();
        return ModalResult::Cancel;   // what the showing would report had OK been refused
    };
}

}  // namespace

void RotateDialogTest::init()
{
    savedLocale_ = QLocale();
}

void RotateDialogTest::cleanup()
{
    QLocale::setDefault(savedLocale_);
}

void RotateDialogTest::dialogHasItsControlsAndStartValues()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    RotateDialog& d = DialogOf<RotateDialog>();
    QCOMPARE(d.windowTitle(), QStringLiteral("Поворот изображения"));
    QCOMPARE(OkButton(d)->text(), QStringLiteral("OK"));
    QVERIFY(OkButton(d)->isDefault());
    QCOMPARE(CancelButton(d)->text(), QStringLiteral("Отмена"));
    QCOMPARE(Child<QLabel>(&d, nullptr)->text(), QStringLiteral("Угол поворота:"));
    QCOMPARE(Clockwise(d)->text(), QStringLiteral("90 по часовой"));
    QCOMPARE(CounterClockwise(d)->text(), QStringLiteral("90 против часовой"));
    QCOMPARE(HalfTurn(d)->text(), QStringLiteral("180"));
    QCOMPARE(AnyAngle(d)->text(), QStringLiteral("Произвольный:"));
    QCOMPARE(ResizeBox(d)->text(), QStringLiteral("Изменять размеры изображения"));
    QVERIFY(AnyAngle(d)->isChecked());
    QVERIFY(!Clockwise(d)->isChecked() && !CounterClockwise(d)->isChecked() && !HalfTurn(d)->isChecked());
    QCOMPARE(AngleEdit(d)->text(), QStringLiteral("0"));
    QVERIFY(AngleEdit(d)->isEnabled());
    QVERIFY(!ResizeBox(d)->isChecked());
    QCOMPARE(d.settings().Angle, 0.0f);
    QCOMPARE(d.settings().Resize, false);
    layout::CheckPlacement(d);
    // The edit box sits on the row of its choice, after its caption.
    QVERIFY(AngleEdit(d)->geometry().intersects(QRect(0, AnyAngle(d)->y(), d.width(), AnyAngle(d)->height())));
    QVERIFY2(AngleEdit(d)->x() > AnyAngle(d)->geometry().right(), "the edit box covers the caption");
    // The radio buttons form one group: checking one unchecks the others.
    CounterClockwise(d)->setChecked(true);
    QVERIFY(!AnyAngle(d)->isChecked());
    // Tab order: OK, Cancel, the radio group, Angle, Resize.
    QCOMPARE(OkButton(d)->nextInFocusChain(), static_cast<QWidget*>(CancelButton(d)));
    QCOMPARE(AnyAngle(d)->nextInFocusChain(), static_cast<QWidget*>(AngleEdit(d)));
    QCOMPARE(AngleEdit(d)->nextInFocusChain(), static_cast<QWidget*>(ResizeBox(d)));
}

void RotateDialogTest::firstOkGivesZeroWithoutResize()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    RotateDialog& d = DialogOf<RotateDialog>();
    ShowDialog(d);
    // Nothing is touched before OK, so the start values of angle 0 and no resize are what get
    // accepted, with no message.
    QTest::mouseClick(OkButton(d), Qt::LeftButton);
    QCOMPARE(d.modalResult(), ModalResult::Ok);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.settings().Angle, 0.0f);
    QCOMPARE(d.settings().Resize, false);
    QVERIFY(platform.messages.empty());
}

void RotateDialogTest::quarterAndHalfTurnsIgnoreTheTypedText_data()
{
    // The button column is a 1-based index into the buttons array of the test; for example, row 2
    // picks buttons[1], the counter-clockwise choice, and expects -90.
    QTest::addColumn<int>("button");
    QTest::addColumn<float>("angle");
    // The choice labelled clockwise turns the picture clockwise: +90.
    QTest::newRow("90 по часовой") << 1 << 90.0f;
    QTest::newRow("90 против часовой") << 2 << -90.0f;
    QTest::newRow("180") << 3 << 180.0f;
}

void RotateDialogTest::quarterAndHalfTurnsIgnoreTheTypedText()
{
    QFETCH(int, button);
    QFETCH(float, angle);
    ScriptedPlatform platform;
    EditorFixture fixture;
    RotateDialog& d = DialogOf<RotateDialog>();
    ShowDialog(d);
    QRadioButton* buttons[] = {Clockwise(d), CounterClockwise(d), HalfTurn(d)};
    // Clicks 5 pixels in from the left edge at half height, so the click lands on the button's
    // left end rather than its centre.
    QTest::mouseClick(buttons[button - 1], Qt::LeftButton, {}, QPoint(5, buttons[button - 1]->height() / 2));
    QVERIFY(buttons[button - 1]->isChecked());
    AngleEdit(d)->clear();
    // Under the any-angle choice "abc" would be refused; with a quarter or half turn chosen, OK
    // still succeeds with no message, which shows the text is not read.
    QTest::keyClicks(AngleEdit(d), QStringLiteral("abc"));
    // The box starts unchecked, so this click checks it, and Resize is expected true afterwards.
    QTest::mouseClick(ResizeBox(d), Qt::LeftButton, {}, QPoint(5, ResizeBox(d)->height() / 2));
    QTest::mouseClick(OkButton(d), Qt::LeftButton);
    QVERIFY(platform.messages.empty());
    QCOMPARE(d.modalResult(), ModalResult::Ok);
    QCOMPARE(d.settings().Angle, angle);
    QCOMPARE(d.settings().Resize, true);
}

void RotateDialogTest::typedAnglesAreReadWithTheLocaleSeparator_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");   // empty when accepted
    // Each row first accepts 7 through AcceptAngle, so a refused row must leave the settings at 7.
    QTest::addColumn<float>("angle");       // the accepted angle afterwards (7 before)
    const QString real = QStringLiteral("Значение угла поворота должно быть вещественным числом");
    const QString range = QStringLiteral("Значение угла поворота должно быть в пределах от -360 до +360");
    QTest::newRow("360") << "ru_RU" << "360" << QString() << 360.0f;
    QTest::newRow("-360") << "ru_RU" << "-360" << QString() << -360.0f;
    // Near 360 a float's step is 2^-15, about 0.0000305, so 360.00001 rounds to exactly 360 and
    // passes; 360.0001 is about 3 steps above and stays over the limit.
    QTest::newRow("360,00001 rounds to 360") << "ru_RU" << "360,00001" << QString() << 360.0f;
    QTest::newRow("360,0001 rejected") << "ru_RU" << "360,0001" << range << 7.0f;
    QTest::newRow("-400 rejected") << "ru_RU" << "-400" << range << 7.0f;
    // The expected value is the single-precision number nearest to 33.3, which is what the dialog
    // can store.
    QTest::newRow("33,3") << "ru_RU" << "33,3" << QString() << 33.299999237060546875f;
    QTest::newRow("1e2") << "ru_RU" << "1e2" << QString() << 100.0f;
    QTest::newRow("spaces") << "ru_RU" << " 45 " << QString() << 45.0f;
    QTest::newRow("22,5 comma") << "ru_RU" << "22,5" << QString() << 22.5f;
    // Under ru_RU the decimal separator is the comma, so a full stop makes the text not a number;
    // row 230 is the en_US mirror of this.
    QTest::newRow("22.5 comma") << "ru_RU" << "22.5" << real << 7.0f;
    QTest::newRow("22.5 full stop") << "en_US" << "22.5" << QString() << 22.5f;
    QTest::newRow("22,5 full stop") << "en_US" << "22,5" << real << 7.0f;
    QTest::newRow("abc") << "ru_RU" << "abc" << real << 7.0f;
    QTest::newRow("empty") << "ru_RU" << "" << real << 7.0f;
    // 1e39 is above the largest float, about 3.4e38, and the expected message is the range one,
    // not the one for a non-number.
    QTest::newRow("1e39 beyond single precision") << "ru_RU" << "1e39" << range << 7.0f;
}

void RotateDialogTest::typedAnglesAreReadWithTheLocaleSeparator()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(float, angle);
    // The default locale is set before the fixture and dialog are built; cleanup restores it.
    QLocale::setDefault(QLocale(locale));
    ScriptedPlatform platform;
    EditorFixture fixture;
    RotateDialog& d = DialogOf<RotateDialog>();
    AcceptAngle(d, QStringLiteral("7"));
    ShowDialog(d);
    // The edit is cleared and then typed into key by key, as a user would enter the text.
    AngleEdit(d)->clear();
    QTest::keyClicks(AngleEdit(d), text);
    QTest::mouseClick(OkButton(d), Qt::LeftButton);
    // Checked in both branches: an accepted angle replaces 7, and a refused one leaves 7 in place.
    QCOMPARE(d.settings().Angle, angle);
    if (message.isEmpty()) {
        QVERIFY(platform.messages.empty());
        QCOMPARE(d.modalResult(), ModalResult::Ok);
        QVERIFY(!d.isVisible());
    } else {
        QCOMPARE(platform.messages.size(), size_t(1));
        QCOMPARE(platform.messages[0].text, message);
        QCOMPARE(platform.messages[0].caption, QStringLiteral("Ошибка"));
        QCOMPARE(platform.messages[0].kind, MessageKind::Error);
        // A refused OK leaves no result and keeps the dialog open for another try.
        QCOMPARE(d.modalResult(), ModalResult::None);
        QVERIFY(d.isVisible());
    }
}

void RotateDialogTest::enterPressesOk()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    RotateDialog& d = DialogOf<RotateDialog>();
    ShowDialog(d);
    AngleEdit(d)->setFocus();
    AngleEdit(d)->clear();
    QTest::keyClicks(AngleEdit(d), QStringLiteral("30"));
    // Return in the edit box reaches OK, which the first test shows to be the default button.
    QTest::keyClick(AngleEdit(d), Qt::Key_Return);
    QCOMPARE(d.modalResult(), ModalResult::Ok);
    QCOMPARE(d.settings().Angle, 30.0f);
}

void RotateDialogTest::tabEntersTheRadioGroupAtTheCheckedButton()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    RotateDialog& d = DialogOf<RotateDialog>();
    ShowDialog(d);
    // The window is activated so that the key clicks below are delivered to it.
    d.activateWindow();
    OkButton(d)->setFocus();
    QTest::keyClick(OkButton(d), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(CancelButton(d)));
    QTest::keyClick(CancelButton(d), Qt::Key_Tab);
    // Tab enters the radio group at the checked button, which is any-angle at the start, not at
    // the first button of the group.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(AnyAngle(d)));
    // Up moves the check to the button above, the half turn, and focus moves with it, so the next
    // Tab is sent to the focused widget.
    QTest::keyClick(AnyAngle(d), Qt::Key_Up);
    QVERIFY(HalfTurn(d)->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(AngleEdit(d)));
    QTest::keyClick(AngleEdit(d), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ResizeBox(d)));
    // Back into the group from the other side: at the checked button again.
    QTest::keyClick(ResizeBox(d), Qt::Key_Backtab);
    QTest::keyClick(AngleEdit(d), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(HalfTurn(d)));
}

void RotateDialogTest::rejectedOkThenCancelKeepsResizeImageAndTheControls()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    RotateDialog& d = DialogOf<RotateDialog>();
    ShowDialog(d);
    ResizeBox(d)->setChecked(true);
    AngleEdit(d)->setText(QStringLiteral("abc"));
    QTest::mouseClick(OkButton(d), Qt::LeftButton);
    QCOMPARE(platform.messages.size(), size_t(1));
    QVERIFY(d.isVisible());
    QTest::mouseClick(CancelButton(d), Qt::LeftButton);
    QCOMPARE(d.modalResult(), ModalResult::Cancel);
    QVERIFY(!d.isVisible());
    // Cancel does not take the checked box into the settings; Resize keeps its accepted value of
    // false.
    QCOMPARE(d.settings().Resize, false);
    // Nothing is reset for the next showing.
    platform.dialogs.push_back([](ModalDialog&) { return ModalResult::Cancel; });
    QCOMPARE(d.showModal(), ModalResult::Cancel);
    QCOMPARE(AngleEdit(d)->text(), QStringLiteral("abc"));
    QVERIFY(ResizeBox(d)->isChecked());
    QVERIFY(AnyAngle(d)->isChecked());
}

void RotateDialogTest::cancelAndEscapeEndWithCancel()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    RotateDialog& d = DialogOf<RotateDialog>();
    ShowDialog(d);
    QTest::keyClick(&d, Qt::Key_Escape);
    QCOMPARE(d.modalResult(), ModalResult::Cancel);
    QVERIFY(!d.isVisible());
    ShowDialog(d);
    QTest::mouseClick(CancelButton(d), Qt::LeftButton);
    QCOMPARE(d.modalResult(), ModalResult::Cancel);
    QCOMPARE(d.settings().Angle, 0.0f);
}

void RotateDialogTest::commandRotatesPresentsAndMarksModified()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    // After a quarter turn with resize, the width and height swap to 5 and 6, as the status line
    // shows.
    Editor().setDocument(testimg::LetterF());   // 6 x 5, a red F on blue
    platform.dialogs.push_back(ChooseAndOk([](RotateDialog& d) {
        Clockwise(d)->setChecked(true);   // 90 по часовой
        ResizeBox(d)->setChecked(true);
    }));
    Action("rotateAction")->trigger();
    QVERIFY(platform.unexpected.isEmpty());
    QCOMPARE(platform.shownDialogs.size(), size_t(1));
    // The showing the command asked for is the same dialog instance that DialogOf returns.
    QCOMPARE(platform.shownDialogs[0], static_cast<ModalDialog*>(&DialogOf<RotateDialog>()));
    QVERIFY(platform.messages.empty());
    QVERIFY(Editor().isModified());
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 5, Высота: 6"));
    // On screen the F lies turned clockwise: its stem along the top edge,
    // the stem's top at the top right, the bars hanging down from it.
    const QImage& picture = View()->picture();
    QCOMPARE(picture.size(), QSize(5, 6));
    // Row 0 is all red: the stem of the F, now lying along the top edge.
    for (int x = 0; x < 5; ++x)
        QCOMPARE(picture.pixel(x, 0), qRgb(255, 0, 0));
    QCOMPARE(picture.pixel(4, 4), qRgb(255, 0, 0));   // the top bar's end
    QCOMPARE(picture.pixel(4, 5), qRgb(0, 0, 255));
    QCOMPARE(picture.pixel(2, 3), qRgb(255, 0, 0));   // the middle bar's end
    QCOMPARE(picture.pixel(0, 1), qRgb(0, 0, 255));
}

void RotateDialogTest::cancelledCommandChangesNothing()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    // A byte snapshot, so the comparison after Cancel also catches changes that pixel checks would
    // miss.
    const std::vector<uint8_t> before = testimg::Bytes(Editor().document());
    platform.dialogs.push_back([](ModalDialog& form) {
        HalfTurn(static_cast<RotateDialog&>(form))->setChecked(true);
        return ModalResult::Cancel;
    });
    Action("rotateAction")->trigger();
    QVERIFY(!Editor().isModified());
    QVERIFY(testimg::Bytes(Editor().document()) == before);
}

void RotateDialogTest::refusedRotationShowsItsMessageAndStillMarksModified()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    // Turning a 2048 x 2048 picture by 1 degree with resize needs about 2048 × (cos 1° + sin 1°) ≈
    // 2083 pixels a side, which is over the limit, so the rotation is refused.
    ShowBlankImage(2048, 2048, 0x00FFFFFF);
    // Cleared so that the check further down shows the status line was written again by the
    // command.
    Child<QLabel>(&Editor(), "statusLabel")->clear();
    // The pixel buffer's address, kept to show later that the document still holds the same buffer
    // after the refusal.
    const uint8_t* bits = Editor().document().Bits.get();
    platform.dialogs.push_back(ChooseAndOk([](RotateDialog& d) {
        AngleEdit(d)->setText(QStringLiteral("1"));
        ResizeBox(d)->setChecked(true);
    }));
    Action("rotateAction")->trigger();
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text,
             QStringLiteral("Невозможно выполнить поворот, так как размеры конечного изображения превышают 2048 x 2048"));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(platform.messages[0].kind, MessageKind::Error);
    QCOMPARE(Editor().document().Bits.get(), bits);
    QCOMPARE(Editor().document().Width(), 2048);
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 2048, Высота: 2048"));
    QVERIFY(Editor().isModified());
}

void RotateDialogTest::backgroundIsBackColor()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    SetBackColor(0x00FF8000);   // blue 255, green 128, red 0
    platform.dialogs.push_back(ChooseAndOk([](RotateDialog& d) {
        AngleEdit(d)->setText(QStringLiteral("45"));
        ResizeBox(d)->setChecked(false);
    }));
    Action("rotateAction")->trigger();
    const QImage& picture = View()->picture();
    // Without resize the picture keeps its size, so 256 x 256 is the size of the fixture's
    // picture.
    QCOMPARE(picture.size(), QSize(256, 256));
    // At 45 degrees the turned square reaches only 128 pixels from the centre along the diagonal,
    // while the corner lies about 181 away, so the corner shows the back colour.
    QCOMPARE(picture.pixel(0, 0), qRgb(0, 128, 255));
    // The centre maps onto itself under a turn about it, so it keeps the picture's own colour,
    // white here.
    QCOMPARE(picture.pixel(128, 128), qRgb(255, 255, 255));
}

QTEST_MAIN(RotateDialogTest)
#include "tst_rotatedialog.moc"
