// Faults of the machine while a file is written or read: a disk that fills
// up in the middle of the pixels, a final replace that the kernel refuses, a
// target that is a mount point, a new name taken meanwhile, a file cut short
// or replaced while it is read. Each runs in a child process that meets the
// fault from the kernel (support/ChildProcess.h); the writer and reader are
// the real ones.
#include "core/Bmp.h"
#include "support/ChildProcess.h"
#include "support/SaveFixtures.h"
#include "support/TestImages.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace {

using namespace savetest;

// A 37 x 29 image: 3,248 pixel bytes, a size no other read of the child asks
// for.
constexpr int32_t FaultWidth = 37, FaultHeight = 29;

struct SaveFault {
    const char* Name;
    child::Options Faults;
    BmpError Expected;
    bool SecondName = false;   // the target has a second hard link: written in place
};

void PrintTo(const SaveFault& c, std::ostream* out) { *out << c.Name; }

class SaveUnderFault : public ::testing::TestWithParam<SaveFault> {};

}  // namespace

// The target exists; whatever fails, it keeps its bytes (through each of its
// names) and no temporary file or backup is left beside it or in the
// saver's own folders. A limit exactly at the
// file's size shows that the limit, and nothing else, is what fails the
// others.
TEST_P(SaveUnderFault, KeepsTheExistingFileUnlessEveryByteIsWritten)
{
    const SaveFault c = GetParam();
    TempDir dir;
    const std::string target = dir.File("picture.bmp");
    const std::vector<uint8_t> before = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    WriteAll(target, before);
    std::set<std::string> names = {"picture.bmp"};
    if (c.SecondName) {
        ASSERT_EQ(::link(target.c_str(), dir.File("second.bmp").c_str()), 0);
        names.insert("second.bmp");
    }
    const ImageDocument doc = testimg::RandomDocument(FaultWidth, FaultHeight, 5);

    // The saver's cache and temporary folders, where a backup goes when none
    // can be made beside the file.
    TempDir places;
    const child::Result r = child::Run([&] {
        ::setenv("XDG_CACHE_HOME", places.Path().c_str(), 1);
        ::setenv("TMPDIR", places.Path().c_str(), 1);
        return Code(SaveDocument(doc, target));
    }, c.Faults);
    ASSERT_TRUE(r.Exited) << "signal " << r.Status;
    ASSERT_EQ(r.Status, 0);
    EXPECT_EQ(r.Output, Code(c.Expected));
    EXPECT_EQ(dir.Names(), names) << "no temporary file is left";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(places.Path()))
        EXPECT_TRUE(entry.is_directory()) << entry.path() << " is left";
    std::vector<uint8_t> expected = before;
    if (c.Expected == BmpError::None) {
        expected.assign(BmpHeadersSize, 0);
        SerializeBmpHeaders(doc.FileHeader, doc.InfoHeader, expected.data());
        const std::vector<uint8_t> pixels = testimg::Bytes(doc);
        expected.insert(expected.end(), pixels.begin(), pixels.end());
    }
    for (const std::string& name : names)
        EXPECT_EQ(ReadAll(dir.File(name)), expected) << name;
}

namespace {

constexpr uint64_t FaultFileSize = BmpHeadersSize + 3248;

child::Options FileSizeLimit(uint64_t bytes)
{
    child::Options o;
    o.FileSizeLimit = bytes;
    return o;
}

child::Options SyncFails()
{
    child::Options o;
    o.FailingCall = SYS_fsync;
    o.FailingCallErrno = EIO;
    return o;
}

child::Options RenameFails(int error)
{
    child::Options o;
    o.RenameErrno = error;
    return o;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveUnderFault,
    ::testing::Values(SaveFault{"disk_with_room_for_the_file", FileSizeLimit(FaultFileSize), BmpError::None},
                      SaveFault{"disk_full_at_the_last_byte", FileSizeLimit(FaultFileSize - 1), BmpError::CannotWrite},
                      SaveFault{"disk_full_in_the_middle_of_the_pixels", FileSizeLimit(BmpHeadersSize + 1000),
                                BmpError::CannotWrite},
                      SaveFault{"disk_full_in_the_headers", FileSizeLimit(20), BmpError::CannotWrite},
                      SaveFault{"replace_fails_with_an_io_error", RenameFails(EIO), BmpError::CannotWrite},
                      SaveFault{"replace_fails_on_a_read_only_filesystem", RenameFails(EROFS),
                                BmpError::CannotWrite},
                      SaveFault{"in_place_with_room_for_the_file", FileSizeLimit(FaultFileSize), BmpError::None, true},
                      SaveFault{"in_place_disk_full_at_the_last_byte", FileSizeLimit(FaultFileSize - 1),
                                BmpError::CannotWrite, true},
                      SaveFault{"in_place_disk_full_in_the_headers", FileSizeLimit(20), BmpError::CannotWrite, true},
                      SaveFault{"in_place_needs_no_rename", RenameFails(EIO), BmpError::None, true},
                      SaveFault{"sync_of_the_new_file_fails", SyncFails(), BmpError::CannotWrite},
                      // The copy of the old bytes cannot be synced: nothing is
                      // written.
                      SaveFault{"in_place_sync_fails", SyncFails(), BmpError::CannotWrite, true}),
    [](const ::testing::TestParamInfo<SaveFault>& info) { return std::string(info.param.Name); });

// A file bind-mounted over the target (as a container mounts a single file)
// cannot be replaced: the rename fails with EBUSY after the temporary file
// was written in full. The save writes the mounted file in place instead;
// the file under the mount is untouched and nothing is left beside it.
// Needs a mount namespace of its own (root, or user namespaces).
TEST(SaveFault, TargetThatIsAMountPointIsWrittenInPlace)
{
    TempDir dir;
    const std::string target = dir.File("picture.bmp");
    const std::string mounted = dir.File("mounted.bmp");
    WriteAll(target, {'t', 'a', 'r', 'g', 'e', 't'});
    WriteAll(mounted, {'m', 'o', 'u', 'n', 't', 'e', 'd'});
    const ImageDocument doc = testimg::RandomDocument(FaultWidth, FaultHeight, 6);

    const child::Result r = child::Run([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return "no namespace";
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(mounted.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "no mount";
        const std::string result = Code(SaveDocument(doc, target));
        return result + (TailOf(target, doc) == testimg::Bytes(doc) ? " new" : " not new");
    });
    ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status;
    if (r.Output == "no namespace" || r.Output == "no mount")
        GTEST_SKIP() << "this machine gives no mount namespace: " << r.Output;
    EXPECT_EQ(r.Output, Code(BmpError::None) + " new");
    EXPECT_EQ(TailOf(mounted, doc), testimg::Bytes(doc));
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{'t', 'a', 'r', 'g', 'e', 't'}));
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"mounted.bmp", "picture.bmp"})) << "no temporary file is left";
}


// A new file saved where the filesystem has no unnamed files is written
// under a hidden name and then given its own: a file of that name that
// another program made in between is not replaced, and the hidden one goes.
TEST(SaveFault, ANewNameTakenMeanwhileIsNotReplaced)
{
    TempDir dir;
    const std::string target = dir.File("picture.bmp");
    const std::vector<uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
    const ImageDocument doc = testimg::RandomDocument(FaultWidth, FaultHeight, 6);
    child::Options options;
    options.TmpFileErrno = EOPNOTSUPP;
    options.OnSyscall = [&](const child::SyscallEntry& call) {
        if (call.Number != SYS_renameat2 && call.Number != SYS_renameat && call.Number != SYS_rename)
            return false;
        WriteAll(target, theirs);
        return true;
    };
    const child::Result r = child::Run([&] { return Code(SaveDocument(doc, target)); }, options);
    ASSERT_TRUE(r.Exited) << "signal " << r.Status;
    ASSERT_EQ(r.Status, 0);
    ASSERT_TRUE(r.Acted) << "the picture was not renamed into place";
    EXPECT_EQ(r.Output, Code(BmpError::CannotWrite));
    EXPECT_EQ(ReadAll(target), theirs);
    EXPECT_EQ(dir.Names(), std::set<std::string>{"picture.bmp"}) << "no temporary file is left";
}


// A file that changes after it was measured and opened, at the read of its
// headers or of its pixels. A file cut short is refused and the document is
// as it was; a file replaced by another (a new file renamed over the name)
// still gives the whole image that was opened.
namespace {

enum class Change { CutTo60Bytes, CutToNothing, ReplacedByAnother };

struct LoadFault {
    const char* Name;
    bool AtThePixels;   // else at the headers
    Change What;
    BmpError Expected;
};

void PrintTo(const LoadFault& c, std::ostream* out) { *out << c.Name; }

class LoadWhileTheFileChanges : public ::testing::TestWithParam<LoadFault> {};

}  // namespace

TEST_P(LoadWhileTheFileChanges, GivesTheOpenedImageOrRefusesIt)
{
    const LoadFault c = GetParam();
    TempDir dir;
    const std::string path = dir.File("picture.bmp");
    const ImageDocument original = testimg::RandomDocument(FaultWidth, FaultHeight, 7);
    ASSERT_EQ(SaveDocument(original, path), BmpError::None);
    const ImageDocument other = testimg::RandomDocument(FaultWidth, FaultHeight, 8);
    ASSERT_EQ(SaveDocument(other, dir.File("other.bmp")), BmpError::None);

    child::Options options;
    const uint64_t readSize = c.AtThePixels ? static_cast<uint64_t>(original.ImageSize) : BmpHeadersSize;
    options.OnSyscall = [&](const child::SyscallEntry& call) {
        if ((call.Number != SYS_read && call.Number != SYS_pread64) || call.Args[2] != readSize ||
            child::FdPath(call.Pid, call.Args[0]) != path)
            return false;
        switch (c.What) {
        case Change::CutTo60Bytes: return ::truncate(path.c_str(), 60) == 0;
        case Change::CutToNothing: return ::truncate(path.c_str(), 0) == 0;
        case Change::ReplacedByAnother: return ::rename(dir.File("other.bmp").c_str(), path.c_str()) == 0;
        }
        return false;
    };
    const child::Result r = child::Run([&] {
        ImageDocument doc;
        doc.NewImage(2, 3, 0x123456);
        const BmpError e = LoadDocument(doc, path);
        const bool isOriginal = doc.ImageSize == original.ImageSize && testimg::Bytes(doc) == testimg::Bytes(original);
        return Code(e) + " " + doc.FileName + " " + std::to_string(doc.Width()) + "x" + std::to_string(doc.Height()) +
               (isOriginal ? " original" : "") + (doc.Untitled ? " untitled" : "");
    }, options);
    ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status;
    ASSERT_TRUE(r.Acted) << "the reader did not read the " << (c.AtThePixels ? "pixels" : "headers")
                         << " in one read() of " << readSize << " bytes";
    if (c.Expected == BmpError::None)
        EXPECT_EQ(r.Output, Code(BmpError::None) + " " + path + " 37x29 original");
    else
        EXPECT_EQ(r.Output, Code(c.Expected) + " Безымянный 2x3 untitled") << "the document is as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LoadWhileTheFileChanges,
    ::testing::Values(LoadFault{"cut_in_the_pixels", true, Change::CutTo60Bytes, BmpError::BadFormat},
                      LoadFault{"cut_to_nothing_before_the_pixels", true, Change::CutToNothing, BmpError::BadFormat},
                      LoadFault{"cut_after_the_headers_were_measured", false, Change::CutTo60Bytes,
                                BmpError::BadFormat},
                      LoadFault{"cut_to_nothing_before_the_headers", false, Change::CutToNothing, BmpError::BadFormat},
                      LoadFault{"replaced_before_the_pixels", true, Change::ReplacedByAnother, BmpError::None},
                      LoadFault{"replaced_before_the_headers", false, Change::ReplacedByAnother, BmpError::None}),
    [](const ::testing::TestParamInfo<LoadFault>& info) { return std::string(info.param.Name); });

