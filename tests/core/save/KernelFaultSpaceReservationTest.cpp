// Saves in place on filesystems that run out of room: a full tmpfs of the
// child's own, full ext4, xfs, btrfs and vfat on loop devices, a btrfs quota.
// Each runs in a child process that meets the fault from the kernel
// (support/ChildProcess.h); the writer is the real one.
#include "core/Bmp.h"
#include "core/FileDescriptor.h"
#include "support/ChildProcess.h"
#include "support/SaveFixtures.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace {

using namespace savetest;

// A 37 x 29 image: 3,248 pixel bytes.
constexpr int32_t FaultWidth = 37, FaultHeight = 29;

}  // namespace

// A filesystem that is really full: a small tmpfs of the child's own holds
// the old picture and a filler that leaves less room than the new picture
// needs. Replacing runs out of space in the new file's pixels; in place (a
// second name) the reservation fails before the first byte, or, where the
// filesystem reserves nothing (fallocate refused), the check of its free
// space does. Every way the
// save is refused, the old file keeps its bytes through every name and
// nothing else is left; once the filler is gone the same save succeeds.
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
// On xfs the file may share its blocks with a copy made with a reflink:
// every block it shares needs room anew when written over, so there even the
// save of the same size is refused before the first byte (the blocks are
// unshared first), and no backup is left.
// After each, the file is whole, old or new, through both names, and no
// backup is left behind, beside it or in the cache folder (the backup goes
// there when the full disk has no room for it).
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
    bool SharedCopy = false;      // the file shares its blocks with a copy (a reflink)
};

const ScratchKind ScratchKinds[] = {
    {"tmpfs", "", "", "", "", true, false},
    {"tmpfs_without_fallocate", "", "", "", "", true, false, true},
    {"ext4", "mkfs.ext4", "16M", "mkfs.ext4 -q -F \"$1\"", "mount -o loop \"$1\" \"$2\"", true, false},
    {"xfs", "mkfs.xfs", "300M", "mkfs.xfs -q -f \"$1\"", "mount -o loop \"$1\" \"$2\"", true, false},
    {"btrfs", "mkfs.btrfs", "48M", "mkfs.btrfs -q -f --mixed \"$1\"", "mount -o loop \"$1\" \"$2\"", true, true},
    {"vfat", "fusefat", "16M", "mkfs.vfat \"$1\" >/dev/null", "fusefat -o rw+ \"$1\" \"$2\"", false, false},
    {"xfs_sharing_blocks_with_a_copy", "mkfs.xfs", "300M", "mkfs.xfs -q -f -m reflink=1 \"$1\"",
     "mount -o loop \"$1\" \"$2\"", true, false, false, true},
};

void PrintTo(const ScratchKind& k, std::ostream* out) { *out << k.Name; }

class SaveOnAFullFilesystem : public ::testing::TestWithParam<ScratchKind> {};

// The argument of a call that marks the start of each save for the parent.
constexpr long StepMarker = 0xB3E;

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
        ::setenv("TMPDIR", cache.c_str(), 1);
        const std::string folder = mountPoint + "/work";
        const std::string target = folder + "/picture.bmp", second = folder + "/second.bmp";
        const std::string filler = folder + "/filler", copy = folder + "/copy.bmp";
        if (::mkdir(folder.c_str(), 0755) != 0)
            return "no folder";
        if (SaveDocument(first, target) != BmpError::None ||
            (kind.HardLinks && ::link(target.c_str(), second.c_str()) != 0))
            return "no old file";
        if (kind.SharedCopy) {
            const FileDescriptor from(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
            const FileDescriptor to(::open(copy.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            if (::ioctl(to.get(), FICLONE, from.get()) != 0)
                return "no reflinks";
        }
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
                if (entry.path() != target && entry.path() != second && entry.path() != filler &&
                    entry.path() != copy)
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
    if (r.Output == "no namespace" || r.Output == "no mount" || r.Output == "no reflinks")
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
        EXPECT_EQ(r.Output, kind.HardLinks && !kind.SharedCopy ? sameSizeSaved : sameSizeRefused);
    }
}

INSTANTIATE_TEST_SUITE_P(Filesystems, SaveOnAFullFilesystem, ::testing::ValuesIn(ScratchKinds),
                         [](const ::testing::TestParamInfo<ScratchKind>& info) { return std::string(info.param.Name); });

namespace {

// A 200 MiB btrfs image in a folder of the test's own (mode 0755), to be
// mounted at m/ by a child in a mount namespace of its own.
struct ScratchBtrfs {
    ScratchBtrfs()
    {
        if (::geteuid() != 0)
            Skip = "the tests do not run as root, so they cannot mount a loop device";
        else if (!Shell("command -v mkfs.btrfs && command -v btrfs", ""))
            Skip = "btrfs-progs is not installed";
        else if (::chmod(Dir.Path().c_str(), 0755) != 0 || ::mkdir(MountPoint.c_str(), 0755) != 0 ||
                 !Shell("truncate -s 200M \"$1\" && mkfs.btrfs -q -f \"$1\"", Image))
            Skip = "cannot make btrfs here";
    }

    // In the child: mounts the image; "" or why it cannot ("no namespace",
    // "no mount").
    std::string Mount() const
    {
        if (!OwnMountNamespace() || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "no namespace";
        return Shell("mount -o loop \"$1\" \"$2\"", Image, MountPoint) ? "" : "no mount";
    }

    TempDir Dir;
    std::string Image = Dir.File("image"), MountPoint = Dir.File("m");
    std::string Skip;
};

}  // namespace

// In place over a btrfs quota: the filesystem has room but the quota group
// of the file does not, and btrfs needs new blocks for every byte of an
// overwrite, so the new bytes are staged in a file of their own first and
// shared into the file. The file has a second name (saved by root, staged
// beside it), or it is root's, shared with the user nobody through its group
// in a folder nobody cannot write (staged in nobody's cache folder on the
// same filesystem; refused before the first byte when that folder is on
// another one). Refused with the old file whole and nothing left, as often
// as it is tried; with a larger quota the same save succeeds, where a staged
// file can be shared in.
namespace {

struct QuotaCase {
    const char* Name;
    bool GroupShared;
    bool CacheOnTheFilesystem;
    const char* Expected;
};

void PrintTo(const QuotaCase& c, std::ostream* out) { *out << c.Name; }

class SaveOverABtrfsQuota : public ::testing::TestWithParam<QuotaCase> {};

}  // namespace

TEST_P(SaveOverABtrfsQuota, KeepsTheOldFileWhole)
{
    const QuotaCase c = GetParam();
    const ScratchBtrfs btrfs;
    if (!btrfs.Skip.empty())
        GTEST_SKIP() << btrfs.Skip;
    const Account nobody = Nobody();
    if (c.GroupShared && !nobody.Found)
        GTEST_SKIP() << "no user nobody to save as";
    if (c.GroupShared && !CanReach(nobody, btrfs.Dir.Path()))
        GTEST_SKIP() << "the user nobody cannot reach " << btrfs.Dir.Path();
    const std::string& mountPoint = btrfs.MountPoint;
    const std::string cache = c.CacheOnTheFilesystem ? mountPoint + "/cache" : btrfs.Dir.File("cache");
    const std::string temporary = btrfs.Dir.File("tmp");
    const ImageDocument before = testimg::RandomDocument(600, 400, 45);
    const ImageDocument after = testimg::RandomDocument(600, 400, 46);
    const child::Result r = child::Run([&]() -> std::string {
        if (const std::string why = btrfs.Mount(); !why.empty())
            return why;
        if (!Shell("btrfs quota enable \"$1\"", mountPoint))
            return "no quota";
        const std::string target = mountPoint + "/picture.bmp", second = mountPoint + "/second.bmp";
        child::Options saver;
        for (const std::string& folder : {cache, temporary})
            if (::mkdir(folder.c_str(), 0700) != 0 ||
                (c.GroupShared && ::chown(folder.c_str(), nobody.Uid, nobody.Gid) != 0))
                return "no folder " + folder;
        if (SaveDocument(before, target) != BmpError::None)
            return "no old file";
        if (c.GroupShared) {
            saver.User = nobody.Uid;
            saver.Group = nobody.Gid;
            saver.OtherGroup = nobody.Gid == 4 ? 5 : 4;
            if (::chown(target.c_str(), 0, static_cast<gid_t>(saver.OtherGroup)) != 0 ||
                ::chmod(target.c_str(), 0664) != 0)
                return "no group-shared file";
        } else if (::link(target.c_str(), second.c_str()) != 0) {
            return "no second name";
        }
        if (!Shell("sync && btrfs qgroup limit 1M 0/5 \"$1\"", mountPoint))
            return "no quota";
        std::string seen;
        for (const char* quota : {"", "", "", "3M"}) {
            if (quota[0] && !Shell("btrfs qgroup limit \"$2\" 0/5 \"$1\"", mountPoint, quota))
                return "no quota";
            const child::Result saved = child::Run([&] {
                ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
                ::setenv("TMPDIR", temporary.c_str(), 1);
                return Code(SaveDocument(after, target));
            }, saver);
            seen += saved.Output == Code(BmpError::None) ? "saved" : saved.Output == Code(BmpError::CannotWrite) ? "refused" : "failed " + saved.Output;
            for (const std::string& name : {target, second})
                if (std::filesystem::exists(name))
                    seen += TailOf(name, before) == testimg::Bytes(before)  ? ":old"
                            : TailOf(name, after) == testimg::Bytes(after) ? ":new"
                                                                             : ":neither";
            for (const auto& entry : std::filesystem::directory_iterator(mountPoint))
                if (entry.path() != target && entry.path() != second && entry.path() != cache)
                    seen += " left " + entry.path().filename().string();
            for (const std::string& folder : {cache, temporary})
                for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                    if (!entry.is_directory())
                        seen += " left " + entry.path().string();
            seen += "; ";
        }
        return seen;
    });
    ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status << " " << r.Output;
    if (r.Output == "no namespace" || r.Output == "no mount" || r.Output == "no quota")
        GTEST_SKIP() << "btrfs quotas: " << r.Output;
    EXPECT_EQ(r.Output, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveOverABtrfsQuota,
    ::testing::Values(QuotaCase{"with_a_second_name", false, false,
                                "refused:old:old; refused:old:old; refused:old:old; saved:new:new; "},
                      QuotaCase{"shared_through_its_group_with_the_cache_on_the_same_filesystem", true, true,
                                "refused:old; refused:old; refused:old; saved:new; "},
                      QuotaCase{"shared_through_its_group_with_the_cache_elsewhere", true, false,
                                "refused:old; refused:old; refused:old; refused:old; "}),
    [](const ::testing::TestParamInfo<QuotaCase>& info) { return std::string(info.param.Name); });

namespace {

// Whether every block of the file is shared with another file (FIEMAP), as
// text: "shared", or what is not.
std::string SharedBlocks(const std::string& path)
{
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return "no file";
    ::fsync(fd.get());
    constexpr unsigned Count = 64;
    alignas(fiemap) uint8_t buffer[sizeof(fiemap) + Count * sizeof(fiemap_extent)] = {};
    auto* map = reinterpret_cast<fiemap*>(buffer);
    map->fm_length = static_cast<uint64_t>(st.st_size);
    map->fm_extent_count = Count;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    if (::ioctl(fd.get(), FS_IOC_FIEMAP, map) != 0)
        return "no FIEMAP";
    uint64_t shared = 0, all = 0;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
        all += map->fm_extents[i].fe_length;
        if (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED)
            shared += map->fm_extents[i].fe_length;
    }
    if (all < static_cast<uint64_t>(st.st_size))
        return "extents of " + std::to_string(all) + " bytes for " + std::to_string(st.st_size);
    return shared == all ? "shared" : std::to_string(shared) + " of " + std::to_string(all) + " bytes shared";
}

}  // namespace

// On btrfs the backup of a save in place is a copy that shares the file's
// blocks (a reflink), not a full one: while the save runs, every block of
// the backup is shared with the file.
TEST(SaveBackup, OnBtrfsSharesTheFilesBlocks)
{
    const ScratchBtrfs btrfs;
    if (!btrfs.Skip.empty())
        GTEST_SKIP() << btrfs.Skip;
    const std::string& mountPoint = btrfs.MountPoint;
    const std::string cache = btrfs.Dir.File("cache");
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    const ImageDocument before = testimg::RandomDocument(600, 400, 71);
    const ImageDocument after = testimg::RandomDocument(600, 400, 72);
    const child::Result r = child::Run([&]() -> std::string {
        if (const std::string why = btrfs.Mount(); !why.empty())
            return why;
        const std::string target = mountPoint + "/picture.bmp", second = mountPoint + "/second.bmp";
        if (SaveDocument(before, target) != BmpError::None || ::link(target.c_str(), second.c_str()) != 0 ||
            !Shell("sync", ""))
            return "no old file";
        std::string seen = "the file was not given new blocks";
        child::Options options;
        options.OnSyscall = [&](const child::SyscallEntry& call) {
            if (call.Number != SYS_ioctl || call.Args[1] != FICLONE || child::FdPath(call.Pid, call.Args[0]) != target)
                return false;
            seen = "no backup";
            for (const auto& entry : std::filesystem::directory_iterator(mountPoint))
                if (entry.path().filename().string().rfind(".bmpedit-backup-", 0) == 0)
                    seen = SharedBlocks(entry.path().string());
            return true;
        };
        const child::Result saved = child::Run([&] {
            ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            ::setenv("TMPDIR", cache.c_str(), 1);
            return Code(SaveDocument(after, target));
        }, options);
        return seen + ", " + saved.Output + (ReadAll(second) == FileBytes(after) ? " new" : " not new");
    });
    ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status << " " << r.Output;
    if (r.Output == "no namespace" || r.Output == "no mount")
        GTEST_SKIP() << "btrfs: " << r.Output;
    EXPECT_EQ(r.Output, "shared, " + Code(BmpError::None) + " new");
}
