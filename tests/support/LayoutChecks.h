// Properties every dialog layout must have, checked on the real widgets:
// the desktop's font throughout, no control clipped by the dialog or by its
// group, no two controls on top of each other, no control across a frame's
// border, every caption and every edit box's text with room to show whole,
// the same room inside a frame on opposite sides, and the tab order as
// listed.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

namespace layout {

// The least room, in pixels, between a caption and a control beside it.
inline constexpr int CaptionGap = 4;

// A bare frame drawn behind a group of controls.
inline bool isFrame(const QWidget* w)
{
    return w->metaObject() == &QFrame::staticMetaObject;
}

// The visible controls placed directly on parent (the dialog or a group),
// frames included when withFrames.
inline QList<QWidget*> Children(const QWidget& parent, bool withFrames)
{
    QList<QWidget*> controls;
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->isHidden() && (withFrames || !isFrame(child)))
            controls << child;
    return controls;
}

// The controls placed directly on the dialog, without the frames drawn
// behind them.
inline QList<QWidget*> Controls(const QWidget& dialog)
{
    return Children(dialog, false);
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
    else if (auto* edit = qobject_cast<const QLineEdit*>(w))
        caption = edit->text();
    const QRect r = w->geometry();
    return QStringLiteral("%1 %2 \"%3\" at %4,%5 %6x%7")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), caption)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// The text a control shows and the rectangle the style draws it in, in the
// control's own coordinates; no text for a control without one.
struct ShownText {
    QString Text;
    QRect Room;
};

inline ShownText TextOf(const QWidget* w)
{
    const QStyle* style = w->style();
    if (auto* label = qobject_cast<const QLabel*>(w))
        return {label->text(), label->contentsRect()};
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QStyle::SubElement element = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QRadioButton*>(w))
            element = QStyle::SE_RadioButtonContents;
        else if (qobject_cast<const QCheckBox*>(w))
            element = QStyle::SE_CheckBoxContents;
        else if (auto* push = qobject_cast<const QPushButton*>(w); push && push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        return {button->text(), style->subElementRect(element, &option, button)};
    }
    if (auto* group = qobject_cast<const QGroupBox*>(w)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.textAlignment = group->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        return {group->title(), title.intersected(group->rect())};
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        // QLineEdit keeps a further two pixels across and one down each side.
        const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        return {edit->text(), contents.marginsRemoved(edit->textMargins()).adjusted(2, 1, -2, -1)};
    }
    return {};
}

// Appends to faults what is wrong with the controls on container, whose
// controls must lie within inside, and with the groups among them.
inline void CheckChildren(const QWidget& container, const QRect& inside, QStringList& faults)
{
    const QList<QWidget*> controls = Children(container, true);
    for (const QWidget* w : controls) {
        if (!inside.contains(w->geometry()))
            faults << QStringLiteral("clipped by %1: %2").arg(Describe(&container), Describe(w));
        const ShownText shown = TextOf(w);
        const QFontMetrics metrics = w->fontMetrics();
        if (!shown.Text.isEmpty() && (metrics.horizontalAdvance(shown.Text) > shown.Room.width() ||
                                      metrics.height() > shown.Room.height()))
            faults << QStringLiteral("text cut (needs %1x%2, has %3x%4): %5")
                          .arg(metrics.horizontalAdvance(shown.Text))
                          .arg(metrics.height())
                          .arg(shown.Room.width())
                          .arg(shown.Room.height())
                          .arg(Describe(w));
        if (auto* group = qobject_cast<const QGroupBox*>(w)) {
            if (group->layout())   // lays the group out also while the dialog is hidden
                group->layout()->activate();
            CheckChildren(*group, group->contentsRect(), faults);
        }
    }
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QWidget* a = controls[i];
            const QWidget* b = controls[j];
            if (isFrame(a) && isFrame(b))
                continue;
            if (isFrame(a) || isFrame(b)) {
                const QWidget* frame = isFrame(a) ? a : b;
                const QWidget* other = isFrame(a) ? b : a;
                const QRect within = frame->contentsRect().translated(frame->pos());
                if (frame->geometry().intersects(other->geometry()) && !within.contains(other->geometry()))
                    faults << QStringLiteral("across a frame's border: %1").arg(Describe(other));
                continue;
            }
            const QRect ra = a->geometry(), rb = b->geometry();
            if (ra.intersects(rb)) {
                faults << QStringLiteral("overlap: %1 and %2").arg(Describe(a), Describe(b));
                continue;
            }
            // Side by side, a caption keeps some room before the next control.
            const QWidget* leftOne = ra.x() < rb.x() ? a : b;
            const QRect rl = leftOne->geometry(), rr = leftOne == a ? rb : ra;
            const bool sameRow = rl.top() <= rr.bottom() && rr.top() <= rl.bottom();
            const bool caption = qobject_cast<const QLabel*>(leftOne) || qobject_cast<const QRadioButton*>(leftOne) ||
                                 qobject_cast<const QCheckBox*>(leftOne);
            if (sameRow && caption && rr.left() - rl.right() - 1 < CaptionGap)
                faults << QStringLiteral("no room after the caption: %1 before %2").arg(Describe(a), Describe(b));
        }
}

// Appends to faults each frame on container whose controls keep more room
// from one of its lines than from the opposite one; a pixel of rounding
// apart is even.
inline void CheckFrameMargins(const QWidget& container, QStringList& faults)
{
    const QList<QWidget*> controls = Children(container, true);
    for (const QWidget* frame : controls) {
        if (!isFrame(frame))
            continue;
        QRect inside;
        for (const QWidget* w : controls)
            if (!isFrame(w) && frame->geometry().contains(w->geometry()))
                inside = inside.united(w->geometry());
        if (inside.isNull())
            continue;
        const QRect outer = frame->geometry();
        const int left = inside.left() - outer.left(), right = outer.right() - inside.right();
        const int top = inside.top() - outer.top(), bottom = outer.bottom() - inside.bottom();
        if (std::abs(left - right) > 1)
            faults << QStringLiteral("uneven room inside a frame: %1 left, %2 right").arg(left).arg(right);
        if (std::abs(top - bottom) > 1)
            faults << QStringLiteral("uneven room inside a frame: %1 at the top, %2 at the bottom").arg(top).arg(bottom);
    }
}

// Every fault of the dialog's layout, one a line; none when it is sound.
inline QStringList PlacementFaults(const QWidget& dialog)
{
    QStringList faults;
    if (dialog.testAttribute(Qt::WA_SetFont))
        faults << QStringLiteral("the dialog has a font of its own");
    for (const QWidget* w : dialog.findChildren<QWidget*>())
        if (w->testAttribute(Qt::WA_SetFont))
            faults << QStringLiteral("a font of its own: %1").arg(Describe(w));
    CheckChildren(dialog, dialog.rect(), faults);
    CheckFrameMargins(dialog, faults);
    return faults;
}

// Every control inside the client area and its group, none overlapping
// another or a frame's border, every caption and edit text with the room it
// needs, even room inside each frame, and the desktop's font throughout.
inline void CheckPlacement(const QWidget& dialog)
{
    QVERIFY(!Controls(dialog).isEmpty());
    const QStringList faults = PlacementFaults(dialog);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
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
