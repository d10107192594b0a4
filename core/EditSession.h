// One editing session: the open image with its name, its undo history, the
// background colour of the last new image, and whether the image is changed
// since it was made, loaded or saved.
//
// The changed mark is not stored beside the history: it follows from it (the
// image is changed unless the history stands at the image last made, loaded
// or saved), with one exception that has its own verb, MarkChanged.
//
// A command is all or nothing. Apply copies the image for the history, runs
// the operation, then lets the caller prepare whatever it shows of the result
// (the picture for the screen, the status text). When any of these throws,
// the image, the history and the mark are put back exactly as they were
// before, and the exception goes on to the caller, who has shown nothing yet.
// Only when all of them succeeded does the change become an undo step. Undo
// and redo follow the same rule.
#pragma once

#include "core/Document.h"
#include "core/UndoHistory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class EditSession {
public:
    // Called with the document once a change is made and before it counts;
    // it prepares what the caller will show and may throw, which undoes the
    // change. What it prepared is shown by the caller after the verb returns.
    using Prepare = std::function<void(const ImageDocument&)>;
    // An operation on the image. False when it left the image as it was
    // (a refused rotation): no undo step is kept then.
    using Operation = std::function<bool(Image&)>;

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

    // A blank width x height image of colour, untitled and unchanged, with a
    // fresh history; colour becomes the background. Throws std::bad_alloc
    // (also from prepare) with the session as it was.
    void NewImage(int32_t width, int32_t height, RgbColor colour, const Prepare& prepare);
    // Installs a document made elsewhere (loaded from a file, or an untitled
    // picture) as unchanged, with a fresh history; the background stays.
    // When prepare throws, the session is as it was and doc is lost.
    void Install(ImageDocument&& doc, const Prepare& prepare);
    // The image has just been written to fileName: it is the saved state,
    // and the document is named after the file.
    void Saved(const std::string& fileName);

    // Runs operation as one undoable command (see the top of this file).
    // Returns what operation returned. When it returned false, prepare is
    // not called and nothing changed.
    bool Apply(const Operation& operation, const Prepare& prepare);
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
    // step, and the history holds one more buffer after each command until
    // it is full: buffers of that size are made ready off the command's
    // path (see KeepPixelsReady).
    void KeepCopyMemoryReady() const;
    bool Step(bool (UndoHistory::*step)(ImageDocument&) noexcept,
              bool (UndoHistory::*back)(ImageDocument&) noexcept, const Prepare& prepare);

    ImageDocument doc_;
    UndoHistory history_;
    RgbColor background_ = 0xFFFFFF;
    bool markedChanged_ = false;
};
