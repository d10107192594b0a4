#include "core/EditSession.h"
#include "support/EditSessionState.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <optional>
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

// Reallocates the image as a width x height one of colour, in place: a
// change of size.
EditSession::Operation Resized(int32_t width, int32_t height, RgbColor colour)
{
    return [=](Image& image) {
        image.ReplaceImage(Image::Allocate(width, height));
        image.FillImage(colour);
        return true;
    };
}

// Makes a new image of another size from the current one, as scaling and
// rotation do: its pixels are the current ones reversed, its headers a new
// image's.
EditSession::Transform Turned()
{
    return [](const Image& current) -> std::optional<Image> {
        Image made = Image::Allocate(current.Height(), current.Width());
        const size_t pixels = static_cast<size_t>(current.Width()) * static_cast<size_t>(current.Height());
        for (size_t i = 0; i < pixels; ++i) {
            const size_t from = pixels - 1 - i;
            const int32_t fromX = static_cast<int32_t>(from % static_cast<size_t>(current.Width()));
            const int32_t fromY = static_cast<int32_t>(from / static_cast<size_t>(current.Width()));
            const int32_t toX = static_cast<int32_t>(i % static_cast<size_t>(made.Width()));
            const int32_t toY = static_cast<int32_t>(i / static_cast<size_t>(made.Width()));
            std::memcpy(made.Bits.get() + toY * made.Stride() + 3 * toX,
                        current.Bits.get() + fromY * current.Stride() + 3 * fromX, 3);
        }
        return made;
    };
}

// A session with a loaded 5 x 3 picture, two commands, one of them undone:
// steps both ways, changed, and a background that is not the default.
EditSession Busy()
{
    EditSession session;
    session.NewImage({{2, 2}, 0x123456}, NoPresentation);
    ImageDocument loaded = testimg::RandomDocument(5, 3, 7);
    loaded.FileName = "/tmp/picture.bmp";
    session.Install(std::move(loaded), NoPresentation);
    session.Apply(Paint(0x010203), NoPresentation);
    session.Apply(Resized(4, 6, 0x0000FF), NoPresentation);
    session.Apply(Paint(0x040506), NoPresentation);
    session.Undo(NoPresentation);
    return session;
}

}  // namespace

TEST(EditSession, TheChangedMarkFollowsTheHistory)
{
    EditSession session;
    session.NewImage({{3, 2}, 0xFFFFFF}, NoPresentation);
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
    session.NewImage({{3, 2}, 0xFFFFFF}, NoPresentation);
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
    session.NewImage({{2, 2}, 0}, NoPresentation);
    EXPECT_FALSE(session.IsModified());
}

TEST(EditSession, NewSetsTheBackgroundAndAnInstalledDocumentKeepsIt)
{
    EditSession session;
    session.NewImage({{3, 2}, 0x00FF8000}, NoPresentation);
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

// An operation that reports no change (a rotation refused as too large)
// keeps no step and is not presented, whether it works in place or makes a
// new image.
TEST(EditSession, AnOperationThatChangedNothingLeavesTheSessionAsItWas)
{
    using Verb = std::function<bool(EditSession&, const EditSession::Prepare&)>;
    const Verb verbs[] = {
        [](EditSession& session, const EditSession::Prepare& prepare) {
            return session.Apply([](Image&) { return false; }, prepare);
        },
        [](EditSession& session, const EditSession::Prepare& prepare) {
            return session.Replace([](const Image&) { return std::optional<Image>(); }, prepare);
        },
    };
    for (const Verb& verb : verbs) {
        EditSession session = Busy();
        const SessionState before = sessiontest::Read(session);
        bool presented = false;
        EXPECT_FALSE(verb(session, [&presented](const ImageDocument&) { presented = true; }));
        EXPECT_FALSE(presented);
        EXPECT_EQ(sessiontest::Read(session), before);
    }
}

// Every stage of a command that can fail: an operation in place after the
// image was copied, making a new image, and each part of the presentation
// of the result. The session is then the same in every byte, step and
// mark, and the failure reaches the caller; an image handed over for undo
// is back itself.
TEST(EditSession, ACommandThatFailsAtAnyStageLeavesTheSessionAsItWas)
{
    struct Stage {
        const char* Name;
        std::function<void(EditSession&)> Run;
        bool HandsOver = false;   // the old image went to the history uncopied
    };
    const auto inPlace = [](EditSession::Operation operation, EditSession::Prepare prepare) {
        return [operation, prepare](EditSession& session) { session.Apply(operation, prepare); };
    };
    const auto replacing = [](EditSession::Transform transform, EditSession::Prepare prepare) {
        return [transform, prepare](EditSession& session) { session.Replace(transform, prepare); };
    };
    const EditSession::Prepare fails = [](const ImageDocument&) { throw std::bad_alloc(); };
    const EditSession::Prepare statusFails = [](const ImageDocument& doc) {
        if (doc.Width() > 0)
            throw std::runtime_error("status");
    };
    const Stage stages[] = {
        {"operation before changing", inPlace([](Image&) -> bool { throw std::bad_alloc(); }, NoPresentation)},
        {"operation halfway",
         inPlace(
             [](Image& image) -> bool {
                 testimg::SetRgb(static_cast<ImageDocument&>(image), 1, 1, 0xABCDEF);
                 throw std::runtime_error("halfway");
             },
             NoPresentation)},
        {"picture", inPlace(Paint(0x0A0B0C), fails)},
        {"status after picture", inPlace(Paint(0x0A0B0C), statusFails)},
        {"new size, picture",
         inPlace(
             [](Image& image) {
                 image.ReplaceImage(Image::Allocate(7, 1));
                 image.FillImage(0);
                 return true;
             },
             fails)},
        {"making the new image",
         replacing([](const Image&) -> std::optional<Image> { throw std::bad_alloc(); }, NoPresentation), true},
        {"new image of a new size, picture", replacing(Turned(), fails), true},
        {"new image of the same size, status after picture",
         replacing(
             [](const Image& current) -> std::optional<Image> {
                 Image made = current.Copy();
                 made.FillImage(0x00FF00);
                 return made;
             },
             statusFails),
         true},
    };
    for (const Stage& stage : stages) {
        EditSession session = Busy();
        const SessionState before = sessiontest::Read(session);
        const uint8_t* const buffer = session.Document().Bits.get();
        EXPECT_ANY_THROW(stage.Run(session)) << stage.Name;
        EXPECT_EQ(sessiontest::Read(session), before) << stage.Name;
        if (stage.HandsOver) {
            EXPECT_EQ(session.Document().Bits.get(), buffer) << stage.Name << ": the image is back itself";
        }
        // The session goes on as if the command had never been tried.
        session.Apply(Paint(0x111111), NoPresentation);
        session.Undo(NoPresentation);
        EXPECT_EQ(sessiontest::Read(session).Image, before.Image) << stage.Name;
    }
}

// A command that makes a new image keeps the old one itself as its undo
// step: undo brings back the very buffer, every byte and header as it was,
// and redo the image the command made.
TEST(EditSession, AReplacingCommandKeepsTheOldImageItselfForUndo)
{
    EditSession session = Busy();
    const SessionState before = sessiontest::Read(session);
    const uint8_t* const oldBuffer = session.Document().Bits.get();
    ImageDocument expected;
    expected.ReplaceImage(*Turned()(session.Document()));
    int prepared = 0;
    ASSERT_TRUE(session.Replace(Turned(), [&prepared, &expected](const ImageDocument& doc) {
        ++prepared;
        EXPECT_TRUE(SameImage(doc, expected)) << "prepared before the step counts";
    }));
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(SameImage(session.Document(), expected));
    EXPECT_TRUE(session.IsModified());
    EXPECT_FALSE(session.CanRedo()) << "a new command forgets the redo steps";
    ASSERT_TRUE(session.Undo(NoPresentation));
    EXPECT_EQ(session.Document().Bits.get(), oldBuffer) << "the old image was copied, not handed over";
    EXPECT_EQ(sessiontest::ImageBytes(session.Document()), before.Image);
    EXPECT_EQ(sessiontest::Read(session).Undo, before.Undo);
    ASSERT_TRUE(session.Redo(NoPresentation));
    EXPECT_TRUE(SameImage(session.Document(), expected));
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
    EXPECT_THROW(session.NewImage({{9, 9}, 0x00FF00}, fails), std::bad_alloc);
    EXPECT_EQ(sessiontest::Read(session), before);
    EXPECT_THROW(session.Install(testimg::RandomDocument(3, 3, 3), fails), std::bad_alloc);
    EXPECT_EQ(sessiontest::Read(session), before);
}

// After an install, a command (in place or making a new image), an undo or
// a redo the session asks for buffers of its image's size to be made ready,
// so that the copy or the new image of the next command lands in touched
// memory: the command takes one, and another is made after it. A command
// that changes the size asks for the new one.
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

    session.Replace(Turned(), NoPresentation);
    WaitForReadyPixels();
    EXPECT_EQ(KeptPixelBytes(large), 2 * large) << "after a command that made a new image";

    session.Apply(Resized(1024, 1024, 0x00FF00), NoPresentation);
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
