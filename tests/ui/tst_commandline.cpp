// The editor's command line: what each argument list asks for, and a file
// named there opened at start as the open dialog's choice is.
#include "core/Bmp.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/CommandLine.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

const QString StartCaption = QStringLiteral("Безымянный - Редактор изображений");

// What the start-up image looks like in the window.
void VerifyStartImage()
{
    const ImageDocument& doc = Editor().document();
    QCOMPARE(Editor().windowTitle(), StartCaption);
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 256, Высота: 256"));
    QVERIFY(doc.Untitled);
    QVERIFY(!doc.Modified);
    QCOMPARE(Editor().picture().size(), QSize(256, 256));
    QCOMPARE(Editor().picture().pixel(255, 255) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsTheArguments_data();
    void readsTheArguments();
    void helpListsEveryKeyOfTheWindow();
    void fileIsMadeAbsolute();
    void fileOpensAsTheOpenDialogsChoice();
    void fileThatFailsKeepsTheStartImage_data();
    void fileThatFailsKeepsTheStartImage();
};

void CommandLineTest::initTestCase()
{
    setApplicationIdentity();
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.bmpedit.BmpEdit"));
}

void CommandLineTest::readsTheArguments_data()
{
    // The arguments after the program's name; whether the editor starts, the
    // exit code otherwise; a pattern that the output (standard output when
    // the exit code is 0, standard error otherwise) must match; the file.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("start");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("file");
    const QString usage = QStringLiteral("Usage: bmpedit \\[options\\] \\[FILE\\]\n(.|\n)*--version(.|\n)*FILE");
    const QString version = QStringLiteral("^bmpedit [0-9]+\\.[0-9]+\\.[0-9]+\n$");
    QTest::newRow("nothing") << QStringList() << true << 0 << QString() << QString();
    QTest::newRow("a file") << QStringList{"/pictures/a.bmp"} << true << 0 << QString() << "/pictures/a.bmp";
    QTest::newRow("--help") << QStringList{"--help"} << false << 0 << "^" + usage << QString();
    QTest::newRow("-h with a file") << QStringList{"/a.bmp", "-h"} << false << 0 << "^" + usage << QString();
    QTest::newRow("--version") << QStringList{"--version"} << false << 0 << version << QString();
    QTest::newRow("-v") << QStringList{"-v"} << false << 0 << version << QString();
    QTest::newRow("unknown option")
        << QStringList{"--bogus", "/a.bmp"} << false << usageExitCode
        << "^bmpedit: Unknown option 'bogus'.\n\n" + usage << QString();
    QTest::newRow("Qt's --help-all is not ours")
        << QStringList{"--help-all"} << false << usageExitCode << "Unknown option 'help-all'" << QString();
    QTest::newRow("two files") << QStringList{"/a.bmp", "/b.bmp"} << false << usageExitCode
                               << "^bmpedit: only one FILE can be opened.\n\n" + usage << QString();
    QTest::newRow("a value for --version")
        << QStringList{"--version=1"} << false << usageExitCode << "--version" << QString();
    // Qt's own options are QApplication's: let through, with their values.
    QTest::newRow("Qt's options")
        << QStringList{"-platform", "offscreen", "-style=Fusion", "--reverse", "/a.bmp", "-qwindowtitle", "x"}
        << true << 0 << QString() << "/a.bmp";
    QTest::newRow("a name after --") << QStringList{"--", "/-dash.bmp"} << true << 0 << QString() << "/-dash.bmp";
    QTest::newRow("an option-like name after --")
        << QStringList{"--", "--version"} << true << 0 << QString() << QDir::current().absoluteFilePath("--version");
}

void CommandLineTest::readsTheArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, start);
    QFETCH(int, exitCode);
    QFETCH(QString, pattern);
    QFETCH(QString, file);
    const CommandLineRequest request = readCommandLine(QStringList{"/usr/bin/bmpedit"} + arguments);
    QCOMPARE(request.start, start);
    QCOMPARE(request.exitCode, start ? 0 : exitCode);
    const QString& shown = exitCode == 0 ? request.output : request.error;
    const QString& silent = exitCode == 0 ? request.error : request.output;
    if (pattern.isEmpty())
        QCOMPARE(shown, QString());
    else
        QVERIFY2(QRegularExpression(pattern).match(shown).hasMatch(), qPrintable(shown));
    QCOMPARE(silent, QString());
    QCOMPARE(request.openFile, !file.isEmpty());
    QCOMPARE(request.fileName, file);
}

// A relative name is read against the folder the editor was started in, and
// handed over absolute as the open dialog hands a choice over.
// Every key that the window has beside its menus.
void CommandLineTest::helpListsEveryKeyOfTheWindow()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    const QString help = readCommandLine({"/usr/bin/bmpedit", "--help"}).output;
    const QList<QAction*> keys = Editor().actions();
    QVERIFY(!keys.isEmpty());
    for (const QAction* action : keys)
        for (const QKeySequence& key : action->shortcuts()) {
            const QString text = key.toString(QKeySequence::PortableText);
            QVERIFY2(help.contains(QLatin1String("  ") + text + QLatin1Char(' ')) ||
                         help.contains(QLatin1String("  ") + text + QLatin1Char(',')) ||
                         help.contains(QLatin1String(", ") + text + QLatin1Char(' ')),
                     qPrintable(action->objectName() + QLatin1Char(' ') + text));
        }
}

void CommandLineTest::fileIsMadeAbsolute()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const CommandLineRequest relative = readCommandLine({"bmpedit", "sub/picture.bmp"});
    const CommandLineRequest empty = readCommandLine({"bmpedit", ""});
    QVERIFY(QDir::setCurrent(started));
    QCOMPARE(relative.fileName, QDir(dir.path()).absoluteFilePath("sub/picture.bmp"));
    // An empty name names no file; it must not become the current folder.
    QVERIFY(empty.openFile);
    QCOMPARE(empty.fileName, QString());
}

void CommandLineTest::fileOpensAsTheOpenDialogsChoice()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("letter F.bmp");
    QCOMPARE(SaveDocument(testimg::LetterF(), path.toStdString()), BmpError::None);

    ScriptedPlatform platform;
    EditorFixture fixture;
    const CommandLineRequest request = readCommandLine({"bmpedit", path});
    QVERIFY(request.openFile);
    Editor().openFile(request.fileName);

    QVERIFY(platform.messages.empty());
    QCOMPARE(Editor().windowTitle(), path + QStringLiteral(" - Редактор изображений"));
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 6, Высота: 5"));
    QVERIFY(testimg::SameImage(Editor().document(), testimg::LetterF()));
    QVERIFY(!Editor().document().Modified);
    QVERIFY(!Editor().document().Untitled);
    // The next open dialog starts from this file, as after a dialog's choice.
    platform.openNames = {std::nullopt};
    Editor().open();
    QCOMPARE(platform.proposedOpenNames, std::vector<QString>{path});
    QVERIFY(platform.unexpected.isEmpty());
}

void CommandLineTest::fileThatFailsKeepsTheStartImage_data()
{
    QTest::addColumn<QString>("name");      // in a fresh folder; "" for an empty name
    QTest::addColumn<QByteArray>("content");   // written when not null
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing.bmp" << QByteArray() << "Невозможно открыть файл";
    QTest::newRow("a folder") << "." << QByteArray() << "Невозможно открыть файл";
    QTest::newRow("empty name") << "" << QByteArray() << "Невозможно открыть файл";
    QTest::newRow("not a BMP") << "notes.bmp" << QByteArray("just some text\n") << "Неверный формат файла";
}

void CommandLineTest::fileThatFailsKeepsTheStartImage()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = name.isEmpty() ? name : QDir(dir.path()).absoluteFilePath(name);
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    ScriptedPlatform platform;
    EditorFixture fixture;
    const CommandLineRequest request = readCommandLine({"bmpedit", path});
    QVERIFY(request.start && request.openFile);
    Editor().openFile(request.fileName);

    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, message);
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(platform.messages[0].flags, ErrorBox);
    VerifyStartImage();
    QVERIFY(platform.unexpected.isEmpty());
}

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
