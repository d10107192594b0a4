/*
 * Wraps pread, pwrite, sendfile, fsync and flock in loops that go on after short counts and EINTR.
 * An early end is turned into a chosen errno, so callers take the cause from errno. CopyBytes
 * tries sendfile first and falls back to a buffered copy from where it stopped.
 */
#include "core/save/FileIo.h"

#include <algorithm>

#include <ctime>

#include <sys/file.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace save {

bool WriteFullyAt(int fd, const uint8_t* data, size_t size, off_t offset, bool* written)
{
    while (size > 0) {
        const ssize_t put = ::pwrite(fd, data, size, offset);
        if (put < 0 && errno == EINTR)
            continue;
        // A write that takes no bytes would loop forever, so it fails with ENOSPC instead.
        if (put == 0)
            errno = ENOSPC;
        if (put <= 0)
            return false;
        // Set after the first byte lands, so a caller can tell whether a failed write already
        // changed the file.
        if (written)
            *written = true;
        data += put;
        size -= static_cast<size_t>(put);
        offset += put;
    }
    return true;
}

bool ReadFullyAt(int fd, uint8_t* data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            errno = EIO;   // cut short by someone else meanwhile
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

bool WriteParts(int fd, Parts parts, bool* written)
{
    off_t offset = 0;
    for (std::span<const uint8_t> part : parts) {
        if (!WriteFullyAt(fd, part.data(), part.size(), offset, written))
            return false;
        // Each part starts where the one before ended; for example, parts of 14 and 40 bytes are
        // written at offsets 0 and 14.
        offset += static_cast<off_t>(part.size());
    }
    return true;
}

bool CopyBytes(int from, int to, uint64_t size)
{
    // sendfile writes at the position of to and never shares blocks (a
    // reflink would leave the copy needing room at the next overwrite).
    off_t offset = 0;
    // sendfile writes at to's file position, so the position is set to 0 to match offset.
    if (::lseek(to, 0, SEEK_SET) != 0)
        return false;
    while (static_cast<uint64_t>(offset) < size) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(size - static_cast<uint64_t>(offset), 1 << 30));
        const ssize_t sent = ::sendfile(to, from, &offset, chunk);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent == 0)
            errno = EIO;   // cut short by someone else meanwhile
        if (sent > 0)
            continue;
        // The code falls back only when sendfile refuses before any byte has moved; a failure
        // later on ends the copy.
        if (sent < 0 && offset == 0 && (errno == EINVAL || errno == ENOSYS))
            break;   // no sendfile between these files
        return false;
    }
    // The fallback goes on from offset, reading and writing the same position in both files, 64
    // KiB at a time.
    uint8_t buffer[1 << 16];
    while (static_cast<uint64_t>(offset) < size) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(size - static_cast<uint64_t>(offset), sizeof buffer));
        if (!ReadFullyAt(from, buffer, chunk, offset) || !WriteFullyAt(to, buffer, chunk, offset))
            return false;
        offset += static_cast<off_t>(chunk);
    }
    return true;
}

bool Sync(int fd)
{
    int result;
    while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

bool LockWithin(int fd, int limitMs)
{
    constexpr int StepMs = 5;
    // Waits about 5 ms between tries. With a limit of 100 ms, it tries at 0, 5 and so on up to
    // 100, which is 21 tries.
    for (int waited = 0;; waited += StepMs) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (waited >= limitMs) {
            errno = EWOULDBLOCK;
            return false;
        }
        const timespec step {0, StepMs * 1000000L};
        ::nanosleep(&step, nullptr);
    }
}

}  // namespace save
