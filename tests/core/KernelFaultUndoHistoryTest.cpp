// The undo history when the address space runs short: run in a child
// process under an address space limit (support/ChildProcess.h).
#include "core/UndoHistory.h"
#include "support/ChildProcess.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define BMPEDIT_ADDRESS_SPACE_LIMITS 1
#endif

namespace {

using testimg::SameImage;

// The child's address space now, from /proc/self/statm.
size_t AddressSpaceBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

struct MemoryCase {
    std::string Name;
    int StepsBefore;       // commands recorded before memory runs short
    size_t Headroom;       // address space left beyond what is in use
    bool CopyMade;         // the retry after dropping the history succeeds
};

class UndoOutOfMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

}  // namespace

// A 2048 x 2048 copy (12 MiB) is asked for with too little address space for
// it: the history's steps are given back and the copy tried once more, so
// with enough steps to free the command stays undoable; with none, the
// snapshot is empty and the command is recorded as a change with no way back.
TEST_P(UndoOutOfMemoryTest, DropsTheHistoryToMakeTheCopy)
{
#ifndef BMPEDIT_ADDRESS_SPACE_LIMITS
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    const MemoryCase c = GetParam();
    const child::Result r = child::Run([&] {
        ImageDocument doc = testimg::RandomDocument(MaxImageSide, MaxImageSide, 1);
        UndoHistory history;
        history.Reset();
        for (int i = 0; i < c.StepsBefore; ++i)
            history.Commit(history.Capture(doc));
        const ImageDocument expected = testimg::Copy(doc);
        rlimit unlimited{};
        ::getrlimit(RLIMIT_AS, &unlimited);
        rlimit limit = unlimited;
        limit.rlim_cur = AddressSpaceBytes() + c.Headroom;
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return std::string("setrlimit failed");
        UndoHistory::Snapshot before = history.Capture(doc);
        ::setrlimit(RLIMIT_AS, &unlimited);
        std::string out = before.Empty() ? "empty" : "copy";
        out += " steps=" + std::to_string(history.UndoSteps());
        testimg::SetRgb(doc, 0, 0, 0x010203);   // the command runs
        history.Commit(std::move(before));
        out += " undo=" + std::to_string(history.Undo(doc));
        out += SameImage(doc, expected) ? " restored" : " changed";
        return out;
    });
    ASSERT_TRUE(r.Exited) << "signal " << r.Status;
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(r.Output, c.CopyMade ? "copy steps=0 undo=1 restored" : "empty steps=0 undo=0 changed");
#endif
}

INSTANTIATE_TEST_SUITE_P(Memory, UndoOutOfMemoryTest,
                         ::testing::Values(MemoryCase{"steps_to_give_back", 3, size_t{4} << 20, true},
                                           MemoryCase{"nothing_to_give_back", 0, size_t{4} << 20, false}),
                         [](const ::testing::TestParamInfo<MemoryCase>& info) { return info.param.Name; });
