// The modality of a dialog that leaves one area of the window behind it
// open: while it lives, the window behind the dialog takes no input as
// behind a modal dialog (no click on its menu or status bar, no key, no
// context menu, no drop, no closing), except the mouse in the area (the
// wheel, its scroll bars, dragging on it). When that window becomes active,
// the dialog is made active again, so that keys keep going to the dialog.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class ModalityExceptArea : public QObject {
    Q_OBJECT
public:
    // area lies in the window behind dialog (dialog's parent's window).
    ModalityExceptArea(QWidget& dialog, QWidget& area);
    ~ModalityExceptArea() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> dialog_;
    QPointer<QWidget> area_;
    QPointer<QWidget> behind_;
};
