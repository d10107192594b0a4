// Replacing the contents of a file so that the old contents survive every
// failure, a killed process included, and the file keeps what it was besides
// its bytes: its other names, owner, group, mode and extended attributes
// (ACLs and security labels are extended attributes).
//
// The target is opened by the kernel's own walk of the path, as any program
// opens a file: a symbolic link is followed only where the kernel allows it
// (fs.protected_symlinks refuses another user's link in a sticky folder),
// and the file written is the one that open reached, found again in its own
// folder by its device and inode. A dangling link, a folder, a device, a
// FIFO or a socket is refused with nothing created, and so is a file with no
// write permission bit at all, for root too. Then one of two ways is taken:
//
// Replace (the target does not exist, or it has one name, its owner and
// group can be given to a new file by this process, and a new file can be
// made in its folder): the bytes go to a new file made unnamed in the
// target's folder (O_TMPFILE), or, where the filesystem has no unnamed files,
// to a hidden ".NAME.XXXXXX" beside it. The old file's owner, group,
// extended attributes and mode are given to it (a mode or attributes the
// filesystem does not keep at all are skipped), it is synced, named, renamed
// over the target, and the folder is synced. Until the new file is complete
// the target is untouched; a process killed while writing leaves no name
// behind (unnamed files only). A new target gets mode 0666 less the umask,
// or the folder's default ACL, applied by the kernel at creation.
//
// In place (otherwise: a second hard link, an owner or group this process
// cannot set, an attribute the new file could not be given, a folder it
// cannot write to, a target the rename cannot replace such as a file
// mounted over another): the existing file is opened for writing without
// truncation. First a copy of the old bytes is written and synced, named
// ".NAME.old.XXXXXX" beside the file, or "NAME.old.XXXXXX" in the user's
// cache folder ($XDG_CACHE_HOME or ~/.cache, under bmpedit/) where no copy
// can be made beside it. Then the room for the new bytes is checked: against
// the process's file size limit, then reserved (fallocate), or, where the
// filesystem cannot reserve room for an overwrite (copy-on-write filesystems
// write every block anew; some refuse a reservation that would fit), checked
// against the free space. Only then are the bytes written from offset 0, the
// file cut to the new length and synced, and the copy removed. A failure
// before the first byte leaves the file byte-identical; a failure after it
// puts the old bytes back; if even that fails, or the process is killed, the
// copy holds the whole old file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

// Writes the concatenation of parts to path as above. Empty on success, else
// the cause of the failure (an errno value of the system category).
std::error_code WriteFileSafely(const std::string& path, std::span<const std::span<const uint8_t>> parts);
