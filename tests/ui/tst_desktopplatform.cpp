// The real desktop backend, DesktopPlatform: Qt's own message boxes, colour,
// file and modal dialogs, driven as a user drives them. A zero-delay timer
// finds the modal window once it shows and presses keys in it; nothing waits
// for a fixed time. The application carries the editor's Russian
// translations, so the boxes show the buttons a user sees.
#include "support/ScriptedPlatform.h"
#include "ui/DesktopPlatform.h"
#include "ui/ModalDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// The modal window showing: Qt's, or one of our dialogs that leaves an area
// of the window behind it open.
QWidget* shownModal()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<ModalDialog*>(window) && window->isVisible())
            return window;
    return nullptr;
}

// Runs act on the modal window that the next modal call shows, from inside
// that window's modal loop, once the window is active: a window manager
// gives a newly shown window the focus, the offscreen platform does not.
void whenModalShows(std::function<void(QWidget*)> act, int tries = 100)
{
    QTimer::singleShot(0, [act = std::move(act), tries]() mutable {
        QWidget* modal = shownModal();
        if (!modal) {
            if (tries > 0)
                whenModalShows(std::move(act), tries - 1);
            else
                qWarning("no modal window showed");
            return;
        }
        modal->activateWindow();
        if (!QTest::qWaitFor([modal] { return QApplication::activeWindow() == modal; }))
            qWarning("the modal window did not become active");
        act(modal);
    });
}

// Where a key pressed in a window goes: the control with the focus.
QWidget* keyTarget(QWidget* window)
{
    return window->focusWidget() ? window->focusWidget() : window;
}

// How a box or dialog is ended: a key, one of its buttons pressed from the
// keyboard (Space on it, where Tab puts the focus), or the close box.
enum class Ending { Enter, Escape, CloseBox, Yes, No, Cancel };

void end(QWidget* modal, Ending ending)
{
    auto press = [modal](QMessageBox::StandardButton which) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (QAbstractButton* button = box ? box->button(which) : nullptr)
            QTest::keyClick(button, Qt::Key_Space);
        else
            modal->close();   // no such button: the box ends another way, and the answer shows it
    };
    switch (ending) {
    case Ending::Enter: QTest::keyClick(keyTarget(modal), Qt::Key_Return); break;
    case Ending::Escape: QTest::keyClick(keyTarget(modal), Qt::Key_Escape); break;
    case Ending::CloseBox: modal->close(); break;
    case Ending::Yes: press(QMessageBox::Yes); break;
    case Ending::No: press(QMessageBox::No); break;
    case Ending::Cancel: press(QMessageBox::Cancel); break;
    }
}

// A message box as it showed.
struct SeenBox {
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;   // captions without mnemonics, left to right
    QString text, caption;
};

QStringList captionsLeftToRight(const QMessageBox& box)
{
    QList<QAbstractButton*> buttons = box.buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    QStringList captions;
    for (QAbstractButton* button : buttons)
        captions << button->text().remove(QLatin1Char('&'));
    return captions;
}

// The spin box a colour dialog labels with caption.
QSpinBox* channelBox(QWidget* modal, const char* caption)
{
    auto* dialog = qobject_cast<QColorDialog*>(modal);
    if (!dialog)
        return nullptr;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text().remove(QLatin1Char('&')) == QString::fromUtf8(caption))
            return qobject_cast<QSpinBox*>(label->buddy());
    return nullptr;
}

void typeInto(QSpinBox* box, int value)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
}

// A dialog with a line edit and the editor's OK and Cancel buttons; OK ends
// it with Ok.
class OkCancelDialog : public ModalDialog {
public:
    explicit OkCancelDialog(QWidget* parent) : ModalDialog(parent)
    {
        place(edit, 30, 30, 300, 60);
        addOkCancel(600, 30, 240, 75, 30);
        fitDesign(900, 300);
        connect(okButton(), &QPushButton::clicked, this, [this] { setModalResult(ModalResult::Ok); });
    }
    QLineEdit* edit = new QLineEdit(this);
};

// A window of two line edits. The tests give the second one the focus: the
// window's first control taking it instead would show a lost focus too.
struct FocusedWindow {
    QWidget window;
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* second = new QLineEdit(&window);
    FocusedWindow()
    {
        second->move(0, 40);
        window.show();
        window.activateWindow();
    }
};

enum class Modal { ErrorBox, QuestionBox, ColourDialog, OpenDialog, SaveDialog, OkCancelDialog };

}  // namespace

Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(Modal)

class DesktopPlatformTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void messageBoxShowsItsKindAndMapsTheAnswer_data();
    void messageBoxShowsItsKindAndMapsTheAnswer();
    void colourDialogReturnsTheChosenColour_data();
    void colourDialogReturnsTheChosenColour();
    void colourDialogCancelledReturnsNothing_data();
    void colourDialogCancelledReturnsNothing();
    void modalDialogEndsWithItsResult_data();
    void modalDialogEndsWithItsResult();
    void fileDialogsReturnTheChosenPath_data();
    void fileDialogsReturnTheChosenPath();
    void focusReturnsToTheControlThatHadIt_data();
    void focusReturnsToTheControlThatHadIt();
    void focusReturnsToADialogAfterABoxItShowed();

    void dialogShowsWhereItWasLastPut();

private:
    QTemporaryDir settings_;
    DesktopPlatform desktop_;
};

void DesktopPlatformTest::initTestCase()
{
    installRussianTranslations(*qApp);
    // Where the dialogs were put is kept in settings of this test's own.
    QVERIFY(settings_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
}

void DesktopPlatformTest::messageBoxShowsItsKindAndMapsTheAnswer_data()
{
    QTest::addColumn<MessageKind>("kind");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("answer");

    const QStringList ok = {"OK"};
    const QStringList yesNoCancel = {"Да", "Нет", "Отмена"};
    const QStringList yesNo = {"Да", "Нет"};
    const int error = QMessageBox::Critical, warning = QMessageBox::Warning, question = QMessageBox::Question;
    const MessageKind ErrorBox = MessageKind::Error, WarningBox = MessageKind::Warning,
                      QuestionBox = MessageKind::Question, YesNoBox = MessageKind::YesNoQuestion;
    const auto Ok = int(MessageAnswer::Ok), Yes = int(MessageAnswer::Yes), No = int(MessageAnswer::No),
               Cancel = int(MessageAnswer::Cancel);
    QTest::newRow("error, Enter") << ErrorBox << Ending::Enter << error << ok << Ok;
    QTest::newRow("error, Escape") << ErrorBox << Ending::Escape << error << ok << Ok;
    QTest::newRow("error, close box") << ErrorBox << Ending::CloseBox << error << ok << Ok;
    QTest::newRow("warning, Enter") << WarningBox << Ending::Enter << warning << ok << Ok;
    QTest::newRow("warning, Escape") << WarningBox << Ending::Escape << warning << ok << Ok;
    QTest::newRow("question, Yes") << QuestionBox << Ending::Yes << question << yesNoCancel << Yes;
    QTest::newRow("question, No") << QuestionBox << Ending::No << question << yesNoCancel << No;
    QTest::newRow("question, Cancel") << QuestionBox << Ending::Cancel << question << yesNoCancel << Cancel;
    QTest::newRow("question, Escape") << QuestionBox << Ending::Escape << question << yesNoCancel << Cancel;
    QTest::newRow("question, Enter") << QuestionBox << Ending::Enter << question << yesNoCancel << Yes;
    QTest::newRow("question, close box") << QuestionBox << Ending::CloseBox << question << yesNoCancel << Cancel;
    QTest::newRow("yes or no, Yes") << YesNoBox << Ending::Yes << question << yesNo << Yes;
    QTest::newRow("yes or no, No") << YesNoBox << Ending::No << question << yesNo << No;
    QTest::newRow("yes or no, Enter") << YesNoBox << Ending::Enter << question << yesNo << Yes;
    QTest::newRow("yes or no, Escape") << YesNoBox << Ending::Escape << question << yesNo << No;
    QTest::newRow("yes or no, close box") << YesNoBox << Ending::CloseBox << question << yesNo << No;
}

void DesktopPlatformTest::messageBoxShowsItsKindAndMapsTheAnswer()
{
    QFETCH(MessageKind, kind);
    QFETCH(Ending, ending);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(int, answer);

    SeenBox seen;
    whenModalShows([&seen, ending](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            seen = {true, box->icon(), captionsLeftToRight(*box), box->text(), box->windowTitle()};
        end(modal, ending);
    });
    const MessageAnswer given =
        desktop_.messageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Предупреждение"), kind);
    QVERIFY(seen.shown);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(seen.text, QStringLiteral("Сохранить изменения?"));
    QCOMPARE(seen.caption, QStringLiteral("Предупреждение"));
    QCOMPARE(int(given), answer);
}

void DesktopPlatformTest::colourDialogReturnsTheChosenColour_data()
{
    QTest::addColumn<RgbColor>("initial");   // 0x00BBGGRR
    QTest::addColumn<QColor>("typed");     // into the red, green and blue boxes; invalid: nothing typed
    QTest::addColumn<RgbColor>("chosen");    // 0x00BBGGRR

    QTest::newRow("red only") << RgbColor(0xFFFFFF) << QColor(255, 0, 0) << RgbColor(0x0000FF);
    QTest::newRow("green only") << RgbColor(0xFFFFFF) << QColor(0, 255, 0) << RgbColor(0x00FF00);
    QTest::newRow("blue only") << RgbColor(0xFFFFFF) << QColor(0, 0, 255) << RgbColor(0xFF0000);
    QTest::newRow("three channels apart") << RgbColor(0) << QColor(0x12, 0x34, 0x56) << RgbColor(0x563412);
    QTest::newRow("black") << RgbColor(0xFFFFFF) << QColor(0, 0, 0) << RgbColor(0);
    QTest::newRow("white") << RgbColor(0) << QColor(255, 255, 255) << RgbColor(0xFFFFFF);
    QTest::newRow("the initial colour kept") << RgbColor(0x0180FE) << QColor() << RgbColor(0x0180FE);
}

void DesktopPlatformTest::colourDialogReturnsTheChosenColour()
{
    QFETCH(RgbColor, initial);
    QFETCH(QColor, typed);
    QFETCH(RgbColor, chosen);

    bool found = false;
    QColor shown;
    whenModalShows([&found, &shown, typed](QWidget* modal) {
        QSpinBox* red = channelBox(modal, "Красный:");
        QSpinBox* green = channelBox(modal, "Зелёный:");
        QSpinBox* blue = channelBox(modal, "Синий:");
        found = red && green && blue;
        if (!found) {
            modal->close();
            return;
        }
        shown = qobject_cast<QColorDialog*>(modal)->currentColor();
        if (typed.isValid()) {
            typeInto(red, typed.red());
            typeInto(green, typed.green());
            typeInto(blue, typed.blue());
        }
        QTest::keyClick(keyTarget(modal), Qt::Key_Return);
    });
    const std::optional<RgbColor> given = desktop_.chooseColor(initial, nullptr);
    QVERIFY2(found, "a colour dialog with red, green and blue boxes");
    QCOMPARE(shown, QColor(int(initial & 0xFF), int(initial >> 8 & 0xFF), int(initial >> 16)));
    QVERIFY(given.has_value());
    QCOMPARE(*given & 0xFF, chosen & 0xFF);             // red
    QCOMPARE(*given >> 8 & 0xFF, chosen >> 8 & 0xFF);   // green
    QCOMPARE(*given >> 16, chosen >> 16);               // blue, and nothing above it
}

void DesktopPlatformTest::colourDialogCancelledReturnsNothing_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("Escape") << Ending::Escape;
    QTest::newRow("close box") << Ending::CloseBox;
}

void DesktopPlatformTest::colourDialogCancelledReturnsNothing()
{
    QFETCH(Ending, ending);
    bool changed = false;
    whenModalShows([&changed, ending](QWidget* modal) {
        if (QSpinBox* red = channelBox(modal, "Красный:")) {
            typeInto(red, 7);
            changed = true;
        }
        end(modal, ending);
    });
    QCOMPARE(desktop_.chooseColor(0x123456, nullptr), std::optional<RgbColor>());
    QVERIFY(changed);
}

void DesktopPlatformTest::modalDialogEndsWithItsResult_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("button");   // pressed with Space instead, when given
    QTest::addColumn<int>("result");

    const int ok = int(ModalResult::Ok), cancel = int(ModalResult::Cancel);
    QTest::newRow("Enter") << Ending::Enter << QString() << ok;
    QTest::newRow("OK") << Ending::Enter << QStringLiteral("okButton") << ok;
    QTest::newRow("Cancel") << Ending::Enter << QStringLiteral("cancelButton") << cancel;
    QTest::newRow("Escape") << Ending::Escape << QString() << cancel;
    QTest::newRow("close box") << Ending::CloseBox << QString() << cancel;
}

void DesktopPlatformTest::modalDialogEndsWithItsResult()
{
    QFETCH(Ending, ending);
    QFETCH(QString, button);
    QFETCH(int, result);

    OkCancelDialog dialog(nullptr);
    bool shown = false;
    // Shown twice: what the first showing ended with does not carry over;
    // and twice more leaving a window behind it open.
    QWidget behind;
    behind.show();
    for (int showing = 0; showing < 4; ++showing) {
        if (showing == 2)
            dialog.keepOpenWhileShown(&behind);
        whenModalShows([&shown, &dialog, ending, button](QWidget* modal) {
            shown = modal == &dialog;
            if (auto* pressed = button.isEmpty() ? nullptr : modal->findChild<QPushButton*>(button))
                QTest::keyClick(pressed, Qt::Key_Space);
            else
                end(modal, ending);
        });
        QCOMPARE(int(desktop_.showModal(dialog)), result);
        QVERIFY(shown);
        QVERIFY(!dialog.isVisible());
    }
}

void DesktopPlatformTest::fileDialogsReturnTheChosenPath_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("typed");    // then Enter; empty: Escape
    QTest::addColumn<QString>("chosen");   // in the folder; empty: nothing

    QTest::newRow("open, extension added") << false << "a" << "a.bmp";
    QTest::newRow("open, Escape") << false << "" << "";
    QTest::newRow("save, new name") << true << "new" << "new.bmp";
    QTest::newRow("save, Escape") << true << "" << "";
}

void DesktopPlatformTest::fileDialogsReturnTheChosenPath()
{
    QFETCH(bool, save);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);

    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("a.bmp")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();

    bool found = false;
    whenModalShows([&found, typed](QWidget* modal) {
        auto* nameEdit = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        found = qobject_cast<QFileDialog*>(modal) && nameEdit;
        if (!found || typed.isEmpty()) {
            end(modal, Ending::Escape);
            return;
        }
        nameEdit->setFocus();
        nameEdit->selectAll();
        QTest::keyClicks(nameEdit, typed);
        QTest::keyClick(nameEdit, Qt::Key_Return);
    });
    const FileDialogSettings settings{QStringLiteral("Файлы BMP|*.bmp|Все файлы|*.*"), QStringLiteral("*.bmp"),
                                      dir.filePath(QStringLiteral("x.bmp")), QString()};
    const std::optional<QString> given =
        save ? desktop_.saveFileName(settings, nullptr) : desktop_.openFileName(settings, nullptr);
    QVERIFY(found);
    QCOMPARE(given, chosen.isEmpty() ? std::optional<QString>() : std::optional<QString>(dir.filePath(chosen)));
}

void DesktopPlatformTest::focusReturnsToTheControlThatHadIt_data()
{
    QTest::addColumn<Modal>("modal");
    QTest::addColumn<Ending>("ending");
    QTest::newRow("error box, Enter") << Modal::ErrorBox << Ending::Enter;
    QTest::newRow("question box, No") << Modal::QuestionBox << Ending::No;
    QTest::newRow("colour dialog, Enter") << Modal::ColourDialog << Ending::Enter;
    QTest::newRow("open dialog, Escape") << Modal::OpenDialog << Ending::Escape;
    QTest::newRow("save dialog, Escape") << Modal::SaveDialog << Ending::Escape;
    QTest::newRow("dialog, Escape") << Modal::OkCancelDialog << Ending::Escape;
}

void DesktopPlatformTest::focusReturnsToTheControlThatHadIt()
{
    QFETCH(Modal, modal);
    QFETCH(Ending, ending);

    FocusedWindow focused;
    QVERIFY(QTest::qWaitForWindowActive(&focused.window));
    focused.second->setFocus();
    QCOMPARE(QApplication::focusWidget(), focused.second);

    bool shown = false;
    whenModalShows([&shown, ending](QWidget* widget) {
        shown = true;
        end(widget, ending);
    });
    QTemporaryDir dir;
    const FileDialogSettings files{QStringLiteral("Файлы BMP|*.bmp"), QStringLiteral("*.bmp"), dir.filePath("a.bmp"), QString()};
    switch (modal) {
    case Modal::ErrorBox:
        desktop_.messageBox(QStringLiteral("Ошибка чтения"), QStringLiteral("Ошибка"), MessageKind::Error);
        break;
    case Modal::QuestionBox:
        desktop_.messageBox(QStringLiteral("Сохранить?"), QStringLiteral("Предупреждение"), MessageKind::Question);
        break;
    case Modal::ColourDialog: desktop_.chooseColor(0, &focused.window); break;
    case Modal::OpenDialog: desktop_.openFileName(files, &focused.window); break;
    case Modal::SaveDialog: desktop_.saveFileName(files, &focused.window); break;
    case Modal::OkCancelDialog: {
        OkCancelDialog dialog(&focused.window);
        desktop_.showModal(dialog);
        break;
    }
    }
    QVERIFY(shown);
    QTRY_VERIFY(focused.window.isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), focused.second);
}

// As after a refused OK of a size dialog: the error box closes and the
// dialog's own control has the focus again, then the main window's once the
// dialog ends.
void DesktopPlatformTest::focusReturnsToADialogAfterABoxItShowed()
{
    FocusedWindow focused;
    QVERIFY(QTest::qWaitForWindowActive(&focused.window));
    focused.second->setFocus();

    OkCancelDialog dialog(&focused.window);
    bool boxShown = false, dialogActiveAgain = false;
    QWidget* focusAfterBox = nullptr;
    whenModalShows([&](QWidget* modal) {
        if (modal != &dialog) {
            modal->close();
            return;
        }
        dialog.edit->setFocus();
        whenModalShows([&boxShown](QWidget* box) {
            boxShown = qobject_cast<QMessageBox*>(box) != nullptr;
            end(box, Ending::Enter);
        });
        desktop_.messageBox(QStringLiteral("Значение ширины должно быть в пределах от 1 до 2048"),
                            QStringLiteral("Ошибка"), MessageKind::Warning);
        dialogActiveAgain = QTest::qWaitFor([&dialog] { return dialog.isActiveWindow(); });
        focusAfterBox = QApplication::focusWidget();
        end(modal, Ending::Escape);
    });
    QCOMPARE(int(desktop_.showModal(dialog)), int(ModalResult::Cancel));
    QVERIFY(boxShown);
    QVERIFY(dialogActiveAgain);
    QCOMPARE(focusAfterBox, dialog.edit);
    QTRY_VERIFY(focused.window.isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), focused.second);
}

// Centred on the screen the first time, as made; afterwards where the user
// put it, in the same run and in the next one, also where it leaves an area
// of the window behind it open; a broken record of it shows it as made.
void DesktopPlatformTest::dialogShowsWhereItWasLastPut()
{
    QFile::remove(settings_.filePath(QStringLiteral("bmpedit/bmpedit.conf")));
    const QPoint put(37, 29);
    std::vector<QPoint> shownAt;
    const auto showAndPut = [&shownAt, put](DesktopPlatform& desktop, ModalDialog& dialog) {
        whenModalShows([&shownAt, put](QWidget* modal) {
            shownAt.push_back(modal->pos());
            modal->move(put);
            end(modal, Ending::Escape);
        });
        desktop.showModal(dialog);
    };
    QPoint made;
    {
        DesktopPlatform desktop;
        OkCancelDialog dialog(nullptr);
        made = dialog.pos();
        showAndPut(desktop, dialog);
        showAndPut(desktop, dialog);
    }
    {
        // The next run.
        DesktopPlatform desktop;
        OkCancelDialog dialog(nullptr);
        QWidget behind;
        dialog.keepOpenWhileShown(&behind);
        showAndPut(desktop, dialog);
    }
    {
        QFile conf(settings_.filePath(QStringLiteral("bmpedit/bmpedit.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write("[dialogs]\nModalDialog\\x=@Variant(\\0\\0\\x7)\nModalDialog\\y=twenty\n\x01\x02\x03");
    }
    {
        DesktopPlatform desktop;
        OkCancelDialog dialog(nullptr);
        showAndPut(desktop, dialog);
    }
    QCOMPARE(shownAt, (std::vector<QPoint>{made, put, put, made}));
}

QTEST_MAIN(DesktopPlatformTest)
#include "tst_desktopplatform.moc"
