/*
 * Each verb changes the document, runs prepare, and only then resets the history or commits an
 * undo step. If anything throws, the document goes back from the snapshot, or by the opposite
 * history step, and the exception is rethrown. After each success, KeepCopyMemoryReady asks the
 * pixel cache to ready buffers of the current image size for the next command.
 */
#include "core/EditSession.h"

#include <utility>

EditSession::EditSession(size_t maxSteps, size_t maxBytes) : history_(maxSteps, maxBytes)
{
    history_.Reset();
}

void EditSession::NewImage(const NewImageSettings& settings, const Prepare& prepare)
{
    ImageDocument blank;
    blank.NewImage(settings.Size.Width, settings.Size.Height, settings.Background);
    Install(std::move(blank), prepare);
    // Set only after Install returns, so a throw from prepare leaves the old background.
    background_ = settings.Background;
}

void EditSession::Install(ImageDocument&& doc, const Prepare& prepare)
{
    // prepare sees doc before it is moved in, so a throw leaves doc_, the history and the mark
    // untouched.
    prepare(doc);
    doc_ = std::move(doc);
    history_.Reset();
    markedChanged_ = false;
    KeepCopyMemoryReady();
}

void EditSession::Restore(ImageDocument&& doc, RgbColor background, const Prepare& prepare)
{
    Install(std::move(doc), prepare);
    background_ = background;
    // Install has just cleared the mark, so it must be set after it.
    markedChanged_ = true;
}

void EditSession::Saved(const std::string& fileName)
{
    doc_.FileName = fileName;
    doc_.Untitled = false;
    history_.MarkSaved();
    markedChanged_ = false;
}

bool EditSession::Apply(const Operation& operation, const Prepare& prepare)
{
    // The copy is taken before the operation runs, so before.Copy can restore doc_ if the
    // operation or prepare throws.
    UndoHistory::Snapshot before = history_.Capture(doc_);
    bool changed = false;
    try {
        changed = operation(doc_);
        if (changed)
            prepare(doc_);
    } catch (...) {
        // The image of before goes back; what the command made is let go.
        doc_.ReplaceImage(std::move(before.Copy));
        throw;
    }
    if (!changed)
        return false;
    history_.Commit(std::move(before));
    KeepCopyMemoryReady();
    return true;
}

bool EditSession::Replace(const Transform& transform, const Prepare& prepare)
{
    std::optional<Image> made = transform(doc_);
    if (!made)
        return false;
    // The old image is moved, not copied, into the snapshot; FileName and Untitled stay in doc_.
    UndoHistory::Snapshot before = history_.Keep(std::move(static_cast<Image&>(doc_)));
    doc_.ReplaceImage(std::move(*made));
    try {
        prepare(doc_);
    } catch (...) {
        doc_.ReplaceImage(std::move(before.Copy));
        throw;
    }
    history_.Commit(std::move(before));
    KeepCopyMemoryReady();
    return true;
}

bool EditSession::Undo(const Prepare& prepare)
{
    return Step(&UndoHistory::Undo, &UndoHistory::Redo, prepare);
}

bool EditSession::Redo(const Prepare& prepare)
{
    return Step(&UndoHistory::Redo, &UndoHistory::Undo, prepare);
}

bool EditSession::Step(bool (UndoHistory::*step)(ImageDocument&) noexcept,
                       bool (UndoHistory::*back)(ImageDocument&) noexcept, const Prepare& prepare)
{
    if (!(history_.*step)(doc_))
        return false;
    try {
        prepare(doc_);
    } catch (...) {
        (history_.*back)(doc_);
        throw;
    }
    KeepCopyMemoryReady();
    return true;
}

void EditSession::KeepCopyMemoryReady() const
{
    KeepPixelsReady(static_cast<size_t>(doc_.ImageSize));
}
