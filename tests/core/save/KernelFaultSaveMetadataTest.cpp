// Saving over files as they are found on real disks keeps what each file is
// besides its bytes: a file with a second name, a file of another user,
// attributes and ACLs, folders the saver cannot write to, a link, a saver
// that is not root, a filesystem that keeps no modes or attributes, new files
// under a umask. Every save runs in a child process
// (support/ChildProcess.h), which can drop to the user nobody or meet a
// filesystem without unnamed files; the writer is the real one.
#include "core/Bmp.h"
#include "support/ChildProcess.h"
#include "support/SaveFixtures.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>

namespace {

using namespace savetest;

// What a file is besides its bytes.
struct Facts {
    ino_t Inode = 0;
    std::string Rest;   // type, mode, owner, group, links, attributes
};

Facts FactsOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    std::ostringstream out;
    out << std::oct << "mode " << st.st_mode << std::dec << ", owner " << st.st_uid << ":" << st.st_gid << ", links "
        << st.st_nlink;
    std::vector<char> list(65536);
    const ssize_t size = ::listxattr(path.c_str(), list.data(), list.size());
    std::map<std::string, std::string> attributes;
    for (ssize_t start = 0; start < size;) {
        const std::string name(list.data() + start);
        start += static_cast<ssize_t>(name.size()) + 1;
        std::vector<char> value(65536);
        const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        attributes[name] = got < 0 ? "(unreadable)" : std::string(value.data(), static_cast<size_t>(got));
    }
    for (const auto& [name, value] : attributes) {
        out << ", " << name << "=";
        for (unsigned char c : value)
            out << std::hex << (c >> 4) << (c & 15) << std::dec;
    }
    return {st.st_ino, out.str()};
}

// A folder for the fixtures whose filesystem takes user attributes: /tmp,
// /var/tmp (where /tmp is a tmpfs that takes none), else the working folder
// of the test (the build tree). /tmp when none.
std::string FixtureParent()
{
    static const std::string parent = [] {
        for (std::string candidate :
             {std::string("/tmp"), std::string("/var/tmp"), std::filesystem::current_path().string()}) {
            TempDir probe(candidate);
            if (probe.Path().empty())
                continue;
            const std::string file = probe.File("probe");
            WriteAll(file, {1});
            if (::setxattr(file.c_str(), "user.probe", "1", 1, 0) == 0)
                return candidate;
        }
        return std::string("/tmp");
    }();
    return parent;
}

// A group other than the user's own, of which the user is made a member by
// the child (support/ChildProcess.h, OtherGroup).
gid_t OtherGroupOf(const Account& user) { return user.Gid == 4 ? 5 : 4; }

// Gives a file to a user and group with a mode; "" or why it cannot.
std::string Give(const std::string& path, uid_t uid, gid_t gid, mode_t mode)
{
    if (::chown(path.c_str(), uid, gid) != 0)
        return std::string("cannot give a file to another user here: ") + std::strerror(errno);
    return ::chmod(path.c_str(), mode) == 0 ? "" : "chmod";
}

// Sets a folder's mode; "" or why it cannot.
std::string FolderMode(const std::string& path, mode_t mode)
{
    return ::chmod(path.c_str(), mode) == 0 ? "" : "chmod";
}

// The folder and the file before a save. Made as: a folder work/ (0755,
// root) with picture.bmp (0644, root) saved through its own name; each case
// changes what it needs.
struct Scene {
    std::string Folder;
    std::string File;
    std::string SavePath;
    std::vector<std::string> Names;   // every name the file is read through
    Account User;                     // nobody
};

enum class Saver { Root, Nobody };
enum class Way { Replaced, InPlace, Refused };

struct FaithfulCase {
    const char* Name;
    Saver By;
    Way Expected;
    // Returns why the case cannot run here, or "".
    std::string (*Prepare)(Scene&);
};

void PrintTo(const FaithfulCase& c, std::ostream* out) { *out << c.Name; }

const FaithfulCase FaithfulCases[] = {
    {"own_file", Saver::Root, Way::Replaced,
     [](Scene& s) { return ::chmod(s.File.c_str(), 0640) == 0 ? "" : std::string("chmod"); }},
    {"second_hard_link", Saver::Root, Way::InPlace,
     [](Scene& s) {
         s.Names.push_back(s.Folder + "/second.bmp");
         return ::link(s.File.c_str(), s.Names.back().c_str()) == 0 ? "" : std::string("no hard links here");
     }},
    {"file_of_another_user_saved_by_root", Saver::Root, Way::Replaced,
     [](Scene& s) {
         return ::geteuid() != 0 ? "the tests do not run as root" : Give(s.File, s.User.Uid, s.User.Gid, 0604);
     }},
    {"user_attribute", Saver::Root, Way::Replaced,
     [](Scene& s) {
         return ::setxattr(s.File.c_str(), "user.test", "kept", 4, 0) == 0
                    ? ""
                    : std::string("this filesystem refuses user attributes (") + std::strerror(errno) + ")";
     }},
    {"access_control_list", Saver::Root, Way::Replaced,
     [](Scene& s) {
         if (std::system("command -v setfacl >/dev/null 2>&1") != 0)
             return std::string("setfacl is not installed");
         const std::string command = "setfacl -m u:" + std::to_string(s.User.Uid) + ":rw,g:" +
                                     std::to_string(s.User.Gid) + ":r '" + s.File + "'";
         return std::system(command.c_str()) == 0 ? "" : std::string("this filesystem refuses ACLs");
     }},
    {"symbolic_link", Saver::Root, Way::Replaced,
     [](Scene& s) {
         s.SavePath = s.Folder + "/link.bmp";
         s.Names.push_back(s.SavePath);
         return ::symlink("picture.bmp", s.SavePath.c_str()) == 0 ? "" : std::string("symlink");
     }},
    {"own_file_saved_by_a_user", Saver::Nobody, Way::Replaced,
     [](Scene& s) { return FolderMode(s.Folder, 0777) + Give(s.File, s.User.Uid, s.User.Gid, 0640); }},
    {"group_shared_file_saved_by_a_member", Saver::Nobody, Way::InPlace,
     [](Scene& s) { return FolderMode(s.Folder, 0777) + Give(s.File, 0, s.User.Gid, 0664); }},
    {"own_file_in_a_folder_the_user_cannot_write", Saver::Nobody, Way::InPlace,
     [](Scene& s) { return Give(s.File, s.User.Uid, s.User.Gid, 0644); }},
    {"another_users_0666_file_in_a_sticky_folder", Saver::Nobody, Way::InPlace,
     [](Scene& s) { return FolderMode(s.Folder, 01777) + Give(s.File, 0, 0, 0666); }},
    {"read_only_file", Saver::Nobody, Way::Refused,
     [](Scene& s) { return FolderMode(s.Folder, 0777) + Give(s.File, s.User.Uid, s.User.Gid, 0444); }},
    {"read_only_file_saved_by_root", Saver::Root, Way::Refused,
     [](Scene& s) { return ::chmod(s.File.c_str(), 0444) == 0 ? "" : std::string("chmod"); }},
    {"set_group_id_file", Saver::Root, Way::Replaced,
     [](Scene& s) { return ::chmod(s.File.c_str(), 02644) == 0 ? "" : std::string("chmod"); }},
    {"sticky_file", Saver::Root, Way::Replaced,
     [](Scene& s) { return ::chmod(s.File.c_str(), 01644) == 0 ? "" : std::string("chmod"); }},
    {"set_group_id_file_of_a_user", Saver::Nobody, Way::Replaced,
     [](Scene& s) { return FolderMode(s.Folder, 0777) + Give(s.File, s.User.Uid, s.User.Gid, 02664); }},
    // The user's own file in another of the user's groups: the new file is
    // made in the user's first group and must be given the file's.
    {"own_file_in_another_of_the_users_groups", Saver::Nobody, Way::Replaced,
     [](Scene& s) { return FolderMode(s.Folder, 0777) + Give(s.File, s.User.Uid, OtherGroupOf(s.User), 0640); }},
    // A label only a privileged process may set: a new file made by the
    // user could not carry it.
    {"security_attribute_set_by_root", Saver::Nobody, Way::InPlace,
     [](Scene& s) {
         const std::string given = FolderMode(s.Folder, 0777) + Give(s.File, s.User.Uid, s.User.Gid, 0640);
         if (!given.empty())
             return given;
         return ::setxattr(s.File.c_str(), "security.bmpedit-test", "root", 4, 0) == 0
                    ? ""
                    : std::string("this filesystem refuses security attributes (") + std::strerror(errno) + ")";
     }},
    // The folder's default ACL would give a new file entries the old one did
    // not have.
    {"file_without_acl_in_a_folder_with_a_default_acl", Saver::Root, Way::Replaced,
     [](Scene& s) {
         if (std::system("command -v setfacl >/dev/null 2>&1") != 0)
             return std::string("setfacl is not installed");
         const std::string command = "setfacl -d -m u:" + std::to_string(s.User.Uid) + ":rwx,g:" +
                                     std::to_string(s.User.Gid) + ":rw '" + s.Folder + "'";
         return std::system(command.c_str()) == 0 ? "" : std::string("this filesystem refuses ACLs");
     }},
};

// Each case with and without unnamed files (O_TMPFILE).
class SaveKeepsWhatTheFileWas : public ::testing::TestWithParam<std::tuple<FaithfulCase, bool>> {};

}  // namespace

// A picture saved over each kind of file: the save succeeds (or is refused
// for a read-only file) and the file shows the new picture through every
// name, keeps its owner, group, mode, link count and every extended
// attribute, is replaced by a new file or written in place as its case
// needs, and nothing else appears in its folder. A refused save changes
// nothing at all.
TEST_P(SaveKeepsWhatTheFileWas, ThroughEveryNameWithItsOwnerModeAndAttributes)
{
    const auto [c, unnamedFiles] = GetParam();
    if (c.By == Saver::Nobody && ::geteuid() != 0)
        GTEST_SKIP() << "the tests do not run as root, so they cannot save as another user";
    Scene s;
    s.User = Nobody();
    if (!s.User.Found)
        GTEST_SKIP() << "no user nobody on this machine";
    TempDir dir(FixtureParent());
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    if (c.By == Saver::Nobody && !CanReach(s.User, dir.Path()))
        GTEST_SKIP() << "the user nobody cannot reach " << FixtureParent();
    s.Folder = dir.File("work");
    ASSERT_EQ(::mkdir(s.Folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(s.Folder.c_str(), 0755), 0);
    s.File = s.Folder + "/picture.bmp";
    s.SavePath = s.File;
    s.Names = {s.File};
    const std::vector<uint8_t> oldBytes = FileBytes(testimg::RandomDocument(50, 40, 11));
    WriteAll(s.File, oldBytes);
    ASSERT_EQ(::chmod(s.File.c_str(), 0644), 0);
    if (const std::string reason = c.Prepare(s); !reason.empty())
        GTEST_SKIP() << reason;
    const Facts before = FactsOf(s.File);
    const std::set<std::string> entriesBefore = Entries(s.Folder);

    // Smaller than the old picture: a save in place must cut the file.
    const ImageDocument doc = testimg::RandomDocument(37, 29, 12);
    child::Options options;
    if (!unnamedFiles)
        options.TmpFileErrno = EOPNOTSUPP;
    if (c.By == Saver::Nobody) {
        options.User = s.User.Uid;
        options.Group = s.User.Gid;
        options.OtherGroup = OtherGroupOf(s.User);
    }
    // The saver's cache folder, for a backup of a file written in place
    // where none can be made beside it.
    const std::string cache = dir.File("cache");
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    if (c.By == Saver::Nobody) {
        ASSERT_EQ(::chown(cache.c_str(), s.User.Uid, s.User.Gid), 0);
    }
    const child::Result r = child::Run([&] {
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        return Code(SaveDocument(doc, s.SavePath));
    }, options);
    ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status << " " << r.Output;

    const bool saved = c.Expected != Way::Refused;
    EXPECT_EQ(r.Output, Code(saved ? BmpError::None : BmpError::CannotWrite));
    for (const std::string& name : s.Names)
        EXPECT_TRUE(ReadAll(name) == (saved ? FileBytes(doc) : oldBytes))
            << name << " does not show the " << (saved ? "new" : "old") << " picture";
    const Facts after = FactsOf(s.File);
    EXPECT_EQ(after.Rest, before.Rest);
    if (c.Expected == Way::Replaced)
        EXPECT_NE(after.Inode, before.Inode) << "expected a new file renamed over the old one";
    else
        EXPECT_EQ(after.Inode, before.Inode) << "expected the old file written in place";
    EXPECT_EQ(Entries(s.Folder), entriesBefore) << "no file is left or lost in the folder";
    EXPECT_TRUE(Entries(cache).empty() || Entries(cache) == std::set<std::string>{"bmpedit"})
        << "no copy is left in the cache";
    if (Entries(cache).count("bmpedit")) {
        EXPECT_TRUE(Entries(cache + "/bmpedit").empty()) << "no copy is left in the cache";
    }
    struct stat link {};
    EXPECT_TRUE(::lstat(s.SavePath.c_str(), &link) == 0 && S_ISLNK(link.st_mode) == (s.SavePath != s.File))
        << "a link saved through stays a link";
}

INSTANTIATE_TEST_SUITE_P(Files, SaveKeepsWhatTheFileWas,
                         ::testing::Combine(::testing::ValuesIn(FaithfulCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<FaithfulCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "" : "_without_unnamed_files");
                         });


// A new file gets 0666 less the umask, whichever way it is made.
TEST(SaveNewFile, ModeIsTheUmasksOf0666)
{
    struct {
        mode_t Umask, Mode;
    } const cases[] = {{022, 0644}, {077, 0600}, {027, 0640}, {0, 0666}};
    const ImageDocument doc = testimg::RandomDocument(5, 3, 13);
    for (const bool unnamedFiles : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << c.Umask
                                            << (unnamedFiles ? "" : ", without unnamed files"));
            TempDir dir;
            const std::string target = dir.File("new.bmp");
            child::Options options;
            if (!unnamedFiles)
                options.TmpFileErrno = EOPNOTSUPP;
            const child::Result r = child::Run([&] {
                ::umask(c.Umask);
                return Code(SaveDocument(doc, target));
            }, options);
            ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status;
            EXPECT_EQ(r.Output, Code(BmpError::None));
            struct stat st {};
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.Mode) << std::oct << (st.st_mode & 07777);
            EXPECT_EQ(ReadAll(target), FileBytes(doc));
            EXPECT_EQ(dir.Names(), std::set<std::string>{"new.bmp"});
        }
}


// A filesystem that keeps no extended attributes (every attribute call
// fails, with EOPNOTSUPP (ENOTSUP) or ENOSYS) or no modes (fchmod fails with
// ENOSYS, as on a FUSE vfat mount, or EOPNOTSUPP): saving over an existing
// file succeeds all the same, by either way.
TEST(SaveMetadata, WhatTheFilesystemDoesNotKeepIsSkipped)
{
    const auto noAttributes = [](int error) {
        return std::vector<std::pair<long, int>>{
            {SYS_flistxattr, error}, {SYS_fgetxattr, error}, {SYS_fsetxattr, error}, {SYS_fremovexattr, error}};
    };
    struct {
        const char* Name;
        std::vector<std::pair<long, int>> Calls;
    } const filesystems[] = {
        {"no extended attributes (EOPNOTSUPP)", noAttributes(EOPNOTSUPP)},
        {"no extended attributes (ENOSYS)", noAttributes(ENOSYS)},
        {"no modes (ENOSYS)", {{SYS_fchmod, ENOSYS}}},
        {"no modes (EOPNOTSUPP)", {{SYS_fchmod, EOPNOTSUPP}}},
    };
    const ImageDocument doc = testimg::RandomDocument(6, 5, 33);
    for (const auto& fs : filesystems)
        for (const bool secondName : {false, true}) {
            SCOPED_TRACE(testing::Message() << fs.Name << (secondName ? ", in place" : ""));
            TempDir dir;
            const std::string target = dir.File("picture.bmp");
            WriteAll(target, {'o', 'l', 'd'});
            if (secondName) {
                ASSERT_EQ(::link(target.c_str(), dir.File("second.bmp").c_str()), 0);
            }
            const std::set<std::string> before = dir.Names();
            child::Options options;
            options.FailingCalls = fs.Calls;
            const child::Result r = child::Run([&] { return Code(SaveDocument(doc, target)); }, options);
            ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status;
            EXPECT_EQ(r.Output, Code(BmpError::None));
            EXPECT_EQ(ReadAll(target), FileBytes(doc));
            EXPECT_EQ(dir.Names(), before);
        }
}
