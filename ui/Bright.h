// The brightness and contrast dialog: a tone line per colour channel, or one
// for all three, set with a brightness and a contrast control (each a track
// bar with an edit box), and a graph of the current channel's line. After OK
// the tone curve reads Params[0..2].
//
// The handlers call one another through the controls, and the chains end
// because each control reports a change only when there is one: a track bar
// when its position really moves (a position from code is first limited to
// -100..100), an edit box when its text really differs, the channel selector
// when another item becomes chosen.
#pragma once

#include "ops/Tone.h"
#include "ui/Platform.h"
#include "ui/RadioGroup.h"

#include <QGroupBox>

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRadioButton;
class QSlider;

class TBrightDlg : public TForm {
    Q_OBJECT
public:
    explicit TBrightDlg(QWidget* parent = nullptr);

    // Components.
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QFrame* Bevel1 = nullptr;
    TRadioGroup* Channels = nullptr;   // 0 red, 1 green, 2 blue, 3 all
    QLabel* Label1 = nullptr;
    QWidget* Shape = nullptr;          // invisible: the place and size of the graph
    QLabel* Label2 = nullptr;
    QSlider* BrightTrack = nullptr;
    QLabel* Label3 = nullptr;
    QSlider* ContTrack = nullptr;
    QLineEdit* BrightEdit = nullptr;
    QLineEdit* ContEdit = nullptr;

    // Handlers.
    void FormShow() override;
    void BrightTrackChange(QObject* Sender);
    void ContTrackChange(QObject* Sender);
    void BrightEditChange(QObject* Sender);
    void ContEditChange(QObject* Sender);
    void ChannelsClick(QObject* Sender);
    void FormPaint(QObject* Sender);
    void OKBtnClick(QObject* Sender);
    void CancelBtnClick(QObject* Sender);

    // Shows the current channel's line. Qt paints a widget only inside its
    // paint event, so this asks for one; FormPaint, run by the paint event,
    // then draws.
    void DrawGraph();
    // While all channels are edited together (Channel 3), copies Params[3]
    // whole into Params[0..2].
    void UpdateRGB();

    // 0 red, 1 green, 2 blue, 3 all channels.
    ChannelParams Params[4];
    // The set the controls edit, and the item chosen in Channels.
    int32_t Channel = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The frame and the line, on the dialog's client area.
    void PaintGraph(QPainter& painter);
    // An edit box's text as a control position: anything that is not an
    // integer from -100 to 100 counts as 0.
    static int32_t EditPosition(const QLineEdit* edit);
};

extern TBrightDlg* BrightDlg;
