/*
 * Keeps each running editor's unsaved picture as a file in a private folder, with each identity
 * guarded by an flock on its lock file. Open makes the folder, checks its owner and mode, and
 * claims a fresh identity. Write stages a copy under the writing name and renames it over the
 * picture name; Remove deletes it. FindLeftCopies lists the names of other identities, takes each
 * free lock and checks its picture with ReadHeader, discarding pieces that hold no readable copy.
 * Each LeftCopy it returns points at the store's folder entry and is then loaded, adopted or
 * discarded.
 */
#include "core/RecoveryStore.h"

#include "core/save/FileIo.h"
#include "core/save/SaveTarget.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compared byte for byte with the first sixteen bytes of a copy; the array holds exactly sixteen
// chars, so no terminating zero is stored or checked.
constexpr char Magic[16] = {'b', 'm', 'p', 'e', 'd', 'i', 't', ' ', 'r', 'e', 'c', 'o', 'v', 'e', 'r', 'y'};
constexpr uint32_t FormatVersion = 1;
// Bit 0 of the flags word; ReadHeader keeps the whole word but only this bit is ever tested.
constexpr uint32_t UntitledFlag = 1;
// The magic, the version, the flags, the background and the name's length.
constexpr size_t PrefixSize = sizeof Magic + 4 * sizeof(uint32_t);
// Far above any path the system can open (PATH_MAX is 4096).
constexpr uint32_t MaxNameLength = 65536;
// Hex digits in an identity; NewId draws half as many random bytes, each giving two digits.
constexpr size_t IdLength = 16;

constexpr std::string_view LockSuffix = ".lock";
constexpr std::string_view PictureSuffix = ".picture";
constexpr std::string_view WritingSuffix = ".writing";

using save::Cause;

// Stores v least significant byte first, as the copy's format asks: 0x01020304 becomes 04 03 02
// 01.
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Inverse of PutU32, the same on any host byte order.
uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

std::string Name(const std::string& id, std::string_view suffix) { return id + std::string(suffix); }

// Sixteen random hex digits.
std::string NewId()
{
    uint8_t random[IdLength / 2] = {};
    // GRND_NONBLOCK makes the call fail rather than wait when the kernel pool is not ready; a
    // failed or short read falls back to bytes mixed from the clock and process id, and Open draws
    // again on a clashing name.
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        uint64_t mix = (static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 30) *
                           0x9E3779B97F4A7C15ull ^
                       static_cast<uint64_t>(::getpid());
        // Each step shifts, xors and multiplies the mix and keeps its top byte.
        for (uint8_t& r : random) {
            mix ^= mix >> 29;
            mix *= 0xBF58476D1CE4E5B9ull;
            r = static_cast<uint8_t>(mix >> 56);
        }
    }
    // Lowercase only, matching what IdOf accepts; each byte r gives digits[r >> 4] then digits[r &
    // 15], so 0x3c yields "3c".
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    for (uint8_t r : random) {
        id += digits[r >> 4];
        id += digits[r & 15];
    }
    return id;
}

// The identity a name of the folder belongs to, or empty for a name that is
// none of ours.
std::string IdOf(std::string_view name)
{
    // The length test comes first, so substr(IdLength) never passes the end:
    // "0123456789abcdef.lock" has 21 characters, 16 plus five. A name of that shape with an
    // uppercase or other non-hex digit yields empty, as do "." and "..".
    for (std::string_view suffix : {LockSuffix, PictureSuffix, WritingSuffix}) {
        if (name.size() != IdLength + suffix.size() || name.substr(IdLength) != suffix)
            continue;
        const std::string_view id = name.substr(0, IdLength);
        const bool hex = std::all_of(id.begin(), id.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        });
        return hex ? std::string(id) : std::string();
    }
    return {};
}

// Creates every missing folder of path (mode 0700, as the XDG base
// directories are made).
void MakeFolders(const std::string& path)
{
    // Starting the search at index 1 skips the root's slash; "/a/b/c" makes "/a", "/a/b", then
    // "/a/b/c". Failures, EEXIST included, are ignored: Open checks the result when it opens the
    // folder.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    ::mkdir(path.c_str(), 0700);
}

// What the front of a copy says, checked against the file's size.
struct CopyHeader {
    uint32_t Flags = 0;
    RgbColor Background = 0;
    std::string FileName;
    BmpLayout Layout;
    // Offset in the file where the pixel bytes begin.
    off_t PixelOffset = 0;
};

// BadFormat for anything but a whole, exact copy, CannotOpen for a non-regular file; header may be
// partly filled on failure, while written is set only on success, to the file's modification time.
BmpError ReadHeader(int fd, CopyHeader& header, timespec* written = nullptr)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return BmpError::CannotOpen;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint8_t prefix[PrefixSize];
    // With PrefixSize = 16 + 4·4 = 32, the version lies at 16, flags at 20, background at 24, the
    // name length at 28 and the name from 32.
    if (size < PrefixSize || !save::ReadFullyAt(fd, prefix, PrefixSize, 0) ||
        std::memcmp(prefix, Magic, sizeof Magic) != 0 || GetU32(prefix + 16) != FormatVersion)
        return BmpError::BadFormat;
    header.Flags = GetU32(prefix + 20);
    // The top byte is dropped, so a background read back is always within 0x00FFFFFF.
    header.Background = GetU32(prefix + 24) & 0xFFFFFF;
    const uint32_t nameLength = GetU32(prefix + 28);
    // Checked before the resize, so a corrupt length cannot ask for more than 64 KiB, and before
    // reading, so both reads below lie inside the file.
    if (nameLength > MaxNameLength || size < PrefixSize + nameLength + BmpHeadersSize)
        return BmpError::BadFormat;
    header.FileName.resize(nameLength);
    uint8_t bmpHead[BmpHeadersSize];
    if (!save::ReadFullyAt(fd, reinterpret_cast<uint8_t*>(header.FileName.data()), nameLength, PrefixSize) ||
        !save::ReadFullyAt(fd, bmpHead, BmpHeadersSize, static_cast<off_t>(PrefixSize + nameLength)))
        return BmpError::BadFormat;
    // With a 5-byte name and 54 header bytes, the BMP part starts at 37 and its pixels at 91;
    // bmpSize runs from 37 to the file's end.
    const uint64_t bmpSize = size - PrefixSize - nameLength;
    if (CheckBmpHeaders(bmpHead, bmpSize, header.Layout) != BmpError::None)
        return BmpError::BadFormat;
    // Exactly the headers as a document holds them, then its pixels.
    if (header.Layout.PixelOffset != BmpHeadersSize || header.Layout.TopDown ||
        bmpSize != BmpHeadersSize + static_cast<uint64_t>(header.Layout.ImageSize))
        return BmpError::BadFormat;
    header.PixelOffset = static_cast<off_t>(PrefixSize + nameLength + BmpHeadersSize);
    if (written)
        *written = st.st_mtim;
    return BmpError::None;
}

}  // namespace

// Only an absolute XDG_STATE_HOME is taken; a relative one falls back to HOME, and an unset or
// empty HOME gives an empty string, which Open refuses with ENOENT.
std::string RecoveryFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return {};
        base = std::string(home) + "/.local/state";
    }
    return base + "/bmpedit/recovery";
}

// The pixels go into a local Image first, so copy is untouched on every error path; O_NOFOLLOW
// refuses a link in place of the picture.
BmpError LeftCopy::Load(RecoveryCopy& copy) const
{
    FileDescriptor fd(
        ::openat(folder_->Folder.get(), Name(id_, PictureSuffix).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid())
        return BmpError::CannotOpen;
    CopyHeader header;
    if (BmpError e = ReadHeader(fd.get(), header); e != BmpError::None)
        return e;
    Image image;
    if (BmpError e = AllocateBmpImage(header.Layout, image); e != BmpError::None)
        return e;
    if (!save::ReadFullyAt(fd.get(), image.Bits.get(), static_cast<size_t>(image.ImageSize), header.PixelOffset))
        return BmpError::BadFormat;
    copy.Document.ReplaceImage(std::move(image));
    copy.Document.FileName = std::move(header.FileName);
    copy.Document.Untitled = (header.Flags & UntitledFlag) != 0;
    copy.Background = header.Background;
    return BmpError::None;
}

void LeftCopy::Discard() noexcept
{
    // An invalid lock marks a copy already discarded or adopted, so a second call does nothing.
    if (!lock_.valid())
        return;
    ::unlinkat(folder_->Folder.get(), Name(id_, PictureSuffix).c_str(), 0);
    ::unlinkat(folder_->Folder.get(), Name(id_, WritingSuffix).c_str(), 0);
    // The lock goes last, while still held: whoever opens it meanwhile finds
    // it gone from the folder once they hold it, and leaves it alone.
    ::unlinkat(folder_->Folder.get(), Name(id_, LockSuffix).c_str(), 0);
    // Syncing before the lock is let go makes the removals durable by the time another editor can
    // take it.
    save::SyncFolder(*folder_);
    lock_.reset();
}

std::unique_ptr<RecoveryStore> RecoveryStore::Open(const std::string& folder, std::error_code& error)
{
    error.clear();
    // A relative path would depend on the working directory; it gets ENOENT, as RecoveryFolder's
    // empty result does.
    if (folder.empty() || folder[0] != '/') {
        error = Cause(ENOENT);
        return nullptr;
    }
    MakeFolders(folder);
    std::unique_ptr<RecoveryStore> store(new RecoveryStore);
    store->folder_.FolderPath = folder;
    // O_NOFOLLOW makes a symbolic link in place of the folder fail the open.
    store->folder_.Folder.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!store->folder_.Folder.valid() || ::fstat(store->folder_.Folder.get(), &st) != 0) {
        error = Cause();
        return nullptr;
    }
    // Another user's folder, or one that others may put files into, could
    // hold copies this user never made.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = Cause(EPERM);
        return nullptr;
    }
    // Group and other write bits were refused above, so this clears only read or search bits: 0755
    // becomes 0700.
    if ((st.st_mode & 077) != 0 && ::fchmod(store->folder_.Folder.get(), 0700) != 0) {
        error = Cause();
        return nullptr;
    }
    // A new identity whose lock is held and still named: another editor
    // looking for left copies may take and remove a lock in the moment
    // between its creation and the flock.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string id = NewId();
        const std::string lockName = Name(id, LockSuffix);
        FileDescriptor lock(::openat(store->folder_.Folder.get(), lockName.c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!lock.valid()) {
            // A clash with an existing identity draws a new one; any other open error ends Open.
            if (errno == EEXIST)
                continue;
            error = Cause();
            return nullptr;
        }
        // Either failure means another editor took or removed this lock file between its creation
        // and the flock; a new identity is tried, and after 16 attempts Open gives EEXIST.
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 ||
            !save::StillNamed(store->folder_.Folder.get(), lockName, lock.get()))
            continue;
        store->id_ = id;
        store->lock_ = std::move(lock);
        return store;
    }
    error = Cause(EEXIST);
    return nullptr;
}

// Remove runs while lock_ is still held; the lock name is unlinked next, and the descriptor closes
// only when the members are destroyed, so the lock is held until its name is gone.
RecoveryStore::~RecoveryStore()
{
    Remove();
    ::unlinkat(folder_.Folder.get(), Name(id_, LockSuffix).c_str(), 0);
}

std::error_code RecoveryStore::Write(const RecoveryCopy& copy)
{
    const ImageDocument& doc = copy.Document;
    // The name must fit ReadHeader's limit, or the copy could never be read back.
    if (!doc.Bits || doc.FileName.size() > MaxNameLength)
        return Cause(EINVAL);
    // Everything before the pixels in one buffer: prefix, name, then the BMP headers as the
    // document holds them.
    std::vector<uint8_t> front(PrefixSize + doc.FileName.size() + BmpHeadersSize);
    std::memcpy(front.data(), Magic, sizeof Magic);
    PutU32(front.data() + 16, FormatVersion);
    PutU32(front.data() + 20, doc.Untitled ? UntitledFlag : 0);
    PutU32(front.data() + 24, copy.Background & 0xFFFFFF);
    PutU32(front.data() + 28, static_cast<uint32_t>(doc.FileName.size()));
    std::memcpy(front.data() + PrefixSize, doc.FileName.data(), doc.FileName.size());
    SerializeBmpHeaders(doc.FileHeader, doc.InfoHeader, front.data() + PrefixSize + doc.FileName.size());

    const std::string writing = Name(id_, WritingSuffix);
    FileDescriptor fd(
        ::openat(folder_.Folder.get(), writing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid())
        return Cause();
    const std::span<const uint8_t> parts[] = {front, {doc.Bits.get(), static_cast<size_t>(doc.ImageSize)}};
    // Data synced and the close checked before the rename, so ID.picture never names a file whose
    // bytes may not be on disk.
    const bool written = save::WriteParts(fd.get(), parts) && save::Sync(fd.get()) && fd.close();
    if (!written || ::renameat(folder_.Folder.get(), writing.c_str(), folder_.Folder.get(),
                               Name(id_, PictureSuffix).c_str()) != 0) {
        // Taken before the unlink, which may change errno.
        const std::error_code cause = Cause();
        ::unlinkat(folder_.Folder.get(), writing.c_str(), 0);
        return cause;
    }
    // Without the folder sync the rename itself might not survive a crash.
    return save::SyncFolder(folder_);
}

std::error_code RecoveryStore::Remove()
{
    ::unlinkat(folder_.Folder.get(), Name(id_, WritingSuffix).c_str(), 0);
    if (::unlinkat(folder_.Folder.get(), Name(id_, PictureSuffix).c_str(), 0) != 0)
        return errno == ENOENT ? std::error_code() : Cause();
    return save::SyncFolder(folder_);
}

std::vector<LeftCopy> RecoveryStore::FindLeftCopies()
{
    std::vector<std::string> ids;
    // fdopendir takes over the descriptor it is given, so a fresh one for "." keeps folder_.Folder
    // open after closedir.
    if (DIR* listing = ::fdopendir(::openat(folder_.Folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
        while (const dirent* entry = ::readdir(listing)) {
            std::string id = IdOf(entry->d_name);
            // This editor's own names are skipped; any other identity can appear up to three
            // times, once per suffix, hence the sort and unique below.
            if (!id.empty() && id != id_)
                ids.push_back(std::move(id));
        }
        ::closedir(listing);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    std::vector<LeftCopy> found;
    for (const std::string& id : ids) {
        // A copy with no lock (its editor was ended while it removed the
        // lock) gets one here, so that it is claimed as any other.
        const std::string lockName = Name(id, LockSuffix);
        // Without O_EXCL this opens an existing lock or creates a missing one.
        FileDescriptor lock(
            ::openat(folder_.Folder.get(), lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 ||
            !save::StillNamed(folder_.Folder.get(), lockName, lock.get()))
            continue;   // a running editor's, or one another editor is looking at
        LeftCopy left;
        left.folder_ = &folder_;
        left.id_ = id;
        left.lock_ = std::move(lock);
        FileDescriptor picture(
            ::openat(folder_.Folder.get(), Name(id, PictureSuffix).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        CopyHeader header;
        // A missing, unreadable or incomplete picture makes the claim discard everything of that
        // identity, including a lone lock.
        if (!picture.valid() || ReadHeader(picture.get(), header, &left.written_) != BmpError::None) {
            left.Discard();
            continue;
        }
        left.fileName_ = std::move(header.FileName);
        left.untitled_ = (header.Flags & UntitledFlag) != 0;
        found.push_back(std::move(left));
    }
    // Newest written first; equal times fall back to the identity, so the order is fixed.
    std::sort(found.begin(), found.end(), [](const LeftCopy& a, const LeftCopy& b) {
        if (a.written_.tv_sec != b.written_.tv_sec)
            return a.written_.tv_sec > b.written_.tv_sec;
        if (a.written_.tv_nsec != b.written_.tv_nsec)
            return a.written_.tv_nsec > b.written_.tv_nsec;
        return a.id_ < b.id_;
    });
    return found;
}

std::error_code RecoveryStore::Adopt(LeftCopy&& left)
{
    // A claim from another store's folder, or one already discarded or adopted, is refused.
    if (!left.lock_.valid() || left.folder_ != &folder_)
        return Cause(EINVAL);
    // This replaces this editor's own picture, if any; the left lock is still held, so no other
    // editor takes the picture meanwhile.
    if (::renameat(folder_.Folder.get(), Name(left.id_, PictureSuffix).c_str(), folder_.Folder.get(),
                   Name(id_, PictureSuffix).c_str()) != 0)
        return Cause();
    // The picture name is gone already, so Discard removes only the writing and lock names, then
    // lets the lock go.
    left.Discard();
    return {};
}
