// Where the windows were last put, kept in settings between runs: the main
// window comes back with its size, position and maximised state, a dialog
// at its position; nothing kept, a broken record or a place on no screen
// leave a window as it was made.
#include "ui/WindowPlacement.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class WindowPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void mainWindowComesBackAsItWasClosed_data();
    void mainWindowComesBackAsItWasClosed();
    void dialogComesBackWhereItWasPut_data();
    void dialogComesBackWhereItWasPut();
    void nothingUsableKeptLeavesTheWindowsAsMade_data();
    void nothingUsableKeptLeavesTheWindowsAsMade();

private:
    // The settings of one run; a new one reads what the last one wrote.
    std::unique_ptr<QSettings> newRun();

    std::unique_ptr<QTemporaryDir> dir_;
};

std::unique_ptr<QSettings> WindowPlacementTest::newRun()
{
    return std::make_unique<QSettings>(dir_->filePath(QStringLiteral("bmpedit.conf")), QSettings::IniFormat);
}

void WindowPlacementTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void WindowPlacementTest::mainWindowComesBackAsItWasClosed_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("as placed") << false;
    QTest::newRow("maximised") << true;
}

void WindowPlacementTest::mainWindowComesBackAsItWasClosed()
{
    QFETCH(bool, maximised);
    const QRect placed(QPoint(70, 60), QSize(500, 400));
    {
        QMainWindow window;
        window.setGeometry(placed);
        window.show();
        if (maximised)
            window.setWindowState(Qt::WindowMaximized);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.isMaximized(), maximised);
        window.close();
        const auto settings = newRun();
        WindowPlacement(*settings).rememberMainWindow(window);
    }
    const auto settings = newRun();
    QMainWindow window;
    window.resize(300, 200);
    WindowPlacement(*settings).restoreMainWindow(window);
    QCOMPARE(window.isMaximized(), maximised);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (maximised) {
        QTRY_VERIFY(window.isMaximized());
        // Taken out of the maximised state, it has its own place again.
        window.showNormal();
    }
    QTRY_COMPARE(window.geometry(), placed);
}

void WindowPlacementTest::dialogComesBackWhereItWasPut_data()
{
    QTest::addColumn<QPoint>("put");
    QTest::newRow("on the screen") << QPoint(40, 30);
    // Half of it beyond the right edge: its title bar can still be taken.
    QTest::newRow("partly beyond the screen")
        << QGuiApplication::primaryScreen()->availableGeometry().topRight() - QPoint(100, -20);
}

void WindowPlacementTest::dialogComesBackWhereItWasPut()
{
    QFETCH(QPoint, put);
    {
        QDialog dialog;
        dialog.resize(300, 200);
        dialog.move(put);
        const auto settings = newRun();
        WindowPlacement(*settings).rememberDialog(dialog);
    }
    const auto settings = newRun();
    QDialog dialog;
    dialog.resize(300, 200);
    dialog.move(10, 10);
    WindowPlacement(*settings).restoreDialog(dialog);
    QCOMPARE(dialog.pos(), put);
    // Another kind of dialog has nothing kept.
    QMainWindow other;
    other.move(10, 10);
    WindowPlacement(*settings).restoreDialog(other);
    QCOMPARE(other.pos(), QPoint(10, 10));
}

void WindowPlacementTest::nothingUsableKeptLeavesTheWindowsAsMade_data()
{
    // The file as written by something else, or a geometry written by the
    // settings themselves.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("geometry");
    QTest::newRow("no file") << QByteArray() << QByteArray();
    QTest::newRow("not a settings file") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR garbage", 24) << QByteArray();
    QTest::newRow("values of the wrong kind") << QByteArray("[mainWindow]\ngeometry=somewhere\n"
                                                            "[dialogs]\nQDialog\\x=left\nQDialog\\y=12\n")
                                              << QByteArray();
    // A record with the header Qt checks, cut short, and one of its length
    // whose places are empty.
    QTest::newRow("a geometry cut short") << QByteArray() << QByteArray::fromHex("01d9d0cb00030000");
    QByteArray empty = QMainWindow().saveGeometry();
    empty.replace(8, empty.size() - 8, QByteArray(empty.size() - 8, '\0'));
    QTest::newRow("a geometry of empty places") << QByteArray() << empty;
    QTest::newRow("a place on no screen") << QByteArray("[dialogs]\nQDialog\\x=-30000\nQDialog\\y=-30000\n")
                                          << QByteArray();
    QTest::newRow("a title bar above every screen") << QByteArray("[dialogs]\nQDialog\\x=20\nQDialog\\y=-190\n")
                                                    << QByteArray();
}

void WindowPlacementTest::nothingUsableKeptLeavesTheWindowsAsMade()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, geometry);
    if (!file.isNull()) {
        QFile conf(dir_->filePath(QStringLiteral("bmpedit.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(file);
    }
    if (!geometry.isNull())
        newRun()->setValue(QStringLiteral("mainWindow/geometry"), geometry);
    const auto settings = newRun();
    const QRect made(QPoint(50, 40), QSize(400, 300));
    QMainWindow window;
    window.setGeometry(made);
    WindowPlacement(*settings).restoreMainWindow(window);
    QCOMPARE(window.geometry(), made);
    QVERIFY(!window.isMaximized());
    QDialog dialog;
    dialog.resize(300, 200);
    dialog.move(60, 50);
    WindowPlacement(*settings).restoreDialog(dialog);
    QCOMPARE(dialog.pos(), QPoint(60, 50));
}

QTEST_MAIN(WindowPlacementTest)
#include "tst_windowplacement.moc"
