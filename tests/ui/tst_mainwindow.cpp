/*
 * Drives the main window and checks what it shows and keeps: the start-up image, the menu, the
 * picture made from the document's bottom-up rows, loading, saving, and failing commands. Each
 * window test builds a ScriptedPlatform before the EditorFixture, then reads the messages the
 * platform recorded to see which errors or questions the window raised. Two tests call
 * presentImage with no window at all, one of them also checking the kept pixel memory that the
 * picture draws on.
 */
#include "core/Bmp.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/ImageView.h"
#include "ui/CommandGuard.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

// Each slot is a test that QtTest runs in declaration order; a slot ending in _data supplies the
// rows for the slot of the same name.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithTheBlankImage();
    void menuHasEveryCaptionAndShortcutInOrder();
    void pictureIsUprightRedGreenBlue();
    void pictureOfALargeImageUsesTheKeptMemory();
    void loadShowsTheFileAndFailedLoadChangesNothing();
    void loadsAFileWrittenByQt();
    void loadErrorsShowTheirMessage_data();
    void loadErrorsShowTheirMessage();
    void failedSaveKeepsNameAndFlags();
    void exceptionInACommandIsShownAndDocumentKept();
};

void MainWindowTest::startsWithTheBlankImage()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    // A fresh window is untitled and unmodified, so the title is the untitled name followed by the
    // application's suffix.
    QCOMPARE(Editor().windowTitle(), QStringLiteral("Безымянный - Редактор изображений"));
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 256, Высота: 256"));
    QCOMPARE(View()->size(), QSize(256, 256));
    const QImage& picture = View()->picture();
    QCOMPARE(picture.size(), QSize(256, 256));
    QCOMPARE(picture.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(picture.pixel(255, 255), qRgb(255, 255, 255));
    QVERIFY(Editor().document().Untitled);
    QVERIFY(!Editor().isModified());
    // The session's background colour is white, the same as every pixel of the blank image.
    QCOMPARE(Editor().session().Background(), RgbColor(0xFFFFFF));
    // The area around the image is drawn in the palette's Dark role.
    QCOMPARE(Editor().centralWidget()->backgroundRole(), QPalette::Dark);
    QVERIFY(platform.messages.empty());
}

void MainWindowTest::menuHasEveryCaptionAndShortcutInOrder()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QStringList seen;
    // Top-level menus give their caption, and each item follows its menu in menu order.
    for (QAction* top : Editor().menuBar()->actions()) {
        seen << top->text();
        for (QAction* item : top->menu()->actions())
            seen << (item->isSeparator() ? QStringLiteral("-") : item->text() + QLatin1Char('|') +
                                                                      item->shortcut().toString(QKeySequence::PortableText));
    }
    // A separator reads "-", and an item without a shortcut ends in a bare "|" because an empty
    // QKeySequence prints as an empty string.
    const QStringList expected = {
        "Файл", "Создать...|Ctrl+N", "Открыть...|Ctrl+O", "Сохранить|Ctrl+S", "Сохранить как...|", "-",
        "Выход|Alt+F4", "Рисунок", "Инвертировать цвета|Ctrl+I", "Очистить...|", "Масштабировать...|Ctrl+M",
        "Отразить слева на право|", "Отразить сверху вниз|", "Повернуть...|Ctrl+R", "Преобразования",
        "Яркость/контраст...|Ctrl+B", "Фильтры", "Размытие|", "Пользовательский фильтр...|"};
    QCOMPARE(seen, expected);
}

void MainWindowTest::pictureIsUprightRedGreenBlue()
{
    ImageDocument doc;
    doc.ReplaceImage(Image::Allocate(3, 2));
    testimg::SetRgb(doc, 0, 0, 0xFF0000);   // bottom-left red, stored as 0, 0, 255
    testimg::SetRgb(doc, 1, 0, 0x00FF00);
    testimg::SetRgb(doc, 2, 0, 0x0000FF);
    testimg::SetRgb(doc, 0, 1, 0x102030);
    testimg::SetRgb(doc, 1, 1, 0x405060);
    testimg::SetRgb(doc, 2, 1, 0x708090);
    // Bits hold the bottom row first, each pixel as blue, green, red; pixel 0, 0 is red, so its
    // first byte, blue, is 0 and its third, red, is 255.
    QCOMPARE(doc.Bits[0], uint8_t(0));
    QCOMPARE(doc.Bits[2], uint8_t(255));
    // presentImage turns the rows upright: document row 0 becomes picture row 1, the bottom of a
    // two-row picture.
    const QImage picture = presentImage(doc);
    QCOMPARE(picture.size(), QSize(3, 2));
    QCOMPARE(picture.pixel(0, 1), qRgb(255, 0, 0));
    QCOMPARE(picture.pixel(1, 1), qRgb(0, 255, 0));
    QCOMPARE(picture.pixel(2, 1), qRgb(0, 0, 255));
    QCOMPARE(picture.pixel(0, 0), qRgb(0x10, 0x20, 0x30));
    QCOMPARE(picture.pixel(2, 0), qRgb(0x70, 0x80, 0x90));
}

// The picture of a large image lives in a pixel buffer of the image's size:
// it takes one kept for reuse, or made ready, and gives it back when it
// goes, so that the picture of a command costs no fresh memory. An odd
// width shows the padded rows read right.
void MainWindowTest::pictureOfALargeImageUsesTheKeptMemory()
{
    // Dropping whatever earlier tests left in the keep makes the counts below start from nothing.
    ReleaseKeptPixels();
    const ImageDocument doc = testimg::RandomDocument(2047, 1024, 4);
    const size_t size = static_cast<size_t>(doc.ImageSize);
    // A buffer of exactly ImageSize bytes, allocated and dropped at once, goes into the keep,
    // which KeptPixelBytes then reports as the whole size.
    AllocatePixels(size).reset();
    QCOMPARE(KeptPixelBytes(size), size);
    {
        const QImage picture = presentImage(doc);
        // While the picture lives it holds the kept buffer, so none of that size is left in the
        // keep.
        QCOMPARE(KeptPixelBytes(size), size_t(0));
        QCOMPARE(picture.size(), QSize(2047, 1024));
        // Picture row y is document row 1023 - y, and the mask drops the alpha byte; the four
        // corners test the first and last pixel of the first and last rows.
        for (const QPoint p : {QPoint(0, 0), QPoint(2046, 0), QPoint(0, 1023), QPoint(2046, 1023), QPoint(1000, 500)})
            QCOMPARE(picture.pixel(p) & 0xFFFFFFu, testimg::Rgb(doc, p.x(), 1023 - p.y()));
    }
    // Destroying the picture at the end of the block returns its buffer to the keep.
    QCOMPARE(KeptPixelBytes(size), size);
    ReleaseKeptPixels();
}

void MainWindowTest::loadShowsTheFileAndFailedLoadChangesNothing()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("длинное имя файла.bmp"));
    ImageDocument source = testimg::LetterF();
    QCOMPARE(SaveDocument(source, path.toStdString()), BmpError::None);

    // Marking the document modified first shows that a good load clears the flag; loadFile itself
    // asks no question, since no message is recorded.
    MarkModified();
    Editor().loadFile(path.toStdString());
    QVERIFY(platform.messages.empty());
    QCOMPARE(Editor().windowTitle(), path + QStringLiteral(" - Редактор изображений"));
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 6, Высота: 5"));
    QCOMPARE(View()->size(), QSize(6, 5));
    // LetterF is 6 x 5, and its top row starts with red and ends with blue.
    QCOMPARE(View()->picture().pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(View()->picture().pixel(5, 0), qRgb(0, 0, 255));
    QVERIFY(!Editor().isModified());
    QVERIFY(!Editor().document().Untitled);
    QCOMPARE(Editor().session().Background(), RgbColor(0xFFFFFF));

    // Marked again so that the failed load can be seen keeping the flag as well as the title,
    // status and view.
    MarkModified();
    Editor().loadFile(dir.filePath(QStringLiteral("missing.bmp")).toStdString());
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, QStringLiteral("Невозможно открыть файл"));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(platform.messages[0].kind, MessageKind::Error);
    QCOMPARE(Editor().windowTitle(), path + QStringLiteral(" - Редактор изображений"));
    QCOMPARE(Child<QLabel>(&Editor(), "statusLabel")->text(), QStringLiteral("Ширина: 6, Высота: 5"));
    QCOMPARE(View()->size(), QSize(6, 5));
    QVERIFY(Editor().isModified());
}

// Qt writes its own header layout; the picture must come back pixel for
// pixel, and a save must write the standard 54-byte header.
void MainWindowTest::loadsAFileWrittenByQt()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    // Each pixel's colour depends on both x and y, so any swapped, shifted or flipped pixel fails
    // the comparison.
    QImage written(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            written.setPixel(x, y, qRgb(40 * x, 80 * y, 7 * x + y));
    const QString path = dir.filePath(QStringLiteral("qt.bmp"));
    QVERIFY(written.save(path, "BMP"));
    Editor().loadFile(path.toStdString());
    QVERIFY(platform.messages.empty());
    // Converted to RGB32 so that pixels are compared, not the picture's format.
    QCOMPARE(View()->picture().convertToFormat(QImage::Format_RGB32), written);

    const QString again = dir.filePath(QStringLiteral("again.bmp"));
    Editor().saveFile(again.toStdString());
    QFile file(again);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Five 3-byte pixels take 15 bytes, padded to 16 per row; three rows give 48 bytes after the
    // 54-byte header, 102 in all.
    QCOMPARE(bytes.size(), 54 + 3 * 16);
    // Offset 10 holds where the pixel data starts, 54; offset 14 holds the size of the info
    // header, 40.
    QCOMPARE(bytes[10], char(54));
    QCOMPARE(bytes[14], char(40));
    QCOMPARE(QImage(again).convertToFormat(QImage::Format_RGB32), written);
}

void MainWindowTest::loadErrorsShowTheirMessage_data()
{
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("message");
    // One row per rule the loader checks: an unsupported bit count, a width over the 2048 limit,
    // and a zero width.
    QTest::newRow("8 bits") << 8 << 2 << QStringLiteral("Данный формат не поддерживается");
    QTest::newRow("2049 wide") << 24 << 2049 << QStringLiteral("Размеры изображения не должны превышать 2048 x 2048");
    QTest::newRow("0 wide") << 24 << 0 << QStringLiteral("Неверный формат файла");
}

void MainWindowTest::loadErrorsShowTheirMessage()
{
    QFETCH(int, bitCount);
    QFETCH(int, width);
    QFETCH(QString, message);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    testimg::BmpFields fields;
    fields.BitCount = static_cast<uint16_t>(bitCount);
    fields.Width = width;
    // The pixel data is always a 2 x 2 pattern, so only the header fields decide which error is
    // shown.
    const std::vector<uint8_t> bytes = testimg::MakeBmp(fields, testimg::PatternPixels(2, 2));
    QFile file(dir.filePath(QStringLiteral("bad.bmp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();
    Editor().loadFile(file.fileName().toStdString());
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, message);
    QCOMPARE(platform.messages[0].kind, MessageKind::Error);
    // The failed load leaves the document with the untitled name the title also shows.
    QCOMPARE(Editor().document().FileName, std::string("Безымянный"));
}

void MainWindowTest::failedSaveKeepsNameAndFlags()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    MarkModified();
    // The folder does not exist, so the write fails with the write error.
    Editor().saveFile(dir.filePath(QStringLiteral("no/such/folder/a.bmp")).toStdString());
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, QStringLiteral("Невозможно записать файл"));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(platform.messages[0].kind, MessageKind::Error);
    QCOMPARE(Editor().windowTitle(), QStringLiteral("Безымянный - Редактор изображений"));
    QVERIFY(Editor().isModified());
    QVERIFY(Editor().document().Untitled);

    const QString good = dir.filePath(QStringLiteral("a.bmp"));
    Editor().saveFile(good.toStdString());
    // The count stays at one: the good save adds no message.
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(Editor().windowTitle(), good + QStringLiteral(" - Редактор изображений"));
    QVERIFY(!Editor().isModified());
    QVERIFY(!Editor().document().Untitled);
    // 256 rows of 768 bytes give 196608 bytes of pixels; with the 54-byte header the file is
    // 196662 bytes.
    QCOMPARE(QFileInfo(good).size(), qint64(196662));
}

void MainWindowTest::exceptionInACommandIsShownAndDocumentKept()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    // The document's bytes before the commands, to show that no failing command touched them.
    const std::vector<uint8_t> before = testimg::Bytes(Editor().document());
    // The window speaks its own words, never an exception's text.
    runGuarded([] { throw std::bad_alloc(); });
    // Reserving past max_size throws std::length_error, which the window reports with the same
    // memory message as bad_alloc.
    runGuarded([] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); });
    runGuarded([] { throw std::runtime_error("failure"); });
    // A thrown value that is no exception class is caught too, with the unknown-error message.
    runGuarded([] { throw 42; });
    QCOMPARE(platform.messages.size(), size_t(4));
    const QString memory = QStringLiteral("Недостаточно памяти для изображения");
    const QString unknown = QStringLiteral("Неизвестная ошибка");
    QCOMPARE(platform.messages[0].text, memory);
    QCOMPARE(platform.messages[1].text, memory);
    QCOMPARE(platform.messages[2].text, unknown);
    QCOMPARE(platform.messages[3].text, unknown);
    for (const ShownMessage& shown : platform.messages) {
        QCOMPARE(shown.caption, QStringLiteral("Ошибка"));
        QCOMPARE(shown.kind, MessageKind::Error);
    }
    QCOMPARE(Editor().document().Width(), 256);
    // 196608 is 256 rows of 768 bytes, the unchanged start-up image.
    QCOMPARE(Editor().document().ImageSize, 196608);
    QVERIFY(testimg::Bytes(Editor().document()) == before);
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
