// The live preview of the brightness, filter and rotate dialogs.
#include "ui/MainWindow.h"

#include "ui/ImageArea.h"
#include "ui/ImageView.h"
#include "ui/Texts.h"

#include <QLabel>
#include <QScrollBar>
#include <QTimer>

void MainWindow::beginPreview(QMetaObject::Connection follow,
                              std::function<std::optional<PreviewRequest>()> settings)
{
    endPreview();
    previewFollow_ = follow;
    previewSettings_ = std::move(settings);
    previewScroll_ = QPoint(area_->horizontalScrollBar()->value(), area_->verticalScrollBar()->value());
    preview_->start(document());
    // The first picture is asked for once the dialog is up, with the
    // settings it shows: a dialog sets some of them before its showing.
    QTimer::singleShot(0, preview_, [this] { followPreview(); });
}

void MainWindow::followPreview()
{
    if (preview_->isActive())
        preview_->request(previewSettings_());
}

void MainWindow::showPreview(const QImage& picture)
{
    if (!preview_->isActive())
        return;
    if (picture.isNull()) {
        if (!previewShown_)
            return;
        QImage own;
        try {
            own = presentImage(document());
        } catch (const std::bad_alloc&) {
            return;   // the preview's picture stays until the dialog ends
        }
        view_->setPicture(std::move(own));
        previewShown_ = false;
        statusLabel_->setText(sizeText(document().Width(), document().Height()));
    } else {
        view_->setPicture(picture);
        previewShown_ = true;
        statusLabel_->setText(sizeText(picture.width(), picture.height()));
    }
    restorePreviewScroll();
}

std::optional<Image> MainWindow::endPreview(const PreviewKey* accepted) noexcept
{
    if (!preview_->isActive())
        return std::nullopt;
    QObject::disconnect(previewFollow_);
    preview_->stop();
    // An empty key matches no result: the kept one is dropped.
    std::optional<Image> result = preview_->takeResult(accepted ? *accepted : PreviewKey());
    previewSettings_ = nullptr;
    if (previewShown_) {
        // The preview's picture goes first, to make room for the document's.
        view_->setPicture(QImage());
        previewShown_ = false;
        try {
            view_->setPicture(presentImage(document()));
        } catch (const std::bad_alloc&) {
            // The view stays empty until the next command presents the
            // document; the document itself is as it was.
        }
        statusLabel_->setText(sizeText(document().Width(), document().Height()));
        restorePreviewScroll();
    }
    return result;
}

void MainWindow::restorePreviewScroll()
{
    area_->horizontalScrollBar()->setValue(previewScroll_.x());
    area_->verticalScrollBar()->setValue(previewScroll_.y());
}
