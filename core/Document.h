// The open image and the pieces it is made of.
//
// Pixel layout: rows bottom-up (buffer row 0 is the bottom row of the
// picture), 3 bytes a pixel in the order blue, green, red, each row followed
// by RowPad = width mod 4 padding bytes so that the stride 3 * width + RowPad
// is a multiple of 4. Padding bytes carry no image data and are never read as
// pixels.
#pragma once

#include "core/PixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

constexpr int32_t MaxImageSide = 2048;

// A colour as the colour dialogs give it: 0x00BBGGRR (red in the low byte).
// The top byte is ignored.
using RgbColor = uint32_t;

struct BITMAPFILEHEADER {
    uint16_t bfType = 0;
    uint32_t bfSize = 0;
    uint16_t bfReserved1 = 0;
    uint16_t bfReserved2 = 0;
    uint32_t bfOffBits = 0;
};

struct BITMAPINFOHEADER {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

constexpr uint16_t BmpSignature = 0x4D42;      // "BM"
constexpr uint32_t BmpFileHeaderSize = 14;
constexpr uint32_t BmpInfoHeaderSize = 40;
constexpr uint32_t BmpHeadersSize = BmpFileHeaderSize + BmpInfoHeaderSize;  // 54
constexpr int32_t DefaultPelsPerMeter = 3780;

// Stores a colour into the three bytes of one pixel: blue, green, red.
inline void StoreColor(uint8_t* pixel, RgbColor colour)
{
    pixel[0] = static_cast<uint8_t>(colour >> 16);
    pixel[1] = static_cast<uint8_t>(colour >> 8);
    pixel[2] = static_cast<uint8_t>(colour);
}

// A width and a height in pixels: the size of a new image, or the size a
// scaling gives.
struct PixelSize {
    int32_t Width = 0;
    int32_t Height = 0;

    bool operator==(const PixelSize&) const = default;
};

// Row padding for a width: (4 - 3w mod 4) mod 4, which equals w mod 4.
inline int32_t RowPadFor(int32_t width) { return width & 3; }

// A complete image: both headers, the pixel buffer and its layout, which
// always describe one another. Operations that change the size build a new
// Image whole and hand it to ImageDocument::ReplaceImage, so that no one ever
// sees new headers beside an old buffer.
struct Image {
    BITMAPFILEHEADER FileHeader;
    BITMAPINFOHEADER InfoHeader;
    PixelBuffer Bits;           // ImageSize bytes; null until the first image
    int32_t ImageSize = 0;
    int32_t RowPad = 0;

    int32_t Width() const { return InfoHeader.biWidth; }
    int32_t Height() const { return InfoHeader.biHeight; }
    int32_t Stride() const { return 3 * InfoHeader.biWidth + RowPad; }

    // Stores the row padding for width into rowPad and returns the buffer
    // size height * (3 * width + rowPad). Checks nothing.
    static int32_t CalcImageSize(int32_t width, int32_t height, int32_t& rowPad);

    // A width x height image (each side 1..MaxImageSide, the caller's
    // guarantee) with the headers a new file gets: its pixel bytes
    // uninitialised for the caller to write, its padding bytes zero, so that
    // a saved file never carries stale memory and the same operations always
    // write the same file. Throws std::bad_alloc.
    static Image Allocate(int32_t width, int32_t height);

    // An exact copy: headers, padding and pixel bytes. Throws std::bad_alloc.
    Image Copy() const;

    // Calls apply(start, byteCount) over the pixel bytes of the image,
    // padding excluded: once over the whole buffer when the rows have no
    // padding (they then join into one run), else once a row.
    template <class Apply>
    void ForEachPixelRun(Apply&& apply)
    {
        const size_t rowBytes = static_cast<size_t>(3 * Width());
        const size_t rows = static_cast<size_t>(Height());
        if (RowPad == 0) {
            apply(Bits.get(), rowBytes * rows);
            return;
        }
        const size_t stride = static_cast<size_t>(Stride());
        for (size_t y = 0; y < rows; ++y)
            apply(Bits.get() + y * stride, rowBytes);
    }

    // Sets every pixel to colour in place; padding bytes are not written.
    void FillImage(RgbColor colour);

    // Installs image in place of this one, headers, buffer, size and padding
    // at once; the old buffer is released. In a document the name stays.
    void ReplaceImage(Image&& image) noexcept { static_cast<Image&>(*this) = std::move(image); }
};

static_assert(std::is_nothrow_move_assignable_v<Image>, "installing an image must not fail halfway");

// An image with its name. Whether it is changed since it was made, loaded
// or saved, and the background of the last new image, belong to the editing
// session (core/EditSession.h).
struct ImageDocument : Image {
    bool Untitled = false;      // no file yet: Save behaves as Save as
    std::string FileName;       // UTF-8 path, or UntitledName

    // Replaces the document by a blank width x height image of colour named
    // UntitledName, Untitled. Presenting the image is the window's task.
    // Throws std::bad_alloc, leaving the document as it was.
    void NewImage(int32_t width, int32_t height, RgbColor colour);
};

extern const char* const UntitledName;  // "Безымянный"

namespace reference {

// The plain loop that defines FillImage: row by row in buffer order, pixel
// by pixel, the colour stored as blue, green, red, the row's padding stepped
// over.
void FillImage(Image& image, RgbColor colour);

}  // namespace reference
