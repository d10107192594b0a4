#include "core/save/Backup.h"

#include "core/save/FileIo.h"
#include "core/save/Rollback.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace save {

Backup::~Backup()
{
    if (place_ && !keep_)
        ::unlinkat(place_->Entry.Folder.get(), place_->Backup.c_str(), 0);
}

std::error_code Backup::Make(const SaveTarget& target, bool share)
{
    places_ = BackupPlaces(target.File.get(), target.Place);
    if (places_.empty())
        return Cause();
    const auto size = static_cast<uint64_t>(target.Old.st_size);
    std::error_code first;
    for (BackupPlace& place : places_) {
        if (!place.Open(true)) {
            if (!first)
                first = Cause(EACCES);
            continue;
        }
        bool untouchable = false;
        const std::error_code e = MakeAt(place, target.File.get(), size, share, untouchable);
        if (!e) {
            place_ = &place;
            return {};
        }
        if (place.Beside)
            besideCause_ = e;
        if (!first)
            first = e;
        // Another save of the file that runs on, or a backup left behind
        // that cannot be put back: the file is not to be touched.
        if (untouchable)
            return e;
    }
    return first;
}

std::error_code Backup::MakeAt(const BackupPlace& place, int from, uint64_t size, bool share, bool& untouchable)
{
    const int folder = place.Entry.Folder.get();
    const std::string part = PartName(place);
    for (int attempt = 0; attempt < 8; ++attempt) {
        fd_.reset(::openat(folder, part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd_.valid()) {
            if (errno != EEXIST)
                return Cause();
            // Left by a save that died (removed), made by one that runs
            // (waited for), or not the user's (left alone, and this place
            // given up below).
            if (std::error_code e = RollBackAt(place, from, true)) {
                untouchable = true;
                return e;
            }
            continue;
        }
        // A read that found the part unlocked before this lock may have
        // removed it meanwhile.
        if (!LockWithin(fd_.get(), SaveWaitMs) || !StillNamed(folder, part, fd_.get())) {
            fd_.reset();
            continue;
        }
        // Holding the part, no other save of this file can name a backup
        // here; one named before is rolled back, or waited for, first.
        std::error_code e = RollBackAt(place, from, false);
        untouchable = static_cast<bool>(e);
        if (!e) {
            shared_ = false;
            if (share) {
                shared_ = ::ioctl(fd_.get(), FICLONE, from) == 0;
                shareError_ = shared_ ? 0 : errno;
            }
            if (!shared_ && !CopyBytes(from, fd_.get(), size))
                e = Cause();
            else if (!Sync(fd_.get()))
                e = Cause();
        }
        // Named only once complete: a backup's name always holds the whole
        // old file. The part is held, so no backup of this name can appear.
        // A link, then the part's name removed (a rename where the
        // filesystem has no links): a save dying in between leaves both
        // names of the one file, which a rollback takes in turn.
        if (!e) {
            if (::linkat(folder, part.c_str(), folder, place.Backup.c_str(), 0) == 0)
                ::unlinkat(folder, part.c_str(), 0);
            else if ((errno != EPERM && errno != EOPNOTSUPP) ||
                     ::renameat2(folder, part.c_str(), folder, place.Backup.c_str(), RENAME_NOREPLACE) != 0)
                e = Cause();
        }
        if (!e && (e = SyncFolder(place.Entry)))
            ::unlinkat(folder, place.Backup.c_str(), 0);
        if (e) {
            ::unlinkat(folder, part.c_str(), 0);
            fd_.reset();
        }
        return e;
    }
    return Cause(EEXIST);
}

std::error_code Backup::Remove()
{
    if (!place_)
        return {};
    if (::unlinkat(place_->Entry.Folder.get(), place_->Backup.c_str(), 0) != 0)
        return Cause();
    const BackupPlace* place = place_;
    place_ = nullptr;
    fd_.reset();
    return SyncFolder(place->Entry);
}

bool Backup::ReflinksRefused() const
{
    return shareError_ == EOPNOTSUPP || shareError_ == ENOTTY || shareError_ == EINVAL;
}

}  // namespace save
