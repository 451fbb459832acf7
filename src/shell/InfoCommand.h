// The File > "Info..." command: the information dialog over the open notebook; a confirmed
// edit of the meta data marks the notebook modified and shows the new name in the caption.
// Reaches the window through the workbench, which must outlive it.
#pragma once

#include "shell/Workbench.h"

class TInfoCommand : public TFeatureModule {
public:
    explicit TInfoCommand(TWorkbench& workbench);
    void FileInfoExecute();

private:
    TWorkbench& W;
};
