/*
 * Lays out the scale dialog at design positions scaled from the design DPI, with OK as the default
 * button and Cancel ending with mrCancel. OK hands the two typed texts to TMainForm::CheckSize
 * together with NewWidth and NewHeight, and the dialog closes with mrOk only when that check
 * returns true.
 */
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

    OKBtn = AddButton(QStringLiteral("OK"), 462, 12, 115, 39);
    OKBtn->setDefault(true);
    CancelBtn = AddButton(QStringLiteral("Отмена"), 462, 58, 115, 39);
    Bevel1 = AddBevel(12, 12, 433, 131);
    Label1 = new QLabel(widthCaption, this);
    PlaceLabel(Label1, 37, 43);
    WidthEdit = new QLineEdit(this);
    Place(WidthEdit, 258, 37, 162, 28);
    Label2 = new QLabel(heightCaption, this);
    PlaceLabel(Label2, 37, 92);
    HeightEdit = new QLineEdit(this);
    Place(HeightEdit, 258, 86, 162, 28);

    // Tab starts at OK, then Cancel, then width before height.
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
