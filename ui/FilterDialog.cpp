#include "ui/FilterDialog.h"

#include "core/Convert.h"
#include "core/Messages.h"
#include "ui/CoefficientGrid.h"
#include "ui/RadioGroup.h"
#include "ui/Texts.h"

#include <QLabel>
#include <QPushButton>

#include <charconv>
#include <cmath>

namespace {

constexpr int CellTextRoom = 11;   // characters a cell has room for

}  // namespace

QString coefficientText(float value)
{
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 2);
    if (result.ptr - text > CellTextRoom)
        result = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::scientific, 4);
    return QString::fromLatin1(text, result.ptr - text);
}

QString exactCoefficientText(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, result.ptr - text);
}

bool readCoefficient(const QString& text, float& value)
{
    long double real = 0;
    return StrToFloat(text.toStdString(), ".,", real) && RealToCoefficient(real, value);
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
    grid_->setAccessibleName(uiText(uitext::CoefficientGridName));   // a table takes no caption's name
    place(grid_, 72, 120, 702, 366);
    grid_->setSide(3);
    presetGroup_ = new RadioGroup(
        uiText(uitext::PresetGroup),
        {uiText(uitext::IdentityPreset), uiText(uitext::BlurPreset), uiText(uitext::SharpenPreset)}, this);
    presetGroup_->setObjectName(QStringLiteral("presetGroup"));
    place(presetGroup_, 432, 504, 387, 219);
    presetGroup_->setCheckedIndex(0);
    endTogether({grid_, normalizeButton, presetGroup_});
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

void FilterDialog::setKernel(const FilterKernel& kernel)
{
    sizeGroup_->setCheckedIndex((kernel.Size - 3) / 2);
    kernel_ = kernel;
    showKernel();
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
            grid_->setCellText(c, r, coefficientText(kernel_.At(r, c)));
            grid_->setValueTip(c, r, exactCoefficientText(kernel_.At(r, c)));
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
    const float v = FractionToCoefficient(1, kernel_.Size * kernel_.Size);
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
    if (!readCoefficient(text, value))
        return;
    kernel_.At(row, col) = value;
    grid_->setValueTip(col, row, exactCoefficientText(value));
    emit settingsChanged();
}

void FilterDialog::characterTyped(QChar key)
{
    if (key != QChar(13))
        return;
    float value = 0.0f;
    if (readCoefficient(grid_->cellText(grid_->currentColumn(), grid_->currentRow()), value))
        return;   // the value is stored as it is typed, not here
    messageBox(msg::CoefficientNotNumber, msg::Error, MessageKind::Error);
    showKernel();
}
