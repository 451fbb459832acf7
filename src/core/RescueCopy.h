// Rescue copies: what a window keeps of a notebook with unsaved changes, so that a crash, a
// kill or a lost session does not lose them. A copy is a file of its own in a private folder,
// never the user's file: the outline, the header and the texts of the sections changed since
// the last save, the others referred to by their place in the saved file, whose identity and
// a checksum of the referred sections it records (a notebook without a usable file is written
// whole). Each copy has a lock file that its writer holds as long as it runs, so that another
// Lumko neither offers nor removes a live window's copy. Pure rules and file work, no state
// beyond what the objects hold.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileIO.h"

struct TNibData;
struct TNibFile;

inline constexpr const char* MsgRescueQuestion =
    "Lumko was closed without saving \"%s\" (changes of %s). Restore them?";
inline constexpr const char* MsgRescueBaseChanged =
    "The file was changed on disk after the copy was made: only the sections changed in the "
    "copy can be restored, into the file as it is now (%s).";
inline constexpr const char* MsgRescueDamaged =
    "The rescue copy \"%s\" is damaged; it was kept aside as \"%s\".";
inline constexpr const char* MsgRescueFolderRefused =
    "No rescue copies can be kept: %s";
inline constexpr const char* MsgRescueWriteFailed =
    "The rescue copy could not be written (%s); it is tried again later";

// Where the rescue copies live: $XDG_STATE_HOME/Lumko/rescue, by default
// ~/.local/state/Lumko/rescue.
std::string RescueFolder();
// Creates the folder (and the Lumko folder above it) private, and checks it as the socket's
// folder is checked; false with the reason in *error when it cannot be used.
bool PrepareRescueFolder(const std::string& folder, std::string* error);

// A 64-bit checksum of bytes; fast enough to run over a whole notebook once.
uint64_t RescueHash(std::string_view bytes, uint64_t seed = 0);
// The checksum of a saved file's sections that a copy refers to: sectionHashes holds one
// RescueHash per section of the file, refs the indices referred to, in the copy's order.
uint64_t ReferredChecksum(const std::vector<uint64_t>& sectionHashes,
                          const std::vector<uint32_t>& refs);
// One RescueHash per section of a parsed file.
std::vector<uint64_t> SectionHashes(const TNibData& data);

// One section of a copy: its place in the outline and either its own text or the index of
// the saved file's section whose text it still has.
struct TRescueItem {
    int Level = 0;
    std::string Name;
    bool Referred = false;
    uint32_t BaseIndex = 0; // when Referred
    std::string_view Text;  // when not: into the copy's Store (or bytes that outlive it)
    bool Changed = false;   // read from a copy: the text differs from the saved file's
};

// A section's text as the user left it, for characters the code page cannot hold (UTF-8).
struct TRescueUnicode {
    uint32_t Index = 0; // pre-order position
    std::string Text;
};

// The whole content of a copy.
struct TRescueCopy {
    int64_t TimeMs = 0;        // when the snapshot was taken, since the epoch
    std::string OriginalPath;  // empty for a notebook without a file
    TFileIdentity Base;        // of the saved file the items refer to (Exists false: whole)
    uint64_t BaseChecksum = 0; // ReferredChecksum of the referred sections
    std::string Header;
    std::vector<TRescueItem> Items; // pre-order
    int32_t Selected = -1;          // pre-order position of the section being edited
    int32_t SelStart = 0, SelEnd = 0, TopLine = 0;
    std::vector<TRescueUnicode> Unicode;
    // The bytes the items' texts are in, in one block: a snapshot of a whole notebook costs
    // one allocation, not one per section.
    std::shared_ptr<char[]> Store;
    std::vector<uint32_t> Refs() const;
};

// The file image of a copy, ending in a checksum of everything before it.
std::string EncodeRescueCopy(const TRescueCopy& copy);
// ELumkoError "damaged" when the image is not a whole, intact copy.
TRescueCopy DecodeRescueCopy(std::string_view image);

// Whether the saved file still is what a copy refers to: its identity as recorded, or failing
// that, the same checksum over the referred sections.
enum class TBaseState { Whole, Same, Changed, Gone };
struct TBaseCheck {
    TBaseState State = TBaseState::Whole;
    std::string Image; // the file as read now (Same or Changed)
};
TBaseCheck CheckRescueBase(const TRescueCopy& copy);
// The notebook a copy gives back when its base is Same (or it is whole): every section with
// its text. ELumkoError when a reference points outside the file.
TNibFile RestoreWhole(const TRescueCopy& copy, std::string_view baseImage);
// When the base changed: the file as it is now (baseImage), with the copy's changed sections
// put back where a section of the same path is, and added under their parent path (or at the
// top level) where none is. names receives the restored sections' names.
TNibFile RestoreChanged(const TRescueCopy& copy, std::string_view baseImage,
                        std::vector<std::string>* names);

// Holds a copy's lock file; the lock goes with the object (or the process).
class TRescueLock {
public:
    TRescueLock() = default;
    ~TRescueLock();
    TRescueLock(TRescueLock&& other) noexcept;
    TRescueLock& operator=(TRescueLock&& other) noexcept;
    // Takes the lock of the copy at path (its lock file path + ".lock"), without waiting;
    // false when another process holds it or it cannot be made.
    bool TryLock(const std::string& copyPath);
    bool Held() const { return FFd >= 0; }
    // Lets go of the lock and removes the lock file.
    void ReleaseAndRemove();
    void Release();

private:
    int FFd = -1;
    std::string FPath;
};

// A new, unused name for this process's copy in folder.
std::string NewRescueName(const std::string& folder);
// Writes image to path atomically: a temporary file of mode 0600 beside it, synced, renamed
// over it, the folder synced when the name is new. On failure nothing but the temporary file (removed) is touched;
// ELumkoError with the reason.
void WriteRescueFile(const std::string& path, std::string_view image);
// For tests of a failing disk: while set, WriteRescueFile fails with this errno after
// creating its temporary file.
void SetRescueWriteFault(int error);
// Removes a copy and its lock file.
void RemoveRescueCopy(const std::string& path);
// Moves a damaged copy out of the way (path + ".damaged", numbered when taken); returns the
// new path.
std::string KeepRescueAside(const std::string& path);

// A copy of a writer that is gone, found by ScanRescueCopies: locked by the caller until it
// lets it go.
struct TFoundRescue {
    std::string Path;
    TRescueLock Lock;
    bool Damaged = false;
    std::string Error;
    TRescueCopy Copy;
};
// Every copy in folder whose lock is free, newest first; damaged ones are listed too (Damaged
// set), so that they can be reported. Copies of live writers are left alone.
std::vector<TFoundRescue> ScanRescueCopies(const std::string& folder);
