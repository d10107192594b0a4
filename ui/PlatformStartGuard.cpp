/*
 * Turns Qt's failure to start its window system into a plain message and exit status 1. The
 * guard's constructor installs handle() as Qt's message handler. While the guard is active,
 * ordinary messages are queued under a mutex. A fatal message makes handle() collect the queued
 * texts and Qt's plugin list, word them through platformStartFailure(), print the result and end
 * the process at once. started() or the destructor puts the previous handler back and replays the
 * queued messages through it, so a successful start loses nothing.
 */
#include "ui/PlatformStartGuard.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The guard that handle() writes to, needed because a Qt message handler is a plain function with
// no context of its own.
PlatformStartGuard* activeGuard = nullptr;

// The platforms Qt tries, in the form -platform and QT_QPA_PLATFORM take:
// "name[:options][;name...]". Empty: Qt's default, the X display (or the
// Wayland one in a Wayland session).
QStringList platformNames(const WindowSystemChoice& choice)
{
    // The -platform option wins over QT_QPA_PLATFORM. "xcb:opt;;wayland" gives "xcb" and
    // "wayland": options after ':' are cut and empty entries are skipped.
    const QString platform = choice.platformOption.isEmpty() ? choice.platformVariable : choice.platformOption;
    QStringList names;
    for (const QString& entry : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names << entry.section(QLatin1Char(':'), 0, 0).trimmed();
    return names;
}

bool isX(const QString& name) { return name.startsWith(QLatin1String("xcb")); }
bool isWayland(const QString& name) { return name.startsWith(QLatin1String("wayland")); }

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}  // namespace

WindowSystemChoice currentWindowSystemChoice(const QString& platformOption, const QString& displayOption)
{
    const auto variable = [](const char* name) { return QString::fromLocal8Bit(qgetenv(name)); };
    return {platformOption, displayOption, variable("QT_QPA_PLATFORM"), variable("DISPLAY"),
            variable("WAYLAND_DISPLAY")};
}

QString platformStartFailure(const WindowSystemChoice& choice, const QStringList& qtMessages)
{
    const QString program = QCoreApplication::applicationName();
    const QStringList names = platformNames(choice);
    // When no platform is named, both X and Wayland count, since Qt's default may be either. Any
    // name that is neither sets other, which leads to the text that quotes Qt's messages.
    bool x = names.isEmpty(), wayland = names.isEmpty(), other = false;
    for (const QString& name : names) {
        x = x || isX(name);
        wayland = wayland || isWayland(name);
        other = other || (!isX(name) && !isWayland(name));
    }
    // A display that is named counts as silent only where Qt says it could
    // not connect to it; its platform may have failed for another reason.
    const auto qtSays = [&qtMessages](const char* words) {
        return std::any_of(qtMessages.begin(), qtMessages.end(),
                           [words](const QString& message) { return message.contains(QLatin1String(words)); });
    };
    // As for the platform, -display wins over DISPLAY.
    const QString xDisplay = choice.displayOption.isEmpty() ? choice.displayVariable : choice.displayOption;
    int namedCount = 0;
    QStringList silent;
    if (x && !xDisplay.isEmpty()) {
        ++namedCount;
        if (qtSays("could not connect to display"))
            silent << quoted(xDisplay) + (choice.displayOption.isEmpty() ? QStringLiteral(" (DISPLAY)")
                                                                         : QStringLiteral(" (-display)"));
    }
    if (wayland && !choice.waylandVariable.isEmpty()) {
        ++namedCount;
        if (qtSays("wl_display"))
            silent << quoted(choice.waylandVariable) + QStringLiteral(" (WAYLAND_DISPLAY)");
    }

    // Qt's own messages are shown when an unknown platform took part, or when a named display
    // failed for a reason other than not answering.
    if (other || silent.size() < namedCount) {
        const QString platform = names.isEmpty() ? QStringLiteral("its default platform")
                                                 : QStringLiteral("the platform ") + quoted(names.join(QLatin1Char(';')));
        QString text = program + QStringLiteral(": the window system could not be started: Qt could not start ") +
                       platform + QLatin1Char('\n');
        for (const QString& message : qtMessages)
            text += QStringLiteral("  ") + message + QLatin1Char('\n');
        return text;
    }
    const QString needs = program + QStringLiteral(": the editor needs a graphical session, and ");
    const QString advice = QStringLiteral("; start it from the desktop, or over ssh with -X\n");
    // With DISPLAY set to ":0", xcb tried and Qt reporting it could not connect, silent holds
    // "\":0\" (DISPLAY)" and the text says that display does not answer.
    if (silent.size() == 1)
        return needs + QStringLiteral("the display ") + silent.front() + QStringLiteral(" does not answer") + advice;
    if (silent.size() == 2)
        return needs + QStringLiteral("neither the display ") + silent[0] + QStringLiteral(" nor ") + silent[1] +
               QStringLiteral(" answers") + advice;
    // Reached only when namedCount is zero and silent is empty. At least one of x and wayland is
    // set here, because every name is X or Wayland, or else none was named.
    const QString unset = x && wayland ? QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set")
                          : x          ? QStringLiteral("DISPLAY is not set")
                                       : QStringLiteral("WAYLAND_DISPLAY is not set");
    return needs + QStringLiteral("no display is named (") + unset + QLatin1Char(')') + advice;
}

PlatformStartGuard::PlatformStartGuard(const WindowSystemChoice& choice) : choice_(choice)
{
    activeGuard = this;
    active_ = true;
    // Installed after activeGuard is set, so the first message routed to handle() already finds
    // its guard.
    previous_ = qInstallMessageHandler(&PlatformStartGuard::handle);
}

PlatformStartGuard::~PlatformStartGuard() { started(); }

void PlatformStartGuard::started()
{
    // A second call, such as the destructor after started(), does nothing.
    if (!active_)
        return;
    active_ = false;
    qInstallMessageHandler(previous_);
    activeGuard = nullptr;
    // The held messages are moved out under the lock and replayed after it is released, so the
    // previous handler never runs with mutex_ held.
    std::vector<HeldMessage> held;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        held.swap(held_);
    }
    for (const HeldMessage& message : held) {
        // With no earlier handler, each message is formatted as Qt's default output would be and
        // written to standard error.
        const QMessageLogContext context(message.file, message.line, message.function, message.category);
        if (previous_)
            previous_(message.type, context, message.text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(message.type, context, message.text)));
    }
}

void PlatformStartGuard::handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // handle() is installed only while activeGuard points at the guard.
    PlatformStartGuard& guard = *activeGuard;
    std::unique_lock<std::mutex> lock(guard.mutex_);
    // A non-fatal message is only held; a fatal one is taken to mean the platform could not start.
    if (type != QtFatalMsg) {
        guard.held_.push_back({type, context.file, context.line, context.function, context.category, text});
        return;
    }
    // Qt's reasons, without its advice to reinstall: the warnings it gave on
    // the way, and the list of the platforms there are.
    QStringList reasons;
    for (const HeldMessage& message : guard.held_) {
        // Messages with no category or the "default" category are shown bare; any other category
        // is put in front as "category: text".
        const bool named = message.category && qstrcmp(message.category, "default") != 0;
        reasons << (named ? QString::fromLatin1(message.category) + QStringLiteral(": ") : QString()) + message.text;
    }
    // From the fatal text, only the line listing the available platform plugins is kept.
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Available platform plugins")))
            reasons << line;
    std::fputs(platformStartFailure(guard.choice_, reasons).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // _Exit ends the process at once, without destructors or atexit handlers, so Qt's abort after
    // the fatal message never happens and the status is 1.
    std::_Exit(1);
}
