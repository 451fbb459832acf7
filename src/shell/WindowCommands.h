// The commands on the program's windows: New window (a second Lumko of its own, with a new
// notebook) and Full screen (F11, Esc leaves it too; not stored). Reaches the window through
// the workbench, which must outlive it.
#pragma once

#include <QObject>
#include <QString>

#include "shell/Workbench.h"

class TWindowCommands : public QObject, public TFeatureModule {
public:
    explicit TWindowCommands(TWorkbench& workbench);
    ~TWindowCommands() override;

    void ServiceNewWindowExecute();
    void ViewFullScreenExecute();

    // The program New window starts: this one unless tests put another in place (empty
    // restores it). The process id of the last one started, for tests.
    static void SetProgram(const QString& program);
    static qint64 LastStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TWorkbench& W;
};
