/*
 * Checks bmpedit-batch end to end: each test runs it through testfiles::RunBatch and reads the
 * outcome's Code, Out and Err, then inspects any file it wrote with LoadDocument or by its size.
 * The cases cover the new:W,H[,RRGGBB] source, usage errors that must leave no target behind, load
 * and save failures reported with the editor's own messages, and the --help and --version answers.
 * Each test removes the files it creates, and the last one also runs the built binary through
 * std::system to check the exit status a shell sees.
 */
#include "batch/Batch.h"
#include "core/Bmp.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>

namespace {

using testfiles::RunBatch;
using testfiles::TempPath;

}  // namespace

TEST(Batch, NewImageWritesTheStandardFile)
{
    const std::string target = TempPath("new.bmp");
    const testfiles::BatchOutcome r = RunBatch({"new:256,256", target});
    ASSERT_EQ(r.Code, batch::ExitOk) << r.Err;
    // 54 header bytes plus 256 rows of 256 * 3 = 768 bytes each (already a multiple of 4, so no
    // padding) gives 54 + 196608 = 196662.
    EXPECT_EQ(std::filesystem::file_size(target), 196662u);
    ImageDocument doc;
    ASSERT_EQ(LoadDocument(doc, target), BmpError::None);
    // With no colour given, the first stored byte, the blue of the first pixel, is 0xFF.
    EXPECT_EQ(doc.Bits[0], 0xFF);
    std::filesystem::remove(target);
}

TEST(Batch, NewImageColourIsRedGreenBlue)
{
    const std::string target = TempPath("colour.bmp");
    // RRGGBB is read red first, but pixel bytes are stored blue, green, red, so C86432 comes back
    // as 32 64 C8.
    ASSERT_EQ(RunBatch({"new:3,1,C86432", target}).Code, batch::ExitOk);
    ImageDocument doc;
    ASSERT_EQ(LoadDocument(doc, target), BmpError::None);
    EXPECT_EQ(doc.Bits[0], 0x32);   // blue
    EXPECT_EQ(doc.Bits[1], 0x64);   // green
    EXPECT_EQ(doc.Bits[2], 0xC8);   // red
    std::filesystem::remove(target);
}

TEST(Batch, UsageErrorsWriteNothing)
{
    const std::string target = TempPath("never.bmp");
    // Each case is wrong in one way: no arguments, only a SOURCE, a third name, an unknown option,
    // a width of 0 or above 2048, a colour with non-hex or too few digits, a width that is not a
    // number, negative or too large for an int.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"new:2,2"},
        {"new:2,2", target, "extra"},
        {"--no-such-option", "new:2,2", target},
        {"new:0,2", target},
        {"new:2049,2", target},
        {"new:2,2,GG0000", target},
        {"new:2,2,FFF", target},
        {"new:a,2", target},
        {"new:-1,2", target},
        {"new:99999999999,2", target},
    };
    for (const auto& args : cases) {
        const testfiles::BatchOutcome r = RunBatch(args);
        EXPECT_EQ(r.Code, batch::ExitUsage) << ::testing::PrintToString(args);
        // Every usage message carries the program's name as a prefix.
        EXPECT_NE(r.Err.find("bmpedit-batch: "), std::string::npos);
        // All cases share one target, so a write by any of them would show up here.
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

TEST(Batch, FailedLoadAndSavePrintTheEditorsMessage)
{
    // An empty SOURCE names no file; it was once taken for a blank 0 x 0 image.
    for (const std::string& source : {TempPath("missing.bmp"), std::string()}) {
        const testfiles::BatchOutcome r = RunBatch({source, TempPath("out.bmp")});
        EXPECT_EQ(r.Code, batch::ExitFailed) << "'" << source << "'";
        EXPECT_NE(r.Err.find("Невозможно открыть файл"), std::string::npos) << r.Err;
        EXPECT_FALSE(std::filesystem::exists(TempPath("out.bmp")));
    }
    // The target's folder does not exist, so only the save can fail.
    const testfiles::BatchOutcome r = RunBatch({"new:2,2", TempPath("no-such-dir") + "/out.bmp"});
    EXPECT_EQ(r.Code, batch::ExitFailed);
    EXPECT_NE(r.Err.find("Невозможно записать файл"), std::string::npos) << r.Err;
}

TEST(Batch, HelpListsSourceAndTarget)
{
    const testfiles::BatchOutcome r = RunBatch({"--help"});
    EXPECT_EQ(r.Code, batch::ExitOk);
    // The help text must show the generated-source syntax and mention --version.
    EXPECT_NE(r.Out.find("new:W,H[,RRGGBB]"), std::string::npos);
    EXPECT_NE(r.Out.find("--version"), std::string::npos);
}

// --version answers in the usual one-line form, and like --help it answers
// before the rest of the arguments is checked, writing nothing.
TEST(Batch, VersionIsOneLineAndWritesNothing)
{
    const std::string target = TempPath("version.bmp");
    const std::vector<std::vector<std::string>> cases = {
        {"--version"},
        {"--version", "new:0,0", target},
        {"--invert", "--version", "new:2,2", target},
    };
    for (const auto& args : cases) {
        const testfiles::BatchOutcome r = RunBatch(args);
        EXPECT_EQ(r.Code, batch::ExitOk) << ::testing::PrintToString(args);
        // Exactly one line: the program name, three dot-separated numbers and a newline.
        EXPECT_TRUE(std::regex_match(r.Out, std::regex("bmpedit-batch [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.Out;
        EXPECT_EQ(r.Err, "");
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

TEST(Batch, TheBinaryRuns)
{
    const std::string target = TempPath("binary.bmp");
    // BMPEDIT_BATCH_BINARY is the path of the built program, given to the test at compile time.
    const std::string command = std::string(BMPEDIT_BATCH_BINARY) + " new:5,5,00FF00 " + target;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so it is decoded with the wait macros.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A 5-pixel row is 15 bytes, padded to 16, so the file is the 54-byte header plus 5 such rows.
    EXPECT_EQ(std::filesystem::file_size(target), 54u + 5u * 16u);
    std::filesystem::remove(target);
    // With no arguments the program must exit with the usage status; its message is sent to
    // /dev/null.
    const int usage = std::system((std::string(BMPEDIT_BATCH_BINARY) + " 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(usage), batch::ExitUsage);
}
