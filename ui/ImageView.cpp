#include "ui/ImageView.h"

#include "ui/Texts.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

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
    QImage picture(holder->get(), width, height, stride, QImage::Format_BGR888,
                   [](void* buffer) { delete static_cast<PixelBuffer*>(buffer); }, holder.get());
    if (picture.isNull())
        throw std::bad_alloc();
    holder.release();   // the picture owns it now
    const size_t rowBytes = static_cast<size_t>(3 * width);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(height - 1 - y), image.Bits.get() + static_cast<size_t>(y) * stride, rowBytes);
    return picture;
}

ImageView::ImageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QString::fromUtf8(uitext::PictureName));
}

void ImageView::setPicture(QImage picture)
{
    setAccessibleDescription(QString::fromUtf8(uitext::PictureSize).arg(picture.width()).arg(picture.height()));
    zoomed_.setPicture(std::move(picture));
    setFixedSize(zoomed_.shownSize());
    update();
}

void ImageView::setZoomStep(int step)
{
    zoomed_.setStep(step);
    setFixedSize(zoomed_.shownSize());
    update();
}

QPoint ImageView::cornerAt(QPointF viewPoint) const
{
    const QPointF point = toPicture(viewPoint);
    const QSize size = pictureSize();
    // Half way between two corners goes to the right (lower) one.
    const auto nearest = [](double coordinate, int last) {
        return static_cast<int>(std::clamp(std::floor(coordinate + 0.5), 0.0, double(last)));
    };
    return QPoint(nearest(point.x(), size.width()), nearest(point.y(), size.height()));
}

QRect ImageView::shownRect(const QRect& pictureRect) const
{
    const auto shown = [this](QPoint corner) { return toView(QPointF(corner)); };
    const QPointF topLeft = shown(pictureRect.topLeft());
    const QPointF bottomRight = shown(pictureRect.topLeft() + QPoint(pictureRect.width(), pictureRect.height()));
    const int left = static_cast<int>(std::lround(topLeft.x()));
    const int top = static_cast<int>(std::lround(topLeft.y()));
    const int right = std::max(left + 1, static_cast<int>(std::lround(bottomRight.x())));
    const int bottom = std::max(top + 1, static_cast<int>(std::lround(bottomRight.y())));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void ImageView::setSelection(std::optional<QRect> selection)
{
    if (selection)
        *selection &= QRect(QPoint(0, 0), pictureSize());
    if (selection && selection->isEmpty())
        selection.reset();
    if (selection == selection_)
        return;
    update(outlineRegion());
    selection_ = selection;
    update(outlineRegion());
    emit selectionChanged();
}

void ImageView::setSelectionHidden(bool hidden)
{
    if (hidden == selectionHidden_)
        return;
    selectionHidden_ = hidden;
    update(outlineRegion());
}

QRegion ImageView::outlineRegion() const
{
    if (!selection_)
        return QRegion();
    const QRect outline = shownRect(*selection_);
    return QRegion(outline).subtracted(QRegion(outline.adjusted(1, 1, -1, -1)));
}

void ImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Part by part: a selection that changes asks for its old and new
    // outlines only, not for all the picture between them.
    for (const QRect& part : event->region())
        zoomed_.paint(painter, part);
    if (!selection_ || selectionHidden_)
        return;
    // Black dashes on a white line: one of the two stands out from any
    // colour. A stroked rectangle covers its size plus the pen's width.
    const QRect outline = shownRect(*selection_).adjusted(0, 0, -1, -1);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(outline);
    QPen dashes(Qt::black, 1, Qt::CustomDashLine);
    dashes.setDashPattern({4, 4});
    painter.setPen(dashes);
    painter.drawRect(outline);
}
