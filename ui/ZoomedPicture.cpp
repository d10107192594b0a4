/*
 * Builds the images the window paints from a 24-bit Image and keeps them matched to the zoom.
 * presentImage copies the image upright into a BGR888 QImage, and reduced averages it down into an
 * RGB32 QImage. presentAt makes what a zoom needs in advance; ZoomedPicture::complete fills in the
 * rest from the kept upright picture or from source_. Each change to shown_ or zoom_ is built on a
 * copy first, so a std::bad_alloc leaves the shown picture and zoom as they were. Above 1:1, each
 * repaint enlarges only the visible part.
 */
#include "ui/ZoomedPicture.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr ZoomFactor OneToOne(1, 1);

// The rows of an upright picture.
PixelRows rowsOf(const QImage& upright)
{
    // The rows point into upright's own pixels, so upright must outlive the PixelRows and stay
    // unchanged while they are read.
    return {upright.constBits(), upright.bytesPerLine(), upright.width(), upright.height()};
}

QImage newPicture(QSize size, QImage::Format format)
{
    QImage picture(size, format);
    // QImage gives a null image when it cannot allocate its pixels; this turns that into the
    // exception callers expect.
    if (picture.isNull())
        throw std::bad_alloc();
    return picture;
}

uint32_t* pixelsOf(QImage& picture)
{
    return reinterpret_cast<uint32_t*>(picture.bits());
}

// The picture of rows reduced to its size at zoom.
QImage reduced(const PixelRows& rows, ZoomFactor zoom)
{
    // Row stride is passed in 32-bit pixels, the unit the RGB32 words are addressed in.
    QImage picture = newPicture(ZoomedPicture::shownSize(QSize(rows.Width, rows.Height), zoom), QImage::Format_RGB32);
    ReducePicture(rows, picture.width(), picture.height(), pixelsOf(picture), picture.bytesPerLine() / 4);
    return picture;
}

}  // namespace

QImage presentImage(const Image& image)
{
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    if (!image.Bits || width <= 0 || height <= 0)
        return QImage();
    // A BGR888 row holds the buffer's bytes in the buffer's order, so each
    // row is one copy; only the order of the rows turns. Its rows are padded
    // to four bytes as the image's are, so the picture takes a pixel buffer
    // of the image's size: memory the editor keeps touched and ready for it
    // (core/PixelBuffer.h), not fresh memory at every command.
    const int32_t stride = image.Stride();
    auto holder = std::make_unique<PixelBuffer>(AllocatePixels(static_cast<size_t>(image.ImageSize)));
    if (!*holder)
        throw std::bad_alloc();
    // The cleanup function receives holder.get() and deletes the PixelBuffer when the last QImage
    // sharing the buffer goes.
    QImage picture(holder->get(), width, height, stride, QImage::Format_BGR888,
                   [](void* buffer) { delete static_cast<PixelBuffer*>(buffer); }, holder.get());
    // Here holder still owns the buffer, so throwing frees it.
    if (picture.isNull())
        throw std::bad_alloc();
    holder.release();   // the picture owns it now
    const PixelRows rows = UprightRows(image);
    // Only the pixel bytes are copied: width 5 copies 15 bytes of a 16-byte stride.
    const size_t rowBytes = static_cast<size_t>(3 * width);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), rows.Row(y), rowBytes);
    return picture;
}

ShownPicture presentAt(const Image& image, ZoomFactor zoom, bool keepUpright)
{
    ShownPicture shown;
    if (!image.Bits || image.Width() <= 0 || image.Height() <= 0)
        return shown;
    shown.size = QSize(image.Width(), image.Height());
    // Below 1:1 the upright copy is made only on request, since the reduction is read straight
    // from the image's rows.
    if (keepUpright || zoom >= OneToOne)
        shown.upright = presentImage(image);
    if (zoom < OneToOne) {
        shown.reduced = reduced(UprightRows(image), zoom);
        shown.zoom = zoom;
    }
    return shown;
}

void ZoomedPicture::complete(ShownPicture& picture, ZoomFactor zoom) const
{
    if (picture.isNull())
        return;
    // At 1:1 and above, paint reads only the upright picture, so a reduction is dropped.
    if (zoom >= OneToOne) {
        if (picture.upright.isNull())
            picture.upright = presentImage(*source_);
        picture.reduced = QImage();
    } else if (picture.reduced.isNull() || picture.zoom != zoom) {
        // A kept upright picture is read in preference to source_; with neither present, source_
        // must be set.
        picture.reduced = reduced(picture.upright.isNull() ? UprightRows(*source_) : rowsOf(picture.upright), zoom);
        picture.zoom = zoom;
    }
}

void ZoomedPicture::setPicture(ShownPicture picture, const Image* source)
{
    // The new source must be in place for complete(); after the swap, source holds the old one for
    // the rollback.
    std::swap(source_, source);
    try {
        complete(picture, zoom_);
    } catch (...) {
        source_ = source;
        throw;
    }
    shown_ = std::move(picture);
    // A cached upright_ was made from the previous source, so it no longer matches.
    upright_ = QImage();
}

const QImage& ZoomedPicture::picture() const
{
    // An empty picture gives its null upright picture.
    if (!shown_.upright.isNull() || shown_.isNull())
        return shown_.upright;
    // Made once and cached in the mutable upright_ until the next setPicture.
    if (upright_.isNull())
        upright_ = presentImage(*source_);
    return upright_;
}

void ZoomedPicture::setZoom(ZoomFactor zoom)
{
    zoom = std::clamp(zoom, MinZoom(), MaxZoom());
    if (zoom == zoom_)
        return;
    // Completing a copy, with the cached upright brought in, keeps shown_ unchanged if a reduction
    // throws; with neither an upright picture nor a source, only the zoom changes.
    if (!keptUpright().isNull() || source_) {
        ShownPicture next = shown_;
        next.upright = keptUpright();
        complete(next, zoom);
        shown_ = std::move(next);
    }
    // Set only after the pictures are ready, so a throw leaves the old zoom.
    zoom_ = zoom;
}

QSize ZoomedPicture::shownSize(QSize size, ZoomFactor zoom)
{
    if (size.isEmpty())
        return QSize(0, 0);
    return QSize(ShownLength(size.width(), zoom), ShownLength(size.height(), zoom));
}

QPointF ZoomedPicture::toPicture(QPointF shown) const
{
    const QSize size = shownSize();
    if (size.isEmpty())
        return shown;
    // Scales by the shown-to-picture ratio: a 100-pixel-wide picture shown 200 wide maps shown x
    // 50 to 25.
    return QPointF(shown.x() * shown_.size.width() / size.width(), shown.y() * shown_.size.height() / size.height());
}

QPointF ZoomedPicture::toShown(QPointF picture) const
{
    if (shown_.isNull())
        return picture;
    const QSize size = shownSize();
    return QPointF(picture.x() * size.width() / shown_.size.width(), picture.y() * size.height() / shown_.size.height());
}

std::optional<QPoint> ZoomedPicture::pixelAt(QPoint shown) const
{
    const QSize size = shownSize();
    if (!QRect(QPoint(0, 0), size).contains(shown))
        return std::nullopt;
    return QPoint(PictureIndex(shown.x(), shown_.size.width(), size.width()),
                  PictureIndex(shown.y(), shown_.size.height(), size.height()));
}

QRect ZoomedPicture::shownRect(const QRect& pictureRect) const
{
    const QSize size = shownSize();
    const ShownSpan columns = ShownSpanOf(pictureRect.x(), pictureRect.width(), shown_.size.width(), size.width());
    const ShownSpan rows = ShownSpanOf(pictureRect.y(), pictureRect.height(), shown_.size.height(), size.height());
    return QRect(columns.Begin, rows.Begin, columns.End - columns.Begin, rows.End - rows.Begin);
}

QRgb ZoomedPicture::colorAt(QPoint pixel) const
{
    const QImage& upright = keptUpright();
    // Rows hold blue, green, red in that byte order, so qRgb takes them reversed.
    const uint8_t* p = upright.isNull() ? UprightRows(*source_).Row(pixel.y()) + 3 * pixel.x()
                                        : upright.constScanLine(pixel.y()) + 3 * pixel.x();
    return qRgb(p[2], p[1], p[0]);
}

void ZoomedPicture::paint(QPainter& painter, const QRect& area) const
{
    const QSize size = shownSize();
    const QRect visible = area & QRect(QPoint(0, 0), size);
    if (visible.isEmpty())
        return;
    // The reduction and the 1:1 picture already match the shown size, so painting copies the
    // visible rectangle as it stands.
    if (zoom_ < OneToOne) {
        painter.drawImage(visible.topLeft(), shown_.reduced, visible);
    } else if (zoom_ == OneToOne) {
        painter.drawImage(visible.topLeft(), shown_.upright, visible);
    } else {
        // The visible part only, each screen pixel the picture pixel under
        // its centre.
        // Without memory for it the part stays as it was painted before.
        QImage part(visible.size(), QImage::Format_RGB32);
        if (part.isNull())
            return;
        try {
            EnlargePart(rowsOf(shown_.upright), size.width(), size.height(), visible.left(), visible.top(),
                        visible.width(), visible.height(), pixelsOf(part), part.bytesPerLine() / 4);
        } catch (const std::bad_alloc&) {
            return;
        }
        painter.drawImage(visible.topLeft(), part);
    }
}
