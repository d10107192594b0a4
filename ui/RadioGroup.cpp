/*
 * Builds a captioned column of radio buttons whose button ids are their indices in items, and
 * keeps the group a single tab stop that follows the checked button. The constructor adds the
 * buttons, sets their focus policies, then turns toggles that check a button into choiceChanged.
 */
#include "ui/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

void keepTabStopOnChecked(QButtonGroup* group)
{
    group->setExclusive(true);
    // The starting policies come from the current checks, since buttonToggled reports only later
    // changes; with nothing checked, every button is ClickFocus and Tab skips the group.
    for (QAbstractButton* button : group->buttons())
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    QObject::connect(group, &QButtonGroup::buttonToggled, group, [](QAbstractButton* button, bool checked) {
        button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    });
}

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 2, 4, 2);
    column->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i], this);
        buttons_->addButton(item, i);
        column->addWidget(item);
    }
    keepTabStopOnChecked(buttons_);
    // Switching the choice in an exclusive group toggles the old button off and the new one on;
    // only the "on" toggle emits, so one choice gives one choiceChanged.
    connect(buttons_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool checked) {
        if (checked)
            emit choiceChanged();
    });
}

int RadioGroup::checkedIndex() const
{
    return buttons_->checkedId();
}

void RadioGroup::setCheckedIndex(int index)
{
    // An index with no button finds null and changes nothing; choosing the already checked item
    // toggles nothing and raises no signal.
    if (QAbstractButton* item = buttons_->button(index))
        item->setChecked(true);
}

QRadioButton* RadioGroup::item(int index) const
{
    return static_cast<QRadioButton*>(buttons_->button(index));
}

QList<QAbstractButton*> RadioGroup::items() const
{
    return buttons_->buttons();
}
