#include "ui/Filter.h"

#include "core/Convert.h"
#include "core/Messages.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

TFilterDlg* FilterDlg = nullptr;

namespace {

constexpr int DesignDpi = 96;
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

bool ReadCoefficient(const QString& text, float& value)
{
    long double real = 0;
    return StrToFloat(text.toStdString(), ".,", real) && RealToCoefficient(real, value);
}

// --- TStringGrid ---------------------------------------------------------------

// Makes the in-place editor of a cell: a frameless line edit whose every
// change of text is reported by the grid, and whose keys reach the grid's
// KeyPress before the editor handles them.
class GridCellDelegate : public QStyledItemDelegate {
public:
    explicit GridCellDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // The cells are narrow: the text starts one pixel from the grid line
    // and a number too wide is cut at the edge rather than elided.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem narrow = option;
        narrow.rect.adjust(-2, 0, 2, 0);
        narrow.textElideMode = Qt::ElideNone;
        QStyledItemDelegate::paint(painter, narrow, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        const int col = index.column(), row = index.row();
        TStringGrid* grid = grid_;
        QObject::connect(editor, &QLineEdit::textEdited, grid,
                         [grid, col, row](const QString& text) { emit grid->SetEditText(col, row, text); });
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
                emit grid_->KeyPress(character);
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
    TStringGrid* grid_;
};

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent)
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
    setTextElideMode(Qt::ElideNone);
}

QString TStringGrid::Cells(int col, int row) const
{
    if (editor_ && editIndex_.isValid() && editIndex_.column() == col && editIndex_.row() == row)
        return editor_->text();
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text)
{
    if (QTableWidgetItem* cell = item(row, col))
        cell->setText(text);
    else
        setItem(row, col, new QTableWidgetItem(text));
    // The open editor shows the new text too (setText reports no edit).
    if (editor_ && editIndex_.isValid() && editIndex_.column() == col && editIndex_.row() == row)
        editor_->setText(text);
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    if (IsEnter(event)) {
        // While a cell is edited the editor's Enter also reaches the grid;
        // it has been handled there.
        if (state() != EditingState) {
            QChar key(13);
            emit KeyPress(key);
            if (currentIndex().isValid())
                edit(currentIndex(), EditKeyPressed, event);
        }
        event->accept();
        return;
    }
    // Other character keys reach KeyPress from the editor they open.
    QTableWidget::keyPressEvent(event);
}

// --- TFilterDlg ------------------------------------------------------------------

TFilterDlg::TFilterDlg(QWidget* owner) : TForm(owner)
{
    setWindowTitle(QStringLiteral("Пользовательский фильтр"));
    SetDesignClientSize(384, 262, DesignDpi);
    FitFontToDesign();

    OKBtn = AddButton(QStringLiteral("OK"), 300, 8, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = AddButton(QStringLiteral("Отмена"), 300, 38, 75, 25);
    Bevel1 = AddBevel(8, 8, 281, 249);
    Label1 = new QLabel(QStringLiteral("Коэффициенты фильтра:"), this);
    Place(Label1, 24, 20, 127, 13);
    Label1->resize(std::max(Label1->width(), Label1->sizeHint().width()),
                   std::max(Label1->height(), Label1->sizeHint().height()));
    Normalize = AddButton(QStringLiteral("Нормализовать"), 176, 16, 97, 17);
    FilterSize = new TRadioGroup(QStringLiteral("Размер фильтра"),
                                 {QStringLiteral("3 x 3"), QStringLiteral("5 x 5"), QStringLiteral("7 x 7")}, this);
    Place(FilterSize, 24, 168, 105, 73);
    FilterSize->SetItemIndex(0);
    Coef = new TStringGrid(this);
    Place(Coef, 24, 40, 234, 122);
    Coef->horizontalHeader()->setDefaultSectionSize(Scaled(32));
    Coef->verticalHeader()->setDefaultSectionSize(Scaled(16));
    Coef->setRowCount(3);
    Coef->setColumnCount(3);
    FilterType = new TRadioGroup(
        QStringLiteral("Стандартные фильтры"),
        {QStringLiteral("Единичный"), QStringLiteral("Размытие"), QStringLiteral("Резкость")}, this);
    Place(FilterType, 144, 168, 129, 73);
    const int captionWidth = FilterType->fontMetrics().horizontalAdvance(FilterType->title()) + Scaled(16);
    FilterType->resize(std::clamp(captionWidth, FilterType->width(), Scaled(289 - 2 - 144)), FilterType->height());
    FilterType->SetItemIndex(0);

    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, Normalize);
    setTabOrder(Normalize, FilterSize);
    setTabOrder(FilterSize, Coef);
    setTabOrder(Coef, FilterType);

    connect(OKBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(Normalize, &QPushButton::clicked, this, [this] { NormalizeClick(Normalize); });
    connect(FilterSize, &TRadioGroup::Click, this, [this] { FilterSizeClick(FilterSize); });
    connect(FilterType, &TRadioGroup::Click, this, [this] { FilterTypeClick(FilterType); });
    connect(Coef, &TStringGrid::SetEditText, this,
            [this](int col, int row, const QString& value) { CoefSetEditText(Coef, col, row, value); });
    connect(Coef, &TStringGrid::KeyPress, this, [this](QChar& key) { CoefKeyPress(Coef, key); });

    KernelSize = 3;
    FilterSizeClick(nullptr);
    SetIdentityFilter();
}

// The design's texts were set in a font narrower than most desktop fonts.
// The dialog keeps the design's places and sizes and takes the application's
// font a little smaller where its longest label would not fit beside the
// "Нормализовать" button; the group of presets widens to its caption within
// the frame.
void TFilterDlg::FitFontToDesign()
{
    const QString longest = QStringLiteral("Коэффициенты фильтра:");
    const int room = Scaled(176 - 24 - 4);
    QFont fitted = font();
    while (QFontMetrics(fitted).horizontalAdvance(longest) > room && fitted.pointSizeF() > 6.0)
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    setFont(fitted);
}

void TFilterDlg::FilterSizeClick(QObject*)
{
    const int old = KernelSize;
    KernelSize = 2 * FilterSize->ItemIndex() + 3;
    Coef->setRowCount(KernelSize);
    Coef->setColumnCount(KernelSize);
    Coef->SetCurrentCell(KernelSize / 2, KernelSize / 2);
    if (old >= KernelSize)
        return;
    // What comes into the block starts at 0; the old block stays top left.
    for (int r = 0; r < KernelSize; ++r)
        for (int c = 0; c < KernelSize; ++c)
            if (r >= old || c >= old)
                Kernel[static_cast<size_t>(r * KernelSide + c)] = 0.0f;
    UpdateCells();
}

void TFilterDlg::FilterTypeClick(QObject*)
{
    switch (FilterType->ItemIndex()) {
    case 0: SetIdentityFilter(); break;
    case 1: SetBlurFilter(); break;
    case 2: SetSharpenFilter(); break;
    }
    UpdateCells();
}

void TFilterDlg::UpdateCells()
{
    for (int r = 0; r < KernelSize; ++r)
        for (int c = 0; c < KernelSize; ++c)
            Coef->SetCells(c, r, CoefficientText(Kernel[static_cast<size_t>(r * KernelSide + c)]));
}

void TFilterDlg::SetIdentityFilter()
{
    for (int r = 0; r < KernelSize; ++r)
        for (int c = 0; c < KernelSize; ++c)
            Kernel[static_cast<size_t>(r * KernelSide + c)] = 0.0f;
    Kernel[static_cast<size_t>(KernelSize / 2 * KernelSide + KernelSize / 2)] = 1.0f;
}

void TFilterDlg::SetBlurFilter()
{
    const float v = static_cast<float>(1.0 / (KernelSize * KernelSize));
    for (int r = 0; r < KernelSize; ++r)
        for (int c = 0; c < KernelSize; ++c)
            Kernel[static_cast<size_t>(r * KernelSide + c)] = v;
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
void TFilterDlg::SetSharpenFilter()
{
    const int half = KernelSize / 2;
    const float unit = half == 1 ? 1.0f : half == 2 ? 0.25f : 0.125f;
    float surround = 0.0f;
    for (int r = 0; r < KernelSize; ++r)
        for (int c = 0; c < KernelSize; ++c) {
            const int d = std::abs(r - half) + std::abs(c - half);
            const float w = d >= 1 && d <= half ? -unit * static_cast<float>(half + 1 - d) : 0.0f;
            Kernel[static_cast<size_t>(r * KernelSide + c)] = w;
            surround += w;
        }
    Kernel[static_cast<size_t>(half * KernelSide + half)] = 1.0f - surround;
}

void TFilterDlg::FormShow()
{
    UpdateCells();
}

void TFilterDlg::NormalizeClick(QObject*)
{
    float sum = 0.0f;
    for (int r = 0; r < KernelSize; ++r)
        for (int c = 0; c < KernelSize; ++c)
            sum += Kernel[static_cast<size_t>(r * KernelSide + c)];
    // A zero sum cannot be normalised, nor one that ran beyond the float
    // range (dividing by it would wipe the kernel out).
    if (sum == 0.0f || !std::isfinite(sum))
        return;
    std::array<float, KernelCells> normalised = Kernel;
    for (int r = 0; r < KernelSize; ++r)
        for (int c = 0; c < KernelSize; ++c) {
            float& k = normalised[static_cast<size_t>(r * KernelSide + c)];
            k = k / sum;
            if (!std::isfinite(k))   // a tiny sum: the kernel would leave the float range
                return;
        }
    Kernel = normalised;
    UpdateCells();
}

void TFilterDlg::CoefSetEditText(QObject*, int ACol, int ARow, const QString& Value)
{
    if (ACol < 0 || ACol >= KernelSize || ARow < 0 || ARow >= KernelSize)
        return;
    float value = 0.0f;
    if (ReadCoefficient(Value, value))
        Kernel[static_cast<size_t>(ARow * KernelSide + ACol)] = value;
}

void TFilterDlg::CoefKeyPress(QObject*, QChar& Key)
{
    if (Key != QChar(13))
        return;
    float value = 0.0f;
    if (ReadCoefficient(Coef->Cells(Coef->Col(), Coef->Row()), value))
        return;   // the value is stored as it is typed, not here
    MessageBox(msg::CoefficientNotNumber, msg::Error, MB_OK | MB_ICONERROR);
    UpdateCells();
}
