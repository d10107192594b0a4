// The replace way of a save: the bytes go to a new file in the target's
// folder (core/save/StagedFile.h), which gets the old file's owner, group,
// extended attributes and mode (core/save/FileMetadata.h), is synced and
// renamed over the target (a new target is linked in), and the folder is
// synced. Until the rename the old file is untouched.
#pragma once

#include "core/save/FileIo.h"
#include "core/save/SaveTarget.h"

#include <cstdint>
#include <system_error>

namespace save {

enum class Replaced {
    Done,
    Failed,        // the cause says why
    WriteInPlace,  // the new file cannot be given all the old one has, or cannot replace it
};

// Writes parts (size bytes in all) to a new file that replaces target's
// file, or takes its name when there is none.
Replaced Replace(const SaveTarget& target, Parts parts, uint64_t size, std::error_code& cause);

}  // namespace save
