#include "core/save/Rollback.h"

#include "core/save/FileIo.h"
#include "core/save/SpaceReservation.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace save {

namespace {

// Opens name in the place when it is a backup (or part) of the user's own:
// a regular file owned by the user that no one else may read or write.
// Invalid otherwise, or when there is none.
FileDescriptor OpenOwnBackup(const BackupPlace& place, const std::string& name)
{
    FileDescriptor fd(::openat(place.Entry.Folder.get(), name.c_str(),
                               O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return FileDescriptor();
    return fd;
}

// The file open as fd, opened again for writing (a reader's descriptor may
// be open for reading only).
FileDescriptor OpenForWriting(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY)
        return FileDescriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    FileDescriptor writable(::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat a {}, b {};
    if (!writable.valid() || ::fstat(writable.get(), &a) != 0 || ::fstat(fd, &b) != 0 || !SameFile(a, b))
        return FileDescriptor();
    return writable;
}

}  // namespace

bool PutBack(int backup, int file)
{
    struct stat st {};
    if (::fstat(backup, &st) != 0)
        return false;
    const auto size = static_cast<off_t>(st.st_size);
    // The backup's blocks where they can be shared: no room is needed. A
    // reflink may not end inside the last block of a longer file, which is
    // cut first.
    if (CopiesOnWrite(file) && (::ioctl(file, FICLONE, backup) == 0 ||
                                (::ftruncate(file, size) == 0 && ::ioctl(file, FICLONE, backup) == 0)))
        return ::ftruncate(file, size) == 0 && Sync(file);
    return CopyBytes(backup, file, static_cast<uint64_t>(size)) && ::ftruncate(file, size) == 0 && Sync(file);
}

std::error_code RollBackAt(const BackupPlace& place, int file, bool parts, FileDescriptor* left)
{
    // The backup first: a save that died as it named its backup leaves the
    // part as a second name of it.
    for (const bool part : {false, true}) {
        if (part && !parts)
            continue;
        const std::string name = part ? PartName(place) : place.Backup;
        FileDescriptor backup = OpenOwnBackup(place, name);
        if (!backup.valid())
            continue;
        // A save of the file holds it: wait for that save to end.
        if (!LockWithin(backup.get(), SaveWaitMs))
            return Cause(errno == EWOULDBLOCK ? EBUSY : errno);
        // Removed meanwhile by the save that held it (it ended) or by
        // another read.
        if (!StillNamed(place.Entry.Folder.get(), name, backup.get()))
            continue;
        // A part: the save died before it named its backup, and before it
        // touched the file.
        if (part) {
            ::unlinkat(place.Entry.Folder.get(), name.c_str(), 0);
            continue;
        }
        const FileDescriptor writable = OpenForWriting(file);
        if (!writable.valid() || !PutBack(backup.get(), writable.get())) {
            const std::error_code e = Cause(writable.valid() ? errno : EACCES);
            if (left)
                *left = std::move(backup);
            return e;
        }
        // The file holds its old bytes again; if the backup stayed, the next
        // read would only put them back again.
        if (::unlinkat(place.Entry.Folder.get(), name.c_str(), 0) == 0)
            SyncFolder(place.Entry);
    }
    return {};
}

Rollback RollBackInterruptedSave(int file, const FolderEntry& beside)
{
    Rollback result;
    for (BackupPlace& place : BackupPlaces(file, beside))
        if (place.Open(false) && (result.Error = RollBackAt(place, file, true, &result.OldFile)))
            break;
    return result;
}

Rollback RollBackInterruptedSave(int file, const std::string& path)
{
    struct stat st {};
    FolderEntry beside;
    if (::fstat(file, &st) != 0 || LocateOpenFile(file, st, path, beside))
        return Rollback();
    return RollBackInterruptedSave(file, beside);
}

}  // namespace save
