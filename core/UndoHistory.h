// Undo and redo of the commands that change the image.
//
// A step holds one whole image (headers, pixels, padding): the image as it
// was before a command while the step waits to be undone, the image the
// command made once it has been undone. Undo and redo swap a stored image
// with the document's, so they copy nothing and cannot fail. A command that
// changes the image in place has it copied before it runs; one that makes a
// new image hands over the old one itself, uncopied.
//
// The history keeps at most MaxSteps steps and MaxBytes bytes of stored
// pixels, undo and redo steps together; the oldest undo steps go first. A
// step let go returns its buffer to the pixel allocator, which keeps large
// ones for the next copy of that size (see AllocatePixels).
//
// The history also knows which image is the one last loaded or saved, so
// the window can tell whether an undo or redo has returned to it.
#pragma once

#include "core/Document.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class UndoHistory {
public:
    static constexpr size_t DefaultMaxSteps = 20;
    static constexpr size_t DefaultMaxBytes = size_t{256} << 20;

    // What a step stores: an image, and which of the document's images it
    // is (see AtSavedState).
    struct Snapshot {
        Image Copy;
        uint64_t State = 0;

        bool Empty() const { return !Copy.Bits; }
    };

    explicit UndoHistory(size_t maxSteps = DefaultMaxSteps, size_t maxBytes = DefaultMaxBytes);

    // Forgets every step; the document's image is the one on disk (or the
    // blank one just made). For New and Open.
    void Reset();

    // The document's image has just been written to its file.
    void MarkSaved() { saved_ = current_; }

    // True while the document shows the image last loaded, made or saved:
    // after an undo or redo back to it, or when no command ran since.
    bool AtSavedState() const { return current_ == saved_; }

    // Copies the image before a command changes it. Throws std::bad_alloc
    // when the copy cannot be allocated, with the history as it was: a
    // command that could not be undone is not run. An image without pixels
    // gives an empty snapshot.
    Snapshot Capture(const Image& image);
    // The image itself as the snapshot, for a command that has made the
    // image that replaces it: nothing is copied.
    Snapshot Keep(Image&& image) noexcept { return {std::move(image), current_}; }

    // The command has changed the image: the snapshot taken before it
    // becomes the newest undo step, and the redo steps are forgotten. An
    // empty snapshot records the change without a step. A command that
    // changed nothing (cancelled or refused) lets its snapshot go instead.
    void Commit(Snapshot&& before) noexcept;

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }

    // Puts the image of the newest undo (redo) step into the document and
    // keeps the document's image as a redo (undo) step. False, with nothing
    // changed, when there is no step. Only the image changes: the name, the
    // flags and the background colour stay as they are.
    bool Undo(ImageDocument& doc) noexcept;
    bool Redo(ImageDocument& doc) noexcept;

    size_t UndoSteps() const { return undo_.size(); }
    // Bytes of pixels held by all steps.
    size_t StoredBytes() const { return bytes_; }

private:
    void Swap(ImageDocument& doc, Snapshot& step) noexcept;
    // Takes the newest step of from into the document; the document's image
    // becomes the newest step of to.
    bool Move(std::vector<Snapshot>& from, std::vector<Snapshot>& to, ImageDocument& doc) noexcept;
    void KeepWithinBudget() noexcept;
    void Clear() noexcept;

    size_t maxSteps_;
    size_t maxBytes_;
    // Oldest first; the back is the next step to undo (redo).
    std::vector<Snapshot> undo_;
    std::vector<Snapshot> redo_;
    size_t bytes_ = 0;          // of the steps
    uint64_t nextState_ = 1;
    uint64_t current_ = 0;   // the document's image
    uint64_t saved_ = 0;     // the image last loaded, made or saved
};
