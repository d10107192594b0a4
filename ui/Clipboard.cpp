#include "ui/Clipboard.h"

#include "ui/ImageView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <new>

void CopyToClipboard(const Image& image)
{
    QImage picture = presentImage(image);
    QGuiApplication::clipboard()->setImage(picture);
}

bool ClipboardHasPicture()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasImage();
}

QImage ClipboardPicture()
{
    return QGuiApplication::clipboard()->image();
}

bool FitsImageLimit(const QImage& picture)
{
    return !picture.isNull() && picture.width() <= MaxImageSide && picture.height() <= MaxImageSide;
}

namespace {

// One channel of a pixel of alpha a laid over white.
uint8_t OverWhite(int channel, int alpha)
{
    return static_cast<uint8_t>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace

Image ImageFromPicture(const QImage& picture)
{
    // Straight (not premultiplied) alpha, so that each channel is the
    // colour as drawn.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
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
    doc.FileName = UntitledName;
    doc.Untitled = true;
    return doc;
}
