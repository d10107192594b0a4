#include "core/Document.h"

#include <cstring>

const char* const UntitledName = "Безымянный";

int32_t ImageDocument::CalcImageSize(int32_t width, int32_t height, int32_t& rowPad)
{
    rowPad = RowPadFor(width);
    return height * (3 * width + rowPad);
}

PixelBuffer ImageDocument::AllocImage(int32_t width, int32_t height, int32_t& rowPad)
{
    int32_t pad = 0;
    const int32_t size = CalcImageSize(width, height, pad);
    PixelBuffer buffer(new uint8_t[static_cast<size_t>(size)]);

    ImageSize = size;
    rowPad = pad;
    FileHeader.bfType = BmpSignature;
    FileHeader.bfSize = static_cast<uint32_t>(ImageSize) + BmpHeadersSize;
    FileHeader.bfReserved1 = 0;
    FileHeader.bfReserved2 = 0;
    FileHeader.bfOffBits = FileHeader.bfSize - static_cast<uint32_t>(ImageSize);
    InfoHeader.biSize = BmpInfoHeaderSize;
    InfoHeader.biWidth = width;
    InfoHeader.biHeight = height;
    InfoHeader.biPlanes = 1;
    InfoHeader.biBitCount = 24;
    InfoHeader.biCompression = 0;
    InfoHeader.biSizeImage = static_cast<uint32_t>((3 * width + pad) * height);
    InfoHeader.biXPelsPerMeter = DefaultPelsPerMeter;
    InfoHeader.biYPelsPerMeter = DefaultPelsPerMeter;
    InfoHeader.biClrUsed = 0;
    InfoHeader.biClrImportant = 0;
    return buffer;
}

void ImageDocument::FillImage(TColor colour)
{
    const int32_t width = Width();
    const int32_t height = Height();
    const int32_t stride = Stride();
    if (!Bits || width <= 0 || height <= 0)
        return;
    // Build the first row, then copy it: the same bytes as storing pixel by
    // pixel, with the padding of every row left as it was.
    uint8_t* first = Bits.get();
    for (int32_t x = 0; x < width; ++x)
        StoreColor(first + 3 * x, colour);
    for (int32_t y = 1; y < height; ++y)
        std::memcpy(first + static_cast<size_t>(y) * stride, first, static_cast<size_t>(3 * width));
}

void ImageDocument::NewImage(int32_t width, int32_t height, TColor colour)
{
    // The new buffer is allocated before the old one is released, so a
    // failed allocation leaves the document whole.
    PixelBuffer buffer = AllocImage(width, height, RowPad);
    Bits = std::move(buffer);
    FillImage(colour);
    FileName = UntitledName;
    Modified = false;
    Untitled = true;
}
