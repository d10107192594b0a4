/*
 * Builds the new-image dialog and its colour swatch with the TForm layout helpers, and turns a
 * confirmed size and colour into the dialog's result. The constructor sizes the client area first,
 * because Place and PlaceLabel scale by the design DPI that SetDesignClientSize stores. After that
 * it creates the controls, the tab order and the handlers. OK writes NewWidth, NewHeight and
 * NewColor only when the size check passes; the swatch opens the colour dialog and keeps the
 * colour chosen there.
 */
#include "ui/NewImage.h"

#include "ui/Main.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

TNewImgDlg* NewImgDlg = nullptr;

namespace {

constexpr int DesignDpi = 144;
constexpr int LabelGap = 8;   // design units between a label and its control

}  // namespace

ColorSwatch::ColorSwatch(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColorSwatch::SetBrushColor(TColor colour)
{
    brushColor_ = colour;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(ToQColor(brushColor_));
    // With a one-pixel pen, drawRect covers one pixel more than the rectangle, so shrinking it by
    // one keeps the right and bottom lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColorSwatch::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

TNewImgDlg::TNewImgDlg(QWidget* parent) : TForm(parent)
{
    setWindowTitle(QStringLiteral("Создание нового изображения"));
    // The captions are measured to pick the design DPI below. Take room 246 - 37 - 8 = 201 and a
    // caption 200 pixels wide on a 96 DPI screen: this gives 201 * 96 / 200 = 96, so 201 design
    // units scale to 201 pixels.
    const QString widthCaption = QStringLiteral("Размер по горизонтали:");
    const QString heightCaption = QStringLiteral("Размер по вертикали:");
    const QString colourCaption = QStringLiteral("Цвет фона:");
    // The labels end a little before the edit boxes and the swatch.
    SetDesignClientSize(591, 211,
                        std::min(FittingDesignDpi(DesignDpi, 246 - 37 - LabelGap, {widthCaption, heightCaption}),
                                 FittingDesignDpi(DesignDpi, 148 - 37 - LabelGap, {colourCaption})));

    OKBtn = AddButton(QStringLiteral("OK"), 462, 12, 115, 39);
    OKBtn->setDefault(true);
    CancelBtn = AddButton(QStringLiteral("Отмена"), 462, 58, 115, 39);
    Bevel1 = AddBevel(12, 12, 433, 186);
    Label1 = new QLabel(widthCaption, this);
    PlaceLabel(Label1, 37, 43);
    WidthEdit = new QLineEdit(QStringLiteral("256"), this);
    Place(WidthEdit, 246, 37, 174, 28);
    Label2 = new QLabel(heightCaption, this);
    PlaceLabel(Label2, 37, 92);
    HeightEdit = new QLineEdit(QStringLiteral("256"), this);
    Place(HeightEdit, 246, 86, 174, 28);
    Label3 = new QLabel(colourCaption, this);
    PlaceLabel(Label3, 37, 145);
    ColorShape = new ColorSwatch(this);
    Place(ColorShape, 148, 135, 100, 39);
    ColorShape->SetBrushColor(0xFFFFFF);
    ColorDialog.Color = 0xFFFFFF;

    // A plain QWidget takes no focus by default, so the chain ends at the height box.
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, WidthEdit);
    setTabOrder(WidthEdit, HeightEdit);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(OKBtn); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(ColorShape, &ColorSwatch::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                ColorShapeMouseDown(ColorShape, button, shift, x, y);
            });
}

void TNewImgDlg::OKBtnClick(QObject*)
{
    // On failure, returning keeps the dialog open and leaves NewColor at the value of the last
    // accepted OK.
    if (!TMainForm::CheckSize(WidthEdit->text(), HeightEdit->text(), NewWidth, NewHeight))
        return;
    NewColor = ColorShape->BrushColor();
    SetModalResult(mrOk);
}

void TNewImgDlg::ColorShapeMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    // Execute changes ColorDialog.Color only on a choice, so after a cancel the swatch and the
    // dialog still agree.
    if (ColorDialog.Execute(this))
        ColorShape->SetBrushColor(ColorDialog.Color);
}
