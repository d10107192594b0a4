// What a save reaches and refuses: targets that are no regular file, a link
// the kernel refuses to follow, names up to the longest a folder takes. Each
// save runs in a child process (support/ChildProcess.h); the writer is the
// real one.
#include "core/Bmp.h"
#include "support/ChildProcess.h"
#include "support/SaveFixtures.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include <sys/stat.h>

using namespace savetest;

// Targets that are no regular file, reached directly or through a link, are
// refused at once: nothing is created, nothing blocks.
TEST(SaveNewFile, TargetThatIsNoFileIsRefusedWithNothingCreated)
{
    struct {
        const char* Name;
        bool (*Make)(const std::string& target, const std::string& folder);
    } const cases[] = {
        {"dangling link", [](const std::string& t, const std::string&) { return ::symlink("missing.bmp", t.c_str()) == 0; }},
        {"link into a missing folder",
         [](const std::string& t, const std::string&) { return ::symlink("no/such/x.bmp", t.c_str()) == 0; }},
        {"link loop", [](const std::string& t, const std::string&) { return ::symlink("target.bmp", t.c_str()) == 0; }},
        {"folder", [](const std::string& t, const std::string&) { return ::mkdir(t.c_str(), 0755) == 0; }},
        {"FIFO", [](const std::string& t, const std::string&) { return ::mkfifo(t.c_str(), 0666) == 0; }},
        {"link to a FIFO",
         [](const std::string& t, const std::string& folder) {
             return ::mkfifo((folder + "/fifo").c_str(), 0666) == 0 && ::symlink("fifo", t.c_str()) == 0;
         }},
        {"link to a device", [](const std::string& t, const std::string&) { return ::symlink("/dev/null", t.c_str()) == 0; }},
        {"link to a folder", [](const std::string& t, const std::string&) { return ::symlink("/tmp", t.c_str()) == 0; }},
    };
    const ImageDocument doc = testimg::RandomDocument(5, 3, 14);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string target = dir.File("target.bmp");
        ASSERT_TRUE(c.Make(target, dir.Path()));
        const std::set<std::string> before = dir.Names();
        child::Options options;
        options.TimeLimit = 10;
        const child::Result r = child::Run([&] { return Code(SaveDocument(doc, target)); }, options);
        ASSERT_TRUE(r.Exited && r.Status == 0) << "ended by signal " << r.Status;
        EXPECT_EQ(r.Output, Code(BmpError::CannotWrite));
        EXPECT_EQ(dir.Names(), before);
    }
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

namespace {

// Sets a kernel setting for the scope of a test and puts it back after.
class KernelSetting {
public:
    KernelSetting(std::string file, const std::string& value) : file_(std::move(file))
    {
        const std::vector<uint8_t> old = ReadAll(file_);
        old_.assign(old.begin(), old.end());
        std::ofstream out(file_);
        set_ = !old_.empty() && static_cast<bool>(out << value << std::flush);
    }
    ~KernelSetting()
    {
        if (set_) {
            std::ofstream out(file_);
            out << old_ << std::flush;
        }
    }
    bool Set() const { return set_; }

private:
    std::string file_;
    std::string old_;
    bool set_ = false;
};

}  // namespace

// A link planted by another user in a sticky, world-writable folder (as in
// /tmp) pointing at a file of root. With fs.protected_symlinks on, the kernel
// refuses to follow it for root, as it refuses `echo x > link`: the save is
// refused with that cause and nothing changes. A link of the folder's owner
// is followed as ever.
TEST(SaveThroughALink, TheKernelRefusesIsRefusedWithNothingChanged)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the tests do not run as root, so they cannot plant another user's link";
    const Account nobody = Nobody();
    if (!nobody.Found)
        GTEST_SKIP() << "no user nobody on this machine";
    KernelSetting protectedLinks("/proc/sys/fs/protected_symlinks", "1");
    if (!protectedLinks.Set())
        GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
    const ImageDocument doc = testimg::RandomDocument(9, 7, 31);
    for (const bool plantedByAnother : {true, false}) {
        SCOPED_TRACE(plantedByAnother ? "another user's link" : "the folder owner's link");
        TempDir dir;
        const std::string shared = dir.File("shared");
        ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const std::string victim = dir.File("victim");
        const std::vector<uint8_t> victimBytes = {'r', 'o', 'o', 't', 's'};
        WriteAll(victim, victimBytes);
        const std::string link = shared + "/pic.bmp";
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        if (plantedByAnother) {
            ASSERT_EQ(::lchown(link.c_str(), nobody.Uid, nobody.Gid), 0);
        }
        std::error_code cause;
        const BmpError e = SaveDocument(doc, link, &cause);
        struct stat st {};
        EXPECT_TRUE(::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << "the link stays a link";
        EXPECT_EQ(Entries(shared), std::set<std::string>{"pic.bmp"});
        EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"shared", "victim"}));
        if (plantedByAnother) {
            EXPECT_EQ(e, BmpError::CannotWrite);
            EXPECT_EQ(cause, std::errc::permission_denied) << cause.message();
            EXPECT_EQ(ReadAll(victim), victimBytes);
        } else {
            EXPECT_EQ(e, BmpError::None) << cause.message();
            EXPECT_EQ(ReadAll(victim), FileBytes(doc));
        }
    }
}

// Names of 245 to 255 bytes (the longest a folder takes): the hidden names
// beside them (of the new file, of the copy kept while writing in place)
// must fit as well. Each saved over an existing file, replacing it and in
// place, with and without unnamed files.
TEST(SaveLongName, OverAnExistingFileUpToTheLongestName)
{
    const ImageDocument doc = testimg::RandomDocument(6, 5, 32);
    for (size_t length = 245; length <= NAME_MAX; ++length)
        for (const bool secondName : {false, true})
            for (const bool unnamedFiles : {true, false}) {
                SCOPED_TRACE(testing::Message() << length << " bytes" << (secondName ? ", in place" : "")
                                                << (unnamedFiles ? "" : ", without unnamed files"));
                TempDir dir;
                const std::string name = std::string(length - 4, 'n') + ".bmp";
                WriteAll(dir.File(name), {'o', 'l', 'd'});
                if (secondName) {
                    ASSERT_EQ(::link(dir.File(name).c_str(), dir.File("second").c_str()), 0);
                }
                const std::set<std::string> before = dir.Names();
                child::Options options;
                if (!unnamedFiles)
                    options.TmpFileErrno = EOPNOTSUPP;
                const child::Result r = child::Run([&] { return Code(SaveDocument(doc, dir.File(name))); }, options);
                ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status;
                EXPECT_EQ(r.Output, Code(BmpError::None));
                EXPECT_EQ(ReadAll(dir.File(name)), FileBytes(doc));
                EXPECT_EQ(dir.Names(), before);
            }
}
