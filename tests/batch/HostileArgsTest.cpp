// bmpedit-batch with arguments a script or a user could get wrong: every
// one is refused before anything is read or written, with exit status 2 and
// a message that names what is wrong.
#include "batch/Batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

// One refused argument list and the text its message must contain.
struct Hostile {
    std::vector<std::string> Options;   // placed before SOURCE TARGET
    const char* Says;                    // a part of the message
};

// Parameterised fixture for the cases listed after the test.
class HostileArgs : public ::testing::TestWithParam<Hostile> {};

}  // namespace

TEST_P(HostileArgs, ExitTwoWithAMessageAndWriteNothing)
{
    const Hostile c = GetParam();
    // The process id keeps the target name apart from other runs sharing the temporary folder.
    const std::string target =
        (std::filesystem::temp_directory_path() / ("bmpedit-hostile-" + std::to_string(::getpid()) + ".bmp")).string();
    // A valid source and target follow the options, so any refusal must come from the options
    // themselves.
    std::vector<std::string> args = c.Options;
    args.push_back("new:8,8");
    args.push_back(target);
    std::ostringstream out, err;
    EXPECT_EQ(batch::Run(args, out, err), batch::ExitUsage) << ::testing::PrintToString(c.Options);
    // Only a part of the message is required, so the exact wording may vary around it.
    EXPECT_NE(err.str().find(c.Says), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(target));
    // Removes the target in case a failing run did write it.
    std::filesystem::remove(target);
}

// A single-dash word is not reported as an unknown option; the expected message is the one about
// SOURCE and TARGET. Rotation must lie from -360 to 360, so 1e39 gets the range message, while
// 1e999999 only has to name --rotate.
INSTANTIATE_TEST_SUITE_P(
    Arguments, HostileArgs,
    ::testing::Values(
        Hostile{{"--frobnicate"}, "unknown option '--frobnicate'"},
        Hostile{{"-x"}, "expected SOURCE and TARGET"},
        Hostile{{"--invert", "--fill"}, "--fill"},
        Hostile{{"--fill", "12345"}, "six hexadecimal digits"},
        Hostile{{"--fill", "-FFFFF"}, "six hexadecimal digits"},
        Hostile{{"--background", "GGGGGG"}, "six hexadecimal digits"},
        Hostile{{"--scale", "0,5"}, "width must be from 1 to 2048"},
        Hostile{{"--scale", "5,2049"}, "height must be from 1 to 2048"},
        Hostile{{"--scale", "99999999999,5"}, "--scale"},
        Hostile{{"--scale", "5"}, "W,H"},
        Hostile{{"--scale", "5,5,5"}, "W,H"},
        Hostile{{"--scale", "1e3,5"}, "--scale"},
        Hostile{{"--rotate", "nan"}, "real number"},
        Hostile{{"--rotate", "inf"}, "real number"},
        Hostile{{"--rotate", "-infinity"}, "real number"},
        Hostile{{"--rotate", "22,5"}, "--rotate"},
        Hostile{{"--rotate", "360.0001"}, "from -360 to 360"},
        Hostile{{"--rotate", "-400"}, "from -360 to 360"},
        Hostile{{"--rotate", "1e39"}, "from -360 to 360"},
        Hostile{{"--rotate", "1e999999"}, "--rotate"},
        Hostile{{"--rotate", "45,resized"}, "resize"},
        Hostile{{"--tone", "x,1,1"}, "r, g, b or all"},
        Hostile{{"--tone", "r,101,0"}, "from -100 to 100"},
        Hostile{{"--tone", "g,0,-101"}, "from -100 to 100"},
        Hostile{{"--tone", "all,nan,0"}, "from -100 to 100"},
        Hostile{{"--tone", "b,1"}, "CHANNEL,BRIGHTNESS,CONTRAST"},
        Hostile{{"--filter", "4:1,1,1,1"}, "--filter"},
        Hostile{{"--filter", "3:1,1,1"}, "--filter"},
        Hostile{{"--filter", "3:1,1,1,1,1,1,1,1,1,1"}, "--filter"},
        Hostile{{"--filter", "3:0,0,0,0,nan,0,0,0,0"}, "--filter"},
        Hostile{{"--filter", "3:0,0,0,0,inf,0,0,0,0"}, "--filter"},
        Hostile{{"--filter", "3:0,0,0,0,1e39,0,0,0,0"}, "--filter"},
        Hostile{{"--filter", "3:0,0,0,0,0x1,0,0,0,0"}, "--filter"},
        Hostile{{"--filter", "1,1,1,1,1,1,1,1,1"}, "--filter"},
        Hostile{{"--blur", "--filter"}, "--filter"}));
