// The copy a command takes for its undo step, and the new image of a
// command that replaces the image, refused by the kernel.
#include "core/EditSession.h"
#include "support/AddressSpace.h"
#include "support/ChildProcess.h"
#include "support/EditSessionState.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>

namespace {

// A 2048 x 2048 picture with steps both ways.
EditSession LargeSession()
{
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
    return session;
}

}  // namespace

// The large picture with steps both ways, then a command whose 12 MiB
// copy cannot be had: the command does not run, the memory failure reaches
// the caller, and the session is the same in every byte, step and mark.
TEST(EditSessionMemory, ACommandWhoseCopyIsRefusedLeavesTheSessionAsItWas)
{
#ifndef BMPEDIT_ADDRESS_SPACE_LIMITS
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    const child::Result r = child::Run([] {
        const auto none = [](const ImageDocument&) {};
        EditSession session = LargeSession();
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

// A command that replaces the image whole keeps the old one as its undo
// step, uncopied: under a cap that refuses a copy of the large picture, a
// command that makes a small image still runs, and undo brings the large
// one back. One whose own new image cannot be had changes nothing.
TEST(EditSessionMemory, AReplacingCommandNeedsNoCopyAndOneRefusedChangesNothing)
{
#ifndef BMPEDIT_ADDRESS_SPACE_LIMITS
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    struct Case {
        const char* Name;
        int32_t Side;         // of the image the command makes
        const char* Expected;
    };
    const Case cases[] = {
        {"a small image", 64, "replaced, undone to the same"},
        {"an image as large", MaxImageSide, "refused same"},
    };
    for (const Case& c : cases) {
        const child::Result r = child::Run([side = c.Side] {
            const auto none = [](const ImageDocument&) {};
            EditSession session = LargeSession();
            sessiontest::SessionState before = sessiontest::Read(session);
            ReleaseKeptPixels();   // the new image is made under the cap, not taken from buffers made ready
            std::string out;
            {
                const addressspace::Cap cap(size_t{4} << 20);
                if (!cap.IsSet())
                    return std::string("setrlimit failed");
                try {
                    const bool replaced = session.Replace(
                        [side](const Image&) {
                            Image made = Image::Allocate(side, side);
                            made.FillImage(0x00FF00);
                            return std::optional<Image>(std::move(made));
                        },
                        none);
                    out = replaced && session.Document().Width() == side ? "replaced" : "not replaced";
                } catch (const std::bad_alloc&) {
                    out = "refused";
                }
            }
            if (out == "replaced") {
                session.Undo(none);
                out += ", undone to the";
                before.Redo.clear();   // the command forgot the redo step
                sessiontest::SessionState after = sessiontest::Read(session);
                after.Redo.clear();
                out += after == before ? " same" : " changed";
            } else {
                out += sessiontest::Read(session) == before ? " same" : " changed";
            }
            return out;
        });
        ASSERT_TRUE(r.Exited) << c.Name << ": signal " << r.Status;
        ASSERT_EQ(r.Status, 0) << c.Name << ": " << r.Output;
        EXPECT_EQ(r.Output, c.Expected) << c.Name;
    }
#endif
}
