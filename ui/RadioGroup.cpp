#include "ui/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), Buttons(new QButtonGroup(this))
{
    Buttons->setExclusive(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 2, 4, 2);
    column->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i], this);
        item->setFocusPolicy(Qt::ClickFocus);
        Buttons->addButton(item, i);
        column->addWidget(item);
    }
    connect(Buttons, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* item, bool checked) {
        item->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        if (checked)
            emit Click();
    });
}

int TRadioGroup::ItemIndex() const
{
    return Buttons->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* item = Buttons->button(index))
        item->setChecked(true);
}

QRadioButton* TRadioGroup::Item(int index) const
{
    return static_cast<QRadioButton*>(Buttons->button(index));
}
