#include "ui/ImageView.h"

#include "ui/Texts.h"

#include <QPaintEvent>
#include <QPainter>

ImageView::ImageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QString::fromUtf8(uitext::PictureName));
    // Moves over the picture reach the scroll area without a button held.
    setMouseTracking(true);
}

void ImageView::setPicture(ShownPicture picture, const Image* source)
{
    const QSize size = picture.size;
    zoomed_.setPicture(std::move(picture), source);
    setAccessibleDescription(QString::fromUtf8(uitext::PictureSize).arg(size.width()).arg(size.height()));
    setFixedSize(zoomed_.shownSize());
    update();
    emit shownChanged();
}

void ImageView::setZoom(ZoomFactor zoom)
{
    zoomed_.setZoom(zoom);
    setFixedSize(zoomed_.shownSize());
    update();
    emit shownChanged();
}

void ImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    zoomed_.paint(painter, event->rect());
}
