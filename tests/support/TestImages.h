// Small images and BMP files for tests. Qt-free.
#pragma once

#include "core/Bmp.h"
#include "core/Document.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace testimg {

// A document of the given size with every byte, padding included, random.
inline ImageDocument RandomDocument(int32_t width, int32_t height, uint32_t seed)
{
    ImageDocument doc;
    doc.ReplaceImage(Image::Allocate(width, height));
    std::mt19937 rng(seed);
    for (int32_t i = 0; i < doc.ImageSize; ++i)
        doc.Bits[i] = static_cast<uint8_t>(rng());
    return doc;
}

inline std::vector<uint8_t> Bytes(const ImageDocument& doc)
{
    return std::vector<uint8_t>(doc.Bits.get(), doc.Bits.get() + doc.ImageSize);
}

// The pixel bytes of an image, padding left out.
inline std::vector<uint8_t> PixelBytes(const Image& image)
{
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* row = image.Bits.get() + static_cast<size_t>(y) * image.Stride();
        pixels.insert(pixels.end(), row, row + 3 * image.Width());
    }
    return pixels;
}

// Whether two images are the same file: the 54 header bytes as written and
// every byte of the buffers, padding included.
inline bool SameImage(const Image& a, const Image& b)
{
    uint8_t ha[BmpHeadersSize], hb[BmpHeadersSize];
    SerializeBmpHeaders(a.FileHeader, a.InfoHeader, ha);
    SerializeBmpHeaders(b.FileHeader, b.InfoHeader, hb);
    return std::memcmp(ha, hb, BmpHeadersSize) == 0 && a.ImageSize == b.ImageSize && a.RowPad == b.RowPad &&
           std::memcmp(a.Bits.get(), b.Bits.get(), static_cast<size_t>(a.ImageSize)) == 0;
}

inline ImageDocument Copy(const ImageDocument& doc)
{
    ImageDocument copy;
    copy.ReplaceImage(doc.Copy());
    copy.Untitled = doc.Untitled;
    copy.FileName = doc.FileName;
    return copy;
}

// Pixel (x, y) of buffer row y, as 0x00RRGGBB for readable expectations.
inline uint32_t Rgb(const ImageDocument& doc, int32_t x, int32_t y)
{
    const uint8_t* p = doc.Bits.get() + static_cast<size_t>(y) * doc.Stride() + 3 * x;
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

inline void SetRgb(ImageDocument& doc, int32_t x, int32_t y, uint32_t rgb)
{
    uint8_t* p = doc.Bits.get() + static_cast<size_t>(y) * doc.Stride() + 3 * x;
    p[0] = static_cast<uint8_t>(rgb);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb >> 16);
}

// The number Numbered gives pixel (x, y) of an image width pixels wide: the
// pixels counted from 1, left to right from buffer row 0 up. Below 2^24 for
// every image size, and never 0.
inline uint32_t PixelNumber(int32_t x, int32_t y, int32_t width)
{
    return static_cast<uint32_t>(y * width + x + 1);
}

// A width x height image whose every pixel holds its PixelNumber as
// 0x00RRGGBB (as Rgb reads it), so that every move shows; padding bytes are
// 0xEE.
inline ImageDocument Numbered(int32_t width, int32_t height)
{
    ImageDocument doc;
    doc.ReplaceImage(Image::Allocate(width, height));
    std::memset(doc.Bits.get(), 0xEE, static_cast<size_t>(doc.ImageSize));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            SetRgb(doc, x, y, PixelNumber(x, y, width));
    return doc;
}

// The 6 x 5 fixture: a red "F" on blue. Asymmetric in both directions, with
// 2 padding bytes a row (set to 0xEE), it shows mirror and rotation mix-ups,
// red/blue swaps and padding faults at once. Rows are listed top to bottom.
inline ImageDocument LetterF()
{
    static const char* const rows[5] = {
        "RRRRR.",
        "R.....",
        "RRRR..",
        "R.....",
        "R.....",
    };
    ImageDocument doc;
    doc.ReplaceImage(Image::Allocate(6, 5));
    std::memset(doc.Bits.get(), 0xEE, static_cast<size_t>(doc.ImageSize));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            SetRgb(doc, x, 4 - y, rows[y][x] == 'R' ? 0xFF0000 : 0x0000FF);
    return doc;
}

// The fields of a BMP file, little-endian, as a test writes them.
struct BmpFields {
    uint16_t Type = 0x4D42;
    uint32_t Size = 0;          // 0: computed
    uint16_t Reserved1 = 0, Reserved2 = 0;
    uint32_t OffBits = 54;
    uint32_t HeaderSize = 40;
    int32_t Width = 2, Height = 2;
    uint16_t Planes = 1, BitCount = 24;
    uint32_t Compression = 0, SizeImage = 0;
    int32_t XPels = 3780, YPels = 3780;
    uint32_t ClrUsed = 0, ClrImportant = 0;
    // Where the pixels are put: 0 for OffBits (54 when that is less). A file
    // whose OffBits lies beyond its end sets this, so that the lie costs no
    // gigabytes of zeros.
    uint32_t PixelsAt = 0;
};

inline void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A file: the two headers, then zero bytes up to OffBits (or PixelsAt), then
// the pixels.
inline std::vector<uint8_t> MakeBmp(const BmpFields& f, const std::vector<uint8_t>& pixels)
{
    const size_t start = f.PixelsAt ? f.PixelsAt : (f.OffBits >= 54 ? f.OffBits : 54);
    std::vector<uint8_t> out(start + pixels.size(), 0);
    Put16(out, 0, f.Type);
    Put32(out, 2, f.Size ? f.Size : static_cast<uint32_t>(out.size()));
    Put16(out, 6, f.Reserved1);
    Put16(out, 8, f.Reserved2);
    Put32(out, 10, f.OffBits);
    Put32(out, 14, f.HeaderSize);
    Put32(out, 18, static_cast<uint32_t>(f.Width));
    Put32(out, 22, static_cast<uint32_t>(f.Height));
    Put16(out, 26, f.Planes);
    Put16(out, 28, f.BitCount);
    Put32(out, 30, f.Compression);
    Put32(out, 34, f.SizeImage);
    Put32(out, 38, static_cast<uint32_t>(f.XPels));
    Put32(out, 42, static_cast<uint32_t>(f.YPels));
    Put32(out, 46, f.ClrUsed);
    Put32(out, 50, f.ClrImportant);
    if (!pixels.empty())   // (the data of an empty vector may be null)
        std::memcpy(out.data() + start, pixels.data(), pixels.size());
    return out;
}

// Pixel bytes for a width x height image whose byte i is (i * 7 + 1) & 0xFF.
inline std::vector<uint8_t> PatternPixels(int32_t width, int32_t height)
{
    const size_t size = static_cast<size_t>(height) * static_cast<size_t>(3 * width + (width & 3));
    std::vector<uint8_t> pixels(size);
    for (size_t i = 0; i < size; ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 + 1);
    return pixels;
}

}  // namespace testimg
