#include "ui/PreviewRunner.h"

#include <QScopeGuard>

#include <exception>
#include <utility>

PreviewRunner::PreviewRunner(Present present, QObject* parent) : QObject(parent), present_(std::move(present)) {}

PreviewRunner::~PreviewRunner()
{
    stop();
}

void PreviewRunner::start(const Image& source)
{
    stop();
    {
        std::lock_guard lock(mutex_);
        source_ = &source;
        stopping_ = false;
        pending_.reset();
    }
    active_ = true;
    off_ = false;
    newestSettings_.reset();
    result_.reset();
    // Nothing on its way from an earlier showing matches from here on.
    reported_ = ++requested_;
    try {
        worker_ = std::thread([this] { work(); });
    } catch (const std::exception&) {
        // No thread to be had: the preview is off for this showing, the
        // dialog and its command go on.
        off_ = true;
    }
}

void PreviewRunner::request(Checked<PreviewRequest> request)
{
    if (!active_ || off_)
        return;
    if (request.Ok() && newestSettings_ == request.Value().settings)
        return;
    // Whatever was kept or is on its way belongs to older settings now.
    result_.reset();
    const uint64_t generation = ++requested_;
    if (!request.Ok()) {
        newestSettings_.reset();
        {
            std::lock_guard lock(mutex_);
            pending_.reset();
            pendingGeneration_ = generation;
            finished_.reset();
        }
        reported_ = generation;
        emit pictureReady(ShownPicture(), QString::fromUtf8(request.Refusal()));
        return;
    }
    newestSettings_ = request.Value().settings;
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(request).Value();
        pendingGeneration_ = generation;
        finished_.reset();
    }
    wake_.notify_one();
}

void PreviewRunner::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.reset();
    }
    wake_.notify_one();
    if (worker_.joinable())
        worker_.join();
    // The newest settings' computation, finished while the thread was
    // joined, still serves OK.
    if (active_ && !off_)
        if (std::unique_ptr<Outcome> outcome = takeFinished(requested_); outcome && !outcome->failed) {
            result_ = std::move(outcome->image);
            resultSettings_ = std::move(outcome->settings);
        }
    {
        std::lock_guard lock(mutex_);
        finished_.reset();
    }
    active_ = false;
    reported_ = requested_;
}

bool PreviewRunner::isComputing() const
{
    std::lock_guard lock(mutex_);
    return computing_;
}

std::optional<Image> PreviewRunner::takeResult(const PreviewSettings& settings)
{
    std::optional<Image> kept = std::move(result_);
    dropResult();
    if (!kept || resultSettings_ != settings)
        return std::nullopt;
    return kept;
}

void PreviewRunner::work()
{
    for (;;) {
        std::optional<PreviewRequest> job;
        uint64_t generation = 0;
        const Image* source = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_; });
            if (stopping_)
                return;
            job = std::move(pending_);
            pending_.reset();
            generation = pendingGeneration_;
            source = source_;
            computing_ = true;
        }
        const auto computed = qScopeGuard([this] {
            std::lock_guard lock(mutex_);
            computing_ = false;
        });
        // Without memory even for the record of a result, this setting shows
        // nothing; the thread must not end the program for it.
        std::unique_ptr<Outcome> outcome;
        try {
            outcome = std::make_unique<Outcome>();
        } catch (...) {
            continue;
        }
        try {
            outcome->settings = std::move(job->settings);
            Checked<Image> made = job->compute(*source);
            // Settings that were changed meanwhile need no picture; once
            // the showing ends, only OK may still take the image.
            bool present = true;
            {
                std::lock_guard lock(mutex_);
                if (pendingGeneration_ != generation)
                    continue;
                present = !stopping_;
            }
            if (made.Ok()) {
                outcome->image = std::move(made).Value();
                if (present)
                    outcome->picture = present_(*outcome->image);
            } else {
                outcome->refusal = made.Refusal();
            }
        } catch (...) {
            // Most likely no memory for another image: the preview gives
            // up for this showing, the dialog and its command go on.
            outcome->image.reset();
            outcome->picture = ShownPicture();
            outcome->failed = true;
        }
        {
            std::lock_guard lock(mutex_);
            finished_ = std::move(outcome);
            finishedGeneration_ = generation;
            if (stopping_)
                return;
        }
        try {
            QMetaObject::invokeMethod(this, [this, generation] { deliver(generation); }, Qt::QueuedConnection);
        } catch (...) {
            // The result stays for OK to take; the picture waits for the
            // next setting.
        }
    }
}

std::unique_ptr<PreviewRunner::Outcome> PreviewRunner::takeFinished(uint64_t generation)
{
    std::lock_guard lock(mutex_);
    if (!finished_ || finishedGeneration_ != generation)
        return nullptr;
    return std::move(finished_);
}

void PreviewRunner::deliver(uint64_t generation)
{
    if (!active_ || off_ || generation != requested_)
        return;
    std::unique_ptr<Outcome> outcome = takeFinished(generation);
    if (!outcome)
        return;
    reported_ = generation;
    if (outcome->failed) {
        off_ = true;
        result_.reset();
        emit pictureReady(ShownPicture(), QString());
        return;
    }
    result_ = std::move(outcome->image);
    resultSettings_ = std::move(outcome->settings);
    const ShownPicture picture = std::move(outcome->picture);
    const QString refusal = outcome->refusal ? QString::fromUtf8(outcome->refusal) : QString();
    outcome.reset();
    emit pictureReady(picture, refusal);
}
