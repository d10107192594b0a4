#include "ui/CoefficientGrid.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

bool isEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The character a key press stands for: 13 for Enter, else its text's first
// character; null for keys without one (arrows, F2).
QChar keyCharacter(const QKeyEvent* event)
{
    if (isEnter(event))
        return QChar(13);
    return event->text().isEmpty() ? QChar() : event->text().front();
}

}  // namespace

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
            const QChar character = keyCharacter(key);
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
    if (isEnter(event)) {
        // While a cell is edited the editor's Enter also reaches the grid;
        // it has been handled there.
        if (state() != EditingState) {
            emit characterTyped(QChar(13));
            if (currentIndex().isValid())
                edit(currentIndex(), EditKeyPressed, event);
        }
        event->accept();
        return;
    }
    // Other character keys reach characterTyped() from the editor they open.
    QTableWidget::keyPressEvent(event);
}
