/*
 * Tests the custom filter dialog, the formatting functions it uses, and the paths that carry its
 * kernel into an image. Helpers in the unnamed namespace find the dialog's children by object name
 * and drive them as a user would, by clicks, F2 and typed keys. Tests that touch the dialog first
 * build a ScriptedPlatform, which records message boxes and runs queued callbacks for modal
 * dialogs, and then an EditorFixture. The results are checked against the kernel's values, the
 * grid's texts and tips, the reference functions ApplyFilter and BlurImage, and the batch tool's
 * --filter step.
 */
#include "batch/Batch.h"
#include "ops/filter/Filter.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/CoefficientGrid.h"
#include "ui/FilterDialog.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"
#include "ui/RadioGroup.h"
#include "support/LayoutChecks.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// n rows of n copies of text.
QStringList Uniform(int n, const QString& text)
{
    // Builds one row string and repeats it, so Uniform(3, "0.11") gives three strings of "0.11
    // 0.11 0.11", the form GridTexts returns.
    QStringList cells;
    for (int c = 0; c < n; ++c)
        cells << text;
    QStringList rows;
    for (int r = 0; r < n; ++r)
        rows << cells.join(QLatin1Char(' '));
    return rows;
}

// Every helper below goes through this dialog and finds its children by object name, so renaming a
// child in the dialog breaks those lookups.
FilterDialog& Filter()
{
    return DialogOf<FilterDialog>();
}

CoefficientGrid* Grid()
{
    return Child<CoefficientGrid>(&Filter(), "coefficientGrid");
}

RadioGroup* SizeGroup()
{
    return Child<RadioGroup>(&Filter(), "sizeGroup");
}

RadioGroup* PresetGroup()
{
    return Child<RadioGroup>(&Filter(), "presetGroup");
}

QPushButton* Button(const char* name)
{
    return Child<QPushButton>(&Filter(), name);
}

// Takes (row, col) as the kernel's At does, while cellText, cellToolTip and OpenEditor take (col,
// row); for example, Coefficient(2, 0) is the value of the cell that OpenEditor(0, 2) edits.
float Coefficient(int row, int col)
{
    return Filter().kernel().At(row, col);
}

// The texts of the grid, row by row, each row's cells joined by spaces.
QStringList GridTexts()
{
    QStringList rows;
    // Follows the grid's current row and column counts, so a 3 x 3 grid gives three strings;
    // before any texts are written, each row is two blanks joining three empty cells.
    for (int r = 0; r < Grid()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < Grid()->columnCount(); ++c)
            cells << Grid()->cellText(c, r);
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

// Selects an entry as a click does; a click on the entry already selected
// changes nothing, so another one is selected first.
void Select(RadioGroup* group, int index)
{
    // For example, if index 0 is already checked and index 0 is wanted, entry 1 is clicked and
    // then entry 0. The effect of the entry clicked in between also runs.
    if (group->checkedIndex() == index)
        group->item(index == 0 ? 1 : 0)->click();
    group->item(index)->click();
}

// The dialog as it is first shown, with the size and preset chosen.
void ChoosePreset(int sizeIndex, int typeIndex)
{
    // Texts are written by prepareToShow, so it comes first; the size is chosen before the preset
    // so the preset fills the block at the new size.
    Filter().prepareToShow();
    Select(SizeGroup(), sizeIndex);
    Select(PresetGroup(), typeIndex);
}

bool ShowDialog()
{
    // Keyboard tests need the dialog active; if activation times out this returns false, and
    // callers check it with QVERIFY.
    Filter().prepareToShow();
    Filter().show();
    return QTest::qWaitForWindowActive(&Filter());
}

// Opens the editor of a cell as F2 does, with its text selected.
QLineEdit* OpenEditor(int col, int row)
{
    CoefficientGrid* grid = Grid();
    // The grid needs the focus and the right current cell before F2 opens the editor; note that
    // setCurrentCell takes (row, col).
    grid->setFocus();
    grid->setCurrentCell(row, col);
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = grid->editor();
    if (editor)
        editor->selectAll();
    return editor;
}

// What the batch tool's --filter makes of source with the value size:texts,
// the texts of the cells row by row.
ImageDocument BatchFiltered(const ImageDocument& source, int size, const QStringList& texts)
{
    // The cells are joined by commas after the size, so size 3 with texts "1", "0", and so on
    // gives "3:1,0,...".
    const std::string value = std::to_string(size) + ":" + texts.join(QLatin1Char(',')).toStdString();
    const batch::Option* filter = nullptr;
    // The search has no break, so the last option named --filter is the one used.
    for (const batch::Option& option : batch::Options())
        if (std::strcmp(option.Name, "--filter") == 0)
            filter = &option;
    std::string error;
    // On failure Make returns no step and fills error; qFatal then stops the whole test run.
    const std::optional<batch::Step> step = filter->Make(value, error);
    if (!step)
        qFatal("--filter %s: %s", value.c_str(), error.c_str());
    // The step works on a copy, so the same source can be filtered again in the next call.
    ImageDocument doc = testimg::Copy(source);
    RgbColor background = 0;
    (*step)(doc, background);
    return doc;
}

// n x n cells: centre at the middle, ring[d - 1] d steps from it along rows
// and columns, 0 beyond; row by row.
QStringList Diamond(int n, const QString& centre, const QStringList& ring)
{
    QStringList cells;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // d is the distance from the centre along rows plus columns. For n = 5, cell (0, 2)
            // has d = 2 and takes ring[1]; cell (0, 0) has d = 4, which is beyond a two-entry
            // ring, so it gets "0".
            const int d = std::abs(r - n / 2) + std::abs(c - n / 2);
            cells << (d == 0 ? centre : d <= ring.size() ? ring[d - 1] : QStringLiteral("0"));
        }
    return cells;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared here; each slot ending in _data
// supplies the rows for the slot of the same name without that ending.
class FilterDialogTest : public QObject {
    Q_OBJECT
private slots:
    void firstShowingShowsTheIdentity();
    void presetsFillTheBlock_data();
    void presetsFillTheBlock();
    void growingKeepsTheTopLeftBlockAndZeroesWhatComesIn();
    void shrinkingAndGrowingAgainBringsBackZeroes();
    void normaliseDividesByTheSum();
    void normaliseLeavesAKernelItCannotNormalise();
    void typedTextIsStoredAsItIsTyped_data();
    void typedTextIsStoredAsItIsTyped();
    void enterOnARejectedTextShowsTheMessageAndTheStoredValue_data();
    void enterOnARejectedTextShowsTheMessageAndTheStoredValue();
    void enterOnANumberKeepsTheTypedText();
    void messageTakingTheFocusFromTheEditorDoesNotCrash();
    void coefficientTextsFitTheCell();
    void exactTextIsTheShortestThatReadsBack();
    void everyCellTipShowsItsCoefficientInFull();
    void aTypedTextTooLongForTheGridIsElidedAndWholeInTheTip();
    void presetsGoToTheBatchToolExactly_data();
    void presetsGoToTheBatchToolExactly();
    void blurCommandAveragesAndMarksTheImage();
    void cancelKeepsTheChangesAndLeavesTheImage();
    void okAppliesTheLastAcceptedValues();
};

void FilterDialogTest::firstShowingShowsTheIdentity()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QCOMPARE(Filter().windowTitle(), QStringLiteral("Пользовательский фильтр"));
    layout::CheckPlacement(Filter());
    // The tab order is followed from OK and must reach these six widgets in this order.
    QCOMPARE(layout::TabChain(Button("okButton")),
             QList<QWidget*>({Button("okButton"), Button("cancelButton"), Button("normalizeButton"),
                              SizeGroup()->item(0), Grid(), PresetGroup()->item(0)}));
    QCOMPARE(Filter().kernel().Size, 3);
    QCOMPARE(SizeGroup()->checkedIndex(), 0);
    QCOMPARE(PresetGroup()->checkedIndex(), 0);
    QCOMPARE(Grid()->currentColumn(), 1);
    QCOMPARE(Grid()->currentRow(), 1);
    // No text before the first showing.
    QCOMPARE(GridTexts(), QStringList({"  ", "  ", "  "}));
    // The kernel keeps 49 coefficients for the largest 7 x 7 size; index 8 is row 1, column 1 (1 *
    // 7 + 1), the centre of the 3 x 3 identity.
    for (int i = 0; i < 49; ++i)
        QCOMPARE(Filter().kernel().Coef[static_cast<size_t>(i)], i == 8 ? 1.0f : 0.0f);
    // The first call to prepareToShow writes every cell's text, with two decimals.
    Filter().prepareToShow();
    QCOMPARE(GridTexts(), QStringList({"0.00 0.00 0.00", "0.00 1.00 0.00", "0.00 0.00 0.00"}));
}

void FilterDialogTest::presetsFillTheBlock_data()
{
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("blur 3") << 0 << 1 << Uniform(3, "0.11");
    QTest::newRow("blur 5") << 1 << 1 << Uniform(5, "0.04");
    QTest::newRow("blur 7") << 2 << 1 << Uniform(7, "0.02");
    QTest::newRow("identity 5") << 1 << 0
                                << QStringList({"0.00 0.00 0.00 0.00 0.00", "0.00 0.00 0.00 0.00 0.00",
                                                "0.00 0.00 1.00 0.00 0.00", "0.00 0.00 0.00 0.00 0.00",
                                                "0.00 0.00 0.00 0.00 0.00"});
    QTest::newRow("sharpen 3") << 0 << 2 << QStringList({"0.00 -1.00 0.00", "-1.00 5.00 -1.00", "0.00 -1.00 0.00"});
    QTest::newRow("sharpen 5") << 1 << 2
                               << QStringList({"0.00 0.00 -0.25 0.00 0.00", "0.00 -0.25 -0.50 -0.25 0.00",
                                               "-0.25 -0.50 5.00 -0.50 -0.25", "0.00 -0.25 -0.50 -0.25 0.00",
                                               "0.00 0.00 -0.25 0.00 0.00"});
    QTest::newRow("sharpen 7") << 2 << 2
                               << QStringList({"0.00 0.00 0.00 -0.12 0.00 0.00 0.00",
                                               "0.00 0.00 -0.12 -0.25 -0.12 0.00 0.00",
                                               "0.00 -0.12 -0.25 -0.38 -0.25 -0.12 0.00",
                                               "-0.12 -0.25 -0.38 6.00 -0.38 -0.25 -0.12",
                                               "0.00 -0.12 -0.25 -0.38 -0.25 -0.12 0.00",
                                               "0.00 0.00 -0.12 -0.25 -0.12 0.00 0.00",
                                               "0.00 0.00 0.00 -0.12 0.00 0.00 0.00"});
}

void FilterDialogTest::presetsFillTheBlock()
{
    QFETCH(int, sizeIndex);
    QFETCH(int, typeIndex);
    QFETCH(QStringList, texts);
    ScriptedPlatform platform;
    EditorFixture fixture;
    ChoosePreset(sizeIndex, typeIndex);
    // The size entries 0, 1 and 2 stand for sizes 3, 5 and 7.
    const int n = 2 * sizeIndex + 3;
    QCOMPARE(Filter().kernel().Size, n);
    QCOMPARE(GridTexts(), texts);
    if (typeIndex == 1)
        QCOMPARE(Coefficient(n - 1, 0), static_cast<float>(1.0 / (n * n)));
    if (typeIndex == 2) {
        // The sharpening kernels sum to exactly 1 in the order of the grid,
        // so normalising changes nothing.
        float sum = 0.0f;
        // The sum is taken in row order, the same float order as the existing comment describes.
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                sum += Coefficient(r, c);
        QCOMPARE(sum, 1.0f);
        // The copy holds all 49 coefficients, so the comparison also covers those outside the
        // block.
        const auto before = Filter().kernel().Coef;
        Button("normalizeButton")->click();
        QVERIFY(Filter().kernel().Coef == before);
    }
}

void FilterDialogTest::growingKeepsTheTopLeftBlockAndZeroesWhatComesIn()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Filter().prepareToShow();
    // Blur is chosen at size 3 before growing, so the 1/9 block must survive the resize to size 5.
    Select(PresetGroup(), 1);
    Select(SizeGroup(), 1);
    QCOMPARE(GridTexts(), QStringList({"0.11 0.11 0.11 0.00 0.00", "0.11 0.11 0.11 0.00 0.00",
                                       "0.11 0.11 0.11 0.00 0.00", "0.00 0.00 0.00 0.00 0.00",
                                       "0.00 0.00 0.00 0.00 0.00"}));
    // The current cell moves to the new centre, (2, 2) at size 5.
    QCOMPARE(Grid()->currentColumn(), 2);
    QCOMPARE(Grid()->currentRow(), 2);
    // The preset choice does not follow the size.
    QCOMPARE(PresetGroup()->checkedIndex(), 1);

    // The identity at 3 x 3 keeps its 1 at (1, 1), not at the new centre.
    Select(SizeGroup(), 0);
    Select(PresetGroup(), 0);
    Select(SizeGroup(), 2);
    QCOMPARE(Coefficient(1, 1), 1.0f);
    QCOMPARE(Coefficient(3, 3), 0.0f);
    QCOMPARE(Grid()->cellText(1, 1), QStringLiteral("1.00"));
    QCOMPARE(Grid()->cellText(3, 3), QStringLiteral("0.00"));
}

void FilterDialogTest::shrinkingAndGrowingAgainBringsBackZeroes()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Filter().prepareToShow();
    Select(SizeGroup(), 2);
    Select(PresetGroup(), 1);
    // Only the text changes here; the coefficient at (0, 0) stays at 1/49.
    Grid()->setCellText(0, 0, QStringLiteral("typed"));
    Select(SizeGroup(), 0);
    // Shrinking rewrites nothing: the remaining cells keep their texts.
    QCOMPARE(GridTexts(), QStringList({"typed 0.02 0.02", "0.02 0.02 0.02", "0.02 0.02 0.02"}));
    QCOMPARE(Grid()->currentColumn(), 1);
    // Elements outside the block keep their values meanwhile.
    QCOMPARE(Coefficient(6, 6), 1.0f / 49.0f);
    // Growing back writes every text again from the values, so "typed" becomes 0.02, and rows and
    // columns 3 to 6 come back as zeroes in both text and value.
    Select(SizeGroup(), 2);
    QStringList expected;
    for (int r = 0; r < 7; ++r)
        expected << (r < 3 ? QStringLiteral("0.02 0.02 0.02 0.00 0.00 0.00 0.00")
                           : QStringLiteral("0.00 0.00 0.00 0.00 0.00 0.00 0.00"));
    QCOMPARE(GridTexts(), expected);
    QCOMPARE(Coefficient(6, 6), 0.0f);
}

void FilterDialogTest::normaliseDividesByTheSum()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Filter().prepareToShow();
    // The copy keeps the current size of 3, so only the 3 x 3 block counts for normalising.
    FilterKernel ones = Filter().kernel();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ones.At(r, c) = 1.0f;
    ones.At(5, 5) = 7.0f;   // outside the block: neither summed nor divided
    Filter().setKernel(ones);
    // The nine ones sum to 9, so each becomes 1/9, which the grid shows as 0.11.
    Button("normalizeButton")->click();
    QCOMPARE(GridTexts(), Uniform(3, "0.11"));
    QCOMPARE(Coefficient(2, 2), 1.0f / 9.0f);
    QCOMPARE(Coefficient(5, 5), 7.0f);
    QVERIFY(platform.messages.empty());
}

void FilterDialogTest::normaliseLeavesAKernelItCannotNormalise()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Filter().prepareToShow();
    struct Case {
        const char* Name;
        float A, B, C;   // the first three coefficients; the rest are 0
    };
    // A zero sum; a sum beyond the float range; a sum so small that a
    // quotient would leave the float range.
    for (const Case k : {Case{"zero", 2.0f, -2.0f, 0.0f}, Case{"infinite", 3e38f, 3e38f, 0.0f},
                         Case{"tiny", 1e30f, -1e30f, 1e-10f}}) {
        FilterKernel kernel;
        kernel.At(0, 0) = k.A;
        kernel.At(0, 1) = k.B;
        kernel.At(0, 2) = k.C;
        Filter().setKernel(kernel);
        // The text is set by hand so the test can also show that a refused normalise leaves the
        // cell texts as they were.
        Grid()->setCellText(0, 0, QStringLiteral("typed"));
        const auto before = Filter().kernel().Coef;
        Button("normalizeButton")->click();
        QVERIFY2(Filter().kernel().Coef == before, k.Name);
        QCOMPARE(Grid()->cellText(0, 0), QStringLiteral("typed"));
    }
    QVERIFY(platform.messages.empty());
}

void FilterDialogTest::typedTextIsStoredAsItIsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("stored");
    // Each key typed updates the stored value when the text so far reads as a number; otherwise
    // the last number read stays. So "1.5.2" stays at 1.5 from "1.5", and "1e39" stays at 1000
    // from "1e3". The rows expecting 3 keep the old value that the test sets.
    QTest::newRow("point") << "0.5" << 0.5f;
    QTest::newRow("comma") << "0,5" << 0.5f;
    QTest::newRow("negative comma") << "-0,5" << -0.5f;
    QTest::newRow("exponent") << "1E2" << 100.0f;
    QTest::newRow("blanks around") << " 7 " << 7.0f;
    QTest::newRow("separator alone") << "," << 0.0f;
    QTest::newRow("rounded to single") << "0.1" << 0.1f;
    QTest::newRow("letters keep the old value") << "abc" << 3.0f;
    QTest::newRow("sign alone keeps the old value") << "-" << 3.0f;
    QTest::newRow("two separators keep the last number") << "1.5.2" << 1.5f;
    QTest::newRow("beyond float keeps the last number") << "1e39" << 1000.0f;
    QTest::newRow("largest float") << "3.4028234e38" << 3.4028234e38f;
}

void FilterDialogTest::typedTextIsStoredAsItIsTyped()
{
    QFETCH(QString, text);
    QFETCH(float, stored);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QVERIFY(ShowDialog());
    FilterKernel kernel = Filter().kernel();
    // This 3 is the old value the rejecting rows expect to survive.
    kernel.At(2, 0) = 3.0f;
    Filter().setKernel(kernel);
    QLineEdit* editor = OpenEditor(0, 2);
    QVERIFY(editor);
    // keyClicks sends one key at a time, so each prefix of the text is offered to the editor in
    // turn.
    QTest::keyClicks(editor, text);
    QCOMPARE(Coefficient(2, 0), stored);
    // The cell keeps the typed text.
    QCOMPARE(Grid()->cellText(0, 2), text);
    QVERIFY(platform.messages.empty());
    Filter().hide();
}

void FilterDialogTest::enterOnARejectedTextShowsTheMessageAndTheStoredValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Shown values come from the last value stored: 0 is the identity's value at that cell, and
    // "1e39" shows 1000 because "1e3" was stored before the last key.
    QTest::newRow("letters") << "abc" << "0.00";
    QTest::newRow("empty") << "" << "0.00";
    QTest::newRow("beyond float") << "1e39" << "1000.00";
}

void FilterDialogTest::enterOnARejectedTextShowsTheMessageAndTheStoredValue()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QVERIFY(ShowDialog());
    QLineEdit* editor = OpenEditor(1, 0);
    QVERIFY(editor);
    // OpenEditor selected the whole text, so Delete empties the editor before the new text is
    // typed.
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, QStringLiteral("Значение коэффициента должно быть целым числом"));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(platform.messages[0].kind, MessageKind::Error);
    // QTRY_VERIFY keeps processing events until the editor is gone or the wait times out.
    QTRY_VERIFY(!Grid()->editor());
    QCOMPARE(Grid()->cellText(1, 0), shown);
    // The centre cell next to the edited one keeps its identity value.
    QCOMPARE(Grid()->cellText(1, 1), QStringLiteral("1.00"));
    // Enter in the grid does not close the dialog.
    QVERIFY(Filter().isVisible());
    Filter().hide();
}

void FilterDialogTest::enterOnANumberKeepsTheTypedText()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QVERIFY(ShowDialog());
    QLineEdit* editor = OpenEditor(2, 1);
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("0,25"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!Grid()->editor());
    QVERIFY(platform.messages.empty());
    // The cell keeps the comma as typed, while the value is stored at row 1, column 2.
    QCOMPARE(Grid()->cellText(2, 1), QStringLiteral("0,25"));
    QCOMPARE(Coefficient(1, 2), 0.25f);
    // Enter on the grid opens the editor again; the next rewrite shows the
    // stored value.
    QTest::keyClick(Grid(), Qt::Key_Return);
    QVERIFY(Grid()->editor());
    QTest::keyClick(Grid()->editor(), Qt::Key_Escape);
    QTRY_VERIFY(!Grid()->editor());
    // Esc ends the editing, not the dialog.
    QVERIFY(Filter().isVisible());
    // prepareToShow writes the texts again from the values, which replaces "0,25" with the stored
    // value written with a point.
    Filter().prepareToShow();
    QCOMPARE(Grid()->cellText(2, 1), QStringLiteral("0.25"));
    Filter().hide();
}

// A real message box takes the focus, which commits and closes the cell
// editor and deletes it before the box returns to the key handler.
void FilterDialogTest::messageTakingTheFocusFromTheEditorDoesNotCrash()
{
    struct FocusTakingPlatform : ScriptedPlatform {
        MessageAnswer messageBox(const QString& text, const QString& caption, MessageKind kind) override
        {
            // Moving the focus to OK and then running the deferred deletions acts as a real
            // message box would, as described above, before the scripted answer is returned.
            Button("okButton")->setFocus();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return ScriptedPlatform::messageBox(text, caption, kind);
        }
    } platform;
    EditorFixture fixture;
    QVERIFY(ShowDialog());
    QLineEdit* editor = OpenEditor(0, 0);
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(platform.messages.size(), size_t(1));
    // After the message, the editor is gone and the cell shows the stored value again.
    QVERIFY(!Grid()->editor());
    QCOMPARE(Grid()->cellText(0, 0), QStringLiteral("0.00"));
    Filter().hide();
}

void FilterDialogTest::coefficientTextsFitTheCell()
{
    struct Case {
        float Value;
        const char* Text;
    };
    // Two decimals in fixed form from 99999992 down to -9999999, then four decimals with an
    // exponent from 1e8 and from -1e7.
    for (const Case c : {Case{0.5f, "0.50"}, Case{-0.0f, "-0.00"}, Case{1.0f / 9.0f, "0.11"}, Case{0.125f, "0.12"},
                         Case{0.375f, "0.38"}, Case{99999992.0f, "99999992.00"}, Case{-9999999.0f, "-9999999.00"},
                         Case{1e8f, "1.0000e+08"}, Case{-1e7f, "-1.0000e+07"}, Case{-3.4028235e38f, "-3.4028e+38"}})
        QCOMPARE(coefficientText(c.Value), QString::fromLatin1(c.Text));
    float value = 0;
    // The exponent form must read back through readCoefficient as the same value.
    QVERIFY(readCoefficient(QStringLiteral("1.0000e+08"), value));
    QCOMPARE(value, 1e8f);
}

void FilterDialogTest::exactTextIsTheShortestThatReadsBack()
{
    struct Case {
        float Value;
        const char* Text;
    };
    // 16777217.0f is already 16777216, because a float cannot hold that odd integer; 1e-45 is the
    // smallest positive float.
    for (const Case c : {Case{1.0f / 49.0f, "0.020408163"}, Case{0.1f, "0.1"}, Case{1e8f, "1e+08"},
                         Case{-12345.68f, "-12345.68"}, Case{16777217.0f, "16777216"}, Case{-0.0f, "-0"},
                         Case{-3.4028235e38f, "-3.4028235e+38"}, Case{1e-45f, "1e-45"}})
        QCOMPARE(exactCoefficientText(c.Value), QString::fromLatin1(c.Text));

    // Floats of every magnitude: the text reads back as the same bits, and
    // is no longer than the fewest significant digits that do.
    std::mt19937 random(14);
    for (int i = 0; i < 20000; ++i) {
        // Random 32-bit patterns reach every exponent, including denormals and negative zero;
        // infinities and NaNs are skipped.
        const uint32_t bits = random();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        const QString text = exactCoefficientText(value);
        float back = 0;
        QVERIFY2(readCoefficient(text, back), qPrintable(text));
        uint32_t backBits = 0;
        std::memcpy(&backBits, &back, sizeof back);
        // The check compares bits, not values, so 0 and -0 count as different.
        QVERIFY2(backBits == bits, qPrintable(text));
        QString fewest;
        // The search tries 'g' with 1 to 9 significant digits; 9 digits always read back as the
        // same float, so the search always ends with some text.
        for (int digits = 1; digits <= 9; ++digits) {
            fewest = QString::number(double(value), 'g', digits);
            if (readCoefficient(fewest, back) && std::memcmp(&back, &value, sizeof value) == 0)
                break;
        }
        QVERIFY2(text.size() <= fewest.size(), qPrintable(text + QLatin1Char(' ') + fewest));
    }
}

void FilterDialogTest::everyCellTipShowsItsCoefficientInFull()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    // The size and preset are chosen before showing; ShowDialog's prepareToShow then writes the
    // texts.
    Select(SizeGroup(), 2);
    Select(PresetGroup(), 1);
    FilterKernel kernel = Filter().kernel();
    kernel.At(0, 0) = 1e8f;
    kernel.At(6, 6) = -12345.68f;
    Filter().setKernel(kernel);
    QVERIFY(ShowDialog());
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            QCOMPARE(Grid()->cellToolTip(c, r), exactCoefficientText(Coefficient(r, c)));
    QCOMPARE(Grid()->cellText(3, 3), QStringLiteral("0.02"));
    QCOMPARE(Grid()->cellToolTip(3, 3), QStringLiteral("0.020408163"));
    QCOMPARE(Grid()->cellToolTip(0, 0), QStringLiteral("1e+08"));
    QCOMPARE(Grid()->cellToolTip(6, 6), QStringLiteral("-12345.68"));

    // A typed number: the tip follows the value stored, also while the cell
    // is still being edited.
    QLineEdit* editor = OpenEditor(1, 0);
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("0,3"));
    // The tip shows the value stored from "0,3", written with a point, while the editor keeps the
    // comma.
    QCOMPARE(Grid()->cellToolTip(1, 0), QStringLiteral("0.3"));
    QCOMPARE(editor->text(), QStringLiteral("0,3"));
    // "0,3x" does not read as a number, so the stored value 0.3 and its tip stay.
    QTest::keyClicks(editor, QStringLiteral("x"));   // no number: the stored value stays
    QCOMPARE(Grid()->cellToolTip(1, 0), QStringLiteral("0.3"));
    Filter().hide();
}

void FilterDialogTest::aTypedTextTooLongForTheGridIsElidedAndWholeInTheTip()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QVERIFY(ShowDialog());
    // This is 38 digits before the comma, about 1.2345678e37 once rounded to a float.
    const QString typed = QStringLiteral("12345678901234567890123456789012345678,50000000000000000000");
    QLineEdit* editor = OpenEditor(0, 0);
    QVERIFY(editor);
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!Grid()->editor());
    QCOMPARE(Grid()->cellText(0, 0), typed);
    // The column widens no further than the grid shows; the text is elided
    // there, and the tip holds it whole above the value stored.
    QVERIFY(Grid()->columnWidth(0) <= Grid()->viewport()->width());
    QVERIFY(Grid()->fontMetrics().horizontalAdvance(typed) > Grid()->columnWidth(0));
    QCOMPARE(Grid()->textElideMode(), Qt::ElideRight);
    // The tip is the typed text, then a newline, then the exact text of the value stored.
    QCOMPARE(Grid()->cellToolTip(0, 0), typed + QStringLiteral("\n1.2345678e+37"));
    // Only the edited column widens; the others keep their narrower width.
    QVERIFY(Grid()->columnWidth(1) < Grid()->columnWidth(0));
    Filter().hide();
}

// Each preset, given to the batch tool's --filter as its help says (blur as
// fractions, the rest as exact decimals), gives the bytes of the preset
// itself. The values the grid shows give them too where they are exact, and
// other bytes where the grid rounds (0.02 is not 1/49).
void FilterDialogTest::presetsGoToTheBatchToolExactly_data()
{
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QStringList>("exact");
    QTest::addColumn<bool>("shownIsExact");
    // Each size adds two rows: the identity has only a centre 1, and blur writes n*n fractions
    // such as "1/25"; only the size-5 blur shows exact values.
    for (int sizeIndex = 0; sizeIndex < 3; ++sizeIndex) {
        const int n = 2 * sizeIndex + 3;
        QTest::addRow("identity %d", n) << sizeIndex << 0 << Diamond(n, "1", {}) << true;
        // 0.04 is 1/25; 0.11 and 0.02 are not 1/9 and 1/49.
        QTest::addRow("blur %d", n) << sizeIndex << 1 << QStringList(n * n, QStringLiteral("1/%1").arg(n * n))
                                    << (n == 5);
    }
    // The size-7 sharpen shows -0.375 as -0.38 and -0.125 as -0.12, so its shown texts give other
    // bytes; the other sharpen values show exactly.
    QTest::newRow("sharpen 3") << 0 << 2 << Diamond(3, "5", {"-1"}) << true;
    QTest::newRow("sharpen 5") << 1 << 2 << Diamond(5, "5", {"-0.5", "-0.25"}) << true;
    QTest::newRow("sharpen 7") << 2 << 2 << Diamond(7, "6", {"-0.375", "-0.25", "-0.125"}) << false;
}

void FilterDialogTest::presetsGoToTheBatchToolExactly()
{
    QFETCH(int, sizeIndex);
    QFETCH(int, typeIndex);
    QFETCH(QStringList, exact);
    QFETCH(bool, shownIsExact);
    ScriptedPlatform platform;
    EditorFixture fixture;
    ChoosePreset(sizeIndex, typeIndex);
    const int n = Filter().kernel().Size;
    // The source is a seeded random 16 x 12 image, so each data row filters the same picture.
    const ImageDocument source = testimg::RandomDocument(16, 12, 21);
    ImageDocument expected = testimg::Copy(source);
    // The expected result comes from ApplyFilter with the dialog's own kernel, and both batch runs
    // are compared with it.
    ApplyFilter(expected, Filter().kernel());
    QVERIFY(testimg::SameImage(BatchFiltered(source, n, exact), expected));
    // The rows are flattened into one list of cells, row by row, in the order BatchFiltered
    // expects.
    const QStringList shown = GridTexts().join(' ').split(' ');
    QCOMPARE(testimg::SameImage(BatchFiltered(source, n, shown), expected), shownIsExact);
}

void FilterDialogTest::blurCommandAveragesAndMarksTheImage()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(7, 5, 3));
    ImageDocument expected = testimg::Copy(Editor().document());
    // BlurImage on a copy is the reference for what the blur command must produce.
    BlurImage(expected);
    Action("blurAction")->trigger();
    QVERIFY(testimg::Bytes(Editor().document()) == testimg::Bytes(expected));
    QVERIFY(Editor().isModified());
    // The view shows the presented form of the new image, not only the changed document.
    QCOMPARE(View()->picture(), presentImage(expected));

    // Too narrow to change: shown and marked all the same.
    Editor().setDocument(testimg::RandomDocument(1, 5, 4));
    const std::vector<uint8_t> before = testimg::Bytes(Editor().document());
    Action("blurAction")->trigger();
    QVERIFY(testimg::Bytes(Editor().document()) == before);
    QVERIFY(Editor().isModified());
    // The view still shows the whole 1 x 5 image.
    QCOMPARE(View()->picture().size(), QSize(1, 5));
    QVERIFY(platform.messages.empty());
}

void FilterDialogTest::cancelKeepsTheChangesAndLeavesTheImage()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(9, 8, 5));
    ImageDocument expected = testimg::Copy(Editor().document());
    const std::vector<uint8_t> before = testimg::Bytes(Editor().document());
    // The callback runs while the dialog is shown modally: it chooses sharpen, edits cell (0, 0)
    // to "0,75", then cancels.
    platform.dialogs.push_back([](ModalDialog&) {
        Select(PresetGroup(), 2);
        emit Grid()->cellTextEdited(0, 0, QStringLiteral("0,75"));
        Button("cancelButton")->click();
        return ModalResult::None;
    });
    Action("customFilterAction")->trigger();
    QCOMPARE(platform.shownDialogs.size(), size_t(1));
    QCOMPARE(platform.shownDialogs[0], static_cast<ModalDialog*>(&Filter()));
    // Cancel leaves both the image and its modified flag as they were.
    QVERIFY(testimg::Bytes(Editor().document()) == before);
    QVERIFY(!Editor().isModified());

    // The next showing starts from the changed kernel; OK applies it.
    QStringList shown;
    // On the next showing, the texts are captured before OK is pressed, to show that the cancelled
    // changes were kept.
    platform.dialogs.push_back([&shown](ModalDialog&) {
        shown = GridTexts();
        Button("okButton")->click();
        return ModalResult::None;
    });
    Action("customFilterAction")->trigger();
    // prepareToShow wrote 0.75 with a point, from the value stored by the edit.
    QCOMPARE(shown, QStringList({"0.75 -1.00 0.00", "-1.00 5.00 -1.00", "0.00 -1.00 0.00"}));
    // The expected image uses the kernel after OK, which holds the cancelled session's changes.
    ApplyFilter(expected, Filter().kernel());
    QVERIFY(testimg::Bytes(Editor().document()) == testimg::Bytes(expected));
    QVERIFY(testimg::Bytes(Editor().document()) != before);
    QVERIFY(Editor().isModified());
    QCOMPARE(View()->picture(), presentImage(expected));
    QVERIFY(platform.unexpected.isEmpty());
}

void FilterDialogTest::okAppliesTheLastAcceptedValues()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().setDocument(testimg::RandomDocument(6, 6, 6));
    ImageDocument expected = testimg::Copy(Editor().document());
    platform.dialogs.push_back([](ModalDialog&) {
        // The window is shown and made active so that F2 and typed keys reach the grid inside the
        // scripted modal run.
        if (!ShowDialog())
            return ModalResult::Cancel;
        // "0.5" is accepted; the trailing letter is not, and OK shows no
        // message about it.
        QLineEdit* editor = OpenEditor(1, 1);
        if (!editor)
            return ModalResult::Cancel;
        // "0.5" is stored as it is typed; the "x" that follows is refused, so 0.5 remains.
        QTest::keyClicks(editor, QStringLiteral("0.5x"));
        Button("okButton")->click();
        return ModalResult::None;
    });
    Action("customFilterAction")->trigger();
    QVERIFY(platform.messages.empty());
    QCOMPARE(Coefficient(1, 1), 0.5f);
    // The same (1, 1) coefficient set to 0.5 on a default kernel rebuilds the kernel that OK
    // applied.
    FilterKernel half;
    half.At(1, 1) = 0.5f;
    ApplyFilter(expected, half);
    QVERIFY(testimg::Bytes(Editor().document()) == testimg::Bytes(expected));
    QVERIFY(Editor().isModified());
}

// QTEST_MAIN supplies main, which creates the application and runs every slot of FilterDialogTest.
QTEST_MAIN(FilterDialogTest)
#include "tst_filterdialog.moc"
