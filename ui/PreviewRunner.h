// The live preview's worker: while a dialog is open it computes the picture
// of the dialog's newest settings on a thread of its own, so that dragging a
// slider or typing never waits for a picture.
//
// Each request replaces the one not yet begun; a result whose settings are
// no longer the newest is dropped, never shown. The document stays as it
// is: the worker reads the source only, runs the operation on a copy of its
// own, and keeps the newest finished result so that OK can install it
// instead of computing it again. stop() ends the thread, after the
// computation it is in, before the source may change.
//
// Memory: the newest finished result is the one image kept beside the
// source (its picture goes to the window, in place of the source's); a
// result of older settings is released as soon as newer ones are asked for.
// A running computation holds its copy of the source and what its operation
// allocates.
#pragma once

#include "core/Document.h"
#include "ops/filter/Filter.h"
#include "ops/Tone.h"

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

// The settings a result is made from, as bytes: two requests with the same
// key give the same image.
using PreviewKey = std::string;

// One computation: the image that the operation makes of source with the
// settings of key, or nothing when the operation refuses them.
struct PreviewRequest {
    PreviewKey key;
    std::function<std::optional<Image>(const ImageDocument& source)> compute;
};

class PreviewRunner : public QObject {
    Q_OBJECT
public:
    explicit PreviewRunner(QObject* parent = nullptr);
    ~PreviewRunner() override;

    // Starts the worker thread for one showing of a dialog. source must stay
    // as it is, and alive, until stop().
    void start(const ImageDocument& source);
    // Asks for the picture of request, or for the source's own picture when
    // there is none (settings that the dialog would refuse). A request with
    // the key of the newest one changes nothing. Ignored before start(),
    // after stop() and once the preview is off.
    void request(std::optional<PreviewRequest> request);
    // Ends the showing: no request is taken any more, the thread ends after
    // the computation it is in and is joined. A picture still on its way is
    // never shown; a computation of the newest settings that finished
    // meanwhile is kept for takeResult().
    void stop();
    // Takes the finished result made with exactly key's settings, if it is
    // there; the kept result is dropped either way.
    std::optional<Image> takeResult(const PreviewKey& key);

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
    // The picture to show for the newest settings; a null picture stands
    // for the source's own picture (settings refused, or the preview off).
    void pictureReady(const QImage& picture);

private:
    // What one computation made.
    struct Outcome {
        PreviewKey key;
        std::optional<ImageDocument> image;   // nothing: the settings were refused
        QImage picture;
        bool failed = false;
    };

    void work();
    // The finished outcome of generation, taken away; null when the
    // worker's last one is of another.
    std::unique_ptr<Outcome> takeFinished(uint64_t generation);
    // Reports the finished outcome of generation when it is the newest.
    void deliver(uint64_t generation);

    // Shared with the worker, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<PreviewRequest> pending_;
    uint64_t pendingGeneration_ = 0;
    bool stopping_ = false;
    const ImageDocument* source_ = nullptr;
    bool computing_ = false;
    std::unique_ptr<Outcome> finished_;   // the worker's last outcome
    uint64_t finishedGeneration_ = 0;

    // The window's thread only.
    std::thread worker_;
    bool active_ = false;
    bool off_ = false;
    uint64_t requested_ = 0;   // generation of the newest request
    uint64_t reported_ = 0;    // generation of the newest picture reported
    std::optional<PreviewKey> newestKey_;
    std::optional<ImageDocument> result_;   // the newest finished result
    PreviewKey resultKey_;
};

// The three dialogs' requests, each computed by the operation its command
// runs (ops/ResultImage.h), and the keys by which OK finds their results.
// A key holds exactly what the result depends on.
PreviewKey ToneKey(std::span<const ChannelParams, 3> params);
PreviewRequest TonePreview(std::span<const ChannelParams, 3> params);
PreviewKey FilterKey(const FilterKernel& kernel);
PreviewRequest FilterPreview(const FilterKernel& kernel);
PreviewKey RotateKey(float angle, bool resize);
PreviewRequest RotatePreview(float angle, bool resize, RgbColor background);
