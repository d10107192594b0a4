// What every dialog of the editor shares: the modal showing through the
// platform, and a layout drawn in design units scaled to the screen.
#pragma once

#include "ui/DesignUnits.h"
#include "ui/PlatformBackend.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <vector>

class QFrame;
class QPushButton;

// A modal dialog. Its showing ends as soon as its modal result leaves None:
// Ok from the dialog's own OK handler, Cancel from its cancel button, Esc or
// the close box.
class ModalDialog : public QDialog {
    Q_OBJECT
public:
    explicit ModalDialog(QWidget* parent = nullptr);

    ModalResult modalResult() const { return modalResult_; }
    void setModalResult(ModalResult result);

    // Runs prepareToShow(), then shows the dialog modally through the
    // platform and returns how it ended.
    ModalResult showModal();

    // For the showings until it is cleared (nullptr): the user can still
    // look around in area, a part of the window behind the dialog (scroll
    // it, zoom it with the mouse), and actions, which belong to that window,
    // run from the dialog's keys too. Everything else behind the dialog
    // stays as shut as behind any modal dialog.
    void keepOpenWhileShown(QWidget* area, const QList<QAction*>& actions = {});
    QWidget* openArea() const { return openArea_; }

    // A design length on this screen.
    int scaled(int designLength) const;

    void reject() override;   // Esc and the close box: Cancel

    // Run before every showing.
    virtual void prepareToShow() {}

protected:
    // Places control at its design rectangle. A control that shows a
    // caption (a label, a button, a radio button, a check box, a group's
    // title) grows to its size hint, so that its text shows whole in the
    // desktop's font; a label given no width or height takes its hint's.
    // Its final place is set by fitDesign().
    void place(QWidget* control, int left, int top, int width = 0, int height = 0);

    // Fixes the client area at a design size and places every control
    // given to place(), at the smallest scale (never below the screen's) at
    // which they all have the room they need: each inside the dialog, none
    // on top of another or across a frame's border, and a caption clear of
    // the control beside it. A caption wider than its design room thus grows
    // the whole dialog instead of running under its neighbour. Then the
    // controls given to endTogether() meet their edge, and each frame grows
    // (and the dialog with it) or its controls move, until the room inside
    // it is the same on opposite sides (evenFrameMargins). Centres the
    // dialog on the screen. Run once, after the last place().
    void fitDesign(int width, int height);
    // Makes placed controls end at one right edge, the rightmost of theirs
    // once scaled: a button moves to it, any other control widens to it.
    void endTogether(std::initializer_list<QWidget*> controls);

    // OK (the default button, also Enter) and Cancel below it, gap apart;
    // Cancel ends the dialog with Cancel.
    void addOkCancel(int left, int top, int width, int height, int gap);
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    // A sunken frame behind the controls.
    QFrame* addBevel(int left, int top, int width, int height);

    // Sets the tab order to the order of widgets.
    void setTabChain(std::initializer_list<QWidget*> widgets);

private:
    struct Placement {
        QWidget* control;
        QRect design;   // in design units
    };
    // Where a placed control goes at the current scale.
    QRect screenRect(const Placement& placement) const;
    // Whether every placed control has its room at the current scale.
    bool placementsFit() const;

    ModalResult modalResult_ = ModalResult::None;
    QPointer<QWidget> openArea_;
    QList<QAction*> openActions_;
    int scaleDpi_ = DesignDpi;   // design units an inch; lower where captions need room
    QSize designSize_;
    std::vector<Placement> placements_;
    std::vector<std::vector<QWidget*>> sharedRightEdges_;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
