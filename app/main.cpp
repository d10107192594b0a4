#include "ui/CommandGuard.h"
#include "ui/DesktopPlatform.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installRussianTranslations(app);
    int result = 0;
    runGuarded([&app, &result] {
        MainWindow window;
        window.show();
        window.activateWindow();
        result = app.exec();
    });
    return result;
}
