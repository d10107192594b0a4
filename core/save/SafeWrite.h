// Replacing the contents of a file so that the old contents survive every
// failure, a killed process included, and the file keeps what it was besides
// its bytes: its other names, owner, group, mode and extended attributes
// (ACLs and security labels are extended attributes).
//
// The target is reached as any program reaches it (core/save/SaveTarget.h).
// Then one of two ways is taken:
//
// Replace (core/save/ReplaceWrite.h), when the target does not exist, or it
// has one name, its owner and group can be given to a new file by this
// process, and a new file can be made in its folder: the bytes go to a new
// file that is renamed over the target. A new target gets mode 0666 less the
// umask, or the folder's default ACL, applied by the kernel at creation.
//
// In place (core/save/InPlaceWrite.h) otherwise — a second hard link, an
// owner or group this process cannot set, an attribute the new file could
// not be given, a folder it cannot write to, a target the rename cannot
// replace such as a file mounted over another: the existing file is written
// over, after a backup of its old bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

// Writes the concatenation of parts to path as above. Empty on success, else
// the cause of the failure (an errno value of the system category).
std::error_code WriteFileSafely(const std::string& path, std::span<const std::span<const uint8_t>> parts);
