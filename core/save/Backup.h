// The backup of a file written in place: a synced copy of the old bytes,
// named once complete, beside the file (".NAME.old.XXXXXX"), else in the
// user's cache folder ("NAME.old.XXXXXX" under $XDG_CACHE_HOME/bmpedit or
// ~/.cache/bmpedit). On a copy-on-write filesystem the copy beside shares
// the file's blocks (a reflink), which takes no room, and the old bytes can
// be put back the same way when a write runs out of room (there a write of
// the old bytes would need new room as well). Removed at the end of its
// scope unless kept.
#pragma once

#include "core/save/SaveTarget.h"
#include "core/save/StagedFile.h"

#include <cstdint>
#include <system_error>

namespace save {

class Backup {
public:
    Backup() = default;
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    ~Backup();

    // Copies size bytes of the open file from, whose name is target's;
    // share asks for a copy that shares the file's blocks.
    std::error_code Make(const FolderEntry& target, int from, uint64_t size, bool share);

    // Puts the old bytes back into the file, and its old length: its
    // blocks again where the copy shares them, else the bytes copied.
    bool Restore(int fd, uint64_t size);

    // Leaves the copy in place: the file may hold neither its old nor its
    // new bytes.
    void Keep();

    // The copy shares the file's blocks.
    bool Shared() const { return shared_; }

private:
    std::error_code MakeIn(const FolderEntry& folder, int from, uint64_t size, bool hidden, bool share);

    FolderEntry cacheEntry_;
    StagedFile file_;
    bool shared_ = false;
    bool keep_ = false;
};

}  // namespace save
