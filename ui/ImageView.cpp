#include "ui/ImageView.h"

#include "ui/Texts.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <cmath>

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
    const QRect outline = zoomed_.shownRect(*selection_);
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
    const QRect outline = zoomed_.shownRect(*selection_).adjusted(0, 0, -1, -1);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(outline);
    QPen dashes(Qt::black, 1, Qt::CustomDashLine);
    dashes.setDashPattern({4, 4});
    painter.setPen(dashes);
    painter.drawRect(outline);
}
