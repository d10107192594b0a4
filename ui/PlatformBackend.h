// The seam between the editor and the desktop: message boxes, modal dialogs
// and the common file and colour dialogs. Windows and commands reach the
// desktop only through platform(), so that a test can put a scripted backend
// in place of DesktopPlatform and answer every question, dialog and file name
// itself.
#pragma once

#include "core/Document.h"

#include <QString>

#include <optional>

class ModalDialog;
class QWidget;

// Message box flags: the buttons in the low four bits, the icon in the next
// four.
namespace MessageFlags {
inline constexpr int Ok = 0x00;
inline constexpr int YesNoCancel = 0x03;
inline constexpr int ButtonsMask = 0x0F;
inline constexpr int IconError = 0x10;
inline constexpr int IconQuestion = 0x20;
inline constexpr int IconWarning = 0x30;
inline constexpr int IconInformation = 0x40;
inline constexpr int IconMask = 0xF0;
}  // namespace MessageFlags

// The button a message box was closed with.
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
    virtual MessageAnswer messageBox(const QString& text, const QString& caption, int flags) = 0;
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

PlatformBackend& platform();
// Puts backend in place of the desktop; nullptr puts the desktop back.
void setPlatform(PlatformBackend* backend);

// A modal message box through the platform.
MessageAnswer messageBox(const QString& text, const QString& caption, int flags);
MessageAnswer messageBox(const char* text, const char* caption, int flags);
