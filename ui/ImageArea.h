// The picture in its scroll area, and everything about looking at it: the
// zoom by powers of two (keys, Ctrl+wheel, the zoom that fits the whole
// picture), scrolling to its start and end, where a context menu on it
// opens, and the selection of a rectangle by dragging on it. Looking and
// selecting never change the image.
#pragma once

#include <QRect>
#include <QScrollArea>

#include <optional>

class ImageView;

class ImageArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ImageArea(QWidget* parent = nullptr);

    ImageView* view() const { return view_; }

    // The zoom as a power of two (0 for 1:1), and as a percentage.
    int zoomStep() const;
    double zoomPercent() const;
    bool canZoomIn() const;
    bool canZoomOut() const;
    // The largest step at which the whole picture fits the area without
    // scroll bars; the smallest step when none does.
    int fitStep() const;

    // Changes the zoom by steps, keeping the picture point under anchor (a
    // point of the viewport) in place as far as the scroll bars reach. At a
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
    void zoomChanged(int step);
    // A context menu is wanted at globalPos (right button or a key).
    void contextMenuRequested(QPoint globalPos);
    void selectionChanged();

protected:
    // Ctrl+wheel zooms about the point under the cursor; a plain wheel
    // scrolls.
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Dragging with the left button selects the rectangle between the
    // picture corners nearest to where the drag began and where the mouse
    // is, within the picture; a click without a drag removes the selection.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint middle() const;
    // The picture corner nearest to viewport point p.
    QPoint cornerAt(QPoint p) const;
    void selectTo(QPoint p);

    ImageView* view_ = nullptr;
    int wheelDelta_ = 0;   // of a wheel turned in less than whole notches
    // While the left button selects: the picture corner where it began.
    std::optional<QPoint> selectionStart_;
};
