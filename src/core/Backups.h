// Backups of earlier versions of a notebook: every save keeps the version it replaces in a
// private folder per notebook under the user's state folder, named with the time it was kept,
// the oldest going when there are more than the user keeps. No state: the folder is the truth.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// $XDG_STATE_HOME/Lumko (when that is an absolute path), else ~/.local/state/Lumko.
std::string LumkoStateFolder();
// LumkoStateFolder()/backups.
std::string BackupRootFolder();
// The folder of one notebook's backups, in root: the file's name, "-" and a hash of its
// absolute path, so that two notes.nib in different folders keep apart.
std::string BackupFolderFor(const std::string& notebookPath,
                            const std::string& root = BackupRootFolder());
// Makes folder and the folders above it as needed; the program's own ones (the state folder,
// backups, the notebook's) are made 0700 and checked to be the user's and private.
// ELumkoError with the reason when they cannot be used.
void PrepareBackupFolder(const std::string& folder);

// A backup's name: the UTC time it was kept, to the microsecond, so that names sort as times:
// "2026-12-25_20-38-12.123456Z.nib".
std::string BackupName(int64_t unixNs);
bool IsBackupName(const std::string& name);
// The time a backup's name tells, in nanoseconds since the epoch; 0 for another name.
int64_t BackupTime(std::string_view name);
// The backups in folder, oldest first (full paths); none for a missing folder.
std::vector<std::string> ListBackups(const std::string& folder);
// Removes the oldest backups until at most keep are left; what cannot be removed stays.
void RotateBackups(const std::string& folder, int keep);

// Keeps the file oldFile, about to be replaced, as a new backup in folder (which must exist):
// by a hard link when its data stays as it is (the save puts a new file in its place), by a
// copy when it is about to be overwritten in place or lies on another file system. The
// backup keeps the file's mode. Returns the backup's path and whether it is a link. A failed
// copy leaves nothing behind; ELumkoError with the reason.
struct TKeptBackup {
    std::string Path;
    bool Linked = false;
};
TKeptBackup KeepBackup(const std::string& folder, const std::string& oldFile, bool mustCopy,
                       int64_t unixNs);
