/*
 * Hooks backups into the notebook's save and adds the command that opens one. During a save the
 * notebook calls KeepOld with the file about to be replaced; a failure there is only noted in
 * FFailure. The handler run after the save trims the backup folder to the configured count and
 * then reports the noted failure. The count is read afresh at each use.
 */
#include "recovery/BackupCommands.h"

#include <QFile>
#include <QKeySequence>
#include <chrono>

#include "core/Backups.h"
#include "core/Errors.h"
#include "core/Lifecycle.h"
#include "core/Notebook.h"
#include "core/uUtils.h"
#include "recovery/SavingPage.h"
#include "settings/SavingOptions.h"
#include "shell/Actions.h"
#include "shell/MessageBox.h"

static int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TBackupCommands::TBackupCommands(TWorkbench& workbench) : W(workbench) {
    W.AddEntry(QStringLiteral("FileMenu"), QStringLiteral("Backup"),
               W.AddAction(
                   QStringLiteral("FileOpenBackup"), QStringLiteral("Open backup..."), {},
                   QStringLiteral("Open backup|Open an earlier version of the current file"),
                   [this] { FileOpenBackupExecute(); },
                   [this] { return !IsUnnamed(W.Notebook().FileName); }));
    // The notebook holds a callback that captures this object, so the destructor has to take it
    // back.
    W.Notebook().KeepOld = [this](const std::string& path, const std::string& oldFile,
                                  bool inPlace) { return KeepOld(path, oldFile, inPlace); };
    // Clears what an earlier save may have left, for instance one that failed after its backup
    // did, so that OnSaved reports only this save's trouble.
    W.OnSaving([this](const std::string&) {
        FFailure.clear();
        return true;
    });
    W.OnSaved([this](const std::string& target) {
        // Rotation runs even with a count of 0, where KeepOld has added nothing.
        RotateBackups(BackupFolderFor(target), KeptCount());
        if (!FFailure.isEmpty())
            W.ShowErrorLater(QStringLiteral("The file was saved, but its earlier version could "
                                            "not be kept as a backup. ") +
                             FFailure);
        FFailure.clear();
    });
    W.AddOptionsPage({QStringLiteral("Saving"),
                      [](QWidget* parent, TLmkRegFile* store) -> TOptionsPage* {
                          return new TSavingPage(parent, store);
                      },
                      // Both values are read where they are used, so they apply at once.
                      [] {}});
}

TBackupCommands::~TBackupCommands() {
    W.Notebook().KeepOld = {};
}

// Without a settings store the count is the default of TSavingOptions.
int TBackupCommands::KeptCount() const {
    TLmkRegFile* store = W.Settings();
    return store ? ReadSavingOptions(*store).BackupCount : TSavingOptions().BackupCount;
}

// Returns the backup's path only when KeepBackup reports it as linked; an empty string stands for
// the other outcomes, namely backups turned off, a backup that is not linked, or a failure. Only
// ELumkoError is held back here; other exceptions reach the save.
std::string TBackupCommands::KeepOld(const std::string& path, const std::string& oldFile,
                                     bool inPlace) {
    if (KeptCount() == 0)
        return {};
    // A backup that cannot be made must not cost the user the save itself.
    try {
        const std::string folder = BackupFolderFor(path);
        PrepareBackupFolder(folder);
        const TKeptBackup kept = KeepBackup(folder, oldFile, inPlace, NowNs());
        return kept.Linked ? kept.Path : std::string();
    } catch (const ELumkoError& e) {
        FFailure = QString::fromStdString(e.what());
        return {};
    }
}

void TBackupCommands::FileOpenBackupExecute() {
    const std::string& fileName = W.Notebook().FileName;
    const std::string folder = BackupFolderFor(fileName);
    // An empty list ends the command with a message instead of opening a dialog on a folder with
    // nothing to choose.
    if (ListBackups(folder).empty())
        throw ELumkoError(FormatStr("There is no backup of \"%s\" yet",
                                    ShownPath(std::string(ExtractFileName(fileName))).c_str()));
    const QString filter = QString::fromStdString(FilterToQt(BuildFilter({"*", "nib"})));
    const QString name = Questions().OpenFileName(W.Window(), QStringLiteral("Open backup"),
                                                  QFile::decodeName(folder.c_str()), filter);
    // An empty name means the dialog was cancelled.
    if (!name.isEmpty())
        W.OpenFile(name);
}
