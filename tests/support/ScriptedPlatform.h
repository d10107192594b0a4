// A platform backend for widget tests: every message box, modal dialog, file
// dialog and colour dialog is answered from a script and recorded. A call
// that the script did not expect is recorded in unexpected and answered with
// a cancel.
#pragma once

#include "ui/MainWindow.h"
#include "ui/ModalDialog.h"
#include "ui/PlatformBackend.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

struct ShownMessage {
    QString text;
    QString caption;
    MessageKind kind = MessageKind::Error;
};

class ScriptedPlatform : public PlatformBackend {
public:
    ScriptedPlatform();
    ~ScriptedPlatform() override;

    // Answers to questions, in order; an OK-only box needs none.
    std::deque<MessageAnswer> answers;
    std::vector<ShownMessage> messages;

    // Modal showings: each entry acts on the dialog (types, clicks) and
    // returns the result to report when the dialog did not set one itself.
    std::deque<std::function<ModalResult(ModalDialog&)>> dialogs;
    std::vector<ModalDialog*> shownDialogs;

    // Open and save dialogs: a path, or nothing for Cancel.
    std::deque<std::optional<QString>> openNames;
    std::deque<std::optional<QString>> saveNames;
    std::vector<QString> proposedOpenNames;   // fileName each open dialog opened with
    std::vector<QString> proposedSaveNames;   // fileName each save dialog opened with
    std::vector<QString> openFolders;         // folder each open dialog started in
    std::vector<QString> saveFolders;         // folder each save dialog started in

    // Colour dialogs: a colour, or nothing for Cancel.
    std::deque<std::optional<RgbColor>> colors;
    std::vector<RgbColor> initialColors;        // colour each colour dialog opened with

    QStringList unexpected;

    // Called as the busy cursor goes on (true: the cursor is already shown)
    // and before it goes off (false: still shown), when set.
    std::function<void(bool)> busyChanged;

    MessageAnswer messageBox(const QString& text, const QString& caption, MessageKind kind) override;
    ModalResult showModal(ModalDialog& dialog) override;
    std::optional<QString> openFileName(const FileDialogSettings& settings, QWidget* owner) override;
    std::optional<QString> saveFileName(const FileDialogSettings& settings, QWidget* owner) override;
    std::optional<RgbColor> chooseColor(RgbColor initial, QWidget* owner) override;
    // The desktop's busy cursor, so that a test sees Qt's override cursor.
    void showBusy(bool busy) override;
};

// An entry of ScriptedPlatform::dialogs that acts on the dialog and presses
// its OK button.
std::function<ModalResult(ModalDialog&)> ActAndOk(std::function<void(ModalDialog&)> act);

// The child of parent with objectName name (any name for null); a missing
// child ends the test binary, since every test after it would read through
// null.
template <class T>
T* Child(const QObject* parent, const char* name)
{
    T* child = name ? parent->findChild<T*>(QString::fromLatin1(name)) : parent->findChild<T*>();
    if (!child)
        qFatal("no child named %s", name ? name : "(any)");
    return child;
}

// The only child of type T (a dialog of the main window, the view).
template <class T>
T* Only(const QObject* parent)
{
    const QList<T*> found = parent->findChildren<T*>();
    if (found.size() != 1)
        qFatal("expected one child of the type, found %d", int(found.size()));
    return found.front();
}

// A zoom as a failed comparison prints it: "3/2".
inline char* toString(const ZoomFactor& zoom)
{
    return qstrdup(QByteArray::number(zoom.Num()) + '/' + QByteArray::number(zoom.Den()));
}

class ImageView;
class QAction;
class QMimeData;

// The editor's main window for one test, with its dialogs; Editor() reaches
// it from anywhere in the test, scripts included.
struct EditorFixture {
    EditorFixture();
    ~EditorFixture();
    EditorFixture(const EditorFixture&) = delete;
    EditorFixture& operator=(const EditorFixture&) = delete;
};
MainWindow& Editor();
ImageView* View();
QAction* Action(const char* name);
// Drags mime over the editor's window and drops it, then lets what the drop
// started run; true when the window took the drag and the drop. Deletes
// mime.
bool Drop(QMimeData* mime);
// The editor's dialog of type D.
template <class D>
D& DialogOf()
{
    return *Only<D>(&Editor());
}
// Marks the document changed, as an edit would.
void MarkModified();
void SetBackColor(RgbColor colour);
// A blank image in the editor, as New makes it (the background stays).
void ShowBlankImage(int32_t width, int32_t height, RgbColor colour);
