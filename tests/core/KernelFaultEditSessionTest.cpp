// The copy a command takes for its undo step, refused by the kernel.
#include "core/EditSession.h"
#include "support/ChildProcess.h"
#include "support/EditSessionState.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

size_t AddressSpaceBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

// A 2048 x 2048 picture with steps both ways, then a command whose 12 MiB
// copy cannot be had: the command does not run, the memory failure reaches
// the caller, and the session is the same in every byte, step and mark.
TEST(EditSessionMemory, ACommandWhoseCopyIsRefusedLeavesTheSessionAsItWas)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    const child::Result r = child::Run([] {
        const auto none = [](const ImageDocument&) {};
        EditSession session;
        session.Install(testimg::RandomDocument(MaxImageSide, MaxImageSide, 3), none);
        for (uint32_t rgb : {0x010203u, 0x040506u, 0x070809u})
            session.Apply(
                [rgb](Image& image) {
                    testimg::SetRgb(static_cast<ImageDocument&>(image), 0, 0, rgb);
                    return true;
                },
                none);
        session.Undo(none);
        // Reading the state walks the history; it takes no copy.
        const sessiontest::SessionState before = sessiontest::Read(session);
        bool ran = false;
        rlimit unlimited{};
        ::getrlimit(RLIMIT_AS, &unlimited);
        rlimit limit = unlimited;
        limit.rlim_cur = AddressSpaceBytes() + (size_t{4} << 20);
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return std::string("setrlimit failed");
        std::string out;
        try {
            session.Apply(
                [&ran](Image& image) {
                    ran = true;
                    image.FillImage(0);
                    return true;
                },
                none);
            out = "applied";
        } catch (const std::bad_alloc&) {
            out = "refused";
        }
        ::setrlimit(RLIMIT_AS, &unlimited);
        out += ran ? " ran" : " not run";
        out += sessiontest::Read(session) == before ? " same" : " changed";
        return out;
    });
    ASSERT_TRUE(r.Exited) << "signal " << r.Status;
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(r.Output, "refused not run same");
#endif
}
