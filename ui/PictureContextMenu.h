// The context menu on the picture. Its items stand for actions of the window
// that are otherwise reached by keys only: each shows its action's keys,
// runs the action, and is enabled only while the action can act.
#pragma once

#include <QMenu>

#include <functional>
#include <vector>

class PictureContextMenu : public QMenu {
    Q_OBJECT
public:
    explicit PictureContextMenu(QWidget* parent = nullptr);

    // An item captioned caption that triggers action; canAct tells, each
    // time the menu opens, whether the item is enabled. The item's object name is
    // the action's with "Item" in place of "Action".
    QAction* addItem(const QString& caption, QAction* action, std::function<bool()> canAct);

private:
    void updateItems();

    struct Item {
        QAction* item;
        std::function<bool()> canAct;
    };
    std::vector<Item> items_;
};
