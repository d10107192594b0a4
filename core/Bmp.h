// Reading and writing 24-bit uncompressed BMP files.
//
// The reader is a defensive parser: every header field it relies on is
// checked before use, and sizes come from the checked width and height only,
// never from bfSize or biSizeImage. What it accepts:
//   - "BM", one plane, 24 bits, no compression, width 1..MaxImageSide,
//     height 1..MaxImageSide or -1..-MaxImageSide (rows stored top-down,
//     turned bottom-up here);
//   - the pixels at bfOffBits when that is 54 or more (larger info headers,
//     colour tables, gaps), else at 54.
// The checks run in a fixed order and the first failing one decides the
// error. The headers handed back describe the file that a save will write:
// biSize 40, bfOffBits 54, bfSize 54 + ImageSize, a positive height, and no
// colour counts when the pixels did not start at 54.
#pragma once

#include "core/Document.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

enum class BmpError {
    None,
    CannotOpen,     // file missing, unreadable, or not a regular file
    BadFormat,      // not "BM", planes not 1, short, empty size, bad offset
    Unsupported,    // not 24 bits, or compressed
    TooLarge,       // a side above MaxImageSide
    OutOfMemory,    // the pixel buffer could not be allocated
    CannotWrite,    // any failure while saving (core/save/SafeWrite.h says what is left)
};

// What the reader hands back: a whole image, ready for ReplaceImage.
using BmpImage = Image;

// Where the pixels of a checked file lie.
struct BmpLayout {
    BITMAPFILEHEADER FileHeader;   // as they will be held after a load
    BITMAPINFOHEADER InfoHeader;
    uint64_t PixelOffset = 0;
    int32_t ImageSize = 0;
    int32_t RowPad = 0;
    bool TopDown = false;
};

// Checks the first bytes of a file (up to 54 are looked at) of fileSize bytes
// in all.
BmpError CheckBmpHeaders(std::span<const uint8_t> head, uint64_t fileSize, BmpLayout& layout);

// Gives image the headers and layout of a checked file and a buffer for its
// pixels, not yet read; OutOfMemory when the buffer cannot be had.
BmpError AllocateBmpImage(const BmpLayout& layout, BmpImage& image);

// Parses a whole file held in memory.
BmpError ParseBmp(std::span<const uint8_t> bytes, BmpImage& image);

// Reads a file. Only regular files are opened (a FIFO or device never blocks
// the reader). An in-place save of the file that never finished is rolled
// back first (core/save/Rollback.h).
BmpError ReadBmpFile(const std::string& path, BmpImage& image);

// The 54 header bytes as written.
void SerializeBmpHeaders(const BITMAPFILEHEADER& fileHeader, const BITMAPINFOHEADER& infoHeader,
                         uint8_t out[BmpHeadersSize]);

// Writes the headers and size bytes of pixels to path through
// WriteFileSafely (core/save/SafeWrite.h): the file keeps its links, owner,
// group, mode and attributes; CannotWrite on any failure, with the system's
// cause in *cause when it is given (cleared on success).
BmpError WriteBmpFile(const std::string& path, const BITMAPFILEHEADER& fileHeader,
                      const BITMAPINFOHEADER& infoHeader, const uint8_t* pixels, size_t size,
                      std::error_code* cause = nullptr);

// Writes the document to path (nothing in the document changes).
BmpError SaveDocument(const ImageDocument& doc, const std::string& path, std::error_code* cause = nullptr);

// Loads path into the document: on success the document holds the file's
// image under that name, Untitled false; on failure it is as it
// was.
BmpError LoadDocument(ImageDocument& doc, const std::string& path);
