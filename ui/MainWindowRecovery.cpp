// The recovery copy of unsaved work, and the pictures left by editors that
// are no longer running, offered back at start.
#include "ui/MainWindow.h"

#include "core/Messages.h"
#include "ui/BusyCursor.h"
#include "ui/FileNames.h"
#include "ui/PlatformBackend.h"
#include "ui/RecoveryKeeper.h"
#include "ui/Texts.h"

bool MainWindow::startRecovery(const std::string& folder)
{
    delete recovery_;
    recovery_ = new RecoveryKeeper(session_, folder, this);
    // Each left copy is held by this editor until the question about it is
    // answered; those not asked about stay for the next editor.
    std::vector<LeftCopy> left = recovery_->leftCopies();
    for (LeftCopy& copy : left) {
        const QString question = uiText(msg::RecoverUnsaved).arg(displayFileName(copy.FileName()));
        if (messageBox(question, uiText(msg::Warning), MessageKind::YesNoQuestion) != MessageAnswer::Yes) {
            copy.Discard();
            continue;
        }
        RecoveryCopy loaded;
        BmpError error = BmpError::None;
        {
            BusyCursor busy;
            error = copy.Load(loaded);
            if (error == BmpError::None)
                restore(std::move(loaded));
        }
        if (error != BmpError::None) {
            messageBox(MessageText(error), msg::Error, MessageKind::Error);
            // A copy that memory could not hold now is kept for later.
            if (error != BmpError::OutOfMemory)
                copy.Discard();
            continue;
        }
        recovery_->adopt(std::move(copy));
        return true;
    }
    sessionChanged();
    return false;
}

void MainWindow::flushRecovery()
{
    if (recovery_)
        recovery_->flush();
}

void MainWindow::sessionChanged()
{
    if (recovery_)
        recovery_->changed();
}

void MainWindow::restore(RecoveryCopy&& copy)
{
    Presentation next;
    session_.Restore(std::move(copy.Document), copy.Background, preparing(next));
    present(std::move(next));
    updateCaption();
    sessionChanged();
}
