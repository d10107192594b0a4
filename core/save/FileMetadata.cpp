/*
 * Gives a new file the old file's owner, group, mode and extended attributes. Each result is All,
 * NotAll or Failed, and the cause is set only on Failed.
 */
#include "core/save/FileMetadata.h"

#include "core/save/FileIo.h"

#include <sys/stat.h>
#include <unistd.h>

namespace save {

Given GiveOwner(int to, const struct stat& old, std::error_code& cause)
{
    struct stat made {};
    if (::fstat(to, &made) != 0) {
        cause = Cause();
        return Given::Failed;
    }
    // fchown runs only when the owner or group differ, so a file that already matches needs no
    // privilege.
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(to, old.st_uid, old.st_gid) != 0)
        return Given::NotAll;
    return Given::All;
}

Given GiveAttributesAndMode(int from, const struct stat& old, int to, std::error_code& cause)
{
    if (const Given given = CopyAttributes(from, to, cause); given != Given::All)
        return given;
    // A filesystem without modes (vfat) keeps none to give.
    if (::fchmod(to, old.st_mode & 07777) != 0 && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOTSUP) {
        cause = Cause();
        return Given::Failed;
    }
    return Given::All;
}

}  // namespace save
