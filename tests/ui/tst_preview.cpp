// The live preview of the brightness, filter and rotate dialogs: the
// picture shows the batch tool's bytes for the dialog's settings while the
// document stays as it was, and settings OK would refuse say why in OK's
// words; Cancel puts the picture back, OK is one undo step; the worker keeps
// only the newest settings, gives its result only for equal settings, and
// leaves no thread.
#include "batch/Batch.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/BrightnessDialog.h"
#include "ui/CoefficientGrid.h"
#include "ui/FilterDialog.h"
#include "ui/ImageArea.h"
#include "ui/ImageView.h"
#include "ui/LivePreview.h"
#include "ui/MainWindow.h"
#include "ui/PreviewRunner.h"
#include "ui/RadioGroup.h"
#include "ui/RotateDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <new>
#include <thread>

namespace {

// One option of the batch tool with its value: {"--tone", "r,20,30"}.
struct BatchStep {
    std::string option;
    std::string value;
};

// What the batch tool makes of source with steps; nothing when it refuses
// one of them.
std::optional<ImageDocument> Batch(const ImageDocument& source, const std::vector<BatchStep>& steps)
{
    ImageDocument doc = testimg::Copy(source);
    for (const BatchStep& step : steps) {
        const batch::Option* option = nullptr;
        for (const batch::Option& candidate : batch::Options())
            if (step.option == candidate.Name)
                option = &candidate;
        std::string error;
        const std::optional<batch::Step> run = option ? option->Make(step.value, error) : std::nullopt;
        if (!run)
            qFatal("the batch tool takes no %s %s", step.option.c_str(), step.value.c_str());
        RgbColor background = Editor().session().Background();
        if (!(*run)(doc, background).empty())
            return std::nullopt;
    }
    return doc;
}

// The picture of what the batch tool makes, or of source when it refuses.
QImage BatchPicture(const ImageDocument& source, const std::vector<BatchStep>& steps)
{
    const std::optional<ImageDocument> made = Batch(source, steps);
    return presentImage(made ? *made : source);
}

LivePreview* Preview()
{
    return Child<LivePreview>(&Editor(), "livePreview");
}

PreviewRunner* Runner()
{
    return Preview()->runner();
}

// Lets the first request go out, then waits for the picture of the newest
// settings.
bool Settled()
{
    QCoreApplication::processEvents();
    return QTest::qWaitFor([] { return Runner()->isSettled(); }, 10000);
}

// The threads of this process.
int ThreadCount()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    return static_cast<int>(tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The editor shown in a small window, with a random picture larger than its
// view.
void ShowSmallEditor()
{
    Editor().resize(360, 320);
    Editor().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Editor()));
    Editor().setDocument(testimg::RandomDocument(301, 203, 6));
}

// The view as painted.
QImage Painted()
{
    return View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// doc as the view paints it at zoom.
QImage PaintedAt(const ImageDocument& doc, ZoomFactor zoom)
{
    ZoomedPicture zoomed;
    zoomed.setZoom(zoom);
    zoomed.setPicture(presentImage(doc));
    QImage painted(zoomed.shownSize(), QImage::Format_RGB32);
    QPainter painter(&painted);
    zoomed.paint(painter, painted.rect());
    return painted;
}

QString StatusText()
{
    return Child<QLabel>(&Editor(), "statusLabel")->text();
}

// The second panel of the status bar: why OK would refuse the settings,
// while it would; hidden otherwise.
QString RefusalPanel()
{
    const QLabel* panel = Child<QLabel>(&Editor(), "refusalLabel");
    return panel->isVisible() ? panel->text() : QString();
}

QPoint ScrollPosition()
{
    auto* area = Child<QScrollArea>(&Editor(), "scrollArea");
    return QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
}

// A kernel as the batch tool's --filter value, each coefficient with
// enough digits to read back as the same float.
std::string FilterValue(const FilterKernel& kernel)
{
    std::string value = std::to_string(kernel.Size) + ":";
    for (int r = 0; r < kernel.Size; ++r)
        for (int c = 0; c < kernel.Size; ++c) {
            char text[32];
            std::snprintf(text, sizeof text, "%s%.9g", r + c > 0 ? "," : "", double(kernel.At(r, c)));
            value += text;
        }
    return value;
}

// The filter dialog's kernel as a batch step.
std::vector<BatchStep> KernelSteps(ModalDialog& form)
{
    return {{"--filter", FilterValue(dynamic_cast<FilterDialog&>(form).kernel())}};
}

// The brightness dialog's three lines as batch steps, one channel each: the
// channels' tables are independent, so three one-channel passes give the
// bytes of one pass with all three lines.
std::vector<BatchStep> ToneSteps(const BrightnessDialog& dlg)
{
    std::vector<BatchStep> steps;
    const char* names[3] = {"r", "g", "b"};
    for (int channel = 0; channel < 3; ++channel) {
        const ChannelParams& set = dlg.channelParams(channel);
        steps.push_back({"--tone", std::string(names[channel]) + "," + std::to_string(set.Brightness) + "," +
                                       std::to_string(set.Contrast)});
    }
    return steps;
}

void Select(RadioGroup* group, int index)
{
    if (group->checkedIndex() == index)
        group->item(index == 0 ? 1 : 0)->click();
    group->item(index)->click();
}

void TypeText(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// One change of a dialog's settings as the user makes it, and the batch
// steps that give its result.
struct SettingChange {
    std::function<void(ModalDialog&)> change;
    std::function<std::vector<BatchStep>(ModalDialog&)> expected;
};

struct DialogCase {
    const char* name;
    const char* action;
    SettingChange change;
};

// One change of each dialog's settings that alters the random fixtures.
const std::vector<DialogCase>& DialogCases()
{
    static const std::vector<DialogCase> cases = {
        {"brightness", "brightnessContrastAction",
         {[](ModalDialog& form) {
              auto& dlg = dynamic_cast<BrightnessDialog&>(form);
              Child<QSlider>(&dlg, "brightnessSlider")->setValue(-35);
              TypeText(Child<QLineEdit>(&dlg, "contrastEdit"), QStringLiteral("45"));
          },
          [](ModalDialog& form) { return ToneSteps(dynamic_cast<BrightnessDialog&>(form)); }}},
        {"filter", "customFilterAction",
         {[](ModalDialog& form) {
              Select(Child<RadioGroup>(&form, "sizeGroup"), 1);
              Select(Child<RadioGroup>(&form, "presetGroup"), 2);
          },
          KernelSteps}},
        {"rotate", "rotateAction",
         {[](ModalDialog& form) {
              Child<QRadioButton>(&form, "anyAngleButton")->click();
              TypeText(Child<QLineEdit>(&form, "angleEdit"), QStringLiteral("-30"));
              Child<QCheckBox>(&form, "resizeBox")->setChecked(true);
          },
          [](ModalDialog&) { return std::vector<BatchStep>{{"--rotate", "-30,resize"}}; }}},
    };
    return cases;
}

void AddDialogRows()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < DialogCases().size(); ++i)
        QTest::newRow(DialogCases()[i].name) << int(i);
}

// The change made and settled: the picture shows the batch bytes while the
// document is still source.
void ExpectPreview(ModalDialog& form, const SettingChange& change, const ImageDocument& source, bool modified = false)
{
    change.change(form);
    QVERIFY(Settled());
    QCOMPARE(Editor().picture(), BatchPicture(source, change.expected(form)));
    QVERIFY(testimg::SameImage(Editor().document(), source));
    QCOMPARE(Editor().isModified(), modified);
}

// A dialog's script whose checks (QVERIFY, QCOMPARE) run in a function of
// their own; the showing then ends with result unless the checks ended it.
std::function<ModalResult(ModalDialog&)> Script(std::function<void(ModalDialog&)> checks, ModalResult result)
{
    return [checks, result](ModalDialog& form) {
        checks(form);
        return result;
    };
}

}  // namespace

class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    void brightnessSettingsShowTheBatchBytes();
    void filterSettingsShowTheBatchBytes();
    void reopenedFilterDialogPreviewsItsKeptKernelAtOnce();
    void rotateSettingsShowTheBatchBytesOrTheDocumentWhenRefused();
    void previewFollowsTheZoomAndTheScroll();
    void cancelPutsThePictureBackAndLeavesNoStep_data();
    void cancelPutsThePictureBackAndLeavesNoStep();
    void okIsOneStepWhoseRedoIsThePreview_data();
    void okIsOneStepWhoseRedoIsThePreview();
    void closingDuringAComputationLeavesNoThreadAndNoChange_data();
    void closingDuringAComputationLeavesNoThreadAndNoChange();
    void newestSettingsWinAndStaleResultsAreDropped();
    void aKeptResultServesOnlyEqualSettings_data();
    void aKeptResultServesOnlyEqualSettings();
    void aFailedComputationTurnsThePreviewOffForTheShowing();
};

void PreviewTest::brightnessSettingsShowTheBatchBytes()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(37, 23, 3));
    const ImageDocument source = testimg::Copy(Editor().document());
    const std::vector<std::function<void(BrightnessDialog&)>> changes = {
        [](BrightnessDialog& dlg) { Child<QSlider>(&dlg, "brightnessSlider")->setValue(30); },
        [](BrightnessDialog& dlg) { TypeText(Child<QLineEdit>(&dlg, "contrastEdit"), QStringLiteral("-40")); },
        [](BrightnessDialog& dlg) {
            Select(Child<RadioGroup>(&dlg, "channelGroup"), 0);
            Child<QSlider>(&dlg, "brightnessSlider")->setValue(-60);
        },
        [](BrightnessDialog& dlg) { Select(Child<RadioGroup>(&dlg, "channelGroup"), 2); },
        // Back to all channels, the sliders staying where blue had them: red
        // takes the all-channels line again.
        [](BrightnessDialog& dlg) { Select(Child<RadioGroup>(&dlg, "channelGroup"), 3); },
        [](BrightnessDialog& dlg) {
            Select(Child<RadioGroup>(&dlg, "channelGroup"), 1);
            Child<QSlider>(&dlg, "contrastSlider")->setValue(100);
        },
    };
    platform.dialogs.push_back(Script([&](ModalDialog& form) {
        // The dialog opens on the identity line.
        ExpectPreview(form, {[](ModalDialog&) {}, [](ModalDialog&) { return std::vector<BatchStep>(); }}, source);
        for (const auto& change : changes) {
            if (QTest::currentTestFailed())
                break;
            ExpectPreview(form,
                          {[&change](ModalDialog& f) { change(dynamic_cast<BrightnessDialog&>(f)); },
                           [](ModalDialog& f) { return ToneSteps(dynamic_cast<BrightnessDialog&>(f)); }},
                          source);
        }
    }, ModalResult::Cancel));
    Action("brightnessContrastAction")->trigger();
    QVERIFY(platform.dialogs.empty());
}

void PreviewTest::filterSettingsShowTheBatchBytes()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(19, 14, 4));
    const ImageDocument source = testimg::Copy(Editor().document());
    const std::vector<std::function<void(ModalDialog&)>> changes = {
        [](ModalDialog& form) { Select(Child<RadioGroup>(&form, "presetGroup"), 1); },   // blur 3 x 3
        [](ModalDialog& form) { Select(Child<RadioGroup>(&form, "sizeGroup"), 2); },     // 7 x 7, zeros come in
        [](ModalDialog& form) {
            emit Child<CoefficientGrid>(&form, "coefficientGrid")->cellTextEdited(6, 0, QStringLiteral("0,5"));
        },
        [](ModalDialog& form) { Child<QPushButton>(&form, "normalizeButton")->click(); },
        [](ModalDialog& form) { Select(Child<RadioGroup>(&form, "sizeGroup"), 0); },     // back to 3 x 3
        [](ModalDialog& form) { Select(Child<RadioGroup>(&form, "presetGroup"), 2); },   // sharpen
    };
    platform.dialogs.push_back(Script([&](ModalDialog& form) {
        // The kernel the dialog keeps (the identity at first) shows at once.
        ExpectPreview(form, {[](ModalDialog&) {}, KernelSteps}, source);
        for (const auto& change : changes) {
            if (QTest::currentTestFailed())
                break;
            ExpectPreview(form, {change, KernelSteps}, source);
        }
    }, ModalResult::Cancel));
    Action("customFilterAction")->trigger();
    QVERIFY(platform.dialogs.empty());
}

// The dialog keeps the kernel left in it, OK or not; shown again, the
// picture shows that kernel's result before anything is touched.
void PreviewTest::reopenedFilterDialogPreviewsItsKeptKernelAtOnce()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(21, 16, 6));
    const ImageDocument source = testimg::Copy(Editor().document());
    platform.dialogs.push_back(Script([](ModalDialog& form) {
        Select(Child<RadioGroup>(&form, "sizeGroup"), 1);   // 5 x 5
        emit Child<CoefficientGrid>(&form, "coefficientGrid")->cellTextEdited(0, 4, QStringLiteral("3"));
        QVERIFY(Settled());
    }, ModalResult::Cancel));
    Action("customFilterAction")->trigger();
    QCOMPARE(Editor().picture(), presentImage(source));

    for (int showing = 2; showing <= 3; ++showing) {
        platform.dialogs.push_back(Script([&](ModalDialog& form) {
            QVERIFY(Settled());
            const QImage kept = BatchPicture(source, KernelSteps(form));
            QVERIFY2(kept != presentImage(source), "the kept kernel changes nothing: the test cannot tell");
            QCOMPARE(Editor().picture(), kept);
            QVERIFY(testimg::SameImage(Editor().document(), source));
        }, ModalResult::Cancel));
        Action("customFilterAction")->trigger();
        QVERIFY2(!QTest::currentTestFailed(), qPrintable(QStringLiteral("showing %1").arg(showing)));
    }
    QVERIFY(platform.dialogs.empty());
    QVERIFY(platform.unexpected.isEmpty());
}

void PreviewTest::rotateSettingsShowTheBatchBytesOrTheDocumentWhenRefused()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowSmallEditor();
    SetBackColor(0x336699);
    Child<ImageArea>(&Editor(), "scrollArea")->setZoom(ZoomFactor(2, 1), QPoint(0, 0));
    auto* area = Child<QScrollArea>(&Editor(), "scrollArea");
    // Further right than the turned picture reaches.
    area->horizontalScrollBar()->setValue(150);
    area->verticalScrollBar()->setValue(40);
    const QPoint scrolled = ScrollPosition();
    QCOMPARE(scrolled, QPoint(150, 40));
    const ImageDocument source = testimg::Copy(Editor().document());
    const QImage before = Editor().picture();
    const QString sizeBefore = StatusText();

    struct Step {
        std::function<void(ModalDialog&)> change;
        std::vector<BatchStep> batch;   // empty: refused, the document's picture
        const char* refusal = nullptr;  // then the message OK shows
    };
    const auto typed = [](const char* text) {
        return [text](ModalDialog& form) {
            Child<QRadioButton>(&form, "anyAngleButton")->click();
            TypeText(Child<QLineEdit>(&form, "angleEdit"), QString::fromLatin1(text));
        };
    };
    const auto choose = [](const char* name) {
        return [name](ModalDialog& form) { Child<QRadioButton>(&form, name)->click(); };
    };
    const std::vector<Step> steps = {
        {typed("30"), {{"--rotate", "30"}}},
        {typed("abc"), {}, "Значение угла поворота должно быть вещественным числом"},
        {typed("-45"), {{"--rotate", "-45"}}},
        {typed("400"), {}, "Значение угла поворота должно быть в пределах от -360 до +360"},
        {choose("clockwiseButton"), {{"--rotate", "90"}}},
        {choose("counterClockwiseButton"), {{"--rotate", "-90"}}},
        {choose("halfTurnButton"), {{"--rotate", "180"}}},
        {typed("30"), {{"--rotate", "30"}}},
        {[](ModalDialog& form) { Child<QCheckBox>(&form, "resizeBox")->setChecked(true); },
         {{"--rotate", "30,resize"}}},
    };
    platform.dialogs.push_back(Script([&](ModalDialog& form) {
        for (const Step& step : steps) {
            step.change(form);
            QVERIFY(Settled());
            if (step.batch.empty()) {
                QCOMPARE(Editor().picture(), before);
                QCOMPARE(StatusText(), sizeBefore);
                QCOMPARE(Preview()->refusal(), QString::fromUtf8(step.refusal));
                QCOMPARE(RefusalPanel(), QString::fromUtf8(step.refusal));
            } else {
                QCOMPARE(Editor().picture(), BatchPicture(source, step.batch));
                QCOMPARE(Preview()->refusal(), QString());
                QCOMPARE(RefusalPanel(), QString());
            }
            // The same size or larger: the view stays where it was.
            QCOMPARE(ScrollPosition(), scrolled);
            QCOMPARE(Editor().zoom(), ZoomFactor(2, 1));
        }
        // The grown picture, its size in the status line; the document keeps
        // its own.
        typed("90")(form);
        QVERIFY(Settled());
        QCOMPARE(Editor().picture(), BatchPicture(source, {{"--rotate", "90,resize"}}));
        QCOMPARE(Editor().picture().size(), QSize(203, 301));
        QCOMPARE(StatusText(), QStringLiteral("Ширина: 203, Высота: 301"));
        QVERIFY(testimg::SameImage(Editor().document(), source));
        QCOMPARE(Editor().zoom(), ZoomFactor(2, 1));
    }, ModalResult::Cancel));
    Action("rotateAction")->trigger();
    QVERIFY(platform.dialogs.empty());
    QCOMPARE(Editor().picture(), before);
    QCOMPARE(StatusText(), sizeBefore);
    QCOMPARE(ScrollPosition(), scrolled);
    QCOMPARE(Editor().zoom(), ZoomFactor(2, 1));

    // A rotation too large for the limit shows the document and says why in
    // the words of OK's message, which shows only at OK.
    Editor().setDocument(testimg::RandomDocument(2048, 300, 7));
    const ImageDocument large = testimg::Copy(Editor().document());
    const QImage largeBefore = Editor().picture();
    QString refusal;
    platform.dialogs.push_back(Script([&](ModalDialog& form) {
        typed("10")(form);
        QVERIFY(Settled());
        QCOMPARE(Editor().picture(), largeBefore);
        QVERIFY(platform.messages.empty());
        refusal = Preview()->refusal();
        QCOMPARE(RefusalPanel(), refusal);
        Child<QPushButton>(&form, "okButton")->click();
    }, ModalResult::None));
    Action("rotateAction")->trigger();
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, QStringLiteral("Невозможно выполнить поворот, так как размеры конечного "
                                                       "изображения превышают 2048 x 2048"));
    QCOMPARE(refusal, platform.messages[0].text);
    QCOMPARE(Preview()->refusal(), QString());   // the showing is over
    QCOMPARE(RefusalPanel(), QString());
    QVERIFY(testimg::SameImage(Editor().document(), large));
    QCOMPARE(Editor().picture(), largeBefore);
    QVERIFY(platform.unexpected.isEmpty());
}

// While the dialog is open the user zooms and scrolls the picture: the
// preview is painted at the view's zoom whether it was made at it or
// before it changed, and each new one, and the document's own after
// Cancel, comes where the user scrolled.
void PreviewTest::previewFollowsTheZoomAndTheScroll()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    ShowSmallEditor();
    const ImageDocument source = testimg::Copy(Editor().document());
    auto* area = Child<ImageArea>(&Editor(), "scrollArea");
    area->setZoom(ZoomFactor(1, 2), QPoint(0, 0));
    platform.dialogs.push_back(Script([&](ModalDialog& form) {
        auto& dlg = dynamic_cast<BrightnessDialog&>(form);
        auto* slider = Child<QSlider>(&dlg, "brightnessSlider");
        slider->setValue(-35);
        QVERIFY(Settled());
        std::optional<ImageDocument> made = Batch(source, ToneSteps(dlg));
        QCOMPARE(Painted(), PaintedAt(*made, ZoomFactor(1, 2)));
        area->setZoom(ZoomFactor(1, 3), QPoint(0, 0));
        QCOMPARE(Painted(), PaintedAt(*made, ZoomFactor(1, 3)));
        slider->setValue(20);
        QVERIFY(Settled());
        made = Batch(source, ToneSteps(dlg));
        QCOMPARE(Painted(), PaintedAt(*made, ZoomFactor(1, 3)));
        area->setZoom(ZoomFactor(3, 2), QPoint(0, 0));
        area->horizontalScrollBar()->setValue(40);
        area->verticalScrollBar()->setValue(20);
        slider->setValue(-10);
        QVERIFY(Settled());
        made = Batch(source, ToneSteps(dlg));
        QCOMPARE(Painted(), PaintedAt(*made, ZoomFactor(3, 2)));
        QCOMPARE(ScrollPosition(), QPoint(40, 20));
        QVERIFY(testimg::SameImage(Editor().document(), source));
    }, ModalResult::Cancel));
    Action("brightnessContrastAction")->trigger();
    QVERIFY(platform.dialogs.empty());
    QCOMPARE(Painted(), PaintedAt(source, ZoomFactor(3, 2)));
    QCOMPARE(ScrollPosition(), QPoint(40, 20));
    QVERIFY(testimg::SameImage(Editor().document(), source));
}

void PreviewTest::cancelPutsThePictureBackAndLeavesNoStep_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("escape");
    for (size_t i = 0; i < DialogCases().size(); ++i) {
        QTest::addRow("%s, Cancel", DialogCases()[i].name) << int(i) << false;
        QTest::addRow("%s, Esc or the close box", DialogCases()[i].name) << int(i) << true;
    }
}

void PreviewTest::cancelPutsThePictureBackAndLeavesNoStep()
{
    QFETCH(int, index);
    QFETCH(bool, escape);
    const DialogCase& dialogCase = DialogCases()[static_cast<size_t>(index)];
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(23, 17, 8));
    const ImageDocument original = testimg::Copy(Editor().document());
    Action("invertAction")->trigger();
    const ImageDocument inverted = testimg::Copy(Editor().document());
    const QImage before = Editor().picture();
    const QString sizeBefore = StatusText();
    platform.dialogs.push_back(Script([&](ModalDialog& form) {
        ExpectPreview(form, dialogCase.change, inverted, true);
        QVERIFY(Editor().picture() != before);
        if (escape)
            form.reject();
        else
            Child<QPushButton>(&form, "cancelButton")->click();
    }, ModalResult::None));
    Action(dialogCase.action)->trigger();
    QVERIFY(platform.dialogs.empty());
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(Editor().picture(), before);
    QCOMPARE(StatusText(), sizeBefore);
    QVERIFY(testimg::SameImage(Editor().document(), inverted));
    QVERIFY(Editor().isModified());
    // The last step is still the inversion.
    Action("undoAction")->trigger();
    QVERIFY(testimg::SameImage(Editor().document(), original));
    QVERIFY(!Runner()->hasThread());
    QVERIFY(platform.unexpected.isEmpty());
}

void PreviewTest::okIsOneStepWhoseRedoIsThePreview_data()
{
    AddDialogRows();
}

void PreviewTest::okIsOneStepWhoseRedoIsThePreview()
{
    QFETCH(int, index);
    const DialogCase& dialogCase = DialogCases()[static_cast<size_t>(index)];
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(26, 21, 9));
    const ImageDocument original = testimg::Copy(Editor().document());
    Action("invertAction")->trigger();
    const ImageDocument inverted = testimg::Copy(Editor().document());
    QImage previewed;
    std::optional<ImageDocument> expected;
    platform.dialogs.push_back(Script([&](ModalDialog& form) {
        ExpectPreview(form, dialogCase.change, inverted, true);
        previewed = Editor().picture();
        expected = Batch(inverted, dialogCase.change.expected(form));
        Child<QPushButton>(&form, "okButton")->click();
    }, ModalResult::None));
    Action(dialogCase.action)->trigger();
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(expected);
    QVERIFY(testimg::SameImage(Editor().document(), *expected));
    QVERIFY(Editor().isModified());
    QCOMPARE(Editor().picture(), previewed);
    QCOMPARE(StatusText(),
             QStringLiteral("Ширина: %1, Высота: %2").arg(expected->Width()).arg(expected->Height()));

    // One step back is the inversion, the next the original.
    Action("undoAction")->trigger();
    QVERIFY(testimg::SameImage(Editor().document(), inverted));
    Action("undoAction")->trigger();
    QVERIFY(testimg::SameImage(Editor().document(), original));
    Action("redoAction")->trigger();
    Action("redoAction")->trigger();
    QVERIFY(testimg::SameImage(Editor().document(), *expected));
    QCOMPARE(Editor().picture(), previewed);
    QVERIFY(platform.unexpected.isEmpty());
}

void PreviewTest::closingDuringAComputationLeavesNoThreadAndNoChange_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Cancel") << false;
    QTest::newRow("OK") << true;
}

void PreviewTest::closingDuringAComputationLeavesNoThreadAndNoChange()
{
    QFETCH(bool, ok);
    ScriptedPlatform platform;
    EditorFixture fixture;
    // Large enough for a 7 x 7 filter to take a while.
    Editor().setDocument(testimg::RandomDocument(2048, 2048, 10));
    const ImageDocument source = testimg::Copy(Editor().document());
    const QImage before = Editor().picture();
    const int threadsBefore = ThreadCount();
    bool computing = false;
    platform.dialogs.push_back(Script([&](ModalDialog& form) {
        Select(Child<RadioGroup>(&form, "sizeGroup"), 2);
        Select(Child<RadioGroup>(&form, "presetGroup"), 1);
        // Watched without a pause: the computation may take only a few
        // milliseconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!Runner()->isComputing() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        computing = Runner()->isComputing();
        Child<QPushButton>(&form, ok ? "okButton" : "cancelButton")->click();
    }, ModalResult::None));
    Action("customFilterAction")->trigger();
    QVERIFY(computing);
    QVERIFY(!Runner()->hasThread());
    QCOMPARE(ThreadCount(), threadsBefore);
    // Nothing on its way arrives later.
    QCoreApplication::processEvents();
    if (ok) {
        const std::optional<ImageDocument> expected =
            Batch(source, {{"--filter", FilterValue(DialogOf<FilterDialog>().kernel())}});
        QVERIFY(testimg::SameImage(Editor().document(), *expected));
        QCOMPARE(Editor().picture(), presentImage(*expected));
    } else {
        QVERIFY(testimg::SameImage(Editor().document(), source));
        QVERIFY(!Editor().isModified());
        QCOMPARE(Editor().picture(), before);
    }
    QVERIFY(platform.unexpected.isEmpty());
}

namespace {

// A grey level as settings of their own.
struct Grey {
    int level = 0;
    bool operator==(const Grey&) const = default;
};

PreviewSettings GreySettings(int level)
{
    return PreviewSettings(Grey{level});
}

// A 1 x 1 image of one grey level, as a request's result.
PreviewRequest GreyRequest(int level, std::atomic<int>& computations, std::function<void()> wait = {})
{
    return {GreySettings(level), [level, &computations, wait](const Image&) -> Checked<Image> {
                ++computations;
                if (wait)
                    wait();
                ImageDocument grey;
                grey.NewImage(1, 1, static_cast<RgbColor>(level * 0x010101));
                return std::move(static_cast<Image&>(grey));
            }};
}

}  // namespace

void PreviewTest::newestSettingsWinAndStaleResultsAreDropped()
{
    const ImageDocument source = testimg::RandomDocument(4, 4, 11);
    PreviewRunner runner(presentImage);
    QSignalSpy shown(&runner, &PreviewRunner::pictureReady);
    std::atomic<int> computations = 0;
    std::atomic<bool> release = false;
    runner.start(source);
    runner.request(GreyRequest(1, computations, [&release] {
        while (!release)
            std::this_thread::yield();
    }));
    QVERIFY(QTest::qWaitFor([&runner] { return runner.isComputing(); }, 5000));
    // A burst of moves while the first is computed: only the last is made.
    for (int level = 2; level <= 51; ++level)
        runner.request(GreyRequest(level, computations));
    release = true;
    QVERIFY(QTest::qWaitFor([&runner] { return runner.isSettled(); }, 5000));
    QCoreApplication::processEvents();
    QCOMPARE(computations.load(), 2);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0][0].value<ShownPicture>().upright.pixel(0, 0), qRgb(51, 51, 51));
    QVERIFY(!runner.takeResult(GreySettings(1)));
    QVERIFY(!runner.takeResult(GreySettings(51)));   // the mismatch dropped it
    // The same settings again need no computation; the result is kept for
    // OK until settings change.
    runner.request(GreyRequest(50, computations));
    QVERIFY(QTest::qWaitFor([&runner] { return runner.isSettled(); }, 5000));
    runner.request(GreyRequest(50, computations));
    runner.stop();
    QCOMPARE(computations.load(), 3);
    const std::optional<Image> kept = runner.takeResult(GreySettings(50));
    QVERIFY(kept);
    QCOMPARE(kept->Bits[0], uint8_t(50));
    QVERIFY(!runner.hasThread());
}

void PreviewTest::aKeptResultServesOnlyEqualSettings_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("the same") << 0;
    QTest::newRow("another background") << 1;
    QTest::newRow("another angle") << 2;
    QTest::newRow("no resize") << 3;
    QTest::newRow("another operation") << 4;
}

// The result of one rotation is never installed for another, also where
// the two differ only in what the dialog does not show (the background).
void PreviewTest::aKeptResultServesOnlyEqualSettings()
{
    QFETCH(int, index);
    const RotateSettings computed = {.Angle = 30, .Resize = true, .Background = 0x336699};
    RotateSettings other = computed;
    switch (index) {
    case 1: other.Background = 0xFFFFFF; break;
    case 2: other.Angle = 30.5f; break;
    case 3: other.Resize = false; break;
    }
    const PreviewSettings accepted = index == 4 ? PreviewSettings(ToneSettings()) : PreviewSettings(other);
    const ImageDocument source = testimg::RandomDocument(9, 7, 13);
    PreviewRunner runner(presentImage);
    runner.start(source);
    runner.request(PreviewOf(computed));
    QVERIFY(QTest::qWaitFor([&runner] { return runner.isSettled(); }, 5000));
    runner.stop();
    const std::optional<Image> kept = runner.takeResult(accepted);
    QCOMPARE(kept.has_value(), index == 0);
    if (kept) {
        ImageDocument expected = testimg::Copy(source);
        QCOMPARE(RotateImage(expected, computed), RotateOutcome::Done);
        QVERIFY(testimg::SameImage(*kept, expected));
    }
}

void PreviewTest::aFailedComputationTurnsThePreviewOffForTheShowing()
{
    const ImageDocument source = testimg::RandomDocument(4, 4, 12);
    PreviewRunner runner(presentImage);
    QSignalSpy shown(&runner, &PreviewRunner::pictureReady);
    std::atomic<int> computations = 0;
    runner.start(source);
    runner.request(PreviewRequest{GreySettings(-1), [&computations](const Image&) -> Checked<Image> {
                                      ++computations;
                                      throw std::bad_alloc();
                                  }});
    QVERIFY(QTest::qWaitFor([&runner] { return runner.isOff(); }, 5000));
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0][0].value<ShownPicture>().isNull());   // the document's own picture
    QVERIFY(shown[0][1].toString().isEmpty());        // and no refusal: nothing was refused
    runner.request(GreyRequest(7, computations));
    QVERIFY(runner.isSettled());
    runner.stop();
    QCOMPARE(computations.load(), 1);
    QVERIFY(!runner.takeResult(GreySettings(7)));
    // The next showing previews again.
    runner.start(source);
    runner.request(GreyRequest(7, computations));
    QVERIFY(QTest::qWaitFor([&runner] { return runner.isSettled(); }, 5000));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1][0].value<ShownPicture>().upright.pixel(0, 0), qRgb(7, 7, 7));
    runner.stop();
}

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
