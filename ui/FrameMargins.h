// Even margins inside the frames of a dialog laid out by hand.
#pragma once

#include <QRect>
#include <QSize>

#include <span>
#include <vector>

class QWidget;

// Each group of controls comes to end at one right edge, the rightmost of
// the group's: a button moves to it, any other control widens to it.
// controls and places are the dialog's controls and where they go.
void shareRightEdges(std::span<const std::vector<QWidget*>> groups, std::span<QWidget* const> controls,
                     std::span<QRect> places);

// The places of a dialog's controls after its layout was scaled; frames
// (bare QFrames drawn behind groups of controls) among them. For each frame
// the controls wholly inside it keep the same room to its left and right
// lines, and to its top and bottom lines, to a pixel: where the far side
// has less room the frame grows there, and what lies beyond it (the
// buttons right of the frame, controls below it) moves along; where the
// near side has less, the controls inside move away from it by half the
// difference. Nothing moves left or up and nothing shrinks. Returns how
// much the client area must grow.
QSize evenFrameMargins(std::span<QWidget* const> controls, std::span<QRect> places);
