#include "core/SafeWrite.h"

#include "core/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using Parts = std::span<const std::span<const uint8_t>>;

// The file a save writes: the link followed when the given name is one.
struct Target {
    std::string Path;
    std::string Folder;
    std::string Name;
};

bool ResolveTarget(const std::string& path, Target& target)
{
    if (path.empty())
        return false;
    std::string resolved = path;
    struct stat linkStat {};
    if (::lstat(path.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
        // Fails for a dangling link or a loop: nothing is created then.
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real)
            return false;
        resolved = real;
        std::free(real);
    }
    const size_t slash = resolved.rfind('/');
    target.Path = resolved;
    target.Folder = slash == std::string::npos ? "." : slash == 0 ? "/" : resolved.substr(0, slash);
    target.Name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
    return !target.Name.empty();
}

bool WriteFullyAt(int fd, const uint8_t* data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t put = ::pwrite(fd, data, size, offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<size_t>(put);
        offset += put;
    }
    return true;
}

// Writes the parts one after another from the start of the file.
bool WriteParts(int fd, Parts parts)
{
    off_t offset = 0;
    for (std::span<const uint8_t> part : parts) {
        if (!WriteFullyAt(fd, part.data(), part.size(), offset))
            return false;
        offset += static_cast<off_t>(part.size());
    }
    return true;
}

// ".NAME.XXXXXX" in the target's folder, with six random letters. A name
// within 8 bytes of the longest a folder takes gets a short stem instead.
std::string HiddenName(const Target& target)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t random[6] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t mix = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(::getpid());
        for (uint8_t& r : random) {
            r = static_cast<uint8_t>(mix >> 56);
            mix *= 0x9E3779B97F4A7C15ull;
            mix ^= mix >> 29;
        }
    }
    std::string name = target.Folder + "/." + (target.Name.size() + 8 <= NAME_MAX ? target.Name : "bmpedit") + ".";
    for (uint8_t r : random)
        name += letters[r % (sizeof letters - 1)];
    return name;
}

// A new file in the target's folder: unnamed where the filesystem makes
// such files, else under a hidden name that is removed again unless the
// file was installed.
class NewFile {
public:
    ~NewFile()
    {
        if (!tempName_.empty())
            ::unlink(tempName_.c_str());
    }

    bool Create(const Target& target, mode_t mode)
    {
        fd_.reset(::open(target.Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (fd_.valid())
            return true;
        for (int attempt = 0; attempt < 64; ++attempt) {
            std::string name = HiddenName(target);
            fd_.reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (fd_.valid()) {
                named_ = true;
                tempName_ = std::move(name);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    int get() const { return fd_.get(); }

    // Gives the synced file the target's name: a new target is linked in
    // directly, an existing one is replaced by a rename.
    bool Install(const Target& target, bool replacing)
    {
        if (!named_) {
            if (!replacing) {
                if (!Link(target.Path))
                    return false;
                fd_.reset();
                return true;
            }
            for (int attempt = 0; attempt < 64 && tempName_.empty(); ++attempt) {
                std::string name = HiddenName(target);
                if (Link(name))
                    tempName_ = std::move(name);
                else if (errno != EEXIST)
                    return false;
            }
            if (tempName_.empty())
                return false;
        }
        // An unnamed file is closed only after the rename: between its
        // hidden name and the target lies no system call but the rename.
        if ((named_ && !fd_.close()) || ::rename(tempName_.c_str(), target.Path.c_str()) != 0)
            return false;
        tempName_.clear();
        fd_.reset();
        return true;
    }

private:
    // Names the unnamed file. Through /proc first: linking by descriptor
    // alone needs a privilege an ordinary user lacks.
    bool Link(const std::string& name)
    {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        return ::linkat(fd_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
    }

    FileDescriptor fd_;
    bool named_ = false;    // made under tempName_, not unnamed
    std::string tempName_;
};

std::vector<std::string> AttributeNames(int fd, bool& ok)
{
    ok = true;
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            // A filesystem without extended attributes has none to keep.
            ok = errno == ENOTSUP;
            return {};
        }
        list.resize(static_cast<size_t>(size));
        const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            ok = false;
            return {};
        }
    }
    std::vector<std::string> names;
    for (size_t start = 0; start < list.size();) {
        const size_t end = std::find(list.begin() + static_cast<std::ptrdiff_t>(start), list.end(), '\0') - list.begin();
        if (end > start)
            names.emplace_back(list.data() + start, end - start);
        start = end + 1;
    }
    return names;
}

bool AttributeValue(int fd, const std::string& name, std::vector<char>& value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<size_t>(size));
        const ssize_t got = size == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// Gives to the extended attributes of from, and only those (a default ACL
// of the folder inherited by the new file goes again). An attribute that
// cannot be read, or that the filesystem or the permissions refuse to set,
// is one this process could not have set on the old file either, and is
// skipped.
bool CopyAttributes(int from, int to)
{
    bool ok = true;
    const std::vector<std::string> names = AttributeNames(from, ok);
    if (!ok)
        return false;
    std::vector<char> value;
    for (const std::string& name : names) {
        if (!AttributeValue(from, name, value))
            continue;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0 && errno != EPERM &&
            errno != EACCES && errno != ENOTSUP)
            return false;
    }
    for (const std::string& name : AttributeNames(to, ok))
        if (std::find(names.begin(), names.end(), name) == names.end())
            ::fremovexattr(to, name.c_str());
    return true;
}

enum class Outcome { Done, Failed, WriteInPlace };

// The replace way. Asks for the in-place way when the new file cannot be
// made or cannot be given the old file's owner and group.
Outcome Replace(const Target& target, int oldFd, const struct stat* old, Parts parts)
{
    NewFile file;
    // A new target gets 0666 less the umask (or the folder's default ACL)
    // from the kernel; a replacement gets the old file's mode below.
    if (!file.Create(target, old ? 0600 : 0666))
        return old ? Outcome::WriteInPlace : Outcome::Failed;
    if (old) {
        struct stat made {};
        if (::fstat(file.get(), &made) != 0)
            return Outcome::Failed;
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
            ::fchown(file.get(), old->st_uid, old->st_gid) != 0)
            return Outcome::WriteInPlace;
    }
    if (!WriteParts(file.get(), parts))
        return Outcome::Failed;
    // After the bytes, as a write may clear set-id bits and capabilities.
    if (old && (!CopyAttributes(oldFd, file.get()) || ::fchmod(file.get(), old->st_mode & 07777) != 0))
        return Outcome::Failed;
    if (::fsync(file.get()) != 0 || !file.Install(target, old != nullptr))
        return Outcome::Failed;
    // Make the new name durable; a failure here loses nothing.
    FileDescriptor folder(::open(target.Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
    return Outcome::Done;
}

// Makes sure that the file can take size bytes before any is written.
bool Reserve(int fd, const struct stat& old, uint64_t size)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return false;
    if (size == 0)
        return true;
    // Blocks past the end, the size unchanged: the old bytes stay as they
    // are if anything fails before the write.
    int result;
    while ((result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size))) != 0 && errno == EINTR) {
    }
    if (result == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) != 0 || fs.f_frsize == 0)
        return false;
    const uint64_t held = static_cast<uint64_t>(old.st_blocks) * 512;
    if (size <= held)
        return true;
    // Root may use the blocks kept back for it.
    const uint64_t freeBlocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    return (size - held + fs.f_frsize - 1) / fs.f_frsize <= freeBlocks;
}

bool WriteInPlace(int fd, const struct stat& old, Parts parts, uint64_t size)
{
    if (!Reserve(fd, old, size))
        return false;
    return WriteParts(fd, parts) && ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0;
}

}  // namespace

bool WriteFileSafely(const std::string& path, Parts parts)
{
    Target target;
    if (!ResolveTarget(path, target))
        return false;
    uint64_t size = 0;
    for (std::span<const uint8_t> part : parts)
        size += part.size();

    // An existing target is opened for writing (without truncation) whichever
    // way is taken: the kernel's own check of the right to change it.
    FileDescriptor old;
    struct stat oldStat {};
    if (::stat(target.Path.c_str(), &oldStat) == 0) {
        if (!S_ISREG(oldStat.st_mode))
            return false;
        old.reset(::open(target.Path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
        if (!old.valid() || ::fstat(old.get(), &oldStat) != 0 || !S_ISREG(oldStat.st_mode))
            return false;
    } else if (errno != ENOENT) {
        return false;
    }

    if (!old.valid() || oldStat.st_nlink == 1) {
        const Outcome outcome = Replace(target, old.get(), old.valid() ? &oldStat : nullptr, parts);
        if (outcome != Outcome::WriteInPlace)
            return outcome == Outcome::Done;
    }
    return WriteInPlace(old.get(), oldStat, parts, size);
}
