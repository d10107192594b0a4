// The file commands and the unsaved-changes question, run from their menu
// items with every dialog answered through the scripted platform; and the
// desktop's file dialogs with the editor's filter.
#include "core/Bmp.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/Forms.h"
#include "ui/Main.h"
#include "ui/NewImage.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

const QString Untitled = QStringLiteral("Безымянный");
const QString Filter = QStringLiteral("Файлы Windows Bitmap (*.bmp)|*.bmp|Все файлы (*.*)|*.*");

QString Question(const QString& fileName)
{
    return QStringLiteral("Сохранить изменения в файле \"") + fileName + QStringLiteral("\"?");
}

QString Caption(const QString& fileName)
{
    return fileName + QStringLiteral(" - Редактор изображений");
}

// A change as an image command makes it: pixels and the flag.
void Change()
{
    MainForm->Doc.Bits[0] ^= 0xFF;
    MainForm->Doc.Modified = true;
    MainForm->ShowImage();
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray DocumentBytes(const ImageDocument& doc, const QString& path)
{
    return SaveDocument(doc, path.toStdString()) == BmpError::None ? FileBytes(path) : QByteArray();
}

void ShowMainWindow()
{
    MainForm->show();
    MainForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(MainForm));
}

// The commands that discard the image, each with its own dialog scripted to
// be cancelled should the command get that far.
enum class Discarding { New, Open, Exit };

void ScriptCancelledDialog(ScriptedPlatform& platform, Discarding command)
{
    if (command == Discarding::New)
        platform.Forms.push_back([](TForm&) { return mrCancel; });
    else if (command == Discarding::Open)
        platform.OpenNames.push_back(std::nullopt);
}

void Run(Discarding command)
{
    switch (command) {
    case Discarding::New: MainForm->N7->trigger(); break;
    case Discarding::Open: MainForm->N2->trigger(); break;
    case Discarding::Exit: MainForm->N4->trigger(); break;
    }
}

// Whether the command went on past the question: its dialog was shown, or
// the window closed.
bool WentOn(const ScriptedPlatform& platform, Discarding command)
{
    switch (command) {
    case Discarding::New: return !platform.ShownForms.empty();
    case Discarding::Open: return platform.OpenNames.empty();
    case Discarding::Exit: return !MainForm->isVisible();
    }
    return false;
}

void AddCommandRows(const char* suffix, const std::function<void(QTestData&)>& more)
{
    const std::pair<const char*, Discarding> commands[] = {
        {"New", Discarding::New}, {"Open", Discarding::Open}, {"Exit", Discarding::Exit}};
    for (const auto& [name, command] : commands) {
        QTestData& row = QTest::addRow("%s%s", name, suffix) << static_cast<int>(command);
        more(row);
    }
}

// The names a file dialog lists in dir.
QStringList Listed(QFileDialog& dialog, const QString& dir)
{
    auto* model = dialog.findChild<QFileSystemModel*>();
    const QModelIndex root = model->index(dir);
    QStringList names;
    for (int i = 0; i < model->rowCount(root); ++i)
        names << model->fileName(model->index(i, 0, root));
    names.sort();
    return names;
}

}  // namespace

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
};

void FileCommandsTest::initTestCase()
{
    // Windows closed by the tests must not end the test run.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void FileCommandsTest::unchangedImageAsksNothing_data()
{
    QTest::addColumn<int>("command");
    AddCommandRows("", [](QTestData&) {});
}

void FileCommandsTest::unchangedImageAsksNothing()
{
    QFETCH(int, command);
    const auto which = static_cast<Discarding>(command);
    ScriptedPlatform platform;
    FormsFixture forms;
    ShowMainWindow();
    ScriptCancelledDialog(platform, which);
    Run(which);
    QVERIFY(platform.Messages.empty());
    QVERIFY(WentOn(platform, which));
    QVERIFY(platform.Unexpected.isEmpty());
}

void FileCommandsTest::cancelStopsTheCommandAndNoGoesOnWithoutSaving_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("answer");
    AddCommandRows(", Cancel", [](QTestData& row) { row << IDCANCEL; });
    AddCommandRows(", No", [](QTestData& row) { row << IDNO; });
}

void FileCommandsTest::cancelStopsTheCommandAndNoGoesOnWithoutSaving()
{
    QFETCH(int, command);
    QFETCH(int, answer);
    const auto which = static_cast<Discarding>(command);
    ScriptedPlatform platform;
    FormsFixture forms;
    ShowMainWindow();
    Change();
    const std::vector<uint8_t> changed = testimg::Bytes(MainForm->Doc);
    platform.MessageAnswers = {answer};
    ScriptCancelledDialog(platform, which);
    Run(which);

    QCOMPARE(platform.Messages.size(), size_t(1));
    QCOMPARE(platform.Messages[0].Text, Question(Untitled));
    QCOMPARE(platform.Messages[0].Caption, QStringLiteral("Предупреждение"));
    QCOMPARE(platform.Messages[0].Flags, 0x23);
    QCOMPARE(WentOn(platform, which), answer == IDNO);
    // Nothing saved, and the image (New and Open cancelled in their own
    // dialog) is as it was and still changed.
    QVERIFY(platform.ProposedSaveNames.empty());
    QVERIFY(testimg::Bytes(MainForm->Doc) == changed);
    QVERIFY(MainForm->Doc.Modified);
    QCOMPARE(MainForm->windowTitle(), Caption(Untitled));
    QVERIFY(platform.Unexpected.isEmpty());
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
    FormsFixture forms;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bmp"));
    ImageDocument letter = testimg::LetterF();
    QCOMPARE(SaveDocument(letter, path.toStdString()), BmpError::None);
    MainForm->LoadFile(path);
    ShowMainWindow();
    Change();
    const QByteArray expected = DocumentBytes(MainForm->Doc, dir.filePath(QStringLiteral("expected.bmp")));
    QVERIFY(FileBytes(path) != expected);

    platform.MessageAnswers = {IDYES};
    ScriptCancelledDialog(platform, which);
    Run(which);
    QCOMPARE(platform.Messages.size(), size_t(1));
    QCOMPARE(platform.Messages[0].Text, Question(path));
    QCOMPARE(FileBytes(path), expected);   // written at once, no dialog
    QVERIFY(platform.ProposedSaveNames.empty());
    QVERIFY(!MainForm->Doc.Modified);
    QVERIFY(WentOn(platform, which));
    QVERIFY(platform.Unexpected.isEmpty());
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
    FormsFixture forms;
    QTemporaryDir dir;
    ShowMainWindow();
    Change();
    const std::vector<uint8_t> changed = testimg::Bytes(MainForm->Doc);
    platform.MessageAnswers = {IDYES};
    if (writeFails)
        platform.SaveNames.push_back(dir.filePath(QStringLiteral("no/such/folder/a.bmp")));
    else
        platform.SaveNames.push_back(std::nullopt);
    ScriptCancelledDialog(platform, which);
    Run(which);

    QVERIFY(platform.ProposedSaveNames == std::vector<QString>{Untitled});
    QCOMPARE(platform.Messages.size(), size_t(writeFails ? 2 : 1));
    if (writeFails)
        QCOMPARE(platform.Messages[1].Text, QStringLiteral("Невозможно записать файл"));
    // The changes are not lost: the command did not go on.
    QVERIFY(!WentOn(platform, which));
    QVERIFY(MainForm->isVisible());
    QVERIFY(testimg::Bytes(MainForm->Doc) == changed);
    QVERIFY(MainForm->Doc.Modified);
    QVERIFY(MainForm->Doc.Untitled);
    QCOMPARE(MainForm->windowTitle(), Caption(Untitled));
}

void FileCommandsTest::saveOfANewImageGoesThroughSaveAsUntilItSucceeds()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("новый.bmp"));
    Change();
    const QByteArray expected = DocumentBytes(MainForm->Doc, dir.filePath(QStringLiteral("expected.bmp")));

    platform.SaveNames = {dir.filePath(QStringLiteral("no/such/folder/a.bmp")), path, std::nullopt};
    MainForm->N5->trigger();
    QCOMPARE(platform.Messages.size(), size_t(1));
    QCOMPARE(platform.Messages[0].Text, QStringLiteral("Невозможно записать файл"));
    QCOMPARE(platform.Messages[0].Caption, QStringLiteral("Ошибка"));
    QCOMPARE(platform.Messages[0].Flags, 0x10);
    QCOMPARE(MainForm->Doc.FileName, Untitled.toStdString());
    QCOMPARE(MainForm->windowTitle(), Caption(Untitled));
    QVERIFY(MainForm->Doc.Modified);
    QVERIFY(MainForm->Doc.Untitled);

    MainForm->N5->trigger();   // Save as again, still proposing the new name
    QVERIFY(platform.ProposedSaveNames == (std::vector<QString>{Untitled, Untitled}));
    QCOMPARE(FileBytes(path), expected);
    QCOMPARE(MainForm->windowTitle(), Caption(path));
    QVERIFY(!MainForm->Doc.Modified);
    QVERIFY(!MainForm->Doc.Untitled);

    // Save of an unchanged saved image writes the file again, without a dialog.
    QVERIFY(QFile::remove(path));
    MainForm->N5->trigger();
    QCOMPARE(FileBytes(path), expected);
    QCOMPARE(platform.ProposedSaveNames.size(), size_t(2));

    // Save as proposes the current path; cancelled, it changes nothing.
    Change();
    MainForm->N6->trigger();
    QCOMPARE(platform.ProposedSaveNames.back(), path);
    QCOMPARE(FileBytes(path), expected);
    QVERIFY(MainForm->Doc.Modified);
    QCOMPARE(MainForm->windowTitle(), Caption(path));
    QCOMPARE(platform.Messages.size(), size_t(1));
    QVERIFY(platform.Unexpected.isEmpty());
}

void FileCommandsTest::newMakesTheImageOfTheDialog()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    QTemporaryDir dir;
    const QByteArray startUp = DocumentBytes(MainForm->Doc, dir.filePath(QStringLiteral("start.bmp")));
    platform.Colors = {TColor(0x0000FF)};
    platform.Forms.push_back([](TForm&) {
        NewImgDlg->WidthEdit->setText(QStringLiteral("100"));
        NewImgDlg->HeightEdit->setText(QStringLiteral("50"));
        NewImgDlg->ColorShapeMouseDown(NewImgDlg->ColorShape, Qt::LeftButton, {}, 0, 0);
        NewImgDlg->OKBtnClick(NewImgDlg->OKBtn);
        return mrNone;
    });
    MainForm->N7->trigger();
    const ImageDocument& doc = MainForm->Doc;
    QCOMPARE(doc.Width(), 100);
    QCOMPARE(doc.Height(), 50);
    QCOMPARE(doc.ImageSize, 15000);
    for (int32_t i = 0; i < doc.ImageSize; i += 3)
        QVERIFY2(doc.Bits[i] == 0 && doc.Bits[i + 1] == 0 && doc.Bits[i + 2] == 0xFF, "every pixel red");
    QCOMPARE(doc.BackColor, TColor(0x0000FF));
    QCOMPARE(doc.FileName, Untitled.toStdString());
    QVERIFY(doc.Untitled);
    QVERIFY(!doc.Modified);
    QCOMPARE(MainForm->windowTitle(), Caption(Untitled));
    QCOMPARE(MainForm->StatusPanel->text(), QStringLiteral("Ширина: 100, Высота: 50"));
    QCOMPARE(MainForm->Image->size(), QSize(100, 50));
    QCOMPARE(MainForm->Image->Picture().pixel(99, 49), qRgb(255, 0, 0));

    // A rejected OK, then Cancel: the image stays; the dialog kept its texts.
    const std::vector<uint8_t> red = testimg::Bytes(doc);
    platform.Forms.push_back([](TForm&) {
        if (NewImgDlg->WidthEdit->text() != QLatin1String("100") || NewImgDlg->ColorShape->BrushColor() != 0x0000FF)
            return mrNone;
        NewImgDlg->WidthEdit->setText(QStringLiteral("0"));
        NewImgDlg->OKBtnClick(NewImgDlg->OKBtn);
        return NewImgDlg->ModalResult() == mrNone ? mrCancel : mrNone;
    });
    MainForm->N7->trigger();
    QCOMPARE(platform.Messages.size(), size_t(1));
    QCOMPARE(platform.Messages[0].Text, QStringLiteral("Значение ширины должно быть в пределах от 1 до 2048"));
    QCOMPARE(doc.Width(), 100);
    QVERIFY(testimg::Bytes(doc) == red);
    QCOMPARE(doc.BackColor, TColor(0x0000FF));

    // 256 x 256 white gives the start-up document again.
    platform.Colors = {TColor(0xFFFFFF)};
    platform.Forms.push_back([](TForm&) {
        NewImgDlg->WidthEdit->setText(QStringLiteral("256"));
        NewImgDlg->HeightEdit->setText(QStringLiteral("256"));
        NewImgDlg->ColorShapeMouseDown(NewImgDlg->ColorShape, Qt::LeftButton, {}, 0, 0);
        NewImgDlg->OKBtnClick(NewImgDlg->OKBtn);
        return mrNone;
    });
    MainForm->N7->trigger();
    QCOMPARE(DocumentBytes(doc, dir.filePath(QStringLiteral("again.bmp"))), startUp);
    QCOMPARE(doc.BackColor, TColor(0xFFFFFF));
    QCOMPARE(MainForm->StatusPanel->text(), QStringLiteral("Ширина: 256, Высота: 256"));
    QCOMPARE(platform.Messages.size(), size_t(1));
    QVERIFY(platform.Unexpected.isEmpty());
}

void FileCommandsTest::openLoadsTheChosenFile()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bmp"));
    ImageDocument letter = testimg::LetterF();
    QCOMPARE(SaveDocument(letter, path.toStdString()), BmpError::None);
    MainForm->Doc.BackColor = 0x123456;
    platform.OpenNames = {path, dir.filePath(QStringLiteral("missing.bmp"))};
    MainForm->N2->trigger();
    QCOMPARE(MainForm->windowTitle(), Caption(path));
    QCOMPARE(MainForm->StatusPanel->text(), QStringLiteral("Ширина: 6, Высота: 5"));
    QVERIFY(testimg::Bytes(MainForm->Doc) == testimg::Bytes(letter));
    QVERIFY(!MainForm->Doc.Modified);
    QVERIFY(!MainForm->Doc.Untitled);
    QCOMPARE(MainForm->Doc.BackColor, TColor(0x123456));
    QCOMPARE(MainForm->OpenDialog.FileName, path);   // shown again next time

    // A failed load shows its message and leaves the image.
    MainForm->N2->trigger();
    QCOMPARE(platform.Messages.size(), size_t(1));
    QCOMPARE(platform.Messages[0].Text, QStringLiteral("Невозможно открыть файл"));
    QCOMPARE(MainForm->windowTitle(), Caption(path));
    QVERIFY(testimg::Bytes(MainForm->Doc) == testimg::Bytes(letter));
    QVERIFY(platform.Unexpected.isEmpty());
}

void FileCommandsTest::everyWayOfClosingAsksOnce_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Exit") << 0;
    QTest::newRow("Alt+F4") << 1;
    QTest::newRow("close box") << 2;
}

void FileCommandsTest::everyWayOfClosingAsksOnce()
{
    QFETCH(int, way);
    ScriptedPlatform platform;
    FormsFixture forms;
    ShowMainWindow();
    Change();
    auto tryToClose = [way] {
        switch (way) {
        case 0: MainForm->N4->trigger(); break;
        case 1: QTest::keyClick(MainForm, Qt::Key_F4, Qt::AltModifier); break;
        case 2: {
            // What the window system sends for the close box or the system menu.
            QCloseEvent event;
            QCoreApplication::sendEvent(MainForm->windowHandle(), &event);
            break;
        }
        }
    };
    platform.MessageAnswers = {IDCANCEL, IDNO};
    tryToClose();
    QCOMPARE(platform.Messages.size(), size_t(1));
    QVERIFY(MainForm->isVisible());
    tryToClose();
    QCOMPARE(platform.Messages.size(), size_t(2));
    QCOMPARE(platform.Messages[1].Text, Question(Untitled));
    QVERIFY(!MainForm->isVisible());
    QVERIFY(platform.ProposedSaveNames.empty());
    QVERIFY(platform.Unexpected.isEmpty());
}

void FileCommandsTest::fileDialogsListWhatTheirFilterNames()
{
    QTemporaryDir dir;
    for (const char* name : {"a.bmp", "b.txt", "noext"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const auto dialog = MakeFileDialog(nullptr, Filter, QStringLiteral("*.bmp"), dir.filePath("a.bmp"), false);
    dialog->show();
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    QCOMPARE(types->count(), 2);
    QCOMPARE(types->itemText(0), QStringLiteral("Файлы Windows Bitmap (*.bmp)"));
    QCOMPARE(types->itemText(1), QStringLiteral("Все файлы (*.*)"));
    QTRY_COMPARE(Listed(*dialog, dir.path()), QStringList{"a.bmp"});
    QTest::keyClick(types, Qt::Key_Down);
    QCOMPARE(types->currentIndex(), 1);
    QTRY_COMPARE(Listed(*dialog, dir.path()), (QStringList{"a.bmp", "b.txt", "noext"}));
}

void FileCommandsTest::openDialogTakesATypedNameAsItStandsWhenItExists_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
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
    const auto dialog = MakeFileDialog(nullptr, Filter, QStringLiteral("*.bmp"), dir.filePath("x"), false);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameEdit);
    nameEdit->setText(typed);
    // A refused name brings up the dialog's own "not found" box: close it
    // and fail rather than wait.
    QString refusal;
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
    const auto proposing = MakeFileDialog(nullptr, Filter, QStringLiteral("*.bmp"), Untitled, true);
    auto* nameEdit = proposing->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameEdit);
    QCOMPARE(nameEdit->text(), Untitled);

    const auto dialog = MakeFileDialog(nullptr, Filter, QStringLiteral("*.bmp"), dir.filePath("b.bmp"), true);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    nameEdit->setText(QStringLiteral("a"));
    QCOMPARE(dialog->selectedFiles(), QStringList{dir.filePath(QStringLiteral("a.bmp"))});

    // Answered No, the overwrite question keeps the dialog open; Yes takes
    // the name.
    QStringList asked;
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
    QVERIFY(dialog->isVisible());
    answer(QMessageBox::Yes);
    QTest::keyClick(nameEdit, Qt::Key_Return);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
}

QTEST_MAIN(FileCommandsTest)
#include "tst_filecommands.moc"
