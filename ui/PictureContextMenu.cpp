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
    // The keys are shown beside the caption only: they act through the
    // window's action. Bound to the menu alone, the item's own never compete
    // with it.
    item->setShortcuts(action->shortcuts());
    item->setShortcutContext(Qt::WidgetShortcut);
    connect(item, &QAction::triggered, action, &QAction::trigger);
    items_.push_back({item, std::move(canAct)});
    return item;
}

void PictureContextMenu::updateItems()
{
    for (const Item& entry : items_)
        entry.item->setEnabled(!entry.canAct || entry.canAct());
}
