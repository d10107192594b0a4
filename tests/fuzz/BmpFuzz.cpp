// libFuzzer target of the BMP reader. Every input goes through ParseBmp,
// through CheckBmpHeaders (with the true length and with the length the file
// claims in bfSize), and through ReadBmpFile as a file in memory. Besides
// crashes, leaks and undefined behaviour, it stops on any broken promise of
// the reader:
//   - the three paths agree on the error and, for an accepted file, on every
//     byte;
//   - an accepted file has a size within 1..2048 each way, a buffer of
//     height * (3 * width + width mod 4) bytes, and headers that describe the
//     file a save writes (biSize 40, bfOffBits 54, bfSize 54 + ImageSize);
//   - its buffer rows are the file's rows from the pixel offset, bottom-up;
//   - what a save writes of it is accepted again and gives the same headers
//     and bytes;
//   - a refused file leaves no buffer behind.
#include "core/Bmp.h"
#include "support/TestImages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

#define REQUIRE(condition)                                                                   \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            std::fprintf(stderr, "bmp_fuzz: broken promise: %s (line %d)\n", #condition, __LINE__); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

using testimg::SameImage;

void CheckAccepted(std::span<const uint8_t> bytes, const BmpImage& image, const BmpLayout& layout)
{
    const int32_t width = image.InfoHeader.biWidth;
    const int32_t height = image.InfoHeader.biHeight;
    REQUIRE(width >= 1 && width <= MaxImageSide);
    REQUIRE(height >= 1 && height <= MaxImageSide);
    REQUIRE(image.RowPad == width % 4);
    const int32_t stride = 3 * width + image.RowPad;
    REQUIRE(stride % 4 == 0);
    REQUIRE(image.ImageSize == height * stride);
    REQUIRE(image.Bits);
    REQUIRE(image.InfoHeader.biSize == BmpInfoHeaderSize);
    REQUIRE(image.FileHeader.bfOffBits == BmpHeadersSize);
    REQUIRE(image.FileHeader.bfSize == BmpHeadersSize + static_cast<uint32_t>(image.ImageSize));
    REQUIRE(image.FileHeader.bfType == BmpSignature);
    REQUIRE(image.InfoHeader.biPlanes == 1 && image.InfoHeader.biBitCount == 24);
    REQUIRE(image.InfoHeader.biCompression == 0);

    // The pixels: from bfOffBits (54 when that is less), bottom-up.
    const uint32_t offBits = ReadU32(bytes.data() + 10);
    const uint64_t offset = std::max<uint64_t>(offBits, BmpHeadersSize);
    REQUIRE(layout.PixelOffset == offset);
    REQUIRE(offset + static_cast<uint64_t>(image.ImageSize) <= bytes.size());
    const bool topDown = static_cast<int32_t>(ReadU32(bytes.data() + 22)) < 0;
    REQUIRE(layout.TopDown == topDown);
    for (int32_t row = 0; row < height; ++row) {
        const int32_t fileRow = topDown ? height - 1 - row : row;
        REQUIRE(std::memcmp(image.Bits.get() + static_cast<size_t>(row) * stride,
                            bytes.data() + offset + static_cast<size_t>(fileRow) * stride,
                            static_cast<size_t>(stride)) == 0);
    }

    // What a save writes is a file the reader takes back unchanged.
    std::vector<uint8_t> saved(BmpHeadersSize + static_cast<size_t>(image.ImageSize));
    SerializeBmpHeaders(image.FileHeader, image.InfoHeader, saved.data());
    std::memcpy(saved.data() + BmpHeadersSize, image.Bits.get(), static_cast<size_t>(image.ImageSize));
    BmpImage again;
    REQUIRE(ParseBmp(saved, again) == BmpError::None);
    REQUIRE(SameImage(image, again));
}

// The same bytes read through the file reader, from a file in memory.
void CheckFileReader(std::span<const uint8_t> bytes, BmpError expected, const BmpImage& parsed)
{
    const int fd = ::memfd_create("bmp_fuzz", MFD_CLOEXEC);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        REQUIRE(put > 0);
        done += static_cast<size_t>(put);
    }
    BmpImage image;
    const BmpError e = ReadBmpFile("/proc/self/fd/" + std::to_string(fd), image);
    ::close(fd);
    REQUIRE(e == expected);
    if (e == BmpError::None)
        REQUIRE(SameImage(image, parsed));
    else
        REQUIRE(!image.Bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    const std::span<const uint8_t> head = bytes.first(std::min<size_t>(size, BmpHeadersSize));

    BmpImage image;
    const BmpError e = ParseBmp(bytes, image);
    BmpLayout layout;
    const BmpError checked = CheckBmpHeaders(head, size, layout);
    REQUIRE(checked == e);
    if (e == BmpError::None)
        CheckAccepted(bytes, image, layout);
    else
        REQUIRE(!image.Bits);

    // The length a file claims (bfSize) may be anything: the check must not
    // overflow on it, and what it accepts must fit in that length.
    if (size >= 6) {
        const uint64_t claimed = ReadU32(data + 2);
        BmpLayout claimedLayout;
        if (CheckBmpHeaders(head, claimed, claimedLayout) == BmpError::None)
            REQUIRE(claimedLayout.PixelOffset + static_cast<uint64_t>(claimedLayout.ImageSize) <= claimed);
    }

    CheckFileReader(bytes, e, image);
    return 0;
}
