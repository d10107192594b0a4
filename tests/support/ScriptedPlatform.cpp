/*
 * Implements the scripted platform backend that widget tests install, plus the one editor window
 * that the test helpers reach. Constructing a ScriptedPlatform makes it the platform, and
 * destroying it removes it. Each dialog or question call records what it was shown, then takes the
 * next answer from its own queue. An empty queue is noted in unexpected and answered as a cancel.
 * EditorFixture puts a MainWindow in a file-level pointer that Editor and every helper below go
 * through, so the fixture must exist before they run.
 */
#include "support/ScriptedPlatform.h"

#include "support/TestImages.h"
#include "ui/DesktopPlatform.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QMimeData>
#include <QDropEvent>
#include <QDragEnterEvent>

namespace {

// The next scripted answer, or nothing (noted as unexpected) when the
// script has none left.
template <class T>
std::optional<T> Next(std::deque<T>& script, QStringList& unexpected, const QString& what)
{
    // An exhausted script is recorded rather than fatal, so the test keeps running and can assert
    // on unexpected at its end.
    if (script.empty()) {
        unexpected << what;
        return std::nullopt;
    }
    T answer = std::move(script.front());
    script.pop_front();
    return answer;
}

}  // namespace

std::function<ModalResult(ModalDialog&)> ActAndOk(std::function<void(ModalDialog&)> act)
{
    return [act](ModalDialog& dialog) {
        act(dialog);
        Child<QPushButton>(&dialog, "okButton")->click();
        // Returning None lets showModal prefer the result that the OK click set on the dialog
        // itself.
        return ModalResult::None;
    };
}

ScriptedPlatform::ScriptedPlatform()
{
    setPlatform(this);
}

ScriptedPlatform::~ScriptedPlatform()
{
    setPlatform(nullptr);
}

MessageAnswer ScriptedPlatform::messageBox(const QString& text, const QString& caption, MessageKind kind)
{
    messages.push_back({text, caption, kind});
    // Only the two question kinds consume a scripted answer; any other box returns Ok and leaves
    // the queue untouched.
    if (kind != MessageKind::Question && kind != MessageKind::YesNoQuestion)
        return MessageAnswer::Ok;
    return Next(answers, unexpected, QStringLiteral("question: ") + text).value_or(MessageAnswer::Cancel);
}

ModalResult ScriptedPlatform::showModal(ModalDialog& dialog)
{
    shownDialogs.push_back(&dialog);
    auto script = Next(dialogs, unexpected, QStringLiteral("dialog: ") + dialog.windowTitle());
    if (!script)
        return ModalResult::Cancel;
    const ModalResult reported = (*script)(dialog);
    // A result the dialog set itself wins: after ActAndOk's OK click, the dialog's result is
    // reported instead of the None that was returned.
    return dialog.modalResult() != ModalResult::None ? dialog.modalResult() : reported;
}

std::optional<QString> ScriptedPlatform::openFileName(const FileDialogSettings& settings, QWidget*)
{
    proposedOpenNames.push_back(settings.fileName);
    openFolders.push_back(settings.folder);
    // value_or(nullopt) makes an empty queue and a scripted nullopt both read as Cancel.
    return Next(openNames, unexpected, QStringLiteral("open dialog")).value_or(std::nullopt);
}

std::optional<QString> ScriptedPlatform::saveFileName(const FileDialogSettings& settings, QWidget*)
{
    proposedSaveNames.push_back(settings.fileName);
    saveFolders.push_back(settings.folder);
    return Next(saveNames, unexpected, QStringLiteral("save dialog")).value_or(std::nullopt);
}

std::optional<RgbColor> ScriptedPlatform::chooseColor(RgbColor initial, QWidget*)
{
    initialColors.push_back(initial);
    return Next(colors, unexpected, QStringLiteral("colour dialog")).value_or(std::nullopt);
}

void ScriptedPlatform::showBusy(bool busy)
{
    DesktopPlatform desktop;
    if (busy)
        desktop.showBusy(true);
    if (busyChanged)
        busyChanged(busy);
    if (!busy)
        desktop.showBusy(false);
}

namespace {

MainWindow* editor = nullptr;

}  // namespace

EditorFixture::EditorFixture()
{
    editor = new MainWindow;
}

EditorFixture::~EditorFixture()
{
    delete editor;
    editor = nullptr;
}

MainWindow& Editor()
{
    // A helper run without a fixture would otherwise read through null, so the binary stops here.
    if (!editor)
        qFatal("no editor: the test has no EditorFixture");
    return *editor;
}

ImageView* View()
{
    return Child<ImageView>(&Editor(), "imageView");
}

QAction* Action(const char* name)
{
    return Child<QAction>(&Editor(), name);
}

bool Drop(QMimeData* mime)
{
    const QPoint at = Editor().rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Editor(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Editor(), &drop);
    // What a drop starts waits for the drop to end.
    QCoreApplication::processEvents();
    const bool taken = enter.isAccepted() && drop.isAccepted();
    // The mime data outlives both events and the processed events that may still read it.
    delete mime;
    return taken;
}

void MarkModified()
{
    // Inverted twice: the same picture, changed since it was made.
    Editor().invert();
    Editor().invert();
}

void SetBackColor(RgbColor colour)
{
    ImageDocument doc = testimg::Copy(Editor().document());
    // The 1×1 image exists only to pass the colour through createImage; the saved copy then puts
    // the previous picture back.
    Editor().createImage({{1, 1}, colour});
    Editor().setDocument(std::move(doc));
}

void ShowBlankImage(int32_t width, int32_t height, RgbColor colour)
{
    ImageDocument doc;
    doc.NewImage(width, height, colour);
    Editor().setDocument(std::move(doc));
}
