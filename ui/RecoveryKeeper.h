// Keeps a recovery copy of the editing session's picture while it has
// unsaved changes (core/RecoveryStore.h): once the changes settle, a copy
// is taken here and written on the writer's thread; as soon as the picture
// is unchanged again (saved, discarded, undone back to the saved image) the
// copy is removed. The window tells it of every change with changed().
#pragma once

#include "core/EditSession.h"
#include "core/RecoveryStore.h"
#include "core/RecoveryWriter.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    // How long the picture must stay unchanged before it is copied.
    static constexpr int SettleMilliseconds = 1500;

    // Opens the store in folder for session, which outlives the keeper.
    // When the folder cannot be used, no copies are kept (isKeeping() is
    // false) and everything else goes on.
    RecoveryKeeper(const EditSession& session, const std::string& folder, QObject* parent = nullptr);
    // The editor ends normally: the copy is removed.
    ~RecoveryKeeper() override;

    bool isKeeping() const { return store_ != nullptr; }

    // The session has changed in any way (an image command, undo, redo,
    // new, open, paste, a save, a recovered picture).
    void changed();

    // The copies left by editors no longer running, claimed, newest first.
    std::vector<LeftCopy> leftCopies();
    // Makes a left copy this editor's own, until its next write.
    void adopt(LeftCopy&& left);

    // Writes now what is waiting to be written, and returns once the
    // folder holds what the session's state asks for.
    void flush();

private:
    void write();

    const EditSession& session_;
    std::unique_ptr<RecoveryStore> store_;
    std::unique_ptr<RecoveryWriter> writer_;
    QTimer settle_;
};
