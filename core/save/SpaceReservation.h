// Room for the bytes of a save, made sure of before the first of them is
// written: the process's file size limit (ulimit -f), then the file's blocks
// that it shares with another file unshared, and a reservation of the
// blocks (fallocate), or, where the filesystem cannot reserve room for an
// overwrite, a check against the free space.
#pragma once

#include <cstdint>
#include <system_error>

#include <sys/stat.h>

namespace save {

// EFBIG when size bytes pass the process's file size limit.
std::error_code CheckSizeLimit(uint64_t size);

// Filesystems that write every block of an overwrite anew (copy on write):
// a reservation of blocks the file already holds reserves nothing there.
bool CopiesOnWrite(int fd);

// Makes sure that the open file (as old describes it) can take size bytes
// written over it from offset 0 before any is written. The size is not
// changed.
std::error_code Reserve(int fd, const struct stat& old, uint64_t size);

}  // namespace save
