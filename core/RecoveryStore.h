// Recovery copies: the unsaved picture of each running editor, kept on disk
// so that it outlives the editor when it is killed or dies.
//
// The copies live in a per-user folder (RecoveryFolder()) that only its
// owner can enter. Each running editor has an identity there, sixteen hex
// digits ID, and three names:
//   ID.lock     held with flock() for as long as the editor runs; the kernel
//               lets the lock go when the process ends, however it ends;
//   ID.picture  the copy itself, replaced whole by each write;
//   ID.writing  a copy being written, renamed to ID.picture once synced.
// A copy whose lock nobody holds was left by an editor that is no longer
// running; another editor may claim it by taking that lock, so that two
// editors never take the same copy, and a copy of a running editor is never
// taken at all.
//
// A copy's file, all numbers little-endian:
//   16 bytes  "bmpedit recovery"
//   u32       format version, 1
//   u32       flags: bit 0 set when the picture has no file yet (untitled)
//   u32       the background colour of the session, 0x00BBGGRR
//   u32       n, the length of the file name
//   n bytes   the file name, as bytes (it need not be UTF-8)
//   the image as a BMP file: the 54 header bytes as the document holds
//   them, then its ImageSize bytes of pixels; nothing after them.
#pragma once

#include "core/Bmp.h"
#include "core/Document.h"
#include "core/FileDescriptor.h"
#include "core/save/SaveTarget.h"

#include <ctime>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// What a copy holds: the document (image, file name, untitled) and the
// background colour of its session.
struct RecoveryCopy {
    ImageDocument Document;
    RgbColor Background = 0xFFFFFF;
};

// The folder of the copies: $XDG_STATE_HOME/bmpedit/recovery when
// XDG_STATE_HOME is an absolute path, else $HOME/.local/state/bmpedit/recovery;
// empty when neither is set.
std::string RecoveryFolder();

class RecoveryStore;

// A copy left by an editor that is no longer running, claimed by this one:
// its lock is held until the claim is given up (destroyed), so no other
// editor takes it meanwhile. What the question about it needs is read at
// once; the picture only by Load().
class LeftCopy {
public:
    LeftCopy(LeftCopy&&) noexcept = default;
    LeftCopy& operator=(LeftCopy&&) noexcept = default;
    ~LeftCopy() = default;

    const std::string& FileName() const { return fileName_; }
    bool Untitled() const { return untitled_; }
    // When the copy was last written.
    timespec Written() const { return written_; }

    // Reads the whole copy: BadFormat for a file that does not hold one
    // whole, OutOfMemory, CannotOpen; copy is changed only on success.
    BmpError Load(RecoveryCopy& copy) const;

    // Removes the copy and everything else of its editor, lock last.
    void Discard() noexcept;

private:
    friend class RecoveryStore;
    LeftCopy() = default;

    const save::FolderEntry* folder_ = nullptr;   // the store's, which outlives the claim
    std::string id_;
    FileDescriptor lock_;
    std::string fileName_;
    bool untitled_ = false;
    timespec written_ {};
};

// This editor's place in the folder: its lock, taken when the store is
// opened and held until it is destroyed, and its copy. Writes and removals
// may run on another thread than the one that opened the store, one at a
// time; FindLeftCopies and Adopt belong to the opening thread.
class RecoveryStore {
public:
    // Opens folder, creating it (mode 0700) and the folders above it that
    // are missing, and takes a new identity with its lock. The folder is
    // used only when it is a folder (not a link) owned by this user that no
    // one else can write to; one that others may read or enter is made
    // private (0700) first. Null with the cause in error otherwise.
    static std::unique_ptr<RecoveryStore> Open(const std::string& folder, std::error_code& error);

    // Removes this editor's copy and lock: the editor ends normally.
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    const std::string& Id() const { return id_; }

    // Replaces this editor's copy by copy, atomically: written to
    // ID.writing, synced, renamed over ID.picture, and the folder synced. On
    // failure the previous copy, if any, stays as it was.
    std::error_code Write(const RecoveryCopy& copy);
    // Removes this editor's copy, if any.
    std::error_code Remove();

    // The copies left by editors that are no longer running, each claimed,
    // newest first. Left-over pieces of such editors that hold no readable
    // copy (a lock alone, a copy cut short, an unfinished write) are
    // removed on the way.
    std::vector<LeftCopy> FindLeftCopies();

    // Makes a left copy this editor's own copy (renamed, not copied), and
    // removes the rest of the editor that left it. The copy is then removed
    // with this editor's, or replaced by its next write.
    std::error_code Adopt(LeftCopy&& left);

private:
    RecoveryStore() = default;

    save::FolderEntry folder_;
    FileDescriptor lock_;
    std::string id_;
};
