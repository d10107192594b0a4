// The commands of the "Рисунок" menu: invert, fill, scale and the two
// mirrors. Each runs its operation, presents the image and marks it
// modified, also when nothing visibly changed.
#include "ui/Main.h"

#include "ops/Invert.h"
#include "ops/Mirror.h"
#include "ops/Scale.h"
#include "ui/Scale.h"

#include <QLineEdit>

void TMainForm::N9Click(QObject*)
{
    InvertColors(Doc);
    ShowImage();
    Doc.Modified = true;
}

void TMainForm::N10Click(QObject*)
{
    // The dialog always proposes the background of the last new image; the
    // fill does not change BackColor.
    ColorDialog.Color = Doc.BackColor;
    if (!ColorDialog.Execute(this))
        return;
    Doc.FillImage(ColorDialog.Color);
    ShowImage();
    Doc.Modified = true;
}

void TMainForm::N11Click(QObject*)
{
    // The dialog opens with the current size, whatever was typed last time.
    ScaleDlg->WidthEdit->setText(QString::number(Doc.Width()));
    ScaleDlg->HeightEdit->setText(QString::number(Doc.Height()));
    if (ScaleDlg->ShowModal() != mrOk)
        return;
    ScaleImage(Doc, ScaleDlg->NewWidth, ScaleDlg->NewHeight);
    ShowImage();
    UpdateStatusBar();
    Doc.Modified = true;
}

void TMainForm::N12Click(QObject*)
{
    FlipHorizontal(Doc);
    ShowImage();
    Doc.Modified = true;
}

void TMainForm::N13Click(QObject*)
{
    FlipVertical(Doc);
    ShowImage();
    Doc.Modified = true;
}
