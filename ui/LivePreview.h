// The live preview of a previewing dialog (brightness and contrast, the
// filter kernel, rotation): while the dialog is open the picture shows the
// result of its current settings, computed by a PreviewRunner away from the
// window's thread, while the document stays as it is; where OK would refuse
// the settings it shows the document's own picture and says why.
//
// The window hosts it: it hands over the document and the places the
// preview shows in (the picture's area, the status line) once. A command
// starts it for one showing of its dialog with begin(), and ends it with
// end(), which puts the document's picture and its size back and gives the
// result of the settings OK accepted when the preview has it, for the
// command to install. Meanwhile the user may zoom and scroll the picture:
// each picture, the document's at the end too, comes at the view's zoom and
// where the user last scrolled.
#pragma once

#include "ui/PreviewRunner.h"

#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class ImageArea;
class QLabel;

class LivePreview : public QObject {
    Q_OBJECT
public:
    LivePreview(const Image& document, ImageArea* area, QLabel* status, QObject* parent = nullptr);
    ~LivePreview() override;

    // Starts the preview for one showing of dialog (ending one still on):
    // the picture follows dialog.currentSettings() at every
    // settingsChanged(). The first picture is asked for once the dialog is
    // up, with the settings it shows then.
    template <class Dialog>
    void begin(Dialog& dialog)
    {
        begin(connect(&dialog, &Dialog::settingsChanged, this, &LivePreview::follow),
              [&dialog] { return PreviewOf(dialog.currentSettings()); });
    }
    // Ends the showing (nothing happens when none is on). Given the settings
    // OK accepted, the result the preview made of exactly these, if it did.
    void end() noexcept { finish(nullptr); }
    template <class Settings>
    std::optional<Image> end(const Settings& accepted) noexcept
    {
        std::optional<PreviewSettings> settings;
        try {
            settings.emplace(accepted);
        } catch (...) {
            // No room even for the comparison: the command computes anew.
        }
        return finish(settings ? &*settings : nullptr);
    }

    bool isActive() const { return runner_->isActive(); }
    // Why OK would refuse the dialog's current settings, in the words OK
    // would show; empty while they are accepted and when no showing is on.
    const QString& refusal() const { return refusal_; }

    // The worker, for tests and measurements.
    PreviewRunner* runner() const { return runner_; }

signals:
    void refusalChanged(const QString& refusal);

private:
    void begin(QMetaObject::Connection following, std::function<Checked<PreviewRequest>()> current);
    // Asks the runner for the picture of the dialog's current settings.
    void follow();
    // Shows picture, or the document's own picture for a null one, and the
    // refusal.
    void show(const ShownPicture& picture, const QString& refusal);
    // Shows the document's own picture; false, with the view as it was, when
    // there is no memory for it.
    bool showDocument() noexcept;
    std::optional<Image> finish(const PreviewSettings* accepted) noexcept;
    void setRefusal(const QString& refusal);
    // Shows picture (with source, see ZoomedPicture) where the view is to
    // stay. Throws std::bad_alloc with the view as it was.
    void place(ShownPicture picture, const Image* source = nullptr);

    const Image& document_;
    ImageArea* area_;
    QLabel* status_;
    PreviewRunner* runner_;
    QMetaObject::Connection following_;
    std::function<Checked<PreviewRequest>()> current_;
    // Where the view is to stay while pictures of other sizes come and go:
    // the scroll bars' values when the showing began, or where the user
    // scrolled or zoomed to since.
    QPoint scroll_;
    bool placing_ = false;   // the preview itself moves the scroll bars
    bool shown_ = false;     // the view shows a preview, not the document
    QString refusal_;
    // The view's zoom, at which the worker makes the pictures it shows.
    std::atomic<ZoomFactor> zoom_;
};
