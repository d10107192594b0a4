// The seam between the editor and the desktop: message boxes, modal dialogs
// and the common file and colour dialogs. Windows and commands reach the
// desktop only through platform(), the backend that the program installs:
// main() installs DesktopPlatform, and a test its own (tests/support's
// ScriptedPlatform answers every question, dialog and file name from a
// script).
#pragma once

#include "core/Document.h"

#include <QColor>
#include <QString>

#include <optional>

class ModalDialog;
class QWidget;

// The kinds of message box the editor shows, each with its icon and buttons.
enum class MessageKind {
    Error,      // the error icon and OK: every failure
    Warning,    // the warning icon and OK: a typed size out of range
    Question,   // the question icon and Yes, No and Cancel: whether to save changes
    YesNoQuestion,   // the question icon and Yes and No, Esc and the close box giving No: whether to bring
                     // back a picture left unsaved
};

// The button a message box was closed with: Ok from an Error or a Warning
// box, however it was closed; Yes, No or Cancel from a Question, Cancel also
// for Esc and the close box; Yes or No from a YesNoQuestion.
enum class MessageAnswer { Ok, Cancel, Yes, No };

// How a modal dialog ended: None while it is open, Ok from the dialog's own
// OK handler, Cancel from its cancel button, Esc or the close box.
enum class ModalResult { None, Ok, Cancel };

// A file dialog's settings. filter is "name|pattern|name|pattern", each
// pattern a ";"-separated list; defaultExt ("*.bmp") is added to a name typed
// without one; fileName, when not empty, is proposed; the dialog starts in
// folder (when not empty), where a fileName without a folder of its own
// lies.
struct FileDialogSettings {
    QString filter;
    QString defaultExt;
    QString fileName;
    QString folder;
};

class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;
    virtual MessageAnswer messageBox(const QString& text, const QString& caption, MessageKind kind) = 0;
    // Shows the dialog modally and returns how it ended.
    virtual ModalResult showModal(ModalDialog& dialog) = 0;
    // The chosen path, or nothing when cancelled. A save dialog asks before
    // overwriting an existing file; an open dialog takes only an existing one.
    virtual std::optional<QString> openFileName(const FileDialogSettings& settings, QWidget* owner) = 0;
    virtual std::optional<QString> saveFileName(const FileDialogSettings& settings, QWidget* owner) = 0;
    // The chosen colour, or nothing when cancelled.
    virtual std::optional<RgbColor> chooseColor(RgbColor initial, QWidget* owner) = 0;
    // The busy cursor over every window of the editor: on while a piece of
    // work runs (see BusyCursor). Calls nest: each true is ended by a false.
    virtual void showBusy(bool busy) = 0;
};

// The installed backend. Reaching the desktop with none installed is a
// fault of the program: it ends with a message saying so.
PlatformBackend& platform();
// Installs backend, which must outlive its use; nullptr uninstalls it.
void setPlatform(PlatformBackend* backend);

// A modal message box through the platform.
MessageAnswer messageBox(const QString& text, const QString& caption, MessageKind kind);
MessageAnswer messageBox(const char* text, const char* caption, MessageKind kind);

// Colours between 0x00BBGGRR, as the backend's colour choice gives them,
// and Qt.
QColor toQColor(RgbColor colour);
RgbColor fromQColor(const QColor& colour);
