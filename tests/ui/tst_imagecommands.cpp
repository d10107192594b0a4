// The invert, fill, scale and mirror commands of the main window, driven through
// their menu items with the colour dialog scripted.
#include "core/Bmp.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/Forms.h"
#include "ui/Main.h"
#include "ui/Scale.h"

#include <QAction>
#include <QLineEdit>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Puts the "F" fixture in the window as a loaded file would be.
void LoadLetterF(QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("f.bmp"));
    ImageDocument f = testimg::LetterF();
    QCOMPARE(SaveDocument(f, path.toStdString()), BmpError::None);
    MainForm->LoadFile(path);
    QVERIFY(!MainForm->Doc.Modified);
}

// The picture on screen, top row first: 'R' red, '.' blue, 'C' cyan, 'Y'
// yellow, '?' anything else.
QStringList Shown()
{
    const QImage& picture = MainForm->Image->Picture();
    QStringList rows;
    for (int y = 0; y < picture.height(); ++y) {
        QString row;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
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
    FormsFixture forms;
    QTemporaryDir dir;
    LoadLetterF(dir);
    const QString status = MainForm->StatusPanel->text();
    const QString caption = MainForm->windowTitle();

    QAction* action = item == "N9" ? MainForm->N9 : item == "N12" ? MainForm->N12 : MainForm->N13;
    action->trigger();

    QCOMPARE(Shown(), shown);
    QVERIFY(MainForm->Doc.Modified);
    QCOMPARE(MainForm->StatusPanel->text(), status);
    QCOMPARE(MainForm->windowTitle(), caption);
    QCOMPARE(MainForm->Image->size(), QSize(6, 5));
    QVERIFY(platform.Messages.empty());
    QVERIFY(platform.InitialColors.empty());
    QVERIFY(platform.Unexpected.isEmpty());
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
    platform.Colors.push_back(TColor(0xFFFFFF));
    FormsFixture forms;
    const std::vector<uint8_t> before = testimg::Bytes(MainForm->Doc);   // the white start-up image
    (command == 12 ? MainForm->N12 : command == 13 ? MainForm->N13 : MainForm->N10)->trigger();
    QVERIFY(testimg::Bytes(MainForm->Doc) == before);
    QVERIFY(MainForm->Doc.Modified);
    QVERIFY(platform.Unexpected.isEmpty());
}

void ImageCommandsTest::invertRunsFromItsShortcut()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowActive(MainForm));
    QTest::keyClick(MainForm, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(MainForm->Image->Picture().pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(MainForm->Doc.Bits[0], uint8_t(0));
    QVERIFY(MainForm->Doc.Modified);
    QTest::keyClick(MainForm, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(MainForm->Image->Picture().pixel(255, 255), qRgb(255, 255, 255));
    QVERIFY(MainForm->Doc.Modified);
}

void ImageCommandsTest::fillPaintsTheChosenColourAndKeepsBackColor()
{
    ScriptedPlatform platform;
    platform.Colors.push_back(TColor(200 | 100 << 8 | 50 << 16));   // red 200, green 100, blue 50
    FormsFixture forms;
    QTemporaryDir dir;
    LoadLetterF(dir);
    MainForm->N10->trigger();
    QCOMPARE(platform.InitialColors, std::vector<TColor>{0xFFFFFF});
    const ImageDocument& doc = MainForm->Doc;
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const uint8_t* p = doc.Bits.get() + y * doc.Stride() + 3 * x;
            QCOMPARE(p[0], uint8_t(50));
            QCOMPARE(p[1], uint8_t(100));
            QCOMPARE(p[2], uint8_t(200));
        }
    QCOMPARE(doc.Bits[18], uint8_t(0xEE));   // the fixture's padding stays
    QCOMPARE(MainForm->Image->Picture().pixel(0, 0), qRgb(200, 100, 50));
    QCOMPARE(MainForm->Image->Picture().pixel(5, 4), qRgb(200, 100, 50));
    QVERIFY(doc.Modified);
    QCOMPARE(doc.BackColor, TColor(0xFFFFFF));
    QCOMPARE(MainForm->StatusPanel->text(), QStringLiteral("Ширина: 6, Высота: 5"));
}

void ImageCommandsTest::cancelledFillChangesNothing()
{
    ScriptedPlatform platform;
    platform.Colors.push_back(std::nullopt);
    FormsFixture forms;
    QTemporaryDir dir;
    LoadLetterF(dir);
    const std::vector<uint8_t> before = testimg::Bytes(MainForm->Doc);
    const QImage shown = MainForm->Image->Picture();
    MainForm->N10->trigger();
    QCOMPARE(platform.InitialColors.size(), size_t(1));
    QVERIFY(testimg::Bytes(MainForm->Doc) == before);
    QCOMPARE(MainForm->Image->Picture(), shown);
    QVERIFY(!MainForm->Doc.Modified);
    QCOMPARE(MainForm->Doc.BackColor, TColor(0xFFFFFF));
    QVERIFY(platform.Unexpected.isEmpty());
}

void ImageCommandsTest::fillProposesTheLastNewBackgroundNotTheLastFill()
{
    ScriptedPlatform platform;
    platform.Colors = {TColor(0xFF0000), TColor(0x00FF00)};   // blue, then green
    FormsFixture forms;
    // A new image with a red background, as the New command makes it.
    MainForm->Doc.BackColor = 0x0000FF;
    MainForm->NewImage(4, 3, 0x0000FF);
    MainForm->N10->trigger();
    QCOMPARE(MainForm->Image->Picture().pixel(0, 0), qRgb(0, 0, 255));
    MainForm->N10->trigger();
    QCOMPARE(MainForm->Image->Picture().pixel(3, 2), qRgb(0, 255, 0));
    QCOMPARE(platform.InitialColors, (std::vector<TColor>{0x0000FF, 0x0000FF}));
    QCOMPARE(MainForm->Doc.BackColor, TColor(0x0000FF));
}

void ImageCommandsTest::scaleOpensWithTheCurrentSizeAndResizes()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    QTemporaryDir dir;
    LoadLetterF(dir);
    ScaleDlg->WidthEdit->setText(QStringLiteral("left from last time"));
    QStringList offered;
    platform.Forms.push_back([&offered](TForm& form) {
        auto& dialog = static_cast<TScaleDlg&>(form);
        offered << dialog.WidthEdit->text() << dialog.HeightEdit->text();
        dialog.WidthEdit->setText(QStringLiteral("12"));
        dialog.HeightEdit->setText(QStringLiteral("10"));
        dialog.OKBtnClick(nullptr);
        return mrNone;
    });
    MainForm->N11->trigger();
    QCOMPARE(offered, (QStringList{"6", "5"}));
    QCOMPARE(platform.ShownForms, std::vector<TForm*>{ScaleDlg});
    QCOMPARE(MainForm->Doc.Width(), 12);
    QCOMPARE(MainForm->Doc.Height(), 10);
    QCOMPARE(MainForm->Doc.RowPad, 0);
    QCOMPARE(MainForm->Image->size(), QSize(12, 10));
    QCOMPARE(MainForm->StatusPanel->text(), QStringLiteral("Ширина: 12, Высота: 10"));
    // Every source pixel doubled: the F keeps its shape at twice the size.
    QCOMPARE(MainForm->Image->Picture().pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(MainForm->Image->Picture().pixel(11, 0), qRgb(0, 0, 255));
    QCOMPARE(MainForm->Image->Picture().pixel(9, 1), qRgb(255, 0, 0));    // top bar, doubled
    QCOMPARE(MainForm->Image->Picture().pixel(2, 2), qRgb(0, 0, 255));    // below it, only the stem
    QCOMPARE(MainForm->Image->Picture().pixel(1, 3), qRgb(255, 0, 0));
    QCOMPARE(MainForm->Image->Picture().pixel(7, 5), qRgb(255, 0, 0));    // middle bar
    QCOMPARE(MainForm->Image->Picture().pixel(8, 5), qRgb(0, 0, 255));
    QVERIFY(MainForm->Doc.Modified);
    QVERIFY(platform.Messages.empty());
    QVERIFY(platform.Unexpected.isEmpty());
}

void ImageCommandsTest::cancelledScaleChangesNothing()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    QTemporaryDir dir;
    LoadLetterF(dir);
    const std::vector<uint8_t> before = testimg::Bytes(MainForm->Doc);
    platform.Forms.push_back([](TForm& form) {
        auto& dialog = static_cast<TScaleDlg&>(form);
        dialog.WidthEdit->setText(QStringLiteral("100"));
        return mrCancel;
    });
    MainForm->N11->trigger();
    QVERIFY(testimg::Bytes(MainForm->Doc) == before);
    QCOMPARE(MainForm->Doc.Width(), 6);
    QCOMPARE(MainForm->StatusPanel->text(), QStringLiteral("Ширина: 6, Высота: 5"));
    QVERIFY(!MainForm->Doc.Modified);
    QVERIFY(platform.Unexpected.isEmpty());
}

void ImageCommandsTest::scaleToTheSameSizeCopiesAndMarksModified()
{
    ScriptedPlatform platform;
    FormsFixture forms;
    QTemporaryDir dir;
    LoadLetterF(dir);
    const std::vector<uint8_t> before = testimg::Bytes(MainForm->Doc);
    platform.Forms.push_back([](TForm& form) {
        static_cast<TScaleDlg&>(form).OKBtnClick(nullptr);   // the offered 6 x 5
        return mrNone;
    });
    MainForm->N11->trigger();
    const std::vector<uint8_t> after = testimg::Bytes(MainForm->Doc);
    QCOMPARE(after.size(), before.size());
    for (int32_t y = 0; y < 5; ++y)   // padding is not carried over
        QVERIFY(std::equal(before.begin() + y * 20, before.begin() + y * 20 + 18, after.begin() + y * 20));
    QVERIFY(MainForm->Doc.Modified);
    QVERIFY(platform.Unexpected.isEmpty());
}

QTEST_MAIN(ImageCommandsTest)
#include "tst_imagecommands.moc"
