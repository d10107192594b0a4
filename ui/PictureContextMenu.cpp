#include "ui/PictureContextMenu.h"

PictureContextMenu::PictureContextMenu(QWidget* parent) : QMenu(parent)
{
    connect(this, &QMenu::aboutToShow, this, &PictureContextMenu::updateItems);
}

QAction* PictureContextMenu::addItem(const QString& caption, QAction* action, std::function<bool()> canAct)
{
    QAction* item = addAction(caption);
    QString name = action->objectName();
    if (name.endsWith(QLatin1String("Action")))
        name.chop(6);
    item->setObjectName(name + QLatin1String("Item"));
    // The keys are shown beside the caption; they act through the window's
    // action, so the item's own take effect only while the menu has the
    // keyboard.
    item->setShortcuts(action->shortcuts());
    item->setShortcutContext(Qt::WidgetShortcut);
    connect(item, &QAction::triggered, action, &QAction::trigger);
    // A key pressed while the menu is open leaves it open, up to date.
    connect(item, &QAction::triggered, this, &PictureContextMenu::updateItems);
    items_.push_back({item, std::move(canAct)});
    return item;
}

void PictureContextMenu::updateItems()
{
    for (const Item& entry : items_)
        entry.item->setEnabled(!entry.canAct || entry.canAct());
}
