// Undo and redo in the main window: every image command undone and redone
// in every byte, the step budget, the history that New and Open start
// afresh, and the changed mark across save, command and undo.
#include "core/Bmp.h"
#include "ops/Invert.h"
#include "support/AddressSpace.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/BrightnessDialog.h"
#include "ui/CoefficientGrid.h"
#include "ui/FilterDialog.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

QString Status()
{
    return Child<QLabel>(&Editor(), "statusLabel")->text();
}

// The window shows doc: the same bytes and headers, its picture, its size in
// the status line.
void ExpectShown(const ImageDocument& doc, const char* what)
{
    QVERIFY2(testimg::SameImage(Editor().document(), doc), what);
    QVERIFY2(View()->picture() == presentImage(doc), what);
    QCOMPARE(Status(), QStringLiteral("Ширина: %1, Высота: %2").arg(doc.Width()).arg(doc.Height()));
}

// Every command that changes the image, with what its dialog is answered.
struct Command {
    const char* name;
    const char* action;
    std::function<void(ScriptedPlatform&)> script;
};

const Command Commands[] = {
    {"invert", "invertAction", nullptr},
    {"fill", "fillAction", [](ScriptedPlatform& p) { p.colors.push_back(RgbColor(0x00FF00)); }},
    {"scale", "scaleAction",
     [](ScriptedPlatform& p) {
         p.dialogs.push_back(ActAndOk([](ModalDialog& d) {
             Child<QLineEdit>(&d, "widthEdit")->setText(QStringLiteral("13"));
             Child<QLineEdit>(&d, "heightEdit")->setText(QStringLiteral("7"));
         }));
     }},
    {"mirror left to right", "mirrorLeftRightAction", nullptr},
    {"mirror top to bottom", "mirrorTopBottomAction", nullptr},
    {"rotate by 90", "rotateAction",
     [](ScriptedPlatform& p) {
         p.dialogs.push_back(ActAndOk([](ModalDialog& d) { Child<QRadioButton>(&d, "clockwiseButton")->setChecked(true); }));
     }},
    {"rotate by 30 with resize", "rotateAction",
     [](ScriptedPlatform& p) {
         p.dialogs.push_back(ActAndOk([](ModalDialog& d) {
             Child<QRadioButton>(&d, "anyAngleButton")->setChecked(true);
             Child<QLineEdit>(&d, "angleEdit")->setText(QStringLiteral("30"));
             Child<QCheckBox>(&d, "resizeBox")->setChecked(true);
         }));
     }},
    {"brightness", "brightnessContrastAction",
     [](ScriptedPlatform& p) {
         p.dialogs.push_back(
             ActAndOk([](ModalDialog& d) { Child<QSlider>(&d, "brightnessSlider")->setValue(40); }));
     }},
    {"blur", "blurAction", nullptr},
    {"custom filter", "customFilterAction",
     [](ScriptedPlatform& p) {
         p.dialogs.push_back(ActAndOk([](ModalDialog& d) {
             emit Child<CoefficientGrid>(&d, "coefficientGrid")->cellTextEdited(0, 0, QStringLiteral("1"));
         }));
     }},
};

// Loads doc from a file in dir, so that the window starts unchanged.
void Load(QTemporaryDir& dir, const ImageDocument& doc, const char* name = "start.bmp")
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QCOMPARE(SaveDocument(doc, path.toStdString()), BmpError::None);
    QVERIFY(Editor().loadFile(path.toStdString()));
}

void Invert()
{
    Action("invertAction")->trigger();
}


}  // namespace

class UndoTest : public QObject {
    Q_OBJECT
private slots:
    void everyCommandIsUndoneAndRedoneExactly_data();
    void everyCommandIsUndoneAndRedoneExactly();
    void shortcutsRunUndoAndRedo_data();
    void shortcutsRunUndoAndRedo();
    void twentyStepsAreKept();
    void newAndOpenStartAFreshHistory();
    void aPictureThatCannotBeMadeChangesNothing_data();
    void aPictureThatCannotBeMadeChangesNothing();
    void aFailedOpenKeepsTheHistory();
    void changedMarkFollowsTheSavedImage();
    void refusedRotationAddsNoStep();
    void nothingToUndoChangesNothing();
    // Last: the large images it lets go stay mapped in this process, and an
    // address-space cap after it (aPictureThatCannotBeMadeChangesNothing)
    // would hand them out again instead of failing.
    void aCommandAfterUndoFreesTheRedoStepsBytes();
};

void UndoTest::everyCommandIsUndoneAndRedoneExactly_data()
{
    QTest::addColumn<int>("command");
    for (int i = 0; i < int(std::size(Commands)); ++i)
        QTest::newRow(Commands[i].name) << i;
}

void UndoTest::everyCommandIsUndoneAndRedoneExactly()
{
    QFETCH(int, command);
    const Command& c = Commands[command];
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    // The "F" fixture, 6 x 5 with row padding, shows a mix-up of rows,
    // channels, sizes or padding.
    Load(dir, testimg::LetterF());
    const ImageDocument before = testimg::Copy(Editor().document());
    if (c.script)
        c.script(platform);
    Action(c.action)->trigger();
    QVERIFY(platform.unexpected.isEmpty());
    QVERIFY(platform.dialogs.empty() && platform.colors.empty());
    QVERIFY2(!testimg::SameImage(Editor().document(), before), "the command changed nothing");
    const ImageDocument after = testimg::Copy(Editor().document());
    const QString caption = Editor().windowTitle();

    Editor().undo();
    ExpectShown(before, "undo");
    QVERIFY(!Editor().isModified());
    Editor().redo();
    ExpectShown(after, "redo");
    QVERIFY(Editor().isModified());
    Editor().undo();
    ExpectShown(before, "undo again");
    QCOMPARE(Editor().windowTitle(), caption);
    QVERIFY(platform.messages.empty());
}

void UndoTest::shortcutsRunUndoAndRedo_data()
{
    QTest::addColumn<QKeyCombination>("redo");
    QTest::newRow("Ctrl+Y") << QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
    QTest::newRow("Ctrl+Shift+Z") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
}

void UndoTest::shortcutsRunUndoAndRedo()
{
    QFETCH(QKeyCombination, redo);
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().show();
    QVERIFY(QTest::qWaitForWindowActive(&Editor()));
    const ImageDocument white = testimg::Copy(Editor().document());
    QTest::keyClick(&Editor(), Qt::Key_I, Qt::ControlModifier);
    const ImageDocument black = testimg::Copy(Editor().document());
    QCOMPARE(black.Bits[0], uint8_t(0));
    QTest::keyClick(&Editor(), Qt::Key_Z, Qt::ControlModifier);
    ExpectShown(white, "Ctrl+Z");
    QTest::keyClick(&Editor(), redo.key(), redo.keyboardModifiers());
    ExpectShown(black, "redo key");
}

void UndoTest::twentyStepsAreKept()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    Load(dir, testimg::RandomDocument(7, 3, 1));
    const ImageDocument start = testimg::Copy(Editor().document());
    // 21 inversions: the first step goes, so the oldest image left is the
    // inverted one.
    for (int i = 0; i < 21; ++i)
        Invert();
    for (int i = 0; i < 20; ++i)
        Editor().undo();
    ImageDocument inverted = testimg::Copy(start);
    InvertColors(inverted);
    ExpectShown(inverted, "the oldest step kept");
    Editor().undo();
    ExpectShown(inverted, "no step older than twenty");
    QVERIFY(Editor().isModified());
}

// At the largest size the byte budget (256 MiB) holds twenty steps, no
// more. Ten steps undone and then dropped by a new command must give their
// bytes back: twenty steps later all twenty can still be undone, back to the
// picture loaded; steps whose bytes were still counted would have pushed the
// oldest out.
void UndoTest::aCommandAfterUndoFreesTheRedoStepsBytes()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    Load(dir, testimg::RandomDocument(MaxImageSide, MaxImageSide, 9));
    const ImageDocument loaded = testimg::Copy(Editor().document());
    const size_t stepBytes = size_t(loaded.ImageSize);
    for (int i = 0; i < 15; ++i)
        Invert();
    for (int i = 0; i < 10; ++i)
        Editor().undo();
    QVERIFY(Editor().session().CanRedo());
    Action("mirrorLeftRightAction")->trigger();
    QVERIFY(!Editor().session().CanRedo());
    // Five inversions and the mirror are left to undo; the kept buffer may
    // hold one step's bytes more.
    QCOMPARE(Editor().session().History().UndoSteps(), size_t(6));
    QVERIFY2(Editor().session().History().StoredBytes() <= 7 * stepBytes,
             qPrintable(QString::number(Editor().session().History().StoredBytes() / stepBytes)));
    for (int i = 0; i < 14; ++i)
        Invert();
    QCOMPARE(Editor().session().History().UndoSteps(), size_t(20));
    for (int i = 0; i < 20; ++i)
        Editor().undo();
    ExpectShown(loaded, "twenty steps back");
    QVERIFY(!Editor().session().CanUndo());
    QVERIFY(!Editor().isModified());
}

void UndoTest::newAndOpenStartAFreshHistory()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    // A picture of its own, changed, so that the images before New differ
    // from the blank one it makes.
    Load(dir, testimg::RandomDocument(5, 3, 9), "first.bmp");
    Invert();
    // New, answering No to the question about the changes.
    platform.answers.push_back(MessageAnswer::No);
    platform.dialogs.push_back([](ModalDialog& d) {
        Child<QPushButton>(&d, "okButton")->click();
        return ModalResult::None;
    });
    Action("newAction")->trigger();
    const ImageDocument blank = testimg::Copy(Editor().document());
    Editor().undo();
    ExpectShown(blank, "undo after New");
    QVERIFY(!Editor().isModified());

    Invert();
    const QString path = dir.filePath(QStringLiteral("opened.bmp"));
    const ImageDocument file = testimg::RandomDocument(4, 4, 2);
    QCOMPARE(SaveDocument(file, path.toStdString()), BmpError::None);
    platform.answers.push_back(MessageAnswer::No);
    platform.openNames.push_back(path);
    Action("openAction")->trigger();
    Editor().undo();
    ExpectShown(file, "undo after Open");
    Editor().redo();
    ExpectShown(file, "redo after Open");
    QVERIFY(!Editor().isModified());
    QVERIFY(platform.unexpected.isEmpty());
}

// A 2048 x 2048 picture whose picture for the screen (12 MiB) cannot be
// made after the step was taken: the memory message shows, and the image,
// the history, the mark and the screen stay as they were, so that a save
// writes what the window shows.
void UndoTest::aPictureThatCannotBeMadeChangesNothing_data()
{
    QTest::addColumn<int>("verb");   // 0 a command, 1 undo, 2 redo
    QTest::newRow("command") << 0;
    QTest::newRow("undo") << 1;
    QTest::newRow("redo") << 2;
}

void UndoTest::aPictureThatCannotBeMadeChangesNothing()
{
#ifndef BMPEDIT_ADDRESS_SPACE_LIMITS
    QSKIP("the sanitizers reserve address space of their own");
#else
    QFETCH(int, verb);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const ImageDocument original = testimg::RandomDocument(MaxImageSide, MaxImageSide, 5);
    Load(dir, original);
    Invert();
    if (verb == 2)
        Editor().undo();
    const ImageDocument before = testimg::Copy(Editor().document());
    const bool modified = Editor().isModified();
    const bool canUndo = Editor().session().CanUndo();
    const bool canRedo = Editor().session().CanRedo();
    // A command's own copy for its undo step still fits, the picture does
    // not; undo and redo make nothing but the picture.
    const size_t headroom = (verb == 0 ? size_t{16} : size_t{4}) << 20;
    ReleaseKeptPixels();   // the copy is made under the cap, not taken from buffers made ready
    {
        const addressspace::Cap cap(headroom);
        QVERIFY(cap.IsSet());
        if (verb == 0)
            Invert();
        else
            Action(verb == 1 ? "undoAction" : "redoAction")->trigger();
    }
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, QStringLiteral("Недостаточно памяти для изображения"));
    ExpectShown(before, "the image and the screen as before");
    QCOMPARE(Editor().isModified(), modified);
    QCOMPARE(Editor().session().CanUndo(), canUndo);
    QCOMPARE(Editor().session().CanRedo(), canRedo);
    // The history still leads where it led: back to the picture loaded.
    Editor().undo();
    ExpectShown(original, "undo afterwards");
#endif
}

void UndoTest::aFailedOpenKeepsTheHistory()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const ImageDocument white = testimg::Copy(Editor().document());
    Invert();
    platform.answers.push_back(MessageAnswer::No);
    platform.openNames.push_back(dir.filePath(QStringLiteral("missing.bmp")));
    Action("openAction")->trigger();
    QCOMPARE(platform.messages.size(), size_t(2));   // the question, then the load's message
    Editor().undo();
    ExpectShown(white, "undo after a failed Open");
}

// Undoing or redoing back to the image last loaded or saved clears the
// mark; any other image sets it. Closing then asks only when it is set.
void UndoTest::changedMarkFollowsTheSavedImage()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    Load(dir, testimg::LetterF());
    auto modified = [] { return Editor().isModified(); };
    Invert();
    QVERIFY(modified());
    Editor().undo();
    QVERIFY(!modified());
    Editor().redo();
    QVERIFY(modified());

    Action("saveAction")->trigger();   // the inverted image is on disk now
    QVERIFY(!modified());
    Action("mirrorLeftRightAction")->trigger();
    QVERIFY(modified());
    Editor().undo();
    QVERIFY(!modified());
    Editor().undo();   // the image as loaded, no longer the one on disk
    QVERIFY(modified());
    Editor().redo();
    QVERIFY(!modified());
    QVERIFY(Editor().close());
    QVERIFY(platform.messages.empty());
}

void UndoTest::refusedRotationAddsNoStep()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    const ImageDocument white = testimg::Copy(Editor().document());
    Invert();
    const ImageDocument black = testimg::Copy(Editor().document());
    // 256 x 256 turned by 30 degrees with resize fits; scaled up first to
    // the largest size it does not.
    platform.dialogs.push_back(ActAndOk([](ModalDialog& d) {
        Child<QLineEdit>(&d, "widthEdit")->setText(QStringLiteral("2048"));
        Child<QLineEdit>(&d, "heightEdit")->setText(QStringLiteral("2048"));
    }));
    Action("scaleAction")->trigger();
    const ImageDocument large = testimg::Copy(Editor().document());
    platform.dialogs.push_back(ActAndOk([](ModalDialog& d) {
        Child<QRadioButton>(&d, "anyAngleButton")->setChecked(true);
        Child<QLineEdit>(&d, "angleEdit")->setText(QStringLiteral("30"));
        Child<QCheckBox>(&d, "resizeBox")->setChecked(true);
    }));
    Action("rotateAction")->trigger();
    QCOMPARE(platform.messages.size(), size_t(1));
    ExpectShown(large, "refused rotation");
    QVERIFY(Editor().isModified());
    Editor().undo();
    ExpectShown(black, "the undo takes back the scaling");
    Editor().undo();
    ExpectShown(white, "then the inversion");
    QVERIFY(platform.unexpected.isEmpty());
}

void UndoTest::nothingToUndoChangesNothing()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    const ImageDocument white = testimg::Copy(Editor().document());
    Editor().undo();
    Editor().redo();
    ExpectShown(white, "no steps");
    QVERIFY(!Editor().isModified());
    QVERIFY(platform.messages.empty());
}

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
