// The picture in its scroll area, and everything about looking at it: the
// zoom by powers of two (keys, Ctrl+wheel, the zoom that fits the whole
// picture), scrolling to its start and end, and where a context menu on it
// opens. Looking never changes the image.
#pragma once

#include <QScrollArea>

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

signals:
    void zoomChanged(int step);
    // A context menu is wanted at globalPos (right button or a key).
    void contextMenuRequested(QPoint globalPos);

protected:
    // Ctrl+wheel zooms about the point under the cursor; a plain wheel
    // scrolls.
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPoint middle() const;

    ImageView* view_ = nullptr;
    int wheelDelta_ = 0;   // of a wheel turned in less than whole notches
};
