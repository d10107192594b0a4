#include "ui/FilterDialog.h"

#include "core/Convert.h"
#include "core/Messages.h"
#include "ui/RadioGroup.h"
#include "ui/Texts.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr int CellTextRoom = 11;   // characters a cell has room for

bool IsEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The character a key press stands for: 13 for Enter, else its text's first
// character; null for keys without one (arrows, F2).
QChar KeyCharacter(const QKeyEvent* event)
{
    if (IsEnter(event))
        return QChar(13);
    return event->text().isEmpty() ? QChar() : event->text().front();
}

}  // namespace

QString CoefficientText(float value)
{
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 2);
    if (result.ptr - text > CellTextRoom)
        result = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::scientific, 4);
    return QString::fromLatin1(text, result.ptr - text);
}

QString ExactCoefficientText(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, result.ptr - text);
}

bool ReadCoefficient(const QString& text, float& value)
{
    long double real = 0;
    return StrToFloat(text.toStdString(), ".,", real) && RealToCoefficient(real, value);
}

// Makes the in-place editor of a cell: a frameless line edit whose every
// change of text is reported by the grid, and whose keys reach the grid's
// characterTyped() before the editor handles them.
class GridCellDelegate : public QStyledItemDelegate {
public:
    explicit GridCellDelegate(CoefficientGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString tip = grid_->cellToolTip(index.column(), index.row());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
        return true;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        const int col = index.column(), row = index.row();
        CoefficientGrid* grid = grid_;
        QObject::connect(editor, &QLineEdit::textEdited, grid,
                         [grid, col, row](const QString& text) { emit grid->cellTextEdited(col, row, text); });
        grid_->editor_ = editor;
        grid_->editIndex_ = index;
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (grid_->editor_ == editor) {
            grid_->editor_ = nullptr;
            grid_->editIndex_ = QPersistentModelIndex();
        }
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            QChar character = KeyCharacter(key);
            if (!character.isNull()) {
                // A message shown by the handler takes the focus, which ends
                // the editing: the editor may be gone when it returns.
                const QPointer<QObject> editor(object);
                emit grid_->characterTyped(character);
                if (!editor || editor != grid_->editor_)
                    return true;
            }
            // Esc ends the editing, keeping the text typed: its value is
            // already stored, and the cell should show what was stored.
            if (key->key() == Qt::Key_Escape) {
                if (auto* editor = qobject_cast<QWidget*>(object)) {
                    emit commitData(editor);
                    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                }
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    CoefficientGrid* grid_;
};

CoefficientGrid::CoefficientGrid(QWidget* parent) : QTableWidget(parent)
{
    setItemDelegate(new GridCellDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) { fitColumn(cell->column()); });
}

QString CoefficientGrid::cellText(int col, int row) const
{
    if (editor_ && editIndex_.isValid() && editIndex_.column() == col && editIndex_.row() == row)
        return editor_->text();
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->text() : QString();
}

void CoefficientGrid::setCellText(int col, int row, const QString& text)
{
    if (QTableWidgetItem* cell = item(row, col))
        cell->setText(text);
    else
        setItem(row, col, new QTableWidgetItem(text));
    // The open editor shows the new text too (setText reports no edit).
    if (editor_ && editIndex_.isValid() && editIndex_.column() == col && editIndex_.row() == row)
        editor_->setText(text);
}

void CoefficientGrid::setValueTip(int col, int row, const QString& valueTip)
{
    valueTips_[{col, row}] = valueTip;
}

QString CoefficientGrid::cellToolTip(int col, int row) const
{
    const QTableWidgetItem* cell = item(row, col);
    if (!cell)
        return QString();
    const auto tip = valueTips_.find({col, row});
    const QString text = cell->text(), valueTip = tip == valueTips_.end() ? QString() : tip->second;
    if (neededWidth(text) <= columnWidth(col) || text == valueTip)
        return valueTip;
    return valueTip.isEmpty() ? text : text + QLatin1Char('\n') + valueTip;
}

void CoefficientGrid::setSide(int side)
{
    setRowCount(side);
    setColumnCount(side);
    for (int col = 0; col < side; ++col)
        fitColumn(col);
}

void CoefficientGrid::setCellSize(int width, int height)
{
    leastColumnWidth_ = width;
    horizontalHeader()->setDefaultSectionSize(width);
    // A row is never lower than a line of text and the grid line below it.
    verticalHeader()->setDefaultSectionSize(std::max(height, fontMetrics().height() + 1));
    for (int col = 0; col < columnCount(); ++col)
        fitColumn(col);
}

int CoefficientGrid::neededWidth(const QString& text) const
{
    // The style keeps a margin on either side of an item's text, and the
    // grid line takes the column's last pixel.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int textWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)));
    return textWidth + 2 * margin + (showGrid() ? 1 : 0);
}

void CoefficientGrid::fitColumn(int col)
{
    int width = leastColumnWidth_;
    for (int row = 0; row < rowCount(); ++row)
        if (const QTableWidgetItem* cell = item(row, col))
            width = std::max(width, neededWidth(cell->text()));
    const int widest = std::max(leastColumnWidth_, maximumViewportSize().width());
    setColumnWidth(col, std::min(width, widest));
}

void CoefficientGrid::keyPressEvent(QKeyEvent* event)
{
    if (IsEnter(event)) {
        // While a cell is edited the editor's Enter also reaches the grid;
        // it has been handled there.
        if (state() != EditingState) {
            QChar key(13);
            emit characterTyped(key);
            if (currentIndex().isValid())
                edit(currentIndex(), EditKeyPressed, event);
        }
        event->accept();
        return;
    }
    // Other character keys reach characterTyped() from the editor they open.
    QTableWidget::keyPressEvent(event);
}

FilterDialog::FilterDialog(QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle(uiText(uitext::FilterTitle));
    addOkCancel(900, 24, 225, 75, 15);
    addBevel(24, 24, 843, 747);
    place(new QLabel(uiText(uitext::CoefficientsLabel), this), 72, 60, 381, 39);
    auto* normalizeButton = new QPushButton(uiText(uitext::Normalize), this);
    normalizeButton->setObjectName(QStringLiteral("normalizeButton"));
    place(normalizeButton, 528, 48, 291, 51);
    sizeGroup_ = new RadioGroup(uiText(uitext::KernelSizeGroup),
                                {uiText(uitext::Kernel3), uiText(uitext::Kernel5), uiText(uitext::Kernel7)}, this);
    sizeGroup_->setObjectName(QStringLiteral("sizeGroup"));
    place(sizeGroup_, 72, 504, 315, 219);
    sizeGroup_->setCheckedIndex(0);
    grid_ = new CoefficientGrid(this);
    grid_->setObjectName(QStringLiteral("coefficientGrid"));
    place(grid_, 72, 120, 702, 366);
    grid_->setSide(3);
    presetGroup_ = new RadioGroup(
        uiText(uitext::PresetGroup),
        {uiText(uitext::IdentityPreset), uiText(uitext::BlurPreset), uiText(uitext::SharpenPreset)}, this);
    presetGroup_->setObjectName(QStringLiteral("presetGroup"));
    place(presetGroup_, 432, 504, 387, 219);
    presetGroup_->setCheckedIndex(0);
    fitDesign(1152, 786);
    grid_->setCellSize(scaled(96), scaled(48));

    setTabChain({okButton(), cancelButton(), normalizeButton, sizeGroup_, grid_, presetGroup_});

    connect(okButton(), &QPushButton::clicked, this, [this] { setModalResult(ModalResult::Ok); });
    connect(normalizeButton, &QPushButton::clicked, this, &FilterDialog::normalize);
    connect(sizeGroup_, &RadioGroup::choiceChanged, this, &FilterDialog::kernelSizeChanged);
    connect(presetGroup_, &RadioGroup::choiceChanged, this, &FilterDialog::presetChanged);
    connect(grid_, &CoefficientGrid::cellTextEdited, this, &FilterDialog::cellEdited);
    connect(grid_, &CoefficientGrid::characterTyped, this, &FilterDialog::characterTyped);

    kernel_.Size = 3;
    kernelSizeChanged();
    setIdentity();
}

void FilterDialog::kernelSizeChanged()
{
    const int old = kernel_.Size;
    const int size = 2 * sizeGroup_->checkedIndex() + 3;
    kernel_.Size = size;
    grid_->setSide(size);
    grid_->setCurrentCell(size / 2, size / 2);
    if (old >= size) {
        emit settingsChanged();
        return;
    }
    // What comes into the block starts at 0; the old block stays top left.
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            if (r >= old || c >= old)
                kernel_.At(r, c) = 0.0f;
    showKernel();
    emit settingsChanged();
}

void FilterDialog::presetChanged()
{
    switch (presetGroup_->checkedIndex()) {
    case 0: setIdentity(); break;
    case 1: setBlur(); break;
    case 2: setSharpen(); break;
    }
    showKernel();
    emit settingsChanged();
}

void FilterDialog::showKernel()
{
    for (int r = 0; r < kernel_.Size; ++r)
        for (int c = 0; c < kernel_.Size; ++c) {
            grid_->setCellText(c, r, CoefficientText(kernel_.At(r, c)));
            grid_->setValueTip(c, r, ExactCoefficientText(kernel_.At(r, c)));
        }
}

void FilterDialog::setIdentity()
{
    for (int r = 0; r < kernel_.Size; ++r)
        for (int c = 0; c < kernel_.Size; ++c)
            kernel_.At(r, c) = 0.0f;
    kernel_.At(kernel_.Size / 2, kernel_.Size / 2) = 1.0f;
}

void FilterDialog::setBlur()
{
    const float v = static_cast<float>(1.0 / (kernel_.Size * kernel_.Size));
    for (int r = 0; r < kernel_.Size; ++r)
        for (int c = 0; c < kernel_.Size; ++c)
            kernel_.At(r, c) = v;
}

// Sharpening: the centre pixel against a cone-shaped surround. Cells at
// city-block distance d (1 to half) from the centre weigh -(half + 1 - d)
// units, falling off linearly towards the edge of the diamond; the corners
// beyond it are 0; the centre makes the sum exactly 1, so a flat area keeps
// its level and normalising changes nothing. Every weight is a binary
// fraction, so the cells show it exactly:
//   3 x 3: centre 5, -1 on the four edge neighbours;
//   5 x 5: centre 5, -0.5 at distance 1, -0.25 at distance 2;
//   7 x 7: centre 6, -0.375 at distance 1, -0.25 at 2, -0.125 at 3.
void FilterDialog::setSharpen()
{
    const int half = kernel_.Size / 2;
    const float unit = half == 1 ? 1.0f : half == 2 ? 0.25f : 0.125f;
    float surround = 0.0f;
    for (int r = 0; r < kernel_.Size; ++r)
        for (int c = 0; c < kernel_.Size; ++c) {
            const int d = std::abs(r - half) + std::abs(c - half);
            const float w = d >= 1 && d <= half ? -unit * static_cast<float>(half + 1 - d) : 0.0f;
            kernel_.At(r, c) = w;
            surround += w;
        }
    kernel_.At(half, half) = 1.0f - surround;
}

void FilterDialog::prepareToShow()
{
    showKernel();
}

void FilterDialog::normalize()
{
    float sum = 0.0f;
    for (int r = 0; r < kernel_.Size; ++r)
        for (int c = 0; c < kernel_.Size; ++c)
            sum += kernel_.At(r, c);
    // A zero sum cannot be normalised, nor one that ran beyond the float
    // range (dividing by it would wipe the kernel out).
    if (sum == 0.0f || !std::isfinite(sum))
        return;
    FilterKernel normalised = kernel_;
    for (int r = 0; r < kernel_.Size; ++r)
        for (int c = 0; c < kernel_.Size; ++c) {
            float& k = normalised.At(r, c);
            k = k / sum;
            if (!std::isfinite(k))   // a tiny sum: the kernel would leave the float range
                return;
        }
    kernel_ = normalised;
    showKernel();
    emit settingsChanged();
}

void FilterDialog::cellEdited(int col, int row, const QString& text)
{
    if (col < 0 || col >= kernel_.Size || row < 0 || row >= kernel_.Size)
        return;
    float value = 0.0f;
    if (!ReadCoefficient(text, value))
        return;
    kernel_.At(row, col) = value;
    grid_->setValueTip(col, row, ExactCoefficientText(value));
    emit settingsChanged();
}

void FilterDialog::characterTyped(QChar& key)
{
    if (key != QChar(13))
        return;
    float value = 0.0f;
    if (ReadCoefficient(grid_->cellText(grid_->currentColumn(), grid_->currentRow()), value))
        return;   // the value is stored as it is typed, not here
    messageBox(msg::CoefficientNotNumber, msg::Error, MessageFlags::Ok | MessageFlags::IconError);
    showKernel();
}
