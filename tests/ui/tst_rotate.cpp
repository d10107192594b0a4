/*
 * Tests the rotate dialog TRotateDlg and the main form's rotate command N14. Each test makes a
 * ScriptedPlatform, which records messages and answers modal showings, and a FormsFixture, then
 * takes the shared RotateDlg. Some tests show the dialog modelessly and drive it with simulated
 * clicks and keys. Others queue a scripted showing in platform.Forms and trigger N14. The checks
 * cover RotateAngle, ResizeImage, ModalResult, the recorded messages, and the picture and status
 * text that result.
 */
#include "ops/Rotate.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/Forms.h"
#include "ui/Main.h"
#include "ui/Rotate.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

class RotateTest : public QObject {
    Q_OBJECT
private slots:
    // Records the default locale before each test, because
    // typedAnglesAreReadWithTheLocaleSeparator changes it for each row; cleanup puts it back so
    // later tests parse with the original separator.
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
    // The locale in force before the running test, filled by init and restored by cleanup.
    QLocale savedLocale_;
};

namespace {

// Shows the dialog modelessly, as the user would see it.
void ShowDialog(TRotateDlg& dialog)
{
    // Clears the result before showing, so a ModalResult checked afterwards comes from this
    // showing; cancelAndEscapeEndWithCancel shows the same dialog twice.
    dialog.SetModalResult(mrNone);
    dialog.show();
    // Waits until the window is exposed so the simulated clicks and keys that follow reach it.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

// A modal showing of the rotate dialog that picks a choice and presses OK.
std::function<int(TForm&)> ChooseAndOk(std::function<void(TRotateDlg&)> choose)
{
    // Captures choose by value, because the returned function sits in platform.Forms and runs only
    // later, when the command shows the dialog.
    return [choose](TForm& form) {
        auto& dialog = static_cast<TRotateDlg&>(form);
        // The controls are set before OK is pressed, so OK's handler reads this choice.
        choose(dialog);
        dialog.OKBtnClick(dialog.OKBtn);
        return mrCancel;   // what the showing would report had OK been refused
    };
}

}  // namespace

void RotateTest::init()
{
    savedLocale_ = QLocale();
}

void RotateTest::cleanup()
{
    QLocale::setDefault(savedLocale_);
}

void RotateTest::dialogHasItsControlsAndStartValues()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    // A reference to the shared dialog instance; the settings a test makes stay on that object.
    TRotateDlg& d = *RotateDlg;
    QCOMPARE(d.windowTitle(), QStringLiteral("Поворот изображения"));
    // Sizes and positions go through Scaled, so the expected design values, such as 591 by 275,
    // hold at any screen scaling.
    QCOMPARE(d.size(), QSize(d.Scaled(591), d.Scaled(275)));
    QCOMPARE(d.OKBtn->text(), QStringLiteral("OK"));
    QVERIFY(d.OKBtn->isDefault());
    QCOMPARE(d.CancelBtn->text(), QStringLiteral("Отмена"));
    QCOMPARE(d.Label1->text(), QStringLiteral("Угол поворота:"));
    QCOMPARE(d.RadioButton1->text(), QStringLiteral("90 по часовой"));
    QCOMPARE(d.RadioButton2->text(), QStringLiteral("90 против часовой"));
    QCOMPARE(d.RadioButton3->text(), QStringLiteral("180"));
    QCOMPARE(d.RadioButton4->text(), QStringLiteral("Произвольный:"));
    QCOMPARE(d.Resize->text(), QStringLiteral("Изменять размеры изображения"));
    QVERIFY(d.RadioButton4->isChecked());
    QVERIFY(!d.RadioButton1->isChecked() && !d.RadioButton2->isChecked() && !d.RadioButton3->isChecked());
    QCOMPARE(d.Angle->text(), QStringLiteral("0"));
    QVERIFY(d.Angle->isEnabled());
    QVERIFY(!d.Resize->isChecked());
    QCOMPARE(d.RotateAngle, 0.0f);
    QCOMPARE(d.ResizeImage, false);
    QCOMPARE(d.OKBtn->pos(), QPoint(d.Scaled(462), d.Scaled(12)));
    QCOMPARE(d.Angle->y(), d.Scaled(169));
    // right() + 1 is the first column past the edit box, so the box ends at 222 + 198 = 420 units.
    // Its left edge may sit further right than 222, but only if it clears RadioButton4's caption.
    QCOMPARE(d.Angle->geometry().right() + 1, d.Scaled(222 + 198));
    QVERIFY(d.Angle->x() >= d.Scaled(222));
    QVERIFY2(d.Angle->x() > d.RadioButton4->geometry().right(), "the edit box covers the caption");
    QCOMPARE(d.Bevel1->geometry(), QRect(d.Scaled(12), d.Scaled(12), d.Scaled(433), d.Scaled(248)));
    // The radio buttons form one group: checking one unchecks the others.
    d.RadioButton2->setChecked(true);
    QVERIFY(!d.RadioButton4->isChecked());
    // Tab order: OK, Cancel, the radio group, Angle, Resize.
    QCOMPARE(d.OKBtn->nextInFocusChain(), static_cast<QWidget*>(d.CancelBtn));
    QCOMPARE(d.RadioButton4->nextInFocusChain(), static_cast<QWidget*>(d.Angle));
    QCOMPARE(d.Angle->nextInFocusChain(), static_cast<QWidget*>(d.Resize));
}

void RotateTest::firstOkGivesZeroWithoutResize()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    TRotateDlg& d = *RotateDlg;
    // Puts a stale value in place; the first OK, with RadioButton4 checked and Angle reading "0",
    // must overwrite it with 0.
    d.RotateAngle = 77;
    ShowDialog(d);
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    QCOMPARE(d.ModalResult(), mrOk);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.RotateAngle, 0.0f);
    QCOMPARE(d.ResizeImage, false);
    QVERIFY(platform.Messages.empty());
}

void RotateTest::quarterAndHalfTurnsIgnoreTheTypedText_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<float>("angle");
    // The choice labelled clockwise turns the picture clockwise: +90.
    QTest::newRow("90 по часовой") << 1 << 90.0f;
    // The anticlockwise choice gives the negative angle.
    QTest::newRow("90 против часовой") << 2 << -90.0f;
    QTest::newRow("180") << 3 << 180.0f;
}

void RotateTest::quarterAndHalfTurnsIgnoreTheTypedText()
{
    QFETCH(int, button);
    QFETCH(float, angle);
    ScriptedPlatform platform;
    FormsFixture forms;
    TRotateDlg& d = *RotateDlg;
    ShowDialog(d);
    QRadioButton* buttons[] = {d.RadioButton1, d.RadioButton2, d.RadioButton3};
    // Clicks near the left edge at half height, a point that lies within the button however wide
    // its text is.
    QTest::mouseClick(buttons[button - 1], Qt::LeftButton, {}, QPoint(5, buttons[button - 1]->height() / 2));
    QVERIFY(buttons[button - 1]->isChecked());
    // Puts text that does not parse into Angle, to show that a fixed choice never reads it: no
    // message, and the angle comes from the row.
    d.Angle->clear();
    QTest::keyClicks(d.Angle, QStringLiteral("abc"));
    QTest::mouseClick(d.Resize, Qt::LeftButton, {}, QPoint(5, d.Resize->height() / 2));
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    QVERIFY(platform.Messages.empty());
    QCOMPARE(d.ModalResult(), mrOk);
    QCOMPARE(d.RotateAngle, angle);
    QCOMPARE(d.ResizeImage, true);
}

void RotateTest::typedAnglesAreReadWithTheLocaleSeparator_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");   // empty when accepted
    QTest::addColumn<float>("angle");       // RotateAngle afterwards (it starts as 7)
    const QString real = QStringLiteral("Значение угла поворота должно быть вещественным числом");
    const QString range = QStringLiteral("Значение угла поворота должно быть в пределах от -360 до +360");
    QTest::newRow("360") << "ru_RU" << "360" << QString() << 360.0f;
    QTest::newRow("-360") << "ru_RU" << "-360" << QString() << -360.0f;
    // Near 360 a float's spacing is 2^-15, about 0.0000305, so 360.00001 rounds to exactly 360.0f
    // and passes the ±360 check.
    QTest::newRow("360,00001 rounds to 360") << "ru_RU" << "360,00001" << QString() << 360.0f;
    // 360.0001 rounds to 360 + 3·2^-15 = 360.00009155…, which is beyond 360. The parsed value
    // still lands in RotateAngle, so the value is stored before the range check rejects it.
    QTest::newRow("360,0001 rejected") << "ru_RU" << "360,0001" << range << 360.00009155273438f;
    QTest::newRow("-400 rejected") << "ru_RU" << "-400" << range << -400.0f;
    // The stored value is the nearest float to 33.3, hence the long expected constant.
    QTest::newRow("33,3") << "ru_RU" << "33,3" << QString() << 33.299999237060546875f;
    QTest::newRow("1e2") << "ru_RU" << "1e2" << QString() << 100.0f;
    QTest::newRow("spaces") << "ru_RU" << " 45 " << QString() << 45.0f;
    QTest::newRow("22,5 comma") << "ru_RU" << "22,5" << QString() << 22.5f;
    // Under ru_RU the full stop is not the decimal separator, so "22.5" is not a number:
    // RotateAngle keeps its marker 7.
    QTest::newRow("22.5 comma") << "ru_RU" << "22.5" << real << 7.0f;
    QTest::newRow("22.5 full stop") << "en_US" << "22.5" << QString() << 22.5f;
    // The reverse case: under en_US the comma does not parse as a decimal point.
    QTest::newRow("22,5 full stop") << "en_US" << "22,5" << real << 7.0f;
    QTest::newRow("abc") << "ru_RU" << "abc" << real << 7.0f;
    QTest::newRow("empty") << "ru_RU" << "" << real << 7.0f;
    // 1e39 exceeds the largest float, about 3.4e38, so nothing is stored; yet the message is the
    // range one, not the number one.
    QTest::newRow("1e39 beyond single precision") << "ru_RU" << "1e39" << range << 7.0f;
}

void RotateTest::typedAnglesAreReadWithTheLocaleSeparator()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(float, angle);
    // Set before the dialog is shown, so OK parses with this row's separator; cleanup restores the
    // old locale.
    QLocale::setDefault(QLocale(locale));
    ScriptedPlatform platform;
    FormsFixture forms;
    TRotateDlg& d = *RotateDlg;
    // A marker that rows storing nothing keep; an accepted or range-rejected text replaces it.
    d.RotateAngle = 7;
    ShowDialog(d);
    d.Angle->clear();
    QTest::keyClicks(d.Angle, text);
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    QCOMPARE(d.RotateAngle, angle);
    if (message.isEmpty()) {
        QVERIFY(platform.Messages.empty());
        QCOMPARE(d.ModalResult(), mrOk);
        QVERIFY(!d.isVisible());
    } else {
        QCOMPARE(platform.Messages.size(), size_t(1));
        QCOMPARE(platform.Messages[0].Text, message);
        QCOMPARE(platform.Messages[0].Caption, QStringLiteral("Ошибка"));
        QCOMPARE(platform.Messages[0].Flags, 0x10);
        // A rejected OK leaves no result and keeps the dialog open, so the user can correct the
        // angle.
        QCOMPARE(d.ModalResult(), mrNone);
        QVERIFY(d.isVisible());
    }
}

void RotateTest::enterPressesOk()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    TRotateDlg& d = *RotateDlg;
    ShowDialog(d);
    d.Angle->setFocus();
    d.Angle->clear();
    QTest::keyClicks(d.Angle, QStringLiteral("30"));
    // Return in the edit box presses the default button, OK.
    QTest::keyClick(d.Angle, Qt::Key_Return);
    QCOMPARE(d.ModalResult(), mrOk);
    QCOMPARE(d.RotateAngle, 30.0f);
}

void RotateTest::tabEntersTheRadioGroupAtTheCheckedButton()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    TRotateDlg& d = *RotateDlg;
    ShowDialog(d);
    // The dialog must be the active window for keyboard focus and Tab to move within it.
    d.activateWindow();
    d.OKBtn->setFocus();
    QTest::keyClick(d.OKBtn, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.CancelBtn));
    QTest::keyClick(d.CancelBtn, Qt::Key_Tab);
    // Tab enters the radio group at the checked button, RadioButton4 from the start values, not at
    // the group's first button.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.RadioButton4));
    // The arrow key moves within the group and checks RadioButton3; focus moves with it, hence
    // focusWidget on the next key.
    QTest::keyClick(d.RadioButton4, Qt::Key_Up);
    QVERIFY(d.RadioButton3->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.Angle));
    QTest::keyClick(d.Angle, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.Resize));
    // Back into the group from the other side: at the checked button again.
    QTest::keyClick(d.Resize, Qt::Key_Backtab);
    QTest::keyClick(d.Angle, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.RadioButton3));
}

void RotateTest::rejectedOkThenCancelKeepsResizeImageAndTheControls()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    TRotateDlg& d = *RotateDlg;
    ShowDialog(d);
    // Changes the controls directly, with no clicks; OK then refuses "abc".
    d.Resize->setChecked(true);
    d.Angle->setText(QStringLiteral("abc"));
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    QCOMPARE(platform.Messages.size(), size_t(1));
    QVERIFY(d.isVisible());
    QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    QCOMPARE(d.ModalResult(), mrCancel);
    QVERIFY(!d.isVisible());
    // Neither the refused OK nor Cancel stored the checkbox, so ResizeImage keeps its start value.
    QCOMPARE(d.ResizeImage, false);
    // Nothing is reset for the next showing.
    platform.Forms.push_back([](TForm&) { return mrCancel; });
    QCOMPARE(d.ShowModal(), mrCancel);
    QCOMPARE(d.Angle->text(), QStringLiteral("abc"));
    QVERIFY(d.Resize->isChecked());
    QVERIFY(d.RadioButton4->isChecked());
}

void RotateTest::cancelAndEscapeEndWithCancel()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    TRotateDlg& d = *RotateDlg;
    ShowDialog(d);
    // Escape ends the showing just as Cancel does.
    QTest::keyClick(&d, Qt::Key_Escape);
    QCOMPARE(d.ModalResult(), mrCancel);
    QVERIFY(!d.isVisible());
    ShowDialog(d);
    QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    QCOMPARE(d.ModalResult(), mrCancel);
    // Cancel stores nothing, so RotateAngle keeps its start value of 0.
    QCOMPARE(d.RotateAngle, 0.0f);
}

void RotateTest::commandRotatesPresentsAndMarksModified()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    // Turning the 6 x 5 picture a quarter turn with resizing gives 5 x 6, as the status text
    // checks.
    MainForm->Doc = testimg::LetterF();   // 6 x 5, a red F on blue
    MainForm->ShowImage();
    platform.Forms.push_back(ChooseAndOk([](TRotateDlg& d) {
        d.RadioButton1->setChecked(true);   // 90 по часовой
        d.Resize->setChecked(true);
    }));
    // Triggers the rotate command; the scripted entry queued above answers its showing of the
    // dialog.
    MainForm->N14->trigger();
    QVERIFY(platform.Unexpected.isEmpty());
    QCOMPARE(platform.ShownForms.size(), size_t(1));
    QCOMPARE(platform.ShownForms[0], static_cast<TForm*>(RotateDlg));
    QVERIFY(platform.Messages.empty());
    QVERIFY(MainForm->Doc.Modified);
    QCOMPARE(MainForm->StatusPanel->text(), QStringLiteral("Ширина: 5, Высота: 6"));
    // On screen the F lies turned clockwise: its stem along the top edge,
    // the stem's top at the top right, the bars hanging down from it.
    const QImage& picture = MainForm->Image->Picture();
    QCOMPARE(picture.size(), QSize(5, 6));
    for (int x = 0; x < 5; ++x)
        QCOMPARE(picture.pixel(x, 0), qRgb(255, 0, 0));
    QCOMPARE(picture.pixel(4, 4), qRgb(255, 0, 0));   // the top bar's end
    QCOMPARE(picture.pixel(4, 5), qRgb(0, 0, 255));
    QCOMPARE(picture.pixel(2, 3), qRgb(255, 0, 0));   // the middle bar's end
    QCOMPARE(picture.pixel(0, 1), qRgb(0, 0, 255));
}

void RotateTest::cancelledCommandChangesNothing()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    // A snapshot of the document bytes. A radio choice changed inside a cancelled showing must not
    // reach the document.
    const std::vector<uint8_t> before = testimg::Bytes(MainForm->Doc);
    platform.Forms.push_back([](TForm& form) {
        static_cast<TRotateDlg&>(form).RadioButton3->setChecked(true);
        return mrCancel;
    });
    MainForm->N14->trigger();
    QVERIFY(!MainForm->Doc.Modified);
    QVERIFY(testimg::Bytes(MainForm->Doc) == before);
}

void RotateTest::refusedRotationShowsItsMessageAndStillMarksModified()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    // At the 2048 x 2048 limit, a 1° turn with resizing needs about 2048·(cos 1° + sin 1°) ≈ 2083
    // pixels a side, so the rotation is refused.
    MainForm->NewImage(2048, 2048, 0x00FFFFFF);
    // Cleared so that the status check further down proves the command rewrote the text even after
    // refusing.
    MainForm->StatusPanel->clear();
    // The pixel buffer's address, kept to show that the refused rotation left the buffer in place.
    const uint8_t* bits = MainForm->Doc.Bits.get();
    platform.Forms.push_back(ChooseAndOk([](TRotateDlg& d) {
        d.Angle->setText(QStringLiteral("1"));
        d.Resize->setChecked(true);
    }));
    MainForm->N14->trigger();
    QCOMPARE(platform.Messages.size(), size_t(1));
    QCOMPARE(platform.Messages[0].Text,
             QStringLiteral("Невозможно выполнить поворот, так как размеры конечного изображения превышают 2048 x 2048"));
    QCOMPARE(platform.Messages[0].Caption, QStringLiteral("Ошибка"));
    QCOMPARE(platform.Messages[0].Flags, 0x10);
    QCOMPARE(MainForm->Doc.Bits.get(), bits);
    QCOMPARE(MainForm->Doc.Width(), 2048);
    QCOMPARE(MainForm->StatusPanel->text(), QStringLiteral("Ширина: 2048, Высота: 2048"));
    QVERIFY(MainForm->Doc.Modified);
}

void RotateTest::backgroundIsBackColor()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    MainForm->Doc.BackColor = 0x00FF8000;   // blue 255, green 128, red 0
    platform.Forms.push_back(ChooseAndOk([](TRotateDlg& d) {
        d.Angle->setText(QStringLiteral("45"));
        d.Resize->setChecked(false);
    }));
    MainForm->N14->trigger();
    const QImage& picture = MainForm->Image->Picture();
    // Without resizing the picture keeps its size, 256 x 256 here.
    QCOMPARE(picture.size(), QSize(256, 256));
    // The corner that the 45° turn uncovers is filled with BackColor, so 0x00FF8000 shows as red
    // 0, green 128, blue 255.
    QCOMPARE(picture.pixel(0, 0), qRgb(0, 128, 255));
    // The centre maps onto itself, so it keeps the picture's own colour, white here.
    QCOMPARE(picture.pixel(128, 128), qRgb(255, 255, 255));
}

QTEST_MAIN(RotateTest)
#include "tst_rotate.moc"
