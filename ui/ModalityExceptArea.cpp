/*
 * Keeps the window behind a dialog shut to input while this object lives, except for the mouse
 * over one area, by filtering every event of the application. The constructor installs the filter
 * and the destructor removes it, so the lock lasts as long as the object.
 */
#include "ui/ModalityExceptArea.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

ModalityExceptArea::ModalityExceptArea(QWidget& dialog, QWidget& area)
    : dialog_(&dialog), area_(&area), behind_(area.window())
{
    qApp->installEventFilter(this);
}

ModalityExceptArea::~ModalityExceptArea()
{
    qApp->removeEventFilter(this);
}

bool ModalityExceptArea::eventFilter(QObject* watched, QEvent* event)
{
    // Once the window behind is destroyed, its QPointer reads null and every event passes.
    if (!watched->isWidgetType() || !behind_)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != behind_)
        return false;
    const bool inArea = area_ && (widget == area_ || area_->isAncestorOf(widget));
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::NativeGesture:
        // Returning true swallows the event, so pointer input reaches only the area and its
        // children.
        return !inArea;
    case QEvent::ShortcutOverride:
        // Taken by the filter: no shortcut of the window behind runs.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        event->ignore();
        return true;
    case QEvent::WindowActivate:
        if (widget == behind_)
            QTimer::singleShot(0, dialog_, [dialog = dialog_] {
                if (dialog && dialog->isVisible())
                    dialog->activateWindow();
            });
        return false;
    default:
        return false;
    }
}
