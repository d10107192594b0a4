// The real desktop backend: Qt's own message boxes, colour, file and form
// dialogs, driven as a user drives them. A zero-delay timer finds the modal
// window once it shows and presses keys in it; nothing waits for a fixed
// time.
#include "ui/Platform.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Runs act on the modal window that the next modal call shows, from inside
// its modal loop.
void WhenModalShows(std::function<void(QWidget*)> act, int tries = 100)
{
    QTimer::singleShot(0, [act = std::move(act), tries]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget())
            act(modal);
        else if (tries > 0)
            WhenModalShows(std::move(act), tries - 1);
        else
            qWarning("no modal window showed");
    });
}

// Where a key pressed in a window goes: the control with the focus.
QWidget* KeyTarget(QWidget* window)
{
    return window->focusWidget() ? window->focusWidget() : window;
}

// How a box or dialog is ended: a key, a button pressed by the keyboard
// (Space on it, after Tab has put the focus there), or the close box.
enum class Ending { Enter, Escape, Close, Yes, No, Cancel };

void End(QWidget* modal, Ending ending)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    auto press = [box](QMessageBox::StandardButton which) {
        QAbstractButton* button = box ? box->button(which) : nullptr;
        if (!button)
            return;   // the box lacks the button: the caller sees no answer
        QTest::keyClick(button, Qt::Key_Space);
    };
    switch (ending) {
    case Ending::Enter: QTest::keyClick(KeyTarget(modal), Qt::Key_Return); break;
    case Ending::Escape: QTest::keyClick(KeyTarget(modal), Qt::Key_Escape); break;
    case Ending::Close: modal->close(); break;
    case Ending::Yes: press(QMessageBox::Yes); break;
    case Ending::No: press(QMessageBox::No); break;
    case Ending::Cancel: press(QMessageBox::Cancel); break;
    }
}

// What a message box showed.
struct SeenBox {
    bool Shown = false;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;   // captions without mnemonics, in the order shown
    QString Text, Caption;
};

QStringList Captions(const QMessageBox& box)
{
    QList<QAbstractButton*> buttons = box.buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    QStringList captions;
    for (QAbstractButton* button : buttons)
        captions << button->text().remove(QLatin1Char('&'));
    return captions;
}

// The spin box labelled caption in a colour dialog.
QSpinBox* ChannelBox(QColorDialog& dialog, const QString& caption)
{
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().remove(QLatin1Char('&')) == caption)
            return qobject_cast<QSpinBox*>(label->buddy());
    return nullptr;
}

void TypeInto(QSpinBox* box, int value)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
}

}  // namespace

Q_DECLARE_METATYPE(Ending)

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
    void focusReturnsToTheControlThatHadIt_data();
    void focusReturnsToTheControlThatHadIt();
};

void DesktopPlatformTest::initTestCase()
{
    // As the editor does: the boxes' buttons and the dialogs in Russian.
    InstallRussianTranslations(*qApp);
}

void DesktopPlatformTest::messageBoxShowsItsKindAndMapsTheAnswer_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("answer");

    const QStringList ok = {"OK"};
    const QStringList yesNoCancel = {"Да", "Нет", "Отмена"};
    const int error = QMessageBox::Critical, warning = QMessageBox::Warning, question = QMessageBox::Question;
    QTest::newRow("error, Enter") << (MB_OK | MB_ICONERROR) << Ending::Enter << error << ok << IDOK;
    QTest::newRow("error, Escape") << (MB_OK | MB_ICONERROR) << Ending::Escape << error << ok << IDOK;
    QTest::newRow("error, close box") << (MB_OK | MB_ICONERROR) << Ending::Close << error << ok << IDOK;
    QTest::newRow("warning, Enter") << (MB_OK | MB_ICONWARNING) << Ending::Enter << warning << ok << IDOK;
    QTest::newRow("warning, Escape") << (MB_OK | MB_ICONWARNING) << Ending::Escape << warning << ok << IDOK;
    const int ask = MB_YESNOCANCEL | MB_ICONQUESTION;
    QTest::newRow("question, Yes") << ask << Ending::Yes << question << yesNoCancel << IDYES;
    QTest::newRow("question, No") << ask << Ending::No << question << yesNoCancel << IDNO;
    QTest::newRow("question, Cancel") << ask << Ending::Cancel << question << yesNoCancel << IDCANCEL;
    QTest::newRow("question, Escape") << ask << Ending::Escape << question << yesNoCancel << IDCANCEL;
    QTest::newRow("question, Enter") << ask << Ending::Enter << question << yesNoCancel << IDYES;
    QTest::newRow("question, close box") << ask << Ending::Close << question << yesNoCancel << IDCANCEL;
}

void DesktopPlatformTest::messageBoxShowsItsKindAndMapsTheAnswer()
{
    QFETCH(int, flags);
    QFETCH(Ending, ending);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(int, answer);

    SeenBox seen;
    WhenModalShows([&seen, ending](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        seen = {true, box->icon(), Captions(*box), box->text(), box->windowTitle()};
        End(box, ending);
    });
    const int given = MessageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Предупреждение"), flags);
    QVERIFY(seen.Shown);
    QCOMPARE(int(seen.Icon), icon);
    QCOMPARE(seen.Buttons, buttons);
    QCOMPARE(seen.Text, QStringLiteral("Сохранить изменения?"));
    QCOMPARE(seen.Caption, QStringLiteral("Предупреждение"));
    QCOMPARE(given, answer);
}

void DesktopPlatformTest::colourDialogReturnsTheChosenColour_data()
{
    QTest::addColumn<TColor>("initial");
    QTest::addColumn<QColor>("typed");   // red, green and blue typed into their boxes; invalid: none
    QTest::addColumn<TColor>("chosen");  // 0x00BBGGRR

    QTest::newRow("red only") << TColor(0xFFFFFF) << QColor(255, 0, 0) << TColor(0x0000FF);
    QTest::newRow("green only") << TColor(0xFFFFFF) << QColor(0, 255, 0) << TColor(0x00FF00);
    QTest::newRow("blue only") << TColor(0xFFFFFF) << QColor(0, 0, 255) << TColor(0xFF0000);
    QTest::newRow("three channels apart") << TColor(0) << QColor(0x12, 0x34, 0x56) << TColor(0x563412);
    QTest::newRow("black") << TColor(0xFFFFFF) << QColor(0, 0, 0) << TColor(0);
    QTest::newRow("white") << TColor(0) << QColor(255, 255, 255) << TColor(0xFFFFFF);
    QTest::newRow("the initial colour kept") << TColor(0x0180FE) << QColor() << TColor(0x0180FE);
}

void DesktopPlatformTest::colourDialogReturnsTheChosenColour()
{
    QFETCH(TColor, initial);
    QFETCH(QColor, typed);
    QFETCH(TColor, chosen);

    QColor shown;
    QString problem;
    WhenModalShows([&shown, &problem, typed](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        QSpinBox* red = dialog ? ChannelBox(*dialog, QStringLiteral("Красный:")) : nullptr;
        QSpinBox* green = dialog ? ChannelBox(*dialog, QStringLiteral("Зелёный:")) : nullptr;
        QSpinBox* blue = dialog ? ChannelBox(*dialog, QStringLiteral("Синий:")) : nullptr;
        if (!red || !green || !blue) {
            problem = QStringLiteral("no colour dialog with red, green and blue boxes");
            modal->close();
            return;
        }
        shown = dialog->currentColor();
        if (typed.isValid()) {
            TypeInto(red, typed.red());
            TypeInto(green, typed.green());
            TypeInto(blue, typed.blue());
        }
        QTest::keyClick(KeyTarget(dialog), Qt::Key_Return);
    });
    const std::optional<TColor> given = Platform().ChooseColor(initial, nullptr);
    QCOMPARE(problem, QString());
    QCOMPARE(shown, QColor(int(initial & 0xFF), int(initial >> 8 & 0xFF), int(initial >> 16)));
    QVERIFY(given.has_value());
    QCOMPARE(*given & 0xFF, chosen & 0xFF);                   // red
    QCOMPARE(*given >> 8 & 0xFF, chosen >> 8 & 0xFF);         // green
    QCOMPARE(*given >> 16, chosen >> 16);                     // blue, and nothing above it
}

void DesktopPlatformTest::colourDialogCancelledReturnsNothing_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("Escape") << Ending::Escape;
    QTest::newRow("close box") << Ending::Close;
}

void DesktopPlatformTest::colourDialogCancelledReturnsNothing()
{
    QFETCH(Ending, ending);
    bool shown = false;
    WhenModalShows([&shown, ending](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        if (QSpinBox* red = dialog ? ChannelBox(*dialog, QStringLiteral("Красный:")) : nullptr) {
            shown = true;
            TypeInto(red, 7);   // a change, then cancelled
        }
        End(modal, ending);
    });
    QCOMPARE(Platform().ChooseColor(0x123456, nullptr), std::optional<TColor>());
    QVERIFY(shown);
}

enum class Modal { ErrorBox, QuestionBox, ColourDialog, OpenDialog, SaveDialog, Form };
Q_DECLARE_METATYPE(Modal)

void DesktopPlatformTest::focusReturnsToTheControlThatHadIt_data()
{
    QTest::addColumn<Modal>("modal");
    QTest::addColumn<Ending>("ending");
    QTest::newRow("error box, Enter") << Modal::ErrorBox << Ending::Enter;
    QTest::newRow("question box, No") << Modal::QuestionBox << Ending::No;
    QTest::newRow("colour dialog, Enter") << Modal::ColourDialog << Ending::Enter;
    QTest::newRow("open dialog, Escape") << Modal::OpenDialog << Ending::Escape;
    QTest::newRow("save dialog, Escape") << Modal::SaveDialog << Ending::Escape;
    QTest::newRow("form, Escape") << Modal::Form << Ending::Escape;
}

void DesktopPlatformTest::focusReturnsToTheControlThatHadIt()
{
    QFETCH(Modal, modal);
    QFETCH(Ending, ending);

    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    second->move(0, 40);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    second->setFocus();
    QCOMPARE(QApplication::focusWidget(), second);

    bool shown = false;
    WhenModalShows([&shown, ending](QWidget* widget) {
        shown = true;
        End(widget, ending);
    });
    QTemporaryDir dir;
    switch (modal) {
    case Modal::ErrorBox: MessageBox(QStringLiteral("Ошибка чтения"), QStringLiteral("Ошибка"), MB_OK | MB_ICONERROR); break;
    case Modal::QuestionBox: MessageBox(QStringLiteral("?"), QStringLiteral("Предупреждение"), MB_YESNOCANCEL | MB_ICONQUESTION); break;
    case Modal::ColourDialog: Platform().ChooseColor(0, &window); break;
    case Modal::OpenDialog: Platform().OpenFileName({dir.filePath("a.bmp"), "BMP|*.bmp", "*.bmp"}, &window); break;
    case Modal::SaveDialog: Platform().SaveFileName({dir.filePath("a.bmp"), "BMP|*.bmp", "*.bmp"}, &window); break;
    case Modal::Form: {
        TForm form(&window);
        form.ShowModal();
        break;
    }
    }
    QVERIFY(shown);
    QTRY_VERIFY(window.isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), second);
    Q_UNUSED(first);
}

QTEST_MAIN(DesktopPlatformTest)
#include "tst_desktopplatform.moc"
