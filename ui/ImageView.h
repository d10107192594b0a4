// The picture of the document as the window shows it.
#pragma once

#include "core/Document.h"
#include "ui/ZoomedPicture.h"

#include <QImage>
#include <QWidget>

// The picture of the image, upright: pixel for pixel the buffer (byte 2
// red, byte 1 green, byte 0 blue; buffer row 0 at the bottom), without
// padding.
QImage presentImage(const Image& image);

// Shows a picture at its zoom (1:1 unless the user zooms) and takes the
// size of the picture as shown. A new picture keeps the zoom. Assistive
// technology reads it as the picture, described by its size ("256 × 256").
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    void setPicture(QImage picture);
    // The picture at 1:1.
    const QImage& picture() const { return zoomed_.picture(); }

    // Zoom steps: the scale is 2 to the power of the step, clamped to
    // ZoomedPicture::MinStep..MaxStep.
    int zoomStep() const { return zoomed_.step(); }
    void setZoomStep(int step);

    // Maps a point of the view to picture coordinates and back.
    QPointF toPicture(QPointF viewPoint) const { return zoomed_.toPicture(viewPoint); }
    QPointF toView(QPointF picturePoint) const { return zoomed_.toShown(picturePoint); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ZoomedPicture zoomed_;
};
