/*
 * Keeps two lists of whole-image snapshots. Capture or Keep makes one before a command, Commit
 * pushes it as an undo step, and Undo or Redo swaps a stored image with the document's. Each image
 * gets a number from nextState_, and comparing current_ with saved_ tells whether the shown image
 * is the saved one.
 */
#include "core/UndoHistory.h"

#include <utility>

UndoHistory::UndoHistory(size_t maxSteps, size_t maxBytes) : maxSteps_(maxSteps), maxBytes_(maxBytes)
{
    // Undo and redo move steps between the two lists; with room reserved
    // for every step they never allocate, so they cannot fail halfway.
    undo_.reserve(maxSteps_ + 1);
    redo_.reserve(maxSteps_ + 1);
}

void UndoHistory::Clear() noexcept
{
    undo_.clear();
    redo_.clear();
    bytes_ = 0;
}

void UndoHistory::Reset()
{
    Clear();
    // Each fresh image takes a number never given before, so no older step's State can match
    // saved_.
    current_ = nextState_++;
    saved_ = current_;
}

UndoHistory::Snapshot UndoHistory::Capture(const Image& image)
{
    Snapshot copy;
    if (!image.Bits)
        return copy;
    copy.Copy = image.Copy();
    copy.State = current_;
    return copy;
}

void UndoHistory::Commit(Snapshot&& before) noexcept
{
    while (!redo_.empty()) {
        // Redo steps count in bytes_, so each one's size leaves the total as it is dropped.
        bytes_ -= static_cast<size_t>(redo_.back().Copy.ImageSize);
        redo_.pop_back();
    }
    current_ = nextState_++;
    if (before.Empty()) {
        // No way back to what came before this change.
        Clear();
        return;
    }
    bytes_ += static_cast<size_t>(before.Copy.ImageSize);
    undo_.push_back(std::move(before));
    KeepWithinBudget();
}

bool UndoHistory::Undo(ImageDocument& doc) noexcept
{
    return Move(undo_, redo_, doc);
}

bool UndoHistory::Redo(ImageDocument& doc) noexcept
{
    return Move(redo_, undo_, doc);
}

bool UndoHistory::Move(std::vector<Snapshot>& from, std::vector<Snapshot>& to, ImageDocument& doc) noexcept
{
    if (from.empty())
        return false;
    Snapshot step = std::move(from.back());
    from.pop_back();
    Swap(doc, step);
    to.push_back(std::move(step));
    return true;
}

void UndoHistory::Swap(ImageDocument& doc, Snapshot& step) noexcept
{
    Image shown = std::move(static_cast<Image&>(doc));
    doc.ReplaceImage(std::move(step.Copy));
    step.Copy = std::move(shown);
    // The step now carries the state number of the image it holds, so a later redo or undo brings
    // current_ back exactly.
    std::swap(current_, step.State);
}

void UndoHistory::KeepWithinBudget() noexcept
{
    // Commit has just emptied redo_, so only undo steps count here. Example: with maxSteps_ 20 and
    // 21 undo steps, the oldest one at the front goes.
    while (!undo_.empty() && (undo_.size() + redo_.size() > maxSteps_ || bytes_ > maxBytes_)) {
        bytes_ -= static_cast<size_t>(undo_.front().Copy.ImageSize);
        undo_.erase(undo_.begin());
    }
}
