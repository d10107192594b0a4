// Properties every dialog layout must have, checked on the real widgets:
// no control clipped by the dialog, no two controls on top of each other,
// every caption with room for its text, and the tab order as listed.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QWidget>
#include <QtTest>

namespace layout {

// The controls placed directly on the dialog, without the frames drawn
// behind them.
inline QList<QWidget*> Controls(const QWidget& dialog)
{
    QList<QWidget*> controls;
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const auto* frame = qobject_cast<QFrame*>(child);
        const bool bevel = frame && frame->metaObject() == &QFrame::staticMetaObject;
        if (!bevel && !child->isWindow() && !child->isHidden())
            controls << child;
    }
    return controls;
}

inline QString Describe(const QWidget* w)
{
    QString caption;
    if (auto* label = qobject_cast<const QLabel*>(w))
        caption = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
        caption = button->text();
    else if (auto* group = qobject_cast<const QGroupBox*>(w))
        caption = group->title();
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() +
           QLatin1Char(' ') + caption;
}

// Every control inside the client area, none overlapping another, every
// label and button at least as large as its caption needs.
inline void CheckPlacement(const QWidget& dialog)
{
    const QList<QWidget*> controls = Controls(dialog);
    QVERIFY(!controls.isEmpty());
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QWidget* w = controls[i];
        QVERIFY2(dialog.rect().contains(w->geometry()), qPrintable(Describe(w) + QStringLiteral(" is clipped")));
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            QVERIFY2(!w->geometry().intersects(controls[j]->geometry()),
                     qPrintable(Describe(w) + QStringLiteral(" overlaps ") + Describe(controls[j])));
    }
    for (const auto* label : dialog.findChildren<QLabel*>())
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(Describe(label) + QStringLiteral(" cut")));
    for (const auto* button : dialog.findChildren<QAbstractButton*>()) {
        const int needed = button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(button->width() >= needed, qPrintable(Describe(button) + QStringLiteral(" cut")));
    }
}

// The widgets that Tab visits from first, in order, until it comes back.
inline QList<QWidget*> TabChain(QWidget* first)
{
    QList<QWidget*> chain;
    QWidget* w = first;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(first->window()))
            chain << w;
        w = w->nextInFocusChain();
    } while (w != first && chain.size() < 30);
    return chain;
}

}  // namespace layout
