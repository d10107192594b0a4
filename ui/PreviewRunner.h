// The live preview's worker: while a dialog is open it computes the picture
// of the dialog's newest settings on a thread of its own, so that dragging a
// slider or typing never waits for a picture.
//
// Each request replaces the one not yet begun; a result whose settings are
// no longer the newest is dropped, never shown. The document stays as it
// is: the worker reads the source only, the operation makes its result
// beside it, and the worker keeps the newest finished result so that OK can
// install it instead of computing it again. stop() ends the thread, after
// the computation it is in, before the source may change.
//
// Memory: the newest finished result is the one image kept beside the
// source (its picture goes to the window, in place of the source's); a
// result of older settings is released as soon as newer ones are asked for.
// A running computation holds what its operation allocates.
#pragma once

#include "core/Checked.h"
#include "core/Document.h"
#include "ops/ResultImage.h"
#include "ui/ZoomedPicture.h"

#include <QObject>
#include <QString>

#include <any>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The settings of any operation, as the value its dialog hands over: two are
// equal when they are of one type and equal as values (the type's own
// operator==), and equal settings give the same image.
class PreviewSettings {
public:
    template <class Settings>
    explicit PreviewSettings(Settings settings)
        : value_(std::move(settings)), equal_([](const std::any& a, const std::any& b) {
              return *std::any_cast<Settings>(&a) == *std::any_cast<Settings>(&b);
          })
    {
    }

    bool operator==(const PreviewSettings& other) const
    {
        return value_.type() == other.value_.type() && equal_(value_, other.value_);
    }

private:
    std::any value_;
    bool (*equal_)(const std::any&, const std::any&);
};

// One computation: the image that the operation makes of a source with
// settings, or why it refuses them.
struct PreviewRequest {
    PreviewSettings settings;
    std::function<Checked<Image>(const Image& source)> compute;
};

// The request of a dialog's settings, computed by the operation its command
// runs (ops/ResultImage.h); settings the dialog refuses stay refused.
template <class Settings>
PreviewRequest PreviewOf(const Settings& settings)
{
    return {PreviewSettings(settings), [settings](const Image& source) { return ResultOf(source, settings); }};
}
template <class Settings>
Checked<PreviewRequest> PreviewOf(const Checked<Settings>& settings)
{
    if (!settings.Ok())
        return Checked<PreviewRequest>::Refused(settings.Refusal());
    return PreviewOf(settings.Value());
}

class PreviewRunner : public QObject {
    Q_OBJECT
public:
    // What the window shows of a result, made on the worker's thread.
    using Present = std::function<ShownPicture(const Image&)>;

    explicit PreviewRunner(Present present, QObject* parent = nullptr);
    ~PreviewRunner() override;

    // Starts the worker thread for one showing of a dialog. source must stay
    // as it is, and alive, until stop().
    void start(const Image& source);
    // Asks for the picture of request, or reports the source's own picture
    // with the refusal of settings the dialog refuses. A request with the
    // settings of the newest one changes nothing. Ignored before start(),
    // after stop() and once the preview is off.
    void request(Checked<PreviewRequest> request);
    // Ends the showing: no request is taken any more, the thread ends after
    // the computation it is in and is joined. A picture still on its way is
    // never shown; a computation of the newest settings that finished
    // meanwhile is kept for takeResult().
    void stop();
    // Takes the finished result made with exactly these settings, if it is
    // there; the kept result is dropped either way.
    std::optional<Image> takeResult(const PreviewSettings& settings);
    void dropResult() noexcept { result_.reset(); }

    // Between start() and stop().
    bool isActive() const { return active_; }
    // Whether a worker thread exists.
    bool hasThread() const { return worker_.joinable(); }
    // Whether the picture of the newest request has been reported (always,
    // once the preview is off).
    bool isSettled() const { return reported_ == requested_; }
    // Whether the worker is in a computation.
    bool isComputing() const;
    // Whether a computation failed (most likely for want of memory) in this
    // showing, or no thread could be started for it: the preview is then off
    // until the next start().
    bool isOff() const { return off_; }

signals:
    // The picture to show for the newest settings. A null picture stands
    // for the source's own picture: with the refusal's words when the
    // settings are refused, without when the preview is off.
    void pictureReady(const ShownPicture& picture, const QString& refusal);

private:
    // What one computation made.
    struct Outcome {
        std::optional<PreviewSettings> settings;
        std::optional<Image> image;        // nothing: the settings were refused
        const char* refusal = nullptr;     // why, then
        ShownPicture picture;
        bool failed = false;
    };

    void work();
    // The finished outcome of generation, taken away; null when the
    // worker's last one is of another.
    std::unique_ptr<Outcome> takeFinished(uint64_t generation);
    // Reports the finished outcome of generation when it is the newest.
    void deliver(uint64_t generation);

    const Present present_;

    // Shared with the worker, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<PreviewRequest> pending_;
    uint64_t pendingGeneration_ = 0;
    bool stopping_ = false;
    const Image* source_ = nullptr;
    bool computing_ = false;
    std::unique_ptr<Outcome> finished_;   // the worker's last outcome
    uint64_t finishedGeneration_ = 0;

    // The window's thread only.
    std::thread worker_;
    bool active_ = false;
    bool off_ = false;
    uint64_t requested_ = 0;   // generation of the newest request
    uint64_t reported_ = 0;    // generation of the newest picture reported
    std::optional<PreviewSettings> newestSettings_;
    std::optional<Image> result_;   // the newest finished result
    std::optional<PreviewSettings> resultSettings_;
};
