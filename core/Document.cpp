#include "core/Document.h"

#include "core/Simd.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

const char* const UntitledName = "Безымянный";

int32_t Image::CalcImageSize(int32_t width, int32_t height, int32_t& rowPad)
{
    rowPad = RowPadFor(width);
    return height * (3 * width + rowPad);
}

Image Image::Allocate(int32_t width, int32_t height)
{
    Image image;
    image.ImageSize = CalcImageSize(width, height, image.RowPad);
    image.Bits = AllocatePixels(static_cast<size_t>(image.ImageSize));
    if (!image.Bits)
        throw std::bad_alloc();
    if (image.RowPad > 0) {
        const size_t stride = static_cast<size_t>(3 * width + image.RowPad);
        for (int32_t y = 0; y < height; ++y)
            std::memset(image.Bits.get() + static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(width), 0,
                        static_cast<size_t>(image.RowPad));
    }

    BITMAPFILEHEADER& fh = image.FileHeader;
    fh.bfType = BmpSignature;
    fh.bfSize = static_cast<uint32_t>(image.ImageSize) + BmpHeadersSize;
    fh.bfOffBits = BmpHeadersSize;
    BITMAPINFOHEADER& ih = image.InfoHeader;
    ih.biSize = BmpInfoHeaderSize;
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = static_cast<uint32_t>(image.ImageSize);
    ih.biXPelsPerMeter = DefaultPelsPerMeter;
    ih.biYPelsPerMeter = DefaultPelsPerMeter;
    return image;
}

Image Image::Copy() const
{
    Image copy;
    if (Bits) {
        copy.Bits = AllocatePixels(static_cast<size_t>(ImageSize));
        if (!copy.Bits)
            throw std::bad_alloc();
        std::memcpy(copy.Bits.get(), Bits.get(), static_cast<size_t>(ImageSize));
    }
    copy.FileHeader = FileHeader;
    copy.InfoHeader = InfoHeader;
    copy.ImageSize = ImageSize;
    copy.RowPad = RowPad;
    return copy;
}

namespace {

// A colour repeated as blue, green, red: byte i holds colour byte i mod 3, so
// the 32 bytes from byte k (k < 3) are the pixels of a span from a byte
// offset equal to k mod 3.
struct FillPattern {
    alignas(64) uint8_t Bytes[64];
    explicit FillPattern(RgbColor colour)
    {
        for (int i = 0; i < 63; i += 3)
            StoreColor(Bytes + i, colour);
        Bytes[63] = Bytes[0];
    }
};

// The portable path: builds the first row, then copies it to the others (the
// C library's copy is as fast as a 128-bit fill written by hand).
void FillRowsScalar(uint8_t* first, size_t rowBytes, size_t stride, int32_t height, const FillPattern& pattern)
{
    for (size_t i = 0; i < rowBytes; i += 3)
        std::memcpy(first + i, pattern.Bytes, 3);
    for (int32_t y = 1; y < height; ++y)
        std::memcpy(first + static_cast<size_t>(y) * stride, first, rowBytes);
}

#if defined(__x86_64__)

// Fills the n bytes at p, which start at a pixel and are all pixel bytes, and
// writes nothing outside them. A store at offset k takes the pattern from
// byte k mod 3. The aligned stores of the middle leave at most a vector's
// length uncovered at either end, which one unaligned store at each end
// fills; the overlaps store the same bytes twice.

__attribute__((target("avx2"))) void FillSpanAvx2(uint8_t* p, size_t n, const FillPattern& pattern)
{
    if (n < 32) {
        for (size_t i = 0; i < n; i += 3)
            std::memcpy(p + i, pattern.Bytes, 3);
        return;
    }
    auto from = [&](size_t offset) { return reinterpret_cast<const __m256i*>(pattern.Bytes + offset % 3); };
    const size_t start = (32 - reinterpret_cast<uintptr_t>(p) % 32) % 32;
    const __m256i r0 = _mm256_loadu_si256(from(start)), r1 = _mm256_loadu_si256(from(start + 32)),
                  r2 = _mm256_loadu_si256(from(start + 64));
    size_t i = start;
    for (; i + 96 <= n; i += 96) {
        __m256i* q = reinterpret_cast<__m256i*>(p + i);
        _mm256_store_si256(q, r0);
        _mm256_store_si256(q + 1, r1);
        _mm256_store_si256(q + 2, r2);
    }
    if (i + 32 <= n) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + i), r0);
        if (i + 64 <= n)
            _mm256_store_si256(reinterpret_cast<__m256i*>(p + i + 32), r1);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_loadu_si256(from(0)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 32), _mm256_loadu_si256(from(n - 32)));
}

#endif

}  // namespace

void Image::FillImage(RgbColor colour)
{
    const int32_t width = Width();
    const int32_t height = Height();
    if (!Bits || width <= 0 || height <= 0)
        return;
    const FillPattern pattern(colour);
    using FillSpan = void (*)(uint8_t*, size_t, const FillPattern&);
    const FillSpan fill = ChoosePath<FillSpan>({
        {SimdLevel::Scalar, nullptr},
#if defined(__x86_64__)
        {SimdLevel::Avx2, FillSpanAvx2},
#endif
    });
    if (!fill) {   // the scalar path copies whole rows instead
        FillRowsScalar(Bits.get(), static_cast<size_t>(3 * width), static_cast<size_t>(Stride()), height, pattern);
        return;
    }
    ForEachPixelRun([&](uint8_t* run, size_t bytes) { fill(run, bytes, pattern); });
}

namespace reference {

void FillImage(Image& image, RgbColor colour)
{
    uint8_t* p = image.Bits.get();
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            StoreColor(p, colour);
            p += 3;
        }
        p += image.RowPad;
    }
}

}  // namespace reference

void ImageDocument::NewImage(int32_t width, int32_t height, RgbColor colour)
{
    Image image = Allocate(width, height);
    image.FillImage(colour);
    ReplaceImage(std::move(image));
    FileName = UntitledName;
    Untitled = true;
}
