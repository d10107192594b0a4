/*
 * Moves pictures between the clipboard and the editor's images. Copying hands the clipboard a
 * PreparedPicture. Reading takes such a copy back as it is; otherwise it picks one offered format
 * and, on X with another program owning the clipboard, reads that program's bytes on a connection
 * of its own, which a header check can stop early. Decoding rejects pictures over the byte or side
 * limits, and uncompressed BMPs whose pixel data is cut short. ImageFromPicture turns the decoded
 * QImage into a bottom-up buffer of blue, green, red bytes, laying any transparency over white.
 */
#include "ui/Clipboard.h"

#include "ui/PreparedPicture.h"
#include "ui/ZoomedPicture.h"

#include "ui/X11Selection.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

#include <new>

// QClipboard takes ownership of the mime data; ReadClipboardPicture recognises the PreparedPicture
// with qobject_cast and skips decoding.
void CopyToClipboard(const Image& image)
{
    QGuiApplication::clipboard()->setMimeData(new PreparedPicture(presentImage(image)));
}

namespace {

constexpr const char* QtImageFormat = "application/x-qt-image";

// Enough of any format for a reader to know it, and to tell the size of
// those that put it in front.
constexpr qsizetype RecogniseBytes = 4096;
// A header that a reader recognises but whose size it cannot yet tell is waited on up to this many
// bytes before it is let through as Fits.
constexpr qsizetype SizeBytes = qsizetype(1) << 20;

bool FitsImageLimit(QSize size)
{
    // Zero or negative sides fail, as does either side above MaxImageSide.
    return size.width() >= 1 && size.height() >= 1 && size.width() <= MaxImageSide && size.height() <= MaxImageSide;
}

// Reads size bytes from at, least significant first: the bytes 36 00 00 00 give 54.
quint32 LittleEndian(const QByteArray& bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// Whether bytes is an uncompressed BMP whose pixels end before its rows
// do. Qt's reader takes such a file and leaves the missing rows blank.
bool BmpCutShort(const QByteArray& bytes)
{
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return false;
    // Byte 10 holds where the pixels start and byte 14 the size of the header that follows, which
    // picks the layout below.
    const quint64 offset = LittleEndian(bytes, 10, 4);
    const quint32 headerSize = LittleEndian(bytes, 14, 4);
    qint64 width = 0, height = 0;
    quint32 bitCount = 0, compression = 0;
    if (headerSize == 12) {   // the OS/2 core header
        width = LittleEndian(bytes, 18, 2);
        height = LittleEndian(bytes, 20, 2);
        bitCount = LittleEndian(bytes, 24, 2);
    } else if (headerSize >= 40 && bytes.size() >= 54) {
        // In the longer header width and height are signed 32-bit; a negative height means rows
        // stored top down, so its magnitude counts the rows.
        width = qint32(LittleEndian(bytes, 18, 4));
        height = qint32(LittleEndian(bytes, 22, 4));
        bitCount = LittleEndian(bytes, 28, 2);
        compression = LittleEndian(bytes, 30, 4);
    } else {
        return false;
    }
    // Run-length and embedded JPEG or PNG data have no fixed length.
    constexpr quint32 rgb = 0, bitFields = 3, alphaBitFields = 6;
    if ((compression != rgb && compression != bitFields && compression != alphaBitFields) || width <= 0 ||
        bitCount == 0 || bitCount > 32)
        return false;
    // Each row is padded to a multiple of 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 * 4 =
    // 32.
    const quint64 stride = (quint64(width) * bitCount + 31) / 32 * 4;
    const quint64 rows = quint64(height < 0 ? -height : height);
    // With the pixels at 54, a 10 x 2 picture at 24 bits needs 54 + 2 * 32 = 118 bytes; 117 or
    // fewer count as cut short.
    return offset + rows * stride > quint64(bytes.size());
}

// A null picture means it could not be decoded; a decoded one is checked again against the side
// limit.
ClipboardPicture Checked(QImage picture)
{
    if (picture.isNull())
        return {QImage(), PictureError::BadFormat};
    if (!FitsImageLimit(picture))
        return {QImage(), PictureError::TooLarge};
    return {std::move(picture), PictureError::None};
}

}  // namespace

// PNG, then BMP, then the first offered image type Qt can read, in the clipboard's order, and last
// Qt's own image type; empty when none is offered.
QString PictureFormat(const QStringList& formats)
{
    for (const char* preferred : {"image/png", "image/bmp", "image/x-bmp"})
        if (formats.contains(QLatin1String(preferred)))
            return QString::fromLatin1(preferred);
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& format : formats)
        if (format.startsWith(QLatin1String("image/")) && readable.contains(format.toLatin1()))
            return format;
    return formats.contains(QLatin1String(QtImageFormat)) ? QString::fromLatin1(QtImageFormat) : QString();
}

bool ClipboardHasPicture()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && !PictureFormat(mime->formats()).isEmpty();
}

// NeedMore only while bytes are missing: an unknown format is judged no picture once complete or
// 4096 bytes are in, and a size that stays unknown passes once complete or at SizeBytes.
PictureHeader CheckPictureHeader(const QByteArray& head, bool complete)
{
    QBuffer buffer;
    buffer.setData(head);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return complete || head.size() >= RecogniseBytes ? PictureHeader::NotAPicture : PictureHeader::NeedMore;
    const QSize size = reader.size();
    if (!size.isValid())
        return complete || head.size() >= SizeBytes ? PictureHeader::Fits : PictureHeader::NeedMore;
    return FitsImageLimit(size) ? PictureHeader::Fits : PictureHeader::TooLarge;
}

ClipboardPicture DecodePicture(const QByteArray& bytes)
{
    if (bytes.size() > MaxPictureBytes)
        return {QImage(), PictureError::TooLarge};
    switch (CheckPictureHeader(bytes, true)) {
    case PictureHeader::TooLarge: return {QImage(), PictureError::TooLarge};
    case PictureHeader::NotAPicture: return {QImage(), PictureError::BadFormat};
    default: break;
    }
    // Runs after the header check, so only bytes that Qt recognises reach it.
    if (BmpCutShort(bytes))
        return {QImage(), PictureError::BadFormat};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return Checked(reader.read());
}

namespace {

// Another program's picture on X, read on a connection of our own.
ClipboardPicture ReadX11Picture(const QByteArray& display, const QString& format)
{
    // Shared with the callback: once a verdict other than NeedMore is reached it is kept, and the
    // callback stops the read unless the picture fits or more is needed.
    PictureHeader verdict = PictureHeader::NeedMore;
    const SelectionRead read =
        x11selection::ReadClipboard(display, format.toLatin1(), MaxPictureBytes, [&verdict](const QByteArray& head) {
            if (verdict == PictureHeader::NeedMore)
                verdict = CheckPictureHeader(head, false);
            return verdict == PictureHeader::NeedMore || verdict == PictureHeader::Fits;
        });
    switch (read.outcome) {
    case SelectionRead::Read: return DecodePicture(read.bytes);
    case SelectionRead::Stopped:
        // A stopped read was stopped by the callback, so the verdict tells a picture too large
        // from one that is not a picture.
        return {QImage(), verdict == PictureHeader::TooLarge ? PictureError::TooLarge : PictureError::BadFormat};
    case SelectionRead::TooLarge: return {QImage(), PictureError::TooLarge};
    case SelectionRead::Refused: return {QImage(), PictureError::NoPicture};
    case SelectionRead::Failed: break;
    }
    return {QImage(), PictureError::BadFormat};
}

}  // namespace

ClipboardPicture ReadClipboardPicture()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard->mimeData();
    if (!mime)
        return {QImage(), PictureError::NoPicture};
    // Our own copy: the picture as it was copied.
    if (const auto* prepared = qobject_cast<const PreparedPicture*>(mime))
        return Checked(prepared->picture());
    const QString format = PictureFormat(mime->formats());
    if (format.isEmpty())
        return {QImage(), PictureError::NoPicture};
    if (format == QLatin1String(QtImageFormat))
        return Checked(qvariant_cast<QImage>(mime->imageData()));
    const QByteArray display = x11selection::ApplicationDisplay();
    // Our own clipboard is read through the mime data, not over a second connection.
    if (!display.isNull() && !clipboard->ownsClipboard())
        return ReadX11Picture(display, format);
    return DecodePicture(mime->data(format));
}

bool FitsImageLimit(const QImage& picture)
{
    return !picture.isNull() && FitsImageLimit(picture.size());
}

namespace {

// One channel of a pixel of alpha a laid over white.
uint8_t OverWhite(int channel, int alpha)
{
    // Rounded to nearest: alpha 255 keeps the channel, alpha 0 gives 255, and channel 0 at alpha
    // 128 gives (32385 + 127) / 255 = 127.
    return static_cast<uint8_t>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace

Image ImageFromPicture(const QImage& picture)
{
    // Straight (not premultiplied) alpha, so that each channel is the
    // colour as drawn.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // A null result of the conversion is reported as an allocation failure.
    if (argb.isNull())
        throw std::bad_alloc();
    const int32_t width = argb.width();
    const int32_t height = argb.height();
    Image image = Image::Allocate(width, height);
    const int32_t stride = image.Stride();
    for (int32_t y = 0; y < height; ++y) {
        // The top row of the picture is the last row of the buffer.
        const auto* source = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uint8_t* row = image.Bits.get() + static_cast<size_t>(height - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const QRgb pixel = source[x];
            const int alpha = qAlpha(pixel);
            // Each pixel is stored as blue, green, red, three bytes.
            row[3 * x] = OverWhite(qBlue(pixel), alpha);
            row[3 * x + 1] = OverWhite(qGreen(pixel), alpha);
            row[3 * x + 2] = OverWhite(qRed(pixel), alpha);
        }
    }
    return image;
}

ImageDocument PastedDocument(const QImage& picture)
{
    ImageDocument doc;
    doc.ReplaceImage(ImageFromPicture(picture));
    // A pasted picture has no file: it takes the untitled name and is marked untitled.
    doc.FileName = UntitledName;
    doc.Untitled = true;
    return doc;
}
