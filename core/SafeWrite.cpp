#include "core/SafeWrite.h"

#include "core/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using Parts = std::span<const std::span<const uint8_t>>;

std::error_code Cause(int error = errno) { return {error, std::system_category()}; }

// The file a save writes, found in its folder: the folder open (O_PATH) and
// the name in it. Every later step names files relative to the folder, so
// no path is walked twice.
struct Target {
    FileDescriptor Folder;
    std::string FolderPath;
    std::string Name;
};

std::error_code OpenFolder(const std::string& path, Target& target)
{
    const size_t slash = path.rfind('/');
    target.FolderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    target.Name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (target.Name.empty() || target.Name == "." || target.Name == "..")
        return Cause(EISDIR);
    target.Folder.reset(::open(target.FolderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return target.Folder.valid() ? std::error_code() : Cause();
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Where the open file lives: the kernel's own name for it, else the path
// resolved here. Either is taken only when that name in that folder is the
// very file that was opened.
std::error_code LocateOpenFile(int fd, const struct stat& st, const std::string& path, Target& target)
{
    std::vector<std::string> candidates;
    char buffer[PATH_MAX + 1];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(self.c_str(), buffer, sizeof buffer);
    if (size > 0 && static_cast<size_t>(size) < sizeof buffer && buffer[0] == '/')
        candidates.emplace_back(buffer, static_cast<size_t>(size));
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        candidates.emplace_back(real);
        std::free(real);
    }
    for (const std::string& candidate : candidates) {
        if (OpenFolder(candidate, target))
            continue;
        struct stat there {};
        if (::fstatat(target.Folder.get(), target.Name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(there, st))
            return {};
    }
    // Moved or removed since it was opened.
    return Cause(ENOENT);
}

// True when every byte went; written tells whether any did.
bool WriteFullyAt(int fd, const uint8_t* data, size_t size, off_t offset, bool* written = nullptr)
{
    while (size > 0) {
        const ssize_t put = ::pwrite(fd, data, size, offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0)
            errno = ENOSPC;
        if (put <= 0)
            return false;
        if (written)
            *written = true;
        data += put;
        size -= static_cast<size_t>(put);
        offset += put;
    }
    return true;
}

bool ReadFullyAt(int fd, uint8_t* data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            errno = EIO;   // cut short by someone else meanwhile
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

// Writes the parts one after another from the start of the file; true when
// every byte went. written tells whether any byte did.
bool WriteParts(int fd, Parts parts, bool* written = nullptr)
{
    off_t offset = 0;
    for (std::span<const uint8_t> part : parts) {
        if (!WriteFullyAt(fd, part.data(), part.size(), offset, written))
            return false;
        offset += static_cast<off_t>(part.size());
    }
    return true;
}

bool Sync(int fd)
{
    int result;
    while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

// Makes the names in a folder durable. A folder that cannot be opened for
// reading, or a filesystem that syncs no folders, is passed over.
std::error_code SyncFolder(const Target& target)
{
    FileDescriptor folder(::openat(target.Folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || Sync(folder.get()) || errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)
        return {};
    return Cause();
}

std::error_code CheckSizeLimit(uint64_t size)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return Cause(EFBIG);
    return {};
}

// A name for the folder: "." + stem + suffix + six random letters, where the
// stem is the target's name or, for a name too long to take the rest, a
// short one.
std::string HiddenName(const std::string& name, const char* suffix, bool hidden = true)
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
    const std::string dot = hidden ? "." : "";
    const size_t extra = dot.size() + std::char_traits<char>::length(suffix) + sizeof random;
    std::string result = dot + (name.size() + extra <= NAME_MAX ? name : "bmpedit") + suffix;
    for (uint8_t r : random)
        result += letters[r % (sizeof letters - 1)];
    return result;
}

// A new file in a folder: unnamed where the filesystem makes such files,
// else under a hidden name that is removed again unless the file was
// installed.
class NewFile {
public:
    ~NewFile() { Discard(); }

    std::error_code Create(const Target& target, mode_t mode, const char* suffix, bool hidden = true)
    {
        folder_ = &target;
        fd_.reset(::openat(target.Folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (fd_.valid())
            return {};
        for (int attempt = 0; attempt < 64; ++attempt) {
            std::string name = HiddenName(target.Name, suffix, hidden);
            fd_.reset(::openat(target.Folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               mode));
            if (fd_.valid()) {
                named_ = true;
                tempName_ = std::move(name);
                return {};
            }
            if (errno != EEXIST)
                return Cause();
        }
        return Cause(EEXIST);
    }

    int get() const { return fd_.get(); }

    // The file's name in the folder ("" while it is unnamed).
    const std::string& Name() const { return tempName_; }

    // Gives the unnamed file a hidden name (a named one has it already).
    std::error_code Name(const char* suffix, bool hidden = true)
    {
        for (int attempt = 0; attempt < 64 && tempName_.empty(); ++attempt) {
            std::string name = HiddenName(folder_->Name, suffix, hidden);
            if (Link(name))
                tempName_ = std::move(name);
            else if (errno != EEXIST)
                return Cause();
        }
        return tempName_.empty() ? Cause(EEXIST) : std::error_code();
    }

    // Gives the synced file the target's name: a new target is linked in
    // directly (failing if the name appeared meanwhile), an existing one is
    // replaced by a rename.
    std::error_code Install(bool replacing)
    {
        if (!named_) {
            if (!replacing) {
                if (!Link(folder_->Name))
                    return Cause();
                fd_.reset();
                return {};
            }
            if (std::error_code e = Name(".")) 
                return e;
        }
        // An unnamed file is closed only after the rename: between its
        // hidden name and the target lies no system call but the rename.
        if (named_ && !fd_.close())
            return Cause();
        if (!replacing) {
            // A new name that another program took meanwhile is not
            // replaced; a filesystem that cannot tell gets a plain rename.
            if (::renameat2(folder_->Folder.get(), tempName_.c_str(), folder_->Folder.get(), folder_->Name.c_str(),
                            RENAME_NOREPLACE) == 0) {
                tempName_.clear();
                fd_.reset();
                return {};
            }
            if (errno != EINVAL && errno != ENOSYS)
                return Cause();
        }
        if (::renameat(folder_->Folder.get(), tempName_.c_str(), folder_->Folder.get(), folder_->Name.c_str()) != 0)
            return Cause();
        tempName_.clear();
        fd_.reset();
        return {};
    }

    // Forgets the file: keeps it under its hidden name from now on.
    void Keep() { tempName_.clear(); }

    void Discard()
    {
        if (!tempName_.empty())
            ::unlinkat(folder_->Folder.get(), tempName_.c_str(), 0);
        tempName_.clear();
        fd_.reset();
    }

private:
    // Names the unnamed file. Through /proc first: linking by descriptor
    // alone needs a privilege an ordinary user lacks.
    bool Link(const std::string& name)
    {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        if (::linkat(AT_FDCWD, self.c_str(), folder_->Folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        return ::linkat(fd_.get(), "", folder_->Folder.get(), name.c_str(), AT_EMPTY_PATH) == 0;
    }

    const Target* folder_ = nullptr;
    FileDescriptor fd_;
    bool named_ = false;    // made under tempName_, not unnamed
    std::string tempName_;
};

// A filesystem that has no extended attributes at all.
bool NoAttributes(int error) { return error == ENOTSUP || error == ENOSYS; }

std::vector<std::string> AttributeNames(int fd, bool& ok)
{
    ok = true;
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            ok = NoAttributes(errno);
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

enum class Outcome { Done, Failed, WriteInPlace };

// Gives to the extended attributes of from, and only those (a default ACL
// of the folder inherited by the new file goes again). An attribute that
// cannot be read or set (another namespace's, a label this process may not
// give) asks for the in-place way, which keeps them all.
Outcome CopyAttributes(int from, int to, std::error_code& cause)
{
    bool ok = true;
    const std::vector<std::string> names = AttributeNames(from, ok);
    if (!ok) {
        cause = Cause();
        return Outcome::Failed;
    }
    std::vector<char> value;
    for (const std::string& name : names)
        if (!AttributeValue(from, name, value) || ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return Outcome::WriteInPlace;
    for (const std::string& name : AttributeNames(to, ok))
        if (std::find(names.begin(), names.end(), name) == names.end() && ::fremovexattr(to, name.c_str()) != 0 &&
            errno != ENODATA)
            return Outcome::WriteInPlace;
    return Outcome::Done;
}

// The replace way. Asks for the in-place way when the new file cannot be
// made, cannot be given all that the old file has, or cannot be renamed
// over the target.
Outcome Replace(const Target& target, int oldFd, const struct stat* old, Parts parts, uint64_t size,
                std::error_code& cause)
{
    cause = CheckSizeLimit(size);
    if (cause)
        return Outcome::Failed;
    NewFile file;
    // A new target gets 0666 less the umask (or the folder's default ACL)
    // from the kernel; a replacement gets the old file's mode below.
    if ((cause = file.Create(target, old ? 0600 : 0666, ".")))
        return old ? Outcome::WriteInPlace : Outcome::Failed;
    if (old) {
        struct stat made {};
        if (::fstat(file.get(), &made) != 0) {
            cause = Cause();
            return Outcome::Failed;
        }
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
            ::fchown(file.get(), old->st_uid, old->st_gid) != 0)
            return Outcome::WriteInPlace;
    }
    if (!WriteParts(file.get(), parts)) {
        cause = Cause();
        return Outcome::Failed;
    }
    // After the bytes, as a write may clear set-id bits and capabilities. A
    // filesystem without modes (vfat) keeps none to give.
    if (old) {
        if (const Outcome o = CopyAttributes(oldFd, file.get(), cause); o != Outcome::Done)
            return o;
        if (::fchmod(file.get(), old->st_mode & 07777) != 0 && errno != ENOSYS && errno != EOPNOTSUPP &&
            errno != ENOTSUP) {
            cause = Cause();
            return Outcome::Failed;
        }
    }
    if (!Sync(file.get())) {
        cause = Cause();
        return Outcome::Failed;
    }
    if ((cause = file.Install(old != nullptr))) {
        // A file mounted over the target (a container's single file) cannot
        // be renamed over; it can be written.
        return old && cause.value() == EBUSY ? Outcome::WriteInPlace : Outcome::Failed;
    }
    // The rename is durable only once the folder is synced.
    cause = SyncFolder(target);
    return cause ? Outcome::Failed : Outcome::Done;
}

// Filesystems that write every block of an overwrite anew (copy on write):
// a reservation of blocks the file already holds reserves nothing there.
bool CopiesOnWrite(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9123683EUL:   // btrfs
    case 0xCA451A4EUL:   // bcachefs
    case 0x2FC12FC1UL:   // zfs
        return true;
    default:
        return false;
    }
}

// Free blocks of the file's filesystem this process may use, and their size.
bool FreeSpace(int fd, uint64_t& bytes)
{
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) != 0 || fs.f_frsize == 0)
        return false;
    // Not the blocks kept back for root: some filesystems (ext4) keep part
    // of them back from root as well.
    bytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    return true;
}

// Makes sure that the file can take size bytes before any is written.
std::error_code Reserve(int fd, const struct stat& old, uint64_t size)
{
    if (std::error_code e = CheckSizeLimit(size))
        return e;
    if (size == 0)
        return {};
    // Blocks past the end, the size unchanged: the old bytes stay as they
    // are if anything fails before the write.
    int result;
    while ((result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size))) != 0 && errno == EINTR) {
    }
    int error = result == 0 ? 0 : errno;
    const bool copies = CopiesOnWrite(fd);
    const uint64_t held = static_cast<uint64_t>(old.st_blocks) * 512;
    // Some filesystems (xfs) refuse a reservation of the whole length when
    // they are full, counting the blocks the file holds already: the file's
    // own blocks are enough for what they hold, and only the growth past
    // them needs reserving.
    if ((error == ENOSPC || error == EDQUOT) && !copies) {
        if (size <= held)
            return {};
        while ((result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(held),
                                     static_cast<off_t>(size - held))) != 0 &&
               errno == EINTR) {
        }
        return result == 0 ? std::error_code() : Cause();
    }
    if (result != 0 && error != EOPNOTSUPP && error != ENOSYS)
        return Cause(error);
    if (result == 0 && !copies)
        return {};
    // Check the free space instead: a copy-on-write filesystem needs new
    // blocks for every byte; others for the growth only.
    uint64_t freeBytes = 0;
    if (!FreeSpace(fd, freeBytes))
        return Cause();
    uint64_t needed = 0;
    if (copies)
        needed = result == 0 ? std::min<uint64_t>(size, held) : size;
    else
        needed = size > held ? size - held : 0;
    return needed <= freeBytes ? std::error_code() : Cause(ENOSPC);
}

// The user's cache folder for copies of files written in place, made when
// missing.
std::string CacheFolder()
{
    std::string base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.cache";
    else
        return {};
    ::mkdir(base.c_str(), 0700);
    const std::string folder = base + "/bmpedit";
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

// A synced copy of the old file, named once complete: beside the file
// (".NAME.old.XXXXXX"), else in the user's cache folder. On a copy-on-write
// filesystem the copy beside shares the file's blocks (a reflink), which
// takes no room, and the old bytes can be put back the same way when a write
// runs out of room (there a write of the old bytes would need new room as
// well).
class OldCopy {
public:
    ~OldCopy()
    {
        if (!keep_)
            file_.Discard();
    }

    std::error_code Make(const Target& target, int from, uint64_t size, bool share)
    {
        std::error_code e = MakeIn(target, from, size, true, share);
        if (!e)
            return {};
        const std::string cache = CacheFolder();
        if (cache.empty() || OpenFolder(cache + "/" + target.Name, cacheTarget_))
            return e;
        return MakeIn(cacheTarget_, from, size, false, false);
    }

    // Gives the file the copy's blocks again, cut to the old length; false
    // where the copy shares no blocks with it.
    bool Restore(int fd, uint64_t size)
    {
        return shared_ && ::ioctl(fd, FICLONE, file_.get()) == 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
               Sync(fd);
    }

    // Leaves the copy in place: the file may hold neither its old nor its
    // new bytes.
    void Keep()
    {
        keep_ = true;
        file_.Keep();
    }

    // The copy shares the file's blocks.
    bool Shared() const { return shared_; }

private:
    std::error_code MakeIn(const Target& target, int from, uint64_t size, bool hidden, bool share)
    {
        file_.Discard();
        if (std::error_code e = file_.Create(target, 0600, ".old.", hidden))
            return e;
        shared_ = share && ::ioctl(file_.get(), FICLONE, from) == 0;
        std::vector<uint8_t> buffer(shared_ ? 0 : std::min<uint64_t>(size, 1 << 20));
        for (uint64_t offset = 0; offset < size && !shared_;) {
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - offset));
            if (!ReadFullyAt(from, buffer.data(), chunk, static_cast<off_t>(offset)) ||
                !WriteFullyAt(file_.get(), buffer.data(), chunk, static_cast<off_t>(offset))) {
                const std::error_code e = Cause();
                file_.Discard();
                return e;
            }
            offset += chunk;
        }
        std::error_code e;
        if (!Sync(file_.get()))
            e = Cause();
        else if (!(e = file_.Name(".old.", hidden)))
            e = SyncFolder(target);
        if (e)
            file_.Discard();
        return e;
    }

    Target cacheTarget_;
    NewFile file_;
    bool shared_ = false;
    bool keep_ = false;
};

// In place on a copy-on-write filesystem: the new bytes go to a new file
// beside it first, where running out of room (the disk, a quota) touches
// nothing; then the file is given that file's blocks (a reflink) and cut to
// the new length. Only block maps change in the file; if that fails, a copy
// that shares the old blocks puts them back, else the copy is kept. False in
// shared when no new file can be made beside it.
std::error_code WriteSharingBlocks(const Target& target, int fd, OldCopy& copy, uint64_t oldSize, Parts parts,
                                   uint64_t size, bool& shared)
{
    shared = false;
    // A reflink may not end inside the last block of a longer file, so a
    // longer file is cut first: only where the copy shares its blocks, which
    // shows that reflinks work here and can put them back.
    const bool cut = oldSize > size;
    if (cut && !copy.Shared())
        return {};
    NewFile staged;
    if (staged.Create(target, 0600, ".new."))
        return {};
    shared = true;
    if (!WriteParts(staged.get(), parts) || !Sync(staged.get()))
        return Cause();
    if (cut && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        const std::error_code e = Cause();
        if (!copy.Restore(fd, oldSize))
            copy.Keep();
        return e;
    }
    if (::ioctl(fd, FICLONE, staged.get()) != 0) {
        const int error = errno;
        // No reflinks here: nothing has changed, the ordinary way is left.
        if (!cut && (error == EOPNOTSUPP || error == ENOTTY || error == EXDEV || error == EINVAL)) {
            shared = false;
            return {};
        }
        if (!copy.Restore(fd, oldSize))
            copy.Keep();
        return Cause(error);
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0 && Sync(fd))
        return {};
    const std::error_code e = Cause();
    if (!copy.Restore(fd, oldSize))
        copy.Keep();
    return e;
}

std::error_code WriteInPlace(const Target& target, int fd, bool readable, const struct stat& old, Parts parts,
                             uint64_t size)
{
    // The old bytes are read before anything: without them nothing could
    // be put back.
    if (!readable)
        return Cause(EACCES);
    if (std::error_code e = CheckSizeLimit(size))
        return e;
    const uint64_t oldSize = static_cast<uint64_t>(old.st_size);
    const bool copies = CopiesOnWrite(fd);
    OldCopy copy;
    if (std::error_code e = copy.Make(target, fd, oldSize, copies))
        return e;
    bool shared = false;
    if (copies) {
        if (std::error_code e = WriteSharingBlocks(target, fd, copy, oldSize, parts, size, shared); shared || e)
            return e;
    }
    if (std::error_code e = Reserve(fd, old, size))
        return e;
    std::vector<uint8_t> oldBytes(static_cast<size_t>(std::min(oldSize, size)));
    if (!ReadFullyAt(fd, oldBytes.data(), oldBytes.size(), 0))
        return Cause();

    bool written = false;
    if (!WriteParts(fd, parts, &written)) {
        const std::error_code e = Cause();
        // Put the old bytes back; the copy stays when even that fails.
        if (written && !copy.Restore(fd, oldSize) &&
            (!WriteFullyAt(fd, oldBytes.data(), oldBytes.size(), 0) ||
             ::ftruncate(fd, static_cast<off_t>(oldSize)) != 0 || !Sync(fd)))
            copy.Keep();
        return e;
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0 || !Sync(fd)) {
        copy.Keep();
        return Cause();
    }
    return {};
}

}  // namespace

std::error_code WriteFileSafely(const std::string& path, Parts parts)
{
    if (path.empty())
        return Cause(ENOENT);
    uint64_t size = 0;
    for (std::span<const uint8_t> part : parts)
        size += part.size();

    // The kernel walks the path and follows a link only where it allows it.
    // Only a regular file is ever opened for writing (a device or FIFO
    // would act on the open).
    Target target;
    FileDescriptor reached(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!reached.valid()) {
        if (errno != ENOENT)
            return Cause();
        // A dangling link is refused; only a missing name is made.
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 || errno != ENOENT)
            return Cause(ENOENT);
        if (std::error_code e = OpenFolder(path, target))
            return e;
        std::error_code cause;
        Replace(target, -1, nullptr, parts, size, cause);
        return cause;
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

    // Opened for writing (without truncation) whichever way is taken: the
    // kernel's own check of the right to change it. Then the file reached is
    // the one written.
    bool readable = true;
    FileDescriptor file(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid() && errno == EACCES) {
        readable = false;
        file.reset(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
    struct stat opened {};
    if (!file.valid() || ::fstat(file.get(), &opened) != 0)
        return Cause();
    if (!SameFile(opened, st) || !S_ISREG(opened.st_mode))
        return Cause(EAGAIN);   // the name changed between the two opens
    reached.reset();
    if (std::error_code e = LocateOpenFile(file.get(), opened, path, target))
        return e;

    if (opened.st_nlink == 1) {
        std::error_code cause;
        if (Replace(target, file.get(), &opened, parts, size, cause) != Outcome::WriteInPlace)
            return cause;
    }
    return WriteInPlace(target, file.get(), readable, opened, parts, size);
}
