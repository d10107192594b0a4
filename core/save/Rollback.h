// Rolling back an in-place save that never finished, as a database rolls
// back a hot journal. The backup of an in-place save (core/save/Backup.h) is
// held locked while its save runs. Whoever next reads or saves the file
// looks in each place its backup may be (core/save/BackupPlace.h): a backup
// found unlocked was left by a save that died, so the old bytes and size are
// put back into the file and the backup removed; a part of a backup left
// unlocked was never used, and is removed; a backup still locked belongs to a
// save that runs, which is waited for. Only backups of the user's own are
// looked at: another user's could hold anything.
#pragma once

#include "core/FileDescriptor.h"
#include "core/save/BackupPlace.h"

#include <string>
#include <system_error>

namespace save {

// Puts the whole of backup back into file, and its length, and syncs it:
// the backup's blocks where the filesystem shares them, else its bytes.
bool PutBack(int backup, int file);

// How long a read or a save waits for another save of the same file.
inline constexpr int SaveWaitMs = 10000;

// Looks at one place for the backup of the open file (and, with parts set,
// for the part of one) and rolls the file back as above. Empty when there
// was nothing to do or it was done; else the cause, and *left, when given,
// holds the backup that could not be put back (the whole old file).
std::error_code RollBackAt(const BackupPlace& place, int file, bool parts, FileDescriptor* left = nullptr);

// What a read found of a save of the file that never finished.
struct Rollback {
    std::error_code Error;   // a backup that could not be put back, or a save that ran past the wait
    FileDescriptor OldFile;  // then: the backup that holds the whole old file, to be read instead
};

// Rolls back the file open as file, found in beside (its own folder and
// name), from any of its places. The file may be open for reading only: it
// is opened for writing again only when there is something to put back.
Rollback RollBackInterruptedSave(int file, const FolderEntry& beside);

// The same for a file opened through path.
Rollback RollBackInterruptedSave(int file, const std::string& path);

}  // namespace save
