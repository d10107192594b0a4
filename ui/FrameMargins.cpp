/*
 * Adjusts the places of a hand-laid dialog's controls, held in a span parallel to the controls.
 * shareRightEdges() lines up groups at one right edge. evenFrameMargins() goes frame by frame: it
 * measures the room between each frame and the controls wholly inside it, then either shifts those
 * controls or grows the frame and moves what lies beyond it. Later frames see the moves made for
 * earlier ones.
 */
#include "ui/FrameMargins.h"

#include <QAbstractButton>
#include <QFrame>

#include <algorithm>
#include <climits>

namespace {

bool isFrame(const QWidget* control)
{
    // An exact match, so QFrame subclasses such as QLabel do not count as frames.
    return control->metaObject() == &QFrame::staticMetaObject;
}

// The room from a frame's lines to the controls inside it; none for a frame
// without controls.
struct FrameRoom {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

FrameRoom roomInside(QRect frame, std::span<QWidget* const> controls, std::span<const QRect> places)
{
    QRect contents;
    for (size_t i = 0; i < controls.size(); ++i)
        if (!isFrame(controls[i]) && frame.contains(places[i]))
            contents = contents.united(places[i]);
    // A null contents means no control lies inside, so every room is 0.
    if (contents.isNull())
        return {};
    return {contents.left() - frame.left(), contents.top() - frame.top(), frame.right() - contents.right(),
            frame.bottom() - contents.bottom()};
}

}  // namespace

void shareRightEdges(std::span<const std::vector<QWidget*>> groups, std::span<QWidget* const> controls,
                     std::span<QRect> places)
{
    auto placeOf = [&](const QWidget* control) -> QRect& {
        // Every control in a group must also appear in controls.
        return places[size_t(std::find(controls.begin(), controls.end(), control) - controls.begin())];
    };
    for (const std::vector<QWidget*>& group : groups) {
        int edge = INT_MIN;
        for (const QWidget* control : group)
            edge = std::max(edge, placeOf(control).right());
        for (const QWidget* control : group) {
            QRect& place = placeOf(control);
            // A button keeps its width and moves; any other control keeps its left and widens.
            if (qobject_cast<const QAbstractButton*>(control))
                place.moveRight(edge);
            else
                place.setRight(edge);
        }
    }
}

QSize evenFrameMargins(std::span<QWidget* const> controls, std::span<QRect> places)
{
    QSize growth(0, 0);
    for (size_t f = 0; f < controls.size(); ++f) {
        if (!isFrame(controls[f]))
            continue;
        const QRect frame = places[f];
        const FrameRoom room = roomInside(frame, controls, places);
        // With Left 10 and Right 6, grow is 4 and the frame widens right by 4. With Left 6 and
        // Right 10, right is 2, and the controls inside shift to leave 8 and 8.
        const int grow = std::max(room.Left - room.Right, 0), down = std::max(room.Top - room.Bottom, 0);
        const int right = std::max((room.Right - room.Left) / 2, 0), lower = std::max((room.Bottom - room.Top) / 2, 0);
        for (size_t i = 0; i < controls.size(); ++i) {
            if (i == f)
                continue;
            QRect& place = places[i];
            if (!isFrame(controls[i]) && frame.contains(place)) {
                place.translate(right, lower);
                continue;
            }
            // Beyond the frame's right or bottom line: moves as the line does.
            place.translate(place.left() > frame.right() ? grow : 0, place.top() > frame.bottom() ? down : 0);
        }
        // Grown only after the others moved; growth adds up over all frames.
        places[f].adjust(0, 0, grow, down);
        growth += QSize(grow, down);
    }
    return growth;
}
