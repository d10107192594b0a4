#include "ui/Forms.h"

#include "ui/Bright.h"
#include "ui/Filter.h"
#include "ui/Main.h"
#include "ui/NewImage.h"
#include "ui/Rotate.h"
#include "ui/Scale.h"

void CreateForms()
{
    MainForm = new TMainForm;
    // The dialogs, in this order.
    // Brightness and contrast.
    BrightDlg = new TBrightDlg(MainForm);

    // Filter kernel.
    FilterDlg = new TFilterDlg(MainForm);

    // New image.
    NewImgDlg = new TNewImgDlg;

    // Rotation.
    RotateDlg = new TRotateDlg;

    // Scaling.
    ScaleDlg = new TScaleDlg;

}

void DestroyForms()
{
    // Scaling.
    delete ScaleDlg;
    ScaleDlg = nullptr;

    // Rotation.
    delete RotateDlg;
    RotateDlg = nullptr;

    // New image.
    delete NewImgDlg;
    NewImgDlg = nullptr;

    // Filter kernel.
    delete FilterDlg;
    FilterDlg = nullptr;

    // Brightness and contrast.
    delete BrightDlg;
    BrightDlg = nullptr;

    delete MainForm;
    MainForm = nullptr;
}
