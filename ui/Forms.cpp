#include "ui/Forms.h"

#include "ui/Main.h"

void CreateForms()
{
    MainForm = new TMainForm;
    // Dialogs, in this order: brightness and contrast, filter kernel, new
    // image, rotation, scaling.

}

void DestroyForms()
{

    delete MainForm;
    MainForm = nullptr;
}
