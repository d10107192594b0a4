// The file dialog the desktop backend shows for the open and save commands.
#pragma once

#include "ui/PlatformBackend.h"

#include <memory>

class QFileDialog;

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
