// Copy and paste of the whole picture through the system clipboard (the
// offscreen platform's own, in this process).
#include "core/Bmp.h"
#include "support/ScriptedPlatform.h"
#include "support/TestImages.h"
#include "ui/Clipboard.h"
#include "ui/ImageView.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}

QString Status()
{
    return Child<QLabel>(&Editor(), "statusLabel")->text();
}

// Loads doc from a file in dir, so that the window starts unchanged with a
// name of its own.
void Load(QTemporaryDir& dir, const ImageDocument& doc)
{
    const QString path = dir.filePath(QStringLiteral("start.bmp"));
    QCOMPARE(SaveDocument(doc, path.toStdString()), BmpError::None);
    QVERIFY(Editor().loadFile(path.toStdString()));
}

// What the window holds: the document, its changed mark and the caption.
struct Shown {
    ImageDocument doc;
    bool modified = false;
    QString title;
};

Shown NowShown()
{
    return {testimg::Copy(Editor().document()), Editor().isModified(), Editor().windowTitle()};
}

// The window holds the same document, flags and name included, as before.
void ExpectUnchanged(const Shown& before)
{
    const ImageDocument& now = Editor().document();
    QVERIFY(testimg::SameImage(now, before.doc));
    QCOMPARE(Editor().isModified(), before.modified);
    QCOMPARE(now.Untitled, before.doc.Untitled);
    QCOMPARE(now.FileName, before.doc.FileName);
    QCOMPARE(Editor().windowTitle(), before.title);
}

// The window with the "F" loaded from dir and inverted: changed, and with a
// step to undo. What it shows then.
Shown LoadAndChange(QTemporaryDir& dir)
{
    Load(dir, testimg::LetterF());
    Action("invertAction")->trigger();
    return NowShown();
}

// Counts the messages shown under the busy cursor, which none may be.
struct CursorWatch : ScriptedPlatform {
    int busyAtMessages = 0;
    MessageAnswer messageBox(const QString& text, const QString& caption, MessageKind kind) override
    {
        busyAtMessages += QGuiApplication::overrideCursor() != nullptr;
        return ScriptedPlatform::messageBox(text, caption, kind);
    }
};

// A picture with the colours and alphas of the table below, one pixel each
// left to right in the top row; the other rows are opaque grey, so that the
// rows' order shows.
struct AlphaCase {
    QRgb argb;
    uint32_t expected;   // 0x00RRGGBB over white
};
const AlphaCase AlphaCases[] = {
    {qRgba(10, 200, 30, 255), 0x0AC81E},   // opaque: as it is
    {qRgba(0, 0, 0, 0), 0xFFFFFF},         // transparent black: white
    {qRgba(12, 34, 56, 0), 0xFFFFFF},      // transparent colour: white
    {qRgba(0, 0, 255, 128), 0x7F7FFF},     // 255 * 127 / 255 = 127; 255 * 128 / 255 + 127 = 255
    {qRgba(200, 100, 0, 51), 0xF4E0CC},    // a fifth of the colour, four fifths of white: 244, 224, 204
    {qRgba(255, 255, 255, 1), 0xFFFFFF},
    {qRgba(0, 0, 0, 254), 0x010101},       // a 255th of white
    {qRgba(0, 0, 0, 253), 0x020202},       // 510 / 255
    {qRgba(0, 0, 0, 191), 0x404040},       // 64 * 255 / 255
    {qRgba(0, 0, 0, 190), 0x414141},       // 65 * 255 / 255
    {qRgba(1, 1, 1, 128), 0x808080},       // 128 / 255 + 32385 / 255 = 127.5, rounded up
};

}  // namespace

class ClipboardTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void copyPutsTheExactPixels();
    void copyThenPasteGivesTheSamePicture();
    void pasteLaysTransparencyOverWhite();
    void pastedPictureIsANewUntitledImage();
    void oversizedPictureIsRefused_data();
    void oversizedPictureIsRefused();
    void noImageOnTheClipboardDoesNothing_data();
    void noImageOnTheClipboardDoesNothing();
    void pasteAsksAboutUnsavedChangesFirst();
    void undecodablePictureIsRefusedWithItsReason_data();
    void undecodablePictureIsRefusedWithItsReason();
    void pasteTakesTheExactFormatOffered();
    void pasteItemFollowsWhatTheClipboardOffers_data();
    void pasteItemFollowsWhatTheClipboardOffers();
};

namespace {

QByteArray Encoded(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, format))
        qFatal("could not encode a test picture as %s", format);
    return bytes;
}

QImage Filled(int width, int height, QRgb colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// PNG's CRC-32 of a chunk's type and data.
quint32 PngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

void PutBigEndian(QByteArray& bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

// A PNG that is all header: its size, then an empty IDAT chunk, no pixels
// at all. Decoding it fails; only its header tells how large it is.
QByteArray PngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray png = Encoded(Filled(1, 1, qRgb(1, 2, 3)), "png").left(33);
    // IHDR's width and height, after the signature and the chunk's length;
    // then the CRC of its type and data.
    PutBigEndian(png, 16, width);
    PutBigEndian(png, 20, height);
    PutBigEndian(png, 29, PngCrc(png.mid(12, 17)));
    QByteArray idat("\0\0\0\0IDAT\0\0\0\0", 12);
    PutBigEndian(idat, 8, PngCrc("IDAT"));
    return png + idat;
}

}  // namespace

void ClipboardTest::init()
{
    Clipboard()->clear();
}

// Other programs are offered PNG and BMP, PNG first, each the exact pixels.
void ClipboardTest::copyPutsTheExactPixels()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    // 13 wide: rows with padding; every pixel a different colour.
    const ImageDocument numbered = testimg::Numbered(13, 7);
    Load(dir, numbered);
    Action("invertAction")->trigger();
    const Shown before = NowShown();
    Action("copyAction")->trigger();
    const QMimeData* offered = Clipboard()->mimeData();
    QVERIFY(offered);
    QCOMPARE(offered->formats(), QStringList({"image/png", "image/bmp"}));
    for (const QString& format : offered->formats()) {
        const QImage copied = QImage::fromData(offered->data(format));
        QCOMPARE(copied.size(), QSize(13, 7));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
                QCOMPARE(copied.pixel(x, y), 0xFF000000u | testimg::Rgb(before.doc, x, 6 - y));
    }
    ExpectUnchanged(before);
    QVERIFY(Editor().isModified());
    QVERIFY(platform.messages.empty());
}

void ClipboardTest::copyThenPasteGivesTheSamePicture()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    const ImageDocument random = testimg::RandomDocument(21, 9, 5);
    Editor().setDocument(testimg::Copy(random));
    Action("copyAction")->trigger();
    ShowBlankImage(3, 3, 0x00FF00);
    Action("pasteAction")->trigger();
    QCOMPARE(testimg::PixelBytes(Editor().document()), testimg::PixelBytes(random));
    QVERIFY(platform.messages.empty());
}

void ClipboardTest::pasteLaysTransparencyOverWhite()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    const int width = int(std::size(AlphaCases));
    QImage picture(width, 2, QImage::Format_ARGB32);
    picture.fill(qRgb(90, 90, 90));
    for (int x = 0; x < width; ++x)
        picture.setPixel(x, 0, AlphaCases[x].argb);
    Clipboard()->setImage(picture);
    Action("pasteAction")->trigger();
    const ImageDocument& pasted = Editor().document();
    QCOMPARE(pasted.Width(), width);
    QCOMPARE(pasted.Height(), 2);
    // The top row of the picture is the last row of the buffer.
    for (int x = 0; x < width; ++x) {
        QCOMPARE(testimg::Rgb(pasted, x, 1), AlphaCases[x].expected);
        QCOMPARE(testimg::Rgb(pasted, x, 0), 0x5A5A5Au);
    }
    QVERIFY(platform.messages.empty());
}

// As New makes an image: the name, the flags, the headers of a new image,
// a fresh history; the background colour of the last New stays.
void ClipboardTest::pastedPictureIsANewUntitledImage()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    SetBackColor(0x123456);
    Load(dir, testimg::LetterF());
    Action("invertAction")->trigger();
    platform.answers = {MessageAnswer::No};
    Clipboard()->setImage(presentImage(testimg::Numbered(5, 3)));
    Action("pasteAction")->trigger();
    const ImageDocument& pasted = Editor().document();
    QCOMPARE(testimg::PixelBytes(pasted), testimg::PixelBytes(testimg::Numbered(5, 3)));
    const Image fresh = Image::Allocate(5, 3);
    uint8_t expected[BmpHeadersSize], seen[BmpHeadersSize];
    SerializeBmpHeaders(fresh.FileHeader, fresh.InfoHeader, expected);
    SerializeBmpHeaders(pasted.FileHeader, pasted.InfoHeader, seen);
    QVERIFY(std::equal(std::begin(seen), std::end(seen), std::begin(expected)));
    QVERIFY(pasted.Untitled);
    QVERIFY(!Editor().isModified());
    QCOMPARE(pasted.FileName, std::string("Безымянный"));
    QCOMPARE(Editor().session().Background(), RgbColor(0x123456));
    QCOMPARE(Editor().windowTitle(), QStringLiteral("Безымянный - Редактор изображений"));
    QCOMPARE(Status(), QStringLiteral("Ширина: 5, Высота: 3"));
    QCOMPARE(View()->picture(), presentImage(pasted));
    // Nothing to undo: the inversion went with the old picture.
    const ImageDocument now = testimg::Copy(pasted);
    Editor().undo();
    QVERIFY(testimg::SameImage(Editor().document(), now));
    // Save asks for a name, as for a new image.
    platform.saveNames.push_back(std::nullopt);
    Action("saveAction")->trigger();
    QCOMPARE(platform.proposedSaveNames.size(), size_t(1));
    QCOMPARE(platform.proposedSaveNames[0], QStringLiteral("Безымянный"));
}

void ClipboardTest::oversizedPictureIsRefused_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("refused");
    QTest::newRow("2049 wide") << QSize(2049, 1) << true;
    QTest::newRow("2049 high") << QSize(1, 2049) << true;
    QTest::newRow("2048 x 2048") << QSize(2048, 2048) << false;
}

// The size message of Open, with nothing asked or changed; a changed image
// stays changed. The largest picture is taken.
void ClipboardTest::oversizedPictureIsRefused()
{
    QFETCH(QSize, size);
    QFETCH(bool, refused);
    CursorWatch platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const Shown before = LoadAndChange(dir);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::red);
    Clipboard()->setImage(picture);
    platform.answers = {MessageAnswer::No};
    Action("pasteAction")->trigger();
    QCOMPARE(platform.busyAtMessages, 0);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    if (!refused) {
        QCOMPARE(Editor().document().Width(), size.width());
        QCOMPARE(Editor().document().Height(), size.height());
        QCOMPARE(platform.messages.size(), size_t(1));
        QCOMPARE(platform.messages[0].caption, QStringLiteral("Предупреждение"));
        return;
    }
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, QStringLiteral("Размеры изображения не должны превышать 2048 x 2048"));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(platform.messages[0].kind, MessageKind::Error);
    ExpectUnchanged(before);
    QCOMPARE(View()->picture(), presentImage(before.doc));
    Editor().undo();
    QVERIFY(testimg::SameImage(Editor().document(), testimg::LetterF()));
}

void ClipboardTest::noImageOnTheClipboardDoesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty") << "empty";
    QTest::newRow("text") << "text";
    QTest::newRow("a file's address") << "url";
}

void ClipboardTest::noImageOnTheClipboardDoesNothing()
{
    QFETCH(QString, kind);
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const Shown before = LoadAndChange(dir);
    if (kind == "text") {
        Clipboard()->setText(QStringLiteral("a picture"));
    } else if (kind == "url") {
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("start.bmp")))});
        Clipboard()->setMimeData(mime);
    }
    QVERIFY(!ClipboardHasPicture());
    Action("pasteAction")->trigger();
    ExpectUnchanged(before);
    QVERIFY(platform.messages.empty());
}

// Cancel keeps everything; No goes on and pastes; Yes saves first.
void ClipboardTest::pasteAsksAboutUnsavedChangesFirst()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    Load(dir, testimg::LetterF());
    const QString path = dir.filePath(QStringLiteral("start.bmp"));
    Action("invertAction")->trigger();
    const Shown changed = NowShown();
    const ImageDocument numbered = testimg::Numbered(4, 4);
    Clipboard()->setImage(presentImage(numbered));

    platform.answers = {MessageAnswer::Cancel};
    Action("pasteAction")->trigger();
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Предупреждение"));
    QCOMPARE(platform.messages[0].text, QStringLiteral("Сохранить изменения в файле \"%1\"?").arg(path));
    ExpectUnchanged(changed);
    Editor().undo();
    QVERIFY(testimg::SameImage(Editor().document(), testimg::LetterF()));
    Editor().redo();

    platform.answers = {MessageAnswer::Yes};
    Action("pasteAction")->trigger();
    QCOMPARE(platform.messages.size(), size_t(2));
    QCOMPARE(testimg::PixelBytes(Editor().document()), testimg::PixelBytes(numbered));
    ImageDocument saved;
    QCOMPARE(LoadDocument(saved, path.toStdString()), BmpError::None);
    QCOMPARE(testimg::PixelBytes(saved), testimg::PixelBytes(changed.doc));
    QVERIFY(platform.unexpected.isEmpty());
}

void ClipboardTest::undecodablePictureIsRefusedWithItsReason_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString badFormat = QStringLiteral("Неверный формат файла");
    const QString tooLarge = QStringLiteral("Размеры изображения не должны превышать 2048 x 2048");
    const QByteArray png = Encoded(Filled(50, 40, qRgb(10, 20, 30)), "png");
    const QByteArray bmp = Encoded(Filled(50, 40, qRgb(10, 20, 30)), "bmp");
    QTest::newRow("a PNG cut short") << "image/png" << png.left(png.size() / 2) << badFormat;
    QTest::newRow("a BMP cut short") << "image/bmp" << bmp.left(bmp.size() - 7) << badFormat;
    QTest::newRow("no picture at all") << "image/png" << QByteArray(5000, 'x') << badFormat;
    QTest::newRow("nothing") << "image/png" << QByteArray() << badFormat;
    QTest::newRow("a PNG 2049 wide") << "image/png" << Encoded(Filled(2049, 1, qRgb(0, 0, 0)), "png") << tooLarge;
    QTest::newRow("a BMP 2049 high") << "image/bmp" << Encoded(Filled(1, 2049, qRgb(0, 0, 0)), "bmp") << tooLarge;
    // Told by the header, before anything is decoded: decoding it would
    // fail as a format error.
    QTest::newRow("a PNG header of 100000 x 100000") << "image/png" << PngHeaderOnly(100000, 100000) << tooLarge;
}

// The clipboard's data gets Open's message for what it is, before anything
// is asked; the changed picture stays as it was.
void ClipboardTest::undecodablePictureIsRefusedWithItsReason()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    CursorWatch platform;
    EditorFixture fixture;
    QTemporaryDir dir;
    const Shown before = LoadAndChange(dir);
    auto* mime = new QMimeData;
    mime->setData(format, bytes);
    Clipboard()->setMimeData(mime);
    Action("pasteAction")->trigger();
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, message);
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(platform.messages[0].kind, MessageKind::Error);
    QCOMPARE(platform.busyAtMessages, 0);
    ExpectUnchanged(before);
    QCOMPARE(View()->picture(), presentImage(before.doc));
}

// Offered a lossy and an exact format, paste takes the exact one.
void ClipboardTest::pasteTakesTheExactFormatOffered()
{
    ScriptedPlatform platform;
    EditorFixture fixture;
    const ImageDocument numbered = testimg::Numbered(31, 17);
    const QImage picture = presentImage(numbered);
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/jpeg"), Encoded(picture, "jpg"));
    mime->setData(QStringLiteral("image/png"), Encoded(picture, "png"));
    mime->setData(QStringLiteral("image/x-portable-pixmap"), Encoded(picture.mirrored(true, false), "ppm"));
    Clipboard()->setMimeData(mime);
    Action("pasteAction")->trigger();
    QCOMPARE(testimg::PixelBytes(Editor().document()), testimg::PixelBytes(numbered));
    QVERIFY(platform.messages.empty());
}

void ClipboardTest::pasteItemFollowsWhatTheClipboardOffers_data()
{
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("nothing") << QStringList() << false;
    QTest::newRow("text") << QStringList{"text/plain"} << false;
    QTest::newRow("a file's address") << QStringList{"text/uri-list"} << false;
    QTest::newRow("an image type no reader knows") << QStringList{"image/x-unknown-kind"} << false;
    QTest::newRow("PNG") << QStringList{"image/png"} << true;
    QTest::newRow("BMP beside text") << QStringList{"text/plain", "image/bmp"} << true;
    QTest::newRow("a portable pixmap") << QStringList{"image/x-portable-pixmap"} << true;
}

// «Вставить» is enabled exactly when a picture is offered, whatever its
// bytes (they are read only when it is chosen).
void ClipboardTest::pasteItemFollowsWhatTheClipboardOffers()
{
    QFETCH(QStringList, formats);
    QFETCH(bool, enabled);
    ScriptedPlatform platform;
    EditorFixture fixture;
    Editor().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Editor()));
    auto* mime = new QMimeData;
    for (const QString& format : formats)
        mime->setData(format, QByteArray("not read"));
    Clipboard()->setMimeData(mime);
    auto* menu = Child<QMenu>(&Editor(), "pictureContextMenu");
    QAction* pasteItem = Child<QAction>(menu, "pasteItem");
    menu->popup(Editor().mapToGlobal(Editor().rect().center()));
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(pasteItem->isEnabled(), enabled);
    menu->hide();
    QVERIFY(platform.messages.empty());
}

QTEST_MAIN(ClipboardTest)
#include "tst_clipboard.moc"
