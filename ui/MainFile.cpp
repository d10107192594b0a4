// The file commands of the main window: New, Open, Save, Save as, Exit, the
// question about unsaved changes that guards them and every close of the
// window, and the check of typed image sizes used by the size dialogs.
#include "ui/Main.h"

#include "core/Messages.h"
#include "core/SizeCheck.h"
#include "ui/NewImage.h"

#include <QCloseEvent>

bool TMainForm::CheckSize(const QString& widthText, const QString& heightText, int32_t& width, int32_t& height)
{
    const SizeCheck result = CheckSizeText(widthText.toStdString(), heightText.toStdString(), width, height);
    if (result == SizeCheck::Ok)
        return true;
    MessageBox(SizeCheckMessage(result), msg::Error,
               MB_OK | (SizeCheckIsWarning(result) ? MB_ICONWARNING : MB_ICONERROR));
    return false;
}

bool TMainForm::QuerySave()
{
    if (!Doc.Modified)
        return true;
    const QString text = QString::fromUtf8(msg::SaveChangesBefore) + QString::fromStdString(Doc.FileName) +
                         QString::fromUtf8(msg::SaveChangesAfter);
    switch (MessageBox(text, QString::fromUtf8(msg::Warning), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        // The pending command goes on only when the changes are safe: a
        // cancelled Save as or a file that could not be written keeps the
        // image modified, and the command stops.
        N5Click(this);
        return !Doc.Modified;
    case IDNO:
        return true;
    default:
        return false;
    }
}

void TMainForm::N7Click(QObject*)
{
    if (!QuerySave())
        return;
    if (NewImgDlg->ShowModal() != mrOk)
        return;
    NewImage(NewImgDlg->NewWidth, NewImgDlg->NewHeight, NewImgDlg->NewColor);
    Doc.BackColor = NewImgDlg->NewColor;
}

void TMainForm::N2Click(QObject*)
{
    if (!QuerySave())
        return;
    if (!OpenDialog.Execute(this))
        return;
    LoadFile(OpenDialog.FileName);
}

void TMainForm::N5Click(QObject* Sender)
{
    if (Doc.Untitled)
        N6Click(Sender);
    else
        SaveFile(QString::fromStdString(Doc.FileName));
}

void TMainForm::N6Click(QObject*)
{
    SaveDialog.FileName = QString::fromStdString(Doc.FileName);
    if (!SaveDialog.Execute(this))
        return;
    SaveFile(SaveDialog.FileName);
}

void TMainForm::N4Click(QObject*)
{
    close();
}

void TMainForm::FormCloseQuery(QObject*, bool& CanClose)
{
    CanClose = QuerySave();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A failure inside the question is shown and keeps the window open.
    bool canClose = false;
    RunCommand([this, &canClose] {
        bool allowed = true;
        FormCloseQuery(this, allowed);
        canClose = allowed;
    });
    event->setAccepted(canClose);
}
