// Where the backup of a file written in place lives, and its name there.
//
// A backup belongs to the file by the file's identity, not by a name the
// file is reached through: a file with a second name, or reached through a
// link, has one backup all the same. Beside the file, in its own folder, the
// backup is ".bmpedit-backup-I<inode>-B<birth time>"; in a folder of the
// user's own it is "bmpedit-backup-D<device>-I<inode>-B<birth time>" (all in
// hexadecimal; the birth time is 0 where the filesystem keeps none). The
// birth time tells a file from a later one that was given the same inode.
// While a backup is being made it is named with ".part" after that.
//
// The places, in the order a save tries them and a read looks: beside the
// file; the user's cache folder ($XDG_CACHE_HOME/bmpedit, else
// ~/.cache/bmpedit); the user's temporary folder ($TMPDIR/bmpedit-UID, else
// /tmp/bmpedit-UID), for a user without a usable home. A folder of the
// user's own is taken only when it is a folder (not a link), owned by the
// user and writable by no one else; a save that comes to it makes it (mode
// 0700) when missing, a read never does.
#pragma once

#include "core/save/SaveTarget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace save {

struct BackupPlace {
    FolderEntry Entry;    // the folder (once open), and the file's own name (for files staged there)
    std::string Backup;   // the name of the file's backup there
    bool Beside = false;  // the file's own folder

    // Opens a folder of the user's own (made first when make is set and it
    // is missing); false when it is not there or not the user's alone.
    bool Open(bool make);

    std::string Parent;   // the folder a folder of the user's own is made in
};

// The places of the backup of the open file, found in beside (its own
// folder and name); beside is open, the others are opened by Open. Empty
// when the file's identity cannot be read.
std::vector<BackupPlace> BackupPlaces(int file, const FolderEntry& beside);

// The name of a backup that is not complete yet.
std::string PartName(const BackupPlace& place);

}  // namespace save
