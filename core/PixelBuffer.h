// Blocks of pixel bytes, and the one cache of them: large buffers released
// are kept for the next buffer of their size, and an editing session can
// have buffers of its image's size made ready ahead, so that the copies and
// new images of a run of commands land in memory already touched.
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
// size costs more than copying the image, and far more when the kernel has
// to gather free memory for it; so a buffer of 2 MiB or more is made cheap
// to touch: the last three such buffers released or made ready by
// KeepPixelsReady are kept and handed out again for the same size, and
// fresh ones are mapped on a 2 MiB boundary and ask the kernel for large
// pages where it offers them (a fault per 2 MiB rather than per 4 KiB).
// When memory runs short the kept buffers are given back, and none is made
// ready until the next KeepPixelsReady, before failing. Thread-safe.
PixelBuffer AllocatePixels(size_t size) noexcept;

// Asks for buffers of size bytes to be kept ready: a thread of their own
// maps and touches them off the caller's path until two of that size are
// kept, then ends; called again after they were taken, it makes more. The
// size replaces the one asked for before; one under 2 MiB (such buffers are
// cheap) stops the preparing. An editing session calls it after each change
// with its image's size, so that the copy of the next command finds touched
// memory although the history grows by one buffer a command.
void KeepPixelsReady(size_t size) noexcept;

// Gives every kept buffer back and stops the preparing until the next
// KeepPixelsReady, waiting for a buffer being made to be given back too. For
// the tests and benchmarks that start from nothing kept; AllocatePixels does
// the same when memory runs short.
void ReleaseKeptPixels() noexcept;

// Waits until the buffers asked for by KeepPixelsReady are ready (or the
// preparing stopped), as a user's pause after an Open gives them time to be.
// For the tests and benchmarks.
void WaitForReadyPixels() noexcept;

// Bytes of the large buffers kept for reuse: of those of size bytes, or of
// all when size is 0. For the tests of what the cache holds.
size_t KeptPixelBytes(size_t size = 0) noexcept;
