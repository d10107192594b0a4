// The in-place way of a save: the existing file is written over, without
// truncation, and keeps its inode, names, owner, mode and attributes. First
// a backup of the old bytes is made and held locked (core/save/Backup.h);
// then the room for the new bytes is made sure of
// (core/save/SpaceReservation.h); only then are the bytes written from
// offset 0, the file cut to the new length and synced, and the backup
// removed. A failure before the first byte leaves the file byte-identical; a
// failure after it puts the old bytes back from the backup; if even that
// fails, or the process is killed, the backup holds the whole old file and
// the next read or save puts it back (core/save/Rollback.h). On a
// copy-on-write filesystem the new bytes are staged in a file of their own
// and shared into the file.
#pragma once

#include "core/save/FileIo.h"
#include "core/save/SaveTarget.h"

#include <system_error>

namespace save {

// Writes parts (size bytes in all) over the existing file of target.
std::error_code WriteInPlace(const SaveTarget& target, Parts parts, uint64_t size);

}  // namespace save
