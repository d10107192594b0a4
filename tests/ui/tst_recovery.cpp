// The recovery copy of unsaved work in the main window: written once the
// changes settle, removed as soon as the picture is unchanged again, and a
// picture left by an editor that died offered back at start, every question
// answered through the scripted platform. The editors that died are child
// processes (support/RecoveryCopies.h).
#include "core/Bmp.h"
#include "support/RecoveryCopies.h"
#include "support/ScriptedPlatform.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"
#include "ui/RecoveryKeeper.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using testrecovery::CopyOf;

// The picture files in folder, whoever wrote them.
std::vector<std::string> Pictures(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".picture")
            found.push_back(entry.path().string());
    return found;
}

// The one copy in folder holds doc under its name: the file's last bytes are
// the document's BMP file, its name just before them.
void ExpectCopyOf(const std::string& folder, const ImageDocument& doc)
{
    const std::vector<std::string> pictures = Pictures(folder);
    QCOMPARE(pictures.size(), size_t(1));
    const std::vector<uint8_t> bytes = testfiles::ReadAll(pictures[0]);
    const std::vector<uint8_t> file = testfiles::FileBytes(doc);
    QVERIFY(bytes.size() == 32 + doc.FileName.size() + file.size());
    QVERIFY(std::equal(file.begin(), file.end(), bytes.end() - std::ptrdiff_t(file.size())));
    QCOMPARE(std::string(bytes.begin() + 32, bytes.begin() + 32 + std::ptrdiff_t(doc.FileName.size())), doc.FileName);
}

QString Question(const std::string& fileName)
{
    return QStringLiteral("Восстановить несохранённое изображение \"%1\"?").arg(QString::fromStdString(fileName));
}

void Load(const QTemporaryDir& dir, const ImageDocument& doc, const char* name)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QCOMPARE(SaveDocument(doc, path.toStdString()), BmpError::None);
    QVERIFY(Editor().loadFile(path.toStdString()));
}

}  // namespace

class RecoveryTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void aCopyIsKeptOnlyWhileThePictureIsChanged();
    void theCopyIsWrittenOnceTheChangesSettle();
    void aLeftPictureComesBackUnderItsName_data();
    void aLeftPictureComesBackUnderItsName();
    void leftPicturesAreOfferedNewestFirstUntilOneIsTaken();
    void anUnusableFolderKeepsNoCopiesAndAsksNothing();

private:
    std::optional<QTemporaryDir> dir_;
    std::string folder_;
};

void RecoveryTest::init()
{
    dir_.emplace();
    folder_ = dir_->filePath(QStringLiteral("state/bmpedit/recovery")).toStdString();
}

// A command, undo back to the picture loaded, redo, a save, a change
// discarded by New: the folder holds a copy of the picture exactly while
// there are unsaved changes, and nothing once the window is gone.
void RecoveryTest::aCopyIsKeptOnlyWhileThePictureIsChanged()
{
    ScriptedPlatform platform;
    const struct {
        const char* step;
        std::function<void()> take;
        bool copy;
    } steps[] = {
        {"loaded", [this] { Load(*dir_, testimg::LetterF(), "f.bmp"); }, false},
        {"inverted", [] { Action("invertAction")->trigger(); }, true},
        {"undone", [] { Action("undoAction")->trigger(); }, false},
        {"redone and mirrored",
         [] {
             Action("redoAction")->trigger();
             Action("mirrorLeftRightAction")->trigger();
         },
         true},
        {"saved", [] { Action("saveAction")->trigger(); }, false},
        {"inverted again", [] { Action("invertAction")->trigger(); }, true},
        {"discarded by New",
         [&platform] {
             platform.answers = {MessageAnswer::No};
             platform.dialogs.push_back([](ModalDialog&) { return ModalResult::Ok; });
             Action("newAction")->trigger();
         },
         false},
        {"the new picture inverted", [] { Action("invertAction")->trigger(); }, true},
    };
    {
        EditorFixture fixture;
        QVERIFY(!Editor().startRecovery(folder_));
        for (const auto& step : steps) {
            step.take();
            Editor().flushRecovery();
            if (step.copy)
                ExpectCopyOf(folder_, Editor().document());
            else
                QVERIFY2(Pictures(folder_).empty(), step.step);
            QVERIFY2(!QTest::currentTestFailed(), step.step);
        }
    }
    // The editor ended normally: nothing left, not even its lock.
    QVERIFY(std::filesystem::is_empty(folder_));
    QVERIFY(platform.unexpected.isEmpty());
}

// No write while the changes go on; one soon after they stop.
void RecoveryTest::theCopyIsWrittenOnceTheChangesSettle()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().startRecovery(folder_);
    // Checked only while no pause between two changes was long enough for
    // the changes to settle (a busy machine may make one).
    bool settled = false;
    for (int i = 0; i < 4; ++i) {
        Action("invertAction")->trigger();
        QElapsedTimer sinceChange;
        sinceChange.start();
        QTest::qWait(RecoveryKeeper::SettleMilliseconds / 3);
        const bool written = !Pictures(folder_).empty();
        settled = settled || sinceChange.elapsed() >= RecoveryKeeper::SettleMilliseconds;
        if (!settled)
            QVERIFY2(!written, "a copy was written before the changes settled");
    }
    QTRY_VERIFY_WITH_TIMEOUT(!Pictures(folder_).empty(), 10 * RecoveryKeeper::SettleMilliseconds);
    Editor().flushRecovery();
    ExpectCopyOf(folder_, Editor().document());
}

void RecoveryTest::aLeftPictureComesBackUnderItsName_data()
{
    QTest::addColumn<bool>("untitled");
    QTest::newRow("a file's picture") << false;
    QTest::newRow("an untitled picture") << true;
}

// Yes brings the picture back as it was: its pixels and headers, its name,
// its background, changed, with no step to undo. Save writes it under its
// name, or asks for one when it has none.
void RecoveryTest::aLeftPictureComesBackUnderItsName()
{
    QFETCH(bool, untitled);
    ScriptedPlatform platform;
    EditorFixture fixture;
    const std::string path = dir_->filePath(QStringLiteral("картинка.bmp")).toStdString();
    ImageDocument left = testimg::RandomDocument(13, 7, 3);
    left.InfoHeader.biXPelsPerMeter = 1234;   // as loaded from a file, and saved as such
    const RecoveryCopy copy = CopyOf(left, untitled ? "Безымянный" : path, untitled, 0x563412);
    QVERIFY(testrecovery::LeaveCopy(folder_, copy));

    platform.answers = {MessageAnswer::Yes};
    QVERIFY(Editor().startRecovery(folder_));
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, Question(copy.Document.FileName));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Предупреждение"));
    QCOMPARE(platform.messages[0].kind, MessageKind::YesNoQuestion);

    QVERIFY(testimg::SameImage(Editor().document(), left));
    QCOMPARE(Editor().document().FileName, copy.Document.FileName);
    QCOMPARE(Editor().document().Untitled, untitled);
    QCOMPARE(Editor().session().Background(), RgbColor(0x563412));
    QVERIFY(Editor().isModified());
    QVERIFY(!Editor().session().CanUndo());
    QCOMPARE(View()->picture(), presentImage(left));
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 13, Высота: 7"));
    QCOMPARE(Editor().windowTitle(),
             QString::fromStdString(copy.Document.FileName) + QStringLiteral(" - Редактор изображений"));

    if (untitled)
        platform.saveNames.push_back(QString::fromStdString(path));
    Action("saveAction")->trigger();
    QCOMPARE(platform.proposedSaveNames.size(), size_t(untitled ? 1 : 0));
    QCOMPARE(testfiles::ReadAll(path), testfiles::FileBytes(left));
    QVERIFY(!Editor().isModified());
    QVERIFY(platform.unexpected.isEmpty());
}

// Each left picture is asked about, the newest first: No deletes it, Yes
// takes it, and those not asked about stay for the next editor. The one
// taken becomes this editor's own copy.
void RecoveryTest::leftPicturesAreOfferedNewestFirstUntilOneIsTaken()
{
    ScriptedPlatform platform;
    const std::string names[] = {"/tmp/oldest.bmp", "/tmp/middle.bmp", "/tmp/newest.bmp"};
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::string> before = Pictures(folder_);
        QVERIFY(testrecovery::LeaveCopy(folder_, CopyOf(testimg::Numbered(i + 2, 3), names[i])));
        // Each newer than the one before by the clock the files keep.
        for (const std::string& picture : Pictures(folder_)) {
            if (std::find(before.begin(), before.end(), picture) != before.end())
                continue;
            const timespec times[2] = {{1000 + i, 0}, {1000 + i, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, picture.c_str(), times, 0), 0);
        }
    }
    {
        EditorFixture fixture;
        platform.answers = {MessageAnswer::No, MessageAnswer::Yes};
        QVERIFY(Editor().startRecovery(folder_));
        QCOMPARE(platform.messages.size(), size_t(2));
        QCOMPARE(platform.messages[0].text, Question(names[2]));
        QCOMPARE(platform.messages[1].text, Question(names[1]));
        QCOMPARE(Editor().document().FileName, names[1]);
        QCOMPARE(Pictures(folder_).size(), size_t(2));   // the oldest, and the one taken
        // Another editor is offered the oldest only.
        MainWindow second;
        platform.answers = {MessageAnswer::No};
        QVERIFY(!second.startRecovery(folder_));
        QCOMPARE(platform.messages.size(), size_t(3));
        QCOMPARE(platform.messages[2].text, Question(names[0]));
    }
    QVERIFY(std::filesystem::is_empty(folder_));
    QVERIFY(platform.unexpected.isEmpty());
}

// A folder that others may write to is not used: no copy, no question, the
// editor works as without one.
void RecoveryTest::anUnusableFolderKeepsNoCopiesAndAsksNothing()
{
    ScriptedPlatform platform;
    std::filesystem::create_directories(folder_);
    QVERIFY(testrecovery::LeaveCopy(folder_, CopyOf(testimg::LetterF(), "/tmp/f.bmp")));
    QCOMPARE(::chmod(folder_.c_str(), 0777), 0);
    const std::vector<std::string> before = Pictures(folder_);
    {
        EditorFixture fixture;
        QVERIFY(!Editor().startRecovery(folder_));
        Action("invertAction")->trigger();
        Editor().flushRecovery();
        QVERIFY(Pictures(folder_) == before);
    }
    QVERIFY(platform.messages.empty());
}

QTEST_MAIN(RecoveryTest)
#include "tst_recovery.moc"
