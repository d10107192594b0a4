// The brightness and contrast command.
#include "ui/Bright.h"
#include "ui/Main.h"

#include "ops/Tone.h"

#include <span>

void TMainForm::N16Click(QObject*)
{
    if (BrightDlg->ShowModal() != mrOk)
        return;
    // Only the first three entries of the dialog's Params reach the tone operation, one
    // ChannelParams each.
    ApplyBrightContrast(Doc, std::span<const ChannelParams>(BrightDlg->Params).first<3>());
    ShowImage();
    Doc.Modified = true;
}
