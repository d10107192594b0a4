#include "core/EditSession.h"
#include "support/EditSessionState.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using sessiontest::SessionState;
using testimg::SameImage;

void NoPresentation(const ImageDocument&) {}

// Sets pixel (0, 0) to rgb: a change that shows in every comparison.
EditSession::Operation Paint(uint32_t rgb)
{
    return [rgb](Image& image) {
        testimg::SetRgb(static_cast<ImageDocument&>(image), 0, 0, rgb);
        return true;
    };
}

// Replaces the image by a width x height one of colour: a change of size.
EditSession::Operation Replace(int32_t width, int32_t height, RgbColor colour)
{
    return [=](Image& image) {
        image.ReplaceImage(Image::Allocate(width, height));
        image.FillImage(colour);
        return true;
    };
}

// A session with a loaded 5 x 3 picture, two commands, one of them undone:
// steps both ways, changed, and a background that is not the default.
EditSession Busy()
{
    EditSession session;
    session.NewImage(2, 2, 0x123456, NoPresentation);
    ImageDocument loaded = testimg::RandomDocument(5, 3, 7);
    loaded.FileName = "/tmp/picture.bmp";
    session.Install(std::move(loaded), NoPresentation);
    session.Apply(Paint(0x010203), NoPresentation);
    session.Apply(Replace(4, 6, 0x0000FF), NoPresentation);
    session.Apply(Paint(0x040506), NoPresentation);
    session.Undo(NoPresentation);
    return session;
}

}  // namespace

TEST(EditSession, TheChangedMarkFollowsTheHistory)
{
    EditSession session;
    session.NewImage(3, 2, 0xFFFFFF, NoPresentation);
    EXPECT_FALSE(session.IsModified());
    session.Apply(Paint(0x010203), NoPresentation);
    EXPECT_TRUE(session.IsModified());
    session.Undo(NoPresentation);
    EXPECT_FALSE(session.IsModified()) << "back at the image last made";
    session.Redo(NoPresentation);
    EXPECT_TRUE(session.IsModified());
    session.Saved("/tmp/a.bmp");
    EXPECT_FALSE(session.IsModified());
    EXPECT_FALSE(session.Document().Untitled);
    EXPECT_EQ(session.Document().FileName, "/tmp/a.bmp");
    session.Undo(NoPresentation);
    EXPECT_TRUE(session.IsModified()) << "away from the image last saved";
    session.Redo(NoPresentation);
    EXPECT_FALSE(session.IsModified());
}

// A refused rotation changes no pixel yet counts as a change until the next
// save, load or new image; undo and redo do not clear it.
TEST(EditSession, MarkChangedHoldsUntilTheNextSaveLoadOrNew)
{
    EditSession session;
    session.NewImage(3, 2, 0xFFFFFF, NoPresentation);
    session.Apply(Paint(0x010203), NoPresentation);
    session.Undo(NoPresentation);
    session.MarkChanged();
    EXPECT_TRUE(session.IsModified());
    session.Redo(NoPresentation);
    session.Undo(NoPresentation);
    EXPECT_TRUE(session.IsModified());
    session.Saved("/tmp/a.bmp");
    EXPECT_FALSE(session.IsModified());

    session.MarkChanged();
    session.Install(testimg::RandomDocument(2, 2, 1), NoPresentation);
    EXPECT_FALSE(session.IsModified());
    session.MarkChanged();
    session.NewImage(2, 2, 0, NoPresentation);
    EXPECT_FALSE(session.IsModified());
}

TEST(EditSession, NewSetsTheBackgroundAndAnInstalledDocumentKeepsIt)
{
    EditSession session;
    session.NewImage(3, 2, 0x00FF8000, NoPresentation);
    EXPECT_EQ(session.Background(), 0x00FF8000u);
    EXPECT_TRUE(session.Document().Untitled);
    EXPECT_EQ(session.Document().FileName, UntitledName);
    session.Apply(Paint(0x010203), NoPresentation);
    ImageDocument loaded = testimg::RandomDocument(4, 4, 2);
    loaded.FileName = "/tmp/b.bmp";
    const ImageDocument expected = testimg::Copy(loaded);
    session.Install(std::move(loaded), NoPresentation);
    EXPECT_EQ(session.Background(), 0x00FF8000u);
    EXPECT_TRUE(SameImage(session.Document(), expected));
    EXPECT_EQ(session.Document().FileName, "/tmp/b.bmp");
    EXPECT_FALSE(session.CanUndo()) << "a loaded picture starts a fresh history";
    EXPECT_FALSE(session.CanRedo());
}

// An operation that reports no change keeps no step and is not presented.
TEST(EditSession, AnOperationThatChangedNothingLeavesTheSessionAsItWas)
{
    EditSession session = Busy();
    const SessionState before = sessiontest::Read(session);
    bool presented = false;
    EXPECT_FALSE(session.Apply([](Image&) { return false; },
                               [&presented](const ImageDocument&) { presented = true; }));
    EXPECT_FALSE(presented);
    EXPECT_EQ(sessiontest::Read(session), before);
}

// Every stage of a command that can fail after the image was copied: the
// operation itself and each part of the presentation. The session is then
// the same in every byte, step and mark, and the failure reaches the caller.
TEST(EditSession, ACommandThatFailsAtAnyStageLeavesTheSessionAsItWas)
{
    struct Stage {
        const char* Name;
        EditSession::Operation Operation;
        EditSession::Prepare Prepare;
    };
    const EditSession::Prepare fails = [](const ImageDocument&) { throw std::bad_alloc(); };
    const Stage stages[] = {
        {"operation before changing", [](Image&) -> bool { throw std::bad_alloc(); }, NoPresentation},
        {"operation halfway",
         [](Image& image) -> bool {
             testimg::SetRgb(static_cast<ImageDocument&>(image), 1, 1, 0xABCDEF);
             throw std::runtime_error("halfway");
         },
         NoPresentation},
        {"picture", Paint(0x0A0B0C), fails},
        {"status after picture", Paint(0x0A0B0C),
         [](const ImageDocument& doc) {
             if (doc.Width() > 0)
                 throw std::bad_alloc();
         }},
        {"new size, picture",
         [](Image& image) {
             image.ReplaceImage(Image::Allocate(7, 1));
             image.FillImage(0);
             return true;
         },
         fails},
    };
    for (const Stage& stage : stages) {
        EditSession session = Busy();
        const SessionState before = sessiontest::Read(session);
        EXPECT_ANY_THROW(session.Apply(stage.Operation, stage.Prepare)) << stage.Name;
        EXPECT_EQ(sessiontest::Read(session), before) << stage.Name;
        // The session goes on as if the command had never been tried.
        session.Apply(Paint(0x111111), NoPresentation);
        session.Undo(NoPresentation);
        EXPECT_EQ(sessiontest::Read(session).Image, before.Image) << stage.Name;
    }
}

TEST(EditSession, AnUndoOrRedoWhosePictureFailsIsTakenBack)
{
    using Verb = bool (EditSession::*)(const EditSession::Prepare&);
    for (Verb verb : {&EditSession::Undo, &EditSession::Redo}) {
        EditSession session = Busy();
        const SessionState before = sessiontest::Read(session);
        EXPECT_THROW((session.*verb)([](const ImageDocument&) { throw std::bad_alloc(); }), std::bad_alloc);
        EXPECT_EQ(sessiontest::Read(session), before);
    }
}

// A failed New or install leaves the old picture, its history and its
// background.
TEST(EditSession, ANewImageOrInstallWhosePictureFailsChangesNothing)
{
    EditSession session = Busy();
    const SessionState before = sessiontest::Read(session);
    const EditSession::Prepare fails = [](const ImageDocument&) { throw std::bad_alloc(); };
    EXPECT_THROW(session.NewImage(9, 9, 0x00FF00, fails), std::bad_alloc);
    EXPECT_EQ(sessiontest::Read(session), before);
    EXPECT_THROW(session.Install(testimg::RandomDocument(3, 3, 3), fails), std::bad_alloc);
    EXPECT_EQ(sessiontest::Read(session), before);
}

// After an install, a command, an undo or a redo the session asks for
// buffers of its image's size to be made ready, so that the copy of the
// next command lands in touched memory: the command takes one, and another
// is made after it. A command that changes the size asks for the new one.
TEST(EditSession, TheNextCommandsCopyFindsMemoryMadeReady)
{
    ReleaseKeptPixels();
    EditSession session;
    session.Install(testimg::RandomDocument(MaxImageSide, MaxImageSide, 3), NoPresentation);
    const size_t large = static_cast<size_t>(session.Document().ImageSize);
    WaitForReadyPixels();
    EXPECT_EQ(KeptPixelBytes(), 2 * large) << "after the install";

    size_t keptWhileRunning = 0;
    session.Apply(Paint(0x010203),
                  [&keptWhileRunning](const ImageDocument&) { keptWhileRunning = KeptPixelBytes(); });
    EXPECT_EQ(keptWhileRunning, large) << "the command's copy took a buffer made ready";
    WaitForReadyPixels();
    EXPECT_EQ(KeptPixelBytes(), 2 * large) << "and another was made after it";

    session.Apply(Replace(1024, 1024, 0x00FF00), NoPresentation);
    const size_t quarter = static_cast<size_t>(session.Document().ImageSize);
    WaitForReadyPixels();
    EXPECT_EQ(KeptPixelBytes(quarter), 2 * quarter) << "after a command that changed the size";
    session.Undo(NoPresentation);
    WaitForReadyPixels();
    EXPECT_EQ(KeptPixelBytes(large), 2 * large) << "after an undo back to the large picture";
    session.Redo(NoPresentation);
    WaitForReadyPixels();
    EXPECT_EQ(KeptPixelBytes(quarter), 2 * quarter) << "after a redo";
    ReleaseKeptPixels();
}
