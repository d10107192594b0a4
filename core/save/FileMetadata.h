// What a file is besides its bytes — owner, group, mode, extended attributes
// — given from an old file to the new one that replaces it. A mode or
// attributes that the filesystem does not keep at all (vfat) are skipped.
#pragma once

#include "core/save/ExtendedAttributes.h"

#include <system_error>

#include <sys/stat.h>

namespace save {

// Gives the new file to the old one's owner and group, before any byte is
// written; NotAll where this process cannot (another user's file, a group
// the user is not in).
Given GiveOwner(int to, const struct stat& old, std::error_code& cause);

// Gives the new file the old one's extended attributes and mode. After the
// bytes, as a write may clear set-id bits and capabilities.
Given GiveAttributesAndMode(int from, const struct stat& old, int to, std::error_code& cause);

}  // namespace save
