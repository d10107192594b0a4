// The picture and the system clipboard: an image goes out as its exact
// pixels, prepared once for other programs (ui/PreparedPicture.h), and
// comes back as a new document.
#pragma once

#include "core/Document.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>

// Puts the picture of image on the clipboard: pixel for pixel its RGB
// values.
void CopyToClipboard(const Image& image);

// The most clipboard data taken for a picture: far more than any picture
// within the image limit takes in any format. More is refused unread.
inline constexpr qsizetype MaxPictureBytes = qsizetype(256) << 20;

// Why the clipboard gave no picture.
enum class PictureError {
    None,
    NoPicture,   // it holds none (or its owner would not hand it over)
    BadFormat,   // data that is no picture, or a picture cut short
    TooLarge,    // a picture beyond the image limit, or more data than MaxPictureBytes
};

struct ClipboardPicture {
    QImage picture;   // null unless error is None
    PictureError error = PictureError::None;
};

// Of the formats a clipboard offers, the one to read a picture from: PNG,
// then BMP, then any other image type Qt reads, in the order offered, and
// last a picture held in this process as a QImage
// ("application/x-qt-image"); empty when none is a picture.
QString PictureFormat(const QStringList& formats);

// Whether the clipboard offers a picture, by its formats (nothing is read).
bool ClipboardHasPicture();

// What the first bytes of encoded picture data tell before it is decoded:
// its size from the header, or that no reader knows it. complete tells that
// nothing more will come.
enum class PictureHeader { NeedMore, Fits, TooLarge, NotAPicture };
PictureHeader CheckPictureHeader(const QByteArray& head, bool complete);

// Decodes encoded picture data: the size is taken from its header before
// anything is decoded, and the picture must fit the image limit.
ClipboardPicture DecodePicture(const QByteArray& bytes);

// The clipboard's picture. Another program's picture on X is read on a
// connection of our own, looked at as it comes, and refused as soon as it
// proves to be no picture, too large a one, or more than MaxPictureBytes;
// elsewhere (in this process, or a platform that hands the data over only
// whole) the data is decoded as above.
ClipboardPicture ReadClipboardPicture();

// Whether a picture fits the image limit (each side 1..MaxImageSide).
bool FitsImageLimit(const QImage& picture);

// The picture as image pixels: a transparent or translucent pixel is laid
// over white, each channel c of alpha a becoming
// (c * a + 255 * (255 - a) + 127) / 255, rounded to nearest. The picture must
// fit the image limit. The headers are those of a new image. Throws
// std::bad_alloc.
Image ImageFromPicture(const QImage& picture);

// A document made from the picture as New makes a blank one: named
// UntitledName and untitled. Installed, it is unchanged with a fresh
// history, and the background of the last new image stays. Throws
// std::bad_alloc.
ImageDocument PastedDocument(const QImage& picture);
