// The file commands and the unsaved-changes question, run from their menu
// items with every dialog answered through the scripted platform; names
// that are not UTF-8; and the desktop's file dialogs with the editor's
// filter and their titles.
#include "core/Bmp.h"
#include "support/ScriptedPlatform.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"
#include "ui/FileDialogFactory.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"
#include "ui/NewImageDialog.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

// Hands out the new-image dialog through DialogOf, so the scripted showings below reach its
// children by name rather than through the ModalDialog& they are passed.
NewImageDialog& NewDialog()
{
    return DialogOf<NewImageDialog>();
}

// A showing of the new-image dialog that types a size, picks the colour the
// platform scripts, and presses OK.
std::function<ModalResult(ModalDialog&)> TypeSizePickColourAndOk(const QString& width, const QString& height)
{
    // Width and height are captured by value, so the texts outlive this call and are typed only
    // when the platform later shows the dialog. The dialog argument is ignored, and the OK click,
    // not the returned None, is what is meant to close the dialog.
    return [width, height](ModalDialog&) {
        Child<QLineEdit>(&NewDialog(), "widthEdit")->setText(width);
        Child<QLineEdit>(&NewDialog(), "heightEdit")->setText(height);
        // Emitting pressed makes the dialog ask the platform for a colour, which is answered from
        // platform.colors; a test that queues no colour gets none.
        emit Child<ColorSwatch>(&NewDialog(), "colorSwatch")->pressed();
        Child<QPushButton>(&NewDialog(), "okButton")->click();
        return ModalResult::None;
    };
}

// The name of a document that has never been saved. It is proposed by Save as and shown in the
// caption and in the unsaved-changes question.
const QString Untitled = QStringLiteral("Безымянный");
// Description and pattern alternate, joined by bars. fileDialogsListWhatTheirFilterNames checks
// that this gives two file-type entries showing only the descriptions.
const QString Filter = QStringLiteral("Файлы Windows Bitmap (*.bmp)|*.bmp|Все файлы (*.*)|*.*");

// The tests compare whole strings, so any change to the editor's wording must be made here too.
// For a loaded file the full path goes in, as yesSavesTheLoadedFileThenGoesOn shows with
// Question(path).
QString Question(const QString& fileName)
{
    return QStringLiteral("Сохранить изменения в файле \"") + fileName + QStringLiteral("\"?");
}

// For a loaded file the title starts with its full path, not only the base name: the open and save
// tests compare it against Caption(path).
QString Caption(const QString& fileName)
{
    return fileName + QStringLiteral(" - Редактор изображений");
}

// A change as an image command makes it: pixels and the flag.
void Change()
{
    // The XOR flips every bit of the first byte, so the pixels differ from before whatever that
    // byte held. Calling Change twice would restore the bytes but leave the flag set.
    Editor().document().Bits[0] ^= 0xFF;
    MarkModified();
}

QByteArray FileBytes(const QString& path)
{
    // A file that cannot be opened gives an empty array, so a missing file never equals a
    // non-empty expectation.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray DocumentBytes(const ImageDocument& doc, const QString& path)
{
    // Writes doc with the editor's own saver to a scratch path and reads it back, giving the exact
    // bytes a command's save should produce. On any save error it returns an empty array.
    return SaveDocument(doc, path.toStdString()) == BmpError::None ? FileBytes(path) : QByteArray();
}

void ShowMainWindow()
{
    // Alt+F4 in everyWayOfClosingAsksOnce needs an active window. Because QVERIFY only returns
    // from this helper, a caller goes on after a failure here, with the failure still recorded.
    Editor().show();
    Editor().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive((&Editor())));
}

// The commands that discard the image, each with its own dialog scripted to
// be cancelled should the command get that far.
enum class Discarding { New, Open, Exit };

// New is cancelled through a dialog script and Open through an empty open name. Exit has no dialog
// of its own, so nothing is queued for it. WentOn later reads these same queues.
void ScriptCancelledDialog(ScriptedPlatform& platform, Discarding command)
{
    if (command == Discarding::New)
        platform.dialogs.push_back([](ModalDialog&) { return ModalResult::Cancel; });
    else if (command == Discarding::Open)
        platform.openNames.push_back(std::nullopt);
}

void Run(Discarding command)
{
    switch (command) {
    // trigger emits triggered at once, so the command, any question and any scripted dialog have
    // all finished when Run returns.
    case Discarding::New: Action("newAction")->trigger(); break;
    case Discarding::Open: Action("openAction")->trigger(); break;
    case Discarding::Exit: Action("exitAction")->trigger(); break;
    }
}

// Whether the command went on past the question: its dialog was shown, or
// the window closed.
bool WentOn(const ScriptedPlatform& platform, Discarding command)
{
    switch (command) {
    // New went on if any dialog was shown, and Open if its queued name was taken from openNames.
    // Exit went on if the window is now hidden.
    case Discarding::New: return !platform.shownDialogs.empty();
    case Discarding::Open: return platform.openNames.empty();
    case Discarding::Exit: return !Editor().isVisible();
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

void AddCommandRows(const char* suffix, const std::function<void(QTestData&)>& more)
{
    // The int column is cast back with static_cast<Discarding>, so each row stores its
    // enumerator's value.
    const std::pair<const char*, Discarding> commands[] = {
        {"New", Discarding::New}, {"Open", Discarding::Open}, {"Exit", Discarding::Exit}};
    for (const auto& [name, command] : commands) {
        // The tag joins the command and the suffix, for example "Open, Cancel". more then appends
        // the remaining columns in the order the _data function declared them.
        QTestData& row = QTest::addRow("%s%s", name, suffix) << static_cast<int>(command);
        more(row);
    }
}

// The names a file dialog lists in dir.
QStringList Listed(QFileDialog& dialog, const QString& dir)
{
    // This expects the dialog to have a QFileSystemModel child; without one, model is null.
    auto* model = dialog.findChild<QFileSystemModel*>();
    const QModelIndex root = model->index(dir);
    QStringList names;
    // The model reads a folder in the background, so rowCount may be zero at first; callers
    // therefore poll with QTRY_COMPARE.
    for (int i = 0; i < model->rowCount(root); ++i)
        names << model->fileName(model->index(i, 0, root));
    // Sorting makes the comparison independent of the order the model happens to list the names
    // in.
    names.sort();
    return names;
}

QByteArray Bytes(const std::string& path)
{
    // The path is passed on as a std::string of bytes with no text decoding, as the names below
    // that are not UTF-8 need.
    const std::vector<uint8_t> bytes = testfiles::ReadAll(path);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// QTEST_MAIN runs each private slot as a test, feeding each test the rows of its _data slot. Every
// test builds its own ScriptedPlatform and EditorFixture.
class FileCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void unchangedImageAsksNothing_data();
    void unchangedImageAsksNothing();
    void cancelStopsTheCommandAndNoGoesOnWithoutSaving_data();
    void cancelStopsTheCommandAndNoGoesOnWithoutSaving();
    void yesSavesTheLoadedFileThenGoesOn_data();
    void yesSavesTheLoadedFileThenGoesOn();
    void yesWhoseSaveDidNotHappenStopsTheCommand_data();
    void yesWhoseSaveDidNotHappenStopsTheCommand();
    void saveOfANewImageGoesThroughSaveAsUntilItSucceeds();
    void newMakesTheImageOfTheDialog();
    void openLoadsTheChosenFile();
    void everyWayOfClosingAsksOnce_data();
    void everyWayOfClosingAsksOnce();
    void fileDialogsListWhatTheirFilterNames();
    void openDialogTakesATypedNameAsItStandsWhenItExists_data();
    void openDialogTakesATypedNameAsItStandsWhenItExists();
    void saveDialogAddsTheExtensionAndAsksBeforeOverwriting();
    void namesQtMayMistakeAreRefusedNeverReplaced_data();
    void namesQtMayMistakeAreRefusedNeverReplaced();
    void fileDialogsHaveTheirTitles();
};

void FileCommandsTest::initTestCase()
{
    // Windows closed by the tests must not end the test run.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void FileCommandsTest::unchangedImageAsksNothing_data()
{
    // The command column holds a Discarding value as an int.
    QTest::addColumn<int>("command");
    AddCommandRows("", [](QTestData&) {});
}

void FileCommandsTest::unchangedImageAsksNothing()
{
    QFETCH(int, command);
    const auto which = static_cast<Discarding>(command);
    // The platform is declared before the fixture, so the editor is destroyed first, while the
    // platform still exists.
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowMainWindow();
    ScriptCancelledDialog(platform, which);
    Run(which);
    // No message at all shows that no question was asked for an unchanged image.
    QVERIFY(platform.messages.empty());
    QVERIFY(WentOn(platform, which));
    QVERIFY(platform.unexpected.isEmpty());
}

void FileCommandsTest::cancelStopsTheCommandAndNoGoesOnWithoutSaving_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("answer");
    // Each command gets two rows: Cancel must stop it, and No must let it go on without saving.
    AddCommandRows(", Cancel", [](QTestData& row) { row << int(MessageAnswer::Cancel); });
    AddCommandRows(", No", [](QTestData& row) { row << int(MessageAnswer::No); });
}

void FileCommandsTest::cancelStopsTheCommandAndNoGoesOnWithoutSaving()
{
    QFETCH(int, command);
    QFETCH(int, answer);
    const auto which = static_cast<Discarding>(command);
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowMainWindow();
    Change();
    // This snapshot of the changed pixels later shows that neither a save nor a reload touched the
    // image.
    const std::vector<uint8_t> changed = testimg::Bytes(Editor().document());
    platform.answers = {static_cast<MessageAnswer>(answer)};
    ScriptCancelledDialog(platform, which);
    Run(which);

    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, Question(Untitled));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Предупреждение"));
    QCOMPARE(platform.messages[0].kind, MessageKind::Question);
    // For example, in the row "Open, No" the open dialog takes the queued empty name, so openNames
    // is empty and WentOn is true. In "Open, Cancel" the name is still queued, so WentOn is false.
    QCOMPARE(WentOn(platform, which), static_cast<MessageAnswer>(answer) == MessageAnswer::No);
    // Nothing saved, and the image (New and Open cancelled in their own
    // dialog) is as it was and still changed.
    QVERIFY(platform.proposedSaveNames.empty());
    // With No, New and Open reach their own dialog, which is cancelled, so the image stays. Exit
    // hides the window, but the fixture still holds the document.
    QVERIFY(testimg::Bytes(Editor().document()) == changed);
    QVERIFY(Editor().isModified());
    QCOMPARE(Editor().windowTitle(), Caption(Untitled));
    QVERIFY(platform.unexpected.isEmpty());
}

void FileCommandsTest::yesSavesTheLoadedFileThenGoesOn_data()
{
    QTest::addColumn<int>("command");
    AddCommandRows("", [](QTestData&) {});
}

void FileCommandsTest::yesSavesTheLoadedFileThenGoesOn()
{
    QFETCH(int, command);
    const auto which = static_cast<Discarding>(command);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bmp"));
    ImageDocument letter = testimg::LetterF();
    // Saving the letter first and loading it gives the document a real path, so Yes can write at
    // once instead of asking for a name.
    QCOMPARE(SaveDocument(letter, path.toStdString()), BmpError::None);
    Editor().loadFile(path.toStdString());
    ShowMainWindow();
    Change();
    // These bytes are taken after Change, so they hold the changed pixels. They are written to a
    // separate file so that f.bmp keeps the bytes as loaded.
    const QByteArray expected = DocumentBytes(Editor().document(), dir.filePath(QStringLiteral("expected.bmp")));
    // Because the file starts out different, the later equality shows a write really happened.
    QVERIFY(FileBytes(path) != expected);

    platform.answers = {MessageAnswer::Yes};
    ScriptCancelledDialog(platform, which);
    Run(which);
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, Question(path));
    QCOMPARE(FileBytes(path), expected);   // written at once, no dialog
    // No proposed save name means the Save as dialog never came up.
    QVERIFY(platform.proposedSaveNames.empty());
    QVERIFY(!Editor().isModified());
    QVERIFY(WentOn(platform, which));
    QVERIFY(platform.unexpected.isEmpty());
}

void FileCommandsTest::yesWhoseSaveDidNotHappenStopsTheCommand_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("writeFails");   // else the Save as dialog is cancelled
    AddCommandRows(", Save as cancelled", [](QTestData& row) { row << false; });
    AddCommandRows(", file not written", [](QTestData& row) { row << true; });
}

void FileCommandsTest::yesWhoseSaveDidNotHappenStopsTheCommand()
{
    QFETCH(int, command);
    QFETCH(bool, writeFails);
    const auto which = static_cast<Discarding>(command);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    ShowMainWindow();
    Change();
    const std::vector<uint8_t> changed = testimg::Bytes(Editor().document());
    platform.answers = {MessageAnswer::Yes};
    // A folder that does not exist lets the save dialog return a name whose write then fails,
    // which gives the second message.
    if (writeFails)
        platform.saveNames.push_back(dir.filePath(QStringLiteral("no/such/folder/a.bmp")));
    else
        platform.saveNames.push_back(std::nullopt);
    ScriptCancelledDialog(platform, which);
    Run(which);

    // A single proposal of the untitled name shows that Save as was shown exactly once.
    QVERIFY(platform.proposedSaveNames == std::vector<QString>{Untitled});
    // The first message is the question; when the write fails, the second is the write error.
    QCOMPARE(platform.messages.size(), size_t(writeFails ? 2 : 1));
    if (writeFails)
        QCOMPARE(platform.messages[1].text, QStringLiteral("Невозможно записать файл"));
    // The changes are not lost: the command did not go on.
    QVERIFY(!WentOn(platform, which));
    QVERIFY(Editor().isVisible());
    QVERIFY(testimg::Bytes(Editor().document()) == changed);
    QVERIFY(Editor().isModified());
    // A save that did not happen leaves the document untitled; the chosen name is not taken on.
    QVERIFY(Editor().document().Untitled);
    QCOMPARE(Editor().windowTitle(), Caption(Untitled));
}

void FileCommandsTest::saveOfANewImageGoesThroughSaveAsUntilItSucceeds()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    // A Cyrillic name checks that Save as writes to a path that is not ASCII.
    const QString path = dir.filePath(QStringLiteral("новый.bmp"));
    Change();
    const QByteArray expected = DocumentBytes(Editor().document(), dir.filePath(QStringLiteral("expected.bmp")));

    // One queued name for each Save as in this test: a write that fails, the good path, and a
    // cancel for the Save as further down.
    platform.saveNames = {dir.filePath(QStringLiteral("no/such/folder/a.bmp")), path, std::nullopt};
    // A failed write ends this Save with its error; it does not ask again within the same command,
    // so only the first name is used.
    Action("saveAction")->trigger();
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, QStringLiteral("Невозможно записать файл"));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(platform.messages[0].kind, MessageKind::Error);
    QCOMPARE(Editor().document().FileName, Untitled.toStdString());
    QCOMPARE(Editor().windowTitle(), Caption(Untitled));
    QVERIFY(Editor().isModified());
    QVERIFY(Editor().document().Untitled);

    Action("saveAction")->trigger();   // Save as again, still proposing the new name
    // Save as proposes the untitled name again, because the failed path was never taken on.
    QVERIFY(platform.proposedSaveNames == (std::vector<QString>{Untitled, Untitled}));
    QCOMPARE(FileBytes(path), expected);
    QCOMPARE(Editor().windowTitle(), Caption(path));
    QVERIFY(!Editor().isModified());
    QVERIFY(!Editor().document().Untitled);

    // Save of an unchanged saved image writes the file again, without a dialog.
    QVERIFY(QFile::remove(path));
    // With the file removed first, its return shows Save wrote it again. The count of proposals,
    // still two, shows no dialog was shown.
    Action("saveAction")->trigger();
    QCOMPARE(FileBytes(path), expected);
    QCOMPARE(platform.proposedSaveNames.size(), size_t(2));

    // Save as proposes the current path; cancelled, it changes nothing.
    Change();
    // This Save as takes the queued empty name, that is, a cancel.
    Action("saveAsAction")->trigger();
    QCOMPARE(platform.proposedSaveNames.back(), path);
    QCOMPARE(FileBytes(path), expected);
    QVERIFY(Editor().isModified());
    QCOMPARE(Editor().windowTitle(), Caption(path));
    // Still one message: a cancelled Save as shows nothing.
    QCOMPARE(platform.messages.size(), size_t(1));
    QVERIFY(platform.unexpected.isEmpty());
}

void FileCommandsTest::newMakesTheImageOfTheDialog()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    // The start-up document's bytes, kept to compare with a 256 x 256 white New at the end.
    const QByteArray startUp = DocumentBytes(Editor().document(), dir.filePath(QStringLiteral("start.bmp")));
    // Worked through the checks below: RgbColor 0x0000FF gives pixel bytes 00 00 FF in blue,
    // green, red order, which is red, and the view shows qRgb(255, 0, 0).
    platform.colors = {RgbColor(0x0000FF)};
    platform.dialogs.push_back(TypeSizePickColourAndOk(QStringLiteral("100"), QStringLiteral("50")));
    Action("newAction")->trigger();
    const ImageDocument& doc = Editor().document();
    QCOMPARE(doc.Width(), 100);
    QCOMPARE(doc.Height(), 50);
    // 100 pixels of 3 bytes make 300 bytes per row, already a multiple of 4, so no row padding is
    // added; 300 times 50 rows gives 15000.
    QCOMPARE(doc.ImageSize, 15000);
    for (int32_t i = 0; i < doc.ImageSize; i += 3)
        QVERIFY2(doc.Bits[i] == 0 && doc.Bits[i + 1] == 0 && doc.Bits[i + 2] == 0xFF, "every pixel red");
    QCOMPARE(Editor().session().Background(), RgbColor(0x0000FF));
    QCOMPARE(doc.FileName, Untitled.toStdString());
    QVERIFY(doc.Untitled);
    QVERIFY(!Editor().isModified());
    QCOMPARE(Editor().windowTitle(), Caption(Untitled));
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 100, Высота: 50"));
    // The view takes the image's own size.
    QCOMPARE(View()->size(), QSize(100, 50));
    QCOMPARE(View()->picture().pixel(99, 49), qRgb(255, 0, 0));

    // A rejected OK, then Cancel: the image stays; the dialog kept its texts.
    const std::vector<uint8_t> red = testimg::Bytes(doc);
    // This second showing first checks that the dialog kept its last width and colour; if not, it
    // returns None without pressing OK. Width 0 is then refused with a message, and because the
    // dialog's result stays None, the script returns Cancel to close it.
    platform.dialogs.push_back([](ModalDialog&) {
        if (Child<QLineEdit>(&NewDialog(), "widthEdit")->text() != QLatin1String("100") ||
            Child<ColorSwatch>(&NewDialog(), "colorSwatch")->color() != 0x0000FF)
            return ModalResult::None;
        Child<QLineEdit>(&NewDialog(), "widthEdit")->setText(QStringLiteral("0"));
        Child<QPushButton>(&NewDialog(), "okButton")->click();
        return NewDialog().modalResult() == ModalResult::None ? ModalResult::Cancel : ModalResult::None;
    });
    Action("newAction")->trigger();
    QCOMPARE(platform.messages.size(), size_t(1));
    // The accepted width range is 1 to 2048.
    QCOMPARE(platform.messages[0].text, QStringLiteral("Значение ширины должно быть в пределах от 1 до 2048"));
    // doc was bound at the first New. These checks read through it, so they rely on the document
    // staying the same object across commands.
    QCOMPARE(doc.Width(), 100);
    QVERIFY(testimg::Bytes(doc) == red);
    QCOMPARE(Editor().session().Background(), RgbColor(0x0000FF));

    // 256 x 256 white gives the start-up document again.
    platform.colors = {RgbColor(0xFFFFFF)};
    platform.dialogs.push_back(TypeSizePickColourAndOk(QStringLiteral("256"), QStringLiteral("256")));
    Action("newAction")->trigger();
    // The start-up document is expected to be a 256 x 256 white image, byte for byte.
    QCOMPARE(DocumentBytes(doc, dir.filePath(QStringLiteral("again.bmp"))), startUp);
    QCOMPARE(Editor().session().Background(), RgbColor(0xFFFFFF));
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 256, Высота: 256"));
    // Only the width refusal produced a message; this successful New added none.
    QCOMPARE(platform.messages.size(), size_t(1));
    QVERIFY(platform.unexpected.isEmpty());
}

void FileCommandsTest::openLoadsTheChosenFile()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bmp"));
    ImageDocument letter = testimg::LetterF();
    QCOMPARE(SaveDocument(letter, path.toStdString()), BmpError::None);
    // The background set here before Open is checked afterwards, showing that loading a file keeps
    // it.
    SetBackColor(0x123456);
    // The first name is for this Open; the missing one is used by the second Open below.
    platform.openNames = {path, dir.filePath(QStringLiteral("missing.bmp"))};
    Action("openAction")->trigger();
    QCOMPARE(Editor().windowTitle(), Caption(path));
    // LetterF is 6 by 5 pixels.
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 6, Высота: 5"));
    QVERIFY(testimg::Bytes(Editor().document()) == testimg::Bytes(letter));
    QVERIFY(!Editor().isModified());
    QVERIFY(!Editor().document().Untitled);
    QCOMPARE(Editor().session().Background(), RgbColor(0x123456));

    // A failed load shows its message and leaves the image.
    Action("openAction")->trigger();
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, QStringLiteral("Невозможно открыть файл"));
    // The open dialog proposes the file chosen last.
    QCOMPARE(platform.proposedOpenNames, (std::vector<QString>{QString(), path}));
    QCOMPARE(Editor().windowTitle(), Caption(path));
    QVERIFY(testimg::Bytes(Editor().document()) == testimg::Bytes(letter));
    QVERIFY(platform.unexpected.isEmpty());
}

void FileCommandsTest::everyWayOfClosingAsksOnce_data()
{
    QTest::addColumn<int>("way");
    // Each row's number selects one case of the switch in tryToClose.
    QTest::newRow("Exit") << 0;
    QTest::newRow("Alt+F4") << 1;
    QTest::newRow("close box") << 2;
}

void FileCommandsTest::everyWayOfClosingAsksOnce()
{
    QFETCH(int, way);
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowMainWindow();
    Change();
    auto tryToClose = [way] {
        switch (way) {
        case 0: Action("exitAction")->trigger(); break;
        case 1: QTest::keyClick((&Editor()), Qt::Key_F4, Qt::AltModifier); break;
        case 2: {
            // What the window system sends for the close box or the system menu.
            QCloseEvent event;
            // The event goes to the QWindow, not the widget, which is the route a close from the
            // window system takes.
            QCoreApplication::sendEvent(Editor().windowHandle(), &event);
            break;
        }
        }
    };
    // The first attempt is answered Cancel and keeps the window; the second is answered No and
    // closes it without saving.
    platform.answers = {MessageAnswer::Cancel, MessageAnswer::No};
    tryToClose();
    // Exactly one question per attempt, even though a close goes through both the command and the
    // close event.
    QCOMPARE(platform.messages.size(), size_t(1));
    QVERIFY(Editor().isVisible());
    tryToClose();
    QCOMPARE(platform.messages.size(), size_t(2));
    QCOMPARE(platform.messages[1].text, Question(Untitled));
    QVERIFY(!Editor().isVisible());
    QVERIFY(platform.proposedSaveNames.empty());
    QVERIFY(platform.unexpected.isEmpty());
}

void FileCommandsTest::fileDialogsListWhatTheirFilterNames()
{
    QTemporaryDir dir;
    // Empty files are enough, since only their names are listed.
    for (const char* name : {"a.bmp", "b.txt", "noext"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The initial name points into dir, so the dialog opens on that folder.
    const auto dialog = makeFileDialog(nullptr, {Filter, QStringLiteral("*.bmp"), dir.filePath("a.bmp"), {}}, FileDialogMode::Open);
    dialog->show();
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    QCOMPARE(types->count(), 2);
    QCOMPARE(types->itemText(0), QStringLiteral("Файлы Windows Bitmap (*.bmp)"));
    QCOMPARE(types->itemText(1), QStringLiteral("Все файлы (*.*)"));
    // The model fills in the background, hence QTRY_COMPARE. At first only a.bmp matches *.bmp.
    QTRY_COMPARE(Listed(*dialog, dir.path()), QStringList{"a.bmp"});
    QTest::keyClick(types, Qt::Key_Down);
    QCOMPARE(types->currentIndex(), 1);
    // With "Все файлы (*.*)" selected, noext is expected too, even though it has no dot.
    QTRY_COMPARE(Listed(*dialog, dir.path()), (QStringList{"a.bmp", "b.txt", "noext"}));
}

void FileCommandsTest::openDialogTakesATypedNameAsItStandsWhenItExists_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    // A typed name that exists is taken as typed; "a" does not exist, so .bmp is added.
    QTest::newRow("file without a dot") << "noext" << "noext";
    QTest::newRow("extension added") << "a" << "a.bmp";
    QTest::newRow("other extension") << "b.txt" << "b.txt";
}

void FileCommandsTest::openDialogTakesATypedNameAsItStandsWhenItExists()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    for (const char* name : {"a.bmp", "b.txt", "noext"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // x does not exist; the name only sets the folder the dialog opens in.
    const auto dialog = makeFileDialog(nullptr, {Filter, QStringLiteral("*.bmp"), dir.filePath("x"), {}}, FileDialogMode::Open);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameEdit);
    nameEdit->setText(typed);
    // A refused name brings up the dialog's own "not found" box: close it
    // and fail rather than wait.
    QString refusal;
    // The zero-delay timer fires inside the refusal box's own modal loop, if there is one;
    // otherwise it finds no modal box and refusal stays empty.
    QTimer::singleShot(0, [&refusal] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            refusal = box->text();
            box->close();
        }
    });
    QTest::keyClick(nameEdit, Qt::Key_Return);
    QCOMPARE(refusal, QString());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->selectedFiles(), QStringList{dir.filePath(chosen)});
}

void FileCommandsTest::saveDialogAddsTheExtensionAndAsksBeforeOverwriting()
{
    QTemporaryDir dir;
    {
        QFile file(dir.filePath(QStringLiteral("a.bmp")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // This dialog is never shown; it only checks that the name field is filled in with the
    // proposed name.
    const auto proposing = makeFileDialog(nullptr, {Filter, QStringLiteral("*.bmp"), Untitled, {}}, FileDialogMode::Save);
    auto* nameEdit = proposing->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameEdit);
    QCOMPARE(nameEdit->text(), Untitled);

    const auto dialog = makeFileDialog(nullptr, {Filter, QStringLiteral("*.bmp"), dir.filePath("b.bmp"), {}}, FileDialogMode::Save);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    nameEdit->setText(QStringLiteral("a"));
    // The .bmp is already added before accepting: selectedFiles reports a.bmp for the typed "a".
    QCOMPARE(dialog->selectedFiles(), QStringList{dir.filePath(QStringLiteral("a.bmp"))});

    // Answered No, the overwrite question keeps the dialog open; Yes takes
    // the name.
    QStringList asked;
    // The timer must be armed before the key click, so that it runs inside the overwrite box's
    // modal loop and clicks the given button there.
    auto answer = [&asked](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [&asked, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked << box->text();
                box->button(button)->click();
            }
        });
    };
    answer(QMessageBox::No);
    QTest::keyClick(nameEdit, Qt::Key_Return);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].contains(QStringLiteral("a.bmp")));
    // Answered No, the dialog stays open for another name.
    QVERIFY(dialog->isVisible());
    answer(QMessageBox::Yes);
    QTest::keyClick(nameEdit, Qt::Key_Return);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
}

void FileCommandsTest::namesQtMayMistakeAreRefusedNeverReplaced_data()
{
    // How the name comes: from the open or save dialog, which hand it over
    // as Qt reads it (each byte that is not UTF-8 as U+FFFD, EF BF BD in
    // UTF-8), or as a dropped link, which carries the bytes. The files in
    // the folder beforehand, each with a picture of its own; the file
    // opened or written, or nothing when the name is refused.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArrayList>("present");
    QTest::addColumn<QByteArray>("used");
    // A lone 0xFF byte is not UTF-8, and Qt reads it as U+FFFD, so its name as text equals that of
    // the file spelled with the replacement bytes.
    const QByteArray lone = "\xff.bmp", replacement = "\xef\xbf\xbd.bmp";
    // Qt's text for the lone byte names the other file beside it, so Open must refuse it rather
    // than load the look-alike.
    QTest::newRow("open, the look-alike beside") << "open" << lone << QByteArrayList{lone, replacement} << QByteArray();
    QTest::newRow("open, U+FFFD with nothing alike")
        << "open" << replacement << QByteArrayList{replacement, "a.bmp"} << replacement;
    QTest::newRow("open, in a folder with a look-alike")
        << "open" << QByteArray("d\xe9/x.bmp") << QByteArrayList{"d\xe9/x.bmp", "d\xef\xbf\xbd/x.bmp"} << QByteArray();
    // The text Qt hands over would name a file that is not there, so Save as must refuse it and
    // write neither file.
    QTest::newRow("save as, over the look-alike") << "save" << lone << QByteArrayList{lone} << QByteArray();
    QTest::newRow("save as, U+FFFD with nothing alike")
        << "save" << replacement << QByteArrayList{"a.bmp"} << replacement;
    // A dropped link keeps the raw bytes, so the file with the lone byte itself is opened.
    QTest::newRow("drop, the link's bytes") << "drop" << lone << QByteArrayList{lone, replacement} << lone;
    // The link is built from the replacement text while the lone-byte file sits beside it, so the
    // drop is refused.
    QTest::newRow("drop, a link made from text")
        << "drop" << replacement << QByteArrayList{lone, replacement} << QByteArray();
}

// A name Qt may have mistaken for another file's is refused with the
// command's own failure message; no other file is ever opened or written.
void FileCommandsTest::namesQtMayMistakeAreRefusedNeverReplaced()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArrayList, present);
    QFETCH(QByteArray, used);
    // Qt lists through text: QTemporaryDir could not remove these names.
    testfiles::TempDir temp;
    // An empty path means the temporary folder could not be made.
    QVERIFY(!temp.Path().empty());
    const std::string folder = temp.Path() + "/";
    std::map<QByteArray, QByteArray> before;
    for (qsizetype i = 0; i < present.size(); ++i) {
        const std::string path = folder + present[i].toStdString();
        // Names with a folder part, as in the folder row, need that folder created first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Each file is seeded with its own index, so a mix-up between files shows in their bytes.
        QCOMPARE(SaveDocument(testimg::RandomDocument(3, 2, static_cast<uint32_t>(i)), path), BmpError::None);
        before[present[i]] = Bytes(path);
    }

    ScriptedPlatform platform;
    EditorFixture fixture;
    const QByteArray path = QByteArray::fromStdString(folder) + chosen;
    if (how == "open") {
        // decodeName gives the QString Qt would make from these bytes, which is the form a real
        // dialog hands over.
        platform.openNames = {QFile::decodeName(path)};
        Action("openAction")->trigger();
    } else if (how == "save") {
        platform.saveNames = {QFile::decodeName(path)};
        Action("saveAsAction")->trigger();
    } else {
        auto* mime = new QMimeData;
        // Percent-encoding every byte except "/" carries the raw bytes into the URL unchanged.
        mime->setUrls({QUrl::fromEncoded("file://" + path.toPercentEncoding("/"))});
        Drop(mime);
    }

    const ImageDocument& doc = Editor().document();
    // An empty used means the name must be refused.
    if (used.isEmpty()) {
        QCOMPARE(platform.messages.size(), size_t(1));
        QCOMPARE(platform.messages[0].text,
                 how == "save" ? QStringLiteral("Невозможно записать файл") : QStringLiteral("Невозможно открыть файл"));
        QVERIFY(doc.Untitled);
        QCOMPARE(Editor().windowTitle(), Caption(Untitled));
        // After a refusal, the chosen file exists only if it was there beforehand, so a refused
        // save creates nothing.
        QCOMPARE(std::filesystem::exists(path.toStdString()), before.count(chosen) == 1);
    } else {
        QVERIFY(platform.messages.empty());
        // The document's name is compared as bytes, so a lone byte and its replacement form stay
        // distinct.
        QCOMPARE(QByteArray::fromStdString(doc.FileName), QByteArray::fromStdString(folder) + used);
        ImageDocument onDisk;
        QCOMPARE(LoadDocument(onDisk, folder + used.toStdString()), BmpError::None);
        QVERIFY(testimg::SameImage(onDisk, doc));
    }
    // Every file that was present beforehand keeps its bytes, except the one a Save as was meant
    // to write.
    for (const auto& [name, bytes] : before)
        if (how != "save" || name != used)
            QCOMPARE(Bytes(folder + name.toStdString()), bytes);
    QVERIFY(platform.unexpected.isEmpty());
}

// Qt's own dialog would title itself in English here, where no translation
// is loaded; the desktop's own shows only the title it is given.
void FileCommandsTest::fileDialogsHaveTheirTitles()
{
    const FileDialogSettings settings{Filter, QStringLiteral("*.bmp"), {}, {}};
    // Open and Save as get their own titles from the same settings, with the mode deciding which
    // one.
    QCOMPARE(makeFileDialog(nullptr, settings, FileDialogMode::Open)->windowTitle(), QStringLiteral("Открыть"));
    QCOMPARE(makeFileDialog(nullptr, settings, FileDialogMode::Save)->windowTitle(), QStringLiteral("Сохранить как"));
}

QTEST_MAIN(FileCommandsTest)
#include "tst_filecommands.moc"
