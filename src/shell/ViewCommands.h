// The View commands of the frame's own panes (Statusbar, Navigator with the Navigator's hide
// button). Reaches the window through the workbench, which must outlive it.
#pragma once

#include "shell/Workbench.h"

class TViewCommands : public TFeatureModule {
public:
    explicit TViewCommands(TWorkbench& workbench);

    void ViewStatusExecute();
    void ViewNaviExecute();
    bool ViewNaviUpdate();
    void NaviHideBtnClick();

private:
    TWorkbench& W;
};
