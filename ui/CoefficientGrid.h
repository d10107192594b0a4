// The grid the filter dialog's coefficients are typed into.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

#include <map>
#include <utility>

// A grid of editable text cells. A cell is edited in place: typing a
// character, F2, Enter or a double click opens the editor; Enter closes it.
// The cell's text follows the editor's text while it is open. A column is as
// wide as its longest text needs, up to the width of the grid's view; a text
// wider still is elided with "…" and shown whole in the cell's tooltip.
class CoefficientGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit CoefficientGrid(QWidget* parent = nullptr);

    // The text of a cell; that of the editor while the cell is edited.
    QString cellText(int col, int row) const;
    // Rewrites a cell's text, the open editor's included.
    void setCellText(int col, int row, const QString& text);
    // Sets what the cell's tooltip says of its value.
    void setValueTip(int col, int row, const QString& valueTip);
    // The tooltip of a cell: its whole text where the cell cannot show it,
    // then the value tip.
    QString cellToolTip(int col, int row) const;

    // Makes the grid side x side cells.
    void setSide(int side);
    // The least width and the height of every cell, a row no lower than
    // its text.
    void setCellSize(int width, int height);

    // The open cell editor, or null.
    QLineEdit* editor() const { return editor_; }

signals:
    // The text of the cell being edited changed (every keystroke).
    void cellTextEdited(int col, int row, const QString& text);
    // A character key, Enter (13) among them, was pressed while the grid or
    // its editor had the focus. Emitted before the grid handles the key.
    void characterTyped(QChar key);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class GridCellDelegate;
    // The width a column needs to show text whole.
    int neededWidth(const QString& text) const;
    // Widens or narrows a column to its longest text, within the view.
    void fitColumn(int col);

    int leastColumnWidth_ = 0;
    // Kept apart from the cells' data: a change of the data of the cell
    // being edited would rewrite its editor's text.
    std::map<std::pair<int, int>, QString> valueTips_;   // by column and row
    QPointer<QLineEdit> editor_;
    QPersistentModelIndex editIndex_;
};
