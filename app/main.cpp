#include "ui/CommandGuard.h"
#include "ui/DesktopPlatform.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The desktop finds the icon and the name through the installed entry of
    // this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.bmpedit.BmpEdit"));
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
