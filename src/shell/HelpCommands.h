// The help commands: the help page, the web site, the feedback mail, the about box, and
// "Send mail..." of the File menu. Everything is handed to the desktop (shell/Desktop.h); the
// program shows no help and sends no mail itself. Reaches the window through the workbench,
// which must outlive it.
#pragma once

#include <QString>

#include "shell/Workbench.h"

class THelpCommands : public TFeatureModule {
public:
    explicit THelpCommands(TWorkbench& workbench);

    // The help page this window opens, found once, when the window is made.
    const QString& HelpFile() const { return FHelpFile; }

    void OpenHelp();
    void OpenWebSite();
    QString BuildFeedbackMail() const;
    void OpenFeedbackMail();
    void ShowAboutBox();
    void SendMail();

private:
    void CreateActions();
    void CreateEntries();

    TWorkbench& W;
    QString FHelpFile;
};
