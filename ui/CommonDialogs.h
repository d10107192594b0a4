// The common file and colour dialogs as the commands use them: each asks
// the platform, so a test answers them from its script.
#pragma once

#include "ui/PlatformBackend.h"

#include <QColor>

#include <memory>

class QFileDialog;

// The editor's file dialogs: BMP files first, then every file.
FileDialogSettings bmpFileDialogSettings(const QString& fileName = QString(), const QString& folder = QString());

std::optional<QString> chooseOpenFile(const FileDialogSettings& settings, QWidget* owner);
std::optional<QString> chooseSaveFile(const FileDialogSettings& settings, QWidget* owner);
std::optional<TColor> chooseColor(TColor initial, QWidget* owner);

enum class FileDialogMode { Open, Save };

// The file dialog for settings: the desktop's own where it offers one (its
// platform theme or portal), which then decides how names are typed and
// listed; otherwise Qt's, sized so that its columns show whole, with the
// filter names shown as they stand, each
// listing the files its patterns match ("*.*" every file, also one without a
// dot), the default extension added to a name typed without one (an open
// dialog takes a typed name as it stands when that file exists), fileName
// (when not empty) selected. A save dialog asks before overwriting an
// existing file; an open dialog takes only an existing one. Each has its
// title ("Открыть", "Сохранить как") whichever dialog shows.
std::unique_ptr<QFileDialog> makeFileDialog(QWidget* owner, const FileDialogSettings& settings, FileDialogMode mode);

// Colour conversions between 0x00BBGGRR and Qt.
QColor toQColor(TColor colour);
TColor fromQColor(const QColor& colour);
