/*
 * Carries an import from the menu action to the new sections in the tree. The action opens the
 * dialog, and its list goes to Import, which has a worker thread read and encode the sources while
 * a local event loop keeps the window answering. The sections are then built on the calling
 * thread, so a source that fails or a Cancel ends the import with the tree untouched. While both
 * threads run they exchange only the byte count and the cancel flag; results and error are read
 * after the worker has ended.
 */
#include "exchange/ImportCommand.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>

#include "core/Errors.h"
#include "core/Notebook.h"
#include "core/uUtils.h"
#include "exchange/ImportDlg.h"
#include "exchange/ImportSources.h"
#include "navigator/SectionModel.h"
#include "navigator/SectionTreeView.h"
#include "shell/Actions.h"
#include "shell/MessageBox.h"

TImportCommand::TImportCommand(TWorkbench& workbench) : W(workbench) {
    TAction* import = W.Action(QStringLiteral("FileImport"));
    import->OnExecute = [this] { AskAndImport(); };
    import->EnabledWhen = [this] { return W.TreeUsable(); };
}

void TImportCommand::AskAndImport() {
    TImportDlg dialog(W.Window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList sources = dialog.Sources();
    Import(std::vector<QString>(sources.begin(), sources.end()));
}

namespace {

// Reads the sources on a thread of their own, the window showing progress with Cancel once it
// takes longer than a second.
std::vector<TImportResult> ReadSources(QWidget* window, const std::vector<std::string>& paths,
                                       TCodePage codePage) {
    // A folder's size is a walk over its tree: once per source.
    std::vector<uint64_t> sizes;
    uint64_t total = 0;
    for (const std::string& p : paths)
        total += sizes.emplace_back(ImportSourceSize(p));
    std::atomic<uint64_t> done{0};
    std::atomic<bool> cancel{false};
    std::vector<TImportResult> results;
    std::exception_ptr error;
    QThread* thread = QThread::create([&] {
        // An exception leaving the thread's function would end the program, so it is kept here and
        // thrown again on the calling thread.
        try {
            uint64_t before = 0;
            for (size_t i = 0; i < paths.size(); ++i) {
                results.push_back(ReadImportEncoded(paths[i], codePage, [&](uint64_t n) {
                    // n counts within one source; the sizes of those before it make it a total.
                    // With sources of 300 and 500 bytes, n = 100 in the second gives 400.
                    done = before + n;
                    return !cancel.load();
                }));
                before += sizes[i];
                // Catches a Cancel pressed during a source whose reader does not ask the callback,
                // such as a .nib file.
                if (cancel)
                    throw EAbort();
            }
        } catch (...) {
            error = std::current_exception();
        }
    });
    QProgressDialog progress(QStringLiteral("Importing..."), QStringLiteral("Cancel"), 0, 1000,
                             window);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(1000);
    progress.setAutoReset(false);
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, [&] { cancel = true; });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // In thousandths: 1 MB of 4 MB gives 250. A total of 0 must not be divided by, and the cap
        // at 999 holds the bar short of its end when more bytes are counted than were measured.
        progress.setValue(total ? static_cast<int>(std::min<uint64_t>(done * 1000 / total, 999)) : 0);
    });
    tick.start(100);
    thread->start();
    // The loop belongs to this thread, so the worker's finished signal reaches quit as a queued
    // event. A worker already done needs no loop.
    if (thread->isRunning())
        loop.exec();
    thread->wait();
    delete thread;
    if (error)
        std::rethrow_exception(error);
    return results;
}

} // namespace

void TImportCommand::Import(const std::vector<QString>& sources) {
    TNotebook& notebook = W.Notebook();
    std::vector<std::string> paths;
    for (const QString& s : sources)
        paths.push_back(QFile::encodeName(QFileInfo(s).absoluteFilePath()).toStdString());
    // Everything is read before the notebook changes.
    std::vector<TImportResult> results = ReadSources(W.Window(), paths, notebook.CodePage);

    TSectionTree& tree = W.Tree();
    // Climbs to the top-level section holding the selection: at index 2 the import goes to row 3.
    // With nothing selected it goes to the end.
    TTreeNode* at = tree.Selected();
    while (at && at->Parent())
        at = at->Parent();
    int row = at ? at->Index() + 1 : tree.RootCount();
    // Puts AddMode back even when building a section throws.
    struct TRestore {
        TNotebook& N;
        int Mode;
        ~TRestore() { N.AddMode = Mode; }
    } restore{notebook, notebook.AddMode};
    notebook.AddMode = 0;
    std::vector<TTreeNode*> tops;
    size_t skipped = 0;
    std::vector<TLossyImport> lossy;
    for (TImportResult& r : results) {
        skipped += r.Skipped;
        // A source without sections gives null and takes no row, so the new top sections stand
        // next to each other in the order of the sources.
        if (TTreeNode* top = BuildImport(tree, row, std::move(r), notebook.CodePage, &lossy)) {
            tops.push_back(top);
            ++row;
        }
    }
    for (const TLossyImport& l : lossy)
        W.KeepUnicodeText(l.Node, QString::fromStdString(l.Shown));
    notebook.AddMode = restore.Mode;
    // One record covers the whole run of top sections, from the first one on, so a single undo
    // takes back all sources.
    if (!tops.empty())
        notebook.TreeUndo().RecordInsertion(tops.front(), "import", static_cast<int>(tops.size()));
    W.SetModified(true);
    if (!tops.empty()) {
        W.SelectSection(tops.front());
        W.TreeView().scrollTo(W.Model().IndexFromNode(tops.front()));
    }
    if (skipped)
        W.Questions().MessageBox(
            W.Window(), QString::fromLatin1("Lumko"),
            QStringLiteral("%1 skipped: neither text nor Markdown, or a link out of the folder.")
                .arg(skipped == 1 ? QStringLiteral("1 file was")
                                  : QStringLiteral("%1 files were").arg(skipped)),
            MB_OK | MB_ICONINFORMATION);
}
