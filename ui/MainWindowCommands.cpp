// The commands of the main window's menus, undo and redo, and the runner
// that takes each as one step of the editing session.
#include "ui/MainWindow.h"

#include "core/Messages.h"
#include "ops/filter/Filter.h"
#include "ops/Invert.h"
#include "ops/Mirror.h"
#include "ops/ResultImage.h"
#include "ops/Scale.h"
#include "ui/BrightnessDialog.h"
#include "ui/BusyCursor.h"
#include "ui/CommandGuard.h"
#include "ui/CommonDialogs.h"
#include "ui/FileNames.h"
#include "ui/FilterDialog.h"
#include "ui/ImageArea.h"
#include "ui/LivePreview.h"
#include "ui/NewImageDialog.h"
#include "ui/RotateDialog.h"
#include "ui/ScaleDialog.h"
#include "ui/Texts.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QScopeGuard>

bool MainWindow::takeStep(const std::function<bool(const EditSession::Prepare&)>& step, SelectionAfter selection)
{
    BusyCursor busy;
    Presentation next;
    if (!step(preparing(next)))
        return false;
    present(std::move(next), selection);
    sessionChanged();
    return true;
}

void MainWindow::applyOperation(const std::function<void(Image&)>& operation)
{
    takeStep([this, &operation](const EditSession::Prepare& prepare) {
        return session_.Apply(
            [&operation](Image& image) {
                operation(image);
                return true;
            },
            prepare);
    });
}

bool MainWindow::replaceImage(const EditSession::Transform& transform, SelectionAfter selection)
{
    return takeStep(
        [this, &transform](const EditSession::Prepare& prepare) { return session_.Replace(transform, prepare); },
        selection);
}

void MainWindow::undo()
{
    stepHistory(&EditSession::Undo);
}

void MainWindow::redo()
{
    stepHistory(&EditSession::Redo);
}

void MainWindow::stepHistory(bool (EditSession::*step)(const EditSession::Prepare&))
{
    takeStep([this, step](const EditSession::Prepare& prepare) { return (session_.*step)(prepare); },
             SelectionAfter::Removed);
}

bool MainWindow::maybeSave()
{
    if (!isModified())
        return true;
    const QString text = uiText(msg::SaveChanges).arg(displayFileName(document().FileName));
    switch (messageBox(text, uiText(msg::Warning), MessageKind::Question)) {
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
    createImage(newImageDialog_->settings());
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
        messageBox(msg::CannotOpen, msg::Error, MessageKind::Error);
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
        messageBox(msg::CannotWrite, msg::Error, MessageKind::Error);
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
    const PixelSize size = scaleDialog_->imageSize();
    replaceImage([size](const Image& current) { return std::optional(ScaledImage(current, size)); });
}

void MainWindow::mirrorLeftRight()
{
    applyOperation([](Image& image) { FlipHorizontal(image); });
}

void MainWindow::mirrorTopBottom()
{
    applyOperation([](Image& image) { FlipVertical(image); });
}

template <class Dialog>
void MainWindow::runPreviewed(Dialog& dialog)
{
    // While the dialog is open, the picture behind it can be scrolled and
    // zoomed, also with the zoom keys pressed in the dialog.
    dialog.keepOpenWhileShown(area_, zoomActions_);
    // The dialog's command acts on the whole picture, and its preview may
    // have another size than the picture the selection was made on: the
    // selection waits, undrawn and not to be dragged anew, until the dialog
    // ends.
    area_->setSelectionHidden(true);
    const auto previewEnds = qScopeGuard([this, &dialog] {
        dialog.keepOpenWhileShown(nullptr);
        preview_->end();
        area_->setSelectionHidden(false);
    });
    preview_->begin(dialog);
    if (dialog.showModal() != ModalResult::Ok)
        return;
    const auto chosen = dialog.settings();
    std::optional<Image> previewed = preview_->end(chosen);
    const char* refusal = nullptr;
    const bool made = replaceImage([&chosen, &previewed, &refusal](const Image& current) -> std::optional<Image> {
        if (previewed)
            return std::move(previewed);
        Checked<Image> result = ResultOf(current, chosen);
        if (!result.Ok()) {
            refusal = result.Refusal();
            return std::nullopt;
        }
        return std::move(result).Value();
    });
    if (!made) {
        present(prepare(document()), SelectionAfter::KeptAtSameSize);
        session_.MarkChanged();
        sessionChanged();
        messageBox(refusal, msg::Error, MessageKind::Error);
    }
}

// A rotation too large for the image limit is refused.
void MainWindow::rotate()
{
    rotateDialog_->setBackground(session_.Background());
    runPreviewed(*rotateDialog_);
}

void MainWindow::brightnessContrast()
{
    runPreviewed(*brightnessDialog_);
}

// Marked as a change even when the image is too small for the blur to
// change anything.
void MainWindow::blur()
{
    applyOperation([](Image& image) { BlurImage(image); });
}

// Whatever the user changed in the kernel dialog stays there, OK or not.
void MainWindow::customFilter()
{
    runPreviewed(*filterDialog_);
}
