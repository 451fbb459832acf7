// The program's icon in the notification area with its menu (Exit, Restore): a click on it
// restores a minimized program. Where the desktop has no notification area the icon is
// still made but never shown, and everything else runs the same. Reaches the window through
// the workbench, which must outlive it.
#pragma once

#include "shell/Workbench.h"

class QMenu;
class QSystemTrayIcon;

class TTrayIcon : public TFeatureModule {
public:
    explicit TTrayIcon(TWorkbench& workbench);
    ~TTrayIcon() override;

    QSystemTrayIcon* RxTray = nullptr;
    QMenu* TrayPopupMenu = nullptr;

    void RxTrayClick();
    void RestoreTrayMenuClick();

private:
    TWorkbench& W;
};
