// The picture in its scroll area, and everything about looking at it: the
// zoom (the ladder of steps for the keys and Ctrl+wheel, and any factor for
// the zoom that fits the whole picture), scrolling to its start and end,
// panning by dragging, the picture pixel under the mouse, where a context
// menu on it opens, and the selection of a rectangle by dragging on it.
// Looking and selecting never change the image.
#pragma once

#include "ops/Zoom.h"

#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QtGui/qrgb.h>

#include <optional>

class ImageView;

class ImageArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ImageArea(QWidget* parent = nullptr);

    ImageView* view() const { return view_; }

    ZoomFactor zoom() const;
    bool canZoomIn() const;
    bool canZoomOut() const;
    // The largest factor at which the whole picture shows in the area
    // without scroll bars (FitZoom).
    ZoomFactor fitZoom() const;

    // Zooms to zoom (within the limits), keeping the picture point under
    // anchor (a point of the viewport) in place as far as the scroll bars
    // reach.
    void setZoom(ZoomFactor zoom, QPoint anchor);
    // steps steps of the ladder in (positive) or out, about anchor. At a
    // limit, nothing happens.
    void zoomBy(int steps, QPoint anchor);

    // The selection (ImageView::selection()): a rectangle of whole picture
    // pixels, or nothing.
    const std::optional<QRect>& selection() const;
    // Sets it, ending a drag that is selecting.
    void setSelection(std::optional<QRect> selection);
    // While a dialog shows a preview in place of the picture, the selection
    // is not drawn and dragging selects nothing.
    void setSelectionHidden(bool hidden);

    // The picture pixel under the mouse, while the mouse is over the
    // picture.
    std::optional<QPoint> pointedPixel() const { return pointed_; }
    // Its colour as shown at 1:1.
    QRgb pointedColor() const;

public slots:
    // About the middle of the visible area.
    void zoomIn();
    void zoomOut();
    void zoomToActualSize();
    void zoomToFit();
    // The top left and the bottom right corner of the picture into view.
    void scrollToStart();
    void scrollToEnd();
    // Asks for the context menu as a key does: at the middle of the visible
    // part of the picture.
    void requestContextMenu();
    // The whole picture becomes the selection.
    void selectAll();
    // No selection.
    void removeSelection();

signals:
    void zoomChanged(ZoomFactor zoom);
    // A context menu is wanted at globalPos (right button or a key).
    void contextMenuRequested(QPoint globalPos);
    void selectionChanged();
    // The mouse came onto another picture pixel, or off the picture, or the
    // picture under it changed.
    void pointedPixelChanged();

protected:
    // Ctrl+wheel zooms about the point under the cursor; a plain wheel
    // scrolls.
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Dragging with the middle button, or with the left one while Space is
    // held, moves the picture with the mouse. Dragging with the left button
    // alone selects the rectangle between the picture corners nearest to
    // where the drag began and where the mouse is, within the picture; a
    // click without a drag removes the selection.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QPoint middle() const;
    void setSpaceHeld(bool held);
    // Space pressed (held) or released, taken; false for another key.
    bool takeSpace(QKeyEvent* event, bool held);
    // The closed hand while the picture moves with the mouse, the open one
    // while Space is held, the area's own cursor otherwise.
    void updateCursor();
    // The picture corner nearest to viewport point p.
    QPoint cornerAt(QPoint p) const;
    void selectTo(QPoint p);
    // Finds the picture pixel under the mouse again.
    void updatePointedPixel();

    ImageView* view_ = nullptr;
    int wheelDelta_ = 0;   // of a wheel turned in less than whole notches
    bool spaceHeld_ = false;
    // While dragging: the button, where the drag began (global) and the
    // scroll bars' values then.
    Qt::MouseButton panButton_ = Qt::NoButton;
    QPoint panStart_;
    QPoint panScroll_;
    std::optional<QPoint> mouse_;     // in the viewport, while over it
    std::optional<QPoint> pointed_;
    // While the left button selects: the picture corner where it began.
    std::optional<QPoint> selectionStart_;
};
