// The copy a command takes for its undo step, refused by the kernel.
#include "core/EditSession.h"
#include "support/AddressSpace.h"
#include "support/ChildProcess.h"
#include "support/EditSessionState.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

// A 2048 x 2048 picture with steps both ways, then a command whose 12 MiB
// copy cannot be had: the command does not run, the memory failure reaches
// the caller, and the session is the same in every byte, step and mark.
TEST(EditSessionMemory, ACommandWhoseCopyIsRefusedLeavesTheSessionAsItWas)
{
#ifndef BMPEDIT_ADDRESS_SPACE_LIMITS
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
        // The buffers made ready for the next copy go first, so that the
        // copy meets the cap.
        ReleaseKeptPixels();
        bool ran = false;
        std::string out;
        {
            const addressspace::Cap cap(size_t{4} << 20);
            if (!cap.IsSet())
                return std::string("setrlimit failed");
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
        }
        out += ran ? " ran" : " not run";
        out += sessiontest::Read(session) == before ? " same" : " changed";
        return out;
    });
    ASSERT_TRUE(r.Exited) << "signal " << r.Status;
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(r.Output, "refused not run same");
#endif
}
