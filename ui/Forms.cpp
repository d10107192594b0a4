#include "ui/Forms.h"

#include "ui/Filter.h"
#include "ui/Main.h"

void CreateForms()
{
    MainForm = new TMainForm;
    // The dialogs, in this order.
    // Brightness and contrast.

    // Filter kernel.
    FilterDlg = new TFilterDlg(MainForm);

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
    delete FilterDlg;
    FilterDlg = nullptr;

    // Brightness and contrast.

    delete MainForm;
    MainForm = nullptr;
}
