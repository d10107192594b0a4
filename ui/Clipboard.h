// The picture and the system clipboard: an image goes out as its exact
// pixels and comes back as a new document.
#pragma once

#include "core/Document.h"

#include <QImage>

// Puts the picture of image on the clipboard: pixel for pixel its RGB
// values.
void CopyToClipboard(const Image& image);

// Whether the clipboard holds an image.
bool ClipboardHasPicture();

// The image on the clipboard, null when it holds none.
QImage ClipboardPicture();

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
