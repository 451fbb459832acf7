#include "shell/TrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include "shell/Actions.h"
#include "shell/Icons.h"

TTrayIcon::TTrayIcon(TWorkbench& workbench) : W(workbench) {
    TrayPopupMenu = new QMenu(W.Window());
    TrayPopupMenu->setObjectName(QStringLiteral("TrayPopupMenu"));
    QAction* exit = TrayPopupMenu->addAction(LumkoIcon("application-exit", "file-exit.svg"),
                                             QStringLiteral("Exit"));
    exit->setObjectName(QStringLiteral("TrayExitMenu"));
    exit->setToolTip(QStringLiteral("Exit"));
    exit->setStatusTip(QStringLiteral("Quit the application"));
    QObject::connect(exit, &QAction::triggered, TrayPopupMenu, [this] {
        Dispatch([this] { W.Action(QStringLiteral("FileExit"))->Execute(); });
    });
    QAction* restore = TrayPopupMenu->addAction(QStringLiteral("Restore"));
    restore->setObjectName(QStringLiteral("RestoreTrayMenu"));
    QObject::connect(restore, &QAction::triggered, TrayPopupMenu,
                     [this] { Dispatch([this] { RestoreTrayMenuClick(); }); });

    RxTray = new QSystemTrayIcon(LumkoIcon("lumko", "lumko.svg"), W.Window());
    RxTray->setObjectName(QStringLiteral("RxTray"));
    RxTray->setContextMenu(TrayPopupMenu);
    // The right button opens the menu; only a plain click counts.
    QObject::connect(RxTray, &QSystemTrayIcon::activated, TrayPopupMenu,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger)
                             Dispatch([this] { RxTrayClick(); });
                     });
    if (QSystemTrayIcon::isSystemTrayAvailable())
        RxTray->show();
}

TTrayIcon::~TTrayIcon() {
    // Gone from the notification area with the window, not at the end of the process.
    delete RxTray;
}

void TTrayIcon::RxTrayClick() {
    QWidget* window = W.Window();
    if (!window->isMinimized())
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void TTrayIcon::RestoreTrayMenuClick() {
    RxTrayClick();
}
