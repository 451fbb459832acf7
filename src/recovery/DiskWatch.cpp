/*
 * Compares the identity of the notebook's file on disk with two remembered ones. FKnown is the
 * state last opened or saved and decides whether a save must ask; FTold is the state last looked
 * at and keeps the same change from being announced twice. Watcher events only start a short
 * timer, whose timeout runs Look. Opening and saving go through Track, which resets both
 * identities and the watch.
 */
#include "recovery/DiskWatch.h"

#include <QFile>
#include <QFileInfo>

#include "core/Errors.h"
#include "core/Lifecycle.h"
#include "core/Notebook.h"
#include "core/SectionPath.h"
#include "core/uUtils.h"
#include "shell/Actions.h"
#include "shell/MessageBox.h"

// message must hold exactly one %s, which takes the file's name without its folder.
static QString Shown(const char* message, const std::string& path) {
    return QString::fromStdString(
        FormatStr(message, ShownPath(std::string(ExtractFileName(path))).c_str()));
}

TDiskWatch::TDiskWatch(TWorkbench& workbench) : W(workbench) {
    FSettle.setSingleShot(true);
    // Each event restarts the wait: events at 0 and 60 ms lead to one look at about 160 ms.
    FSettle.setInterval(100);
    QObject::connect(&FSettle, &QTimer::timeout, [this] {
        // Never in the middle of a command or over one of its dialogs: later, then.
        if (Dispatching()) {
            FSettle.start();
            return;
        }
        Dispatch([this] { Look(); });
    });
    QObject::connect(&FWatcher, &QFileSystemWatcher::fileChanged, [this] { FSettle.start(); });
    QObject::connect(&FWatcher, &QFileSystemWatcher::directoryChanged,
                     [this] { FSettle.start(); });
    W.OnFileNameSet([this](const std::string& name) { Track(name); });
    W.OnSaving([this](const std::string& target) { return BeforeSave(target); });
    W.OnSaved([this](const std::string& target) { Track(target); });
}

// An unnamed document gets an empty path, which makes Look and BeforeSave return at once and
// leaves nothing watched.
void TDiskWatch::Track(const std::string& name) {
    FPath = IsUnnamed(name) ? std::string() : name;
    FKnown = FileIdentityOf(FPath);
    FTold = FKnown;
    Arm();
}

void TDiskWatch::Arm() {
    const QStringList watched = FWatcher.files() + FWatcher.directories();
    if (!watched.isEmpty())
        FWatcher.removePaths(watched);
    if (FPath.empty())
        return;
    const QString file = QFile::decodeName(FPath.c_str());
    // A missing file cannot be watched itself; the watch on its folder notices when it comes back.
    if (QFileInfo::exists(file))
        FWatcher.addPath(file);
    FWatcher.addPath(QFileInfo(file).absolutePath());
}

void TDiskWatch::Look() {
    if (FPath.empty())
        return;
    const TFileIdentity now = FileIdentityOf(FPath);
    // A file replaced by a rename is another file, while the watch may still hold the old one
    // (kept alive by a backup's link): it follows the name.
    if (now != FTold)
        Arm();
    // Either the file is back to the state last opened or saved, or this state was already dealt
    // with. FTold follows in both cases, so a later change is announced again.
    if (now == FKnown || now == FTold) {
        FTold = now;
        return;
    }
    FTold = now;
    if (!now.Exists) {
        Questions().MessageBox(W.Window(), QStringLiteral("Lumko"), Shown(MsgFileGone, FPath),
                               MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Unsaved changes are never replaced: the next save asks instead.
    if (W.Notebook().Modified())
        return;
    if (Questions().MessageBox(W.Window(), QStringLiteral("Lumko"),
                               Shown(MsgChangedReload, FPath),
                               MB_YESNO | MB_ICONQUESTION) == IDYES)
        Reload();
}

void TDiskWatch::Reload() {
    // The section is remembered by its path, not its node, because reopening the file rebuilds the
    // tree. If no section has that path any more, the selection stays as OpenFile left it.
    const std::string selected = SectionPath(W.Notebook().Tree().Selected());
    W.OpenFile(QFile::decodeName(FPath.c_str()));
    for (TTreeNode* n = W.Notebook().Tree().GetFirstNode(); n; n = n->GetNext()) {
        if (SectionPath(n) == selected) {
            W.SelectSection(n);
            break;
        }
    }
}

// Saving under another name passes without a question, as does a file that did not exist when it
// was last tracked.
bool TDiskWatch::BeforeSave(const std::string& target) {
    if (FPath.empty() || !SameFileName(target, FPath) || !FKnown.Exists)
        return true;
    // The comparison is with FKnown, not FTold, so declining a reload, or changes seen while the
    // notebook was modified, still lead to the question here.
    const TFileIdentity now = FileIdentityOf(target);
    // Gone: Save writes it anew.
    if (!now.Exists || now == FKnown)
        return true;
    switch (Questions().MessageBox(W.Window(), QStringLiteral("Lumko"),
                                   Shown(MsgChangedOverwrite, target),
                                   MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_OVERWRITESAVEAS |
                                       MB_DEFBUTTON3)) {
    case IDYES:
        return true;
    // Save As takes the place of this save, hence false.
    case IDNO:
        W.Action(QStringLiteral("FileSaveAs"))->Execute();
        return false;
    default:
        throw EAbort();
    }
}
