/*
 * Checks the image options of bmpedit-batch, --invert, --fill, --flip-h, --flip-v, --scale and
 * --crop, against the operations they stand for. The main test saves one random 7 x 5 image, runs
 * each option list on it through RunBatch, reloads the source, applies the same operations
 * directly through the case's Expected function, and compares the written file byte for byte with
 * testfiles::FileBytes of that result. The other tests check how --fill reads RRGGBB, the number
 * syntax --scale accepts, usage errors with exit 2, crops outside the picture with exit 1 and the
 * help text. Each test deletes its temporary files.
 */
#include "batch/Batch.h"
#include "core/Bmp.h"
#include "ops/Crop.h"
#include "ops/Invert.h"
#include "ops/Mirror.h"
#include "ops/Scale.h"
#include "support/TestImages.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

using testfiles::RunBatch;
using testfiles::TempPath;

// Names the case for the trace, the options to pass, and the calls that must give the same file.
struct OptionCase {
    const char* Name;
    std::vector<std::string> Options;
    std::function<void(ImageDocument&)> Expected;   // the same operations run directly
};

// Every option, alone and in a chain, gives the bytes of the operations it
// names, applied in the order given, on a 7 x 5 image (1 padding byte).
TEST(BatchImageOptions, GiveTheOperationsBytesInTheOrderGiven)
{
    // --fill C86432 must match FillImage(0x3264C8), the same colour with red in the low byte. For
    // the crop widths, 4 pixels make a 12-byte row with no padding, 5 make 15 bytes padded to 16
    // and 6 make 18 padded to 20.
    const std::vector<OptionCase> cases = {
        {"invert", {"--invert"}, [](ImageDocument& d) { InvertColors(d); }},
        {"fill", {"--fill", "C86432"}, [](ImageDocument& d) { d.FillImage(0x3264C8); }},
        {"flip-h", {"--flip-h"}, [](ImageDocument& d) { FlipHorizontal(d); }},
        {"flip-v", {"--flip-v"}, [](ImageDocument& d) { FlipVertical(d); }},
        {"scale", {"--scale", "9,2"}, [](ImageDocument& d) { ScaleImage(d, {9, 2}); }},
        // Crops as the operation does: corners, one pixel, the whole picture,
        // and widths 1 to 6, whose rows have each padding, 3 2 1 0 bytes.
        {"crop_whole_picture", {"--crop", "0,0,7,5"}, [](ImageDocument& d) { CropImage(d, {0, 0, 7, 5}); }},
        {"crop_top_left_pixel", {"--crop", "0,0,1,1"}, [](ImageDocument& d) { CropImage(d, {0, 0, 1, 1}); }},
        {"crop_bottom_right_pixel", {"--crop", "6,4,1,1"}, [](ImageDocument& d) { CropImage(d, {6, 4, 1, 1}); }},
        {"crop_top_right_corner", {"--crop", "5,0,2,3"}, [](ImageDocument& d) { CropImage(d, {5, 0, 2, 3}); }},
        {"crop_bottom_left_corner", {"--crop", "0,2,3,3"}, [](ImageDocument& d) { CropImage(d, {0, 2, 3, 3}); }},
        {"crop_four_wide", {"--crop", "2,1,4,2"}, [](ImageDocument& d) { CropImage(d, {2, 1, 4, 2}); }},
        {"crop_five_wide", {"--crop", "1,1,5,4"}, [](ImageDocument& d) { CropImage(d, {1, 1, 5, 4}); }},
        {"crop_six_wide", {"--crop", "1,0,6,1"}, [](ImageDocument& d) { CropImage(d, {1, 0, 6, 1}); }},
        // A crop of the picture that the options before it made.
        {"scale_then_crop", {"--scale", "9,2", "--crop", "8,1,1,1"},
         [](ImageDocument& d) {
             // x 8 lies outside the original 7 x 5 picture, so this crop succeeds only if it sees
             // the 9 x 2 picture the scale made.
             ScaleImage(d, {9, 2});
             CropImage(d, {8, 1, 1, 1});
         }},
        {"chain", {"--flip-h", "--scale", "3,4", "--invert", "--flip-v"},
         [](ImageDocument& d) {
             // Each step uses the previous result, so the options must be applied in the order
             // given.
             FlipHorizontal(d);
             ScaleImage(d, {3, 4});
             InvertColors(d);
             FlipVertical(d);
         }},
    };
    // One source file serves every case; the tool only reads it.
    const std::string source = TempPath("source.bmp");
    const std::string target = TempPath("target.bmp");
    const ImageDocument original = testimg::RandomDocument(7, 5, 11);
    ASSERT_EQ(SaveDocument(original, source), BmpError::None);
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = c.Options;
        args.push_back(source);
        args.push_back(target);
        const testfiles::BatchOutcome r = RunBatch(args);
        ASSERT_EQ(r.Code, batch::ExitOk) << r.Err;
        ImageDocument expected;
        // The source is reloaded for each case because Expected changes the document in place.
        ASSERT_EQ(LoadDocument(expected, source), BmpError::None);
        c.Expected(expected);
        // The whole file is compared, header included, not just the pixels.
        EXPECT_TRUE(testfiles::ReadAll(target) == testfiles::FileBytes(expected));
    }
    std::filesystem::remove(source);
    std::filesystem::remove(target);
}

TEST(BatchImageOptions, FillTakesRedGreenBlue)
{
    const std::string target = TempPath("fill.bmp");
    // Lower-case hex digits are accepted as well.
    ASSERT_EQ(RunBatch({"--fill", "c86432", "new:2,1", target}).Code, batch::ExitOk);
    ImageDocument doc;
    ASSERT_EQ(LoadDocument(doc, target), BmpError::None);
    // A 2 x 1 picture is 6 pixel bytes, blue first, plus 2 zero padding bytes to reach 4-byte row
    // alignment.
    EXPECT_EQ(testimg::Bytes(doc), (std::vector<uint8_t>{0x32, 0x64, 0xC8, 0x32, 0x64, 0xC8, 0, 0}));
    std::filesystem::remove(target);
}

// The sizes go through the editor's size check, so its number syntax holds
// ("$10" is 16, a leading space is allowed).
TEST(BatchImageOptions, ScaleReadsSizesAsTheSizeDialogsDo)
{
    const std::string target = TempPath("scale.bmp");
    // "$10" is read as hex 16 and the space before 2048 is allowed.
    const testfiles::BatchOutcome r = RunBatch({"--scale", "$10, 2048", "new:3,3", target});
    ASSERT_EQ(r.Code, batch::ExitOk) << r.Err;
    ImageDocument doc;
    ASSERT_EQ(LoadDocument(doc, target), BmpError::None);
    EXPECT_EQ(doc.Width(), 16);
    EXPECT_EQ(doc.Height(), 2048);
    std::filesystem::remove(target);
}

TEST(BatchImageOptions, BadValuesAreUsageErrorsAndWriteNothing)
{
    const std::string target = TempPath("never.bmp");
    // A space before a comma, a decimal point, an empty value, a value beyond int range and the
    // wrong count of fields are all refused; width and height out of 1 to 2048 get their own
    // messages.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--fill", "GG0000"}, "--fill: the colour must be six hexadecimal digits"},
        {{"--fill", "FFF"}, "--fill: the colour must be six hexadecimal digits"},
        {{"--scale", "0,5"}, "--scale: the width must be from 1 to 2048"},
        {{"--scale", "2049,5"}, "--scale: the width must be from 1 to 2048"},
        {{"--scale", "5,0"}, "--scale: the height must be from 1 to 2048"},
        {{"--scale", "5,-3"}, "--scale: the height must be from 1 to 2048"},
        {{"--scale", "5"}, "--scale: takes W,H"},
        {{"--scale", "5,5,5"}, "--scale: takes W,H"},
        {{"--scale", "a,5"}, "--scale: takes W,H"},
        {{"--scale", "5 ,5"}, "--scale: takes W,H"},
        {{"--scale", "5.0,5"}, "--scale: takes W,H"},
        {{"--scale", ""}, "--scale: takes W,H"},
        {{"--crop", "0,0,0,1"}, "--crop: the width must be from 1 to 2048"},
        {{"--crop", "0,0,2049,1"}, "--crop: the width must be from 1 to 2048"},
        {{"--crop", "0,0,1,0"}, "--crop: the height must be from 1 to 2048"},
        {{"--crop", "0,0,1,-1"}, "--crop: the height must be from 1 to 2048"},
        {{"--crop", "0,0,1"}, "--crop: takes X,Y,W,H"},
        {{"--crop", "0,0,1,1,1"}, "--crop: takes X,Y,W,H"},
        {{"--crop", "a,0,1,1"}, "--crop: takes X,Y,W,H"},
        {{"--crop", "0,b,1,1"}, "--crop: takes X,Y,W,H"},
        {{"--crop", "0,0,c,1"}, "--crop: takes X,Y,W,H"},
        {{"--crop", "0.5,0,1,1"}, "--crop: takes X,Y,W,H"},
        {{"--crop", "0,0 ,1,1"}, "--crop: takes X,Y,W,H"},
        {{"--crop", "99999999999,0,1,1"}, "--crop: takes X,Y,W,H"},
        {{"--crop", ""}, "--crop: takes X,Y,W,H"},
    };
    for (const auto& [options, message] : cases) {
        std::vector<std::string> args = options;
        args.push_back("new:2,2");
        args.push_back(target);
        const testfiles::BatchOutcome r = RunBatch(args);
        EXPECT_EQ(r.Code, batch::ExitUsage) << ::testing::PrintToString(options);
        EXPECT_NE(r.Err.find(message), std::string::npos) << r.Err;
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    // An option after SOURCE and TARGET is still read, and a missing value gets its own message.
    const testfiles::BatchOutcome missing = RunBatch({"new:2,2", target, "--scale"});
    EXPECT_EQ(missing.Code, batch::ExitUsage);
    EXPECT_NE(missing.Err.find("--scale needs a value W,H"), std::string::npos) << missing.Err;
}

// A rectangle that does not lie inside the picture, as the source or the
// options before make it, is the run's failure: exit 1 with a message that
// gives the rectangle and the picture's size, and no file written or
// replaced.
TEST(BatchImageOptions, ACropOutsideThePictureFailsAndWritesNothing)
{
    const std::string target = TempPath("crop-refused.bmp");
    // The first six cases run past an edge or start at a negative coordinate; 2147483647 + 2048
    // does not fit an int32, so the check must not let that sum wrap; the last crop is checked
    // against the 3 x 3 picture the scale made.
    const std::vector<std::vector<std::string>> cases = {
        {"--crop", "0,0,8,5", "new:7,5"},
        {"--crop", "0,0,7,6", "new:7,5"},
        {"--crop", "6,0,2,1", "new:7,5"},
        {"--crop", "0,4,1,2", "new:7,5"},
        {"--crop", "-1,0,1,1", "new:7,5"},
        {"--crop", "0,-1,1,1", "new:7,5"},
        {"--crop", "2147483647,0,2048,1", "new:7,5"},
        {"--scale", "3,3", "--crop", "0,0,4,4", "new:7,5"},
    };
    for (const std::vector<std::string>& options : cases) {
        SCOPED_TRACE(::testing::PrintToString(options));
        std::vector<std::string> args = options;
        args.push_back(target);
        const testfiles::BatchOutcome r = RunBatch(args);
        EXPECT_EQ(r.Code, batch::ExitFailed);
        EXPECT_NE(r.Err.find("does not lie inside the picture"), std::string::npos) << r.Err;
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    // The 5 x 2 rectangle at 3,4 reaches x 8 and y 6, past the 7 x 5 picture in both directions.
    const testfiles::BatchOutcome named = RunBatch({"--crop", "3,4,5,2", "new:7,5", target});
    EXPECT_NE(named.Err.find("--crop: the rectangle of 5 x 2 pixels at 3,4 does not lie inside the picture of "
                             "7 x 5 pixels"),
              std::string::npos)
        << named.Err;
    // An existing target stays as it was.
    testfiles::WriteAll(target, {1, 2, 3});
    // A 9 x 9 crop fails on a 7 x 5 picture, so the prepared target must keep its three bytes.
    EXPECT_EQ(RunBatch({"--crop", "0,0,9,9", "new:7,5", target}).Code, batch::ExitFailed);
    EXPECT_EQ(testfiles::ReadAll(target), (std::vector<uint8_t>{1, 2, 3}));
    std::filesystem::remove(target);
}

TEST(BatchImageOptions, HelpListsTheOptions)
{
    const testfiles::BatchOutcome r = RunBatch({"--help"});
    // Each option must appear in the help with the form of its value.
    for (const char* text : {"--invert", "--fill RRGGBB", "--flip-h", "--flip-v", "--scale W,H", "--crop X,Y,W,H"})
        EXPECT_NE(r.Out.find(text), std::string::npos) << text;
}

}  // namespace
