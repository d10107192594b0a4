// "--" ends the options of bmpedit-batch: every argument after it is SOURCE or
// TARGET, even one that begins with '-' or names an option. Each case runs
// the real binary in a folder of its own, as a script would, so that names
// beginning with '-' are plain relative paths.
#include "core/Bmp.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace {

using testfiles::ReadAll;
using testfiles::TempDir;

// One run: its arguments, the exit status expected, and each file besides the input that the
// folder must hold afterwards, with the single colour every one of its pixels has.
struct EndOfOptions {
    const char* Name;
    std::vector<std::string> Args;
    int ExitCode;
    std::map<std::string, uint32_t> Written;   // file -> colour of its pixels (0xRRGGBB)
};

// GoogleTest calls this to print a parameter in failure messages; only the case name is printed.
void PrintTo(const EndOfOptions& c, std::ostream* out) { *out << c.Name; }

// Each case's folder holds this file before the run.
const char* const InputName = "-in.bmp";
// The RGB colour of every pixel of InputName, as written in the test body.
constexpr uint32_t InputColour = 0x102030;

// Runs the binary with args in folder; its output goes to log.
child::Result RunBinaryIn(const std::string& folder, const std::vector<std::string>& args, const std::string& log)
{
    // The lambda returns a string only when a step fails before or at execv; the test requires
    // r.Output to be empty, so either string there means the binary never ran.
    return child::Run([&]() -> std::string {
        // O_CLOEXEC closes this descriptor at exec, while the copies that dup2 makes on 1 and 2
        // stay open for the binary.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // Working in the case's folder makes names like -in.bmp plain relative paths.
        if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0 || ::chdir(folder.c_str()) != 0)
            return "setup failed";
        // argv[0] is the binary's path; the casts are needed because execv takes non-const char
        // pointers.
        std::vector<char*> argv = {const_cast<char*>(BMPEDIT_BATCH_BINARY)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        // execv needs a null pointer to end the argument list.
        argv.push_back(nullptr);
        ::execv(BMPEDIT_BATCH_BINARY, argv.data());
        return "exec failed";
    });
}

class BatchEndOfOptions : public ::testing::TestWithParam<EndOfOptions> {};

}  // namespace

TEST_P(BatchEndOfOptions, NamesAfterItAreSourceAndTarget)
{
    const EndOfOptions& c = GetParam();
    TempDir folder, logs;
    ImageDocument input;
    // NewImage takes 0x00BBGGRR, so 0x302010 is red 0x10, green 0x20, blue 0x30, which is
    // InputColour 0x102030 as RGB.
    input.NewImage(2, 2, 0x302010);   // 0x00BBGGRR
    ASSERT_EQ(SaveDocument(input, folder.File(InputName)), BmpError::None);

    const child::Result r = RunBinaryIn(folder.File(""), c.Args, logs.File("log"));
    // The log lives in a separate folder so it is not counted among the names checked below.
    const std::vector<uint8_t> log = ReadAll(logs.File("log"));
    const std::string output(log.begin(), log.end());
    ASSERT_TRUE(r.Exited) << r.Output;
    ASSERT_EQ(r.Output, "") << "the binary did not start";
    EXPECT_EQ(r.Status, c.ExitCode) << output;

    // The input is always expected to remain; each written file is added to the set.
    std::set<std::string> expectedNames = {InputName};
    for (const auto& [name, colour] : c.Written) {
        expectedNames.insert(name);
        ImageDocument doc;
        ASSERT_EQ(LoadDocument(doc, folder.File(name)), BmpError::None) << name;
        EXPECT_EQ(doc.Width(), 2);
        for (int32_t y = 0; y < doc.Height(); ++y)
            for (int32_t x = 0; x < doc.Width(); ++x)
                EXPECT_EQ(testimg::Rgb(doc, x, y), colour) << name << " at " << x << "," << y;
    }
    // The folder must hold exactly these names, so a stray write by the binary fails the test.
    EXPECT_EQ(folder.Names(), expectedNames) << "nothing else is written";
    // When --help is only a target name, the binary must not print the help text.
    if (c.Written.count("--help")) {
        EXPECT_EQ(output, "") << "a name after -- does not ask for help";
    }
}

// In the last two cases three names follow "--" (an option name counts as one), so each must exit
// with 2 and write nothing.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BatchEndOfOptions,
    ::testing::Values(
        EndOfOptions{"plain_names", {"--", "new:2,2", "out.bmp"}, 0, {{"out.bmp", 0xFFFFFF}}},
        EndOfOptions{"target_with_a_dash", {"--invert", "--", "new:2,2", "-out.bmp"}, 0, {{"-out.bmp", 0x000000}}},
        EndOfOptions{"source_and_target_with_dashes", {"--", InputName, "--out.bmp"}, 0, {{"--out.bmp", InputColour}}},
        EndOfOptions{"source_before_target_after", {"new:2,2,00FF00", "--", "-out.bmp"}, 0, {{"-out.bmp", 0x00FF00}}},
        EndOfOptions{"option_name_is_a_target", {"--", "new:2,2,000000", "--invert"}, 0, {{"--invert", 0x000000}}},
        EndOfOptions{"help_is_a_target", {"--", "new:2,2", "--help"}, 0, {{"--help", 0xFFFFFF}}},
        EndOfOptions{"short_help_is_a_target", {"--", "new:2,2", "-h"}, 0, {{"-h", 0xFFFFFF}}},
        EndOfOptions{"second_end_is_a_target", {"--", "new:2,2", "--"}, 0, {{"--", 0xFFFFFF}}},
        EndOfOptions{"option_after_it_is_a_third_name", {"--", "--invert", "new:2,2", "out.bmp"}, 2, {}},
        EndOfOptions{"extra_name", {"--", "new:2,2", "out.bmp", "more.bmp"}, 2, {}}),
    [](const ::testing::TestParamInfo<EndOfOptions>& info) { return std::string(info.param.Name); });
