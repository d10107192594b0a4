// The editor's command line: what each argument list asks for, and a file
// named there opened at start as the open dialog's choice is, by the bytes
// of its name.
#include "core/Bmp.h"
#include "support/ScriptedPlatform.h"
#include "support/TestFiles.h"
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

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString StartCaption = QStringLiteral("Безымянный - Редактор изображений");

// What the start-up image looks like in the window.
void VerifyStartImage()
{
    const ImageDocument& doc = Editor().document();
    QCOMPARE(Editor().windowTitle(), StartCaption);
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 256, Высота: 256"));
    QVERIFY(doc.Untitled);
    QVERIFY(!Editor().isModified());
    QCOMPARE(Editor().picture().size(), QSize(256, 256));
    QCOMPARE(Editor().picture().pixel(255, 255) & 0xFFFFFF, 0xFFFFFFu);
}

// The arguments as main() gets them: the program's name, then arguments.
std::vector<std::string> Argv(const QStringList& arguments)
{
    std::vector<std::string> argv{"bmpedit"};
    for (const QString& argument : arguments)
        argv.push_back(argument.toStdString());
    return argv;
}

QByteArray FileBytes(const std::string& path)
{
    const std::vector<uint8_t> bytes = testfiles::ReadAll(path);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Puts the current folder back at the end of its scope.
struct CurrentFolder {
    std::filesystem::path started = std::filesystem::current_path();
    ~CurrentFolder() { std::filesystem::current_path(started); }
};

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
    void nameThatIsNotUtf8OpensAndSavesItsOwnFile_data();
    void nameThatIsNotUtf8OpensAndSavesItsOwnFile();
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
    QTest::newRow("unknown option, quoted as typed")
        << QStringList{"--цвет"} << false << usageExitCode << "^bmpedit: Unknown option 'цвет'.\n" << QString();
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
    const CommandLineRequest request = readCommandLine(Argv(arguments));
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
    QCOMPARE(QString::fromStdString(request.fileName), file);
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
    const CommandLineRequest here = readCommandLine({"bmpedit", ".//./picture.bmp"});
    const CommandLineRequest empty = readCommandLine({"bmpedit", ""});
    QVERIFY(QDir::setCurrent(started));
    QCOMPARE(QString::fromStdString(relative.fileName), QDir(dir.path()).absoluteFilePath("sub/picture.bmp"));
    QCOMPARE(QString::fromStdString(here.fileName), QDir(dir.path()).absoluteFilePath("picture.bmp"));
    // An empty name names no file; it must not become the current folder.
    QVERIFY(empty.openFile);
    QCOMPARE(QString::fromStdString(empty.fileName), QString());
}

void CommandLineTest::fileOpensAsTheOpenDialogsChoice()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("letter F.bmp");
    QCOMPARE(SaveDocument(testimg::LetterF(), path.toStdString()), BmpError::None);

    ScriptedPlatform platform;
    EditorFixture fixture;
    const CommandLineRequest request = readCommandLine(Argv({path}));
    QVERIFY(request.openFile);
    Editor().openFile(request.fileName);

    QVERIFY(platform.messages.empty());
    QCOMPARE(Editor().windowTitle(), path + QStringLiteral(" - Редактор изображений"));
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 6, Высота: 5"));
    QVERIFY(testimg::SameImage(Editor().document(), testimg::LetterF()));
    QVERIFY(!Editor().isModified());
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
    const CommandLineRequest request = readCommandLine(Argv({path}));
    QVERIFY(request.start && request.openFile);
    Editor().openFile(request.fileName);

    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, message);
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(platform.messages[0].kind, MessageKind::Error);
    VerifyStartImage();
    QVERIFY(platform.unexpected.isEmpty());
}

void CommandLineTest::nameThatIsNotUtf8OpensAndSavesItsOwnFile_data()
{
    // The file named on the command line, relative to the current folder,
    // and the other files of the folder (each holding a picture of its
    // own), whose bytes must not change. Qt reads each byte that is not
    // UTF-8 as U+FFFD, whose UTF-8 is EF BF BD.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArrayList>("others");
    QTest::newRow("Latin-1 é") << QByteArray("caf\xe9.bmp") << QByteArrayList();
    QTest::newRow("beside the file that Qt reads it as")
        << QByteArray("\xff.bmp") << QByteArrayList{"\xef\xbf\xbd.bmp", "\xfe.bmp"};
    QTest::newRow("that file itself") << QByteArray("\xef\xbf\xbd.bmp") << QByteArrayList{"\xff.bmp"};
    QTest::newRow("in a folder that is not UTF-8")
        << QByteArray("d\xe9j\xe0/\xff.bmp") << QByteArrayList{"d\xef\xbf\xbdj\xef\xbf\xbd/\xff.bmp"};
}

// Opened from the command line, inverted and saved with Ctrl+S: the named
// file gets the inverted picture, every other file keeps its bytes.
void CommandLineTest::nameThatIsNotUtf8OpensAndSavesItsOwnFile()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArrayList, others);
    namespace fs = std::filesystem;
    // Qt lists through text: QTemporaryDir could not remove these names.
    testfiles::TempDir temp;
    QVERIFY(!temp.Path().empty());
    const std::string folder = temp.Path() + "/";
    const std::string path = folder + name.toStdString();
    fs::create_directories(fs::path(path).parent_path());
    QCOMPARE(SaveDocument(testimg::LetterF(), path), BmpError::None);
    std::vector<QByteArray> otherBytes;
    for (qsizetype i = 0; i < others.size(); ++i) {
        const std::string other = folder + others[i].toStdString();
        fs::create_directories(fs::path(other).parent_path());
        QCOMPARE(SaveDocument(testimg::RandomDocument(3, 2, static_cast<uint32_t>(i)), other), BmpError::None);
        otherBytes.push_back(FileBytes(other));
    }

    ScriptedPlatform platform;
    EditorFixture fixture;
    CommandLineRequest request;
    {
        CurrentFolder started;
        fs::current_path(folder);
        request = readCommandLine({"bmpedit", name.toStdString()});
    }
    QCOMPARE(QByteArray::fromStdString(request.fileName), QByteArray::fromStdString(path));
    Editor().openFile(request.fileName);
    QCOMPARE(platform.messages.empty() ? QString() : platform.messages.front().text, QString());
    QVERIFY(testimg::SameImage(Editor().document(), testimg::LetterF()));
    QCOMPARE(Editor().windowTitle(), QString::fromUtf8(path) + QStringLiteral(" - Редактор изображений"));

    // The file dialogs start in the file's folder, or above a folder whose
    // name Qt cannot hand back; Save as proposes the name.
    const bool ownFolder = !name.contains('/');
    const QString shownName = QString::fromUtf8(name.mid(name.lastIndexOf('/') + 1));
    platform.openNames = {std::nullopt};
    platform.saveNames = {std::nullopt};
    Action("openAction")->trigger();
    Action("saveAsAction")->trigger();
    QCOMPARE(platform.openFolders.back(), QString::fromStdString(temp.Path()));
    QCOMPARE(platform.saveFolders.back(), QString::fromStdString(temp.Path()));
    QCOMPARE(platform.proposedOpenNames.back(), ownFolder ? QString::fromUtf8(path) : QString());
    QCOMPARE(platform.proposedSaveNames.back(), ownFolder ? QString::fromUtf8(path) : shownName);

    Action("invertAction")->trigger();
    const ImageDocument inverted = testimg::Copy(Editor().document());
    Action("saveAction")->trigger();
    QVERIFY(platform.messages.empty());
    QVERIFY(!Editor().isModified());
    ImageDocument saved;
    QCOMPARE(LoadDocument(saved, path), BmpError::None);
    QVERIFY(testimg::SameImage(saved, inverted));
    for (qsizetype i = 0; i < others.size(); ++i)
        QCOMPARE(FileBytes(folder + others[i].toStdString()), otherBytes[size_t(i)]);
    QVERIFY(platform.unexpected.isEmpty());
}

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
