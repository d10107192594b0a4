#include "ui/Forms.h"
#include "ui/Main.h"
#include "ui/Platform.h"

#include <QApplication>

#include <exception>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallRussianTranslations(app);
    int result = 0;
    try {
        CreateForms();
        MainForm->show();
        MainForm->activateWindow();
        result = app.exec();
    } catch (const std::exception& e) {
        MessageBox(e.what(), "Ошибка", MB_OK | MB_ICONERROR);
    }
    DestroyForms();
    return result;
}
