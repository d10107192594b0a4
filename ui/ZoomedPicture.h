// A picture shown at a zoom from 1/16 to 16 (ops/Zoom.h). Enlarged, every
// picture pixel becomes a block of screen pixels, a sharp square at a whole
// factor; reduced, every shown pixel is the average of the picture pixels
// it covers, made once per picture and zoom straight from the image's
// 24-bit rows, so that a repaint copies pixels only.
#pragma once

#include "core/Document.h"
#include "ops/Zoom.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QtGui/qrgb.h>

#include <optional>

class QPainter;

// What the window shows of an image, made before it is shown (so that
// running out of memory for it leaves the window as it was): the picture
// upright at 1:1, which 1:1 and the enlargements paint from, and the picture
// reduced to its size at one zoom below 1.
struct ShownPicture {
    ShownPicture() = default;
    // A picture at 1:1 only.
    ShownPicture(QImage picture) : size(picture.size()), upright(std::move(picture)) {}

    bool isNull() const { return size.isEmpty(); }

    QSize size;            // of the image
    QImage upright;        // the image upright at 1:1; null where it is not kept
    QImage reduced;        // the image at `zoom`, for a zoom below 1; else null
    ZoomFactor zoom;       // of reduced
};

// The picture of image, upright: pixel for pixel the buffer (byte 2 red,
// byte 1 green, byte 0 blue; buffer row 0 at the bottom), without padding.
// Throws std::bad_alloc.
QImage presentImage(const Image& image);

// What the window shows of image at zoom: the upright picture when zoom is
// 1 or more or keepUpright asks for it, and the reduced picture when zoom is
// below 1. Throws std::bad_alloc.
ShownPicture presentAt(const Image& image, ZoomFactor zoom, bool keepUpright);

class ZoomedPicture {
public:
    // Shows picture at the current zoom. source, when given, is the image it
    // was made of, which stays as it is until the next setPicture(): what
    // picture lacks for another zoom (the upright picture, a reduction) is
    // made from it when needed. Without a source, picture holds the upright
    // picture. A reduction of picture at another zoom is made anew. Throws
    // std::bad_alloc with the picture shown before.
    void setPicture(ShownPicture picture, const Image* source = nullptr);
    // The picture at 1:1 (made from the source if it was not kept).
    const QImage& picture() const;
    // The size of the picture at 1:1.
    QSize size() const { return shown_.size; }

    // Clamped to MinZoom()..MaxZoom(). Throws std::bad_alloc with the zoom as
    // it was.
    void setZoom(ZoomFactor zoom);
    ZoomFactor zoom() const { return zoom_; }

    // The size of the picture as shown (see ShownLength; an empty picture
    // has no size).
    QSize shownSize() const { return shownSize(shown_.size, zoom_); }
    static QSize shownSize(QSize size, ZoomFactor zoom);

    // Maps a point of the shown picture to picture coordinates and back.
    QPointF toPicture(QPointF shown) const;
    QPointF toShown(QPointF picture) const;
    // The picture pixel that shown pixel `shown` stands for (see
    // PictureIndex); nothing outside the shown picture.
    std::optional<QPoint> pixelAt(QPoint shown) const;
    // The shown pixels that stand for the picture pixels of pictureRect,
    // which must lie in the picture (see ShownSpanOf).
    QRect shownRect(const QRect& pictureRect) const;
    // The colour of picture pixel `pixel`, which must lie in the picture.
    QRgb colorAt(QPoint pixel) const;

    // Paints the part area (in shown coordinates) of the shown picture at
    // its place; only the picture pixels under area are read.
    void paint(QPainter& painter, const QRect& area) const;

private:
    // Makes what the zoom needs that the picture lacks.
    void complete(ShownPicture& picture, ZoomFactor zoom) const;
    // The upright picture at hand: the shown one's, else the one made for
    // picture(); null when there is neither.
    const QImage& keptUpright() const { return shown_.upright.isNull() ? upright_ : shown_.upright; }

    ShownPicture shown_;
    const Image* source_ = nullptr;
    ZoomFactor zoom_;
    mutable QImage upright_;   // made from the source when asked for
};
