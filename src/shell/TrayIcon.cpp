#include "shell/TrayIcon.h"

#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "shell/Actions.h"
#include "shell/Icons.h"

std::function<bool()> TTrayIcon::TrayAvailable = [] {
    return QSystemTrayIcon::isSystemTrayAvailable();
};
int TTrayIcon::CheckMilliseconds = 2000;

TTrayIcon::TTrayIcon(TWorkbench& workbench) : W(workbench), FAvailable(TrayAvailable) {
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
    // Qt tells when a notification area appears only to an icon made while one was there:
    // look every few seconds instead.
    FCheckTimer = new QTimer(this);
    QObject::connect(FCheckTimer, &QTimer::timeout, this, [this] { CheckTray(); });
    FCheckTimer->start(CheckMilliseconds);
    // Minimizing into the notification area asks whether the icon is there: make it fresh.
    W.Window()->installEventFilter(this);
    CheckTray();
}

TTrayIcon::~TTrayIcon() {
    W.Window()->removeEventFilter(this);
    // Gone from the notification area with the window, not at the end of the process.
    delete RxTray;
}

void TTrayIcon::CheckTray() {
    const bool available = FAvailable();
    if (available == RxTray->isVisible())
        return;
    // An icon shown anew is put into the notification area that is there now.
    RxTray->setVisible(available);
    // A window hidden into the notification area would be lost with it: back to the task bar.
    QWidget* window = W.Window();
    if (!available && window->isMinimized() && window->isHidden()) {
        // Mapped first: some window managers show a window mapped as iconic at full size.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->showMinimized();
    }
}

bool TTrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == W.Window() && event->type() == QEvent::WindowStateChange)
        CheckTray();
    return false;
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
