// The commands of the main window's menus.
#include "ui/MainWindow.h"

#include "core/Messages.h"
#include "ops/Filter.h"
#include "ops/Invert.h"
#include "ops/Mirror.h"
#include "ops/Rotate.h"
#include "ops/Scale.h"
#include "ops/Tone.h"
#include "ui/BrightnessDialog.h"
#include "ui/CommandGuard.h"
#include "ui/CommonDialogs.h"
#include "ui/FilterDialog.h"
#include "ui/NewImageDialog.h"
#include "ui/RotateDialog.h"
#include "ui/ScaleDialog.h"

#include <QCloseEvent>
#include <QFileInfo>

bool MainWindow::maybeSave()
{
    if (!doc_.Modified)
        return true;
    const QString text = uiText(msg::SaveChanges).arg(QString::fromStdString(doc_.FileName));
    switch (messageBox(text, uiText(msg::Warning), MessageFlags::YesNoCancel | MessageFlags::IconQuestion)) {
    case MessageAnswer::Yes:
        // The pending command goes on only when the changes are safe: a
        // cancelled Save as or a file that could not be written keeps the
        // image modified, and the command stops.
        save();
        return !doc_.Modified;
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
    showBlankImage(chosen.size.width, chosen.size.height, chosen.background);
    doc_.BackColor = chosen.background;
}

void MainWindow::open()
{
    if (!maybeSave())
        return;
    // The file last opened is proposed again where the dialog starts in its
    // folder.
    const QString folder = dialogFolder();
    const bool sameFolder = !lastOpened_.isEmpty() && QFileInfo(lastOpened_).absolutePath() == folder;
    const std::optional<QString> chosen =
        chooseOpenFile(bmpFileDialogSettings(sameFolder ? lastOpened_ : QString(), folder), this);
    if (!chosen)
        return;
    lastFolder_ = QFileInfo(*chosen).absolutePath();
    openFile(*chosen);
}

void MainWindow::openFile(const QString& fileName)
{
    lastOpened_ = fileName;
    loadFile(fileName);
}

void MainWindow::save()
{
    if (doc_.Untitled)
        saveAs();
    else
        saveFile(QString::fromStdString(doc_.FileName));
}

void MainWindow::saveAs()
{
    const std::optional<QString> chosen =
        chooseSaveFile(bmpFileDialogSettings(QString::fromStdString(doc_.FileName), dialogFolder()), this);
    if (!chosen)
        return;
    lastFolder_ = QFileInfo(*chosen).absolutePath();
    saveFile(*chosen);
}

void MainWindow::invert()
{
    applyOperation([this] { InvertColors(doc_); });
}

void MainWindow::fill()
{
    // The dialog always proposes the background of the last new image; the
    // fill does not change BackColor.
    const std::optional<TColor> chosen = chooseColor(doc_.BackColor, this);
    if (!chosen)
        return;
    applyOperation([this, colour = *chosen] { doc_.FillImage(colour); });
}

void MainWindow::scale()
{
    scaleDialog_->setCurrentSize({doc_.Width(), doc_.Height()});
    if (scaleDialog_->showModal() != ModalResult::Ok)
        return;
    const ImageSize size = scaleDialog_->imageSize();
    applyOperation([this, size] { ScaleImage(doc_, size.width, size.height); });
}

void MainWindow::mirrorLeftRight()
{
    applyOperation([this] { FlipHorizontal(doc_); });
}

void MainWindow::mirrorTopBottom()
{
    applyOperation([this] { FlipVertical(doc_); });
}

// A refused rotation leaves the image as it was and keeps no undo step; it
// is presented again and marked changed all the same, then its message
// shows.
void MainWindow::rotate()
{
    if (rotateDialog_->showModal() != ModalResult::Ok)
        return;
    const RotateSettings chosen = rotateDialog_->settings();
    const bool rotated = runOperation(
        [this, chosen] { return RotateImage(doc_, chosen.resize, chosen.angle) != RotateOutcome::TooLarge; });
    if (!rotated)
        messageBox(msg::RotateTooLarge, msg::Error, MessageFlags::Ok | MessageFlags::IconError);
}

void MainWindow::brightnessContrast()
{
    if (brightnessDialog_->showModal() != ModalResult::Ok)
        return;
    applyOperation([this] { ApplyBrightContrast(doc_, brightnessDialog_->toneCurve()); });
}

// Marked as a change even when the image is too small for the blur to
// change anything.
void MainWindow::blur()
{
    applyOperation([this] { BlurImage(doc_); });
}

// Whatever the user changed in the kernel dialog stays there, OK or not.
void MainWindow::customFilter()
{
    if (filterDialog_->showModal() != ModalResult::Ok)
        return;
    applyOperation([this] { ApplyFilter(doc_, filterDialog_->kernel()); });
}
