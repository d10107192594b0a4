#include "ui/ImageView.h"

#include "ui/Texts.h"

#include <QPaintEvent>
#include <QPainter>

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

void ImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    zoomed_.paint(painter, event->rect());
}
