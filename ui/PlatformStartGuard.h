// The start of the window system: a missing or silent display is told in
// words and ends the editor with status 1, where Qt would abort.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <vector>

// Where the window would go: the platform and display options of the
// command line, and the environment that chooses them otherwise.
struct WindowSystemChoice {
    QString platformOption;    // -platform, else empty
    QString displayOption;     // -display, else empty
    QString platformVariable;  // QT_QPA_PLATFORM
    QString displayVariable;   // DISPLAY
    QString waylandVariable;   // WAYLAND_DISPLAY
};

// The choice as this process has it: the options given, the environment.
WindowSystemChoice currentWindowSystemChoice(const QString& platformOption, const QString& displayOption);

// What the editor says when Qt could not start its platform, given the
// choice and Qt's own messages of the attempt: that a graphical session is
// needed, naming the display that is missing or does not answer; for any
// other platform, Qt's messages after a first line that says so. Ends with
// a newline.
QString platformStartFailure(const WindowSystemChoice& choice, const QStringList& qtMessages);

// Lives while the QApplication is constructed. Qt's messages meanwhile are
// held; when Qt gives up on its platform (a fatal message) the editor prints
// platformStartFailure() on standard error and ends with status 1. started()
// (or the destructor) hands the held messages on as Qt would have printed
// them and puts the former message handler back.
class PlatformStartGuard {
public:
    explicit PlatformStartGuard(const WindowSystemChoice& choice);
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

    void started();

private:
    struct HeldMessage {
        QtMsgType type;
        const char* file;
        int line;
        const char* function;
        const char* category;
        QString text;
    };
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    WindowSystemChoice choice_;
    QtMessageHandler previous_ = nullptr;
    bool active_ = false;
    std::mutex mutex_;
    std::vector<HeldMessage> held_;
};
