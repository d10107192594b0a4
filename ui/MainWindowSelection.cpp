// The selection in the main window: selecting the whole picture or nothing,
// the crop to the selection, and the panel that shows it.
#include "ui/MainWindow.h"

#include "ops/Crop.h"
#include "ui/ImageArea.h"
#include "ui/Texts.h"

#include <QLabel>

void MainWindow::selectAll()
{
    area_->selectAll();
}

void MainWindow::removeSelection()
{
    area_->removeSelection();
}

// Empty when nothing is selected: copy then takes the whole picture and crop does nothing.
std::optional<CropSettings> MainWindow::selectedPart() const
{
    const std::optional<QRect>& selection = area_->selection();
    if (!selection)
        return std::nullopt;
    // The area's rectangle is handed over field by field, in picture pixels as the area keeps it.
    return CropSettings{selection->x(), selection->y(), selection->width(), selection->height()};
}

// One undoable step through replaceImage; the selection is removed afterwards, since the cropped
// picture has the selection's size.
void MainWindow::cropToSelection()
{
    const std::optional<CropSettings> part = selectedPart();
    if (!part)
        return;
    replaceImage([&part](const Image& current) { return std::optional(CroppedImage(current, *part)); },
                 SelectionAfter::Removed);
}

// With no selection the panel is hidden and emptied. Otherwise x, y, width and height fill the
// text's four placeholders in that order.
void MainWindow::showSelection()
{
    const std::optional<QRect>& selection = area_->selection();
    if (!selection) {
        selectionLabel_->hide();
        selectionLabel_->clear();
        return;
    }
    selectionLabel_->setText(uiText(uitext::SelectionStatus)
                                 .arg(selection->x())
                                 .arg(selection->y())
                                 .arg(selection->width())
                                 .arg(selection->height()));
    selectionLabel_->show();
}
