// The File menu's Export... (Ctrl+E): the dialog, the question before replacing files, the
// export itself on a snapshot in a worker thread with progress and Cancel, and the options'
// "Export" page with the defaults. Reaches the window through the workbench, which must
// outlive it.
#pragma once

#include <QString>

#include "exchange/ExportWriters.h"
#include "shell/Workbench.h"

class TExportCommands : public TFeatureModule {
public:
    explicit TExportCommands(TWorkbench& workbench);

    void FileExportExecute();

private:
    // Writes the snapshot to target; the progress window shows up once it takes a second.
    void RunExport(const TExportSnapshot& snapshot, TExportFormat format, const QString& target);
    QString AskTarget(QWidget* parent, TExportFormat format, const QString& current);

    TWorkbench& W;
};

// The defaults and the last folder, in the settings section "Options".
TExportFormat ReadExportFormat(TLmkRegFile* store);
bool ReadExportHeader(TLmkRegFile* store);
