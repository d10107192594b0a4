#include "core/UndoHistory.h"
#include "support/ChildProcess.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using testimg::SameImage;

// Replaces the document's image the way a command does: capture, change,
// commit.
void RunCommand(UndoHistory& history, ImageDocument& doc, ImageDocument next)
{
    UndoHistory::Snapshot before = history.Capture(doc);
    ASSERT_FALSE(before.Empty());
    doc.ReplaceImage(std::move(static_cast<Image&>(next)));
    history.Commit(std::move(before));
}

// Images of different sizes and paddings, so a mix-up of headers, sizes or
// buffers shows; or of one size, so that buffers are passed on from step to
// step.
std::vector<ImageDocument> States(int count, bool sameSize = false)
{
    std::vector<ImageDocument> states;
    for (int i = 0; i < count; ++i)
        states.push_back(sameSize ? testimg::RandomDocument(5, 3, 100 + static_cast<uint32_t>(i))
                                  : testimg::RandomDocument(3 + i, 5 - i % 3, 100 + static_cast<uint32_t>(i)));
    return states;
}

}  // namespace

TEST(UndoHistory, UndoAndRedoWalkEveryStateBackAndForthInEveryByte)
{
    const std::vector<ImageDocument> states = States(5);
    ImageDocument doc = testimg::Copy(states[0]);
    doc.FileName = "/tmp/kept.bmp";
    doc.Modified = true;
    doc.BackColor = 0x123456;
    UndoHistory history;
    history.Reset();
    for (int i = 1; i < 5; ++i)
        RunCommand(history, doc, testimg::Copy(states[i]));

    for (int i = 3; i >= 0; --i) {
        ASSERT_TRUE(history.Undo(doc));
        ASSERT_TRUE(SameImage(doc, states[i])) << "undo to state " << i;
    }
    EXPECT_FALSE(history.Undo(doc));
    EXPECT_TRUE(SameImage(doc, states[0])) << "an undo with no step changes nothing";
    for (int i = 1; i < 5; ++i) {
        ASSERT_TRUE(history.Redo(doc));
        ASSERT_TRUE(SameImage(doc, states[i])) << "redo to state " << i;
    }
    EXPECT_FALSE(history.Redo(doc));
    EXPECT_TRUE(SameImage(doc, states[4]));
    // Only the image travels: name, flags and background stay.
    EXPECT_EQ(doc.FileName, "/tmp/kept.bmp");
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(doc.BackColor, 0x123456u);
}

TEST(UndoHistory, ACommandAfterAnUndoForgetsTheRedoSteps)
{
    const std::vector<ImageDocument> states = States(4);
    ImageDocument doc = testimg::Copy(states[0]);
    UndoHistory history;
    RunCommand(history, doc, testimg::Copy(states[1]));
    RunCommand(history, doc, testimg::Copy(states[2]));
    history.Undo(doc);
    RunCommand(history, doc, testimg::Copy(states[3]));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_FALSE(history.Redo(doc));
    ASSERT_TRUE(history.Undo(doc));
    EXPECT_TRUE(SameImage(doc, states[1]));
    ASSERT_TRUE(history.Undo(doc));
    EXPECT_TRUE(SameImage(doc, states[0]));
}

namespace {

struct BudgetCase {
    std::string Name;
    size_t MaxSteps, MaxBytes;
    int Commands;
    int OldestReachable;   // index of the state the last possible undo gives
    bool SameSize = false;
};

class UndoBudgetTest : public ::testing::TestWithParam<BudgetCase> {};

}  // namespace

// States(n) holds images of 3..n+2 pixels wide, 5, 4 or 3 rows; with their
// padding the first six take 60, 48, 48, 100, 96 and 72 bytes.
TEST_P(UndoBudgetTest, DropsTheOldestStepsFirst)
{
    const BudgetCase c = GetParam();
    const std::vector<ImageDocument> states = States(c.Commands + 1, c.SameSize);
    ImageDocument doc = testimg::Copy(states[0]);
    UndoHistory history(c.MaxSteps, c.MaxBytes);
    for (int i = 1; i <= c.Commands; ++i)
        RunCommand(history, doc, testimg::Copy(states[i]));
    EXPECT_LE(history.UndoSteps(), c.MaxSteps);
    EXPECT_LE(history.StoredBytes(), c.MaxBytes);
    while (history.Undo(doc)) {
    }
    EXPECT_TRUE(SameImage(doc, states[c.OldestReachable]));
    // Undo and redo move steps, they never drop one.
    int redone = 0;
    while (history.Redo(doc))
        ++redone;
    EXPECT_EQ(redone, c.Commands - c.OldestReachable);
    EXPECT_TRUE(SameImage(doc, states[c.Commands]));
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, UndoBudgetTest,
    ::testing::Values(BudgetCase{"within_both", 20, 1 << 20, 6, 0},
                      BudgetCase{"twenty_steps_of_twenty_five", 20, 1 << 20, 25, 5},
                      BudgetCase{"three_steps", 3, 1 << 20, 6, 3},
                      BudgetCase{"three_steps_of_one_size", 3, 1 << 20, 9, 6, true},
                      // Steps come before a buffer kept aside: three 48-byte
                      // steps, and no room for a fourth buffer.
                      BudgetCase{"bytes_for_three_of_one_size", 20, 144, 9, 6, true},
                      // 72 + 96 + 100 = 268 bytes fit in 270, 48 more do not.
                      BudgetCase{"bytes_for_three_images", 20, 270, 6, 3},
                      BudgetCase{"no_image_fits", 20, 10, 4, 4}),
    [](const auto& info) { return info.param.Name; });

TEST(UndoHistory, KnowsWhenTheImageIsTheOneLastLoadedOrSaved)
{
    const std::vector<ImageDocument> states = States(4);
    ImageDocument doc = testimg::Copy(states[0]);
    UndoHistory history;
    history.Reset();
    EXPECT_TRUE(history.AtSavedState()) << "just loaded";
    RunCommand(history, doc, testimg::Copy(states[1]));
    EXPECT_FALSE(history.AtSavedState());
    history.Undo(doc);
    EXPECT_TRUE(history.AtSavedState()) << "undone back to the loaded image";
    history.Redo(doc);
    EXPECT_FALSE(history.AtSavedState());

    history.MarkSaved();   // state 1 saved
    RunCommand(history, doc, testimg::Copy(states[2]));
    history.Undo(doc);
    EXPECT_TRUE(history.AtSavedState()) << "undone back to the saved image";
    history.Undo(doc);
    EXPECT_FALSE(history.AtSavedState()) << "the loaded image is no longer the one on disk";
    history.Redo(doc);
    EXPECT_TRUE(history.AtSavedState());
    // A new command replaces the redo branch; the saved image stays
    // reachable by undo.
    RunCommand(history, doc, testimg::Copy(states[3]));
    EXPECT_FALSE(history.AtSavedState());
    history.Undo(doc);
    EXPECT_TRUE(history.AtSavedState());
}

TEST(UndoHistory, TheSavedImageDroppedByTheBudgetIsNeverReachedAgain)
{
    const std::vector<ImageDocument> states = States(4);
    ImageDocument doc = testimg::Copy(states[0]);
    UndoHistory history(2, 1 << 20);
    history.Reset();
    for (int i = 1; i < 4; ++i)
        RunCommand(history, doc, testimg::Copy(states[i]));
    while (history.Undo(doc))
        EXPECT_FALSE(history.AtSavedState());
    EXPECT_TRUE(SameImage(doc, states[1]));
}

TEST(UndoHistory, ResetForgetsEveryStep)
{
    const std::vector<ImageDocument> states = States(3);
    ImageDocument doc = testimg::Copy(states[0]);
    UndoHistory history;
    RunCommand(history, doc, testimg::Copy(states[1]));
    RunCommand(history, doc, testimg::Copy(states[2]));
    history.Undo(doc);
    history.Reset();
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.StoredBytes(), 0u);
    EXPECT_TRUE(history.AtSavedState());
    EXPECT_FALSE(history.Undo(doc));
    EXPECT_TRUE(SameImage(doc, states[1]));
}

// After a copy that could not be made the command still runs: it is a
// change, and nothing before it can be restored any more.
TEST(UndoHistory, AChangeWithoutASnapshotDropsTheHistory)
{
    const std::vector<ImageDocument> states = States(3);
    ImageDocument doc = testimg::Copy(states[0]);
    UndoHistory history;
    history.Reset();
    RunCommand(history, doc, testimg::Copy(states[1]));
    history.Commit(UndoHistory::Snapshot{});
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.AtSavedState());
    EXPECT_EQ(history.StoredBytes(), 0u);
    RunCommand(history, doc, testimg::Copy(states[2]));
    ASSERT_TRUE(history.Undo(doc));
    EXPECT_TRUE(SameImage(doc, states[1]));
    EXPECT_FALSE(history.Undo(doc));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define BMPEDIT_ADDRESS_SPACE_LIMITS 1
#endif

namespace {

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
    int KeptBefore = 0;    // large buffers of other sizes released just before
};

class UndoOutOfMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

}  // namespace

// A 2048 x 2048 copy (12 MiB) is asked for with too little address space for
// it: the history's steps, and the released buffers kept for reuse, are
// given back and the copy tried once more, so with enough to free the
// command stays undoable; with none, the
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
        for (int i = 0; i < c.KeptBefore; ++i)   // kept for reuse (see AllocatePixels)
            AllocatePixels((size_t{16} << 20) + static_cast<size_t>(i) * 4096).reset();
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
                                           MemoryCase{"nothing_to_give_back", 0, size_t{4} << 20, false},
                                           MemoryCase{"kept_buffers_to_give_back", 0, size_t{4} << 20, true, 2}),
                         [](const auto& info) { return info.param.Name; });
