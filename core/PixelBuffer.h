// Blocks of pixel bytes, and the one cache of them: large buffers released
// are kept for the next buffer of their size, so that the copies and new
// images of a run of commands land in memory already touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Releases a buffer of AllocatePixels; Size is the buffer's size when it
// is a large one (see AllocatePixels), else 0.
struct PixelBufferRelease {
    size_t Size = 0;
    void operator()(uint8_t* bits) const noexcept;
};

// One block of pixel bytes, from AllocatePixels.
using PixelBuffer = std::unique_ptr<uint8_t[], PixelBufferRelease>;

// size bytes, uninitialised; null when they cannot be had. The first touch
// of fresh memory costs a page fault per page, which at the largest image
// size costs more than copying the image on some machines, so a buffer of
// 2 MiB or more is made cheap to touch: the last two such buffers released
// are kept and handed out again for the same size (an undo copy after an
// Open, or an operation's new image, then lands in memory already touched),
// and fresh ones start on a 2 MiB boundary and ask the kernel for large
// pages where it offers them (a fault per 2 MiB rather than per 4 KiB).
// When memory runs short the kept buffers are given back before failing.
// Thread-safe.
PixelBuffer AllocatePixels(size_t size) noexcept;

// Bytes of the large buffers kept for reuse, for the tests of what the cache
// holds.
size_t KeptPixelBytes() noexcept;
