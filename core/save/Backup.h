// The backup of a file written in place: a synced copy of the old bytes in
// one of the places of core/save/BackupPlace.h, held locked (flock) from its
// making until its save ends, so that a save that dies leaves it unlocked for
// the next read or save to roll the file back (core/save/Rollback.h). It is
// made under its part name, locked, and renamed to its name only once
// complete and synced; the file is not touched before that. On a
// copy-on-write filesystem the backup shares the file's blocks (a reflink),
// which takes no room, and the old bytes are put back the same way.
//
// A save that succeeds removes its backup (and syncs its folder); one that
// is refused before it changed the file, or whose old bytes were put back,
// removes it too, at the end of the object's scope. Only a save whose old
// bytes could not be put back keeps it, for the next read.
#pragma once

#include "core/FileDescriptor.h"
#include "core/save/BackupPlace.h"
#include "core/save/FileIo.h"
#include "core/save/Rollback.h"
#include "core/save/SaveTarget.h"

#include <system_error>
#include <vector>

namespace save {

class Backup {
public:
    Backup() = default;
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    ~Backup();

    // Makes the backup of the target's file in the first place that takes
    // it; share asks for a copy that shares the file's blocks. A backup or
    // part left by a save that died is rolled back first, and a save of the
    // same file that runs is waited for.
    std::error_code Make(const SaveTarget& target, bool share);

    // Puts the old bytes back into the file.
    bool Restore(int file) { return PutBack(fd_.get(), file); }

    // Ends a save that succeeded: removes the backup and syncs its folder.
    std::error_code Remove();

    // Leaves the backup for the next read or save: the file may hold
    // neither its old nor its new bytes.
    void Keep() { keep_ = true; }

    // The backup shares the file's blocks.
    bool Shared() const { return shared_; }

    // The filesystem refused to share the file's blocks at all (not only
    // with a folder on another filesystem).
    bool ReflinksRefused() const;

    // Why the backup does not share the file's blocks (empty when it does,
    // or was not asked to).
    std::error_code ShareCause() const { return shareError_ ? Cause(shareError_) : std::error_code(); }

    // Where backups of the file may be, beside it first: where a file
    // staged for it can be made too.
    std::vector<BackupPlace>& Places() { return places_; }

    // Why no backup could be made beside the file (empty when it was).
    std::error_code BesideCause() const { return besideCause_; }

private:
    // untouchable: the file must not be written (see Make).
    std::error_code MakeAt(const BackupPlace& place, int from, uint64_t size, bool share, bool& untouchable);

    std::vector<BackupPlace> places_;
    const BackupPlace* place_ = nullptr;   // where the backup is, once named
    FileDescriptor fd_;
    std::error_code besideCause_;
    int shareError_ = 0;
    bool shared_ = false;
    bool keep_ = false;
};

}  // namespace save
