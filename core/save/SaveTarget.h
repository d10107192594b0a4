// The file a save writes, reached the way any program reaches it: the kernel
// walks the path and follows a symbolic link only where it allows it
// (fs.protected_symlinks refuses another user's link in a sticky folder).
// The file written is the one that open reached, found again in its own
// folder by its device and inode; the link stays a link. A dangling link, a
// folder, a device, a FIFO or a socket is refused with nothing created, and
// so is a file with no write permission bit at all, for root too.
#pragma once

#include "core/FileDescriptor.h"

#include <string>
#include <system_error>

#include <sys/stat.h>

namespace save {

// A name in a folder held open (O_PATH). Every step of a save names files
// relative to the folder, so no path is walked twice.
struct FolderEntry {
    FileDescriptor Folder;
    std::string FolderPath;
    std::string Name;
};

// Opens the folder of path and takes the last part of path as the name.
std::error_code OpenFolder(const std::string& path, FolderEntry& entry);

// Makes the names in the folder durable. A folder that cannot be opened for
// reading, or a filesystem that syncs no folders, is passed over.
std::error_code SyncFolder(const FolderEntry& entry);

bool SameFile(const struct stat& a, const struct stat& b);

// The open file fd is (still) the one named name in folder: a lock taken on
// a file that was removed or replaced meanwhile guards nothing.
bool StillNamed(int folder, const std::string& name, int fd);

// Finds the folder and name of the open file fd (as st describes it),
// opened through path: the kernel's own name for it, else the path resolved
// here, either taken only when that name in that folder is the very file.
std::error_code LocateOpenFile(int fd, const struct stat& st, const std::string& path, FolderEntry& entry);

// What a save's path reached: a name to be made, or an existing regular file
// open for writing (and for reading where the saver may).
struct SaveTarget {
    FolderEntry Place;     // the file's own folder and name, links followed
    FileDescriptor File;   // the existing file; invalid for a new one
    struct stat Old {};    // the existing file as it was opened
    bool Readable = false;

    bool Exists() const { return File.valid(); }
};

// Reaches path as above. An existing file is opened for writing without
// truncation, which is the kernel's own check of the right to change it.
std::error_code ReachTarget(const std::string& path, SaveTarget& target);

}  // namespace save
