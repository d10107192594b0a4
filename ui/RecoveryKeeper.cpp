#include "ui/RecoveryKeeper.h"

#include <new>

RecoveryKeeper::RecoveryKeeper(const EditSession& session, const std::string& folder, QObject* parent)
    : QObject(parent), session_(session)
{
    std::error_code error;
    store_ = RecoveryStore::Open(folder, error);
    if (!store_)
        return;
    writer_ = std::make_unique<RecoveryWriter>(*store_);
    settle_.setSingleShot(true);
    settle_.setInterval(SettleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, &RecoveryKeeper::write);
}

RecoveryKeeper::~RecoveryKeeper()
{
    // The writer finishes what it is doing before the store removes the
    // copy and the lock.
    writer_.reset();
}

void RecoveryKeeper::changed()
{
    if (!writer_)
        return;
    if (session_.IsModified()) {
        settle_.start();
    } else {
        settle_.stop();
        writer_->Remove();
    }
}

void RecoveryKeeper::write()
{
    if (!writer_ || !session_.IsModified())
        return;
    const ImageDocument& doc = session_.Document();
    RecoveryCopy copy;
    try {
        copy.Document.ReplaceImage(doc.Copy());
    } catch (const std::bad_alloc&) {
        // Nothing to spare for a copy now: the next change tries again.
        return;
    }
    copy.Document.FileName = doc.FileName;
    copy.Document.Untitled = doc.Untitled;
    copy.Background = session_.Background();
    writer_->Write(std::move(copy));
}

std::vector<LeftCopy> RecoveryKeeper::leftCopies()
{
    return store_ ? store_->FindLeftCopies() : std::vector<LeftCopy>();
}

void RecoveryKeeper::adopt(LeftCopy&& left)
{
    if (!store_)
        return;
    // What the writer has waiting or under way is this editor's own older
    // copy; the adopted one replaces it, and the next write replaces that.
    writer_->Wait();
    store_->Adopt(std::move(left));
}

void RecoveryKeeper::flush()
{
    if (!writer_)
        return;
    if (settle_.isActive()) {
        settle_.stop();
        write();
    }
    writer_->Wait();
}
