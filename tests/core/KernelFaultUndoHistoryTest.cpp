// The undo history when the address space runs short: run in a child
// process under an address space limit (support/ChildProcess.h).
#include "core/UndoHistory.h"
#include "support/AddressSpace.h"
#include "support/ChildProcess.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

using testimg::SameImage;

struct MemoryCase {
    std::string Name;
    int StepsBefore;       // commands recorded before memory runs short
    int KeptBefore = 0;    // large buffers of other sizes released just before
};

class UndoOutOfMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

}  // namespace

// A 2048 x 2048 copy (12 MiB) is asked for with 4 MiB of address space to
// spare: the copy is refused with std::bad_alloc and the history keeps every
// step it had, so that a command that could not be undone is not run and
// nothing of the past is lost for it. Released buffers kept for reuse (see
// AllocatePixels) are given back first, and with them the copy is made.
TEST_P(UndoOutOfMemoryTest, ARefusedCopyKeepsTheHistory)
{
#ifndef BMPEDIT_ADDRESS_SPACE_LIMITS
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    const MemoryCase c = GetParam();
    const child::Result r = child::Run([&] {
        ImageDocument doc = testimg::RandomDocument(MaxImageSide, MaxImageSide, 1);
        UndoHistory history;
        history.Reset();
        for (int i = 0; i < c.StepsBefore; ++i) {
            history.Commit(history.Capture(doc));
            testimg::SetRgb(doc, i, 0, 0x010203);
        }
        for (int i = 0; i < c.KeptBefore; ++i)
            AllocatePixels((size_t{16} << 20) + static_cast<size_t>(i) * 4096).reset();
        const ImageDocument expected = testimg::Copy(doc);
        const size_t stored = history.StoredBytes();
        std::string out;
        {
            const addressspace::Cap cap(size_t{4} << 20);
            if (!cap.IsSet())
                return std::string("setrlimit failed");
            try {
                history.Capture(doc);
                out = "copy";
            } catch (const std::bad_alloc&) {
                out = "refused";
            }
        }
        out += " steps=" + std::to_string(history.UndoSteps());
        out += history.StoredBytes() == stored ? " kept" : " lost";
        out += SameImage(doc, expected) ? " same" : " changed";
        return out;
    });
    ASSERT_TRUE(r.Exited) << "signal " << r.Status;
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(r.Output, std::string(c.KeptBefore > 0 ? "copy" : "refused") + " steps=" +
                            std::to_string(c.StepsBefore) + " kept same");
#endif
}

INSTANTIATE_TEST_SUITE_P(Memory, UndoOutOfMemoryTest,
                         ::testing::Values(MemoryCase{"with_steps", 3}, MemoryCase{"without_steps", 0},
                                           MemoryCase{"kept_buffers_to_give_back", 0, 2}),
                         [](const ::testing::TestParamInfo<MemoryCase>& info) { return info.param.Name; });
