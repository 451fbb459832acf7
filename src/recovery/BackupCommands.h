// Backups of earlier versions: every save keeps the version it replaces (see core/Backups.h),
// File > "Open backup..." shows the current notebook's backups in the Open dialog, and the
// options dialog's "Saving" page sets how many are kept. Reaches the window through the
// workbench, which must outlive it.
#pragma once

#include <QString>
#include <string>

#include "shell/Workbench.h"

class TBackupCommands : public TFeatureModule {
public:
    explicit TBackupCommands(TWorkbench& workbench);
    ~TBackupCommands() override;
    void FileOpenBackupExecute();

private:
    int KeptCount() const;
    // TKeepOldFile of the notebook's saves.
    std::string KeepOld(const std::string& path, const std::string& oldFile, bool inPlace);

    TWorkbench& W;
    // Why the running save could not keep a backup; told once the save is done.
    QString FFailure;
};
