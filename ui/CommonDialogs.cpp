/*
 * Builds the BMP file dialog settings and hands each file or colour request to the platform,
 * returning its answer unchanged.
 */
#include "ui/CommonDialogs.h"

#include "ui/Texts.h"

FileDialogSettings bmpFileDialogSettings(const QString& fileName, const QString& folder)
{
    // The filter and default extension are decoded from UTF-8 UI texts; fileName and folder pass
    // through as given.
    return {QString::fromUtf8(uitext::FileFilter), QString::fromUtf8(uitext::FileDefaultExt), fileName, folder};
}

std::optional<QString> chooseOpenFile(const FileDialogSettings& settings, QWidget* owner)
{
    return platform().openFileName(settings, owner);
}

std::optional<QString> chooseSaveFile(const FileDialogSettings& settings, QWidget* owner)
{
    return platform().saveFileName(settings, owner);
}

std::optional<RgbColor> chooseColor(RgbColor initial, QWidget* owner)
{
    return platform().chooseColor(initial, owner);
}
