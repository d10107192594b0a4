#include "core/save/Backup.h"

#include "core/save/FileIo.h"

#include <cstdlib>

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace save {

namespace {

// The user's cache folder for backups, made when missing.
std::string CacheFolder()
{
    std::string base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.cache";
    else
        return {};
    ::mkdir(base.c_str(), 0700);
    const std::string folder = base + "/bmpedit";
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

}  // namespace

Backup::~Backup()
{
    if (!keep_)
        file_.Discard();
}

std::error_code Backup::Make(const FolderEntry& target, int from, uint64_t size, bool share)
{
    std::error_code e = MakeIn(target, from, size, true, share);
    if (!e)
        return {};
    const std::string cache = CacheFolder();
    if (cache.empty() || OpenFolder(cache + "/" + target.Name, cacheEntry_))
        return e;
    return MakeIn(cacheEntry_, from, size, false, false);
}

bool Backup::Restore(int fd, uint64_t size)
{
    if (shared_ && ::ioctl(fd, FICLONE, file_.get()) == 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
        Sync(fd))
        return true;
    return CopyBytes(file_.get(), fd, size) && ::ftruncate(fd, static_cast<off_t>(size)) == 0 && Sync(fd);
}

void Backup::Keep()
{
    keep_ = true;
    file_.Keep();
}

std::error_code Backup::MakeIn(const FolderEntry& folder, int from, uint64_t size, bool hidden, bool share)
{
    file_.Discard();
    if (std::error_code e = file_.Create(folder, 0600, ".old.", hidden))
        return e;
    shared_ = share && ::ioctl(file_.get(), FICLONE, from) == 0;
    if (!shared_ && !CopyBytes(from, file_.get(), size)) {
        const std::error_code e = Cause();
        file_.Discard();
        return e;
    }
    std::error_code e;
    if (!Sync(file_.get()))
        e = Cause();
    else if (!(e = file_.Name(".old.", hidden)))
        e = SyncFolder(folder);
    if (e)
        file_.Discard();
    return e;
}

}  // namespace save
