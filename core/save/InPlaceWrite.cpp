#include "core/save/InPlaceWrite.h"

#include "core/save/Backup.h"
#include "core/save/SpaceReservation.h"
#include "core/save/StagedFile.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace save {

namespace {

// In place on a copy-on-write filesystem: the new bytes go to a new file
// beside it first, where running out of room (the disk, a quota) touches
// nothing; then the file is given that file's blocks (a reflink) and cut to
// the new length. Only block maps change in the file; if that fails, a
// backup that shares the old blocks puts them back, else the backup is kept.
// False in shared when no new file can be made beside it.
std::error_code WriteSharingBlocks(const FolderEntry& place, int fd, Backup& backup, uint64_t oldSize, Parts parts,
                                   uint64_t size, bool& shared)
{
    shared = false;
    // A reflink may not end inside the last block of a longer file, so a
    // longer file is cut first: only where the backup shares its blocks,
    // which shows that reflinks work here and can put them back.
    const bool cut = oldSize > size;
    if (cut && !backup.Shared())
        return {};
    StagedFile staged;
    if (staged.Create(place, 0600, ".new."))
        return {};
    shared = true;
    if (!WriteParts(staged.get(), parts) || !Sync(staged.get()))
        return Cause();
    if (cut && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        const std::error_code e = Cause();
        if (!backup.Restore(fd, oldSize))
            backup.Keep();
        return e;
    }
    if (::ioctl(fd, FICLONE, staged.get()) != 0) {
        const int error = errno;
        // No reflinks here: nothing has changed, the ordinary way is left.
        if (!cut && (error == EOPNOTSUPP || error == ENOTTY || error == EXDEV || error == EINVAL)) {
            shared = false;
            return {};
        }
        if (!backup.Restore(fd, oldSize))
            backup.Keep();
        return Cause(error);
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0 && Sync(fd))
        return {};
    const std::error_code e = Cause();
    if (!backup.Restore(fd, oldSize))
        backup.Keep();
    return e;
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
    const uint64_t oldSize = static_cast<uint64_t>(target.Old.st_size);
    const bool copies = CopiesOnWrite(fd);
    Backup backup;
    if (std::error_code e = backup.Make(target.Place, fd, oldSize, copies))
        return e;
    bool shared = false;
    if (copies) {
        if (std::error_code e = WriteSharingBlocks(target.Place, fd, backup, oldSize, parts, size, shared);
            shared || e)
            return e;
    }
    if (std::error_code e = Reserve(fd, target.Old, size))
        return e;

    bool written = false;
    if (!WriteParts(fd, parts, &written)) {
        const std::error_code e = Cause();
        // Put the old bytes back from the backup; it stays when even that
        // fails.
        if (written && !backup.Restore(fd, oldSize))
            backup.Keep();
        return e;
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0 || !Sync(fd)) {
        backup.Keep();
        return Cause();
    }
    return {};
}

}  // namespace save
