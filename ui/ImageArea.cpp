#include "ui/ImageArea.h"

#include "ui/BusyCursor.h"
#include "ui/ImageView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A wheel notch, in the eighths of a degree that wheel events count.
constexpr int WheelNotch = 120;

}  // namespace

ImageArea::ImageArea(QWidget* parent) : QScrollArea(parent)
{
    setBackgroundRole(QPalette::Dark);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_ = new ImageView;
    view_->setObjectName(QStringLiteral("imageView"));
    setWidget(view_);
    // The keyboard focus of the area rests on the picture, so that assistive
    // technology reads the picture's name and size; the keys the picture
    // leaves alone scroll the area as before.
    setFocusProxy(view_);
    connect(view_, &ImageView::selectionChanged, this, &ImageArea::selectionChanged);
}

int ImageArea::zoomStep() const
{
    return view_->zoomStep();
}

double ImageArea::zoomPercent() const
{
    return 100.0 * std::ldexp(1.0, zoomStep());
}

bool ImageArea::canZoomIn() const
{
    return zoomStep() < ZoomedPicture::MaxStep;
}

bool ImageArea::canZoomOut() const
{
    return zoomStep() > ZoomedPicture::MinStep;
}

int ImageArea::fitStep() const
{
    // The viewport without scroll bars: a picture that fits it needs none.
    const QSize area = maximumViewportSize();
    const QSize picture = view_->picture().size();
    for (int step = ZoomedPicture::MaxStep; step > ZoomedPicture::MinStep; --step) {
        const QSize shown = ZoomedPicture::shownSize(picture, step);
        if (shown.width() <= area.width() && shown.height() <= area.height())
            return step;
    }
    return ZoomedPicture::MinStep;
}

void ImageArea::zoomBy(int steps, QPoint anchor)
{
    const int from = zoomStep();
    const int to = std::clamp(from + steps, int(ZoomedPicture::MinStep), int(ZoomedPicture::MaxStep));
    if (to == from)
        return;
    const QPointF picturePoint = view_->toPicture(view_->mapFrom(viewport(), anchor));
    {
        BusyCursor busy;
        view_->setZoomStep(to);
    }
    // The view is scrolled so that the picture point lies under the anchor
    // again, as far as the scroll bars reach.
    const QPointF viewPoint = view_->toView(picturePoint);
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(viewPoint.x() - anchor.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(viewPoint.y() - anchor.y())));
    emit zoomChanged(to);
}

void ImageArea::zoomIn()
{
    zoomBy(1, viewport()->rect().center());
}

void ImageArea::zoomOut()
{
    zoomBy(-1, viewport()->rect().center());
}

void ImageArea::zoomToActualSize()
{
    zoomBy(-zoomStep(), viewport()->rect().center());
}

void ImageArea::zoomToFit()
{
    zoomBy(fitStep() - zoomStep(), viewport()->rect().center());
    // Where even the smallest step does not fit, the picture shows from its
    // start.
    scrollToStart();
}

void ImageArea::scrollToStart()
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void ImageArea::scrollToEnd()
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QPoint ImageArea::middle() const
{
    const QRect picture(view_->mapTo(viewport(), QPoint(0, 0)), view_->size());
    const QRect visible = picture & viewport()->rect();
    return visible.isEmpty() ? viewport()->rect().center() : visible.center();
}

void ImageArea::requestContextMenu()
{
    emit contextMenuRequested(viewport()->mapToGlobal(middle()));
}

void ImageArea::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse)
        emit contextMenuRequested(event->globalPos());
    else
        requestContextMenu();
}

void ImageArea::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    // A touchpad reports a notch in many small parts.
    wheelDelta_ += event->angleDelta().y();
    const int steps = wheelDelta_ / WheelNotch;
    wheelDelta_ -= steps * WheelNotch;
    if (steps != 0)
        zoomBy(steps, event->position().toPoint());
}

const std::optional<QRect>& ImageArea::selection() const
{
    return view_->selection();
}

void ImageArea::setSelection(std::optional<QRect> selection)
{
    selectionStart_.reset();
    view_->setSelection(selection);
}

void ImageArea::selectAll()
{
    setSelection(QRect(QPoint(0, 0), view_->pictureSize()));
}

void ImageArea::removeSelection()
{
    setSelection(std::nullopt);
}

void ImageArea::setSelectionHidden(bool hidden)
{
    if (hidden)
        selectionStart_.reset();
    view_->setSelectionHidden(hidden);
}

QPoint ImageArea::cornerAt(QPoint p) const
{
    return view_->cornerAt(view_->mapFrom(viewport(), p));
}

void ImageArea::selectTo(QPoint p)
{
    // The two corners span the rectangle whichever way the mouse went; an
    // empty one removes the selection.
    const QPoint start = *selectionStart_;
    const QPoint end = cornerAt(p);
    view_->setSelection(QRect(std::min(start.x(), end.x()), std::min(start.y(), end.y()),
                              std::abs(end.x() - start.x()), std::abs(end.y() - start.y())));
}

void ImageArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || view_->selectionHidden() || view_->pictureSize().isEmpty()) {
        QScrollArea::mousePressEvent(event);
        return;
    }
    event->accept();
    selectionStart_ = cornerAt(event->position().toPoint());
    selectTo(event->position().toPoint());
}

void ImageArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!selectionStart_) {
        QScrollArea::mouseMoveEvent(event);
        return;
    }
    event->accept();
    // A release the area never saw (the grab lost to another window) ends
    // the drag at the last place it reached.
    if (!(event->buttons() & Qt::LeftButton)) {
        selectionStart_.reset();
        return;
    }
    selectTo(event->position().toPoint());
}

void ImageArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !selectionStart_) {
        QScrollArea::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    selectTo(event->position().toPoint());
    selectionStart_.reset();
}
