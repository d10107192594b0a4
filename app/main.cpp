#include "ui/CommandGuard.h"
#include "ui/CommandLine.h"
#include "ui/DesktopPlatform.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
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

    QApplication app(argc, argv);
    installRussianTranslations(app);
    int result = 0;
    runGuarded([&app, &result, &request] {
        MainWindow window;
        window.show();
        window.activateWindow();
        // Once the loop runs, so that a failed load's message shows over the
        // start picture, which stays.
        if (request.openFile)
            QTimer::singleShot(0, &window, [&window, &request] {
                runGuarded([&window, &request] { window.openFile(request.fileName); });
            });
        result = app.exec();
    });
    return result;
}
