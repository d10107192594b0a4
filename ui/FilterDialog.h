// The filter kernel dialog: the size of the kernel (3 x 3, 5 x 5 or 7 x 7)
// and its coefficients, typed into a grid, loaded from a preset or
// normalised to sum to 1. The dialog holds the kernel itself, so the kernel
// lasts from one showing to the next whether the dialog closed with OK or
// with Cancel; the convolution command reads it after OK.
#pragma once

#include "ops/Filter.h"
#include "ui/Form.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

#include <map>
#include <utility>

class RadioGroup;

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
    void characterTyped(QChar& key);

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

class FilterDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit FilterDialog(QWidget* parent = nullptr);

    // The kernel in force: grid cell (r, c) is kernel().At(r, c), the
    // top-left Size x Size block counts, and every coefficient is finite.
    const FilterKernel& kernel() const { return kernel_; }
    // Stores one coefficient of the 7 x 7 table, in or beyond the block in
    // force, as typing it into its cell does; the cell's text stays.
    void setCoefficient(int row, int col, float value) { kernel_.At(row, col) = value; }

    void prepareToShow() override;

signals:
    // The kernel in force changed: its size, a preset, the normalisation or
    // a typed coefficient. Read kernel() for the new one.
    void settingsChanged();

private:
    void kernelSizeChanged();
    void presetChanged();
    void showKernel();
    void setIdentity();
    void setBlur();
    void setSharpen();
    void normalize();
    void cellEdited(int col, int row, const QString& text);
    void characterTyped(QChar& key);

    RadioGroup* sizeGroup_ = nullptr;
    RadioGroup* presetGroup_ = nullptr;
    CoefficientGrid* grid_ = nullptr;
    FilterKernel kernel_;
};

// A coefficient as a cell shows it: "%.2f" with a full stop whatever the
// locale; one whose text would not fit the cell's 11 characters (-10^7 or
// less, 10^8 or more) in exponent form with four decimals, "1.0000e+08".
QString CoefficientText(float value);

// A coefficient in full, for a cell's tooltip: the shortest text that reads
// back as the same float ("0.020408163" for 1/49, "1e+08").
QString ExactCoefficientText(float value);

// Reads a cell's text: either "." or "," as the decimal separator, whatever
// the locale, and a value within the single-precision range. Returns false,
// leaving value alone, otherwise.
bool ReadCoefficient(const QString& text, float& value);
