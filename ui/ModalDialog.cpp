/*
 * Controls are laid out in design units and scaled to the screen's logical DPI. Each place()
 * records a control's design rectangle and sets its geometry at once. fitDesign(), called after
 * the controls are placed, lowers the scale until every control lies inside the client area and no
 * two clash, then applies the shared right edges and frame margins, fixes the dialog's size and
 * centres it. showModal() resets the result and adds the actions given by keepOpenWhileShown()
 * only while the dialog is shown; setModalResult() closes a visible dialog with the chosen result.
 */
#include "ui/ModalDialog.h"

#include "ui/FrameMargins.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>

namespace {

// Design units between a caption and the control beside it.
constexpr int CaptionGap = 16;
// The largest scale fitDesign() goes to: four times the screen's.
constexpr int SmallestScaleDpi = DesignDpi / 4;

// A label, a button, a radio button, a check box or a captioned group.
bool showsCaption(const QWidget* control)
{
    return qobject_cast<const QLabel*>(control) || qobject_cast<const QAbstractButton*>(control) ||
           qobject_cast<const QGroupBox*>(control);
}

// A caption read before the control on its right.
bool captionBeside(const QWidget* control)
{
    return qobject_cast<const QLabel*>(control) || qobject_cast<const QRadioButton*>(control) ||
           qobject_cast<const QCheckBox*>(control);
}

// A bare frame drawn behind a group of controls.
bool isFrame(const QWidget* control)
{
    // An exact class match: a QLabel also derives from QFrame but is not taken for a frame here.
    return control->metaObject() == &QFrame::staticMetaObject;
}

// Whether two controls at these places spoil each other: on top of each
// other, one across the other's frame line, or a caption without its gap
// before the control beside it.
bool clash(const QWidget* a, QRect placeA, const QWidget* b, QRect placeB, int gap)
{
    // Two frames may overlap or nest freely.
    if (isFrame(a) && isFrame(b))
        return false;
    if (isFrame(a) || isFrame(b)) {
        const auto* frame = static_cast<const QFrame*>(isFrame(a) ? a : b);
        const QRect border = isFrame(a) ? placeA : placeB, other = isFrame(a) ? placeB : placeA;
        const int line = frame->frameWidth();
        // A control may lie wholly outside the frame or wholly inside its border line. With a
        // 100×100 frame at 0,0 and a 2-pixel line, a control starting at x=1 crosses the line and
        // clashes.
        return border.intersects(other) && !border.adjusted(line, line, -line, -line).contains(other);
    }
    // The gap is added to a beside-caption's right. A label ending at x=50 with a gap of 16
    // clashes with a control starting at x=60.
    if (captionBeside(a))
        placeA.setRight(placeA.right() + gap);
    if (captionBeside(b))
        placeB.setRight(placeB.right() + gap);
    return placeA.intersects(placeB);
}

}  // namespace

ModalDialog::ModalDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);
}

void ModalDialog::setModalResult(ModalResult result)
{
    modalResult_ = result;
    // A result set while hidden is only stored.
    if (result != ModalResult::None && isVisible())
        done(static_cast<int>(result));
}

ModalResult ModalDialog::showModal()
{
    // Reset so that a result left from an earlier showing is not returned.
    modalResult_ = ModalResult::None;
    prepareToShow();
    addActions(openActions_);
    // The opener's actions are removed however the showing ends, an exception included.
    const auto removeActions = qScopeGuard([this] {
        for (QAction* action : std::as_const(openActions_))
            removeAction(action);
    });
    modalResult_ = platform().showModal(*this);
    return modalResult_;
}

void ModalDialog::keepOpenWhileShown(QWidget* area, const QList<QAction*>& actions)
{
    openArea_ = area;
    // Actions are kept only together with an area. Passing nullptr drops both.
    openActions_ = area ? actions : QList<QAction*>();
}

int ModalDialog::scaled(int designLength) const
{
    // Integer division truncates. A lower scaleDpi_ enlarges everything: at a logical DPI of 120
    // and a scale of 96, a length of 10 gives 12.
    return designLength * logicalDpiX() / scaleDpi_;
}

void ModalDialog::reject()
{
    setModalResult(ModalResult::Cancel);
}

void ModalDialog::place(QWidget* control, int left, int top, int width, int height)
{
    // The stored rectangle stays in design units; fitDesign() recomputes every screen rectangle
    // from it.
    placements_.push_back({control, QRect(left, top, width, height)});
    control->setGeometry(screenRect(placements_.back()));
}

QRect ModalDialog::screenRect(const Placement& placement) const
{
    const QRect& design = placement.design;
    QSize size(scaled(design.width()), scaled(design.height()));
    // A captioned control is never smaller than its text needs, taking the larger of its size
    // hints per dimension. This growth is what can make placements clash at a given scale.
    if (showsCaption(placement.control))
        size = size.expandedTo(placement.control->sizeHint().expandedTo(placement.control->minimumSizeHint()));
    return QRect(QPoint(scaled(design.left()), scaled(design.top())), size);
}

bool ModalDialog::placementsFit() const
{
    const QRect client(0, 0, scaled(designSize_.width()), scaled(designSize_.height()));
    const int gap = scaled(CaptionGap);
    std::vector<QRect> rects;
    for (const Placement& placement : placements_)
        rects.push_back(screenRect(placement));
    // Every control must lie inside the scaled client area, and each pair is checked once.
    for (size_t i = 0; i < rects.size(); ++i) {
        if (!client.contains(rects[i]))
            return false;
        for (size_t j = i + 1; j < rects.size(); ++j)
            if (clash(placements_[i].control, rects[i], placements_[j].control, rects[j], gap))
                return false;
    }
    return true;
}

void ModalDialog::fitDesign(int width, int height)
{
    // Set before the loop, since placementsFit() reads it. The loop stops at SmallestScaleDpi even
    // when the controls still do not fit.
    designSize_ = QSize(width, height);
    // The scale stays a whole number of unit pairs an inch, so that a layout
    // drawn in pairs of units scales as on its own grid.
    for (scaleDpi_ = DesignDpi; scaleDpi_ > SmallestScaleDpi && !placementsFit(); scaleDpi_ -= 2) {
    }
    std::vector<QWidget*> controls;
    std::vector<QRect> places;
    for (const Placement& placement : placements_) {
        controls.push_back(placement.control);
        places.push_back(screenRect(placement));
    }
    // Shared edges and even margins are worked on the screen rectangles. The margins' growth
    // enlarges the dialog beyond its scaled design size.
    shareRightEdges(sharedRightEdges_, controls, places);
    const QSize growth = evenFrameMargins(controls, places);
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i]->setGeometry(places[i]);
    setFixedSize(QSize(scaled(width), scaled(height)) + growth);
    // Centred on the primary screen's available area, when there is a screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(this->width() / 2, this->height() / 2));
    }
}

void ModalDialog::endTogether(std::initializer_list<QWidget*> controls)
{
    // Groups are only read by fitDesign(), so they must be given before it runs.
    sharedRightEdges_.emplace_back(controls);
}

void ModalDialog::addOkCancel(int left, int top, int width, int height, int gap)
{
    okButton_ = new QPushButton(uiText(uitext::Ok), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    place(okButton_, left, top, width, height);
    // Enter triggers OK as the default button. Only Cancel is connected here, to the Cancel
    // result.
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(uiText(uitext::Cancel), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    // Cancel sits one button height plus the gap below OK.
    place(cancelButton_, left, top + height + gap, width, height);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { setModalResult(ModalResult::Cancel); });
}

QFrame* ModalDialog::addBevel(int left, int top, int width, int height)
{
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("bevel"));
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    place(bevel, left, top, width, height);
    // Put behind all sibling controls so that it stays under the group it frames.
    bevel->lower();
    return bevel;
}

void ModalDialog::setTabChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        // Each widget's tab successor becomes the next one in the list; a list of fewer than two
        // sets nothing.
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }
}
