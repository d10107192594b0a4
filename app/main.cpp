#include "ui/CommandGuard.h"
#include "ui/CommandLine.h"
#include "ui/DesktopPlatform.h"
#include "ui/MainWindow.h"
#include "ui/PlatformStartGuard.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QTimer>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <langinfo.h>

namespace {

// Qt reads and writes text as UTF-8 whatever the locale; the C library and
// X11 (the window's name for older tools, the input method) go by the
// locale's character type. Where that is not UTF-8 (no locale set, as in
// containers and ssh sessions), the character type becomes C.UTF-8 so that
// both agree. It goes into the environment, since QApplication sets the
// locale again from there; LC_ALL, which would override it, becomes C.UTF-8
// itself.
void useUtf8CharacterType()
{
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 || !std::setlocale(LC_CTYPE, "C.UTF-8"))
        return;
    const char* all = std::getenv("LC_ALL");
    setenv(all && *all ? "LC_ALL" : "LC_CTYPE", "C.UTF-8", 1);
}

}  // namespace

int main(int argc, char** argv)
{
    useUtf8CharacterType();
    // The command line is read before QApplication, which needs a display:
    // --help and --version answer on any terminal. It is read as bytes, so
    // that a file name opens as given, whatever its encoding.
    setApplicationIdentity();
    // A file size limit fails a save (reported, the picture kept) instead of
    // killing the editor with the user's unsaved work.
    std::signal(SIGXFSZ, SIG_IGN);
    const CommandLineRequest request = readCommandLine(std::vector<std::string>(argv, argv + argc));
    if (!request.start) {
        std::fputs(request.output.toLocal8Bit().constData(), stdout);
        std::fputs(request.error.toLocal8Bit().constData(), stderr);
        return request.exitCode;
    }

    // Without a display Qt would abort; the guard says what is missing and
    // ends with status 1.
    PlatformStartGuard platformStart(currentWindowSystemChoice(request.platform, request.display));
    QApplication app(argc, argv);
    platformStart.started();
    installRussianTranslations(app);
    // Every window and command reaches the desktop through this backend.
    DesktopPlatform desktop;
    setPlatform(&desktop);
    int result = 0;
    runGuarded([&app, &desktop, &result, &request] {
        MainWindow window;
        // Where the user left it in the last run; the first time as made.
        desktop.placement().restoreMainWindow(window);
        window.show();
        window.activateWindow();
        // Once the loop runs, so that the questions and a failed load's
        // message show over the start picture, which stays. A picture left
        // unsaved and brought back takes the place of the file named on the
        // command line, which opens only when none is.
        QTimer::singleShot(0, &window, [&window, &request] {
            runGuarded([&window, &request] {
                if (!window.startRecovery() && request.openFile)
                    window.openFile(request.fileName);
            });
        });
        result = app.exec();
        desktop.placement().rememberMainWindow(window);
    });
    setPlatform(nullptr);
    return result;
}
