/*
 * Runs the batch tool with --tone and checks that the named channel gets the given brightness and
 * contrast while the others keep ChannelSettings(0, 0). It does this by comparing the written file
 * byte for byte with ApplyBrightContrast applied to a copy of the source. Further tests pin the
 * byte that a red change lands on, the texts refused with a usage error and no output, and the
 * accepted ends of the -100..100 range.
 */
#include "batch/Batch.h"
#include "core/Bmp.h"
#include "ops/Tone.h"
#include "support/TestImages.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

using testfiles::TempPath;

// Returns only the exit code, and copies the error text out when a pointer is given.
int RunBatch(const std::vector<std::string>& args, std::string* err = nullptr)
{
    const testfiles::BatchOutcome outcome = testfiles::RunBatch(args);
    if (err)
        *err = outcome.Err;
    return outcome.Code;
}

}  // namespace

TEST(BatchTone, NamedChannelTakesTheDialogsSettingsOthersKeepTheIdentity)
{
    const ImageDocument source = testimg::RandomDocument(7, 3, 42);
    const std::string input = TempPath("in.bmp"), output = TempPath("out.bmp");
    ASSERT_EQ(SaveDocument(source, input), BmpError::None);
    const ChannelParams identity = ChannelSettings(0, 0);
    // ToneSettings holds the channels in r, g, b order; all sets the three alike, and a leading +
    // is accepted.
    const struct {
        const char* Value;
        ToneSettings Expected;
    } cases[] = {
        {"r,50,0", {{ChannelSettings(50, 0), identity, identity}}},
        {"g,-3,20", {{identity, ChannelSettings(-3, 20), identity}}},
        {"b,+10,100", {{identity, identity, ChannelSettings(10, 100)}}},
        {"all,20,30", {{ChannelSettings(20, 30), ChannelSettings(20, 30), ChannelSettings(20, 30)}}},
        {"all,-100,-100", {{ChannelSettings(-100, -100), ChannelSettings(-100, -100), ChannelSettings(-100, -100)}}},
    };
    for (const auto& c : cases) {
        std::string err;
        ASSERT_EQ(RunBatch({"--tone", c.Value, input, output}, &err), batch::ExitOk) << c.Value << ": " << err;
        ImageDocument expected = testimg::Copy(source);
        ApplyBrightContrast(expected, c.Expected);
        EXPECT_TRUE(testfiles::ReadAll(output) == testfiles::FileBytes(expected)) << c.Value;
    }
    std::filesystem::remove(input);
    std::filesystem::remove(output);
}

TEST(BatchTone, RedBrightnessActsOnTheRedByte)
{
    const std::string output = TempPath("red.bmp");
    // The colour reads as RRGGBB: red 0x1E = 30, green 20, blue 10. The file stores pixels blue
    // first, so only byte 2 moves, from 30 to 158.
    ASSERT_EQ(RunBatch({"--tone", "r,50,0", "new:1,1,1E140A", output}), batch::ExitOk);
    ImageDocument doc;
    ASSERT_EQ(LoadDocument(doc, output), BmpError::None);
    EXPECT_EQ(doc.Bits[0], 10);
    EXPECT_EQ(doc.Bits[1], 20);
    EXPECT_EQ(doc.Bits[2], 158);
    std::filesystem::remove(output);
}

TEST(BatchTone, BadValuesWriteNothing)
{
    const std::string output = TempPath("never.bmp");
    // Refused: missing or extra fields, unknown or upper-case channel names, values outside
    // -100..100, empty fields, fractions, inner spaces, a lone sign, hex and an overflowing
    // number.
    for (const char* value : {"", "r", "r,0", "r,0,0,0", "x,0,0", "R,0,0", "rgb,0,0", "r,101,0", "r,0,-101",
                              "r,a,0", "r,,0", "r,0,", "r,1.5,0", "r, 5,0", "r,-,0", "r,0x10,0",
                              "r,1000000000000,0"}) {
        std::string err;
        EXPECT_EQ(RunBatch({"--tone", value, "new:2,2", output}, &err), batch::ExitUsage) << value;
        EXPECT_NE(err.find("--tone"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(output)) << value;
    }
    EXPECT_EQ(RunBatch({"new:2,2", output, "--tone"}), batch::ExitUsage);
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(BatchTone, EndsOfTheRangeAreAccepted)
{
    const std::string output = TempPath("ends.bmp");
    // -0, +0 and a leading zero are read as plain integers.
    for (const char* value : {"all,-100,100", "b,100,-100", "g,-0,+0", "r,0100,0"}) {
        EXPECT_EQ(RunBatch({"--tone", value, "new:2,2", output}), batch::ExitOk) << value;
        std::filesystem::remove(output);
    }
}
