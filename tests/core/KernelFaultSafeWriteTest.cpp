// Saving into files as they are found on real disks: a file with a second
// name, a file of another user, attributes and ACLs, folders the saver
// cannot write to, links, a saver that is not root, new files under a umask,
// targets that are no files, and a saver killed in the middle. Every save
// runs in a child process (support/ChildProcess.h), which can drop to the
// user nobody or meet a filesystem without unnamed files; the writer is the
// real one.
#include "core/Bmp.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <tuple>

#include <grp.h>
#include <pwd.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

namespace {

using testfiles::ReadAll;
using testfiles::TempDir;
using testfiles::WriteAll;

std::string Code(BmpError e) { return std::to_string(static_cast<int>(e)); }

std::vector<uint8_t> FileBytes(const ImageDocument& doc)
{
    std::vector<uint8_t> bytes(BmpHeadersSize);
    SerializeBmpHeaders(doc.FileHeader, doc.InfoHeader, bytes.data());
    const std::vector<uint8_t> pixels = testimg::Bytes(doc);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct Account {
    bool Found = false;
    uid_t Uid = 0;
    gid_t Gid = 0;
};

// The unprivileged user the saves of another user run as.
Account Nobody()
{
    Account a;
    if (const passwd* user = ::getpwnam("nobody")) {
        a.Found = true;
        a.Uid = user->pw_uid;
        a.Gid = user->pw_gid;
    }
    return a;
}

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
// else the working folder of the test (the build tree). /tmp when neither.
std::string FixtureParent()
{
    static const std::string parent = [] {
        for (std::string candidate : {std::string("/tmp"), std::filesystem::current_path().string()}) {
            TempDir probe(candidate);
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
    // The user's cache folder, for a copy of a file written in place where
    // none can be made beside it.
    const std::string cache = dir.File("cache");
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    ASSERT_EQ(::chown(cache.c_str(), s.User.Uid, s.User.Gid), 0);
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

struct KillFixture {
    KillFixture() = default;
    explicit KillFixture(const std::string& parent) : Dir(parent) {}

    TempDir Dir;
    std::string Target = Dir.File("picture.bmp");
    ImageDocument New = testimg::RandomDocument(MaxImageSide, MaxImageSide, 22);
    std::vector<uint8_t> OldBytes = FileBytes(testimg::RandomDocument(MaxImageSide, MaxImageSide, 21));
    std::vector<uint8_t> NewBytes = FileBytes(New);

    // The folder after a killed save: the old or the new file under its
    // name, and nothing else.
    void Check(const std::string& moment)
    {
        SCOPED_TRACE(moment);
        EXPECT_EQ(Dir.Names(), std::set<std::string>{"picture.bmp"});
        const std::vector<uint8_t> seen = ReadAll(Target);
        EXPECT_TRUE(seen == OldBytes || seen == NewBytes) << "a file of " << seen.size() << " bytes, neither";
        // The next round starts from the old file again.
        for (const std::string& name : Dir.Names())
            std::filesystem::remove(Dir.File(name));
        WriteAll(Target, OldBytes);
    }
};

bool IsRename(uint64_t number)
{
#ifdef SYS_rename
    if (number == SYS_rename)
        return true;
#endif
    return number == SYS_renameat || number == SYS_renameat2;
}

}  // namespace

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
        f.Check("killed after " + std::to_string(percent) + "% of a save's time");
    }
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

// A filesystem that keeps no extended attributes (every attribute call
// fails with ENOTSUP) or no modes (fchmod fails with ENOSYS, as on a FUSE
// vfat mount): saving over an existing file succeeds all the same, by either
// way.
TEST(SaveMetadata, WhatTheFilesystemDoesNotKeepIsSkipped)
{
    struct {
        const char* Name;
        std::vector<std::pair<long, int>> Calls;
    } const filesystems[] = {
        {"no extended attributes",
         {{SYS_flistxattr, ENOTSUP}, {SYS_fgetxattr, ENOTSUP}, {SYS_fsetxattr, ENOTSUP}, {SYS_fremovexattr, ENOTSUP}}},
        {"no modes", {{SYS_fchmod, ENOSYS}}},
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

// The batch tool as an ordinary user in a folder of the user's own, with a
// bare file name: the picture is made there, the user's.
TEST(SaveBatch, BareFileNameInTheUsersOwnFolder)
{
    const Account nobody = Nobody();
    if (::geteuid() != 0 || !nobody.Found)
        GTEST_SKIP() << "needs root and the user nobody to run the tool as an ordinary user";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string home = dir.File("home");
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.c_str(), nobody.Uid, nobody.Gid), 0);
    child::Options options;
    options.User = nobody.Uid;
    options.Group = nobody.Gid;
    const child::Result r = child::Run([&] {
        if (::chdir(home.c_str()) != 0)
            return std::string("chdir");
        const int status = std::system((std::string(BMPEDIT_BATCH_BINARY) + " new:2,2 out.bmp").c_str());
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
        const int status =
            std::system(("LC_ALL=C XDG_CACHE_HOME=" + cache.Path() + " sh -c '" + c.Command + "' 2>" + err).c_str());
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
