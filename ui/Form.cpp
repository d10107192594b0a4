/*
 * Provides the base for modal dialogs: a modal result whose change from None ends the showing, a
 * showing run through the platform after prepareToShow(), and a layout given in design units.
 * Every length goes through scaled(), which turns design units into pixels at logicalDpiX() pixels
 * for every scaleDpi_ units. setDesignSize() may lower scaleDpi_ so captions fit, and place(),
 * addOkCancel() and addBevel() all use the scale in force when they are called.
 */
#include "ui/Form.h"

#include "ui/Texts.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

ModalDialog::ModalDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
}

void ModalDialog::setModalResult(ModalResult result)
{
    modalResult_ = result;
    // A result set while the dialog is hidden is only stored; done() runs only for a shown dialog.
    if (result != ModalResult::None && isVisible())
        done(static_cast<int>(result));
}

ModalResult ModalDialog::showModal()
{
    // Cleared first so that a result left from the last showing is not returned for this one.
    modalResult_ = ModalResult::None;
    prepareToShow();
    modalResult_ = platform().showModal(*this);
    return modalResult_;
}

int ModalDialog::scaled(int designLength) const
{
    // Integer arithmetic truncates: 24 units at 96 dpi on the 288 scale give 8 pixels.
    return designLength * logicalDpiX() / scaleDpi_;
}

void ModalDialog::reject()
{
    setModalResult(ModalResult::Cancel);
}

void ModalDialog::setDesignSize(int width, int height, std::initializer_list<CaptionRoom> rooms)
{
    // The scale stays a whole number of unit pairs an inch, so that a layout
    // drawn in pairs of units scales as on its own grid.
    scaleDpi_ = DesignDpi;
    // Each caption may lower the scale, never raise it, kept even and at least 2. For example, a
    // 300-unit room, 96 dpi and a 120-pixel caption give 300*96/120 = 240, so scaled(300) becomes
    // exactly 120 pixels.
    for (const CaptionRoom& room : rooms)
        for (const QString& caption : room.captions)
            if (const int wide = fontMetrics().horizontalAdvance(caption); wide > 0)
                scaleDpi_ = std::clamp(room.room * logicalDpiX() / wide / 2 * 2, 2, scaleDpi_);
    setFixedSize(scaled(width), scaled(height));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(this->width() / 2, this->height() / 2));
    }
}

void ModalDialog::place(QWidget* control, int left, int top, int width, int height, Growth growth)
{
    QSize size(scaled(width), scaled(height));
    const bool captioned = qobject_cast<QLabel*>(control) || qobject_cast<QRadioButton*>(control) ||
                           qobject_cast<QCheckBox*>(control);
    // expandedTo only grows, so a captioned control is never smaller than its design rectangle.
    if (captioned || growth == Growth::SizeHint)
        size = size.expandedTo(control->sizeHint());
    control->setGeometry(QRect(QPoint(scaled(left), scaled(top)), size));
}

void ModalDialog::addOkCancel(int left, int top, int width, int height, int gap, Growth growth)
{
    okButton_ = new QPushButton(uiText(uitext::Ok), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    place(okButton_, left, top, width, height, growth);
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(uiText(uitext::Cancel), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    place(cancelButton_, left, top + height + gap, width, height, growth);
    // OK gets no handler here; each dialog connects its own.
    connect(cancelButton_, &QPushButton::clicked, this, [this] { setModalResult(ModalResult::Cancel); });
}

QFrame* ModalDialog::addBevel(int left, int top, int width, int height)
{
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("bevel"));
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    place(bevel, left, top, width, height);
    // Put at the bottom of the sibling stack, so the frame is drawn behind controls created before
    // it.
    bevel->lower();
    return bevel;
}

void ModalDialog::setTabChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }
}
