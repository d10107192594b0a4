// Saves of the batch tool: as an ordinary user, and failing with the
// system's reason.
#include "core/Bmp.h"
#include "support/ChildProcess.h"
#include "support/SaveFixtures.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace savetest;


// The batch tool as an ordinary user in a folder of the user's own, with a
// bare file name: the picture is made there, the user's.
TEST(SaveBatch, BareFileNameInTheUsersOwnFolder)
{
    const Account nobody = Nobody();
    if (::geteuid() != 0 || !nobody.Found)
        GTEST_SKIP() << "needs root and the user nobody to run the tool as an ordinary user";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    if (!CanReach(nobody, dir.Path()))
        GTEST_SKIP() << "the user nobody cannot reach " << dir.Path();
    // The tool copied where the user can run it: the build tree may lie in
    // a folder only its owner can enter.
    const std::string tool = dir.File("bmpedit-batch");
    ASSERT_TRUE(std::filesystem::copy_file(BMPEDIT_BATCH_BINARY, tool));
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
    const std::string home = dir.File("home");
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.c_str(), nobody.Uid, nobody.Gid), 0);
    child::Options options;
    options.User = nobody.Uid;
    options.Group = nobody.Gid;
    const child::Result r = child::Run([&] {
        if (::chdir(home.c_str()) != 0)
            return std::string("chdir");
        const int status = std::system((tool + " new:2,2 out.bmp").c_str());
        return std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }, options);
    ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status;
    EXPECT_EQ(r.Output, "0");
    struct stat st {};
    ASSERT_EQ(::stat((home + "/out.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody.Uid);
    EXPECT_EQ(st.st_size, 54 + 2 * 8);
    EXPECT_EQ(Entries(home), std::set<std::string>{"out.bmp"});
}

// Under a file size limit smaller than what it writes the batch tool is not
// killed (SIGXFSZ): it reports the failure with the system's reason and the
// old file is whole. A missing folder's reason is told the same way.
TEST(SaveBatch, FailuresEndWithTheSystemsReason)
{
    TempDir dir, cache;
    const std::string target = dir.File("picture.bmp");
    const std::vector<uint8_t> old(20000, 'o');
    struct {
        const char* Name;
        std::string Command;
        std::string Reason;
    } const cases[] = {
        {"a picture larger than the file size limit",
         "ulimit -f 8; exec " + std::string(BMPEDIT_BATCH_BINARY) + " new:300,300 " + target, std::strerror(EFBIG)},
        // The copy of the old file kept while writing in place is what meets
        // the limit here, at its first write.
        {"in place over a file larger than the limit",
         "ln " + target + " " + dir.File("second.bmp") + " && ulimit -f 8 && exec " +
             std::string(BMPEDIT_BATCH_BINARY) + " new:2,2 " + target,
         std::strerror(EFBIG)},
        {"missing folder", std::string(BMPEDIT_BATCH_BINARY) + " new:2,2 " + dir.File("no/such/x.bmp"),
         std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const std::string& name : dir.Names())
            std::filesystem::remove(dir.File(name));
        WriteAll(target, old);
        const std::string err = dir.File("err");
        const std::string command = "LC_ALL=C XDG_CACHE_HOME=" + cache.Path() + " TMPDIR=" + cache.Path() +
                                    " sh -c '" + c.Command + "' 2>" + err;
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
        EXPECT_EQ(WEXITSTATUS(status), 1) << "exit code 1: the save failed";
        const std::vector<uint8_t> bytes = ReadAll(err);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find(std::string("Невозможно записать файл: ") + c.Reason + "\n"), std::string::npos) << text;
        std::filesystem::remove(err);
        EXPECT_EQ(ReadAll(target), old);
        std::set<std::string> names = dir.Names();
        names.erase("second.bmp");
        EXPECT_EQ(names, std::set<std::string>{"picture.bmp"});
    }
}

