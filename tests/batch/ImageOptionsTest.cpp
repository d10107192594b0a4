#include "batch/Batch.h"
#include "core/Bmp.h"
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

struct OptionCase {
    const char* Name;
    std::vector<std::string> Options;
    std::function<void(ImageDocument&)> Expected;   // the same operations run directly
};

// Every option, alone and in a chain, gives the bytes of the operations it
// names, applied in the order given, on a 7 x 5 image (1 padding byte).
TEST(BatchImageOptions, GiveTheOperationsBytesInTheOrderGiven)
{
    const std::vector<OptionCase> cases = {
        {"invert", {"--invert"}, [](ImageDocument& d) { InvertColors(d); }},
        {"fill", {"--fill", "C86432"}, [](ImageDocument& d) { d.FillImage(0x3264C8); }},
        {"flip-h", {"--flip-h"}, [](ImageDocument& d) { FlipHorizontal(d); }},
        {"flip-v", {"--flip-v"}, [](ImageDocument& d) { FlipVertical(d); }},
        {"scale", {"--scale", "9,2"}, [](ImageDocument& d) { ScaleImage(d, {9, 2}); }},
        {"chain", {"--flip-h", "--scale", "3,4", "--invert", "--flip-v"},
         [](ImageDocument& d) {
             FlipHorizontal(d);
             ScaleImage(d, {3, 4});
             InvertColors(d);
             FlipVertical(d);
         }},
    };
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
        ASSERT_EQ(LoadDocument(expected, source), BmpError::None);
        c.Expected(expected);
        EXPECT_TRUE(testfiles::ReadAll(target) == testfiles::FileBytes(expected));
    }
    std::filesystem::remove(source);
    std::filesystem::remove(target);
}

TEST(BatchImageOptions, FillTakesRedGreenBlue)
{
    const std::string target = TempPath("fill.bmp");
    ASSERT_EQ(RunBatch({"--fill", "c86432", "new:2,1", target}).Code, batch::ExitOk);
    ImageDocument doc;
    ASSERT_EQ(LoadDocument(doc, target), BmpError::None);
    EXPECT_EQ(testimg::Bytes(doc), (std::vector<uint8_t>{0x32, 0x64, 0xC8, 0x32, 0x64, 0xC8, 0, 0}));
    std::filesystem::remove(target);
}

// The sizes go through the editor's size check, so its number syntax holds
// ("$10" is 16, a leading space is allowed).
TEST(BatchImageOptions, ScaleReadsSizesAsTheSizeDialogsDo)
{
    const std::string target = TempPath("scale.bmp");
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
    const testfiles::BatchOutcome missing = RunBatch({"new:2,2", target, "--scale"});
    EXPECT_EQ(missing.Code, batch::ExitUsage);
    EXPECT_NE(missing.Err.find("--scale needs a value W,H"), std::string::npos) << missing.Err;
}

TEST(BatchImageOptions, HelpListsTheOptions)
{
    const testfiles::BatchOutcome r = RunBatch({"--help"});
    for (const char* text : {"--invert", "--fill RRGGBB", "--flip-h", "--flip-v", "--scale W,H"})
        EXPECT_NE(r.Out.find(text), std::string::npos) << text;
}

}  // namespace
