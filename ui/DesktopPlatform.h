// The real backend: Qt's message boxes, a modal exec() of the dialog, and
// file and colour dialogs that are the desktop's own where its platform
// theme or portal offers them, Qt's otherwise (the file dialog made by
// makeFileDialog() in ui/FileDialogFactory.h). Each gives the keyboard focus
// back to the window that had it once it closes.
#pragma once

#include "ui/PlatformBackend.h"

class QApplication;

class DesktopPlatform : public PlatformBackend {
public:
    MessageAnswer messageBox(const QString& text, const QString& caption, MessageKind kind) override;
    ModalResult showModal(ModalDialog& dialog) override;
    std::optional<QString> openFileName(const FileDialogSettings& settings, QWidget* owner) override;
    std::optional<QString> saveFileName(const FileDialogSettings& settings, QWidget* owner) override;
    std::optional<RgbColor> chooseColor(RgbColor initial, QWidget* owner) override;
    // Qt's override cursor, the wait cursor.
    void showBusy(bool busy) override;
};

// Loads Qt's own Russian texts (the buttons of message boxes, the file and
// colour dialogs) into the application.
void installRussianTranslations(QApplication& app);
