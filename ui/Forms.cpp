#include "ui/Forms.h"

#include "ui/Bright.h"
#include "ui/Main.h"

void CreateForms()
{
    MainForm = new TMainForm;
    // The dialogs, in this order.
    // Brightness and contrast.
    BrightDlg = new TBrightDlg(MainForm);

    // Filter kernel.

    // New image.

    // Rotation.

    // Scaling.

}

void DestroyForms()
{
    // Scaling.

    // Rotation.

    // New image.

    // Filter kernel.

    // Brightness and contrast.
    delete BrightDlg;
    BrightDlg = nullptr;

    delete MainForm;
    MainForm = nullptr;
}
