#include "ui/Scale.h"

#include "ui/Main.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TScaleDlg* ScaleDlg = nullptr;

namespace {

constexpr int DesignDpi = 144;
constexpr int LabelGap = 8;   // design units between a label and its control

}  // namespace

TScaleDlg::TScaleDlg(QWidget* parent) : TForm(parent)
{
    setWindowTitle(QStringLiteral("Масштабирование изображения"));
    const QString widthCaption = QStringLiteral("Новое значение ширины:");
    const QString heightCaption = QStringLiteral("Новое значение высоты:");
    // The labels end a little before the edit boxes.
    SetDesignClientSize(591, 155, FittingDesignDpi(DesignDpi, 258 - 37 - LabelGap, {widthCaption, heightCaption}));
    auto place = [this](QWidget* control, int left, int top, int width, int height) {
        control->setGeometry(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
    };
    auto placeLabel = [this](QLabel* label, int left, int top) {
        label->adjustSize();
        label->move(Scaled(left), Scaled(top));
    };

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    place(OKBtn, 462, 12, 115, 39);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    place(CancelBtn, 462, 58, 115, 39);
    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    place(Bevel1, 12, 12, 433, 131);
    Label1 = new QLabel(widthCaption, this);
    placeLabel(Label1, 37, 43);
    WidthEdit = new QLineEdit(this);
    place(WidthEdit, 258, 37, 162, 28);
    Label2 = new QLabel(heightCaption, this);
    placeLabel(Label2, 37, 92);
    HeightEdit = new QLineEdit(this);
    place(HeightEdit, 258, 86, 162, 28);

    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, WidthEdit);
    setTabOrder(WidthEdit, HeightEdit);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(OKBtn); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TScaleDlg::OKBtnClick(QObject*)
{
    if (TMainForm::CheckSize(WidthEdit->text(), HeightEdit->text(), NewWidth, NewHeight))
        SetModalResult(mrOk);
}
