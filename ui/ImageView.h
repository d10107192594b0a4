// The picture of the document as the window shows it.
#pragma once

#include "core/Document.h"
#include "ui/ZoomedPicture.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <optional>

// The picture of the image, upright: pixel for pixel the buffer (byte 2
// red, byte 1 green, byte 0 blue; buffer row 0 at the bottom), without
// padding.
QImage presentImage(const Image& image);

// Shows a picture at its zoom (1:1 unless the user zooms) and takes the
// size of the picture as shown. A new picture keeps the zoom. Assistive
// technology reads it as the picture, described by its size ("256 × 256").
//
// Over the picture it draws the outline of the selection, a rectangle of
// whole picture pixels, as a dashed black and white line on the outermost
// shown pixels of the rectangle: visible on any colours, and never part of
// the picture.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    void setPicture(QImage picture);
    // The picture at 1:1, and its size.
    const QImage& picture() const { return zoomed_.picture(); }
    QSize pictureSize() const { return zoomed_.picture().size(); }

    // Zoom steps: the scale is 2 to the power of the step, clamped to
    // ZoomedPicture::MinStep..MaxStep.
    int zoomStep() const { return zoomed_.step(); }
    void setZoomStep(int step);

    // Maps a point of the view to picture coordinates and back.
    QPointF toPicture(QPointF viewPoint) const { return zoomed_.toPicture(viewPoint); }
    QPointF toView(QPointF picturePoint) const { return zoomed_.toShown(picturePoint); }

    // The corner between picture pixels nearest to viewPoint: x from 0 (the
    // left edge) to the picture's width, y from 0 (the top edge) to its
    // height; a point beside the picture gives the nearest corner on its
    // edge.
    QPoint cornerAt(QPointF viewPoint) const;
    // The view pixels that show the picture pixels of pictureRect: from the
    // shown position of its top left corner to that of its bottom right,
    // at least one pixel each way.
    QRect shownRect(const QRect& pictureRect) const;

    // The selection in picture pixels; nothing when there is none. The
    // picture does not change with it; a new picture keeps it, whoever
    // shows a picture of another size sets it anew.
    const std::optional<QRect>& selection() const { return selection_; }
    // Only the part inside the picture is kept; an empty rectangle stands
    // for none.
    void setSelection(std::optional<QRect> selection);
    // While hidden, the selection stays but its outline is not drawn.
    void setSelectionHidden(bool hidden);
    bool selectionHidden() const { return selectionHidden_; }

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The view pixels the outline of the selection covers.
    QRegion outlineRegion() const;

    ZoomedPicture zoomed_;
    std::optional<QRect> selection_;
    bool selectionHidden_ = false;
};
