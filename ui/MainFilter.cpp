// The commands of the "Фильтры" menu.
#include "ops/Filter.h"
#include "ui/Filter.h"
#include "ui/Main.h"

// "Размытие": the 2 x 2 blur, presented and marked as a change even when the
// image is too small for it to change anything.
void TMainForm::N18Click(QObject*)
{
    BlurImage(Doc);
    ShowImage();
    Doc.Modified = true;
}

// "Пользовательский фильтр...": the kernel dialog, then the filter with the
// kernel in force. Whatever the user changed in the dialog stays there, OK
// or not.
void TMainForm::N19Click(QObject*)
{
    if (FilterDlg->ShowModal() != mrOk)
        return;
    ApplyFilter(Doc, FilterDlg->CurrentKernel());
    ShowImage();
    Doc.Modified = true;
}
