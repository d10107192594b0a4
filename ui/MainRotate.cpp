// The rotation command of the main window.
#include "core/Messages.h"
#include "ops/Rotate.h"
#include "ui/Main.h"
#include "ui/Rotate.h"

// "Повернуть...": the rotate dialog, then the rotation with its angle and
// resize choice. A refused rotation shows its message; the image is then
// presented again and marked changed all the same.
void TMainForm::N14Click(QObject* /*Sender*/)
{
    if (RotateDlg->ShowModal() != mrOk)
        return;
    if (RotateImage(Doc, RotateDlg->ResizeImage, RotateDlg->RotateAngle) == RotateOutcome::TooLarge)
        MessageBox(msg::RotateTooLarge, msg::Error, MB_OK | MB_ICONERROR);
    ShowImage();
    UpdateStatusBar();
    Doc.Modified = true;
}
