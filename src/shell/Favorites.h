// The favorites: a stored list of files the user keeps, shown at the end of the Favorite menu
// numbered with the shortcuts Ctrl+1 to Ctrl+9 and Ctrl+0 for the tenth, with "Add..." (the
// current notebook, or any file the user names) and "Change..." (the ordering dialog). A click
// reads its name from the store by the entry's position. Reaches the window through the
// workbench, which must outlive it.
#pragma once

#include <vector>

#include "shell/Workbench.h"

class TFavorites : public TFeatureModule {
public:
    explicit TFavorites(TWorkbench& workbench);

    // Rebuilds the favorite entries of the Favorite menu from the stored list.
    void UpdateFavoriteMenu();
    void FavoriteMenuClick(int index);
    void FavoriteAddExecute();
    bool FavoriteAddUpdate() const;
    void FavoriteChangeExecute();

private:
    TWorkbench& W;
    std::vector<QAction*> FEntries; // owned by the menu
};
