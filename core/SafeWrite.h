// Replacing the contents of a file so that the old contents survive every
// failure that can be caught before they are touched, and the file keeps
// what it was besides its bytes: its other names, owner, group, mode and
// extended attributes (ACLs and security labels are extended attributes).
//
// The target is resolved first: a symbolic link is followed to the file it
// names (the link stays). A dangling link, a folder, a device, a FIFO or a
// socket is refused with nothing created. Then one of two ways is taken:
//
// Replace (the target does not exist, or it has one name, its owner and
// group can be given to a new file by this process, and a new file can be
// made in its folder): the bytes go to a new file made unnamed in the
// target's folder (O_TMPFILE), or, where the filesystem has no unnamed files,
// to a hidden ".NAME.XXXXXX" beside it. The old file's owner, group,
// extended attributes and mode are given to it, it is synced, named, renamed
// over the target, and the folder is synced. Until the new file is complete
// the target is untouched; a process killed while writing leaves no name
// behind (unnamed files only). A new target gets mode 0666 less the umask,
// or the folder's default ACL, applied by the kernel at creation.
//
// In place (otherwise: a second hard link, an owner or group this process
// cannot set, a folder it cannot write to): the existing file is opened for
// writing without truncation, the whole new length is reserved first
// (fallocate; where the filesystem cannot, the free space is checked against
// the growth) and checked against the process's file size limit; then the
// bytes are written from offset 0, the file is cut to the new length and
// synced. A failure before the first byte (no space, no permission, a quota,
// the size limit) leaves the old file byte-identical; a failure after it
// leaves the file damaged, and is reported like any other.
//
// Either way the target must be writable by this process: a read-only file
// is refused even where its folder would allow replacing it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Writes the concatenation of parts to path as above. False on any failure.
bool WriteFileSafely(const std::string& path, std::span<const std::span<const uint8_t>> parts);
