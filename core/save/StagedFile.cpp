/*
 * Makes a new file in a held-open folder and puts it under the folder entry's name. Create makes
 * an unnamed O_TMPFILE where the filesystem allows one, else a file under a random hidden name.
 * Install then either links the unnamed file in directly, or gives it a hidden name and renames it
 * over the target. Discard removes any hidden name. folder_ points at the caller's FolderEntry, so
 * that entry must outlive every call after Create.
 */
#include "core/save/StagedFile.h"

#include "core/save/FileIo.h"

#include <climits>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace save {

std::string HiddenName(const std::string& name, const char* suffix)
{
    // The letters hold 62 characters; the modulo uses sizeof minus one to leave out the
    // terminating NUL.
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t random[6] = {};
    // If getrandom returns fewer than 6 bytes, the bytes are mixed from the monotonic clock's
    // nanoseconds and the process ID.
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
    // The count is the leading dot, the suffix and the 6 random letters. A name that would pass
    // NAME_MAX is replaced by a fixed stem, so "a.bmp" with suffix "." becomes ".a.bmp." followed
    // by 6 letters.
    const size_t extra = 1 + std::char_traits<char>::length(suffix) + sizeof random;
    std::string result = ".";
    result.append(name.size() + extra <= NAME_MAX ? name : "bmpedit").append(suffix);
    for (uint8_t r : random)
        result += letters[r % (sizeof letters - 1)];
    return result;
}

std::error_code StagedFile::Create(const FolderEntry& entry, mode_t mode, const char* suffix)
{
    folder_ = &entry;
    fd_.reset(::openat(entry.Folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (fd_.valid())
        return {};
    // Only a name clash is retried with a fresh name; any other error ends the attempt at once.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string name = HiddenName(entry.Name, suffix);
        fd_.reset(::openat(entry.Folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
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

std::error_code StagedFile::Name(const char* suffix)
{
    for (int attempt = 0; attempt < 64 && tempName_.empty(); ++attempt) {
        std::string name = HiddenName(folder_->Name, suffix);
        // Links the unnamed file under a hidden name, so that a later rename can move it over the
        // target.
        if (Link(name))
            tempName_ = std::move(name);
        else if (errno != EEXIST)
            return Cause();
    }
    return tempName_.empty() ? Cause(EEXIST) : std::error_code();
}

std::error_code StagedFile::Install(bool replacing)
{
    if (!named_) {
        if (!replacing) {
            // The link fails if the name exists, so a name that appeared meanwhile is not
            // replaced.
            if (!Link(folder_->Name))
                return Cause();
            fd_.reset();
            return {};
        }
        if (std::error_code e = Name("."))
            return e;
    }
    // An unnamed file is closed only after the rename: between its hidden
    // name and the target lies no system call but the rename.
    if (named_ && !fd_.close())
        return Cause();
    if (!replacing) {
        // A new name that another program took meanwhile is not replaced; a
        // filesystem that cannot tell gets a plain rename.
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

void StagedFile::Discard()
{
    if (!tempName_.empty())
        ::unlinkat(folder_->Folder.get(), tempName_.c_str(), 0);
    tempName_.clear();
    fd_.reset();
}

// Through /proc first: linking by descriptor alone needs a privilege an
// ordinary user lacks.
bool StagedFile::Link(const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    if (::linkat(AT_FDCWD, self.c_str(), folder_->Folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // A taken name is reported as a failure without the second way, so that callers retry with a
    // new name.
    if (errno == EEXIST)
        return false;
    return ::linkat(fd_.get(), "", folder_->Folder.get(), name.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace save
