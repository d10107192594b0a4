#include "core/save/SpaceReservation.h"

#include "core/save/FileIo.h"

#include <algorithm>

#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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

// fallocate, again after an interruption; false with the cause in errno.
bool Allocate(int fd, int mode, uint64_t offset, uint64_t length)
{
    int result;
    while ((result = ::fallocate(fd, mode, static_cast<off_t>(offset), static_cast<off_t>(length))) != 0 &&
           errno == EINTR) {
    }
    return result == 0;
}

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

// Whether any of the first length bytes of the file lie in blocks shared
// with another file. False where the filesystem cannot tell (FIEMAP).
bool SharesBlocks(int fd, uint64_t length)
{
    constexpr unsigned Batch = 32;
    alignas(fiemap) uint8_t buffer[sizeof(fiemap) + Batch * sizeof(fiemap_extent)] = {};
    auto* map = reinterpret_cast<fiemap*>(buffer);
    for (uint64_t start = 0; start < length;) {
        *map = fiemap {};
        map->fm_start = start;
        map->fm_length = length - start;
        map->fm_extent_count = Batch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0)
            return false;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            if (extent.fe_flags & FIEMAP_EXTENT_SHARED)
                return true;
            if (extent.fe_flags & FIEMAP_EXTENT_LAST)
                return false;
            start = extent.fe_logical + extent.fe_length;
        }
    }
    return false;
}

}  // namespace

std::error_code Reserve(int fd, const struct stat& old, uint64_t size)
{
    if (std::error_code e = CheckSizeLimit(size))
        return e;
    if (size == 0)
        return {};
    const bool copies = CopiesOnWrite(fd);
    // Blocks the file shares with another file (a copy made with a reflink,
    // on xfs) are written anew by an overwrite: they are unshared first, which
    // takes their room now, before the first byte.
    const uint64_t overwritten = std::min<uint64_t>(size, static_cast<uint64_t>(old.st_size));
    if (!copies && SharesBlocks(fd, overwritten) && !Allocate(fd, FALLOC_FL_UNSHARE_RANGE, 0, overwritten) &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
        return Cause();
    // Blocks past the end, the size unchanged: the old bytes stay as they
    // are if anything fails before the write.
    const bool reserved = Allocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
    const int error = reserved ? 0 : errno;
    const uint64_t held = static_cast<uint64_t>(old.st_blocks) * 512;
    // Some filesystems (xfs) refuse a reservation of the whole length when
    // they are full, counting the blocks the file holds already: the file's
    // own blocks are enough for what they hold, and only the growth past
    // them needs reserving.
    if ((error == ENOSPC || error == EDQUOT) && !copies) {
        if (size <= held)
            return {};
        return Allocate(fd, FALLOC_FL_KEEP_SIZE, held, size - held) ? std::error_code() : Cause();
    }
    if (!reserved && error != EOPNOTSUPP && error != ENOSYS)
        return Cause(error);
    if (reserved && !copies)
        return {};
    // Check the free space instead: a copy-on-write filesystem needs new
    // blocks for every byte; others for the growth only.
    uint64_t freeBytes = 0;
    if (!FreeSpace(fd, freeBytes))
        return Cause();
    uint64_t needed = 0;
    if (copies)
        needed = reserved ? std::min<uint64_t>(size, held) : size;
    else
        needed = size > held ? size - held : 0;
    return needed <= freeBytes ? std::error_code() : Cause(ENOSPC);
}

}  // namespace save
