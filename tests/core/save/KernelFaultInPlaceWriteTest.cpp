// The in-place way of a save (the file has a second name) killed at each of
// its system calls and part way through its write, and a write that fails
// part way: whatever the file holds then, the next read or save finds it
// whole, old or new, and nothing is left behind. Each save runs in a child
// process (support/ChildProcess.h); the writer and the reader are the real
// ones.
#include "core/Bmp.h"
#include "support/ChildProcess.h"
#include "support/SaveFixtures.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>

using namespace savetest;

namespace {

// Both names of the picture hold one whole picture, old or new, and nothing
// else was left behind.
void ExpectWholeAndNothingLeft(const InPlaceScene& scene, const std::vector<uint8_t>& oldBytes,
                               const std::vector<uint8_t>& newBytes)
{
    const std::vector<uint8_t> seen = ReadAll(scene.Target);
    EXPECT_TRUE(seen == oldBytes || seen == newBytes) << "a file of " << seen.size() << " bytes, neither";
    EXPECT_EQ(ReadAll(scene.Second), seen);
    EXPECT_EQ(scene.Leftovers(), std::vector<std::string>{});
}

struct KillCase {
    const char* Name;
    BackupWhere Where;
    const char* Parent;
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.Name; }

class InPlaceKilled : public ::testing::TestWithParam<KillCase> {};

}  // namespace

// An in-place save killed at the entry of each of its system calls, with its
// backup in each of its places (and beside the file on tmpfs too, where the
// machine has one at /dev/shm). The file may be left whole or not; the next
// read (every other kill), or the next save (the others; refused by a file
// size limit, after it rolled the file back), finds it whole, old or new,
// through both names, and nothing is left: not beside it, not in the
// saver's folders.
TEST_P(InPlaceKilled, AtEverySystemCallTheNextReadFindsTheFileWhole)
{
    const KillCase c = GetParam();
    struct statfs fs {};
    if (::statfs(c.Parent, &fs) != 0 || (std::string(c.Parent) == "/dev/shm" && fs.f_type != TMPFS_MAGIC))
        GTEST_SKIP() << "no tmpfs at " << c.Parent;
    InPlaceScene scene(c.Where, c.Parent);
    if (!scene.Skip.empty())
        GTEST_SKIP() << scene.Skip;
    // Small pictures, since each kill runs a whole save (under a sanitizer
    // too); the old one of another size, so that new headers over old
    // pixels show.
    const ImageDocument oldDoc = testimg::RandomDocument(512, 511, 23);
    const ImageDocument newDoc = testimg::RandomDocument(512, 512, 22);
    const std::vector<uint8_t> oldBytes = FileBytes(oldDoc), newBytes = FileBytes(newDoc);
    const auto save = [&] {
        scene.Enter();
        return Code(SaveDocument(newDoc, scene.Target));
    };

    scene.Reset(oldBytes);
    int calls = 0;
    child::Options counting = scene.Saver;
    counting.OnSyscall = [&](const child::SyscallEntry&) {
        ++calls;
        return false;
    };
    const child::Result whole = child::Run(save, counting);
    ASSERT_TRUE(whole.Exited && whole.Status == 0 && whole.Output == Code(BmpError::None)) << whole.Output;
    ASSERT_EQ(ReadAll(scene.Second), newBytes);
    ASSERT_EQ(scene.Leftovers(), std::vector<std::string>{});

    // Kills the save at its killAt-th system call; then reads the file, or
    // saves over it. True when the kill left the file neither old nor new.
    const auto killThen = [&](int killAt, bool byRead) {
        SCOPED_TRACE(testing::Message() << "killed at system call " << killAt << " of " << calls << ", then "
                                        << (byRead ? "read" : "saved"));
        scene.Reset(oldBytes);
        int seen = 0;
        child::Options options = scene.Saver;
        options.OnSyscall = [&](const child::SyscallEntry& call) {
            return ++seen >= killAt && ::kill(call.Pid, SIGKILL) == 0;
        };
        const child::Result r = child::Run(save, options);
        // Under a sanitizer a run may make fewer calls than the counted one;
        // a save that ended first must have saved.
        EXPECT_TRUE(r.Acted ? !r.Exited : r.Output == Code(BmpError::None)) << r.Output;
        const std::vector<uint8_t> left = ReadAll(scene.Target);
        if (byRead) {
            const std::string read = ReadAsTheSaver(scene, oldDoc, newDoc);
            EXPECT_TRUE(read == Code(BmpError::None) + " old" || read == Code(BmpError::None) + " new") << read;
        } else {
            child::Options limited = scene.Saver;
            limited.FileSizeLimit = oldBytes.size();
            const child::Result refused = child::Run(save, limited);
            EXPECT_EQ(refused.Output, Code(BmpError::CannotWrite));
        }
        ExpectWholeAndNothingLeft(scene, oldBytes, newBytes);
        return left != oldBytes && left != newBytes;
    };
    // Every other kill is followed by a read, the rest by a save; a kill
    // that leaves the file broken, by both in turn.
    int broken = 0;
    for (int killAt = 1; killAt <= calls; ++killAt)
        if (killThen(killAt, killAt % 2 == 1)) {
            ++broken;
            killThen(killAt, killAt % 2 == 0);
        }
    std::cout << "[ " << c.Name << " ] " << calls << " kills, " << broken << " left the file neither old nor new\n";
    EXPECT_GT(broken, 0) << "no kill met the file part-written: the test did not reach the write";
}

INSTANTIATE_TEST_SUITE_P(Places, InPlaceKilled,
                         ::testing::Values(KillCase{"beside", BackupWhere::Beside, "/tmp"},
                                           KillCase{"beside_on_tmpfs", BackupWhere::Beside, "/dev/shm"},
                                           KillCase{"in_the_cache_folder", BackupWhere::Cache, "/tmp"},
                                           KillCase{"in_the_temporary_folder", BackupWhere::Temporary, "/tmp"}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.Name); });

// The in-place way killed after a delay, at moments spread over the time a
// whole save of the largest picture takes: most land inside the backup's copy
// or inside the one long write of the pixels, which no kill at a system
// call's entry reaches. The next read finds the file whole.
TEST(SaveKilled, InPlacePartWayThroughTheNextReadFindsTheFileWhole)
{
    InPlaceScene scene(BackupWhere::Beside);
    ASSERT_EQ(scene.Skip, "");
    const ImageDocument oldDoc = testimg::RandomDocument(MaxImageSide, MaxImageSide - 1, 24);
    const ImageDocument newDoc = testimg::RandomDocument(MaxImageSide, MaxImageSide, 22);
    const std::vector<uint8_t> oldBytes = FileBytes(oldDoc), newBytes = FileBytes(newDoc);
    scene.Reset(oldBytes);
    const auto start = std::chrono::steady_clock::now();
    const child::Result first = child::Run([&] {
        scene.Enter();
        return Code(SaveDocument(newDoc, scene.Target));
    });
    ASSERT_EQ(first.Output, Code(BmpError::None));
    const auto whole = std::chrono::steady_clock::now() - start;
    int broken = 0;
    for (int percent = 5; percent < 100; percent += 10) {
        SCOPED_TRACE(testing::Message() << "killed after " << percent << "% of a save's time");
        scene.Reset(oldBytes);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            scene.Enter();
            ::_exit(SaveDocument(newDoc, scene.Target) == BmpError::None ? 0 : 1);
        }
        std::this_thread::sleep_for(whole * percent / 100);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const std::vector<uint8_t> left = ReadAll(scene.Target);
        broken += left != oldBytes && left != newBytes;
        const std::string read = ReadAsTheSaver(scene, oldDoc, newDoc);
        EXPECT_TRUE(read == Code(BmpError::None) + " old" || read == Code(BmpError::None) + " new") << read;
        ExpectWholeAndNothingLeft(scene, oldBytes, newBytes);
    }
    std::cout << "[ in place ] 10 timed kills, " << broken << " left the file neither old nor new\n";
}

// In place, a write that fails after its first bytes went (the file size
// limit lowered by the parent at the write of the pixels: the write stops
// at the limit, as on a disk that fills up under it). The old bytes are put
// back from the backup (several buffers' worth, in the kernel or, without
// sendfile, through the buffer) and the backup removed. Where even that
// cannot be done (the limit below the old file's length: the write-back
// stops there as well) the backup is kept, unlocked, and holds the whole old
// file; the next read puts it back and removes it. Either way the save is
// reported as failed.
TEST(SaveFault, InPlaceWriteFailingPartWayPutsTheOldBytesBack)
{
    // The old file shorter than the new one, so that the limit stops the new
    // bytes and not the old ones put back.
    const ImageDocument doc = testimg::RandomDocument(300, 200, 47);
    const ImageDocument oldDoc = testimg::RandomDocument(250, 200, 48);
    const std::vector<uint8_t> old = FileBytes(oldDoc);
    struct {
        const char* Name;
        uint64_t Limit;
        bool BackupKept;
        bool NoSendfile;
    } const cases[] = {{"written back", old.size(), false, false},
                       {"written back without sendfile", old.size(), false, true},
                       {"backup kept", old.size() / 2, true, false},
                       {"backup kept without sendfile", old.size() / 2, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        InPlaceScene scene(BackupWhere::Beside);
        ASSERT_EQ(scene.Skip, "");
        scene.Reset(old);
        child::Options options;
        options.FileSizeLimit = 1 << 20;
        if (c.NoSendfile)
            options.FailingCalls = {{SYS_sendfile, ENOSYS}};
        options.OnSyscall = [&](const child::SyscallEntry& call) {
            if (call.Number != SYS_pwrite64 || call.Args[2] != static_cast<uint64_t>(doc.ImageSize) ||
                child::FdPath(call.Pid, call.Args[0]) != scene.Target)
                return false;
            const rlimit limit{c.Limit, c.Limit};
            return ::prlimit(call.Pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
        };
        const child::Result r = child::Run([&] {
            scene.Enter();
            return Code(SaveDocument(doc, scene.Target));
        }, options);
        ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status;
        ASSERT_TRUE(r.Acted) << "the pixels were not written in place in one call";
        EXPECT_EQ(r.Output, Code(BmpError::CannotWrite));
        if (c.BackupKept) {
            const std::vector<std::string> left = scene.Leftovers();
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left[0].rfind(scene.Folder + "/.bmpedit-backup-", 0), 0u) << left[0];
            EXPECT_EQ(ReadAll(left[0]), old);
            EXPECT_EQ(ReadAsTheSaver(scene, oldDoc, doc), Code(BmpError::None) + " old");
        }
        EXPECT_EQ(ReadAll(scene.Target), old);
        EXPECT_EQ(ReadAll(scene.Second), old);
        EXPECT_EQ(scene.Leftovers(), std::vector<std::string>{});
    }
}
