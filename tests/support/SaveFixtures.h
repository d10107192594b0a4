// What the tests of saving share: the outcome of a save in a child process
// as text, the user the saves of another user run as, a mount namespace of
// the child's own, shell steps, and a folder with an old picture to save
// over and kill saves in. Qt-free.
#pragma once

#include "core/Bmp.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace savetest {

using testfiles::Entries;
using testfiles::FileBytes;
using testfiles::ReadAll;
using testfiles::TempDir;
using testfiles::WriteAll;

// A load or save error as the text a child hands back.
inline std::string Code(BmpError e) { return std::to_string(static_cast<int>(e)); }

struct Account {
    bool Found = false;
    uid_t Uid = 0;
    gid_t Gid = 0;
};

// The unprivileged user the saves of another user run as.
inline Account Nobody()
{
    Account a;
    if (const passwd* user = ::getpwnam("nobody")) {
        a.Found = true;
        a.Uid = user->pw_uid;
        a.Gid = user->pw_gid;
    }
    return a;
}

// Whether the user can walk to path (every folder on the way searchable).
inline bool CanReach(const Account& user, const std::string& path)
{
    child::Options as;
    as.User = user.Uid;
    as.Group = user.Gid;
    const child::Result r = child::Run([&] { return std::string(::access(path.c_str(), X_OK) == 0 ? "yes" : "no"); }, as);
    return r.Exited && r.Status == 0 && r.Output == "yes";
}

inline bool IsRename(uint64_t number)
{
#ifdef SYS_rename
    if (number == SYS_rename)
        return true;
#endif
    return number == SYS_renameat || number == SYS_renameat2;
}

// Gives the calling (child) process a mount namespace of its own: directly
// as root, else inside a user namespace where it is root, mapped to itself.
inline bool OwnMountNamespace()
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

// Runs a shell script with two arguments ($1, $2), its output dropped; true
// when it succeeded.
inline bool Shell(const std::string& script, const std::string& a, const std::string& b = "")
{
    const std::string command = "sh -c '" + script + "' sh '" + a + "' '" + b + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The pixel bytes of a file that holds a picture the size of image (none
// when its size differs).
inline std::vector<uint8_t> TailOf(const std::string& path, const Image& image)
{
    const std::vector<uint8_t> bytes = ReadAll(path);
    if (bytes.size() != BmpHeadersSize + static_cast<size_t>(image.ImageSize))
        return {};
    return std::vector<uint8_t>(bytes.begin() + BmpHeadersSize, bytes.end());
}

// A folder with an old picture.bmp, for saves of a new one that are killed.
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

// Where the backup of a save in place goes.
enum class BackupWhere {
    Beside,      // the saver can write the file's folder
    Cache,       // it cannot: the saver's cache folder
    Temporary,   // it cannot, and has no home: the saver's temporary folder
};

inline const char* NameOf(BackupWhere where)
{
    switch (where) {
    case BackupWhere::Beside: return "beside the file";
    case BackupWhere::Cache: return "in the cache folder";
    case BackupWhere::Temporary: return "in the temporary folder";
    }
    return "";
}

inline void PrintTo(BackupWhere where, std::ostream* out) { *out << NameOf(where); }

// A folder work/ with picture.bmp and second.bmp, one file with two names,
// so that a save writes it in place, and the saver's own cache/ and tmp/
// (its XDG_CACHE_HOME and TMPDIR) beside work/. The saver is the test's
// user, or, where work/ must be a folder the saver cannot write and the test
// runs as root, the user nobody (whose files the picture and cache/, tmp/
// then are). Saves and reads run in children with Saver's options and, in
// them, Enter().
class InPlaceScene {
public:
    explicit InPlaceScene(BackupWhere where, const std::string& parent = "/tmp") : where_(where), dir_(parent)
    {
        Folder = dir_.File("work");
        Target = Folder + "/picture.bmp";
        Second = Folder + "/second.bmp";
        Cache = dir_.File("cache");
        Temporary = dir_.File("tmp");
        if (dir_.Path().empty() || ::chmod(dir_.Path().c_str(), 0755) != 0) {
            Skip = "no folder for the test under " + parent;
            return;
        }
        if (where != BackupWhere::Beside && ::geteuid() == 0) {
            const Account nobody = Nobody();
            if (!nobody.Found) {
                Skip = "no user nobody to save as in a folder it cannot write";
                return;
            }
            if (!CanReach(nobody, dir_.Path())) {
                Skip = "the user nobody cannot reach " + parent;
                return;
            }
            saver_ = nobody;
            Saver.User = nobody.Uid;
            Saver.Group = nobody.Gid;
        } else {
            saver_ = {true, ::geteuid(), ::getegid()};
        }
        for (const std::string& folder : {Folder, Cache, Temporary})
            if (::mkdir(folder.c_str(), 0700) != 0 || ::chmod(folder.c_str(), 0755) != 0 ||
                (folder != Folder && ::chown(folder.c_str(), saver_.Uid, saver_.Gid) != 0)) {
                Skip = "cannot make " + folder;
                return;
            }
        ::chmod(Cache.c_str(), 0700);
        ::chmod(Temporary.c_str(), 0700);
    }

    ~InPlaceScene() { ::chmod(Folder.c_str(), 0755); }

    // The saver's environment, in the child that saves or reads.
    void Enter() const
    {
        if (where_ == BackupWhere::Temporary) {
            ::unsetenv("HOME");
            ::unsetenv("XDG_CACHE_HOME");
        } else {
            ::setenv("XDG_CACHE_HOME", Cache.c_str(), 1);
        }
        ::setenv("TMPDIR", Temporary.c_str(), 1);
    }

    // The picture holds bytes again, under both names, and nothing else is
    // in the folder or the saver's own folders.
    void Reset(const std::vector<uint8_t>& bytes)
    {
        ::chmod(Folder.c_str(), 0755);
        for (const std::string& folder : {Folder, Cache, Temporary})
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                std::filesystem::remove_all(entry.path());
        WriteAll(Target, bytes);
        ASSERT_EQ(::link(Target.c_str(), Second.c_str()), 0);
        ASSERT_EQ(::chown(Target.c_str(), saver_.Uid, saver_.Gid), 0);
        // Not writable by the saver: owned by root (the saver is nobody)
        // or without write permission.
        if (where_ != BackupWhere::Beside && ::geteuid() != 0) {
            ASSERT_EQ(::chmod(Folder.c_str(), 0555), 0);
        }
    }

    // What is in the folder besides the picture's two names, and every file
    // in the saver's own folders: what a save left behind.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(Folder))
            if (entry.path() != Target && entry.path() != Second)
                left.push_back(entry.path().string());
        for (const std::string& folder : {Cache, Temporary})
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                if (!entry.is_directory())
                    left.push_back(entry.path().string());
        return left;
    }

    // The folder where the backup is made.
    std::string BackupFolder() const
    {
        switch (where_) {
        case BackupWhere::Beside: return Folder;
        case BackupWhere::Cache: return Cache + "/bmpedit";
        case BackupWhere::Temporary: return Temporary + "/bmpedit-" + std::to_string(saver_.Uid);
        }
        return {};
    }

    std::string Skip;   // why the scene cannot be made here ("" when it can)
    std::string Folder, Target, Second, Cache, Temporary;
    child::Options Saver;   // runs a child as the saver

private:
    BackupWhere where_;
    TempDir dir_;
    Account saver_;
};

// What a read of the scene's picture by its saver gives: the error, and
// which picture it was (" old", " new" or " neither").
inline std::string ReadAsTheSaver(const InPlaceScene& scene, const Image& oldImage, const Image& newImage,
                                  child::Options options = {})
{
    options.User = scene.Saver.User;
    options.Group = scene.Saver.Group;
    const child::Result r = child::Run([&] {
        scene.Enter();
        ImageDocument doc;
        const BmpError e = LoadDocument(doc, scene.Target);
        const std::vector<uint8_t> pixels = testimg::PixelBytes(doc);
        return Code(e) + (pixels == testimg::PixelBytes(oldImage)   ? " old"
                          : pixels == testimg::PixelBytes(newImage) ? " new"
                                                                    : " neither");
    }, options);
    return r.Exited && r.Status == 0 ? r.Output : "ended by signal " + std::to_string(r.Status);
}

}  // namespace savetest
