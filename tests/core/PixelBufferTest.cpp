#include "core/PixelBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t Largest = 3 * size_t{2048} * 2048;

// How many pages of a large buffer are in memory, and of how many.
struct Residency {
    size_t Resident = 0, Pages = 0;
};

Residency ResidencyOf(const uint8_t* bits, size_t size)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    Residency r;
    r.Pages = (size + page - 1) / page;
    std::vector<unsigned char> states(r.Pages);
    if (::mincore(const_cast<uint8_t*>(bits), r.Pages * page, states.data()) != 0)
        return {};
    for (unsigned char state : states)
        r.Resident += state & 1;
    return r;
}

}  // namespace

// A large buffer released is handed out again for the same size, so that an
// undo copy or an operation's new image lands in memory already touched;
// fresh large buffers start on a 2 MiB boundary, where large pages fit. The
// cache holds the three released last.
TEST(PixelCache, ReleasedLargeBuffersAreHandedOutAgainForTheSameSize)
{
    ReleaseKeptPixels();
    PixelBuffer first = AllocatePixels(Largest);
    ASSERT_TRUE(first);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first.get()) % (size_t{2} << 20), 0u);
    const uint8_t* const address = first.get();
    first.reset();
    EXPECT_EQ(KeptPixelBytes(), Largest);
    PixelBuffer other = AllocatePixels(Largest + 4096);   // another size: not that one
    ASSERT_TRUE(other);
    EXPECT_NE(other.get(), address);
    EXPECT_EQ(KeptPixelBytes(), Largest);
    PixelBuffer again = AllocatePixels(Largest);
    EXPECT_EQ(again.get(), address);
    EXPECT_EQ(KeptPixelBytes(), 0u);

    // Four released: the oldest goes back to the system.
    PixelBuffer third = AllocatePixels(Largest - 4096);
    PixelBuffer fourth = AllocatePixels(Largest - 8192);
    other.reset();
    again.reset();
    third.reset();
    fourth.reset();
    EXPECT_EQ(KeptPixelBytes(), 3 * Largest - 12288);
    ReleaseKeptPixels();
    EXPECT_EQ(KeptPixelBytes(), 0u);
}

// Buffers asked for are mapped and touched on the cache's own thread until
// two of the size are kept, and no more; one taken is made again when asked
// again; another size replaces the first, and a small one stops the making.
TEST(PixelCache, BuffersAskedForAreMadeReadyTouchedAndNoMore)
{
    ReleaseKeptPixels();
#if !defined(__SANITIZE_ADDRESS__)   // there the C library's blocks may be memory used before
    {
        const PixelBuffer fresh = AllocatePixels(Largest);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(ResidencyOf(fresh.get(), Largest).Resident, 0u) << "a fresh buffer is not touched yet";
    }
    ReleaseKeptPixels();
#endif
    KeepPixelsReady(Largest);
    WaitForReadyPixels();
    EXPECT_EQ(KeptPixelBytes(), 2 * Largest);
    KeepPixelsReady(Largest);
    WaitForReadyPixels();
    EXPECT_EQ(KeptPixelBytes(), 2 * Largest) << "two are enough";

    const PixelBuffer ready = AllocatePixels(Largest);
    ASSERT_TRUE(ready);
    const Residency r = ResidencyOf(ready.get(), Largest);
    EXPECT_GT(r.Pages, 0u);
    EXPECT_EQ(r.Resident, r.Pages) << "a buffer made ready is touched";
    EXPECT_EQ(KeptPixelBytes(), Largest);
    KeepPixelsReady(Largest);
    WaitForReadyPixels();
    EXPECT_EQ(KeptPixelBytes(), 2 * Largest) << "the one taken is made again";

    const size_t quarter = Largest / 4;
    KeepPixelsReady(quarter);
    WaitForReadyPixels();
    EXPECT_EQ(KeptPixelBytes(quarter), 2 * quarter) << "the new size in place of the old";
    EXPECT_EQ(KeptPixelBytes(), Largest + 2 * quarter) << "three buffers at most";
    const PixelBuffer taken = AllocatePixels(quarter);
    KeepPixelsReady(4096);
    WaitForReadyPixels();
    EXPECT_EQ(KeptPixelBytes(quarter), quarter) << "a small size makes nothing";
    ReleaseKeptPixels();
}
