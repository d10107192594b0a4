// The editor without a display: what it says, naming what is missing, and
// that it ends with status 1 where Qt would abort; --help and --version
// answer all the same.
#include "ui/CommandLine.h"
#include "ui/PlatformStartGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// The exact text expected on standard error when neither DISPLAY nor WAYLAND_DISPLAY names a
// display; the unit rows and the subprocess rows both compare against it, so both paths must word
// it the same.
const QString NoDisplay = QStringLiteral(
    "bmpedit: the editor needs a graphical session, and no display is named (neither DISPLAY nor "
    "WAYLAND_DISPLAY is set); start it from the desktop, or over ssh with -X\n");

// Builds the expected text for a display that is named but does not answer; named carries its own
// quotes and source, so Silent("\":9\" (DISPLAY)") gives "... and the display \":9\" (DISPLAY)
// does not answer; ...".
QString Silent(const QString& named)
{
    return QStringLiteral("bmpedit: the editor needs a graphical session, and the display ") + named +
           QStringLiteral(" does not answer; start it from the desktop, or over ssh with -X\n");
}

// An X display number that no server listens on here, neither as a socket
// file nor as an abstract one.
QString FreeDisplay()
{
    // Each line of /proc/net/unix ends with a socket's path, and an abstract one shows as
    // "@/tmp/.X11-unix/X4243", so searching for the path followed by a newline finds both kinds;
    // if the file cannot be read, only the socket file is checked.
    QFile sockets(QStringLiteral("/proc/net/unix"));
    const QByteArray listening = sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
    // The loop has no upper bound and ends only at a free number: if X4243 is taken and X4244 is
    // not, the result is ":4244".
    for (int number = 4243;; ++number) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        if (!QFile::exists(socket) && !listening.contains(socket.toLatin1() + '\n'))
            return QStringLiteral(":%1").arg(number);
    }
}

// Captures what reaches the message handler in place while a test runs.
struct CapturedMessage {
    QtMsgType type;
    QString category, text;
};
// Filled by Capture while it is the installed handler; the test that installs it clears it first.
QList<CapturedMessage> captured;
void Capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    captured.append({type, QString::fromLatin1(context.category), text});
}

}  // namespace

class PlatformStartGuardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void commandLineKeepsThePlatformAndDisplayOptions();
    void failureNamesWhatIsMissing_data();
    void failureNamesWhatIsMissing();
    void messagesOfAGoodStartArePrintedAfterIt();
    void editorWithoutDisplay_data();
    void editorWithoutDisplay();
};

// Runs once, before every other slot.
void PlatformStartGuardTest::initTestCase() { setApplicationIdentity(); }

void PlatformStartGuardTest::commandLineKeepsThePlatformAndDisplayOptions()
{
    // Both spellings are read: "-platform value" as two arguments and "--display=value" as one,
    // and the file name still comes through after them.
    const CommandLineRequest given =
        readCommandLine({"bmpedit", "-platform", "xcb:nograb", "--display=:7", "/a.bmp"});
    QVERIFY(given.start);
    QCOMPARE(given.platform, QStringLiteral("xcb:nograb"));
    QCOMPARE(given.display, QStringLiteral(":7"));
    QCOMPARE(given.fileName, std::string("/a.bmp"));
    // Without the options, platform and display are null strings, which the guard treats as not
    // given.
    const CommandLineRequest none = readCommandLine({"bmpedit"});
    QCOMPARE(none.platform, QString());
    QCOMPARE(none.display, QString());
}

// The five string columns feed WindowSystemChoice in order (the two options, then QT_QPA_PLATFORM,
// DISPLAY, WAYLAND_DISPLAY), an empty string meaning unset; qtMessages are the lines Qt logged
// while failing.
void PlatformStartGuardTest::failureNamesWhatIsMissing_data()
{
    QTest::addColumn<QString>("platformOption");
    QTest::addColumn<QString>("displayOption");
    QTest::addColumn<QString>("platformVariable");
    QTest::addColumn<QString>("displayVariable");
    QTest::addColumn<QString>("waylandVariable");
    QTest::addColumn<QStringList>("qtMessages");
    QTest::addColumn<QString>("expected");
    const QString x = QStringLiteral("qt.qpa.xcb: could not connect to display ");
    const QString wayland = QStringLiteral("qt.qpa.wayland: Failed to create wl_display (No such file or directory)");
    const QString advice = QStringLiteral("; start it from the desktop, or over ssh with -X\n");
    const QString needs = QStringLiteral("bmpedit: the editor needs a graphical session, and ");

    QTest::newRow("nothing set") << "" << "" << "" << "" << "" << QStringList{x} << NoDisplay;
    // With the platform variable set to xcb, only DISPLAY is named as missing, not both variables.
    QTest::newRow("the X platform asked for, no DISPLAY")
        << "" << "" << "xcb" << "" << "" << QStringList{x}
        << needs + "no display is named (DISPLAY is not set)" + advice;
    QTest::newRow("Wayland asked for, no WAYLAND_DISPLAY")
        << "wayland" << "" << "" << "" << "" << QStringList{wayland}
        << needs + "no display is named (WAYLAND_DISPLAY is not set)" + advice;
    QTest::newRow("a silent DISPLAY") << "" << "" << "" << ":9" << "" << QStringList{x + ":9"}
                                      << Silent("\":9\" (DISPLAY)");
    // The -display option outranks DISPLAY: ":5" is reported even though DISPLAY is ":0".
    QTest::newRow("-display wins over DISPLAY")
        << "" << ":5" << "" << ":0" << "" << QStringList{x + ":5"} << Silent("\":5\" (-display)");
    // The option xcb outranks the variable offscreen, so the X path is taken and DISPLAY ":3" is
    // the display reported.
    QTest::newRow("-platform wins over QT_QPA_PLATFORM")
        << "xcb" << "" << "offscreen" << ":3" << "" << QStringList{x + ":3"} << Silent("\":3\" (DISPLAY)");
    // "wayland;xcb" tries both platforms; when both displays are silent, one sentence names each
    // with its source.
    QTest::newRow("both silent")
        << "" << "" << "wayland;xcb" << ":1" << "wayland-1" << QStringList{wayland, x + ":1"}
        << needs + "neither the display \":1\" (DISPLAY) nor \"wayland-1\" (WAYLAND_DISPLAY) answers" + advice;
    // A display that answered, or was not tried: the platform failed for a
    // reason of its own, which Qt's messages tell.
    QTest::newRow("a display that is there, a plugin that fails")
        << "" << "" << "" << ":0" << ""
        << QStringList{"qt.qpa.plugin: Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found."}
        << "bmpedit: the window system could not be started: Qt could not start its default platform\n"
           "  qt.qpa.plugin: Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found.\n";
    // Here the header names the requested platform, and each of Qt's lines follows indented by two
    // spaces.
    QTest::newRow("an unknown platform")
        << "" << "" << "nosuch" << ":0" << ""
        << QStringList{"qt.qpa.plugin: Could not find the Qt platform plugin \"nosuch\" in \"\"",
                       "Available platform plugins are: minimal, offscreen, xcb."}
        << "bmpedit: the window system could not be started: Qt could not start the platform \"nosuch\"\n"
           "  qt.qpa.plugin: Could not find the Qt platform plugin \"nosuch\" in \"\"\n"
           "  Available platform plugins are: minimal, offscreen, xcb.\n";
}

void PlatformStartGuardTest::failureNamesWhatIsMissing()
{
    QFETCH(QString, platformOption);
    QFETCH(QString, displayOption);
    QFETCH(QString, platformVariable);
    QFETCH(QString, displayVariable);
    QFETCH(QString, waylandVariable);
    QFETCH(QStringList, qtMessages);
    QFETCH(QString, expected);
    const WindowSystemChoice choice{platformOption, displayOption, platformVariable, displayVariable,
                                    waylandVariable};
    // platformStartFailure depends only on the choice and the collected messages, so these rows
    // need no display and no subprocess.
    QCOMPARE(platformStartFailure(choice, qtMessages), expected);
}

// What Qt says while a good start runs reaches the former handler once it
// is done, category and all, and nothing before.
void PlatformStartGuardTest::messagesOfAGoodStartArePrintedAfterIt()
{
    captured.clear();
    // The previous handler is kept so it can be put back once the guard's scope has ended.
    const QtMessageHandler before = qInstallMessageHandler(Capture);
    {
        // While the guard lives and started() has not been called, messages are held back; the
        // isEmpty check below proves nothing reached the handler yet.
        PlatformStartGuard guard(currentWindowSystemChoice(QString(), QString()));
        qWarning("plain warning");
        const QLoggingCategory category("qt.qpa.test");
        qCWarning(category, "categorised warning");
        QVERIFY(captured.isEmpty());
        // started() passes the held messages on in their order, category included, which makes the
        // count two.
        guard.started();
        QCOMPARE(captured.size(), 2);
        // After started(), messages go straight to the handler instead of being held.
        qInfo("after the start");
        QCOMPARE(captured.size(), 3);
    }
    // Restored after the block, so the guard's destructor ran while Capture was still installed.
    qInstallMessageHandler(before);
    QCOMPARE(captured[0].type, QtWarningMsg);
    QCOMPARE(captured[0].text, QStringLiteral("plain warning"));
    QCOMPARE(captured[1].category, QStringLiteral("qt.qpa.test"));
    QCOMPARE(captured[1].text, QStringLiteral("categorised warning"));
    QCOMPARE(captured[2].text, QStringLiteral("after the start"));
}

void PlatformStartGuardTest::editorWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");   // DISPLAY, none when empty
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");    // a pattern
    QTest::addColumn<QString>("error");     // exactly
    // Computed once for all rows; FreeDisplay checks that no X server listens there, so the editor
    // must report it as silent.
    const QString display = FreeDisplay();
    // "^$" requires the standard output to be empty.
    QTest::newRow("no display") << QStringList() << QString() << 1 << "^$" << NoDisplay;
    QTest::newRow("no display, a file") << QStringList{"/a.bmp"} << QString() << 1 << "^$" << NoDisplay;
    QTest::newRow("a display no one serves")
        << QStringList() << display << 1 << "^$" << Silent('"' + display + "\" (DISPLAY)");
    // --help and --version must succeed with exit code 0 and an empty standard error even though
    // no display is set.
    QTest::newRow("--help") << QStringList{"--help"} << QString() << 0 << "^Usage: bmpedit " << QString();
    QTest::newRow("--version") << QStringList{"--version"} << QString() << 0 << "^bmpedit [0-9.]+\n$"
                               << QString();
}

void PlatformStartGuardTest::editorWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);
    // Every variable that could name a display or choose a platform is removed, so the child sees
    // only what the row sets.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.start(QStringLiteral(BMPEDIT_EDITOR_BINARY), arguments);
    // Sixty seconds; a hang fails the row instead of blocking the run.
    QVERIFY2(editor.waitForFinished(60000), "the editor did not end");
    const QString shown = QString::fromUtf8(editor.readAllStandardOutput());
    const QString told = QString::fromUtf8(editor.readAllStandardError());
    // NormalExit rules out the abort that a failed platform start would otherwise cause, before
    // the exit code is compared.
    QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.exitCode(), exitCode);
    // The output column is a regular expression; on failure the actual output is printed.
    QVERIFY2(QRegularExpression(output).match(shown).hasMatch(), qPrintable(shown));
    QCOMPARE(told, error);
}

// A core application only, so this test process itself needs no display.
QTEST_GUILESS_MAIN(PlatformStartGuardTest)
#include "tst_platformstartguard.moc"
