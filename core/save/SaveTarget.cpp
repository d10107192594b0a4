/*
 * Turns a save's path into a folder held open plus a name, and opens the existing regular file for
 * writing. ReachTarget opens the path with O_PATH, checks the file's type and write bits, opens it
 * again for writing, and requires the same device and inode as the first open. LocateOpenFile then
 * finds the file's own folder and name. The other helpers (folder sync, identity and name checks)
 * work on a FolderEntry that OpenFolder has filled.
 */
#include "core/save/SaveTarget.h"

#include "core/save/FileIo.h"

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace save {

std::error_code OpenFolder(const std::string& path, FolderEntry& entry)
{
    const size_t slash = path.rfind('/');
    // Examples: "a/b/c" gives "a/b" and "c", "/x" gives "/" and "x", and "x" gives "." and "x";
    // "a/" gives an empty name and is refused.
    entry.FolderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    entry.Name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (entry.Name.empty() || entry.Name == "." || entry.Name == "..")
        return Cause(EISDIR);
    // O_PATH needs no read permission on the folder; later steps name files relative to this
    // descriptor.
    entry.Folder.reset(::open(entry.FolderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return entry.Folder.valid() ? std::error_code() : Cause();
}

std::error_code SyncFolder(const FolderEntry& entry)
{
    FileDescriptor folder(::openat(entry.Folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Folders that cannot be opened for reading, and filesystems that reject fsync on a folder
    // with these errors, count as success.
    if (!folder.valid() || Sync(folder.get()) || errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)
        return {};
    return Cause();
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool StillNamed(int folder, const std::string& name, int fd)
{
    struct stat named {}, open {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           SameFile(named, open);
}

std::error_code LocateOpenFile(int fd, const struct stat& st, const std::string& path, FolderEntry& entry)
{
    // Each call overwrites entry, so after a failed first candidate the second one fills it
    // afresh.
    const auto isTheFile = [&](const std::string& candidate) {
        struct stat there {};
        return !OpenFolder(candidate, entry) &&
               ::fstatat(entry.Folder.get(), entry.Name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
               SameFile(there, st);
    };
    char buffer[PATH_MAX + 1];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // readlink does not end the text with a NUL, and a full buffer may mean a cut-off name, so
    // only shorter absolute results are tried.
    const ssize_t size = ::readlink(self.c_str(), buffer, sizeof buffer);
    if (size > 0 && static_cast<size_t>(size) < sizeof buffer && buffer[0] == '/' &&
        isTheFile(std::string(buffer, static_cast<size_t>(size))))
        return {};
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        const bool found = isTheFile(real);
        std::free(real);
        if (found)
            return {};
    }
    // Moved or removed since it was opened.
    return Cause(ENOENT);
}

std::error_code ReachTarget(const std::string& path, SaveTarget& target)
{
    if (path.empty())
        return Cause(ENOENT);
    // Only a regular file is ever opened for writing (a device or FIFO
    // would act on the open).
    FileDescriptor reached(::open(path.c_str(), O_PATH | O_CLOEXEC));
    // ENOENT comes both for a missing name and for a link whose target is missing; lstat tells
    // them apart.
    if (!reached.valid()) {
        if (errno != ENOENT)
            return Cause();
        // A dangling link is refused; only a missing name is made.
        struct stat link {};
        // Only when lstat also finds nothing is the folder opened, so that the name can be created
        // there.
        if (::lstat(path.c_str(), &link) == 0 || errno != ENOENT)
            return Cause(ENOENT);
        return OpenFolder(path, target.Place);
    }
    struct stat st {};
    if (::fstat(reached.get(), &st) != 0)
        return Cause();
    if (S_ISDIR(st.st_mode))
        return Cause(EISDIR);
    if (!S_ISREG(st.st_mode))
        return Cause(EINVAL);
    // A file nobody may write is refused for root too.
    if ((st.st_mode & 0222) == 0)
        return Cause(EACCES);

    // Opened for writing whichever way the save takes; then the file reached
    // is the one written.
    target.Readable = true;
    // Tries read-write first; only when that is refused is write-only tried, and Readable records
    // that the old bytes cannot be read.
    target.File.reset(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!target.File.valid() && errno == EACCES) {
        target.Readable = false;
        target.File.reset(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
    if (!target.File.valid() || ::fstat(target.File.get(), &target.Old) != 0) {
        const std::error_code e = Cause();
        target.File.reset();
        return e;
    }
    // The path may have been replaced between the O_PATH open and this open; the caller gets
    // EAGAIN.
    if (!SameFile(target.Old, st) || !S_ISREG(target.Old.st_mode)) {
        target.File.reset();
        return Cause(EAGAIN);   // the name changed between the two opens
    }
    reached.reset();
    if (std::error_code e = LocateOpenFile(target.File.get(), target.Old, path, target.Place)) {
        target.File.reset();
        return e;
    }
    return {};
}

}  // namespace save
