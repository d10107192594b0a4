// Writes the recovery copies of one editor (core/RecoveryStore.h) on a
// thread of its own, so that the editor never waits for the disk.
//
// Only the newest request counts: a copy handed over while another is being
// written replaces any that waits, and a removal replaces a waiting copy.
// What runs, runs in the order requested, so the folder always ends as the
// last request says. A request that fails leaves the previous copy as it
// was; the editor goes on without being told, as it would without the copy.
#pragma once

#include "core/RecoveryStore.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class RecoveryWriter {
public:
    // store outlives the writer.
    explicit RecoveryWriter(RecoveryStore& store);
    // Lets the request under way finish and drops one that waits.
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    void Write(RecoveryCopy&& copy);
    void Remove();
    // Returns once no request waits or runs.
    void Wait();

private:
    void Run();

    RecoveryStore& store_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    // The request that waits: a copy to write, or (with removal_) none.
    std::optional<RecoveryCopy> copy_;
    bool removal_ = false;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
