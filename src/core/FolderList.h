// A folder's entries by their names' own bytes, as the file system holds them: names that
// are no valid UTF-8 stay apart and can still be acted on.
#pragma once

#include <string>
#include <vector>

struct TFolderEntry {
    std::string Name; // the bytes of the name, without the folder
    bool Folder = false; // a folder, or a link to one
};

// Every entry of folder but "." and "..", hidden ones too, in the order the system gives.
// ELumkoError "Cannot open folder "<folder>". <reason>" when it cannot be read.
std::vector<TFolderEntry> ListFolder(const std::string& folder);

// Renames the entry from of folder to to, both plain names. Never replaces another entry:
// ELumkoError "Cannot rename "<from>" to "<to>". <reason>" (an existing name, a name with a
// slash, a failure of the system).
void RenameEntry(const std::string& folder, const std::string& from, const std::string& to);
