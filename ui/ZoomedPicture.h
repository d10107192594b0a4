// A picture shown at a zoom level: powers of two from 1/16 to 16. Enlarged,
// every picture pixel becomes a sharp square; reduced, the picture is
// averaged down once per zoom level and picture, so that a repaint copies
// pixels only.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>

class QPainter;

class ZoomedPicture {
public:
    // Zoom steps: the scale is 2 to the power of the step.
    static constexpr int MinStep = -4;
    static constexpr int MaxStep = 4;

    // The picture at 1:1.
    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }

    // Clamped to MinStep..MaxStep.
    void setStep(int step);
    int step() const { return step_; }

    // The size of the picture as shown: each side scaled, rounded up, never
    // below one pixel (an empty picture has no size).
    QSize shownSize() const { return shownSize(picture_.size(), step_); }
    // The same for a picture of size at step.
    static QSize shownSize(QSize size, int step);

    // Maps a point of the shown picture to picture coordinates and back.
    QPointF toPicture(QPointF shown) const;
    QPointF toShown(QPointF picture) const;

    // Paints the part area (in shown coordinates) of the shown picture at
    // its place; only the picture pixels under area are read.
    void paint(QPainter& painter, const QRect& area) const;

private:
    void updateShown();

    QImage picture_;
    // What a repaint copies from when the step is not 0: the picture in the
    // painting format for an enlargement, reduced to shownSize() otherwise.
    QImage shown_;
    int step_ = 0;
};
