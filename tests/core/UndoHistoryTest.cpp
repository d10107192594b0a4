#include "core/UndoHistory.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    doc.Untitled = true;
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
    // Only the image travels: the name and its flag stay.
    EXPECT_EQ(doc.FileName, "/tmp/kept.bmp");
    EXPECT_TRUE(doc.Untitled);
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
                      // Three 48-byte steps fill the budget exactly.
                      BudgetCase{"bytes_for_three_of_one_size", 20, 144, 9, 6, true},
                      // 72 + 96 + 100 = 268 bytes fit in 270, 48 more do not.
                      BudgetCase{"bytes_for_three_images", 20, 270, 6, 3},
                      BudgetCase{"no_image_fits", 20, 10, 4, 4}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) { return info.param.Name; });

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

// A change recorded without a snapshot (an image without pixels had none to
// take) leaves nothing before it to restore.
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

// The oldest step let go by a full history hands its buffer to the next
// copy of that size, through the allocator's cache: once the history is
// full, a command costs no fresh memory.
TEST(UndoHistory, TheStepLetGoLendsItsBufferToTheNextCopy)
{
    const ImageDocument doc = testimg::RandomDocument(MaxImageSide, MaxImageSide, 7);
    const size_t size = static_cast<size_t>(doc.ImageSize);
    UndoHistory history(2, UndoHistory::DefaultMaxBytes);
    UndoHistory::Snapshot first = history.Capture(doc);
    const uint8_t* const oldest = first.Copy.Bits.get();
    history.Commit(std::move(first));
    history.Commit(history.Capture(doc));
    UndoHistory::Snapshot third = history.Capture(doc);
    history.Commit(std::move(third));   // the first step goes
    ASSERT_EQ(history.UndoSteps(), 2u);
    const size_t kept = KeptPixelBytes();
    ASSERT_GE(kept, size) << "the buffer of the step let go is kept";
    const UndoHistory::Snapshot next = history.Capture(doc);
    EXPECT_EQ(next.Copy.Bits.get(), oldest);
    EXPECT_EQ(KeptPixelBytes(), kept - size) << "and taken by the next copy";
    EXPECT_TRUE(SameImage(next.Copy, doc));
}
