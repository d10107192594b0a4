// The size check and the two size dialogs, driven through their own widgets.
#include "support/ScriptedPlatform.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"
#include "support/LayoutChecks.h"
#include "ui/NewImageDialog.h"
#include "ui/ScaleDialog.h"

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
ModalResult ShowAndDrive(ScriptedPlatform& platform, ModalDialog& form, const std::function<void()>& act)
{
    // The callback is queued before form.showModal() runs, so it is already waiting when the
    // scripted showing takes it. act is captured by value, so the queued std::function does not
    // depend on the caller's reference once ShowAndDrive has returned.
    platform.dialogs.push_back([act](ModalDialog& shown) -> ModalResult {
        shown.show();
        shown.activateWindow();
        // Key clicks sent to a window that never became active could be lost, so the test fails
        // here instead of running act against it.
        if (QTest::qWaitForWindowActive(&shown))
            act();
        else
            QTest::qFail("the dialog did not become active", __FILE__, __LINE__);
        // The form is hidden whatever act did, so a form that act left open is off screen before
        // the next test shows anything.
        shown.hide();
        return ModalResult::None;
    });
    // The value returned here is what each test compares against Ok or Cancel, after act has
    // closed the form through a button or Esc.
    return form.showModal();
}

// Finds the line edit by its object name, so renaming widthEdit or heightEdit in a dialog breaks
// every lookup in these tests.
QLineEdit* Edit(const QWidget& dlg, const char* name)
{
    return Child<QLineEdit>(&dlg, name);
}

// Finds a push button by object name; the tests use okButton and cancelButton.
QPushButton* Button(const QWidget& dlg, const char* name)
{
    return Child<QPushButton>(&dlg, name);
}

// The swatch is always looked up under the fixed name colorSwatch; only the new-image dialog is
// expected to have one.
ColorSwatch* Swatch(const QWidget& dlg)
{
    return Child<ColorSwatch>(&dlg, "colorSwatch");
}

// Puts the focus into edit, as a click would, and types text in place of
// what it holds.
void Retype(QLineEdit* edit, const QString& text)
{
    // A mouse focus reason gives the edit focus without the select-all that tab focus would cause.
    edit->setFocus(Qt::MouseFocusReason);
    // Clearing first makes the typed keys replace the old text instead of being inserted at the
    // cursor.
    edit->clear();
    QTest::keyClicks(edit, text);
}

}  // namespace

// QTest runs these private slots in the order they are declared here, not the order they are
// defined below; each _data slot supplies the rows for the slot of the same name.
class SizeDialogTest : public QObject {
    Q_OBJECT
private slots:
    void checkSizeShowsTheFirstFailure_data();
    void checkSizeShowsTheFirstFailure();
    void newDialogStartsAt256WhiteAndOkAcceptsIt();
    void rejectedOkKeepsTheDialogOpenWithTheTexts();
    void newDialogKeepsTextsAndColourBetweenShowings();
    void swatchOpensTheColourDialogFromTheKeyboard_data();
    void swatchOpensTheColourDialogFromTheKeyboard();
    void scaleDialogChecksTheSizeItIsGiven();
    void layoutsHoldEveryControlAndCaption();
};

// Each row gives the two texts typed into the edits and the expected outcome: an empty message
// means readImageSize accepts the pair.
void SizeDialogTest::checkSizeShowsTheFirstFailure_data()
{
    QTest::addColumn<QString>("widthText");
    QTest::addColumn<QString>("heightText");
    QTest::addColumn<QString>("message");   // empty: accepted
    QTest::addColumn<MessageKind>("kind");  // of the message, when one shows
    // The width and height columns are compared only for accepted rows, so failing rows carry 0 as
    // a filler.
    QTest::addColumn<int>("width");          // the accepted size
    QTest::addColumn<int>("height");

    // Only one message is expected per row, the first failure. "0 by abc" gives integer rather
    // than widthRange, so both texts are checked as integers before any range check. "0 by 0"
    // gives widthRange, so the width is range-checked before the height.
    const QString integer = QStringLiteral("Значение ширины и высоты должно быть целым числом");
    const QString widthRange = QStringLiteral("Значение ширины должно быть в пределах от 1 до 2048");
    const QString heightRange = QStringLiteral("Значение высоты должно быть в пределах от 1 до 2048");
    QTest::newRow("preset") << "256" << "256" << QString() << MessageKind::Error << 256 << 256;
    // Leading spaces are accepted and a 0x prefix is read as hex: "  100" becomes 100 and "0x800"
    // becomes 8 × 256 = 2048, the top of the allowed range.
    QTest::newRow("spaces in front, plus, hex") << "  100" << "0x800" << QString() << MessageKind::Error << 100 << 2048;
    QTest::newRow("abc by 0") << "abc" << "0" << integer << MessageKind::Error << 0 << 0;
    QTest::newRow("0 by abc keeps the width") << "0" << "abc" << integer << MessageKind::Error << 0 << 0;
    // A trailing space fails the integer check, although leading spaces pass in the row above.
    QTest::newRow("space behind") << "100 " << "5" << integer << MessageKind::Error << 0 << 0;
    // Range failures are expected as Warning, while integer failures are expected as Error.
    QTest::newRow("0 by 0") << "0" << "0" << widthRange << MessageKind::Warning << 0 << 0;
    QTest::newRow("2049") << "2049" << "5" << widthRange << MessageKind::Warning << 0 << 0;
    QTest::newRow("100 by 5000") << "100" << "5000" << heightRange << MessageKind::Warning << 0 << 0;
    // Full-width digit characters fail the integer check even though they are digits, so only
    // ASCII digits are expected to convert.
    QTest::newRow("not ASCII digits") << QStringLiteral("１００") << "5" << integer << MessageKind::Error << 0 << 0;
}

void SizeDialogTest::checkSizeShowsTheFirstFailure()
{
    QFETCH(QString, widthText);
    QFETCH(QString, heightText);
    QFETCH(QString, message);
    QFETCH(MessageKind, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    // The platform exists before readImageSize runs, so the messages it records are the ones this
    // call raised.
    ScriptedPlatform platform;
    const std::optional<PixelSize> size = readImageSize(widthText, heightText);
    // Accepted exactly when no message is expected; a failing pair must return an empty optional.
    QCOMPARE(size.has_value(), message.isEmpty());
    if (size) {
        QCOMPARE(size->Width, width);
        QCOMPARE(size->Height, height);
        QVERIFY(platform.messages.empty());
    } else {
        // Exactly one message, so a failure stops the check after the first complaint.
        QCOMPARE(platform.messages.size(), size_t(1));
        QCOMPARE(platform.messages[0].text, message);
        QCOMPARE(platform.messages[0].caption, QStringLiteral("Ошибка"));
        QCOMPARE(platform.messages[0].kind, kind);
    }
}

// DialogOf hands back the dialog held by the fixture. Before any OK, settings() is all zero while
// the swatch already shows 0xFFFFFF, so settings only fill in on an accepted OK.
void SizeDialogTest::newDialogStartsAt256WhiteAndOkAcceptsIt()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    NewImageDialog& dlg = DialogOf<NewImageDialog>();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Создание нового изображения"));
    QCOMPARE(dlg.settings().Size.Width, 0);
    QCOMPARE(dlg.settings().Size.Height, 0);
    QCOMPARE(dlg.settings().Background, RgbColor(0));
    QCOMPARE(Swatch(dlg)->color(), RgbColor(0xFFFFFF));

    const ModalResult result = ShowAndDrive(platform, dlg, [&] {
        // The "256" texts are checked inside act, once the dialog is on screen, not before
        // showing.
        QCOMPARE(Edit(dlg, "widthEdit")->text(), QStringLiteral("256"));
        QCOMPARE(Edit(dlg, "heightEdit")->text(), QStringLiteral("256"));
        QTest::mouseClick(Button(dlg, "okButton"), Qt::LeftButton);
        // An accepted OK hides the dialog at once; act's later steps run with it closed.
        QVERIFY(!dlg.isVisible());
    });
    QCOMPARE(result, ModalResult::Ok);
    QCOMPARE(dlg.settings().Size.Width, 256);
    QCOMPARE(dlg.settings().Size.Height, 256);
    // The background comes from the swatch's colour at OK time.
    QCOMPARE(dlg.settings().Background, RgbColor(0xFFFFFF));
    QVERIFY(platform.messages.empty());
    // An empty unexpected list means the dialog asked the platform for nothing that the test had
    // not scripted.
    QVERIFY(platform.unexpected.isEmpty());
}

void SizeDialogTest::rejectedOkKeepsTheDialogOpenWithTheTexts()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    NewImageDialog& dlg = DialogOf<NewImageDialog>();
    const ModalResult result = ShowAndDrive(platform, dlg, [&] {
        Retype(Edit(dlg, "widthEdit"), QStringLiteral("12.5"));
        // Return in the edit triggers the default button, OK. "12.5" fails the integer check, so
        // the dialog stays open and modalResult stays None.
        QTest::keyClick(Edit(dlg, "widthEdit"), Qt::Key_Return);   // the default button
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.modalResult(), ModalResult::None);
        Retype(Edit(dlg, "widthEdit"), QStringLiteral("300"));
        // Width 300 is valid, so "-5" makes the height range message the one shown.
        Retype(Edit(dlg, "heightEdit"), QStringLiteral("-5"));
        QTest::mouseClick(Button(dlg, "okButton"), Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        // Esc closes the dialog as Cancel, which is the result compared below.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
    });
    QCOMPARE(result, ModalResult::Cancel);
    QCOMPARE(platform.messages.size(), size_t(2));
    QCOMPARE(platform.messages[0].text, QStringLiteral("Значение ширины и высоты должно быть целым числом"));
    QCOMPARE(platform.messages[1].text, QStringLiteral("Значение высоты должно быть в пределах от 1 до 2048"));
    // A rejected OK leaves the settings of the last accepted one.
    QCOMPARE(dlg.settings().Size.Width, 0);
    QCOMPARE(dlg.settings().Size.Height, 0);
    QCOMPARE(dlg.settings().Background, RgbColor(0));
    // The texts the user left stay in the edits after the dialog closes.
    QCOMPARE(Edit(dlg, "widthEdit")->text(), QStringLiteral("300"));
    QCOMPARE(Edit(dlg, "heightEdit")->text(), QStringLiteral("-5"));
}

void SizeDialogTest::newDialogKeepsTextsAndColourBetweenShowings()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    NewImageDialog& dlg = DialogOf<NewImageDialog>();
    // The queued colour-dialog answers, used in order: the first pick returns 0x0000FF, the second
    // is cancelled (nullopt), the third returns 0x00FF00.
    platform.colors = {RgbColor(0x0000FF), std::nullopt, RgbColor(0x00FF00)};
    ModalResult result = ShowAndDrive(platform, dlg, [&] {
        Retype(Edit(dlg, "widthEdit"), QStringLiteral("100"));
        Retype(Edit(dlg, "heightEdit"), QStringLiteral("50"));
        // A right-button click on the swatch also opens the colour dialog, not only a left one.
        QTest::mouseClick(Swatch(dlg), Qt::RightButton, {}, QPoint(3, 3));
        QCOMPARE(Swatch(dlg)->color(), RgbColor(0x0000FF));
        QTest::mouseClick(Swatch(dlg), Qt::MiddleButton);   // cancelled: no change
        QCOMPARE(Swatch(dlg)->color(), RgbColor(0x0000FF));
        QTest::mouseClick(Button(dlg, "cancelButton"), Qt::LeftButton);
    });
    QCOMPARE(result, ModalResult::Cancel);
    // Cancel leaves Background at 0 even though the swatch now shows 0x0000FF.
    QCOMPARE(dlg.settings().Background, RgbColor(0));
    // initialColors records the colour each colour dialog opened at: 0xFFFFFF for the first pick,
    // then 0x0000FF for the cancelled second pick.
    QCOMPARE(platform.initialColors, (std::vector<RgbColor>{0xFFFFFF, 0x0000FF}));

    // On the second showing, the texts and the swatch colour from the cancelled showing are still
    // there.
    result = ShowAndDrive(platform, dlg, [&] {
        QCOMPARE(Edit(dlg, "widthEdit")->text(), QStringLiteral("100"));
        QCOMPARE(Edit(dlg, "heightEdit")->text(), QStringLiteral("50"));
        QCOMPARE(Swatch(dlg)->color(), RgbColor(0x0000FF));
        Edit(dlg, "heightEdit")->setFocus(Qt::MouseFocusReason);
        // The keypad Enter key also triggers the default OK, as Return does.
        QTest::keyClick(Edit(dlg, "heightEdit"), Qt::Key_Enter);
    });
    QCOMPARE(result, ModalResult::Ok);
    QCOMPARE(dlg.settings().Size.Width, 100);
    QCOMPARE(dlg.settings().Size.Height, 50);
    QCOMPARE(dlg.settings().Background, RgbColor(0x0000FF));

    // A left press anywhere on the swatch opens the colour dialog at the
    // last confirmed colour.
    result = ShowAndDrive(platform, dlg, [&] {
        // The click lands at the swatch's top-right pixel, x = width − 1 and y = 0, to check that
        // its edge still counts.
        QTest::mouseClick(Swatch(dlg), Qt::LeftButton, {}, QPoint(Swatch(dlg)->width() - 1, 0));
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    QCOMPARE(result, ModalResult::Cancel);
    QCOMPARE(platform.initialColors.back(), RgbColor(0x0000FF));
    // The third answer, 0x00FF00, reaches the swatch even though Esc then cancels, while
    // Background keeps the 0x0000FF from the last OK.
    QCOMPARE(Swatch(dlg)->color(), RgbColor(0x00FF00));
    QCOMPARE(dlg.settings().Background, RgbColor(0x0000FF));
    QVERIFY(platform.messages.empty());
    QVERIFY(platform.unexpected.isEmpty());
}

void SizeDialogTest::scaleDialogChecksTheSizeItIsGiven()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    // Before any size is set, the scale dialog has empty edits and imageSize() is 0 by 0.
    ScaleDialog& dlg = DialogOf<ScaleDialog>();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Масштабирование изображения"));
    QCOMPARE(Edit(dlg, "widthEdit")->text(), QString());
    QCOMPARE(Edit(dlg, "heightEdit")->text(), QString());
    QCOMPARE(dlg.imageSize().Width, 0);
    QCOMPARE(dlg.imageSize().Height, 0);

    // As the scale command shows it: the current size written in first.
    dlg.setCurrentSize({256, 256});
    ModalResult result = ShowAndDrive(platform, dlg, [&] {
        Retype(Edit(dlg, "heightEdit"), QStringLiteral("5000"));
        // Height 5000 is out of range, so Return leaves the dialog open after one Warning.
        QTest::keyClick(Edit(dlg, "heightEdit"), Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        Retype(Edit(dlg, "widthEdit"), QStringLiteral("$64"));
        // Both texts are read as hex: "$64" is 6 × 16 + 4 = 100 and "x800" is 2048, so this OK is
        // accepted.
        Retype(Edit(dlg, "heightEdit"), QStringLiteral("x800"));
        QTest::mouseClick(Button(dlg, "okButton"), Qt::LeftButton);
    });
    QCOMPARE(result, ModalResult::Ok);
    // Only the 5000 attempt raised a message; the hex pair passed silently.
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, QStringLiteral("Значение высоты должно быть в пределах от 1 до 2048"));
    QCOMPARE(platform.messages[0].kind, MessageKind::Warning);
    QCOMPARE(dlg.imageSize().Width, 100);
    QCOMPARE(dlg.imageSize().Height, 2048);

    // The size is written in again, as a scale command would do, before the second showing.
    dlg.setCurrentSize({100, 2048});
    result = ShowAndDrive(platform, dlg, [&] {
        Retype(Edit(dlg, "widthEdit"), QStringLiteral("7"));
        QTest::mouseClick(Button(dlg, "cancelButton"), Qt::LeftButton);
    });
    QCOMPARE(result, ModalResult::Cancel);
    // Cancel leaves imageSize at the last accepted 100 by 2048, although "7" was typed.
    QCOMPARE(dlg.imageSize().Width, 100);
    QCOMPARE(dlg.imageSize().Height, 2048);
    QVERIFY(platform.unexpected.isEmpty());
}

void SizeDialogTest::layoutsHoldEveryControlAndCaption()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    // Both dialogs are checked through their common SizeDialog base.
    for (SizeDialog* dlg : std::initializer_list<SizeDialog*>{&DialogOf<NewImageDialog>(), &DialogOf<ScaleDialog>()}) {
        layout::CheckPlacement(*dlg);
        // Each caption ends before the control on its row.
        for (const QLabel* label : dlg->findChildren<QLabel*>()) {
            // The row is a band as tall as the label, spanning the whole dialog width. A control
            // belongs to that row when it overlaps the band and starts to the right of the label.
            const QRect row(0, label->y(), dlg->width(), label->height());
            for (const QWidget* control : layout::Controls(*dlg))
                if (control != label && control->geometry().intersects(row) && control->x() > label->x())
                    QVERIFY2(label->geometry().right() < control->x(), qPrintable(label->text()));
        }
        // The expected tab order starts at OK, then Cancel, width and height; the swatch comes
        // last in the new-image dialog only.
        QList<QWidget*> chain{Button(*dlg, "okButton"), Button(*dlg, "cancelButton"), Edit(*dlg, "widthEdit"),
                              Edit(*dlg, "heightEdit")};
        if (dlg == &DialogOf<NewImageDialog>())
            chain << Swatch(*dlg);
        QCOMPARE(layout::TabChain(Button(*dlg, "okButton")), chain);
    }
}

// The key is stored as an int and cast back to Qt::Key when it is sent.
void SizeDialogTest::swatchOpensTheColourDialogFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

// Tab from the height box reaches the swatch; its key opens the colour
// dialog (and does not press OK); the chosen colour is the one OK takes.
void SizeDialogTest::swatchOpensTheColourDialogFromTheKeyboard()
{
    QFETCH(int, key);
    ScriptedPlatform platform;
    EditorFixture fixture;
    NewImageDialog& dlg = DialogOf<NewImageDialog>();
    platform.colors = {RgbColor(0x00FF00)};
    const ModalResult result = ShowAndDrive(platform, dlg, [&] {
        Edit(dlg, "heightEdit")->setFocus(Qt::MouseFocusReason);
        // Tab from the height edit must land on the swatch, as the chain in the layout test
        // requires.
        QTest::keyClick(Edit(dlg, "heightEdit"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Swatch(dlg));
        QTest::keyClick(Swatch(dlg), Qt::Key(key));
        // The colour dialog opened once, at the swatch's starting 0xFFFFFF, and its queued answer
        // 0x00FF00 was taken.
        QCOMPARE(platform.initialColors, std::vector<RgbColor>{0xFFFFFF});
        QCOMPARE(Swatch(dlg)->color(), RgbColor(0x00FF00));
        // The dialog is still open, so Space, Return or Enter on the swatch opened the colour
        // dialog and did not press the default OK.
        QVERIFY(dlg.isVisible());
        QTest::keyClick(Swatch(dlg), Qt::Key_Tab);   // on to OK
        QCOMPARE(QApplication::focusWidget(), Button(dlg, "okButton"));
        // Space presses the focused OK, which accepts the chosen colour as Background.
        QTest::keyClick(Button(dlg, "okButton"), Qt::Key_Space);
    });
    QCOMPARE(result, ModalResult::Ok);
    QCOMPARE(dlg.settings().Background, RgbColor(0x00FF00));
    QVERIFY(platform.unexpected.isEmpty());
}

// QTEST_MAIN builds the application object and runs the slots; the .moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(SizeDialogTest)
#include "tst_sizedialog.moc"
