// The pixel cache when the address space runs short, and in a child of
// fork: run in child processes (support/ChildProcess.h).
#include "core/PixelBuffer.h"
#include "support/AddressSpace.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr size_t Largest = 3 * size_t{2048} * 2048;

}  // namespace

// Two buffers made ready hold 24 MiB. With 4 MiB of address space to spare,
// a 20 MiB buffer is had by giving them back; asked for again while memory
// is short, none is made, and asking does not hang.
TEST(PixelCacheMemory, ReadyBuffersAreGivenBackWhenMemoryRunsShort)
{
#ifndef BMPEDIT_ADDRESS_SPACE_LIMITS
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    const child::Result r = child::Run([] {
        ReleaseKeptPixels();
        KeepPixelsReady(Largest);
        WaitForReadyPixels();
        std::string out = "ready " + std::to_string(KeptPixelBytes() / Largest);
        const addressspace::Cap cap(size_t{4} << 20);
        if (!cap.IsSet())
            return std::string("setrlimit failed");
        const PixelBuffer other = AllocatePixels(size_t{20} << 20);
        out += other ? ", had" : ", refused";
        out += ", kept " + std::to_string(KeptPixelBytes());
        KeepPixelsReady(Largest);
        WaitForReadyPixels();
        out += ", then " + std::to_string(KeptPixelBytes());
        return out;
    });
    ASSERT_TRUE(r.Exited) << "signal " << r.Status;
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(r.Output, "ready 2, had, kept 0, then 0");
#endif
}

// The thread that makes buffers ready does not live on in a child of fork;
// the child makes its own, instead of waiting for one it does not have.
TEST(PixelCacheFork, AChildMakesBuffersReadyWithAThreadOfItsOwn)
{
    KeepPixelsReady(Largest);
    WaitForReadyPixels();
    child::Options options;
    options.TimeLimit = 20;
    const child::Result r = child::Run(
        [] {
            ReleaseKeptPixels();
            KeepPixelsReady(Largest);
            WaitForReadyPixels();
            return std::to_string(KeptPixelBytes() / Largest);
        },
        options);
    ReleaseKeptPixels();
    ASSERT_TRUE(r.Exited) << "signal " << r.Status;
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(r.Output, "2");
}
