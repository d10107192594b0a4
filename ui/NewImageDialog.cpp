#include "ui/NewImageDialog.h"

#include "ui/CommonDialogs.h"
#include "ui/PlatformBackend.h"
#include "ui/Texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ColorSwatch::ColorSwatch(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(uiText(uitext::ColorSwatchName));
    setColor(color_);
}

void ColorSwatch::setColor(RgbColor colour)
{
    color_ = colour;
    const QColor shown = toQColor(colour);
    setAccessibleDescription(uiText(uitext::SwatchColour).arg(shown.red()).arg(shown.green()).arg(shown.blue()));
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    // A black line one pixel of the layout wide around the colour, filled
    // rather than stroked so that it stays even on a denser screen.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), toQColor(color_));
    if (hasFocus()) {
        // A frame in the highlight colour inside the outline; a style's own
        // focus frame may tint the inside, and the colour must show true.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(2, 2, -2, -2));
    }
}

void ColorSwatch::mousePressEvent(QMouseEvent*)
{
    emit pressed();
}

void ColorSwatch::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Taken here, so Enter does not press the dialog's default button.
        event->accept();
        emit pressed();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

NewImageDialog::NewImageDialog(QWidget* parent) : SizeDialog(parent)
{
    setWindowTitle(uiText(uitext::NewImageTitle));
    addSizeFields(372, uitext::NewWidthLabel, uitext::NewHeightLabel, 492, 348);
    widthEdit()->setText(uiText(uitext::DefaultSide));
    heightEdit()->setText(uiText(uitext::DefaultSide));
    place(new QLabel(uiText(uitext::BackgroundLabel), this), 74, 290);
    swatch_ = new ColorSwatch(this);
    swatch_->setObjectName(QStringLiteral("colorSwatch"));
    place(swatch_, 296, 270, 200, 78);
    fitDesign(1182, 422);
    swatch_->setColor(0xFFFFFF);
    connect(swatch_, &ColorSwatch::pressed, this, &NewImageDialog::chooseBackground);
    setTabOrder(heightEdit(), swatch_);
}

void NewImageDialog::okClicked()
{
    if (!acceptTypedSize())
        return;
    background_ = swatch_->color();
    setModalResult(ModalResult::Ok);
}

void NewImageDialog::chooseBackground()
{
    if (const std::optional<RgbColor> chosen = chooseColor(swatch_->color(), this))
        swatch_->setColor(*chosen);
}
