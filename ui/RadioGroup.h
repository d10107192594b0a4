// Radio buttons of which exactly one is chosen. The buttons are one stop of
// the tab order, at the chosen one, and the arrow keys move the choice.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QRadioButton;

// Makes the buttons of group one tab stop that follows the checked button.
void keepTabStopOnChecked(QButtonGroup* group);

// A captioned frame of radio buttons in a column.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int checkedIndex() const;   // -1 for none
    // Chooses an item; a new choice raises choiceChanged as a click would.
    void setCheckedIndex(int index);
    QRadioButton* item(int index) const;
    QList<QAbstractButton*> items() const;

signals:
    // Another item was chosen: by a click, the arrow keys or setCheckedIndex.
    void choiceChanged();

private:
    QButtonGroup* buttons_ = nullptr;   // item i has id i
};
