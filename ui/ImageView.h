// The picture of the document as the window shows it.
#pragma once

#include "ui/ZoomedPicture.h"

#include <QRect>
#include <QWidget>

#include <optional>

// Shows a picture at its zoom (1:1 unless the user zooms) and takes the
// size of the picture as shown. A new picture keeps the zoom. Assistive
// technology reads it as the picture, described by its size ("256 × 256").
//
// Over the picture it draws the outline of the selection, a rectangle of
// whole picture pixels, as a dashed black and white line on the shown
// pixels that stand for the selection's edge pixels: visible on any
// colours, at any zoom, and never part of the picture.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    // See ZoomedPicture::setPicture(). Throws std::bad_alloc with the
    // picture shown before.
    void setPicture(ShownPicture picture, const Image* source = nullptr);
    // The picture at 1:1, and its size.
    const QImage& picture() const { return zoomed_.picture(); }
    QSize pictureSize() const { return zoomed_.size(); }

    // Clamped to MinZoom()..MaxZoom(). Throws std::bad_alloc with the zoom
    // as it was.
    ZoomFactor zoom() const { return zoomed_.zoom(); }
    void setZoom(ZoomFactor zoom);

    // Maps a point of the view to picture coordinates and back.
    QPointF toPicture(QPointF viewPoint) const { return zoomed_.toPicture(viewPoint); }
    QPointF toView(QPointF picturePoint) const { return zoomed_.toShown(picturePoint); }
    // The picture pixel shown at the view's pixel p, and its colour.
    std::optional<QPoint> pixelAt(QPoint p) const { return zoomed_.pixelAt(p); }
    QRgb colorAt(QPoint pixel) const { return zoomed_.colorAt(pixel); }

    // The corner between picture pixels nearest to viewPoint: x from 0 (the
    // left edge) to the picture's width, y from 0 (the top edge) to its
    // height; a point beside the picture gives the nearest corner on its
    // edge.
    QPoint cornerAt(QPointF viewPoint) const;

    // The selection in picture pixels; nothing when there is none. The
    // picture does not change with it; a new picture or zoom keeps it,
    // whoever shows a picture of another size sets it anew.
    const std::optional<QRect>& selection() const { return selection_; }
    // Only the part inside the picture is kept; an empty rectangle stands
    // for none.
    void setSelection(std::optional<QRect> selection);
    // While hidden, the selection stays but its outline is not drawn.
    void setSelectionHidden(bool hidden);
    bool selectionHidden() const { return selectionHidden_; }

signals:
    // Another picture or zoom is shown.
    void shownChanged();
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
