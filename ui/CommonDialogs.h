// The common file and colour dialogs as the commands use them: each asks
// the platform, so a test answers them from its script.
#pragma once

#include "ui/PlatformBackend.h"

// The editor's file dialogs: BMP files first, then every file.
FileDialogSettings bmpFileDialogSettings(const QString& fileName = QString(), const QString& folder = QString());

std::optional<QString> chooseOpenFile(const FileDialogSettings& settings, QWidget* owner);
std::optional<QString> chooseSaveFile(const FileDialogSettings& settings, QWidget* owner);
std::optional<RgbColor> chooseColor(RgbColor initial, QWidget* owner);
