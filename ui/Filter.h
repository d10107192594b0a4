// The filter kernel dialog "Пользовательский фильтр": the size of the kernel
// (3 x 3, 5 x 5 or 7 x 7) and its coefficients, typed into a grid, loaded
// from a preset or normalised to sum to 1. The dialog holds the kernel
// itself, so the kernel lasts from one showing to the next whether the
// dialog closed with OK or with Cancel; the convolution command reads it
// after OK.
#pragma once

#include "ops/Filter.h"
#include "ui/Platform.h"
#include "ui/RadioGroup.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

#include <array>

class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

// A grid of editable text cells. A cell is edited in place: typing a
// character, F2, Enter or a double click opens the editor; Enter closes it.
// The cell's text follows the editor's text while it is open.
class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);

    // The text of a cell; that of the editor while the cell is edited.
    QString Cells(int col, int row) const;
    // Rewrites a cell's text, the open editor's included.
    void SetCells(int col, int row, const QString& text);

    int Col() const { return currentColumn(); }
    int Row() const { return currentRow(); }
    void SetCurrentCell(int col, int row) { setCurrentCell(row, col); }

    // The open cell editor, or null.
    QLineEdit* Editor() const { return editor_; }

signals:
    // The text of the cell being edited changed (every keystroke).
    void SetEditText(int col, int row, const QString& value);
    // A character key, Enter (13) among them, was pressed while the grid or
    // its editor had the focus. Emitted before the grid handles the key.
    void KeyPress(QChar& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class GridCellDelegate;
    QPointer<QLineEdit> editor_;
    QPersistentModelIndex editIndex_;
};

class TFilterDlg : public TForm {
    Q_OBJECT
public:
    explicit TFilterDlg(QWidget* owner = nullptr);

    // Controls.
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Normalize = nullptr;
    TRadioGroup* FilterSize = nullptr;     // "3 x 3", "5 x 5", "7 x 7"
    TStringGrid* Coef = nullptr;
    TRadioGroup* FilterType = nullptr;     // "Единичный", "Размытие", "Резкость"

    // Kernel[r * 7 + c] is the coefficient shown in grid row r, column c;
    // the top-left KernelSize x KernelSize block is in force. Every
    // coefficient is finite.
    std::array<float, KernelCells> Kernel{};
    int KernelSize = 3;

    // The kernel in force, for the filter.
    FilterKernel CurrentKernel() const { return {Kernel, KernelSize}; }

    // Handlers.
    void FilterSizeClick(QObject* Sender);
    void FilterTypeClick(QObject* Sender);
    void UpdateCells();
    void SetIdentityFilter();
    void SetBlurFilter();
    void SetSharpenFilter();
    void FormShow() override;
    void NormalizeClick(QObject* Sender);
    void CoefSetEditText(QObject* Sender, int ACol, int ARow, const QString& Value);
    void CoefKeyPress(QObject* Sender, QChar& Key);

private:
    void FitFontToDesign();
};

extern TFilterDlg* FilterDlg;

// A coefficient as a cell shows it: "%.2f" with a full stop whatever the
// locale; one whose text would not fit the cell's 11 characters (-10^7 or
// less, 10^8 or more) in exponent form with four decimals, "1.0000e+08".
QString CoefficientText(float value);

// Reads a cell's text: either "." or "," as the decimal separator, whatever
// the locale, and a value within the single-precision range. Returns false,
// leaving value alone, otherwise.
bool ReadCoefficient(const QString& text, float& value);
