/*
 * Tests the custom filter dialog through a ScriptedPlatform, which records each message box in
 * Messages and, through its Forms queue, supplies what each shown form does. Every test builds the
 * platform and a FormsFixture, then drives the dialog with clicks and keys and checks two things:
 * the grid's cell texts and the 49-element Kernel, which is stored row by row with a stride of 7
 * whatever the block size. FormShow writes the Kernel into the grid as text, so tests call it
 * before reading texts. The last tests trigger main form actions and compare the document bytes
 * with a copy run through BlurImage or ApplyFilter.
 */
#include "ops/Filter.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/Filter.h"
#include "ui/Forms.h"
#include "ui/Main.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cmath>

namespace {

// The texts of the grid, row by row, each row's cells joined by spaces.
QStringList GridTexts()
{
    // Cells takes the column first. The cells of a row are joined by one space, so three empty
    // cells give two spaces, and the identity's middle row gives "0.00 1.00 0.00".
    QStringList rows;
    for (int r = 0; r < FilterDlg->Coef->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < FilterDlg->Coef->columnCount(); ++c)
            cells << FilterDlg->Coef->Cells(c, r);
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

// n rows of n copies of text.
QStringList Uniform(int n, const QString& text)
{
    // One row is built once and then repeated, so Uniform(3, "0.11") gives three rows of "0.11
    // 0.11 0.11".
    QStringList cells;
    for (int c = 0; c < n; ++c)
        cells << text;
    QStringList rows;
    for (int r = 0; r < n; ++r)
        rows << cells.join(QLatin1Char(' '));
    return rows;
}

// Returns a reference, so tests can write coefficients straight into the Kernel without going
// through the grid. The index is row * 7 + col for every block size, so (1, 1) is element 8, the
// identity's 1 checked in the first test. The argument order is row, column, the reverse of Cells
// and OpenEditor.
float& Coefficient(int row, int col)
{
    return FilterDlg->Kernel[static_cast<size_t>(row * 7 + col)];
}

// Selects an entry as a click does; a click on the entry already selected
// changes nothing, so another one is selected first.
void Select(TRadioGroup* group, int index)
{
    // When the entry is already selected, index 0 switches to entry 1 and any other index switches
    // to entry 0. That entry's own effect therefore also runs, just before the wanted click.
    if (group->ItemIndex() == index)
        group->Item(index == 0 ? 1 : 0)->click();
    group->Item(index)->click();
}

bool ShowDialog()
{
    // FormShow fills the grid texts before the window appears. Tests that send keys check the
    // returned activation, because keys sent to an inactive window may not arrive.
    FilterDlg->FormShow();
    FilterDlg->show();
    return QTest::qWaitForWindowActive(FilterDlg);
}

// Opens the editor of a cell as F2 does, with its text selected.
QLineEdit* OpenEditor(int col, int row)
{
    TStringGrid* grid = FilterDlg->Coef;
    // Focus and the current cell are set first so that F2 opens the editor on that cell. Editor()
    // is null when no editor opened, and callers check for that. Selecting all makes typed text
    // replace the cell's text.
    grid->setFocus();
    grid->SetCurrentCell(col, row);
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = grid->Editor();
    if (editor)
        editor->selectAll();
    return editor;
}

}  // namespace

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
    void blurCommandAveragesAndMarksTheImage();
    void cancelKeepsTheChangesAndLeavesTheImage();
    void okAppliesTheLastAcceptedValues();
};

void FilterDialogTest::firstShowingShowsTheIdentity()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    QCOMPARE(FilterDlg->windowTitle(), QStringLiteral("Пользовательский фильтр"));
    QCOMPARE(FilterDlg->size(), QSize(FilterDlg->Scaled(384), FilterDlg->Scaled(262)));
    QCOMPARE(FilterDlg->KernelSize, 3);
    QCOMPARE(FilterDlg->FilterSize->ItemIndex(), 0);
    QCOMPARE(FilterDlg->FilterType->ItemIndex(), 0);
    QCOMPARE(FilterDlg->Coef->Col(), 1);
    QCOMPARE(FilterDlg->Coef->Row(), 1);
    // No text before the first showing.
    QCOMPARE(GridTexts(), QStringList({"  ", "  ", "  "}));
    // Only element 8, row 1 column 1 at stride 7, holds 1.
    for (int i = 0; i < 49; ++i)
        QCOMPARE(FilterDlg->Kernel[static_cast<size_t>(i)], i == 8 ? 1.0f : 0.0f);
    FilterDlg->FormShow();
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
    FormsFixture forms;
    FilterDlg->FormShow();
    Select(FilterDlg->FilterSize, sizeIndex);
    Select(FilterDlg->FilterType, typeIndex);
    // Size indices 0, 1 and 2 give blocks of 3, 5 and 7.
    const int n = 2 * sizeIndex + 3;
    QCOMPARE(FilterDlg->KernelSize, n);
    QCOMPARE(GridTexts(), texts);
    // Blur fills the block with 1/(n*n). For n = 5 that is 0.04, and the bottom left element (n -
    // 1, 0) is checked exactly.
    if (typeIndex == 1)
        QCOMPARE(Coefficient(n - 1, 0), static_cast<float>(1.0 / (n * n)));
    if (typeIndex == 2) {
        // The sharpening kernels sum to exactly 1 in the order of the grid,
        // so normalising changes nothing.
        float sum = 0.0f;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                sum += Coefficient(r, c);
        QCOMPARE(sum, 1.0f);
        // All 49 elements are compared, so normalising must leave even the elements outside the
        // block untouched.
        const auto before = FilterDlg->Kernel;
        FilterDlg->Normalize->click();
        QVERIFY(FilterDlg->Kernel == before);
    }
}

void FilterDialogTest::growingKeepsTheTopLeftBlockAndZeroesWhatComesIn()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    FilterDlg->FormShow();
    // Blur at 3 x 3 followed by growing to 5 x 5 leaves 0.11 only in the top left 3 x 3 block. The
    // current cell moves to (2, 2), the 5 x 5 centre.
    Select(FilterDlg->FilterType, 1);
    Select(FilterDlg->FilterSize, 1);
    QCOMPARE(GridTexts(), QStringList({"0.11 0.11 0.11 0.00 0.00", "0.11 0.11 0.11 0.00 0.00",
                                       "0.11 0.11 0.11 0.00 0.00", "0.00 0.00 0.00 0.00 0.00",
                                       "0.00 0.00 0.00 0.00 0.00"}));
    QCOMPARE(FilterDlg->Coef->Col(), 2);
    QCOMPARE(FilterDlg->Coef->Row(), 2);
    // The preset choice does not follow the size.
    QCOMPARE(FilterDlg->FilterType->ItemIndex(), 1);

    // The identity at 3 x 3 keeps its 1 at (1, 1), not at the new centre.
    Select(FilterDlg->FilterSize, 0);
    Select(FilterDlg->FilterType, 0);
    Select(FilterDlg->FilterSize, 2);
    QCOMPARE(Coefficient(1, 1), 1.0f);
    QCOMPARE(Coefficient(3, 3), 0.0f);
    QCOMPARE(FilterDlg->Coef->Cells(1, 1), QStringLiteral("1.00"));
    QCOMPARE(FilterDlg->Coef->Cells(3, 3), QStringLiteral("0.00"));
}

void FilterDialogTest::shrinkingAndGrowingAgainBringsBackZeroes()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    FilterDlg->FormShow();
    Select(FilterDlg->FilterSize, 2);
    Select(FilterDlg->FilterType, 1);
    // SetCells changes only the text, not the Kernel. The marker shows whether shrinking rewrites
    // texts.
    FilterDlg->Coef->SetCells(0, 0, QStringLiteral("typed"));
    Select(FilterDlg->FilterSize, 0);
    // Shrinking rewrites nothing: the remaining cells keep their texts.
    QCOMPARE(GridTexts(), QStringList({"typed 0.02 0.02", "0.02 0.02 0.02", "0.02 0.02 0.02"}));
    QCOMPARE(FilterDlg->Coef->Col(), 1);
    // Elements outside the block keep their values meanwhile.
    QCOMPARE(Coefficient(6, 6), 1.0f / 49.0f);
    // Growing again zeroes rows and columns 3 to 6 and rewrites every text from the Kernel. So
    // "typed" goes back to 0.02, because element (0, 0) still holds 1/49.
    Select(FilterDlg->FilterSize, 2);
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
    FormsFixture forms;
    FilterDlg->FormShow();
    // Nine ones sum to 9, so each becomes 1/9 and is shown as 0.11.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Coefficient(r, c) = 1.0f;
    Coefficient(5, 5) = 7.0f;   // outside the block: neither summed nor divided
    FilterDlg->Normalize->click();
    QCOMPARE(GridTexts(), Uniform(3, "0.11"));
    QCOMPARE(Coefficient(2, 2), 1.0f / 9.0f);
    QCOMPARE(Coefficient(5, 5), 7.0f);
    QVERIFY(platform.Messages.empty());
}

void FilterDialogTest::normaliseLeavesAKernelItCannotNormalise()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    FilterDlg->FormShow();
    // Each case sets only the first three elements of row 0.
    struct Case {
        const char* Name;
        float A, B, C;   // the first three coefficients; the rest are 0
    };
    // A zero sum; a sum beyond the float range; a sum so small that a
    // quotient would leave the float range.
    for (const Case k : {Case{"zero", 2.0f, -2.0f, 0.0f}, Case{"infinite", 3e38f, 3e38f, 0.0f},
                         Case{"tiny", 1e30f, -1e30f, 1e-10f}}) {
        // The whole Kernel is cleared so that no case inherits the elements of the one before.
        FilterDlg->Kernel.fill(0.0f);
        Coefficient(0, 0) = k.A;
        Coefficient(0, 1) = k.B;
        Coefficient(0, 2) = k.C;
        // The text stays "typed" only if normalising does not rewrite the grid.
        FilterDlg->Coef->SetCells(0, 0, QStringLiteral("typed"));
        const auto before = FilterDlg->Kernel;
        FilterDlg->Normalize->click();
        QVERIFY2(FilterDlg->Kernel == before, k.Name);
        QCOMPARE(FilterDlg->Coef->Cells(0, 0), QStringLiteral("typed"));
    }
    QVERIFY(platform.Messages.empty());
}

void FilterDialogTest::typedTextIsStoredAsItIsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("stored");
    // keyClicks types one character at a time, so each row stores the value of the last typed
    // prefix that was accepted. For "1.5.2" that is "1.5". For "1e39" it is "1e3", which is 1000.
    // For "abc" and "-" no prefix is accepted, and the 3 set beforehand remains.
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
    FormsFixture forms;
    QVERIFY(ShowDialog());
    // Row 2, column 0 is the same element as the cell at column 0, row 2 opened next.
    Coefficient(2, 0) = 3.0f;
    QLineEdit* editor = OpenEditor(0, 2);
    QVERIFY(editor);
    QTest::keyClicks(editor, text);
    QCOMPARE(Coefficient(2, 0), stored);
    // The cell keeps the typed text.
    QCOMPARE(FilterDlg->Coef->Cells(0, 2), text);
    QVERIFY(platform.Messages.empty());
    FilterDlg->hide();
}

void FilterDialogTest::enterOnARejectedTextShowsTheMessageAndTheStoredValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The stored value of cell (1, 0) starts at 0 under the identity. The "1e39" row shows 1000.00
    // because its prefix "1e3" was accepted while typing.
    QTest::newRow("letters") << "abc" << "0.00";
    QTest::newRow("empty") << "" << "0.00";
    QTest::newRow("beyond float") << "1e39" << "1000.00";
}

void FilterDialogTest::enterOnARejectedTextShowsTheMessageAndTheStoredValue()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    ScriptedPlatform platform;
    FormsFixture forms;
    QVERIFY(ShowDialog());
    QLineEdit* editor = OpenEditor(1, 0);
    QVERIFY(editor);
    // Delete removes the selected text, so the editor starts empty, and the "empty" row presses
    // Return on nothing.
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(platform.Messages.size(), size_t(1));
    QCOMPARE(platform.Messages[0].Text, QStringLiteral("Значение коэффициента должно быть целым числом"));
    QCOMPARE(platform.Messages[0].Caption, QStringLiteral("Ошибка"));
    QCOMPARE(platform.Messages[0].Flags, 0x10);
    // QTRY_VERIFY retries until the editor is gone, since its closing can wait for queued events.
    QTRY_VERIFY(!FilterDlg->Coef->Editor());
    QCOMPARE(FilterDlg->Coef->Cells(1, 0), shown);
    // Only the edited cell is rewritten; the centre keeps its 1.00.
    QCOMPARE(FilterDlg->Coef->Cells(1, 1), QStringLiteral("1.00"));
    // Enter in the grid does not close the dialog.
    QVERIFY(FilterDlg->isVisible());
    FilterDlg->hide();
}

void FilterDialogTest::enterOnANumberKeepsTheTypedText()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    QVERIFY(ShowDialog());
    QLineEdit* editor = OpenEditor(2, 1);
    QVERIFY(editor);
    // The comma is accepted as the decimal separator, so 0.25 is stored at row 1, column 2. The
    // cell keeps "0,25" until a later FormShow rewrites it as "0.25".
    QTest::keyClicks(editor, QStringLiteral("0,25"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!FilterDlg->Coef->Editor());
    QVERIFY(platform.Messages.empty());
    QCOMPARE(FilterDlg->Coef->Cells(2, 1), QStringLiteral("0,25"));
    QCOMPARE(Coefficient(1, 2), 0.25f);
    // Enter on the grid opens the editor again; the next rewrite shows the
    // stored value.
    QTest::keyClick(FilterDlg->Coef, Qt::Key_Return);
    QVERIFY(FilterDlg->Coef->Editor());
    QTest::keyClick(FilterDlg->Coef->Editor(), Qt::Key_Escape);
    QTRY_VERIFY(!FilterDlg->Coef->Editor());
    // Esc ends the editing, not the dialog.
    QVERIFY(FilterDlg->isVisible());
    FilterDlg->FormShow();
    QCOMPARE(FilterDlg->Coef->Cells(2, 1), QStringLiteral("0.25"));
    FilterDlg->hide();
}

// A real message box takes the focus, which commits and closes the cell
// editor and deletes it before the box returns to the key handler.
void FilterDialogTest::messageTakingTheFocusFromTheEditorDoesNotCrash()
{
    struct FocusTakingPlatform : ScriptedPlatform {
        // Moving focus to OK ends the editing. Flushing deferred deletes then really destroys the
        // editor before the message box returns, so a key handler that touched the editor after
        // the box would use a deleted object.
        int MessageBox(const QString& text, const QString& caption, int flags) override
        {
            FilterDlg->OKBtn->setFocus();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return ScriptedPlatform::MessageBox(text, caption, flags);
        }
    } platform;
    FormsFixture forms;
    QVERIFY(ShowDialog());
    QLineEdit* editor = OpenEditor(0, 0);
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(platform.Messages.size(), size_t(1));
    QVERIFY(!FilterDlg->Coef->Editor());
    // "abc" was never accepted, so the cell shows the stored 0.
    QCOMPARE(FilterDlg->Coef->Cells(0, 0), QStringLiteral("0.00"));
    FilterDlg->hide();
}

void FilterDialogTest::coefficientTextsFitTheCell()
{
    struct Case {
        float Value;
        const char* Text;
    };
    // Texts use two decimals while they fit in 11 characters; longer ones switch to exponent form
    // with four decimals. 99999992.00 and -9999999.00 fit, while 1e8 and -1e7 would need 12
    // characters. The exact halves 0.125 and 0.375 round to the even digit, and -0.0 keeps its
    // sign.
    for (const Case c : {Case{0.5f, "0.50"}, Case{-0.0f, "-0.00"}, Case{1.0f / 9.0f, "0.11"}, Case{0.125f, "0.12"},
                         Case{0.375f, "0.38"}, Case{99999992.0f, "99999992.00"}, Case{-9999999.0f, "-9999999.00"},
                         Case{1e8f, "1.0000e+08"}, Case{-1e7f, "-1.0000e+07"}, Case{-3.4028235e38f, "-3.4028e+38"}})
        QCOMPARE(CoefficientText(c.Value), QString::fromLatin1(c.Text));
    float value = 0;
    // An exponent text shown in the grid reads back as the same value.
    QVERIFY(ReadCoefficient(QStringLiteral("1.0000e+08"), value));
    QCOMPARE(value, 1e8f);
}

void FilterDialogTest::blurCommandAveragesAndMarksTheImage()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    MainForm->Doc = testimg::RandomDocument(7, 5, 3);
    // The expected result is computed on a copy, then compared both byte for byte and as the
    // presented picture.
    ImageDocument expected = testimg::Copy(MainForm->Doc);
    BlurImage(expected);
    MainForm->N18->trigger();
    QVERIFY(testimg::Bytes(MainForm->Doc) == testimg::Bytes(expected));
    QVERIFY(MainForm->Doc.Modified);
    QCOMPARE(MainForm->Image->Picture(), PresentImage(expected));

    // Too narrow to change: shown and marked all the same.
    MainForm->Doc = testimg::RandomDocument(1, 5, 4);
    const std::vector<uint8_t> before = testimg::Bytes(MainForm->Doc);
    MainForm->N18->trigger();
    QVERIFY(testimg::Bytes(MainForm->Doc) == before);
    QVERIFY(MainForm->Doc.Modified);
    QCOMPARE(MainForm->Image->Picture().size(), QSize(1, 5));
    QVERIFY(platform.Messages.empty());
}

void FilterDialogTest::cancelKeepsTheChangesAndLeavesTheImage()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    MainForm->Doc = testimg::RandomDocument(9, 8, 5);
    ImageDocument expected = testimg::Copy(MainForm->Doc);
    const std::vector<uint8_t> before = testimg::Bytes(MainForm->Doc);
    // The callback plays the user while the dialog is shown: it picks sharpen, edits cell (0, 0)
    // and cancels.
    platform.Forms.push_back([](TForm&) {
        Select(FilterDlg->FilterType, 2);
        FilterDlg->CoefSetEditText(FilterDlg->Coef, 0, 0, QStringLiteral("0,75"));
        FilterDlg->CancelBtn->click();
        return mrNone;
    });
    MainForm->N19->trigger();
    QCOMPARE(platform.ShownForms.size(), size_t(1));
    QCOMPARE(platform.ShownForms[0], static_cast<TForm*>(FilterDlg));
    QVERIFY(testimg::Bytes(MainForm->Doc) == before);
    // Cancel leaves the document's bytes and Modified flag as they were.
    QVERIFY(!MainForm->Doc.Modified);

    // The next showing starts from the changed kernel; OK applies it.
    QStringList shown;
    platform.Forms.push_back([&shown](TForm&) {
        shown = GridTexts();
        FilterDlg->OKBtn->click();
        return mrNone;
    });
    MainForm->N19->trigger();
    // The second showing starts from the cancelled edits: 0.75 at (0, 0), with the rest of the
    // sharpen kernel.
    QCOMPARE(shown, QStringList({"0.75 -1.00 0.00", "-1.00 5.00 -1.00", "0.00 -1.00 0.00"}));
    // The expected image uses the kernel as it stands after OK.
    ApplyFilter(expected, FilterDlg->CurrentKernel());
    QVERIFY(testimg::Bytes(MainForm->Doc) == testimg::Bytes(expected));
    QVERIFY(testimg::Bytes(MainForm->Doc) != before);
    QVERIFY(MainForm->Doc.Modified);
    QCOMPARE(MainForm->Image->Picture(), PresentImage(expected));
    QVERIFY(platform.Unexpected.isEmpty());
}

void FilterDialogTest::okAppliesTheLastAcceptedValues()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    MainForm->Doc = testimg::RandomDocument(6, 6, 6);
    ImageDocument expected = testimg::Copy(MainForm->Doc);
    platform.Forms.push_back([](TForm&) {
        // The callback gives up with mrCancel when the dialog cannot be activated or no editor
        // opens; the checks that follow then fail.
        if (!ShowDialog())
            return mrCancel;
        // "0.5" is accepted; the trailing letter is not, and OK shows no
        // message about it.
        QLineEdit* editor = OpenEditor(1, 1);
        if (!editor)
            return mrCancel;
        // "0.5" is stored while typing, and the trailing x is rejected without changing it.
        QTest::keyClicks(editor, QStringLiteral("0.5x"));
        FilterDlg->OKBtn->click();
        return mrNone;
    });
    MainForm->N19->trigger();
    QVERIFY(platform.Messages.empty());
    QCOMPARE(Coefficient(1, 1), 0.5f);
    // The expected kernel holds only 0.5 at (1, 1), which replaces the identity's 1; all its other
    // elements are 0.
    FilterKernel half;
    half.At(1, 1) = 0.5f;
    ApplyFilter(expected, half);
    QVERIFY(testimg::Bytes(MainForm->Doc) == testimg::Bytes(expected));
    QVERIFY(MainForm->Doc.Modified);
}

QTEST_MAIN(FilterDialogTest)
#include "tst_filter.moc"
