/*
 * Reads and writes 24-bit BMP files for image documents. A load opens the path and refuses
 * anything but a regular file, lets save::RollBackInterruptedSave undo a broken in-place save,
 * then reads the 54 header bytes. CheckBmpHeaders validates those bytes into a BmpLayout,
 * AllocateBmpImage sizes the buffer, and the pixels are read from PixelOffset and flipped when
 * stored top-down. ParseBmp runs the same checks over bytes already in memory. A save serializes
 * the held headers little-endian and hands them with the pixels to WriteFileSafely.
 */
#include "core/Bmp.h"

#include "core/FileDescriptor.h"
#include "core/save/Rollback.h"
#include "core/save/SafeWrite.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Little-endian: bytes 0x34 0x12 give 0x1234, whatever the host's byte order.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// The unsigned value is reinterpreted modulo 2^32, so bytes FF FF FF FF give -1, as a negative
// top-down height needs.
int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(ReadU32(p)); }

void WriteU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void WriteU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Turns top-down rows into bottom-up ones in place.
void ReverseRows(uint8_t* bits, int32_t height, int32_t stride)
{
    // One row of scratch space; low and high swap rows moving inwards until they meet, so with
    // height 3 rows 0 and 2 swap and row 1 stays, and with height 1 nothing moves.
    std::unique_ptr<uint8_t[]> row(new uint8_t[static_cast<size_t>(stride)]);
    uint8_t* low = bits;
    uint8_t* high = bits + static_cast<size_t>(height - 1) * stride;
    for (; low < high; low += stride, high -= stride) {
        std::memcpy(row.get(), low, static_cast<size_t>(stride));
        std::memcpy(low, high, static_cast<size_t>(stride));
        std::memcpy(high, row.get(), static_cast<size_t>(stride));
    }
}

// A read that goes on after a short count and an interruption.
bool ReadFully(int fd, uint8_t* out, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, out, size);
        // An interrupted read is retried; a zero count is end of file before size bytes arrived
        // and fails like an error.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

void InstallImage(ImageDocument& doc, BmpImage&& image, const std::string& path)
{
    doc.ReplaceImage(std::move(image));
    doc.FileName = path;
    doc.Untitled = false;
}

// The 54 header bytes at p, as they are, nothing checked.
void DecodeHeaders(const uint8_t* p, BITMAPFILEHEADER& fh, BITMAPINFOHEADER& ih)
{
    // Offsets follow the packed on-disk layout, a 14-byte file header then the 40-byte info
    // header, so they do not depend on how the structs are padded in memory.
    fh.bfType = ReadU16(p + 0);
    fh.bfSize = ReadU32(p + 2);
    fh.bfReserved1 = ReadU16(p + 6);
    fh.bfReserved2 = ReadU16(p + 8);
    fh.bfOffBits = ReadU32(p + 10);
    ih.biSize = ReadU32(p + 14);
    ih.biWidth = ReadI32(p + 18);
    ih.biHeight = ReadI32(p + 22);
    ih.biPlanes = ReadU16(p + 26);
    ih.biBitCount = ReadU16(p + 28);
    ih.biCompression = ReadU32(p + 30);
    ih.biSizeImage = ReadU32(p + 34);
    ih.biXPelsPerMeter = ReadI32(p + 38);
    ih.biYPelsPerMeter = ReadI32(p + 42);
    ih.biClrUsed = ReadU32(p + 46);
    ih.biClrImportant = ReadU32(p + 50);
}

}  // namespace

BmpError CheckBmpHeaders(std::span<const uint8_t> head, uint64_t fileSize, BmpLayout& layout)
{
    // Both the bytes supplied and the whole file must hold the 54 header bytes.
    if (head.size() < BmpHeadersSize || fileSize < BmpHeadersSize)
        return BmpError::BadFormat;
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    DecodeHeaders(head.data(), fh, ih);

    if (fh.bfType != BmpSignature || ih.biPlanes != 1)
        return BmpError::BadFormat;
    if (ih.biCompression != 0 || ih.biBitCount != 24)
        return BmpError::Unsupported;
    // The magnitude of a top-down height is taken in 64 bits: -2^31 has none
    // in 32.
    const int64_t heightMagnitude = ih.biHeight < 0 ? -static_cast<int64_t>(ih.biHeight) : ih.biHeight;
    // TooLarge is tested before the lower bounds, so a negative width gets past here and is
    // refused as BadFormat just below.
    if (ih.biWidth > MaxImageSide || heightMagnitude > MaxImageSide)
        return BmpError::TooLarge;
    if (ih.biWidth < 1 || ih.biHeight == 0)
        return BmpError::BadFormat;

    // An offset below 54, such as 0, would point into the headers, so the pixels are then taken
    // from 54.
    const uint64_t offset = fh.bfOffBits >= BmpHeadersSize ? fh.bfOffBits : BmpHeadersSize;
    if (offset > fileSize)
        return BmpError::BadFormat;
    int32_t pad = 0;
    const int32_t height = static_cast<int32_t>(heightMagnitude);
    const int32_t size = ImageDocument::CalcImageSize(ih.biWidth, height, pad);
    // The subtraction cannot wrap, since offset <= fileSize was checked above; the file must hold
    // a whole image after the offset, whatever bfSize says.
    if (fileSize - offset < static_cast<uint64_t>(size))
        return BmpError::BadFormat;

    layout.TopDown = ih.biHeight < 0;
    // The stored height becomes the positive row count, which the readers pass to ReverseRows, and
    // TopDown alone remembers the original sign.
    ih.biHeight = height;
    ih.biSize = BmpInfoHeaderSize;
    if (offset != BmpHeadersSize) {
        // The colour table or gap before the pixels is not written back.
        ih.biClrUsed = 0;
        ih.biClrImportant = 0;
    }
    fh.bfOffBits = BmpHeadersSize;
    fh.bfSize = BmpHeadersSize + static_cast<uint32_t>(size);
    layout.FileHeader = fh;
    layout.InfoHeader = ih;
    layout.PixelOffset = offset;
    layout.ImageSize = size;
    layout.RowPad = pad;
    return BmpError::None;
}

BmpError AllocateBmpImage(const BmpLayout& layout, BmpImage& image)
{
    image.FileHeader = layout.FileHeader;
    image.InfoHeader = layout.InfoHeader;
    image.ImageSize = layout.ImageSize;
    image.RowPad = layout.RowPad;
    image.Bits = AllocatePixels(static_cast<size_t>(layout.ImageSize));
    return image.Bits ? BmpError::None : BmpError::OutOfMemory;
}

BmpError ParseBmp(std::span<const uint8_t> bytes, BmpImage& image)
{
    BmpLayout layout;
    if (BmpError e = CheckBmpHeaders(bytes, bytes.size(), layout); e != BmpError::None)
        return e;
    // Built in a local so that image stays untouched when allocation fails.
    BmpImage result;
    if (BmpError e = AllocateBmpImage(layout, result); e != BmpError::None)
        return e;
    // CheckBmpHeaders, given bytes.size() as the file size, has ensured that ImageSize bytes
    // follow PixelOffset.
    std::memcpy(result.Bits.get(), bytes.data() + layout.PixelOffset, static_cast<size_t>(layout.ImageSize));
    if (layout.TopDown)
        ReverseRows(result.Bits.get(), layout.InfoHeader.biHeight, 3 * layout.InfoHeader.biWidth + layout.RowPad);
    image = std::move(result);
    return BmpError::None;
}

BmpError ReadBmpFile(const std::string& path, BmpImage& image)
{
    // Non-blocking open, so that a FIFO cannot stall us before the check
    // below turns it away.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return BmpError::CannotOpen;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return BmpError::CannotOpen;
    // The descriptor goes back to blocking reads; should F_GETFL fail, the flags are left as they
    // are.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    // An in-place save of the file that never finished is rolled back
    // first; where its backup cannot be put back, the backup is read
    // instead: it holds the whole old file.
    save::Rollback rollback = save::RollBackInterruptedSave(fd.get(), path);
    if (rollback.OldFile.valid())
        fd = std::move(rollback.OldFile);
    // Measured again because fd may now be the backup, whose size is the one to read.
    if (::fstat(fd.get(), &st) != 0)
        return BmpError::CannotOpen;

    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    uint8_t head[BmpHeadersSize] = {};
    // A file shorter than 54 bytes is read only as far as it goes, so CheckBmpHeaders reports it
    // as BadFormat instead of the read failing; an empty file reads nothing.
    const size_t headSize = fileSize < BmpHeadersSize ? static_cast<size_t>(fileSize) : BmpHeadersSize;
    if (!ReadFully(fd.get(), head, headSize))
        return BmpError::BadFormat;
    BmpLayout layout;
    if (BmpError e = CheckBmpHeaders(std::span<const uint8_t>(head, headSize), fileSize, layout);
        e != BmpError::None)
        return e;
    BmpImage result;
    if (BmpError e = AllocateBmpImage(layout, result); e != BmpError::None)
        return e;
    // A file cut short or replaced since it was measured fails here.
    if (::lseek(fd.get(), static_cast<off_t>(layout.PixelOffset), SEEK_SET) < 0 ||
        !ReadFully(fd.get(), result.Bits.get(), static_cast<size_t>(layout.ImageSize)))
        return BmpError::BadFormat;
    if (layout.TopDown)
        ReverseRows(result.Bits.get(), layout.InfoHeader.biHeight, 3 * layout.InfoHeader.biWidth + layout.RowPad);
    image = std::move(result);
    return BmpError::None;
}

// Each field goes to the offset DecodeHeaders reads it from, signed ones as their two's-complement
// bits, so decoding the output gives the same headers back.
void SerializeBmpHeaders(const BITMAPFILEHEADER& fh, const BITMAPINFOHEADER& ih, uint8_t out[BmpHeadersSize])
{
    WriteU16(out + 0, fh.bfType);
    WriteU32(out + 2, fh.bfSize);
    WriteU16(out + 6, fh.bfReserved1);
    WriteU16(out + 8, fh.bfReserved2);
    WriteU32(out + 10, fh.bfOffBits);
    WriteU32(out + 14, ih.biSize);
    WriteU32(out + 18, static_cast<uint32_t>(ih.biWidth));
    WriteU32(out + 22, static_cast<uint32_t>(ih.biHeight));
    WriteU16(out + 26, ih.biPlanes);
    WriteU16(out + 28, ih.biBitCount);
    WriteU32(out + 30, ih.biCompression);
    WriteU32(out + 34, ih.biSizeImage);
    WriteU32(out + 38, static_cast<uint32_t>(ih.biXPelsPerMeter));
    WriteU32(out + 42, static_cast<uint32_t>(ih.biYPelsPerMeter));
    WriteU32(out + 46, ih.biClrUsed);
    WriteU32(out + 50, ih.biClrImportant);
}

BmpError WriteBmpFile(const std::string& path, const BITMAPFILEHEADER& fileHeader,
                      const BITMAPINFOHEADER& infoHeader, const uint8_t* pixels, size_t size, std::error_code* cause)
{
    uint8_t head[BmpHeadersSize];
    SerializeBmpHeaders(fileHeader, infoHeader, head);
    // The headers and the pixels go to WriteFileSafely as two spans, headers first.
    const std::span<const uint8_t> parts[] = {head, {pixels, size}};
    const std::error_code e = WriteFileSafely(path, parts);
    if (cause)
        *cause = e;
    return e ? BmpError::CannotWrite : BmpError::None;
}

BmpError SaveDocument(const ImageDocument& doc, const std::string& path, std::error_code* cause)
{
    return WriteBmpFile(path, doc.FileHeader, doc.InfoHeader, doc.Bits.get(), static_cast<size_t>(doc.ImageSize),
                        cause);
}

BmpError LoadDocument(ImageDocument& doc, const std::string& path)
{
    BmpImage image;
    const BmpError e = ReadBmpFile(path, image);
    if (e == BmpError::None)
        InstallImage(doc, std::move(image), path);
    return e;
}
