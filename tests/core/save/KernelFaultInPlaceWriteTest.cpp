// The in-place way of a save (the file has a second name) killed at each of
// its system calls and part way through its write. Each save runs in a
// child process (support/ChildProcess.h); the writer is the real one.
#include "core/Bmp.h"
#include "support/ChildProcess.h"
#include "support/SaveFixtures.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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


// The in-place way (a second name) killed at the entry of each of its
// system calls: the file is whole, old or new, under both names, or a copy
// ".picture.bmp.old.XXXXXX" beside it holds the whole old file. Nothing else
// is left.
namespace {
void KillInPlaceAtEverySystemCall(const std::string& parent);
}  // namespace

TEST(SaveKilled, InPlaceAtEverySystemCallLeavesTheOldFileSomewhere)
{
    // The folder of the temporary files, and tmpfs where the machine has
    // one at /dev/shm.
    std::vector<std::string> parents = {"/tmp"};
    struct statfs shm {};
    if (::statfs("/dev/shm", &shm) == 0 && shm.f_type == TMPFS_MAGIC)
        parents.push_back("/dev/shm");
    for (const std::string& parent : parents) {
        SCOPED_TRACE(parent);
        KillInPlaceAtEverySystemCall(parent);
    }
}

namespace {

void KillInPlaceAtEverySystemCall(const std::string& parent)
{
    KillFixture f(parent);
    // A smaller picture than the fixture's, since each kill runs a whole
    // save (under a sanitizer too); the old one of another size, so that
    // new headers over old pixels show.
    f.New = testimg::RandomDocument(512, 512, 22);
    f.NewBytes = FileBytes(f.New);
    f.OldBytes = FileBytes(testimg::RandomDocument(512, 511, 23));
    const std::string second = f.Dir.File("second.bmp");
    const auto reset = [&] {
        for (const std::string& name : f.Dir.Names())
            std::filesystem::remove(f.Dir.File(name));
        WriteAll(f.Target, f.OldBytes);
        ASSERT_EQ(::link(f.Target.c_str(), second.c_str()), 0);
    };
    reset();
    int calls = 0;
    child::Options counting;
    counting.OnSyscall = [&](const child::SyscallEntry&) {
        ++calls;
        return false;
    };
    const child::Result whole = child::Run([&] { return Code(SaveDocument(f.New, f.Target)); }, counting);
    ASSERT_TRUE(whole.Exited && whole.Status == 0 && whole.Output == Code(BmpError::None)) << whole.Output;
    ASSERT_EQ(ReadAll(second), f.NewBytes);
    EXPECT_EQ(f.Dir.Names(), (std::set<std::string>{"picture.bmp", "second.bmp"}));

    int lost = 0, inTarget = 0, inCopy = 0;
    for (int killAt = 1; killAt <= calls; ++killAt) {
        SCOPED_TRACE(testing::Message() << "killed at system call " << killAt << " of " << calls);
        reset();
        int seen = 0;
        child::Options options;
        options.OnSyscall = [&](const child::SyscallEntry& call) {
            return ++seen >= killAt && ::kill(call.Pid, SIGKILL) == 0;
        };
        const child::Result r = child::Run([&] { return Code(SaveDocument(f.New, f.Target)); }, options);
        // Under a sanitizer a run may make fewer calls than the counted one;
        // a save that ended first must have saved.
        EXPECT_TRUE(r.Acted ? !r.Exited : r.Output == Code(BmpError::None)) << r.Output;
        const std::vector<uint8_t> seenBytes = ReadAll(f.Target);
        EXPECT_EQ(ReadAll(second), seenBytes);
        std::set<std::string> rest = f.Dir.Names();
        rest.erase("picture.bmp");
        rest.erase("second.bmp");
        bool copyHoldsOld = false;
        for (const std::string& name : rest) {
            EXPECT_EQ(name.rfind(".picture.bmp.old.", 0), 0u) << name;
            copyHoldsOld = copyHoldsOld || ReadAll(f.Dir.File(name)) == f.OldBytes;
        }
        EXPECT_LE(rest.size(), 1u);
        const bool whole = seenBytes == f.OldBytes || seenBytes == f.NewBytes;
        inTarget += whole;
        inCopy += !whole && copyHoldsOld;
        lost += !whole && !copyHoldsOld;
    }
    EXPECT_EQ(lost, 0) << "kills that left the old file nowhere";
    std::cout << "[ in place, " << parent << " ] " << calls << " kills: " << inTarget << " whole in the target, "
              << inCopy << " only in the copy, " << lost << " lost\n";
    EXPECT_GT(inCopy, 0) << "no kill met the file part-written: the test did not reach the write";
}

}  // namespace

// The in-place way killed after a delay, at moments spread over the time a
// whole save takes: most land inside the copy or inside the one long write
// of the pixels, which no kill at a system call's entry reaches.
TEST(SaveKilled, InPlacePartWayThroughLeavesTheOldFileSomewhere)
{
    KillFixture f;
    f.OldBytes = FileBytes(testimg::RandomDocument(MaxImageSide, MaxImageSide - 1, 24));
    const std::string second = f.Dir.File("second.bmp");
    const auto reset = [&] {
        for (const std::string& name : f.Dir.Names())
            std::filesystem::remove(f.Dir.File(name));
        WriteAll(f.Target, f.OldBytes);
        ASSERT_EQ(::link(f.Target.c_str(), second.c_str()), 0);
    };
    reset();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SaveDocument(f.New, f.Target), BmpError::None);
    const auto whole = std::chrono::steady_clock::now() - start;
    int lost = 0, inCopy = 0;
    for (int percent = 5; percent < 100; percent += 10) {
        SCOPED_TRACE(testing::Message() << "killed after " << percent << "% of a save's time");
        reset();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            ::_exit(SaveDocument(f.New, f.Target) == BmpError::None ? 0 : 1);
        std::this_thread::sleep_for(whole * percent / 100);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const std::vector<uint8_t> seen = ReadAll(f.Target);
        EXPECT_EQ(ReadAll(second), seen);
        bool copyHoldsOld = false;
        for (const std::string& name : f.Dir.Names())
            if (name != "picture.bmp" && name != "second.bmp") {
                EXPECT_EQ(name.rfind(".picture.bmp.old.", 0), 0u) << name;
                copyHoldsOld = copyHoldsOld || ReadAll(f.Dir.File(name)) == f.OldBytes;
            }
        const bool wholeFile = seen == f.OldBytes || seen == f.NewBytes;
        inCopy += !wholeFile && copyHoldsOld;
        lost += !wholeFile && !copyHoldsOld;
    }
    EXPECT_EQ(lost, 0) << "kills that left the old file nowhere";
    std::cout << "[ in place ] 10 timed kills: " << inCopy << " only in the copy, " << lost << " lost\n";
}

// In place, a write that fails after its first bytes went (the file size
// limit lowered by the parent at the write of the pixels: the write stops
// at the limit, as on a disk that fills up under it). The old bytes are put
// back from the backup (several buffers' worth, in the kernel or, without
// sendfile, through the buffer) and the backup removed; where even that
// cannot be done (the limit below the old file's length: the write-back
// stops there as well) the backup beside the file is kept and holds the
// whole old file. Either way the save is reported as failed.
TEST(SaveFault, InPlaceWriteFailingPartWayPutsTheOldBytesBack)
{
    // The old file shorter than the new one, so that the limit stops the new
    // bytes and not the old ones put back.
    const ImageDocument doc = testimg::RandomDocument(300, 200, 47);
    const std::vector<uint8_t> old = testimg::Bytes(testimg::RandomDocument(250, 200, 48));
    struct {
        const char* Name;
        uint64_t Limit;
        bool CopyKept;
        bool NoSendfile;
    } const cases[] = {{"written back", old.size(), false, false},
                       {"written back without sendfile", old.size(), false, true},
                       {"copy kept", old.size() / 2, true, false},
                       {"copy kept without sendfile", old.size() / 2, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string target = dir.File("picture.bmp");
        WriteAll(target, old);
        ASSERT_EQ(::link(target.c_str(), dir.File("second.bmp").c_str()), 0);
        child::Options options;
        options.FileSizeLimit = 1 << 20;
        if (c.NoSendfile)
            options.FailingCalls = {{SYS_sendfile, ENOSYS}};
        options.OnSyscall = [&](const child::SyscallEntry& call) {
            if (call.Number != SYS_pwrite64 || call.Args[2] != static_cast<uint64_t>(doc.ImageSize) ||
                child::FdPath(call.Pid, call.Args[0]) != target)
                return false;
            const rlimit limit{c.Limit, c.Limit};
            return ::prlimit(call.Pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
        };
        const child::Result r = child::Run([&] { return Code(SaveDocument(doc, target)); }, options);
        ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status;
        ASSERT_TRUE(r.Acted) << "the pixels were not written in place in one call";
        EXPECT_EQ(r.Output, Code(BmpError::CannotWrite));
        std::set<std::string> names = dir.Names();
        names.erase("second.bmp");
        names.erase("picture.bmp");
        if (c.CopyKept) {
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names.begin()->rfind(".picture.bmp.old.", 0), 0u) << *names.begin();
            EXPECT_EQ(ReadAll(dir.File(*names.begin())), old);
        } else {
            EXPECT_TRUE(names.empty()) << *names.begin();
            EXPECT_EQ(ReadAll(target), old);
            EXPECT_EQ(ReadAll(dir.File("second.bmp")), old);
        }
    }
}

