// What every dialog of the editor shares: the modal showing through the
// platform, and a layout drawn in design units scaled to the screen.
#pragma once

#include "ui/PlatformBackend.h"

#include <QDialog>
#include <QStringList>

class QFrame;
class QPushButton;

// Layouts are drawn in units of 1/288 inch: a layout drawn on a 96 or a
// 144 dpi grid falls on whole units (3 or 2 units a pixel) and scales to any
// screen exactly as it did on its own grid.
inline constexpr int DesignDpi = 288;

// A UTF-8 text as a QString.
inline QString uiText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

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

    // A design length on this screen.
    int scaled(int designLength) const;

    void reject() override;   // Esc and the close box: Cancel

    // Run before every showing.
    virtual void prepareToShow() {}

protected:

    // Design units a caption has before the control beside it.
    struct CaptionRoom {
        int room = 0;
        QStringList captions;
    };
    // Fixes the client area at a design size and centres the dialog on the
    // screen. Where a caption, in the dialog's font, is wider than its room,
    // the whole layout scales up until it fits, so that no caption runs
    // under the control beside it.
    void setDesignSize(int width, int height, std::initializer_list<CaptionRoom> rooms = {});

    // What place() grows a control to beyond its design rectangle.
    enum class Growth {
        Caption,    // a label, radio button or check box: its size hint, so its caption shows whole
        SizeHint,   // any control: its size hint
    };
    // Places control at its design rectangle on this screen, grown as
    // growth says; a label given no width or height takes its size hint's.
    void place(QWidget* control, int left, int top, int width = 0, int height = 0,
               Growth growth = Growth::Caption);

    // OK (the default button, also Enter) and Cancel below it, gap apart;
    // Cancel ends the dialog with Cancel.
    void addOkCancel(int left, int top, int width, int height, int gap, Growth growth = Growth::Caption);
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    // A sunken frame behind the controls.
    QFrame* addBevel(int left, int top, int width, int height);

    // Sets the tab order to the order of widgets.
    void setTabChain(std::initializer_list<QWidget*> widgets);

private:
    ModalResult modalResult_ = ModalResult::None;
    int scaleDpi_ = DesignDpi;   // design units an inch; lower where captions need room
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
