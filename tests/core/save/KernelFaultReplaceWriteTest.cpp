// The replace way of a save killed at each of its system calls and part way
// through its write, and the order of its last steps: the target holds the
// old or the new file, and nothing is left beside it. Each save runs in a
// child process (support/ChildProcess.h); the writer is the real one.
#include "core/Bmp.h"
#include "support/ChildProcess.h"
#include "support/SaveFixtures.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/syscall.h>
#include <sys/wait.h>

using namespace savetest;


// A save of the largest picture killed at the entry of each of its system
// calls in turn. Between the link of the finished file to its hidden name
// and the rename over the target, that name exists: a kill at the entry of
// the rename, and only there, leaves it (complete, beside the old file).
TEST(SaveKilled, AtEverySystemCallLeavesTheOldOrTheNewFileOnly)
{
    KillFixture f;
    WriteAll(f.Target, f.OldBytes);
    int calls = 0;
    child::Options counting;
    counting.OnSyscall = [&](const child::SyscallEntry&) {
        ++calls;
        return false;
    };
    const child::Result whole = child::Run([&] { return Code(SaveDocument(f.New, f.Target)); }, counting);
    ASSERT_TRUE(whole.Exited && whole.Status == 0 && whole.Output == Code(BmpError::None)) << whole.Output;
    ASSERT_EQ(ReadAll(f.Target), f.NewBytes);
    WriteAll(f.Target, f.OldBytes);

    bool sawTheRename = false;
    for (int killAt = 1; killAt <= calls; ++killAt) {
        int seen = 0;
        bool atRename = false;
        child::Options options;
        options.OnSyscall = [&](const child::SyscallEntry& call) {
            if (++seen < killAt)
                return false;
            atRename = IsRename(call.Number);
            return ::kill(call.Pid, SIGKILL) == 0;
        };
        const child::Result r = child::Run([&] { return Code(SaveDocument(f.New, f.Target)); }, options);
        ASSERT_TRUE(r.Acted);
        EXPECT_FALSE(r.Exited) << "killed at system call " << killAt;
        if (atRename) {
            sawTheRename = true;
            const std::set<std::string> names = f.Dir.Names();
            ASSERT_EQ(names.size(), 2u);
            const std::string hidden = *names.begin();
            EXPECT_EQ(hidden.rfind(".picture.bmp.", 0), 0u) << hidden;
            EXPECT_EQ(ReadAll(f.Dir.File(hidden)), f.NewBytes);
            EXPECT_EQ(ReadAll(f.Target), f.OldBytes);
            std::filesystem::remove(f.Dir.File(hidden));
        }
        f.Check("killed at system call " + std::to_string(killAt) + " of " + std::to_string(calls));
    }
    EXPECT_TRUE(sawTheRename) << "the save never renamed";
}

// The same save killed after a delay, at moments spread over the time a
// whole save takes, most of them while the pixels are being written.
TEST(SaveKilled, PartWayThroughTheWriteLeavesTheOldOrTheNewFileOnly)
{
    KillFixture f;
    WriteAll(f.Target, f.OldBytes);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SaveDocument(f.New, f.Target), BmpError::None);
    const auto whole = std::chrono::steady_clock::now() - start;
    f.Check("not killed");
    for (const int percent : {5, 20, 35, 50, 65, 80, 95}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            ::_exit(SaveDocument(f.New, f.Target) == BmpError::None ? 0 : 1);
        std::this_thread::sleep_for(whole * percent / 100);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const std::string moment = "killed after " + std::to_string(percent) + "% of a save's time";
        // Killed between the two steps that name the new file (a link to a
        // hidden name, then the rename over the old one), as the test above
        // kills it at the rename: the new file is whole under the hidden
        // name, the old one untouched.
        for (const std::string& name : f.Dir.Names()) {
            if (name == "picture.bmp")
                continue;
            SCOPED_TRACE(moment);
            EXPECT_EQ(name.rfind(".picture.bmp.", 0), 0u) << name;
            EXPECT_EQ(ReadAll(f.Dir.File(name)), f.NewBytes);
            EXPECT_EQ(ReadAll(f.Target), f.OldBytes);
            std::filesystem::remove(f.Dir.File(name));
        }
        f.Check(moment);
    }
}


// The order of the last steps of a save, seen from its system calls: the
// new file is synced before it gets the target's name (by a rename over an
// old file, a link for a new one), and the folder is synced after that.
TEST(SaveOrder, TheFolderIsSyncedAfterTheRename)
{
    const ImageDocument doc = testimg::RandomDocument(6, 5, 34);
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over an existing file" : "a new file");
        TempDir dir;
        const std::string target = dir.File("picture.bmp");
        if (existing)
            WriteAll(target, {'o', 'l', 'd'});
        std::vector<std::string> steps;
        child::Options options;
        options.OnSyscall = [&](const child::SyscallEntry& call) {
            if (call.Number == SYS_fsync || call.Number == SYS_fdatasync) {
                const std::string path = child::FdPath(call.Pid, call.Args[0]);
                steps.push_back(path == dir.Path() ? "sync folder" : path.rfind(dir.Path() + "/", 0) == 0 ? "sync file"
                                                                                                           : "sync other");
            } else if (IsRename(call.Number) || call.Number == SYS_linkat) {
                steps.push_back("name");
            }
            return false;
        };
        const child::Result r = child::Run([&] { return Code(SaveDocument(doc, target)); }, options);
        ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status;
        EXPECT_EQ(r.Output, Code(BmpError::None));
        // Replacing an unnamed file links it to a hidden name, then renames.
        const std::vector<std::string> expected = existing
                                                      ? std::vector<std::string>{"sync file", "name", "name", "sync folder"}
                                                      : std::vector<std::string>{"sync file", "name", "sync folder"};
        EXPECT_EQ(steps, expected);
    }
}
