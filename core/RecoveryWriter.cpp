/*
 * Hands copies to a worker thread through a single waiting slot under one mutex: Write and Remove
 * overwrite the slot and wake Run, which takes the request out, runs it on the store without the
 * lock, and signals idle_ for Wait.
 */
#include "core/RecoveryWriter.h"

#include <utility>

// Run starts here, so thread_ must stay declared after every member Run reads.
RecoveryWriter::RecoveryWriter(RecoveryStore& store) : store_(store), thread_([this] { Run(); }) {}

RecoveryWriter::~RecoveryWriter()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void RecoveryWriter::Write(RecoveryCopy&& copy)
{
    std::optional<RecoveryCopy> replaced;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        replaced.swap(copy_);
        copy_.emplace(std::move(copy));
        removal_ = false;
    }
    wake_.notify_one();
    // The copy it replaced is let go here, outside the lock.
}

void RecoveryWriter::Remove()
{
    std::optional<RecoveryCopy> replaced;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        replaced.swap(copy_);
        removal_ = true;
    }
    wake_.notify_one();
}

void RecoveryWriter::Wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !busy_ && !copy_ && !removal_; });
}

void RecoveryWriter::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || copy_ || removal_; });
        if (stopping_)
            break;
        std::optional<RecoveryCopy> copy;
        copy.swap(copy_);
        const bool removal = removal_;
        removal_ = false;
        // busy_ keeps Wait from returning while the taken request runs outside the lock.
        busy_ = true;
        lock.unlock();
        if (copy)
            store_.Write(*copy);
        else if (removal)
            store_.Remove();
        // The pixels are freed before the lock is taken again.
        copy.reset();
        lock.lock();
        busy_ = false;
        if (!copy_ && !removal_)
            idle_.notify_all();
    }
    // Whoever waits is not left waiting on a request that will not run.
    copy_.reset();
    removal_ = false;
    idle_.notify_all();
}
