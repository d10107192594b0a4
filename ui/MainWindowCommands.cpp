// The commands of the main window's menus.
#include "ui/MainWindow.h"

#include "core/Messages.h"
#include "ops/filter/Filter.h"
#include "ops/Invert.h"
#include "ops/Mirror.h"
#include "ops/Rotate.h"
#include "ops/Scale.h"
#include "ops/Tone.h"
#include "ui/BrightnessDialog.h"
#include "ui/CommandGuard.h"
#include "ui/CommonDialogs.h"
#include "ui/FileNames.h"
#include "ui/FilterDialog.h"
#include "ui/NewImageDialog.h"
#include "ui/RotateDialog.h"
#include "ui/ScaleDialog.h"
#include "ui/Texts.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QScopeGuard>

bool MainWindow::maybeSave()
{
    if (!isModified())
        return true;
    const QString text = uiText(msg::SaveChanges).arg(displayFileName(document().FileName));
    switch (messageBox(text, uiText(msg::Warning), MessageFlags::YesNoCancel | MessageFlags::IconQuestion)) {
    case MessageAnswer::Yes:
        // The pending command goes on only when the changes are safe: a
        // cancelled Save as or a file that could not be written keeps the
        // image modified, and the command stops.
        save();
        return !isModified();
    case MessageAnswer::No:
        return true;
    default:
        return false;
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A failure inside the question is shown and keeps the window open.
    bool canClose = false;
    runGuarded([this, &canClose] { canClose = maybeSave(); });
    event->setAccepted(canClose);
}

void MainWindow::newImage()
{
    if (!maybeSave() || newImageDialog_->showModal() != ModalResult::Ok)
        return;
    const NewImageSettings chosen = newImageDialog_->settings();
    createImage(chosen.size.width, chosen.size.height, chosen.background);
}

void MainWindow::open()
{
    if (!maybeSave())
        return;
    // The file last opened is proposed again where the dialog starts in its
    // folder.
    const QString folder = dialogFolder();
    const QString last = displayFileName(lastOpened_);
    const bool sameFolder = !last.isEmpty() && QFileInfo(last).absolutePath() == folder;
    const std::optional<QString> chosen =
        chooseOpenFile(bmpFileDialogSettings(sameFolder ? last : QString(), folder), this);
    if (!chosen)
        return;
    lastFolder_ = QFileInfo(*chosen).absolutePath();
    // A name that may stand for another file than the one the user chose
    // opens nothing.
    const std::optional<std::string> fileName = fileNameFromText(*chosen);
    if (!fileName) {
        messageBox(msg::CannotOpen, msg::Error, MessageFlags::Ok | MessageFlags::IconError);
        return;
    }
    openFile(*fileName);
}

void MainWindow::openFile(const std::string& fileName)
{
    lastOpened_ = fileName;
    loadFile(fileName);
}

void MainWindow::save()
{
    if (document().Untitled)
        saveAs();
    else
        saveFile(document().FileName);
}

void MainWindow::saveAs()
{
    // The current name, with its folder where the dialog starts there.
    const QString folder = dialogFolder();
    QString proposed = displayFileName(document().FileName);
    if (!document().Untitled && QFileInfo(proposed).absolutePath() != folder)
        proposed = QFileInfo(proposed).fileName();
    const std::optional<QString> chosen = chooseSaveFile(bmpFileDialogSettings(proposed, folder), this);
    if (!chosen)
        return;
    lastFolder_ = QFileInfo(*chosen).absolutePath();
    // A name that may stand for another file than the one the user chose
    // is not written.
    const std::optional<std::string> fileName = fileNameFromText(*chosen);
    if (!fileName) {
        messageBox(msg::CannotWrite, msg::Error, MessageFlags::Ok | MessageFlags::IconError);
        return;
    }
    saveFile(*fileName);
}

void MainWindow::invert()
{
    applyOperation([](Image& image) { InvertColors(image); });
}

void MainWindow::fill()
{
    // The dialog always proposes the background of the last new image; the
    // fill does not change it.
    const std::optional<RgbColor> chosen = chooseColor(session_.Background(), this);
    if (!chosen)
        return;
    applyOperation([colour = *chosen](Image& image) { image.FillImage(colour); });
}

void MainWindow::scale()
{
    scaleDialog_->setCurrentSize({document().Width(), document().Height()});
    if (scaleDialog_->showModal() != ModalResult::Ok)
        return;
    const ImageSize size = scaleDialog_->imageSize();
    applyOperation([size](Image& image) { ScaleImage(image, size.width, size.height); });
}

void MainWindow::mirrorLeftRight()
{
    applyOperation([](Image& image) { FlipHorizontal(image); });
}

void MainWindow::mirrorTopBottom()
{
    applyOperation([](Image& image) { FlipVertical(image); });
}

// A refused rotation leaves the image as it was and keeps no undo step; it
// is presented again and marked changed all the same, then its message
// shows. While the dialog is open the picture shows the rotation of its
// current settings, the document's own picture where they would be refused.
void MainWindow::rotate()
{
    const auto previewEnds = qScopeGuard([this] { endPreview(); });
    beginPreview(connect(rotateDialog_, &RotateDialog::settingsChanged, this, &MainWindow::followPreview),
                 [this]() -> std::optional<PreviewRequest> {
                     const std::optional<RotateSettings> current = rotateDialog_->currentSettings();
                     if (!current)
                         return std::nullopt;
                     return RotatePreview(current->angle, current->resize, session_.Background());
                 });
    if (rotateDialog_->showModal() != ModalResult::Ok)
        return;
    const RotateSettings chosen = rotateDialog_->settings();
    const PreviewKey key = RotateKey(chosen.angle, chosen.resize);
    std::optional<Image> previewed = endPreview(&key);
    const RgbColor background = session_.Background();
    const bool rotated = runOperation([chosen, background, &previewed](Image& image) {
        if (previewed) {
            image.ReplaceImage(std::move(*previewed));
            return true;
        }
        return RotateImage(image, chosen.resize, chosen.angle, background) != RotateOutcome::TooLarge;
    });
    if (!rotated) {
        present(prepare(document()));
        session_.MarkChanged();
        messageBox(msg::RotateTooLarge, msg::Error, MessageFlags::Ok | MessageFlags::IconError);
    }
}

// While the dialog is open the picture shows the tone curve of its settings.
void MainWindow::brightnessContrast()
{
    const auto previewEnds = qScopeGuard([this] { endPreview(); });
    beginPreview(connect(brightnessDialog_, &BrightnessDialog::settingsChanged, this, &MainWindow::followPreview),
                 [this] { return std::optional(TonePreview(brightnessDialog_->toneCurve())); });
    if (brightnessDialog_->showModal() != ModalResult::Ok)
        return;
    const PreviewKey key = ToneKey(brightnessDialog_->toneCurve());
    std::optional<Image> previewed = endPreview(&key);
    applyOperation([this, &previewed](Image& image) {
        if (previewed)
            image.ReplaceImage(std::move(*previewed));
        else
            ApplyBrightContrast(image, brightnessDialog_->toneCurve());
    });
}

// Marked as a change even when the image is too small for the blur to
// change anything.
void MainWindow::blur()
{
    applyOperation([](Image& image) { BlurImage(image); });
}

// Whatever the user changed in the kernel dialog stays there, OK or not.
// While it is open the picture shows the filter of its kernel.
void MainWindow::customFilter()
{
    const auto previewEnds = qScopeGuard([this] { endPreview(); });
    beginPreview(connect(filterDialog_, &FilterDialog::settingsChanged, this, &MainWindow::followPreview),
                 [this] { return std::optional(FilterPreview(filterDialog_->kernel())); });
    if (filterDialog_->showModal() != ModalResult::Ok)
        return;
    const PreviewKey key = FilterKey(filterDialog_->kernel());
    std::optional<Image> previewed = endPreview(&key);
    applyOperation([this, &previewed](Image& image) {
        if (previewed)
            image.ReplaceImage(std::move(*previewed));
        else
            ApplyFilter(image, filterDialog_->kernel());
    });
}
