// The size check and the two size dialogs, driven through their own widgets.
#include "support/ScriptedPlatform.h"
#include "ui/Forms.h"
#include "ui/Main.h"
#include "ui/NewImage.h"
#include "ui/Scale.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {

// Shows form through the platform as a command would. The scripted showing
// puts the form on screen without a modal loop of its own, so that act can
// drive its widgets (keys, the default button, Esc) as the user does; what
// act leaves open counts as no result.
int ShowAndDrive(ScriptedPlatform& platform, TForm& form, const std::function<void()>& act)
{
    // The callback is queued before form.ShowModal() runs, so it is waiting when the scripted
    // showing takes it. act is captured by value, so the queued std::function does not depend on
    // the caller's reference.
    platform.Forms.push_back([act](TForm& shown) -> int {
        shown.show();
        shown.activateWindow();
        // Key clicks sent to a window that never became active could be lost, so the test fails
        // here instead of running act.
        if (QTest::qWaitForWindowActive(&shown))
            act();
        else
            QTest::qFail("the dialog did not become active", __FILE__, __LINE__);
        // The form is hidden whatever act did, so nothing stays on screen for the next test.
        shown.hide();
        return mrNone;
    });
    // ShowModal's return is what the tests compare with mrOk or mrCancel.
    return form.ShowModal();
}

// Puts the focus into edit, as a click would, and types text in place of
// what it holds.
void Retype(QLineEdit* edit, const QString& text)
{
    // A mouse focus reason gives focus without the select-all that tab focus would cause.
    edit->setFocus(Qt::MouseFocusReason);
    // Clearing first makes the typed keys replace the old text instead of being inserted at the
    // cursor.
    edit->clear();
    QTest::keyClicks(edit, text);
}

}  // namespace

// QTest runs these private slots in declaration order; the _data slot supplies the rows for its
// partner.
class SizeDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void checkSizeShowsTheFirstFailure_data();
    void checkSizeShowsTheFirstFailure();
    void newDialogStartsAt256WhiteAndOkAcceptsIt();
    void rejectedOkKeepsTheDialogOpenWithTheTexts();
    void newDialogKeepsTextsAndColourBetweenShowings();
    void scaleDialogChecksTheSizeItIsGiven();
    void labelsEndBeforeTheirControls();
};

// The width and height columns are compared with w and h after every call. -1 means CheckSize left
// that output untouched.
void SizeDialogsTest::checkSizeShowsTheFirstFailure_data()
{
    QTest::addColumn<QString>("widthText");
    QTest::addColumn<QString>("heightText");
    QTest::addColumn<QString>("message");   // empty: accepted
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("width");          // as stored, also after a failure
    QTest::addColumn<int>("height");

    // "0 by abc" expects width 0 stored and height untouched. So the width is converted and stored
    // before the height text is read, and a failed conversion stores nothing for its own value.
    // "abc by 0" leaves both at -1, so a width failure stops before the height is read.
    const QString integer = QStringLiteral("Значение ширины и высоты должно быть целым числом");
    const QString widthRange = QStringLiteral("Значение ширины должно быть в пределах от 1 до 2048");
    const QString heightRange = QStringLiteral("Значение высоты должно быть в пределах от 1 до 2048");
    QTest::newRow("preset") << "256" << "256" << QString() << 0 << 256 << 256;
    // A leading-space text and a 0x hex text convert: 100 and 0x800 = 8 × 256 = 2048.
    QTest::newRow("spaces in front, plus, hex") << "  100" << "0x800" << QString() << 0 << 100 << 2048;
    QTest::newRow("abc by 0") << "abc" << "0" << integer << 0x10 << -1 << -1;
    QTest::newRow("0 by abc keeps the width") << "0" << "abc" << integer << 0x10 << 0 << -1;
    QTest::newRow("space behind") << "100 " << "5" << integer << 0x10 << -1 << -1;
    // Range rows store both values before failing: "2049 by 5" leaves 2049 and 5, and "100 by
    // 5000" leaves 100 and 5000. The width range is checked first, so "0 by 0" reports widthRange.
    QTest::newRow("0 by 0") << "0" << "0" << widthRange << 0x30 << 0 << 0;
    QTest::newRow("2049") << "2049" << "5" << widthRange << 0x30 << 2049 << 5;
    QTest::newRow("100 by 5000") << "100" << "5000" << heightRange << 0x30 << 100 << 5000;
    // Full-width digit characters fail conversion and leave both outputs at -1.
    QTest::newRow("not ASCII digits") << QStringLiteral("１００") << "5" << integer << 0x10 << -1 << -1;
}

void SizeDialogsTest::checkSizeShowsTheFirstFailure()
{
    QFETCH(QString, widthText);
    QFETCH(QString, heightText);
    QFETCH(QString, message);
    QFETCH(int, flags);
    QFETCH(int, width);
    QFETCH(int, height);
    ScriptedPlatform platform;
    // Both outputs start at -1 so the table can tell a stored value from an untouched one.
    int32_t w = -1, h = -1;
    // CheckSize returns true exactly when no message is expected.
    QCOMPARE(TMainForm::CheckSize(widthText, heightText, w, h), message.isEmpty());
    QCOMPARE(w, width);
    QCOMPARE(h, height);
    if (message.isEmpty()) {
        QVERIFY(platform.Messages.empty());
    } else {
        QCOMPARE(platform.Messages.size(), size_t(1));
        QCOMPARE(platform.Messages[0].Text, message);
        QCOMPARE(platform.Messages[0].Caption, QStringLiteral("Ошибка"));
        // Flags are compared as a raw int: integer failures carry 0x10, range failures 0x30.
        QCOMPARE(platform.Messages[0].Flags, flags);
    }
}

void SizeDialogsTest::newDialogStartsAt256WhiteAndOkAcceptsIt()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    // NewImgDlg is dereferenced after forms is constructed; the test relies on it pointing at a
    // live dialog from then on.
    TNewImgDlg& dlg = *NewImgDlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Создание нового изображения"));
    // NewWidth, NewHeight and NewColor are zero until an OK, while the swatch brush and
    // ColorDialog.Color already start at 0xFFFFFF.
    QCOMPARE(dlg.NewWidth, 0);
    QCOMPARE(dlg.NewHeight, 0);
    QCOMPARE(dlg.NewColor, TColor(0));
    QCOMPARE(dlg.ColorShape->BrushColor(), TColor(0xFFFFFF));
    QCOMPARE(dlg.ColorDialog.Color, TColor(0xFFFFFF));

    const int result = ShowAndDrive(platform, dlg, [&] {
        QCOMPARE(dlg.WidthEdit->text(), QStringLiteral("256"));
        QCOMPARE(dlg.HeightEdit->text(), QStringLiteral("256"));
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        // An accepted OK hides the dialog at once.
        QVERIFY(!dlg.isVisible());
    });
    QCOMPARE(result, mrOk);
    QCOMPARE(dlg.NewWidth, 256);
    QCOMPARE(dlg.NewHeight, 256);
    // NewColor takes the swatch colour at OK time.
    QCOMPARE(dlg.NewColor, TColor(0xFFFFFF));
    QVERIFY(platform.Messages.empty());
    QVERIFY(platform.Unexpected.isEmpty());
}

void SizeDialogsTest::rejectedOkKeepsTheDialogOpenWithTheTexts()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    TNewImgDlg& dlg = *NewImgDlg;
    const int result = ShowAndDrive(platform, dlg, [&] {
        Retype(dlg.WidthEdit, QStringLiteral("12.5"));
        // Return in the edit triggers the default OK. "12.5" fails conversion, so the dialog stays
        // open with ModalResult still mrNone.
        QTest::keyClick(dlg.WidthEdit, Qt::Key_Return);   // the default button
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.ModalResult(), mrNone);
        Retype(dlg.WidthEdit, QStringLiteral("300"));
        // Width 300 is valid, so "-5" produces the height range message.
        Retype(dlg.HeightEdit, QStringLiteral("-5"));
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        // Esc closes the dialog as mrCancel.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
    });
    QCOMPARE(result, mrCancel);
    QCOMPARE(platform.Messages.size(), size_t(2));
    QCOMPARE(platform.Messages[0].Text, QStringLiteral("Значение ширины и высоты должно быть целым числом"));
    QCOMPARE(platform.Messages[1].Text, QStringLiteral("Значение высоты должно быть в пределах от 1 до 2048"));
    // The rejected OK stored what it converted; NewColor is left alone.
    QCOMPARE(dlg.NewWidth, 300);
    QCOMPARE(dlg.NewHeight, -5);
    QCOMPARE(dlg.NewColor, TColor(0));
    QCOMPARE(dlg.WidthEdit->text(), QStringLiteral("300"));
    QCOMPARE(dlg.HeightEdit->text(), QStringLiteral("-5"));
}

void SizeDialogsTest::newDialogKeepsTextsAndColourBetweenShowings()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    TNewImgDlg& dlg = *NewImgDlg;
    // The queued colour-dialog answers, used in order: 0x0000FF, then a cancel (nullopt), then
    // 0x00FF00.
    platform.Colors = {TColor(0x0000FF), std::nullopt, TColor(0x00FF00)};
    int result = ShowAndDrive(platform, dlg, [&] {
        Retype(dlg.WidthEdit, QStringLiteral("100"));
        Retype(dlg.HeightEdit, QStringLiteral("50"));
        // A right-button click on the swatch also opens the colour dialog.
        QTest::mouseClick(dlg.ColorShape, Qt::RightButton, {}, QPoint(3, 3));
        QCOMPARE(dlg.ColorShape->BrushColor(), TColor(0x0000FF));
        QTest::mouseClick(dlg.ColorShape, Qt::MiddleButton);   // cancelled: no change
        QCOMPARE(dlg.ColorShape->BrushColor(), TColor(0x0000FF));
        QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    });
    QCOMPARE(result, mrCancel);
    // Cancel leaves NewColor at 0 even though the swatch changed.
    QCOMPARE(dlg.NewColor, TColor(0));
    // InitialColors shows each colour dialog opened at the swatch's current colour: 0xFFFFFF, then
    // 0x0000FF.
    QCOMPARE(platform.InitialColors, (std::vector<TColor>{0xFFFFFF, 0x0000FF}));

    result = ShowAndDrive(platform, dlg, [&] {
        QCOMPARE(dlg.WidthEdit->text(), QStringLiteral("100"));
        QCOMPARE(dlg.HeightEdit->text(), QStringLiteral("50"));
        QCOMPARE(dlg.ColorShape->BrushColor(), TColor(0x0000FF));
        dlg.HeightEdit->setFocus(Qt::MouseFocusReason);
        // The keypad Enter key also triggers the default OK.
        QTest::keyClick(dlg.HeightEdit, Qt::Key_Enter);
    });
    QCOMPARE(result, mrOk);
    QCOMPARE(dlg.NewWidth, 100);
    QCOMPARE(dlg.NewHeight, 50);
    QCOMPARE(dlg.NewColor, TColor(0x0000FF));

    // A left press anywhere on the swatch opens the colour dialog at the
    // last confirmed colour.
    result = ShowAndDrive(platform, dlg, [&] {
        // The click lands at the swatch's top-right pixel, width − 1 and 0.
        QTest::mouseClick(dlg.ColorShape, Qt::LeftButton, {}, QPoint(dlg.ColorShape->width() - 1, 0));
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    QCOMPARE(result, mrCancel);
    QCOMPARE(platform.InitialColors.back(), TColor(0x0000FF));
    // The pick updates both the swatch and ColorDialog.Color, while NewColor keeps the last OK's
    // 0x0000FF after Esc.
    QCOMPARE(dlg.ColorShape->BrushColor(), TColor(0x00FF00));
    QCOMPARE(dlg.ColorDialog.Color, TColor(0x00FF00));
    QCOMPARE(dlg.NewColor, TColor(0x0000FF));
    QVERIFY(platform.Messages.empty());
    QVERIFY(platform.Unexpected.isEmpty());
}

void SizeDialogsTest::scaleDialogChecksTheSizeItIsGiven()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    TScaleDlg& dlg = *ScaleDlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Масштабирование изображения"));
    QCOMPARE(dlg.WidthEdit->text(), QString());
    QCOMPARE(dlg.HeightEdit->text(), QString());
    // NewWidth and NewHeight are 0 until the first accepted OK.
    QCOMPARE(dlg.NewWidth, 0);
    QCOMPARE(dlg.NewHeight, 0);

    // As the scale command shows it: the current size written in first.
    dlg.WidthEdit->setText(QStringLiteral("256"));
    dlg.HeightEdit->setText(QStringLiteral("256"));
    int result = ShowAndDrive(platform, dlg, [&] {
        Retype(dlg.HeightEdit, QStringLiteral("5000"));
        // Height 5000 fails the range check, so the dialog stays open.
        QTest::keyClick(dlg.HeightEdit, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        Retype(dlg.WidthEdit, QStringLiteral("$64"));
        // Both texts are read as hex: "$64" is 100 and "x800" is 2048, so this OK is accepted.
        Retype(dlg.HeightEdit, QStringLiteral("x800"));
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    });
    QCOMPARE(result, mrOk);
    QCOMPARE(platform.Messages.size(), size_t(1));
    QCOMPARE(platform.Messages[0].Text, QStringLiteral("Значение высоты должно быть в пределах от 1 до 2048"));
    // The one message has the same 0x30 flags as the range rows in the table.
    QCOMPARE(platform.Messages[0].Flags, 0x30);
    QCOMPARE(dlg.NewWidth, 100);
    QCOMPARE(dlg.NewHeight, 2048);

    // The accepted size is written back in before the second showing.
    dlg.WidthEdit->setText(QStringLiteral("100"));
    dlg.HeightEdit->setText(QStringLiteral("2048"));
    result = ShowAndDrive(platform, dlg, [&] {
        Retype(dlg.WidthEdit, QStringLiteral("7"));
        QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    });
    QCOMPARE(result, mrCancel);
    // Cancel leaves NewWidth and NewHeight at the last accepted values, although "7" was typed.
    QCOMPARE(dlg.NewWidth, 100);
    QCOMPARE(dlg.NewHeight, 2048);
    QVERIFY(platform.Unexpected.isEmpty());
}

void SizeDialogsTest::labelsEndBeforeTheirControls()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    // Each caption is paired with the control on its row.
    const std::pair<QLabel*, QWidget*> pairs[] = {
        {NewImgDlg->Label1, NewImgDlg->WidthEdit}, {NewImgDlg->Label2, NewImgDlg->HeightEdit},
        {NewImgDlg->Label3, NewImgDlg->ColorShape}, {ScaleDlg->Label1, ScaleDlg->WidthEdit},
        {ScaleDlg->Label2, ScaleDlg->HeightEdit}};
    for (const auto& [label, control] : pairs) {
        // Checks that the label is at least as wide as its text's size hint, so the caption is not
        // clipped.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        QVERIFY2(label->geometry().right() < control->x(), qPrintable(label->text()));
    }
    // The design's proportions hold.
    QCOMPARE(NewImgDlg->size(), QSize(NewImgDlg->Scaled(591), NewImgDlg->Scaled(211)));
    QCOMPARE(ScaleDlg->size(), QSize(ScaleDlg->Scaled(591), ScaleDlg->Scaled(155)));
    // The OK button is expected at design position 462, 12 with size 115 by 39.
    QCOMPARE(NewImgDlg->OKBtn->geometry(),
             QRect(NewImgDlg->Scaled(462), NewImgDlg->Scaled(12), NewImgDlg->Scaled(115), NewImgDlg->Scaled(39)));
}

// QTEST_MAIN builds the application object and runs the slots; the .moc include is needed for the
// Q_OBJECT class defined in this .cpp.
QTEST_MAIN(SizeDialogsTest)
#include "tst_sizedialogs.moc"
