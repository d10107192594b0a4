// The real backend: Qt's message boxes, a modal exec() of the dialog (or,
// for a dialog that keeps an area of the window behind it open, a showing
// of its own that shuts everything else: ModalityExceptArea), and file and
// colour dialogs that are the desktop's own where its platform theme or
// portal offers them, Qt's otherwise (the file dialog made by
// makeFileDialog() in ui/FileDialogFactory.h). Each gives the keyboard focus
// back to the window that had it once it closes. A dialog shows where the
// user last put it, also in an earlier run (WindowPlacement, in the user's
// settings of the editor).
#pragma once

#include "ui/PlatformBackend.h"

#include <memory>

class QApplication;
class QSettings;
class WindowPlacement;

class DesktopPlatform : public PlatformBackend {
public:
    DesktopPlatform();
    ~DesktopPlatform() override;

    MessageAnswer messageBox(const QString& text, const QString& caption, MessageKind kind) override;
    ModalResult showModal(ModalDialog& dialog) override;
    std::optional<QString> openFileName(const FileDialogSettings& settings, QWidget* owner) override;
    std::optional<QString> saveFileName(const FileDialogSettings& settings, QWidget* owner) override;
    std::optional<RgbColor> chooseColor(RgbColor initial, QWidget* owner) override;
    // Qt's override cursor, the wait cursor.
    void showBusy(bool busy) override;

    // Where the windows were last put, read and written in the user's
    // settings of the editor ($XDG_CONFIG_HOME/bmpedit/bmpedit.conf) once
    // first asked for.
    WindowPlacement& placement();

private:
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<WindowPlacement> placement_;
};

// Loads Qt's own Russian texts (the buttons of message boxes, the file and
// colour dialogs) into the application.
void installRussianTranslations(QApplication& app);
