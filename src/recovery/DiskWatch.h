// The watch for changes another program makes to the open notebook's file (a second Lumko, a
// sync client, a restore). The file is known by its identity (device, inode, size, time
// stamp; never its contents) as it was last opened or saved. A change to an unmodified
// notebook offers to reload it; with unsaved changes the next save asks before overwriting;
// a file that went away is said once, and Save writes it anew. Reaches the window through the
// workbench, which must outlive it.
#pragma once

#include <QFileSystemWatcher>
#include <QTimer>
#include <string>

#include "core/FileIO.h"
#include "shell/Workbench.h"

inline constexpr const char* MsgChangedReload =
    "The file \"%s\" was changed by another program. Reload it?";
inline constexpr const char* MsgChangedOverwrite =
    "\"%s\" was changed by another program since it was opened. Overwrite it?";
inline constexpr const char* MsgFileGone =
    "The file \"%s\" was deleted or moved away. Save writes it anew.";

class TDiskWatch : public TFeatureModule {
public:
    explicit TDiskWatch(TWorkbench& workbench);

private:
    // Starts knowing name as the document's file (nothing for "(No Name)").
    void Track(const std::string& name);
    // Watches the file and its folder, which sees a file put in its place by a rename.
    void Arm();
    void Look();
    bool BeforeSave(const std::string& target);
    void Reload();

    TWorkbench& W;
    QFileSystemWatcher FWatcher;
    // Bursts of events (a write in pieces, a temporary file and a rename) are looked at once.
    QTimer FSettle;
    std::string FPath;
    TFileIdentity FKnown; // as last opened or saved
    TFileIdentity FTold;  // what the user was last told about
};
