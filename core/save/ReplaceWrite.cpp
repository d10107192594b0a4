#include "core/save/ReplaceWrite.h"

#include "core/save/FileMetadata.h"
#include "core/save/SpaceReservation.h"
#include "core/save/StagedFile.h"

namespace save {

Replaced Replace(const SaveTarget& target, Parts parts, uint64_t size, std::error_code& cause)
{
    const bool existing = target.Exists();
    cause = CheckSizeLimit(size);
    if (cause)
        return Replaced::Failed;
    StagedFile file;
    // A new target gets 0666 less the umask (or the folder's default ACL)
    // from the kernel; a replacement gets the old file's mode below.
    if ((cause = file.Create(target.Place, existing ? 0600 : 0666, ".")))
        return existing ? Replaced::WriteInPlace : Replaced::Failed;
    if (existing) {
        const Given given = GiveOwner(file.get(), target.Old, cause);
        if (given != Given::All)
            return given == Given::NotAll ? Replaced::WriteInPlace : Replaced::Failed;
    }
    if (!WriteParts(file.get(), parts)) {
        cause = Cause();
        return Replaced::Failed;
    }
    if (existing) {
        const Given given = GiveAttributesAndMode(target.File.get(), target.Old, file.get(), cause);
        if (given != Given::All)
            return given == Given::NotAll ? Replaced::WriteInPlace : Replaced::Failed;
    }
    if (!Sync(file.get())) {
        cause = Cause();
        return Replaced::Failed;
    }
    if ((cause = file.Install(existing))) {
        // A file mounted over the target (a container's single file) cannot
        // be renamed over; it can be written.
        return existing && cause.value() == EBUSY ? Replaced::WriteInPlace : Replaced::Failed;
    }
    // The rename is durable only once the folder is synced.
    cause = SyncFolder(target.Place);
    return cause ? Replaced::Failed : Replaced::Done;
}

}  // namespace save
