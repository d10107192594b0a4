// Faults of the machine while a file is written or read: a disk that fills
// up in the middle of the pixels, a final replace that the kernel refuses, a
// target that is a mount point, a file cut short or replaced while it is
// read. Each runs in a child process that meets the fault from the kernel
// (support/ChildProcess.h); the writer and reader are the real ones.
#include "core/Bmp.h"
#include "core/FileDescriptor.h"
#include "support/ChildProcess.h"
#include "support/TestImages.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include <fcntl.h>
#include <sched.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using testfiles::ReadAll;
using testfiles::TempDir;
using testfiles::WriteAll;

std::string Code(BmpError e) { return std::to_string(static_cast<int>(e)); }

// Gives the calling (child) process a mount namespace of its own: directly
// as root, else inside a user namespace where it is root, mapped to itself.
bool OwnMountNamespace()
{
    if (::unshare(CLONE_NEWNS) == 0)
        return true;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    const auto put = [](const char* file, const std::string& text) {
        std::ofstream out(file);
        return static_cast<bool>(out << text << std::flush);
    };
    return put("/proc/self/setgroups", "deny") && put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// The pixel bytes of a file that holds a picture the size of doc (none when
// its size differs).
std::vector<uint8_t> TailOf(const std::string& path, const ImageDocument& doc)
{
    const std::vector<uint8_t> bytes = ReadAll(path);
    if (bytes.size() != BmpHeadersSize + static_cast<size_t>(doc.ImageSize))
        return {};
    return std::vector<uint8_t>(bytes.begin() + BmpHeadersSize, bytes.end());
}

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
// names) and no temporary file or copy is left beside it. A limit exactly at the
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

    const child::Result r = child::Run([&] { return Code(SaveDocument(doc, target)); }, c.Faults);
    ASSERT_TRUE(r.Exited) << "signal " << r.Status;
    ASSERT_EQ(r.Status, 0);
    EXPECT_EQ(r.Output, Code(c.Expected));
    EXPECT_EQ(dir.Names(), names) << "no temporary file is left";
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

// A filesystem that is really full: a small tmpfs of the child's own holds
// the old picture and a filler that leaves less room than the new picture
// needs. Replacing runs out of space in the new file's pixels; in place (a
// second name) the reservation fails before the first byte, or, where the
// filesystem reserves nothing (fallocate refused), the check of its free
// space does. Every way the
// save is refused, the old file keeps its bytes through every name and
// nothing else is left; once the filler is gone the same save succeeds.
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

TEST(SaveFault, FullFilesystemLeavesTheOldFileAsItWas)
{
    const ImageDocument before = testimg::RandomDocument(FaultWidth, FaultHeight, 9);
    const ImageDocument after = testimg::RandomDocument(200, 150, 10);
    struct {
        const char* Name;
        bool SecondName;
        bool NoReservation;
    } const ways[] = {{"replacing", false, false}, {"in place", true, false}, {"in place, no fallocate", true, true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        const bool secondName = way.SecondName;
        TempDir dir;
        child::Options options;
        if (way.NoReservation) {
            options.FailingCall = SYS_fallocate;
            options.FailingCallErrno = EOPNOTSUPP;
        }
        const child::Result r = child::Run([&]() -> std::string {
            if (!OwnMountNamespace())
                return "no namespace";
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", dir.File("").c_str(), "tmpfs", 0, "size=256k") != 0)
                return "no mount";
            const std::string target = dir.File("picture.bmp"), filler = dir.File("filler");
            if (SaveDocument(before, target) != BmpError::None ||
                (secondName && ::link(target.c_str(), dir.File("second.bmp").c_str()) != 0))
                return "no old file";
            {
                std::ofstream fill(filler, std::ios::binary);
                const std::vector<char> block(4096, 'x');
                while (fill.write(block.data(), static_cast<std::streamsize>(block.size())))
                    ;
            }
            std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - 16 * 1024);
            std::string seen = Code(SaveDocument(after, target));
            for (const std::string& name : dir.Names())
                seen += " " + name + (name == "filler"                                             ? ""
                                      : testimg::Bytes(before) == TailOf(dir.File(name), before) ? ":old"
                                      : testimg::Bytes(after) == TailOf(dir.File(name), after)   ? ":new"
                                                                                                 : ":neither");
            std::filesystem::remove(filler);
            seen += " | " + Code(SaveDocument(after, target));
            for (const std::string& name : dir.Names())
                seen += " " + name + (testimg::Bytes(after) == TailOf(dir.File(name), after) ? ":new" : ":not new");
            return seen;
        }, options);
        ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status << " " << r.Output;
        if (r.Output == "no namespace" || r.Output == "no mount")
            GTEST_SKIP() << "this machine gives no mount namespace: " << r.Output;
        const std::string full = Code(BmpError::CannotWrite) + " filler picture.bmp:old" +
                                 (secondName ? " second.bmp:old" : "");
        const std::string room = Code(BmpError::None) + " picture.bmp:new" + (secondName ? " second.bmp:new" : "");
        EXPECT_EQ(r.Output, full + " | " + room);
    }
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

// Saving in place (the file has a second name) on a filesystem that is full,
// on each kind the machine can make: tmpfs always (a mount namespace of the
// child's own), and where root, loop devices and the tools are present, ext4,
// xfs and btrfs on a loop device and vfat through FUSE. The disk is filled
// to the last block; then:
//   - a save of the same size needs no block beyond the file's own and
//     succeeds (btrfs writes every block anew: there it may be refused, with
//     the old file whole);
//   - a save that grows the file by less than one block past its blocks is
//     refused before the first byte;
//   - once the filler is gone a larger save succeeds.
// After each, the file is whole, old or new, through both names, and no copy
// is left behind, beside it or in the cache folder (the copy goes there when
// the full disk has no room for it).
namespace {

struct ScratchKind {
    const char* Name;
    const char* Tool;        // needed on the machine
    const char* Image;       // size of the image file; "" for tmpfs
    const char* Make;        // makes the filesystem in the image ($1)
    const char* Mount;       // mounts the image ($1) on the folder ($2)
    bool HardLinks;
    bool CopiesOnWrite;
    bool NoReservation = false;   // fallocate refused: the free space is checked instead
};

const ScratchKind ScratchKinds[] = {
    {"tmpfs", "", "", "", "", true, false},
    {"tmpfs_without_fallocate", "", "", "", "", true, false, true},
    {"ext4", "mkfs.ext4", "16M", "mkfs.ext4 -q -F \"$1\"", "mount -o loop \"$1\" \"$2\"", true, false},
    {"xfs", "mkfs.xfs", "300M", "mkfs.xfs -q -f \"$1\"", "mount -o loop \"$1\" \"$2\"", true, false},
    {"btrfs", "mkfs.btrfs", "48M", "mkfs.btrfs -q -f --mixed \"$1\"", "mount -o loop \"$1\" \"$2\"", true, true},
    {"vfat", "fusefat", "16M", "mkfs.vfat \"$1\" >/dev/null", "fusefat -o rw+ \"$1\" \"$2\"", false, false},
};

void PrintTo(const ScratchKind& k, std::ostream* out) { *out << k.Name; }

class SaveOnAFullFilesystem : public ::testing::TestWithParam<ScratchKind> {};

// The argument of a call that marks the start of each save for the parent.
constexpr long StepMarker = 0xB3E;

bool Shell(const std::string& script, const std::string& a, const std::string& b = "")
{
    const std::string command = "sh -c '" + script + "' sh '" + a + "' '" + b + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Fills the filesystem of folder to the last byte it takes.
void Fill(const std::string& file)
{
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    std::vector<char> block(1 << 16, 'x');
    for (size_t size = block.size(); size > 0; size /= 2)
        while (::write(fd.get(), block.data(), size) == static_cast<ssize_t>(size)) {
        }
    // Blocks a reservation can still get where a write cannot (xfs).
    for (off_t size = 1 << 20; size >= 512; size /= 2)
        while (::fallocate(fd.get(), 0, ::lseek(fd.get(), 0, SEEK_END), size) == 0) {
        }
    ::fsync(fd.get());
}

}  // namespace

TEST_P(SaveOnAFullFilesystem, InPlaceKeepsTheOldFileWhole)
{
    const ScratchKind kind = GetParam();
    const bool loop = kind.Image[0] != '\0';
    if (loop && ::geteuid() != 0)
        GTEST_SKIP() << "the tests do not run as root, so they cannot mount a loop device";
    if (loop && !Shell("command -v \"$1\"", kind.Tool))
        GTEST_SKIP() << kind.Tool << " is not installed";
    TempDir dir;
    const std::string image = dir.File("image"), mountPoint = dir.File("m"), cache = dir.File("cache");
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    if (loop && !(Shell("truncate -s \"$2\" \"$1\"", image, kind.Image) && Shell(kind.Make, image)))
        GTEST_SKIP() << "cannot make " << kind.Name << " here";

    const ImageDocument first = testimg::RandomDocument(200, 150, 41);
    const ImageDocument sameSize = testimg::RandomDocument(200, 150, 42);
    const ImageDocument grown = testimg::RandomDocument(200, 151, 43);   // 600 bytes more, past the 22 blocks
    const ImageDocument larger = testimg::RandomDocument(300, 200, 44);
    // Each save begins with a marker call; the calls that change the target
    // are counted for each.
    int step = 0;
    int changes[4] = {};
    child::Options options;
    if (kind.NoReservation) {
        options.FailingCall = SYS_fallocate;
        options.FailingCallErrno = EOPNOTSUPP;
    }
    options.OnSyscall = [&](const child::SyscallEntry& call) {
        if (call.Number == SYS_getpriority && call.Args[1] == StepMarker && step < 3)
            ++step;
        else if ((call.Number == SYS_write || call.Number == SYS_pwrite64 || call.Number == SYS_pwritev ||
                  call.Number == SYS_ftruncate ||
                  (call.Number == SYS_ioctl && call.Args[1] == FICLONE)) &&
                 child::FdPath(call.Pid, call.Args[0]) == mountPoint + "/work/picture.bmp")
            ++changes[step];
        return false;
    };
    const child::Result r = child::Run([&]() -> std::string {
        if (!OwnMountNamespace() || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "no namespace";
        if (loop ? !Shell(kind.Mount, image, mountPoint)
                 : ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
            return "no mount";
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        const std::string folder = mountPoint + "/work";
        const std::string target = folder + "/picture.bmp", second = folder + "/second.bmp";
        const std::string filler = folder + "/filler";
        if (::mkdir(folder.c_str(), 0755) != 0)
            return "no folder";
        if (SaveDocument(first, target) != BmpError::None ||
            (kind.HardLinks && ::link(target.c_str(), second.c_str()) != 0))
            return "no old file";
        const ImageDocument* held = &first;
        std::string seen;
        const auto save = [&](const char* step, const ImageDocument& doc) {
            ::syscall(SYS_getpriority, PRIO_PROCESS, StepMarker);
            const BmpError e = SaveDocument(doc, target);
            if (e == BmpError::None)
                held = &doc;
            seen += std::string(step) + ":" + (e == BmpError::None ? "saved" : "refused");
            for (const std::string& name : {target, second}) {
                if (!kind.HardLinks && name == second)
                    continue;
                seen += TailOf(name, *held) == testimg::Bytes(*held) ? "" : " " + name + " is not whole";
            }
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.path() != target && entry.path() != second && entry.path() != filler)
                    seen += " left " + entry.path().filename().string();
            for (const auto& entry : std::filesystem::recursive_directory_iterator(cache))
                if (entry.is_regular_file())
                    seen += " left in the cache " + entry.path().filename().string();
            seen += "; ";
        };
        Fill(filler);
        save("same size", sameSize);
        save("grown", grown);
        std::filesystem::remove(filler);
        FileDescriptor root(::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ::syncfs(root.get());
        save("larger", larger);
        return seen;
    }, options);
    ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status << " " << r.Output;
    if (r.Output == "no namespace" || r.Output == "no mount")
        GTEST_SKIP() << kind.Name << ": " << r.Output;
    // Refused before the first byte: nothing was written, not even back
    // (btrfs may give the file its old blocks back after a refused
    // reflink).
    if (!kind.CopiesOnWrite) {
        EXPECT_EQ(changes[2], 0) << "the grown save changed the file before it was refused";
        if (r.Output.rfind("same size:refused", 0) == 0) {
            EXPECT_EQ(changes[1], 0) << "the same-size save changed the file before it was refused";
        }
    }
    const std::string sameSizeSaved = "same size:saved; grown:refused; larger:saved; ";
    const std::string sameSizeRefused = "same size:refused; grown:refused; larger:saved; ";
    // Without hard links (vfat) the file is replaced, which needs room for
    // a whole new file.
    if (kind.CopiesOnWrite) {
        std::cout << "[ " << kind.Name << " ] " << r.Output << "\n";
        EXPECT_TRUE(r.Output == sameSizeSaved || r.Output == sameSizeRefused) << r.Output;
    } else {
        EXPECT_EQ(r.Output, kind.HardLinks ? sameSizeSaved : sameSizeRefused);
    }
}

INSTANTIATE_TEST_SUITE_P(Filesystems, SaveOnAFullFilesystem, ::testing::ValuesIn(ScratchKinds),
                         [](const ::testing::TestParamInfo<ScratchKind>& info) { return std::string(info.param.Name); });

// In place over a btrfs quota: the filesystem has room but the quota group
// of the file does not, and btrfs needs new blocks for every byte of an
// overwrite. Refused with the old file whole through both names and no copy
// left, as often as it is tried; with a larger quota the same save succeeds
// and the file keeps both names.
TEST(SaveFault, InPlaceOverABtrfsQuotaKeepsTheOldFileWhole)
{
    const ScratchKind& btrfs = ScratchKinds[3];
    if (::geteuid() != 0)
        GTEST_SKIP() << "the tests do not run as root, so they cannot mount a loop device";
    if (!Shell("command -v mkfs.btrfs && command -v btrfs", ""))
        GTEST_SKIP() << "btrfs-progs is not installed";
    TempDir dir;
    const std::string image = dir.File("image"), mountPoint = dir.File("m"), cache = dir.File("cache");
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    if (!Shell("truncate -s 200M \"$1\" && mkfs.btrfs -q -f \"$1\"", image))
        GTEST_SKIP() << "cannot make btrfs here";
    const ImageDocument before = testimg::RandomDocument(600, 400, 45);
    const ImageDocument after = testimg::RandomDocument(600, 400, 46);
    const child::Result r = child::Run([&]() -> std::string {
        if (!OwnMountNamespace() || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "no namespace";
        if (!Shell(btrfs.Mount, image, mountPoint) || !Shell("btrfs quota enable \"$1\"", mountPoint))
            return "no quota";
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        const std::string target = mountPoint + "/picture.bmp", second = mountPoint + "/second.bmp";
        if (SaveDocument(before, target) != BmpError::None || ::link(target.c_str(), second.c_str()) != 0 ||
            !Shell("sync && btrfs qgroup limit 1M 0/5 \"$1\"", mountPoint))
            return "no old file";
        std::string seen;
        for (const char* quota : {"", "", "", "3M"}) {
            if (quota[0] && !Shell("btrfs qgroup limit \"$2\" 0/5 \"$1\"", mountPoint, quota))
                return "no quota";
            seen += SaveDocument(after, target) == BmpError::None ? "saved" : "refused";
            for (const std::string& name : {target, second})
                seen += TailOf(name, before) == testimg::Bytes(before)  ? ":old"
                        : TailOf(name, after) == testimg::Bytes(after) ? ":new"
                                                                         : ":neither";
            for (const auto& entry : std::filesystem::directory_iterator(mountPoint))
                if (entry.path() != target && entry.path() != second)
                    seen += " left " + entry.path().filename().string();
            if (std::filesystem::exists(cache))
                for (const auto& entry : std::filesystem::recursive_directory_iterator(cache))
                    if (entry.is_regular_file())
                        seen += " left in the cache " + entry.path().filename().string();
            seen += "; ";
        }
        return seen;
    });
    ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status << " " << r.Output;
    if (r.Output == "no namespace" || r.Output == "no quota")
        GTEST_SKIP() << "btrfs quotas: " << r.Output;
    EXPECT_EQ(r.Output, "refused:old:old; refused:old:old; refused:old:old; saved:new:new; ");
}

// In place, a write that fails after its first bytes went (the file size
// limit lowered by the parent at the write of the pixels: the write stops
// at the limit, as on a disk that fills up under it). The old bytes are
// written back and the copy removed; where even that cannot be done (the
// limit below the old file's length: the write-back stops there as well) the
// copy beside the file is kept and holds the whole old file. Either way the
// save is reported as failed.
TEST(SaveFault, InPlaceWriteFailingPartWayPutsTheOldBytesBack)
{
    const ImageDocument doc = testimg::RandomDocument(FaultWidth, FaultHeight, 47);
    const std::vector<uint8_t> old(2000, 'o');
    struct {
        const char* Name;
        uint64_t Limit;
        bool CopyKept;
    } const cases[] = {{"written back", 2000, false}, {"copy kept", 1000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string target = dir.File("picture.bmp");
        WriteAll(target, old);
        ASSERT_EQ(::link(target.c_str(), dir.File("second.bmp").c_str()), 0);
        child::Options options = FileSizeLimit(1 << 20);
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
