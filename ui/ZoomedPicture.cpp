#include "ui/ZoomedPicture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Ceiling of length / 2^shift, at least 1.
int reduced(int length, int shift)
{
    return std::max(1, (length + (1 << shift) - 1) >> shift);
}

}  // namespace

void ZoomedPicture::setPicture(QImage picture)
{
    picture_ = std::move(picture);
    updateShown();
}

void ZoomedPicture::setStep(int step)
{
    step = std::clamp(step, MinStep, MaxStep);
    if (step == step_)
        return;
    step_ = step;
    updateShown();
}

QSize ZoomedPicture::shownSize(QSize size, int step)
{
    if (size.isEmpty())
        return QSize(0, 0);
    if (step >= 0)
        return size * (1 << step);
    return QSize(reduced(size.width(), -step), reduced(size.height(), -step));
}

QPointF ZoomedPicture::toPicture(QPointF shown) const
{
    const QSize size = shownSize();
    if (size.isEmpty())
        return shown;
    return QPointF(shown.x() * picture_.width() / size.width(), shown.y() * picture_.height() / size.height());
}

QPointF ZoomedPicture::toShown(QPointF picture) const
{
    if (picture_.isNull())
        return picture;
    const QSize size = shownSize();
    return QPointF(picture.x() * size.width() / picture_.width(), picture.y() * size.height() / picture_.height());
}

void ZoomedPicture::updateShown()
{
    // The 32-bit format is the one the raster painter scales and copies
    // fastest; the 1:1 picture is painted as it is.
    if (step_ == 0 || picture_.isNull()) {
        shown_ = QImage();
    } else if (step_ > 0) {
        shown_ = picture_.convertToFormat(QImage::Format_RGB32);
    } else {
        shown_ = picture_.convertToFormat(QImage::Format_RGB32)
                     .scaled(shownSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
}

void ZoomedPicture::paint(QPainter& painter, const QRect& area) const
{
    const QRect visible = area & QRect(QPoint(0, 0), shownSize());
    if (visible.isEmpty())
        return;
    if (step_ <= 0) {
        painter.drawImage(visible.topLeft(), step_ == 0 ? picture_ : shown_, visible);
        return;
    }
    // The picture pixels the area touches, each drawn as a square of
    // 2^step pixels; integer positions keep every square whole.
    const int shift = step_;
    const QRect source(QPoint(visible.left() >> shift, visible.top() >> shift),
                       QPoint(visible.right() >> shift, visible.bottom() >> shift));
    const QRect target(source.topLeft() * (1 << shift), source.size() * (1 << shift));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setClipRect(visible, Qt::IntersectClip);
    painter.drawImage(target, shown_, source);
    painter.restore();
}
