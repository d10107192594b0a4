// A new file made in a folder for a save: unnamed where the filesystem makes
// such files (O_TMPFILE), else under a hidden name ".NAME" + suffix + six
// random letters, removed again unless the file is installed. A process
// killed while an unnamed file is written leaves nothing behind.
#pragma once

#include "core/FileDescriptor.h"
#include "core/save/SaveTarget.h"

#include <string>
#include <system_error>

#include <sys/types.h>

namespace save {

// A hidden name for a folder: "." + stem + suffix + six random letters,
// where the stem is name or, for a name too long to take the rest, a short
// one.
std::string HiddenName(const std::string& name, const char* suffix);

class StagedFile {
public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile() { Discard(); }

    // Makes the file in entry's folder, with names taken from entry's name.
    std::error_code Create(const FolderEntry& entry, mode_t mode, const char* suffix);

    int get() const { return fd_.get(); }

    // Gives the unnamed file a hidden name (a named one has it already).
    std::error_code Name(const char* suffix);

    // Gives the synced file the entry's name: a new name is linked in
    // directly (failing if the name appeared meanwhile), an existing one is
    // replaced by a rename.
    std::error_code Install(bool replacing);

    // Removes the hidden name, if any, and closes the file.
    void Discard();

private:
    // Names the unnamed file.
    bool Link(const std::string& name);

    const FolderEntry* folder_ = nullptr;
    FileDescriptor fd_;
    bool named_ = false;   // made under tempName_, not unnamed
    std::string tempName_;
};

}  // namespace save
