// The invert, fill, scale and mirror commands of the main window, driven through
// their menu items with the colour dialog scripted.
#include "core/Bmp.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"
#include "ui/ScaleDialog.h"

#include <QAction>
#include <QLineEdit>
#include <QLabel>
#include <QTemporaryDir>
#include <QPushButton>
#include <QtTest>

namespace {

// Puts the "F" fixture in the window as a loaded file would be.
void LoadLetterF(QTemporaryDir& dir)
{
    // The fixture is saved as a real BMP file and then loaded through the editor, so the window
    // starts from a loaded, unmodified document rather than one set directly.
    const QString path = dir.filePath(QStringLiteral("f.bmp"));
    ImageDocument f = testimg::LetterF();
    QCOMPARE(SaveDocument(f, path.toStdString()), BmpError::None);
    Editor().loadFile(path.toStdString());
    // Loading must leave the document unmodified, or the isModified checks in the tests that
    // follow would prove nothing.
    QVERIFY(!Editor().isModified());
}

// The picture on screen, top row first: 'R' red, '.' blue, 'C' cyan, 'Y'
// yellow, '?' anything else.
QStringList Shown()
{
    const QImage& picture = View()->picture();
    QStringList rows;
    for (int y = 0; y < picture.height(); ++y) {
        QString row;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // Any colour outside the four named ones shows as '?', so an unexpected pixel makes
            // the row comparison fail instead of passing unnoticed.
            row += p == qRgb(255, 0, 0)     ? QLatin1Char('R')
                   : p == qRgb(0, 0, 255)   ? QLatin1Char('.')
                   : p == qRgb(0, 255, 255) ? QLatin1Char('C')
                   : p == qRgb(255, 255, 0) ? QLatin1Char('Y')
                                            : QLatin1Char('?');
        }
        rows << row;
    }
    return rows;
}

}  // namespace

class ImageCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void commandsPresentTheResultAndMarkModified_data();
    void commandsPresentTheResultAndMarkModified();
    void commandsMarkModifiedWhenNothingVisiblyChanges_data();
    void commandsMarkModifiedWhenNothingVisiblyChanges();
    void invertRunsFromItsShortcut();
    void fillPaintsTheChosenColourAndKeepsBackColor();
    void cancelledFillChangesNothing();
    void fillProposesTheLastNewBackgroundNotTheLastFill();
    void scaleOpensWithTheCurrentSizeAndResizes();
    void cancelledScaleChangesNothing();
    void scaleToTheSameSizeCopiesAndMarksModified();
};

void ImageCommandsTest::commandsPresentTheResultAndMarkModified_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("shown");
    // The rows imply that the fixture reads, top row first, "RRRRR.", "R.....", "RRRR..",
    // "R.....", "R.....". Mirrored left to right, each row is reversed, so the first row "RRRRR."
    // becomes ".RRRRR".
    QTest::newRow("N12 left to right") << "N12"
                                       << QStringList{".RRRRR", ".....R", "..RRRR", ".....R", ".....R"};
    QTest::newRow("N13 top to bottom") << "N13"
                                       << QStringList{"R.....", "R.....", "RRRR..", "R.....", "RRRRR."};
    // Red 255, 0, 0 turns cyan and blue turns yellow.
    QTest::newRow("N9 invert") << "N9" << QStringList{"CCCCCY", "CYYYYY", "CCCCYY", "CYYYYY", "CYYYYY"};
}

void ImageCommandsTest::commandsPresentTheResultAndMarkModified()
{
    QFETCH(QString, item);
    QFETCH(QStringList, shown);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    LoadLetterF(dir);
    const QString status = Child<QLabel>(&Editor(), "statusLabel")->text();
    const QString caption = Editor().windowTitle();

    // "N9" picks invert and "N12" the left-to-right mirror; any other name falls through to the
    // top-to-bottom mirror.
    QAction* action = item == "N9" ? Action("invertAction") : item == "N12" ? Action("mirrorLeftRightAction") : Action("mirrorTopBottomAction");
    action->trigger();

    QCOMPARE(Shown(), shown);
    QVERIFY(Editor().isModified());
    // The status line and the caption are compared with their values before the command: the
    // picture changed but its size did not, so neither text may change.
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), status);
    QCOMPARE(Editor().windowTitle(), caption);
    // The view keeps the fixture's 6 x 5 size, so no command here resizes the picture.
    QCOMPARE(View()->size(), QSize(6, 5));
    QVERIFY(platform.messages.empty());
    // None of these commands may open the colour dialog.
    QVERIFY(platform.initialColors.empty());
    QVERIFY(platform.unexpected.isEmpty());
}

void ImageCommandsTest::commandsMarkModifiedWhenNothingVisiblyChanges_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("left to right") << 12;
    QTest::newRow("top to bottom") << 13;
    QTest::newRow("fill with the same colour") << 10;
}

void ImageCommandsTest::commandsMarkModifiedWhenNothingVisiblyChanges()
{
    QFETCH(int, command);
    ScriptedPlatform platform;
    // This is the colour dialog's scripted answer, white like the start-up picture, so the fill
    // row rewrites every pixel with the value it already has.
    platform.colors.push_back(RgbColor(0xFFFFFF));
    EditorFixture fixture;
    const std::vector<uint8_t> before = testimg::Bytes(Editor().document());   // the white start-up image
    (command == 12 ? Action("mirrorLeftRightAction") : command == 13 ? Action("mirrorTopBottomAction") : Action("fillAction"))->trigger();
    // Mirroring an all-white picture gives the same bytes, so only the modified flag can show that
    // the command ran.
    QVERIFY(testimg::Bytes(Editor().document()) == before);
    QVERIFY(Editor().isModified());
    QVERIFY(platform.unexpected.isEmpty());
}

void ImageCommandsTest::invertRunsFromItsShortcut()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().show();
    QVERIFY(QTest::qWaitForWindowActive((&Editor())));
    QTest::keyClick((&Editor()), Qt::Key_I, Qt::ControlModifier);
    // White inverted gives black, in both the shown picture and the first stored byte.
    QCOMPARE(View()->picture().pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(Editor().document().Bits[0], uint8_t(0));
    QVERIFY(Editor().isModified());
    QTest::keyClick((&Editor()), Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(View()->picture().pixel(255, 255), qRgb(255, 255, 255));
    QVERIFY(Editor().isModified());
}

void ImageCommandsTest::fillPaintsTheChosenColourAndKeepsBackColor()
{
    ScriptedPlatform platform;
    // RgbColor keeps red in the low byte: 200 | 100 << 8 | 50 << 16 is 0x3264C8.
    platform.colors.push_back(RgbColor(200 | 100 << 8 | 50 << 16));   // red 200, green 100, blue 50
    EditorFixture fixture;
    QTemporaryDir dir;
    LoadLetterF(dir);
    Action("fillAction")->trigger();
    // The dialog opens once and proposes the session background, white, not the picture's colours.
    QCOMPARE(platform.initialColors, std::vector<RgbColor>{0xFFFFFF});
    const ImageDocument& doc = Editor().document();
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            // Each stored pixel is three bytes in blue, green, red order, so p[0] must be 50
            // (blue) and p[2] must be 200 (red).
            const uint8_t* p = doc.Bits.get() + y * doc.Stride() + 3 * x;
            QCOMPARE(p[0], uint8_t(50));
            QCOMPARE(p[1], uint8_t(100));
            QCOMPARE(p[2], uint8_t(200));
        }
    // The 6 pixels of a row take 6 * 3 = 18 bytes, so byte 18 is the first padding byte of the
    // first stored row, and the fill must not touch it.
    QCOMPARE(doc.Bits[18], uint8_t(0xEE));   // the fixture's padding stays
    QCOMPARE(View()->picture().pixel(0, 0), qRgb(200, 100, 50));
    QCOMPARE(View()->picture().pixel(5, 4), qRgb(200, 100, 50));
    QVERIFY(Editor().isModified());
    // Filling the picture does not change the background remembered for new images.
    QCOMPARE(Editor().session().Background(), RgbColor(0xFFFFFF));
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 6, Высота: 5"));
}

void ImageCommandsTest::cancelledFillChangesNothing()
{
    ScriptedPlatform platform;
    // A null answer stands for the user closing the colour dialog without choosing.
    platform.colors.push_back(std::nullopt);
    EditorFixture fixture;
    QTemporaryDir dir;
    LoadLetterF(dir);
    const std::vector<uint8_t> before = testimg::Bytes(Editor().document());
    const QImage shown = View()->picture();
    Action("fillAction")->trigger();
    // The dialog was still shown once, but the cancel must leave bytes, view and modified flag
    // unchanged.
    QCOMPARE(platform.initialColors.size(), size_t(1));
    QVERIFY(testimg::Bytes(Editor().document()) == before);
    QCOMPARE(View()->picture(), shown);
    QVERIFY(!Editor().isModified());
    QCOMPARE(Editor().session().Background(), RgbColor(0xFFFFFF));
    QVERIFY(platform.unexpected.isEmpty());
}

void ImageCommandsTest::fillProposesTheLastNewBackgroundNotTheLastFill()
{
    ScriptedPlatform platform;
    // Because red sits in the low byte, 0xFF0000 is blue and 0x00FF00 is green.
    platform.colors = {RgbColor(0xFF0000), RgbColor(0x00FF00)};   // blue, then green
    EditorFixture fixture;
    // A new image with a red background, as the New command makes it.
    SetBackColor(0x0000FF);
    ShowBlankImage(4, 3, 0x0000FF);
    Action("fillAction")->trigger();
    QCOMPARE(View()->picture().pixel(0, 0), qRgb(0, 0, 255));
    Action("fillAction")->trigger();
    QCOMPARE(View()->picture().pixel(3, 2), qRgb(0, 255, 0));
    // Both fills propose red, the background, even though the first fill painted the picture blue.
    QCOMPARE(platform.initialColors, (std::vector<RgbColor>{0x0000FF, 0x0000FF}));
    QCOMPARE(Editor().session().Background(), RgbColor(0x0000FF));
}

void ImageCommandsTest::scaleOpensWithTheCurrentSizeAndResizes()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    LoadLetterF(dir);
    // Stale text is left in the reused dialog's width field, so the check below proves that
    // opening the dialog replaces it with the current size.
    Child<QLineEdit>(&DialogOf<ScaleDialog>(), "widthEdit")->setText(QStringLiteral("left from last time"));
    QStringList offered;
    // The scripted dialog records what it was offered, types 12 x 10 and presses OK.
    platform.dialogs.push_back([&offered](ModalDialog& form) {
        auto& dialog = static_cast<ScaleDialog&>(form);
        offered << Child<QLineEdit>(&dialog, "widthEdit")->text() << Child<QLineEdit>(&dialog, "heightEdit")->text();
        Child<QLineEdit>(&dialog, "widthEdit")->setText(QStringLiteral("12"));
        Child<QLineEdit>(&dialog, "heightEdit")->setText(QStringLiteral("10"));
        Child<QPushButton>(&dialog, "okButton")->click();
        return ModalResult::None;
    });
    Action("scaleAction")->trigger();
    // The offer is the fixture's 6 x 5, not the text left in the field.
    QCOMPARE(offered, (QStringList{"6", "5"}));
    // Exactly one dialog was shown, and it was the scale dialog.
    QCOMPARE(platform.shownDialogs, std::vector<ModalDialog*>{&DialogOf<ScaleDialog>()});
    QCOMPARE(Editor().document().Width(), 12);
    QCOMPARE(Editor().document().Height(), 10);
    // A 12-pixel row takes 36 bytes, already a multiple of 4, so the row needs no padding.
    QCOMPARE(Editor().document().RowPad, 0);
    QCOMPARE(View()->size(), QSize(12, 10));
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 12, Высота: 10"));
    // Every source pixel doubled: the F keeps its shape at twice the size.
    QCOMPARE(View()->picture().pixel(0, 0), qRgb(255, 0, 0));
    // Each source pixel becomes a 2 x 2 block. The top bar covers x 0 to 9 in rows 0 and 1, so
    // (11, 0) is blue.
    QCOMPARE(View()->picture().pixel(11, 0), qRgb(0, 0, 255));
    QCOMPARE(View()->picture().pixel(9, 1), qRgb(255, 0, 0));    // top bar, doubled
    QCOMPARE(View()->picture().pixel(2, 2), qRgb(0, 0, 255));    // below it, only the stem
    QCOMPARE(View()->picture().pixel(1, 3), qRgb(255, 0, 0));
    // The middle bar, 4 pixels wide, becomes x 0 to 7 in rows 4 and 5, so (7, 5) is red and (8, 5)
    // is blue.
    QCOMPARE(View()->picture().pixel(7, 5), qRgb(255, 0, 0));    // middle bar
    QCOMPARE(View()->picture().pixel(8, 5), qRgb(0, 0, 255));
    QVERIFY(Editor().isModified());
    QVERIFY(platform.messages.empty());
    QVERIFY(platform.unexpected.isEmpty());
}

void ImageCommandsTest::cancelledScaleChangesNothing()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    LoadLetterF(dir);
    const std::vector<uint8_t> before = testimg::Bytes(Editor().document());
    platform.dialogs.push_back([](ModalDialog& form) {
        auto& dialog = static_cast<ScaleDialog&>(form);
        // The width is changed before cancelling, so the test proves that a cancelled dialog
        // applies none of its edits.
        Child<QLineEdit>(&dialog, "widthEdit")->setText(QStringLiteral("100"));
        return ModalResult::Cancel;
    });
    Action("scaleAction")->trigger();
    QVERIFY(testimg::Bytes(Editor().document()) == before);
    // The width is checked apart from the bytes because it comes from the document's header
    // values.
    QCOMPARE(Editor().document().Width(), 6);
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 6, Высота: 5"));
    QVERIFY(!Editor().isModified());
    QVERIFY(platform.unexpected.isEmpty());
}

void ImageCommandsTest::scaleToTheSameSizeCopiesAndMarksModified()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    LoadLetterF(dir);
    const std::vector<uint8_t> before = testimg::Bytes(Editor().document());
    platform.dialogs.push_back([](ModalDialog& form) {
        // OK is pressed without editing the fields, so the picture is scaled to the size it
        // already has.
        Child<QPushButton>(&form, "okButton")->click();   // the offered 6 x 5
        return ModalResult::None;
    });
    Action("scaleAction")->trigger();
    const std::vector<uint8_t> after = testimg::Bytes(Editor().document());
    QCOMPARE(after.size(), before.size());
    for (int32_t y = 0; y < 5; ++y)   // padding is not carried over
        QVERIFY(std::equal(before.begin() + y * 20, before.begin() + y * 20 + 18, after.begin() + y * 20));
    // Scaling to the same size still counts as a change.
    QVERIFY(Editor().isModified());
    QVERIFY(platform.unexpected.isEmpty());
}

QTEST_MAIN(ImageCommandsTest)
#include "tst_imagecommands.moc"
