// The commands of the "Рисунок" menu that keep the size: invert, fill, and
// the two mirrors. Each runs its operation, presents the image and marks it
// modified, also when nothing visibly changed.
#include "ui/Main.h"

#include "ops/Invert.h"
#include "ops/Mirror.h"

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
