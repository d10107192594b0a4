#include "ui/Forms.h"

#include "ui/Main.h"
#include "ui/Rotate.h"

void CreateForms()
{
    MainForm = new TMainForm;
    // The dialogs, in this order.
    // Brightness and contrast.

    // Filter kernel.

    // New image.

    // Rotation.
    RotateDlg = new TRotateDlg;

    // Scaling.

}

void DestroyForms()
{
    // Scaling.

    // Rotation.
    delete RotateDlg;
    RotateDlg = nullptr;

    // New image.

    // Filter kernel.

    // Brightness and contrast.

    delete MainForm;
    MainForm = nullptr;
}
