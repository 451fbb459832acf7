// The recent files: the stored list of the documents that were current, newest first, shown
// as File > Recent and as the drop-down menu of the Open button, numbered, with the shortcuts
// Ctrl+Shift+1 to Ctrl+Shift+9 and Ctrl+Shift+0 for the tenth. The menus hold no names of
// their own: a click reads its name from the store by the entry's position. Reaches the window
// through the workbench, which must outlive it.
#pragma once

#include <string>
#include <vector>

#include "shell/Workbench.h"

class TRecentFiles : public TFeatureModule {
public:
    explicit TRecentFiles(TWorkbench& workbench);

    // Rebuilds both menus from the stored list.
    void UpdateRecentMenu();
    // Opens the file of entry index (the same position in both menus).
    void AnyRecentMenuClick(int index);

    QMenu* RecentMenu = nullptr;         // the window's File > Recent
    QMenu* RecentDropDownMenu = nullptr; // owned by the window, attached to the Open button

private:
    void FileNameSet(const std::string& name);
    // Gives the Open button of a toolbar the drop-down menu, once there is one.
    void AttachDropDown();

    TWorkbench& W;
    TAction* FileHistory = nullptr;
    std::vector<QAction*> FEntries; // owned by their menus
    // While an entry is being opened its menu is not rebuilt: the entry would be destroyed
    // during its own click.
    bool OpeningRecent = false;
};

// The text of a numbered entry for a menu: "%d %s", the path cut short and '&' kept literal.
QString NumberedEntryText(int index, const std::string& name);
// The key of entry index with the given modifiers; empty from the eleventh entry on.
QKeySequence NumberedEntryShortcut(int index, int modifiers);
