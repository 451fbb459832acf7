// Whole-file reads and atomic whole-file writes, with the user-facing messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/BigBuffer.h"

// Receives a file's bytes piece by piece.
using TByteSink = std::function<void(std::string_view)>;

// Opens a regular file for reading; a FIFO, device or folder is refused without blocking.
// Returns the descriptor (the caller closes it) and the file's size; ELumkoError
// "Cannot open file "<path>". <reason>" on failure.
int OpenFileForReading(const std::string& path, uint64_t& size);
// Reads the whole file; ELumkoError "Cannot open file "<path>". <reason>" on failure.
std::string ReadWholeFile(const std::string& path);
// A file's bytes as ReadWholeFile reads them, into a big buffer (not cleared first), a big file
// read by several threads at once (copying hundreds of megabytes out of the system's cache is
// what makes a big import wait).
struct TFileBytes {
    TBigBuffer Data;
    size_t Size = 0;
    std::string_view View() const { return {Data.get(), Size}; }
};
TFileBytes ReadFileBytes(const std::string& path);
// Writes data to a temporary file in the target's folder, flushes it to disk and renames it
// over path. On failure the old file is left byte for byte and ELumkoError
// "Cannot create file "<path>". <reason>" is raised.
// It writes only a file the caller may write, keeps its owner, group and mode (or refuses),
// writes the file a symbolic link points to (creating it if missing), and copies the new
// contents into a file with other hard links instead of replacing it. The temporary file is
// ".<name>.lumko-tmp-XXXXXX" (a short form for a long name), locked while it is written;
// unlocked ones left by a crash are removed at the next save of the same file.
void WriteFileAtomic(const std::string& path, std::string_view data);
// Told, once the new contents are safely on disk and just before they replace an existing file,
// the file about to be replaced (path resolved through links) and whether its data will be
// overwritten in place (a file with other hard links), in which case only a copy keeps it.
// Returns the path of a hard link it made to the old file, which a save that fails after all
// removes again (the old file must not keep a second link), or an empty string. An exception
// from it fails the save and leaves the old file as it was.
using TKeepOldFile =
    std::function<std::string(const std::string& path, const std::string& oldFile, bool inPlace)>;
// The same, with the bytes handed to the sink by produce; an exception from produce leaves the
// old file as well.
void WriteFileAtomic(const std::string& path, const std::function<void(const TByteSink&)>& produce,
                     const TKeepOldFile& keepOld = {});
bool FileExists(const std::string& path);

// What tells a file from another one at the same path, and a changed file from itself, without
// reading it: a save, a sync client's rename or another program's write changes at least one.
struct TFileIdentity {
    bool Exists = false;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedNs = 0; // since the epoch, to the nanosecond the file system keeps
    bool operator==(const TFileIdentity&) const = default;
};
// The identity of the file path names (through symbolic links, as opening it would); Exists is
// false when there is none or it cannot be looked at.
TFileIdentity FileIdentityOf(const std::string& path);
