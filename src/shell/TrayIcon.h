// The program's icon in the notification area with its menu (Exit, Restore): a click on it
// restores a minimized program. The icon shows while the desktop has a notification area:
// one that comes up after the program (a late panel) gets it within a few seconds, and it is
// hidden while there is none, so that the icon's visibility tells whether the program can be
// brought back from there. Reaches the window through the workbench, which must outlive it.
#pragma once

#include <QObject>
#include <functional>

#include "shell/Workbench.h"

class QMenu;
class QSystemTrayIcon;
class QTimer;

class TTrayIcon : public QObject, public TFeatureModule {
public:
    explicit TTrayIcon(TWorkbench& workbench);
    ~TTrayIcon() override;

    QSystemTrayIcon* RxTray = nullptr;
    QMenu* TrayPopupMenu = nullptr;

    void RxTrayClick();
    void RestoreTrayMenuClick();

    // Whether the desktop has a notification area now (Qt's answer unless tests put their own
    // in), and how often it is asked; both are read when a window is made.
    static std::function<bool()> TrayAvailable;
    static int CheckMilliseconds;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows or hides the icon as the notification area comes and goes.
    void CheckTray();

    TWorkbench& W;
    std::function<bool()> FAvailable;
    QTimer* FCheckTimer = nullptr;
};
