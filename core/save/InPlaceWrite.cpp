#include "core/save/InPlaceWrite.h"

#include "core/save/Backup.h"
#include "core/save/SpaceReservation.h"
#include "core/save/StagedFile.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace save {

namespace {

enum class Sharing { Done, Failed, NoReflinks };

// A failure after the file changed: the old bytes are put back, or, where
// even that fails, the backup is left for the next read.
std::error_code PutBackAfter(Backup& backup, int fd, std::error_code cause)
{
    if (!backup.Restore(fd))
        backup.Keep();
    return cause;
}

// In place on a copy-on-write filesystem, where every block of an overwrite
// is written anew, so that running out of room (the disk, a quota) could
// stop the new bytes midway: they go to a staged file first — beside the
// file, else in a folder of the user's own on the same filesystem — where
// running out of room touches nothing; then the file is given that file's
// blocks (a reflink) and cut to the new length. Only block maps change in the
// file. Where no staged file can be made or shared in, the save is refused
// before the file changes. NoReflinks where the filesystem shares no blocks
// at all: the ordinary way is left.
Sharing WriteSharingBlocks(const SaveTarget& target, Backup& backup, Parts parts, uint64_t size,
                           std::error_code& cause)
{
    if (backup.ReflinksRefused())
        return Sharing::NoReflinks;
    const int fd = target.File.get();
    const auto oldSize = static_cast<uint64_t>(target.Old.st_size);
    // Why no file can be made where it is needed: beside the file.
    const auto refuse = [&](std::error_code why) {
        cause = backup.BesideCause() ? backup.BesideCause() : why;
        return Sharing::Failed;
    };
    // A reflink may not end inside the last block of a longer file, so a
    // longer file is cut first: only where the backup shares its blocks,
    // which can then be given back without room.
    const bool cut = oldSize > size;
    if (cut && !backup.Shared())
        return refuse(backup.ShareCause() ? backup.ShareCause() : Cause(EXDEV));
    StagedFile staged;
    std::error_code made = Cause(ENOENT);
    for (BackupPlace& place : backup.Places())
        if (place.Open(true) && !(made = staged.Create(place.Entry, 0600, ".new.")))
            break;
    if (made)
        return refuse(made);
    if (!WriteParts(staged.get(), parts) || !Sync(staged.get())) {
        cause = Cause();
        return Sharing::Failed;
    }
    if (cut && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        cause = PutBackAfter(backup, fd, Cause());
        return Sharing::Failed;
    }
    if (::ioctl(fd, FICLONE, staged.get()) != 0) {
        const int error = errno;
        if (!cut && (error == EOPNOTSUPP || error == ENOTTY || error == EINVAL))
            return Sharing::NoReflinks;
        // Staged on another filesystem: nothing has changed.
        if (!cut && error == EXDEV)
            return refuse(Cause(error));
        cause = PutBackAfter(backup, fd, Cause(error));
        return Sharing::Failed;
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0 || !Sync(fd)) {
        cause = PutBackAfter(backup, fd, Cause());
        return Sharing::Failed;
    }
    return Sharing::Done;
}

}  // namespace

std::error_code WriteInPlace(const SaveTarget& target, Parts parts, uint64_t size)
{
    const int fd = target.File.get();
    // The old bytes are read before anything: without them nothing could
    // be put back.
    if (!target.Readable)
        return Cause(EACCES);
    if (std::error_code e = CheckSizeLimit(size))
        return e;
    const bool copies = CopiesOnWrite(fd);
    Backup backup;
    if (std::error_code e = backup.Make(target, copies))
        return e;
    if (copies) {
        std::error_code cause;
        switch (WriteSharingBlocks(target, backup, parts, size, cause)) {
        case Sharing::Done: return backup.Remove();
        case Sharing::Failed: return cause;
        case Sharing::NoReflinks: break;
        }
    }
    if (std::error_code e = Reserve(fd, target.Old, size))
        return e;
    bool written = false;
    if (!WriteParts(fd, parts, &written)) {
        const std::error_code e = Cause();
        return written ? PutBackAfter(backup, fd, e) : e;
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0 || !Sync(fd))
        return PutBackAfter(backup, fd, Cause());
    return backup.Remove();
}

}  // namespace save
