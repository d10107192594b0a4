#include "core/save/SpaceReservation.h"

#include "core/save/FileIo.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace save {

std::error_code CheckSizeLimit(uint64_t size)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return Cause(EFBIG);
    return {};
}

bool CopiesOnWrite(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9123683EUL:   // btrfs
    case 0xCA451A4EUL:   // bcachefs
    case 0x2FC12FC1UL:   // zfs
        return true;
    default:
        return false;
    }
}

namespace {

// Free blocks of the file's filesystem this process may use, and their size.
bool FreeSpace(int fd, uint64_t& bytes)
{
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) != 0 || fs.f_frsize == 0)
        return false;
    // Not the blocks kept back for root: some filesystems (ext4) keep part
    // of them back from root as well.
    bytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    return true;
}

}  // namespace

std::error_code Reserve(int fd, const struct stat& old, uint64_t size)
{
    if (std::error_code e = CheckSizeLimit(size))
        return e;
    if (size == 0)
        return {};
    // Blocks past the end, the size unchanged: the old bytes stay as they
    // are if anything fails before the write.
    int result;
    while ((result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size))) != 0 && errno == EINTR) {
    }
    int error = result == 0 ? 0 : errno;
    const bool copies = CopiesOnWrite(fd);
    const uint64_t held = static_cast<uint64_t>(old.st_blocks) * 512;
    // Some filesystems (xfs) refuse a reservation of the whole length when
    // they are full, counting the blocks the file holds already: the file's
    // own blocks are enough for what they hold, and only the growth past
    // them needs reserving.
    if ((error == ENOSPC || error == EDQUOT) && !copies) {
        if (size <= held)
            return {};
        while ((result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(held),
                                     static_cast<off_t>(size - held))) != 0 &&
               errno == EINTR) {
        }
        return result == 0 ? std::error_code() : Cause();
    }
    if (result != 0 && error != EOPNOTSUPP && error != ENOSYS)
        return Cause(error);
    if (result == 0 && !copies)
        return {};
    // Check the free space instead: a copy-on-write filesystem needs new
    // blocks for every byte; others for the growth only.
    uint64_t freeBytes = 0;
    if (!FreeSpace(fd, freeBytes))
        return Cause();
    uint64_t needed = 0;
    if (copies)
        needed = result == 0 ? std::min<uint64_t>(size, held) : size;
    else
        needed = size > held ? size - held : 0;
    return needed <= freeBytes ? std::error_code() : Cause(ENOSPC);
}

}  // namespace save
