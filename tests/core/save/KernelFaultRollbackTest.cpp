// The backup of an in-place save as a journal: where it goes, that it is
// held locked while its save runs and a read waits for that save, which
// backups a read trusts, and a backup that cannot be put back. Each save
// and read runs in a child process (support/ChildProcess.h) as the saver;
// the writer and the reader are the real ones.
#include "core/Bmp.h"
#include "support/ChildProcess.h"
#include "support/SaveFixtures.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace savetest;

namespace {

const ImageDocument& OldDoc()
{
    static const ImageDocument doc = testimg::RandomDocument(300, 199, 61);
    return doc;
}

const ImageDocument& NewDoc()
{
    static const ImageDocument doc = testimg::RandomDocument(300, 200, 62);
    return doc;
}

// The call of the save that writes the new pixels over the file.
bool WritesThePixels(const child::SyscallEntry& call, const InPlaceScene& scene)
{
    return call.Number == SYS_pwrite64 && call.Args[2] == static_cast<uint64_t>(NewDoc().ImageSize) &&
           child::FdPath(call.Pid, call.Args[0]) == scene.Target;
}

// What a read of the picture by the saver gives.
std::string Read(const InPlaceScene& scene, child::Options options = {})
{
    return ReadAsTheSaver(scene, OldDoc(), NewDoc(), options);
}

std::string Save(const InPlaceScene& scene, child::Options options)
{
    const child::Result r = child::Run([&] {
        scene.Enter();
        return Code(SaveDocument(NewDoc(), scene.Target));
    }, options);
    return r.Exited && r.Status == 0 ? r.Output : "ended by signal " + std::to_string(r.Status);
}

// A save killed as it writes the new pixels: the file holds new headers over
// old pixels, and its backup is left unlocked. The backup's path.
std::string LeaveABackup(const InPlaceScene& scene)
{
    child::Options options = scene.Saver;
    options.OnSyscall = [&](const child::SyscallEntry& call) {
        return WritesThePixels(call, scene) && ::kill(call.Pid, SIGKILL) == 0;
    };
    const child::Result r = child::Run([&] {
        scene.Enter();
        return Code(SaveDocument(NewDoc(), scene.Target));
    }, options);
    const std::vector<std::string> left = scene.Leftovers();
    return r.Acted && left.size() == 1 ? left[0] : std::string();
}

// A read or a save started in a process of its own as the saver, while the
// parent holds another save stopped; its outcome is collected by Finish.
class Aside {
public:
    Aside(const InPlaceScene& scene, const std::function<std::string()>& body)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            if (!child::detail::DropTo(scene.Saver.User, scene.Saver.Group, -1))
                ::_exit(1);
            scene.Enter();
            child::detail::WriteAll(fds[1], body());
            ::_exit(0);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }

    // Still waiting, not done.
    bool Waiting() const
    {
        int status = 0;
        return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
    }

    std::string Finish()
    {
        if (pid_ <= 0)
            return "not started";
        int status = 0;
        ::waitpid(pid_, &status, 0);
        std::string text;
        char buffer[256];
        for (ssize_t got; (got = ::read(out_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(got));
        ::close(out_);
        pid_ = 0;
        return text;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

bool LockedByAnother(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0)
        ::close(fd);
    return locked;
}

}  // namespace

class BackupWhileItsSaveRuns : public ::testing::TestWithParam<BackupWhere> {};

// While an in-place save writes the file, its backup — in each of its places
// — is there, complete, the saver's alone (0600) and locked; a read that
// comes meanwhile waits for the save instead of reading the half-written
// file or rolling it back, and then reads the new picture whole. Nothing is
// left after.
TEST_P(BackupWhileItsSaveRuns, IsHeldLockedAndAReadWaitsForTheSave)
{
    InPlaceScene scene(GetParam());
    if (!scene.Skip.empty())
        GTEST_SKIP() << scene.Skip;
    scene.Reset(FileBytes(OldDoc()));
    std::vector<std::string> seen;
    std::optional<Aside> reader;
    bool readerWaited = false;
    child::Options options = scene.Saver;
    options.OnSyscall = [&](const child::SyscallEntry& call) {
        if (!WritesThePixels(call, scene))
            return false;
        seen = scene.Leftovers();
        if (seen.size() == 1) {
            struct stat st {};
            ::stat(seen[0].c_str(), &st);
            seen.push_back("mode " + std::to_string(st.st_mode & 07777));
            seen.push_back(ReadAll(seen[0]) == FileBytes(OldDoc()) ? "the old file" : "not the old file");
            seen.push_back(LockedByAnother(seen[0]) ? "locked" : "unlocked");
        }
        reader.emplace(scene, [&] {
            ImageDocument doc;
            const BmpError e = LoadDocument(doc, scene.Target);
            return Code(e) + (testimg::Bytes(doc) == testimg::Bytes(NewDoc())   ? " new"
                              : testimg::Bytes(doc) == testimg::Bytes(OldDoc()) ? " old"
                                                                                : " neither");
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        readerWaited = reader->Waiting();
        return true;
    };
    EXPECT_EQ(Save(scene, options), Code(BmpError::None));
    ASSERT_TRUE(reader) << "the save did not write the pixels in one call";
    EXPECT_EQ(reader->Finish(), Code(BmpError::None) + " new");
    EXPECT_TRUE(readerWaited) << "the read did not wait for the save";
    ASSERT_EQ(seen.size(), 4u) << "the backup while the save runs: " << testing::PrintToString(seen);
    EXPECT_EQ(seen[0].rfind(scene.BackupFolder() + "/", 0), 0u) << seen[0];
    EXPECT_EQ(seen[1], "mode " + std::to_string(0600));
    EXPECT_EQ(seen[2], "the old file");
    EXPECT_EQ(seen[3], "locked");
    EXPECT_EQ(ReadAll(scene.Target), FileBytes(NewDoc()));
    EXPECT_EQ(scene.Leftovers(), std::vector<std::string>{});
}

// A second save of the file that comes while one runs waits for it, then
// saves its own picture whole; nothing is left.
TEST(SaveBackup, ASecondSaveWaitsForTheFirst)
{
    InPlaceScene scene(BackupWhere::Beside);
    ASSERT_EQ(scene.Skip, "");
    scene.Reset(FileBytes(OldDoc()));
    const ImageDocument third = testimg::RandomDocument(299, 200, 63);
    std::optional<Aside> second;
    bool secondWaited = false;
    child::Options options;
    options.OnSyscall = [&](const child::SyscallEntry& call) {
        if (!WritesThePixels(call, scene))
            return false;
        second.emplace(scene, [&] { return Code(SaveDocument(third, scene.Target)); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        secondWaited = second->Waiting();
        return true;
    };
    EXPECT_EQ(Save(scene, options), Code(BmpError::None));
    ASSERT_TRUE(second) << "the save did not write the pixels in one call";
    EXPECT_EQ(second->Finish(), Code(BmpError::None));
    EXPECT_TRUE(secondWaited) << "the second save did not wait for the first";
    EXPECT_EQ(ReadAll(scene.Target), FileBytes(third));
    EXPECT_EQ(ReadAll(scene.Second), FileBytes(third));
    EXPECT_EQ(scene.Leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Places, BackupWhileItsSaveRuns,
                         ::testing::Values(BackupWhere::Beside, BackupWhere::Cache, BackupWhere::Temporary),
                         [](const ::testing::TestParamInfo<BackupWhere>& info) {
                             std::string name = NameOf(info.param);
                             for (char& c : name)
                                 c = c == ' ' ? '_' : c;
                             return name;
                         });

namespace {

struct PlaceCase {
    const char* Name;
    BackupWhere Scene;
    // Prepares the scene; "" or why the case cannot run here.
    std::function<std::string(const InPlaceScene&)> Prepare;
    // The saver's environment, after the scene's own.
    std::function<void(const InPlaceScene&)> Environment;
    // Where the backup is while the save runs; "" when the save is refused.
    std::function<std::string(const InPlaceScene&)> Expected;
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.Name; }

// The saver's temporary folder for backups.
std::string Temporary(const InPlaceScene& s)
{
    return s.Temporary + "/bmpedit-" + std::to_string(s.Saver.User >= 0 ? s.Saver.User : ::geteuid());
}

// A folder made by the test as the saver's would be; "" or why not.
std::string MakeFolder(const InPlaceScene& s, const std::string& path, mode_t mode, bool saversOwn = true)
{
    if (::mkdir(path.c_str(), 0700) != 0 || ::chmod(path.c_str(), mode) != 0)
        return "cannot make " + path;
    if (saversOwn && s.Saver.User >= 0 &&
        ::chown(path.c_str(), static_cast<uid_t>(s.Saver.User), static_cast<gid_t>(s.Saver.Group)) != 0)
        return "cannot give " + path + " to the saver";
    return "";
}

const PlaceCase PlaceCases[] = {
    {"beside_the_file", BackupWhere::Beside, [](const InPlaceScene&) { return std::string(); },
     [](const InPlaceScene&) {}, [](const InPlaceScene& s) { return s.Folder; }},
    {"in_the_cache_folder", BackupWhere::Cache, [](const InPlaceScene&) { return std::string(); },
     [](const InPlaceScene&) {}, [](const InPlaceScene& s) { return s.Cache + "/bmpedit"; }},
    {"in_the_cache_folder_of_the_home", BackupWhere::Cache, [](const InPlaceScene&) { return std::string(); },
     [](const InPlaceScene& s) {
         ::unsetenv("XDG_CACHE_HOME");
         ::setenv("HOME", s.Cache.c_str(), 1);
     },
     [](const InPlaceScene& s) { return s.Cache + "/.cache/bmpedit"; }},
    {"without_a_home", BackupWhere::Temporary, [](const InPlaceScene&) { return std::string(); },
     [](const InPlaceScene&) {}, Temporary},
    {"with_a_home_it_cannot_write", BackupWhere::Cache, [](const InPlaceScene&) { return std::string(); },
     [](const InPlaceScene& s) {
         ::unsetenv("XDG_CACHE_HOME");
         ::setenv("HOME", s.Folder.c_str(), 1);
     },
     Temporary},
    {"with_a_cache_folder_others_may_write", BackupWhere::Cache,
     [](const InPlaceScene& s) { return MakeFolder(s, s.Cache + "/bmpedit", 0777); }, [](const InPlaceScene&) {},
     Temporary},
    {"with_a_cache_folder_its_group_may_write", BackupWhere::Cache,
     [](const InPlaceScene& s) { return MakeFolder(s, s.Cache + "/bmpedit", 0770); }, [](const InPlaceScene&) {},
     Temporary},
    {"with_a_cache_folder_that_is_a_link", BackupWhere::Cache,
     [](const InPlaceScene& s) {
         const std::string made = MakeFolder(s, s.Cache + "/elsewhere", 0700);
         if (!made.empty())
             return made;
         return ::symlink("elsewhere", (s.Cache + "/bmpedit").c_str()) == 0 ? "" : std::string("symlink");
     },
     [](const InPlaceScene&) {}, Temporary},
    {"with_a_cache_folder_of_another_user", BackupWhere::Cache,
     [](const InPlaceScene& s) {
         if (::geteuid() != 0)
             return std::string("the tests do not run as root, so they cannot make a folder of another user");
         return MakeFolder(s, s.Cache + "/bmpedit", 0755, false);
     },
     [](const InPlaceScene&) {}, Temporary},
    {"nowhere", BackupWhere::Temporary,
     [](const InPlaceScene& s) { return MakeFolder(s, Temporary(s), 0777); }, [](const InPlaceScene&) {},
     [](const InPlaceScene&) { return std::string(); }},
};

class BackupPlaceOfASave : public ::testing::TestWithParam<PlaceCase> {};

}  // namespace

// The backup of an in-place save goes to the first of its places that takes
// it: beside the file; else the saver's cache folder, made 0700; else, for
// a saver without a usable home or whose cache folder is not its own alone
// (writable by others or its group, a link, another user's), its temporary
// folder, made 0700. With none the save is refused before it touches the
// file. Either way nothing is left after.
TEST_P(BackupPlaceOfASave, IsTheFirstOfTheSaversOwn)
{
    const PlaceCase c = GetParam();
    InPlaceScene scene(c.Scene);
    if (!scene.Skip.empty())
        GTEST_SKIP() << scene.Skip;
    scene.Reset(FileBytes(OldDoc()));
    if (const std::string why = c.Prepare(scene); !why.empty())
        GTEST_SKIP() << why;
    std::string where = "(the pixels were not written)";
    child::Options options = scene.Saver;
    options.OnSyscall = [&](const child::SyscallEntry& call) {
        if (!WritesThePixels(call, scene))
            return false;
        const std::vector<std::string> left = scene.Leftovers();
        where = left.size() == 1 ? left[0].substr(0, left[0].rfind('/')) : testing::PrintToString(left);
        struct stat st {};
        if (::stat(where.c_str(), &st) == 0 && (st.st_mode & 07777) != 0700 && where != scene.Folder)
            where += " of mode " + std::to_string(st.st_mode & 07777);
        return true;
    };
    const child::Result r = child::Run([&] {
        scene.Enter();
        c.Environment(scene);
        return Code(SaveDocument(NewDoc(), scene.Target));
    }, options);
    ASSERT_TRUE(r.Exited && r.Status == 0) << r.Status;
    const std::string expected = c.Expected(scene);
    if (expected.empty()) {
        EXPECT_EQ(r.Output, Code(BmpError::CannotWrite));
        EXPECT_FALSE(r.Acted) << "the refused save wrote the file";
        EXPECT_EQ(ReadAll(scene.Target), FileBytes(OldDoc()));
    } else {
        EXPECT_EQ(r.Output, Code(BmpError::None));
        EXPECT_EQ(where, expected);
        EXPECT_EQ(ReadAll(scene.Target), FileBytes(NewDoc()));
    }
    EXPECT_EQ(ReadAll(scene.Second), ReadAll(scene.Target));
    EXPECT_EQ(scene.Leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Places, BackupPlaceOfASave, ::testing::ValuesIn(PlaceCases),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.Name); });

// A backup left by a save that died is put back by the next read only when
// it is the reader's own alone: one that others may read or write, another
// user's, or a link in its place is left alone, and so is the file. An
// unfinished part of a backup is removed, and the file not touched (a save
// touches it only once its backup is named).
TEST(SaveBackup, OnlyTheReadersOwnIsPutBack)
{
    struct {
        const char* Name;
        // Changes the backup at path; "" or why the case cannot run.
        std::function<std::string(const std::string& path)> Change;
        bool PutBack;     // the old picture is read and the backup goes
        bool Removed;     // the backup's name goes, the file untouched
    } const cases[] = {
        {"as it was left", [](const std::string&) { return std::string(); }, true, false},
        {"readable by others",
         [](const std::string& path) { return ::chmod(path.c_str(), 0644) == 0 ? "" : std::string("chmod"); }, false,
         false},
        {"writable by its group",
         [](const std::string& path) { return ::chmod(path.c_str(), 0620) == 0 ? "" : std::string("chmod"); }, false,
         false},
        {"another user's",
         [](const std::string& path) {
             if (::geteuid() != 0)
                 return std::string("the tests do not run as root, so they cannot give a file to another user");
             const Account nobody = Nobody();
             if (!nobody.Found)
                 return std::string("no user nobody");
             return ::chown(path.c_str(), nobody.Uid, nobody.Gid) == 0 ? "" : std::string("chown");
         },
         false, false},
        {"a link to the backup",
         [](const std::string& path) {
             const std::string moved = path.substr(0, path.rfind('/')) + "/moved";
             return ::rename(path.c_str(), moved.c_str()) == 0 && ::symlink("moved", path.c_str()) == 0
                        ? ""
                        : std::string("symlink");
         },
         false, false},
        {"an unfinished part",
         [](const std::string& path) {
             return ::rename(path.c_str(), (path + ".part").c_str()) == 0 ? "" : std::string("rename");
         },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        InPlaceScene scene(BackupWhere::Beside);
        ASSERT_EQ(scene.Skip, "");
        scene.Reset(FileBytes(OldDoc()));
        const std::string backup = LeaveABackup(scene);
        ASSERT_NE(backup, "") << "the killed save left no backup: " << testing::PrintToString(scene.Leftovers());
        const std::vector<uint8_t> broken = ReadAll(scene.Target);
        ASSERT_NE(broken, FileBytes(OldDoc()));
        if (const std::string why = c.Change(backup); !why.empty()) {
            std::cout << "[ " << c.Name << " ] skipped: " << why << "\n";
            continue;
        }
        const std::vector<std::string> before = scene.Leftovers();
        const std::string read = Read(scene);
        if (c.PutBack) {
            EXPECT_EQ(read, Code(BmpError::None) + " old");
            EXPECT_EQ(ReadAll(scene.Target), FileBytes(OldDoc()));
            EXPECT_EQ(scene.Leftovers(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(ReadAll(scene.Target), broken) << "the file was changed";
            if (c.Removed) {
                EXPECT_EQ(scene.Leftovers(), std::vector<std::string>{});
            } else {
                EXPECT_EQ(scene.Leftovers(), before);
            }
        }
    }
}

// A backup left by a save that died, which cannot be put back (the reader's
// file size limit is below the old file's length): the read gives the old
// picture from the backup itself, and the backup stays; a save then is
// refused and changes nothing; a read without the limit puts it back.
TEST(SaveBackup, ThatCannotBePutBackIsReadInstead)
{
    InPlaceScene scene(BackupWhere::Beside);
    ASSERT_EQ(scene.Skip, "");
    scene.Reset(FileBytes(OldDoc()));
    const std::string backup = LeaveABackup(scene);
    ASSERT_NE(backup, "");
    const std::vector<uint8_t> broken = ReadAll(scene.Target);
    child::Options limited;
    limited.FileSizeLimit = FileBytes(OldDoc()).size() / 2;
    EXPECT_EQ(Read(scene, limited), Code(BmpError::None) + " old");
    EXPECT_EQ(ReadAll(backup), FileBytes(OldDoc()));
    EXPECT_EQ(Save(scene, limited), Code(BmpError::CannotWrite));
    EXPECT_EQ(ReadAll(backup), FileBytes(OldDoc()));
    EXPECT_EQ(scene.Leftovers(), std::vector<std::string>{backup});
    EXPECT_EQ(Read(scene), Code(BmpError::None) + " old");
    EXPECT_EQ(ReadAll(scene.Target), FileBytes(OldDoc()));
    EXPECT_EQ(scene.Leftovers(), std::vector<std::string>{});
}
