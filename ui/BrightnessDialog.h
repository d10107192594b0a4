// The brightness and contrast dialog: a tone line per colour channel, or one
// for all three, set with a brightness and a contrast control (each a slider
// with an edit box), and a graph of the current channel's line. After OK the
// tone curve command reads settings().
//
// The handlers call one another through the controls, and the chains end
// because each control reports a change only when there is one: a slider
// when its position really moves (a position from code is first limited to
// -100..100), an edit box when its text really differs, the channel group
// when another item becomes chosen.
#pragma once

#include "ops/Tone.h"
#include "ui/ModalDialog.h"

#include <array>

class QLineEdit;
class QPainter;
class QSlider;
class RadioGroup;

class BrightnessDialog : public ModalDialog {
    Q_OBJECT
public:
    // The channel sets: 0 red, 1 green, 2 blue, 3 all channels.
    static constexpr int AllChannels = 3;

    explicit BrightnessDialog(QWidget* parent = nullptr);

    // The lines of red, green and blue that the controls set: what OK
    // accepts (OK checks nothing), and after ModalResult::Ok what it
    // accepted.
    ToneSettings currentSettings() const { return {{params_[0], params_[1], params_[2]}}; }
    ToneSettings settings() const { return currentSettings(); }
    // One channel set, and the set the controls edit.
    const ChannelParams& channelParams(int channel) const { return params_[static_cast<size_t>(channel)]; }
    int channel() const { return channel_; }
    // Replaces one set; the controls show it once its channel is chosen.
    void setChannelParams(int channel, const ChannelParams& set) { params_[static_cast<size_t>(channel)] = set; }
    // Where the graph is drawn: its black frame runs along the rectangle's
    // left and top edges and one past its right and bottom ones.
    QRect graphRect() const { return graph_; }

    void prepareToShow() override;

signals:
    // The tone curve changed: a slider moved, a value was typed, another
    // channel was chosen. Read currentSettings() for the new one.
    void settingsChanged();

private:
    // A slider moved: its set takes the position (and what follows from it),
    // its edit box shows it.
    void sliderMoved(const QSlider* slider, QLineEdit* edit);
    // An edit box's text changed: its slider follows, and the box shows the
    // slider's position unless it holds an unfinished number.
    void editChanged(const QLineEdit* edit, QSlider* slider);
    void channelChanged();

    // While all channels are edited together, copies that set whole into
    // the three channels.
    void copyAllToChannels();
    // Asks for a paint of the graph; Qt paints only inside a paint event.
    void redrawGraph();
    // Draws the graph in the dialog's coordinates.
    void paintGraph(QPainter& painter);

    RadioGroup* channels_ = nullptr;
    QSlider* brightnessSlider_ = nullptr;
    QSlider* contrastSlider_ = nullptr;
    QLineEdit* brightnessEdit_ = nullptr;
    QLineEdit* contrastEdit_ = nullptr;
    QRect graph_;
    QWidget* graphArea_ = nullptr;   // the graph's place, named for assistive technology
    // The edit box whose change is moving its slider while it holds an
    // unfinished number ("", "-"): its text stays as typed.
    const QLineEdit* keepsTypedText_ = nullptr;
    std::array<ChannelParams, 4> params_{};
    int channel_ = 0;
};
