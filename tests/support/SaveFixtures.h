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
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <pwd.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace savetest {

using testfiles::FileBytes;
using testfiles::ReadAll;
using testfiles::TempDir;
using testfiles::WriteAll;

// A load or save error as the text a child hands back.
inline std::string Code(BmpError e) { return std::to_string(static_cast<int>(e)); }

inline std::set<std::string> Entries(const std::string& folder)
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

}  // namespace savetest
