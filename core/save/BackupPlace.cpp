/*
 * Reads a file's identity (device, inode, birth time) through statx and builds backup names from
 * it. It also lists the folders a backup may go in: the file's own folder, already open, then a
 * cache folder and a temporary folder of the user. BackupPlaces names every place at once, and
 * Open must succeed before a place other than the beside one has a usable Folder.
 */
#include "core/save/BackupPlace.h"

#include <charconv>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace save {

namespace {

struct FileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t BirthSeconds = 0;
    uint32_t BirthNanoseconds = 0;
};

bool IdentityOf(int fd, FileIdentity& id)
{
    struct statx st {};
    // AT_EMPTY_PATH with an empty path makes statx describe fd itself. The birth time is read only
    // when stx_mask reports it, so where the filesystem keeps none it stays 0.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME, &st) != 0)
        return false;
    // Major in the high 32 bits and minor in the low 32, so different device numbers give
    // different values.
    id.Device = (static_cast<uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    id.Inode = st.stx_ino;
    if (st.stx_mask & STATX_BTIME) {
        id.BirthSeconds = st.stx_btime.tv_sec;
        id.BirthNanoseconds = st.stx_btime.tv_nsec;
    }
    return true;
}

std::string Hex(uint64_t value)
{
    char text[16];
    // to_chars writes lowercase hexadecimal with no prefix or padding, for example 255 as ff.
    // Sixteen characters hold any 64-bit value.
    return std::string(text, std::to_chars(text, text + sizeof text, value, 16).ptr);
}

std::string BackupName(const FileIdentity& id, bool beside)
{
    std::string name = beside ? ".bmpedit-backup-" : "bmpedit-backup-D";
    if (!beside)
        name.append(Hex(id.Device)).append("-");
    name.append("I").append(Hex(id.Inode));
    name.append("-B").append(Hex(static_cast<uint64_t>(id.BirthSeconds))).append(".").append(Hex(id.BirthNanoseconds));
    return name;
}

std::string CacheBase()
{
    // Only an absolute path counts; an unset, empty or relative variable falls through to the next
    // choice.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return cache;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.cache";
    return {};
}

std::string TemporaryBase()
{
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/')
        return tmp;
    return "/tmp";
}

}  // namespace

bool BackupPlace::Open(bool make)
{
    if (Entry.Folder.valid())
        return true;
    if (make) {
        ::mkdir(Parent.c_str(), 0700);
        ::mkdir(Entry.FolderPath.c_str(), 0700);
    }
    FileDescriptor folder(::open(Entry.FolderPath.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // O_NOFOLLOW makes a link in the folder's place fail to open. The folder must also be owned by
    // the effective user and not writable by group or others.
    if (!folder.valid() || ::fstat(folder.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 022) != 0)
        return false;
    Entry.Folder = std::move(folder);
    return true;
}

std::vector<BackupPlace> BackupPlaces(int file, const FolderEntry& beside)
{
    FileIdentity id;
    if (!IdentityOf(file, id))
        return {};
    std::vector<BackupPlace> places(1);
    // The beside place gets its own duplicate of the folder descriptor, independent of the one
    // beside holds.
    places[0].Entry.Folder.reset(::fcntl(beside.Folder.get(), F_DUPFD_CLOEXEC, 0));
    places[0].Entry.FolderPath = beside.FolderPath;
    places[0].Beside = true;
    const auto own = [&](const std::string& parent, const std::string& folder) {
        BackupPlace place;
        place.Parent = parent;
        place.Entry.FolderPath = folder;
        places.push_back(std::move(place));
    };
    if (const std::string base = CacheBase(); !base.empty())
        own(base, base + "/bmpedit");
    const std::string base = TemporaryBase();
    own(base, base + "/bmpedit-" + std::to_string(::geteuid()));
    for (BackupPlace& place : places) {
        place.Entry.Name = beside.Name;
        place.Backup = BackupName(id, place.Beside);
    }
    return places;
}

std::string PartName(const BackupPlace& place) { return place.Backup + ".part"; }

}  // namespace save
