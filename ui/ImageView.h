// The picture of the document as the window shows it.
#pragma once

#include "ui/ZoomedPicture.h"

#include <QWidget>

#include <optional>

// Shows a picture at its zoom (1:1 unless the user zooms) and takes the
// size of the picture as shown. A new picture keeps the zoom. Assistive
// technology reads it as the picture, described by its size ("256 × 256").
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

signals:
    // Another picture or zoom is shown.
    void shownChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ZoomedPicture zoomed_;
};
