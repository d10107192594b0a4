// A captioned frame of radio buttons of which exactly one is chosen. The
// group is one stop of the tab order, at the chosen item, and the arrow keys
// move the choice.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    QButtonGroup* Buttons = nullptr;   // item i has id i

    int ItemIndex() const;             // the chosen item, -1 for none
    // Chooses an item; a new choice raises Click as a click on it would.
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const;

signals:
    // Another item was chosen: by a click, the arrow keys or SetItemIndex.
    void Click();
};
