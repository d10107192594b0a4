// A recovery copy is replaced whole or not at all: an editor killed at any
// system call of a write, or whose disk fills up, leaves its previous copy
// or the new one, never a mix, and nothing else once the copy is dealt with.
#include "core/RecoveryStore.h"
#include "support/ChildProcess.h"
#include "support/RecoveryCopies.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include <csignal>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

using testfiles::TempDir;

RecoveryCopy CopyOf(const ImageDocument& doc, const std::string& fileName)
{
    return testrecovery::CopyOf(doc, fileName, false, 0x102030);
}

// The body of the child: an editor that writes first, then second, and is
// never closed. Between the two it calls getppid(), which the parent sees:
// from there on the first copy is complete.
std::string WriteBoth(const std::string& folder, const RecoveryCopy& first, const RecoveryCopy& second)
{
    std::error_code error;
    RecoveryStore* store = RecoveryStore::Open(folder, error).release();
    if (!store)
        return "open: " + error.message();
    if (std::error_code e = store->Write(first))
        return "first: " + e.message();
    ::getppid();
    if (std::error_code e = store->Write(second))
        return "second: " + e.message();
    return "written";
}

// What another editor finds: the name of the one copy offered ("" for
// none), after checking that it loads whole; every copy is then discarded,
// and the folder must be left empty but for that editor's own lock.
std::string Found(const std::string& folder, const RecoveryCopy& first, const RecoveryCopy& second)
{
    std::error_code error;
    std::unique_ptr<RecoveryStore> store = RecoveryStore::Open(folder, error);
    EXPECT_TRUE(store) << error.message();
    if (!store)
        return "?";
    std::vector<LeftCopy> left = store->FindLeftCopies();
    EXPECT_LE(left.size(), 1u);
    std::string name;
    for (LeftCopy& copy : left) {
        RecoveryCopy loaded;
        EXPECT_EQ(copy.Load(loaded), BmpError::None);
        const RecoveryCopy& expected = copy.FileName() == first.Document.FileName ? first : second;
        EXPECT_TRUE(testimg::SameImage(loaded.Document, expected.Document)) << copy.FileName();
        name = copy.FileName();
        copy.Discard();
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string(), store->Id() + ".lock");
    return name;
}

}  // namespace

TEST(RecoveryKilled, AtEverySystemCallOfAWriteLeavesAWholeCopy)
{
    TempDir dir;
    const std::string folder = dir.File("recovery");
    const RecoveryCopy first = CopyOf(testimg::RandomDocument(61, 40, 1), "/tmp/first.bmp");
    const RecoveryCopy second = CopyOf(testimg::RandomDocument(40, 61, 2), "/tmp/second.bmp");

    int calls = 0;
    child::Options counting;
    counting.OnSyscall = [&](const child::SyscallEntry&) {
        ++calls;
        return false;
    };
    const child::Result whole = child::Run([&] { return WriteBoth(folder, first, second); }, counting);
    ASSERT_TRUE(whole.Exited && whole.Output == "written") << whole.Output;
    ASSERT_EQ(Found(folder, first, second), "/tmp/second.bmp");

    int none = 0, firstWhole = 0, secondWhole = 0;
    for (int killAt = 1; killAt <= calls; ++killAt) {
        SCOPED_TRACE(testing::Message() << "killed at system call " << killAt << " of " << calls);
        int seen = 0;
        bool firstComplete = false;
        child::Options options;
        options.OnSyscall = [&](const child::SyscallEntry& call) {
            firstComplete = firstComplete || call.Number == SYS_getppid;
            return ++seen >= killAt && ::kill(call.Pid, SIGKILL) == 0;
        };
        const child::Result r = child::Run([&] { return WriteBoth(folder, first, second); }, options);
        EXPECT_TRUE(r.Acted ? !r.Exited : r.Output == "written") << r.Output;
        const std::string name = Found(folder, first, second);
        if (firstComplete) {
            EXPECT_NE(name, "") << "a complete copy was lost while the next one was written";
        }
        none += name.empty();
        firstWhole += name == "/tmp/first.bmp";
        secondWhole += name == "/tmp/second.bmp";
    }
    std::cout << "[ recovery write ] " << calls << " kills: " << none << " before the first copy, " << firstWhole
              << " with the first, " << secondWhole << " with the second\n";
    EXPECT_GT(firstWhole, 0) << "no kill fell between the two writes: the test did not reach the second";
}

// A write that fails for want of room (a file size limit stands for a full
// disk) keeps the copy before it and leaves no part-written file.
TEST(RecoveryKilled, AFullDiskKeepsThePreviousCopy)
{
    TempDir dir;
    const std::string folder = dir.File("recovery");
    const RecoveryCopy first = CopyOf(testimg::RandomDocument(20, 20, 1), "/tmp/first.bmp");
    const RecoveryCopy second = CopyOf(testimg::RandomDocument(300, 300, 2), "/tmp/second.bmp");
    child::Options options;
    options.FileSizeLimit = 100000;   // the first fits, the second does not
    const child::Result r = child::Run([&] { return WriteBoth(folder, first, second); }, options);
    ASSERT_TRUE(r.Exited) << r.Output;
    EXPECT_EQ(r.Output, "second: File too large");
    EXPECT_EQ(Found(folder, first, second), "/tmp/first.bmp");
}
