#include "ui/Bright.h"

#include "core/Convert.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cstdlib>

TBrightDlg* BrightDlg = nullptr;

namespace {

// Runs handler with control as the sender whenever control emits signal.
template <class Control, class Signal>
void Hook(TBrightDlg* form, Control* control, Signal signal, void (TBrightDlg::*handler)(QObject*))
{
    QObject::connect(control, signal, form, [form, control, handler] { (form->*handler)(control); });
}

QSlider* MakeTrackBar(QWidget* parent)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(ToneControlMin, ToneControlMax);
    bar->setValue(0);
    bar->setSingleStep(1);
    bar->setPageStep(20);
    bar->setTickInterval(10);
    bar->setTickPosition(QSlider::TicksBothSides);
    return bar;
}

// The pen of each channel's line: red, green, blue, and black for all.
QColor LineColor(int32_t channel)
{
    switch (channel) {
    case 0: return QColor(255, 0, 0);
    case 1: return QColor(0, 128, 0);
    case 2: return QColor(0, 0, 255);
    default: return QColor(0, 0, 0);
    }
}

// The pixels of a one-pixel line drawn with a pen moved to (x1, y1) and drawn
// to (x2, y2): Bresenham's steps from the start, which is covered, to the
// end, which is not, so that lines joined end to start cover every pixel
// once.
QPolygon PenLine(int x1, int y1, int x2, int y2)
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

}  // namespace

TBrightDlg::TBrightDlg(QWidget* parent) : TForm(parent)
{
    setWindowTitle(QStringLiteral("Яркость/контраст"));
    // The design's places suit a small dialog font.
    QFont small = font();
    small.setPixelSize(Scaled(10));
    setFont(small);
    SetDesignClientSize(384, 314, 96);

    OKBtn = AddButton(QStringLiteral("OK"), 300, 8, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = AddButton(QStringLiteral("Отмена"), 300, 38, 75, 25);

    Bevel1 = AddBevel(8, 8, 281, 297);

    Channels = new TRadioGroup(QStringLiteral("Каналы"),
                               {QStringLiteral("R (красный)"), QStringLiteral("G (зелёный)"),
                                QStringLiteral("B (синий)"), QStringLiteral("RGB (все)")},
                               this);
    Place(Channels, 168, 32, 105, 129);
    Channels->SetItemIndex(3);

    Label1 = new QLabel(QStringLiteral("Функция преобразования:"), this);
    PlaceLabel(Label1, 24, 16);

    // The graph plots two levels a pixel, so its frame keeps 128 x 128 at
    // any screen resolution.
    Shape = new QWidget(this);
    Shape->setGeometry(Scaled(24), Scaled(32), 128, 128);
    Shape->hide();

    Label2 = new QLabel(QStringLiteral("Яркость:"), this);
    PlaceLabel(Label2, 24, 180);
    BrightTrack = MakeTrackBar(this);
    Place(BrightTrack, 80, 200, 198, 37);
    Label3 = new QLabel(QStringLiteral("Контраст:"), this);
    PlaceLabel(Label3, 24, 244);
    ContTrack = MakeTrackBar(this);
    Place(ContTrack, 80, 264, 198, 37);
    BrightEdit = new QLineEdit(QStringLiteral("0"), this);
    Place(BrightEdit, 80, 176, 41, 21);
    ContEdit = new QLineEdit(QStringLiteral("0"), this);
    Place(ContEdit, 80, 240, 41, 21);

    setTabOrder(OKBtn, CancelBtn);
    QWidget* previous = CancelBtn;
    for (QAbstractButton* item : Channels->Buttons->buttons()) {
        setTabOrder(previous, item);
        previous = item;
    }
    setTabOrder(previous, BrightTrack);
    setTabOrder(BrightTrack, ContTrack);
    setTabOrder(ContTrack, BrightEdit);
    setTabOrder(BrightEdit, ContEdit);

    // Zero until the first showing sets them.
    for (ChannelParams& set : Params)
        set = ChannelParams{0.0f, 0, 0, 0};
    Channel = 0;

    // The events, once the controls hold their initial state. Each signal is
    // one that Qt sends only on a real change: a slider's value, a line
    // edit's text (setText with the same text sends nothing), a radio
    // button becoming checked.
    Hook(this, OKBtn, &QPushButton::clicked, &TBrightDlg::OKBtnClick);
    Hook(this, CancelBtn, &QPushButton::clicked, &TBrightDlg::CancelBtnClick);
    Hook(this, BrightTrack, &QSlider::valueChanged, &TBrightDlg::BrightTrackChange);
    Hook(this, ContTrack, &QSlider::valueChanged, &TBrightDlg::ContTrackChange);
    Hook(this, BrightEdit, &QLineEdit::textChanged, &TBrightDlg::BrightEditChange);
    Hook(this, ContEdit, &QLineEdit::textChanged, &TBrightDlg::ContEditChange);
    Hook(this, Channels, &TRadioGroup::Click, &TBrightDlg::ChannelsClick);
}

void TBrightDlg::FormShow()
{
    Channel = 3;
    Params[3] = ChannelParams{1.0f, 0, 0, 0};
    UpdateRGB();
    BrightTrack->setValue(0);
    ContTrack->setValue(0);
    BrightEdit->setText(QStringLiteral("0"));
    ContEdit->setText(QStringLiteral("0"));
    Channels->SetItemIndex(3);
    OKBtn->setFocus();
}

void TBrightDlg::BrightTrackChange(QObject*)
{
    ChannelParams& set = Params[Channel];
    set.Brightness = BrightTrack->value();
    BrightEdit->setText(QString::number(set.Brightness));
    set.Offset = BrightnessOffset(set.Brightness);
    UpdateRGB();
    DrawGraph();
}

void TBrightDlg::ContTrackChange(QObject*)
{
    ChannelParams& set = Params[Channel];
    set.Contrast = ContTrack->value();
    ContEdit->setText(QString::number(set.Contrast));
    set.Gain = ContrastGain(set.Contrast);
    UpdateRGB();
    DrawGraph();
}

int32_t TBrightDlg::EditPosition(const QLineEdit* edit)
{
    int32_t value = 0;
    if (!StrToInt(edit->text().toStdString(), value))
        return 0;
    return value < ToneControlMin || value > ToneControlMax ? 0 : value;
}

void TBrightDlg::BrightEditChange(QObject*)
{
    const int32_t position = EditPosition(BrightEdit);
    if (position != BrightTrack->value())
        BrightTrack->setValue(position);
}

void TBrightDlg::ContEditChange(QObject*)
{
    const int32_t position = EditPosition(ContEdit);
    if (position != ContTrack->value())
        ContTrack->setValue(position);
}

void TBrightDlg::ChannelsClick(QObject*)
{
    Channel = Channels->ItemIndex();
    BrightTrack->setValue(Params[Channel].Brightness);
    ContTrack->setValue(Params[Channel].Contrast);
    UpdateRGB();
    DrawGraph();
}

void TBrightDlg::OKBtnClick(QObject*)
{
    SetModalResult(mrOk);
}

void TBrightDlg::CancelBtnClick(QObject*)
{
    SetModalResult(mrCancel);
}

void TBrightDlg::UpdateRGB()
{
    if (Channel == 3)
        Params[0] = Params[1] = Params[2] = Params[3];
}

void TBrightDlg::DrawGraph()
{
    const QRect frame = Shape->geometry();
    update(frame.adjusted(0, 0, 1, 1));
}

void TBrightDlg::paintEvent(QPaintEvent*)
{
    FormPaint(this);
}

void TBrightDlg::FormPaint(QObject*)
{
    QPainter painter(this);
    PaintGraph(painter);
}

void TBrightDlg::PaintGraph(QPainter& painter)
{
    const QRect frame = Shape->geometry();
    const int32_t left = frame.x(), top = frame.y();
    const int32_t width = frame.width(), height = frame.height();
    // A one-pixel black outline along columns left and left + width and rows
    // top and top + height, white inside; this also wipes the old line.
    painter.fillRect(QRect(left, top, width + 1, height + 1), Qt::black);
    painter.fillRect(QRect(left + 1, top + 1, width - 1, height - 1), Qt::white);

    const ToneGraphLine line = ToneGraph(left, top, width, height, Params[Channel]);
    if (!line.Visible)
        return;
    painter.setPen(QPen(LineColor(Channel), 0));
    painter.drawPoints(PenLine(line.X1, line.Y1, line.X2, line.Y2));
}
