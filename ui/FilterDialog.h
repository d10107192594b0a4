// The filter kernel dialog: the size of the kernel (3 x 3, 5 x 5 or 7 x 7)
// and its coefficients, typed into a grid, loaded from a preset or
// normalised to sum to 1. The dialog holds the kernel itself, so the kernel
// lasts from one showing to the next whether the dialog closed with OK or
// with Cancel; the convolution command reads settings() after OK.
#pragma once

#include "ops/filter/Filter.h"
#include "ui/ModalDialog.h"

class CoefficientGrid;
class RadioGroup;

class FilterDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit FilterDialog(QWidget* parent = nullptr);

    // The kernel in force: grid cell (r, c) is kernel().At(r, c), the
    // top-left Size x Size block counts, and every coefficient is finite.
    const FilterKernel& kernel() const { return kernel_; }
    // Puts kernel in force: its size is chosen and every cell shows its
    // coefficient. Every coefficient must be finite.
    void setKernel(const FilterKernel& kernel);

    // The kernel in force: what OK accepts (OK checks nothing), and after
    // ModalResult::Ok what it accepted.
    FilterSettings currentSettings() const { return kernel_; }
    FilterSettings settings() const { return kernel_; }

    void prepareToShow() override;

signals:
    // The kernel in force changed: its size, a preset, the normalisation or
    // a typed coefficient. Read currentSettings() for the new one.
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
    void characterTyped(QChar key);

    RadioGroup* sizeGroup_ = nullptr;
    RadioGroup* presetGroup_ = nullptr;
    CoefficientGrid* grid_ = nullptr;
    FilterKernel kernel_;
};

// A coefficient as a cell shows it: "%.2f" with a full stop whatever the
// locale; one whose text would not fit the cell's 11 characters (-10^7 or
// less, 10^8 or more) in exponent form with four decimals, "1.0000e+08".
QString coefficientText(float value);

// A coefficient in full, for a cell's tooltip: the shortest text that reads
// back as the same float ("0.020408163" for 1/49, "1e+08").
QString exactCoefficientText(float value);

// Reads a cell's text: either "." or "," as the decimal separator, whatever
// the locale, and a value within the single-precision range. Returns false,
// leaving value alone, otherwise.
bool readCoefficient(const QString& text, float& value);
