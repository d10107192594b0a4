#include "ui/PreviewRunner.h"

#include "ops/ResultImage.h"
#include "ui/ImageView.h"

#include <QScopeGuard>

#include <cstring>
#include <exception>
#include <utility>

namespace {

template <class T>
void AppendBytes(PreviewKey& key, const T& value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    key.append(bytes, sizeof(T));
}

}  // namespace

PreviewKey ToneKey(const ToneSettings& settings)
{
    PreviewKey key = "tone";
    for (const ChannelParams& channel : settings.Channels) {
        AppendBytes(key, channel.Gain);
        AppendBytes(key, channel.Offset);
    }
    return key;
}

PreviewRequest TonePreview(const ToneSettings& settings)
{
    return {ToneKey(settings), [settings](const ImageDocument& source) -> std::optional<Image> {
                return ToneResult(source, settings);
            }};
}

PreviewKey FilterKey(const FilterSettings& settings)
{
    PreviewKey key = "filter";
    AppendBytes(key, settings.Size);
    for (int r = 0; r < settings.Size; ++r)
        for (int c = 0; c < settings.Size; ++c)
            AppendBytes(key, settings.At(r, c));
    return key;
}

PreviewRequest FilterPreview(const FilterSettings& settings)
{
    return {FilterKey(settings), [settings](const ImageDocument& source) -> std::optional<Image> {
                return FilterResult(source, settings);
            }};
}

PreviewKey RotateKey(const RotateSettings& settings)
{
    PreviewKey key = "rotate";
    AppendBytes(key, settings.Angle);
    key += settings.Resize ? '1' : '0';
    AppendBytes(key, settings.Background);
    return key;
}

PreviewRequest RotatePreview(const RotateSettings& settings)
{
    return {RotateKey(settings),
            [settings](const ImageDocument& source) { return RotateResult(source, settings); }};
}

PreviewRunner::PreviewRunner(QObject* parent) : QObject(parent) {}

PreviewRunner::~PreviewRunner()
{
    stop();
}

void PreviewRunner::start(const ImageDocument& source)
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
    newestKey_.reset();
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

void PreviewRunner::request(std::optional<PreviewRequest> request)
{
    if (!active_ || off_)
        return;
    if (request && newestKey_ == request->key)
        return;
    // Whatever was kept or is on its way belongs to older settings now.
    result_.reset();
    const uint64_t generation = ++requested_;
    if (!request) {
        newestKey_.reset();
        {
            std::lock_guard lock(mutex_);
            pending_.reset();
            pendingGeneration_ = generation;
            finished_.reset();
        }
        reported_ = generation;
        emit pictureReady(QImage());
        return;
    }
    newestKey_ = request->key;
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(request);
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
            resultKey_ = std::move(outcome->key);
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

std::optional<Image> PreviewRunner::takeResult(const PreviewKey& key)
{
    std::optional<ImageDocument> kept = std::move(result_);
    result_.reset();
    if (!kept || resultKey_ != key)
        return std::nullopt;
    return std::move(static_cast<Image&>(*kept));
}

void PreviewRunner::work()
{
    for (;;) {
        PreviewRequest job;
        uint64_t generation = 0;
        const ImageDocument* source = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_; });
            if (stopping_)
                return;
            job = std::move(*pending_);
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
        outcome->key = std::move(job.key);
        try {
            std::optional<Image> image = job.compute(*source);
            // Settings that were changed meanwhile need no picture; once
            // the showing ends, only OK may still take the image.
            bool present = true;
            {
                std::lock_guard lock(mutex_);
                if (pendingGeneration_ != generation)
                    continue;
                present = !stopping_;
            }
            if (image) {
                outcome->image.emplace();
                outcome->image->ReplaceImage(std::move(*image));
                if (present)
                    outcome->picture = presentImage(*outcome->image);
            }
        } catch (...) {
            // Most likely no memory for another image: the preview gives
            // up for this showing, the dialog and its command go on.
            outcome->image.reset();
            outcome->picture = QImage();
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
        emit pictureReady(QImage());
        return;
    }
    result_ = std::move(outcome->image);
    resultKey_ = std::move(outcome->key);
    const QImage picture = std::move(outcome->picture);
    outcome.reset();
    emit pictureReady(picture);
}
