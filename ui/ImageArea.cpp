#include "ui/ImageArea.h"

#include "ui/BusyCursor.h"
#include "ui/CommandGuard.h"
#include "ui/ImageView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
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
    // Qt gives the focus to a widget with a proxy only where the proxy
    // takes it too: the picture takes it as the area does (a click, Tab,
    // the window becoming active), or Space, which holds a pan, would reach
    // the area only after a call to setFocus().
    view_->setFocusPolicy(focusPolicy());
    viewport()->setMouseTracking(true);
    connect(view_, &ImageView::shownChanged, this, &ImageArea::updatePointedPixel);
    connect(view_, &ImageView::selectionChanged, this, &ImageArea::selectionChanged);
}

ZoomFactor ImageArea::zoom() const
{
    return view_->zoom();
}

bool ImageArea::canZoomIn() const
{
    return zoom() < MaxZoom();
}

bool ImageArea::canZoomOut() const
{
    return zoom() > MinZoom();
}

ZoomFactor ImageArea::fitZoom() const
{
    // The viewport without scroll bars: a picture that fits it needs none.
    const QSize area = maximumViewportSize();
    const QSize picture = view_->pictureSize();
    return FitZoom({picture.width(), picture.height()}, {area.width(), area.height()});
}

void ImageArea::setZoom(ZoomFactor to, QPoint anchor)
{
    to = std::clamp(to, MinZoom(), MaxZoom());
    if (to == zoom())
        return;
    const QPointF picturePoint = view_->toPicture(view_->mapFrom(viewport(), anchor));
    {
        BusyCursor busy;
        view_->setZoom(to);
    }
    // The view is scrolled so that the picture point lies under the anchor
    // again, as far as the scroll bars reach.
    const QPointF viewPoint = view_->toView(picturePoint);
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(viewPoint.x() - anchor.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(viewPoint.y() - anchor.y())));
    emit zoomChanged(to);
}

void ImageArea::zoomBy(int steps, QPoint anchor)
{
    ZoomFactor to = zoom();
    for (; steps > 0; --steps)
        to = ZoomInStep(to);
    for (; steps < 0; ++steps)
        to = ZoomOutStep(to);
    setZoom(to, anchor);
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
    setZoom(ZoomFactor(1, 1), viewport()->rect().center());
}

void ImageArea::zoomToFit()
{
    setZoom(fitZoom(), viewport()->rect().center());
    // Where even the smallest zoom does not fit, the picture shows from its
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
    // Without memory for the picture at the new zoom, the zoom stays and
    // the editor says so, as the zoom keys do.
    if (steps != 0)
        runGuarded([this, steps, at = event->position().toPoint()] { zoomBy(steps, at); });
}

void ImageArea::mousePressEvent(QMouseEvent* event)
{
    // One drag at a time: a pan or a selection, which begins only while
    // neither is under way.
    const bool dragging = panButton_ != Qt::NoButton || selectionStart_;
    const bool pans = event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && spaceHeld_);
    const bool selects = event->button() == Qt::LeftButton && !spaceHeld_ && !view_->selectionHidden()
                         && !view_->pictureSize().isEmpty();
    if (!dragging && selects) {
        event->accept();
        selectionStart_ = cornerAt(event->position().toPoint());
        selectTo(event->position().toPoint());
        return;
    }
    if (dragging || !pans) {
        QScrollArea::mousePressEvent(event);
        return;
    }
    event->accept();
    panButton_ = event->button();
    panStart_ = event->globalPosition().toPoint();
    panScroll_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    updateCursor();
}

void ImageArea::mouseMoveEvent(QMouseEvent* event)
{
    mouse_ = event->position().toPoint();
    if (panButton_ != Qt::NoButton) {
        event->accept();
        const QPoint moved = event->globalPosition().toPoint() - panStart_;
        horizontalScrollBar()->setValue(panScroll_.x() - moved.x());
        verticalScrollBar()->setValue(panScroll_.y() - moved.y());
    } else if (selectionStart_) {
        event->accept();
        // A release the area never saw (the grab lost to another window)
        // ends the drag at the last place it reached.
        if (event->buttons() & Qt::LeftButton)
            selectTo(event->position().toPoint());
        else
            selectionStart_.reset();
    } else {
        QScrollArea::mouseMoveEvent(event);
    }
    updatePointedPixel();
}

void ImageArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && selectionStart_) {
        event->accept();
        selectTo(event->position().toPoint());
        selectionStart_.reset();
        return;
    }
    if (event->button() != panButton_ || panButton_ == Qt::NoButton) {
        QScrollArea::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    panButton_ = Qt::NoButton;
    updateCursor();
}

void ImageArea::setSpaceHeld(bool held)
{
    spaceHeld_ = held;
    updateCursor();
}

void ImageArea::updateCursor()
{
    if (panButton_ != Qt::NoButton)
        viewport()->setCursor(Qt::ClosedHandCursor);
    else if (spaceHeld_)
        viewport()->setCursor(Qt::OpenHandCursor);
    else
        viewport()->unsetCursor();
}

bool ImageArea::takeSpace(QKeyEvent* event, bool held)
{
    if (event->key() != Qt::Key_Space)
        return false;
    event->accept();
    if (!event->isAutoRepeat())
        setSpaceHeld(held);
    return true;
}

void ImageArea::keyPressEvent(QKeyEvent* event)
{
    if (!takeSpace(event, true))
        QScrollArea::keyPressEvent(event);
}

void ImageArea::keyReleaseEvent(QKeyEvent* event)
{
    if (!takeSpace(event, false))
        QScrollArea::keyReleaseEvent(event);
}

bool ImageArea::eventFilter(QObject* watched, QEvent* event)
{
    // A release the area no longer sees must not leave Space held.
    if (watched == view_ && event->type() == QEvent::FocusOut)
        setSpaceHeld(false);
    return QScrollArea::eventFilter(watched, event);
}

bool ImageArea::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        mouse_.reset();
        updatePointedPixel();
    }
    return QScrollArea::viewportEvent(event);
}

void ImageArea::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    updatePointedPixel();
}

void ImageArea::updatePointedPixel()
{
    pointed_.reset();
    if (mouse_)
        pointed_ = view_->pixelAt(view_->mapFrom(viewport(), *mouse_));
    emit pointedPixelChanged();
}

QRgb ImageArea::pointedColor() const
{
    return pointed_ ? view_->colorAt(*pointed_) : QRgb();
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
