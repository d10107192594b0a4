// One editing session: the open image with its name, its undo history, the
// background colour of the last new image, and whether the image is changed
// since it was made, loaded or saved.
//
// The changed mark is not stored beside the history: it follows from it (the
// image is changed unless the history stands at the image last made, loaded
// or saved), with one exception that has its own verb, MarkChanged.
//
// A command is all or nothing. Apply copies the image for the history, runs
// the operation on the image, then lets the caller prepare whatever it shows
// of the result (the picture for the screen, the status text). Replace runs
// an operation that makes a new image from the current one, installs it,
// and keeps the old image itself for the history, uncopied, before the
// caller prepares. When any of these throws, the image, the history and the
// mark are put back exactly as they were before, and the exception goes on
// to the caller, who has shown nothing yet. Only when all of them succeeded
// does the change become an undo step. Undo and redo follow the same rule.
#pragma once

#include "core/Document.h"
#include "core/UndoHistory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What New makes: a blank image of Size in Background, which becomes the
// session's background.
struct NewImageSettings {
    PixelSize Size;
    RgbColor Background = 0xFFFFFF;

    bool operator==(const NewImageSettings&) const = default;
};

class EditSession {
public:
    // Called with the document once a change is made and before it counts;
    // it prepares what the caller will show and may throw, which undoes the
    // change. What it prepared is shown by the caller after the verb returns.
    using Prepare = std::function<void(const ImageDocument&)>;
    // An operation on the image. False when it left the image as it was
    // (a refused rotation): no undo step is kept then.
    using Operation = std::function<bool(Image&)>;
    // An operation that makes the image to replace current with, leaving
    // current as it is. Nothing when it refuses (a rotation too large): no
    // undo step is kept then.
    using Transform = std::function<std::optional<Image>(const Image& current)>;

    explicit EditSession(size_t maxSteps = UndoHistory::DefaultMaxSteps,
                         size_t maxBytes = UndoHistory::DefaultMaxBytes);

    const ImageDocument& Document() const { return doc_; }
    // The background of the last new image: what Fill proposes and what a
    // rotation gives the pixels it uncovers.
    RgbColor Background() const { return background_; }
    bool IsModified() const { return markedChanged_ || !history_.AtSavedState(); }
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    const UndoHistory& History() const { return history_; }

    // A blank image of settings, untitled and unchanged, with a fresh
    // history; its colour becomes the background. Throws std::bad_alloc
    // (also from prepare) with the session as it was.
    void NewImage(const NewImageSettings& settings, const Prepare& prepare);
    // Installs a document made elsewhere (loaded from a file, or an untitled
    // picture) as unchanged, with a fresh history; the background stays.
    // When prepare throws, the session is as it was and doc is lost.
    void Install(ImageDocument&& doc, const Prepare& prepare);
    // Installs a document brought back from a recovery copy: a fresh
    // history, background as its background, and changed until it is next
    // made, loaded or saved, so that a save writes it. When prepare throws,
    // the session is as it was and doc is lost.
    void Restore(ImageDocument&& doc, RgbColor background, const Prepare& prepare);
    // The image has just been written to fileName: it is the saved state,
    // and the document is named after the file.
    void Saved(const std::string& fileName);

    // Runs operation as one undoable command (see the top of this file).
    // Returns what operation returned. When it returned false, prepare is
    // not called and nothing changed.
    bool Apply(const Operation& operation, const Prepare& prepare);
    // The same for transform, whose image replaces the document's; the old
    // one becomes the undo step as it is. Returns whether transform made one.
    bool Replace(const Transform& transform, const Prepare& prepare);
    // The image is to count as changed although no command changed it, until
    // it is next made, loaded or saved: a rotation refused as too large
    // still marks the image changed.
    void MarkChanged() { markedChanged_ = true; }

    // Takes a step back (forward) and prepares it; false, with nothing
    // changed and prepare not called, when there is no step. When prepare
    // throws, the step is taken back again and the exception goes on.
    bool Undo(const Prepare& prepare);
    bool Redo(const Prepare& prepare);

private:
    // The next command copies an image of the document's size for its undo
    // step or makes one to replace it, and the history holds one more buffer
    // after each command until it is full: buffers of that size are made
    // ready off the command's path (see KeepPixelsReady).
    void KeepCopyMemoryReady() const;
    bool Step(bool (UndoHistory::*step)(ImageDocument&) noexcept,
              bool (UndoHistory::*back)(ImageDocument&) noexcept, const Prepare& prepare);

    ImageDocument doc_;
    UndoHistory history_;
    RgbColor background_ = 0xFFFFFF;
    bool markedChanged_ = false;
};
