// What the user sees when the machine fails a save or changes a file while
// it is being loaded. Each case runs the window's own SaveFile or LoadFile in
// a child process that meets the fault from the kernel
// (support/ChildProcess.h), and reports the messages shown and the state of
// the window and the document; the files are checked here afterwards.
#include "core/Bmp.h"
#include "support/ChildProcess.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/syscall.h>

namespace {

QString KindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error: return QStringLiteral("error");
    case MessageKind::Warning: return QStringLiteral("warning");
    case MessageKind::Question: return QStringLiteral("question");
    case MessageKind::YesNoQuestion: return QStringLiteral("yes or no");
    }
    return QString();
}

// The messages shown so far and everything of the window and the document
// that a failed save or load must leave alone.
QString WindowState(const ScriptedPlatform& platform)
{
    QStringList lines;
    for (const ShownMessage& m : platform.messages)
        lines << QStringLiteral("message: %1 | %2 | %3").arg(m.text, m.caption, KindName(m.kind));
    const ImageDocument& doc = Editor().document();
    lines << QStringLiteral("caption: ") + Editor().windowTitle()
          << QStringLiteral("status: ") + Child<QLabel>(&Editor(), "statusLabel")->text()
          << QStringLiteral("FileName: ") + QString::fromStdString(doc.FileName)
          << QStringLiteral("Modified: %1, Untitled: %2")
                 .arg(Editor().isModified() ? "true" : "false", doc.Untitled ? "true" : "false")
          << QStringLiteral("picture: %1x%2, top left %3")
                 .arg(View()->picture().width())
                 .arg(View()->picture().height())
                 .arg(View()->picture().pixel(0, 0) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    return lines.join(QLatin1Char('\n'));
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Runs body in a child under the given faults and returns its window state.
QString InChild(const std::function<void()>& body, const ScriptedPlatform& platform, const child::Options& faults)
{
    const child::Result r = child::Run([&] {
        body();
        return WindowState(platform).toStdString();
    }, faults);
    if (!r.Exited || r.Status != 0)
        return QStringLiteral("child failed: %1").arg(r.Status);
    if (faults.OnSyscall && !r.Acted)
        return QStringLiteral("the fault was never injected");
    return QString::fromStdString(r.Output);
}

}  // namespace

class FileFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void failedSaveChangesNothing_data();
    void failedSaveChangesNothing();
    void loadOfAFileThatChangesWhileItIsRead_data();
    void loadOfAFileThatChangesWhileItIsRead();
};

void FileFaultsTest::failedSaveChangesNothing_data()
{
    QTest::addColumn<QString>("target");   // relative to the folder of the loaded picture.bmp
    QTest::addColumn<qulonglong>("fileSizeLimit");
    QTest::addColumn<int>("renameErrno");
    QTest::newRow("folder that does not exist") << QStringLiteral("no/such/folder/a.bmp") << 0ull << 0;
    QTest::newRow("folder that is a file") << QStringLiteral("picture.bmp/a.bmp") << 0ull << 0;
    QTest::newRow("target that is a folder") << QStringLiteral("folder") << 0ull << 0;
    QTest::newRow("disk full in the pixels") << QStringLiteral("picture.bmp") << qulonglong(BmpHeadersSize + 50) << 0;
    QTest::newRow("disk full in a new file") << QStringLiteral("new.bmp") << qulonglong(BmpHeadersSize + 50) << 0;
    QTest::newRow("final replace fails") << QStringLiteral("picture.bmp") << 0ull << EIO;
}

// A loaded picture, changed since (as by an operation), is saved under each
// fault: the error box appears, and the caption, the status, the picture,
// FileName, Modified and Untitled, the file on disk and the folder are all
// as they were.
void FileFaultsTest::failedSaveChangesNothing()
{
    QFETCH(QString, target);
    QFETCH(qulonglong, fileSizeLimit);
    QFETCH(int, renameErrno);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("picture.bmp"));
    QCOMPARE(SaveDocument(testimg::LetterF(), picture.toStdString()), BmpError::None);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    Editor().loadFile(picture.toStdString());
    ImageDocument inverted = testimg::Copy(Editor().document());
    for (int32_t i = 0; i < inverted.ImageSize; ++i)
        inverted.Bits[i] = static_cast<uint8_t>(~inverted.Bits[i]);
    Editor().setDocument(std::move(inverted));
    MarkModified();
    const QString before = WindowState(platform);
    const QByteArray fileBefore = ReadFile(picture);
    const QStringList entriesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    child::Options faults;
    faults.FileSizeLimit = fileSizeLimit;
    faults.RenameErrno = renameErrno;
    const QString after = InChild([&] { Editor().saveFile(dir.filePath(target).toStdString()); }, platform, faults);

    QCOMPARE(after, QStringLiteral("message: Невозможно записать файл | Ошибка | error\n") + before);
    QCOMPARE(ReadFile(picture), fileBefore);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entriesBefore);
}

void FileFaultsTest::loadOfAFileThatChangesWhileItIsRead_data()
{
    QTest::addColumn<bool>("atThePixels");   // else at the headers
    QTest::addColumn<bool>("replaced");      // else cut to 60 bytes
    QTest::newRow("cut before the pixels are read") << true << false;
    QTest::newRow("cut after the headers were measured") << false << false;
    QTest::newRow("replaced before the pixels are read") << true << true;
}

// Between the open dialog and the read, the file is cut short (refused with
// the format message, nothing changes) or another file is renamed over its
// name (the image that was opened loads, whole).
void FileFaultsTest::loadOfAFileThatChangesWhileItIsRead()
{
    QFETCH(bool, atThePixels);
    QFETCH(bool, replaced);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    const QString other = dir.filePath(QStringLiteral("other.bmp"));
    const ImageDocument letter = testimg::LetterF();
    QCOMPARE(SaveDocument(letter, path.toStdString()), BmpError::None);
    ImageDocument green;
    green.NewImage(7, 3, 0x00FF00);
    QCOMPARE(SaveDocument(green, other.toStdString()), BmpError::None);
    const QString before = WindowState(platform);

    child::Options faults;
    const uint64_t readSize = atThePixels ? static_cast<uint64_t>(letter.ImageSize) : BmpHeadersSize;
    faults.OnSyscall = [&](const child::SyscallEntry& call) {
        if ((call.Number != SYS_read && call.Number != SYS_pread64) || call.Args[2] != readSize ||
            child::FdPath(call.Pid, call.Args[0]) != path.toStdString())
            return false;
        return replaced ? ::rename(other.toLocal8Bit().constData(), path.toLocal8Bit().constData()) == 0
                        : ::truncate(path.toLocal8Bit().constData(), 60) == 0;
    };
    const QString after = InChild([&] { Editor().loadFile(path.toStdString()); }, platform, faults);

    if (replaced)
        QCOMPARE(after, QStringLiteral("caption: %1 - Редактор изображений\n"
                                       "status: Ширина: 6, Высота: 5\n"
                                       "FileName: %1\n"
                                       "Modified: false, Untitled: false\n"
                                       "picture: 6x5, top left ff0000")
                            .arg(path));
    else
        QCOMPARE(after, QStringLiteral("message: Неверный формат файла | Ошибка | error\n") + before);
}

QTEST_MAIN(FileFaultsTest)
#include "tst_filefaults.moc"
