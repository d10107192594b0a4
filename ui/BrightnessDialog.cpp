#include "ui/BrightnessDialog.h"

#include "core/Convert.h"
#include "ui/RadioGroup.h"
#include "ui/Texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

QSlider* makeSlider(QWidget* parent, const char* name)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(ToneControlMin, ToneControlMax);
    slider->setValue(0);
    slider->setSingleStep(1);
    slider->setPageStep(20);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksBothSides);
    return slider;
}

QLineEdit* makeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// A text on its way to an integer: none yet, but one as soon as a digit
// follows. An emptied box, a lone sign (after any blanks), a hexadecimal
// prefix.
bool unfinishedInteger(const QString& text)
{
    const std::string typed = text.toStdString();
    int32_t value = 0;
    return !StrToInt(typed, value) && StrToInt(typed + '1', value);
}

// The pen of each channel's line: red, green, blue, and black for all.
QColor lineColor(int channel)
{
    switch (channel) {
    case 0: return QColor(255, 0, 0);
    case 1: return QColor(0, 128, 0);
    case 2: return QColor(0, 0, 255);
    default: return QColor(0, 0, 0);
    }
}

// The pixels of a one-pixel line from (x1, y1) to (x2, y2): Bresenham's
// steps from the start, which is covered, to the end, which is not, so that
// lines joined end to start cover every pixel once.
QPolygon penLine(int x1, int y1, int x2, int y2)
{
    QPolygon points;
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (int x = x1, y = y1; x != x2 || y != y2;) {
        points << QPoint(x, y);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
    return points;
}

// The graph's own place on the dialog, where assistive technology finds it by
// its name. It draws what the dialog's paint function draws there, in the
// dialog's coordinates.
class GraphArea : public QWidget {
public:
    GraphArea(std::function<void(QPainter&)> paint, QWidget* parent) : QWidget(parent), paint_(std::move(paint))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.translate(-pos());
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
};

}  // namespace

BrightnessDialog::BrightnessDialog(QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle(uiText(uitext::BrightnessTitle));
    addOkCancel(900, 24, 225, 75, 15);
    // The contrast row stands as far below the brightness slider as the
    // brightness row stands below the channels, so that each slider's tick
    // rows are read with its own caption.
    constexpr int ContrastRowDrop = 36;
    addBevel(24, 24, 843, 891 + ContrastRowDrop);

    channels_ = new RadioGroup(uiText(uitext::ChannelsGroup),
                               {uiText(uitext::RedChannel), uiText(uitext::GreenChannel), uiText(uitext::BlueChannel),
                                uiText(uitext::AllChannels)},
                               this);
    channels_->setObjectName(QStringLiteral("channelGroup"));
    place(channels_, 504, 96, 315, 387);
    channels_->setCheckedIndex(AllChannels);

    auto* curveLabel = new QLabel(uiText(uitext::CurveLabel), this);
    place(curveLabel, 72, 48);

    auto* brightnessLabel = new QLabel(uiText(uitext::BrightnessLabel), this);
    place(brightnessLabel, 72, 540);
    brightnessSlider_ = makeSlider(this, "brightnessSlider");
    brightnessSlider_->setAccessibleName(uiText(uitext::BrightnessSliderName));
    place(brightnessSlider_, 240, 600, 594, 111);
    auto* contrastLabel = new QLabel(uiText(uitext::ContrastLabel), this);
    place(contrastLabel, 72, 732 + ContrastRowDrop);
    contrastSlider_ = makeSlider(this, "contrastSlider");
    contrastSlider_->setAccessibleName(uiText(uitext::ContrastSliderName));
    place(contrastSlider_, 240, 792 + ContrastRowDrop, 594, 111);
    brightnessEdit_ = makeEdit(this, "brightnessEdit");
    place(brightnessEdit_, 240, 528, 123, 63);
    contrastEdit_ = makeEdit(this, "contrastEdit");
    place(contrastEdit_, 240, 720 + ContrastRowDrop, 123, 63);
    brightnessLabel->setBuddy(brightnessEdit_);
    contrastLabel->setBuddy(contrastEdit_);
    fitDesign(1152, 942 + ContrastRowDrop);
    // The graph plots two levels a pixel, so its frame keeps 128 x 128
    // pixels of the layout whatever the scale; it stands below its caption
    // wherever the even margins put that.
    graph_ = QRect(curveLabel->pos() + QPoint(0, scaled(96) - scaled(48)), QSize(128, 128));
    graphArea_ = new GraphArea([this](QPainter& painter) { paintGraph(painter); }, this);
    graphArea_->setObjectName(QStringLiteral("toneGraph"));
    graphArea_->setAccessibleName(uiText(uitext::ToneGraphName));
    graphArea_->setGeometry(graph_.adjusted(0, 0, 1, 1));

    setTabChain({okButton(), cancelButton()});
    QWidget* previous = cancelButton();
    for (QAbstractButton* item : channels_->items()) {
        setTabOrder(previous, item);
        previous = item;
    }
    setTabChain({previous, brightnessSlider_, contrastSlider_, brightnessEdit_, contrastEdit_});

    // Gain 0 everywhere until the first showing sets the identity.
    params_.fill(ChannelParams{0.0f, 0, 0, 0});

    // Connected once the controls hold their initial state. Each signal is
    // one that Qt sends only on a real change: a slider's value, a line
    // edit's text (setText with the same text sends nothing), a radio
    // button becoming checked.
    connect(okButton(), &QPushButton::clicked, this, [this] { setModalResult(ModalResult::Ok); });
    connect(brightnessSlider_, &QSlider::valueChanged, this, [this] { sliderMoved(brightnessSlider_, brightnessEdit_); });
    connect(contrastSlider_, &QSlider::valueChanged, this, [this] { sliderMoved(contrastSlider_, contrastEdit_); });
    connect(brightnessEdit_, &QLineEdit::textChanged, this, [this] { editChanged(brightnessEdit_, brightnessSlider_); });
    connect(contrastEdit_, &QLineEdit::textChanged, this, [this] { editChanged(contrastEdit_, contrastSlider_); });
    connect(channels_, &RadioGroup::choiceChanged, this, &BrightnessDialog::channelChanged);
}

void BrightnessDialog::prepareToShow()
{
    channel_ = AllChannels;
    params_[AllChannels] = ChannelParams{1.0f, 0, 0, 0};
    copyAllToChannels();
    brightnessSlider_->setValue(0);
    contrastSlider_->setValue(0);
    brightnessEdit_->setText(QStringLiteral("0"));
    contrastEdit_->setText(QStringLiteral("0"));
    channels_->setCheckedIndex(AllChannels);
    okButton()->setFocus();
}

void BrightnessDialog::sliderMoved(const QSlider* slider, QLineEdit* edit)
{
    ChannelParams& set = params_[static_cast<size_t>(channel_)];
    const int32_t position = slider->value();
    if (slider == brightnessSlider_) {
        set.Brightness = position;
        set.Offset = BrightnessOffset(position);
    } else {
        set.Contrast = position;
        set.Gain = ContrastGain(position);
    }
    if (edit != keepsTypedText_)
        edit->setText(QString::number(position));
    copyAllToChannels();
    redrawGraph();
    emit settingsChanged();
}

void BrightnessDialog::editChanged(const QLineEdit* edit, QSlider* slider)
{
    // Anything that is not an integer from -100 to 100 counts as 0.
    int32_t position = 0;
    if (!StrToInt(edit->text().toStdString(), position) || position < ToneControlMin || position > ToneControlMax)
        position = 0;
    if (position == slider->value())
        return;
    // An unfinished number counts as 0 like any other text that is not a
    // number, but the box keeps it: rewritten as "0", the "-" of "-30" would
    // become "030", and the number typed would turn positive.
    const QLineEdit* const keeps = keepsTypedText_;
    if (unfinishedInteger(edit->text()))
        keepsTypedText_ = edit;
    slider->setValue(position);
    keepsTypedText_ = keeps;
}

void BrightnessDialog::channelChanged()
{
    channel_ = channels_->checkedIndex();
    brightnessSlider_->setValue(params_[static_cast<size_t>(channel_)].Brightness);
    contrastSlider_->setValue(params_[static_cast<size_t>(channel_)].Contrast);
    copyAllToChannels();
    redrawGraph();
    emit settingsChanged();
}

void BrightnessDialog::copyAllToChannels()
{
    if (channel_ == AllChannels)
        params_[0] = params_[1] = params_[2] = params_[AllChannels];
}

void BrightnessDialog::redrawGraph()
{
    graphArea_->update();
}

void BrightnessDialog::paintGraph(QPainter& painter)
{
    const int32_t left = graph_.x(), top = graph_.y();
    const int32_t width = graph_.width(), height = graph_.height();
    // A one-pixel black outline along columns left and left + width and rows
    // top and top + height, white inside; this also wipes the old line.
    painter.fillRect(QRect(left, top, width + 1, height + 1), Qt::black);
    painter.fillRect(QRect(left + 1, top + 1, width - 1, height - 1), Qt::white);

    const ToneGraphLine line = ToneGraph(left, top, width, height, params_[static_cast<size_t>(channel_)]);
    if (!line.Visible)
        return;
    const QColor colour = lineColor(channel_);
    if (painter.device()->devicePixelRatioF() == 1.0) {
        painter.setPen(QPen(colour, 0));
        painter.drawPoints(penLine(line.X1, line.Y1, line.X2, line.Y2));
        return;
    }
    // On a denser screen each pixel of the layout covers several of the
    // screen's, and the steps of the pixel line would fall apart into dots:
    // draw one solid line a layout pixel wide through the same pixel
    // centres, again leaving the end pixel to the frame.
    painter.setClipRegion(QRegion(left, top, width + 1, height + 1) - QRegion(line.X2, line.Y2, 1, 1));
    painter.setPen(QPen(colour, 1.0, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(QPointF(line.X1 + 0.5, line.Y1 + 0.5), QPointF(line.X2 + 0.5, line.Y2 + 0.5));
}
