/*
 * Runs the batch tool with --rotate and --background and checks its exit code, its messages and
 * the file it writes. An accepted rotation must give the same bytes as rotating a copy of the
 * source with RotateImage and saving it. The corner tests load the output and read its top-left
 * pixel to see which background filled the uncovered area. Bad values, a --background that no
 * rotation follows, and a rotation the editor refuses must each exit with the expected code and
 * leave no target file.
 */
#include "batch/Batch.h"
#include "core/Bmp.h"
#include "ops/Rotate.h"
#include "support/TestImages.h"
#include "support/TestFiles.h"
#include "core/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

using testfiles::RunBatch;
using testfiles::TempPath;

// Records a non-fatal failure naming the path and still returns the document, because gtest's
// fatal assertions cannot be used in a function that returns a value.
ImageDocument Load(const std::string& path)
{
    ImageDocument doc;
    EXPECT_EQ(LoadDocument(doc, path), BmpError::None) << path;
    return doc;
}

}  // namespace

TEST(BatchRotate, GivesTheEditorsBytes)
{
    const std::string source = TempPath("source.bmp");
    // A width of 37 gives padded rows (37 & 3 = 1 byte of padding), so the padded layout is
    // compared too.
    const ImageDocument original = testimg::RandomDocument(37, 23, 4);
    ASSERT_EQ(SaveDocument(original, source), BmpError::None);
    // Each option text, with the angle and resize flag the editor must receive: the dot is the
    // decimal point, exponent notation and surrounding spaces are accepted, and a trailing ,resize
    // turns resizing on.
    const struct {
        std::string Value;
        float Angle;
        bool Resize;
    } cases[] = {{"30", 30, false}, {"-22.5,resize", -22.5f, true}, {"90,resize", 90, true}, {" 1e2 ", 100, false}};
    for (const auto& c : cases) {
        const std::string target = TempPath("rotated.bmp");
        const testfiles::BatchOutcome r = RunBatch({"--rotate", c.Value, source, target});
        ASSERT_EQ(r.Code, batch::ExitOk) << c.Value << ": " << r.Err;
        ImageDocument expected = testimg::Copy(original);
        // White is the background a file source gets when no --background is given.
        const RotateSettings turn = {.Angle = c.Angle, .Resize = c.Resize, .Background = 0xFFFFFF};
        ASSERT_EQ(RotateImage(expected, turn), RotateOutcome::Done);
        EXPECT_TRUE(testfiles::ReadAll(target) == testfiles::FileBytes(expected)) << c.Value;
        std::filesystem::remove(target);
    }
    std::filesystem::remove(source);
}

// The corners a rotation uncovers: white from a file, the colour of new:,
// or the colour of the last --background before the rotation.
TEST(BatchRotate, BackgroundComesFromNewOrTheLastBackgroundOption)
{
    const std::string file = TempPath("white.bmp");
    // The file is black, so a white corner after the turn can only come from the background.
    ASSERT_EQ(RunBatch({"new:4,4,000000", file}).Code, batch::ExitOk);
    // In the last case the second --background applies only to a 0-degree turn, which uncovers
    // nothing, so the corner keeps the first colour; lower-case hex is accepted too.
    const struct {
        std::vector<std::string> Args;
        uint32_t Corner;   // top-left pixel as 0xRRGGBB
    } cases[] = {
        {{"--rotate", "45", file}, 0xFFFFFF},
        {{"--rotate", "45", "new:4,4,102030"}, 0x102030},
        {{"--background", "0080ff", "--rotate", "45", "new:4,4,102030"}, 0x0080FF},
        {{"--background", "0080FF", "--rotate", "45", "--background", "FF0000", "--rotate", "0", file}, 0x0080FF},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.Args;
        const std::string target = TempPath("corner.bmp");
        args.push_back(target);
        const testfiles::BatchOutcome r = RunBatch(args);
        ASSERT_EQ(r.Code, batch::ExitOk) << ::testing::PrintToString(args) << r.Err;
        const ImageDocument written = Load(target);
        // The buffer keeps rows bottom-up, so row Height() - 1 is the top row and column 0 is its
        // left pixel.
        EXPECT_EQ(testimg::Rgb(written, 0, written.Height() - 1), c.Corner) << ::testing::PrintToString(args);
        std::filesystem::remove(target);
    }
    std::filesystem::remove(file);
}

TEST(BatchRotate, BadValuesExitWithUsageAndWriteNothing)
{
    const std::string target = TempPath("never.bmp");
    // Refused: no number, empty text, angles outside -360..360, values beyond single precision or
    // beyond any real, a comma as the decimal point, and an empty, unknown or repeated suffix.
    const std::vector<std::string> badRotations = {"abc", "", "400", "-360.0001", "1e39", "22,5", "30,", "30,fit",
                                                   "30,resize,resize", "1e5000"};
    for (const std::string& value : badRotations) {
        const testfiles::BatchOutcome r = RunBatch({"--rotate", value, "new:4,4", target});
        EXPECT_EQ(r.Code, batch::ExitUsage) << '"' << value << '"';
        EXPECT_NE(r.Err.find("--rotate: "), std::string::npos) << r.Err;
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    // The colour must be exactly six hex digits with no prefix.
    for (const std::string value : {"GG0000", "FFF", "", "0x0000FF"}) {
        const testfiles::BatchOutcome r = RunBatch({"--background", value, "new:4,4", target});
        EXPECT_EQ(r.Code, batch::ExitUsage) << '"' << value << '"';
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    EXPECT_EQ(RunBatch({"new:4,4", target, "--rotate"}).Code, batch::ExitUsage);
    EXPECT_FALSE(std::filesystem::exists(target));
}

// A --background with no rotation after it would change nothing: a usage
// error that says why, rather than a picture with the default corners.
TEST(BatchRotate, BackgroundAfterTheLastRotationIsAUsageError)
{
    const std::string target = TempPath("never.bmp");
    // The last case shows that another operation between the final --rotate and a later
    // --background does not make that --background count.
    const std::vector<std::string> cases[] = {
        {"--background", "000000"},
        {"--rotate", "30,resize", "--background", "000000"},
        {"--background", "FF0000", "--rotate", "30", "--invert", "--background", "000000"},
    };
    for (const std::vector<std::string>& options : cases) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"new:4,4", target});
        const testfiles::BatchOutcome r = RunBatch(args);
        EXPECT_EQ(r.Code, batch::ExitUsage) << ::testing::PrintToString(options);
        EXPECT_NE(r.Err.find("--background has no effect after the last --rotate"), std::string::npos) << r.Err;
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

TEST(BatchRotate, RefusedRotationPrintsTheEditorsMessage)
{
    const std::string target = TempPath("refused.bmp");
    // Resizing needs a box of about 2048 × (cos 1° + sin 1°) ≈ 2083 pixels a side, which the
    // editor refuses; the value itself is valid, so this is a failed run rather than a usage
    // error.
    const testfiles::BatchOutcome r = RunBatch({"--rotate", "1,resize", "new:2048,2048", target});
    EXPECT_EQ(r.Code, batch::ExitFailed);
    EXPECT_NE(r.Err.find(msg::RotateTooLarge), std::string::npos) << r.Err;
    EXPECT_FALSE(std::filesystem::exists(target));
    // The same rotation without resize keeps the size and runs.
    EXPECT_EQ(RunBatch({"--rotate", "1", "new:2048,2048", target}).Code, batch::ExitOk);
    std::filesystem::remove(target);
}

TEST(BatchRotate, HelpListsTheOptions)
{
    const testfiles::BatchOutcome r = RunBatch({"--help"});
    EXPECT_NE(r.Out.find("--rotate ANGLE[,resize]"), std::string::npos);
    EXPECT_NE(r.Out.find("--background RRGGBB"), std::string::npos);
}
