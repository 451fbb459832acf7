/*
 * Runs an export from the main window and keeps its defaults in the settings. FileExportExecute
 * goes from the editor's text to a proposed path, the dialog, a snapshot, the question about
 * existing files and at last RunExport; a refusal on the way leaves by throwing EAbort. RunExport
 * converts on a second thread while the calling thread keeps the window alive, and the two share a
 * few atomics and one exception pointer. The options page writes the settings keys that the two
 * Read functions look up, so a key renamed in one must be renamed in the other.
 */
#include "exchange/ExportCommand.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QProgressDialog>
#include <QThread>
#include <atomic>
#include <exception>
#include <thread>

#include "core/Errors.h"
#include "core/Notebook.h"
#include "core/uUtils.h"
#include "exchange/ExportDlg.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/MessageBox.h"

namespace {

const std::string OptionsSection = "Options";

// Paths are kept as bytes in the file system's encoding outside Qt; FromPath is the way back, and
// the two must stay a pair.
std::string FilePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The options' "Export" page: the format the dialog starts with and whether it adds the
// header fields.
class TExportOptionsPage : public TOptionsPage {
public:
    TExportOptionsPage(QWidget* parent, TLmkRegFile* store) : TOptionsPage(parent) {
        setObjectName(QStringLiteral("ExportOptionsPage"));
        FormatComboBox = new QComboBox(this);
        FormatComboBox->setObjectName(QStringLiteral("ExportFormatComboBox"));
        const TExportFormat format = ReadExportFormat(store);
        for (const auto& [f, caption] : ExportFormatCaptions()) {
            // The enumerator travels as the item's data, so Store does not depend on the order of
            // the captions.
            FormatComboBox->addItem(caption, static_cast<int>(f));
            if (f == format)
                FormatComboBox->setCurrentIndex(FormatComboBox->count() - 1);
        }
        HeaderCheckBox = new QCheckBox(QStringLiteral("Add the header fields (HTML and text)"), this);
        HeaderCheckBox->setObjectName(QStringLiteral("ExportHeaderCheckBox"));
        HeaderCheckBox->setChecked(ReadExportHeader(store));
        auto* form = new QFormLayout(this);
        form->addRow(QStringLiteral("Format:"), FormatComboBox);
        form->addRow(QString(), HeaderCheckBox);
    }
    void Store(TLmkRegFile& store) override {
        const auto format = static_cast<TExportFormat>(FormatComboBox->currentData().toInt());
        store.WriteString(OptionsSection, "ExportFormat", ExportFormatName(format));
        store.WriteBool(OptionsSection, "ExportHeader", HeaderCheckBox->isChecked());
    }
    QComboBox* FormatComboBox;
    QCheckBox* HeaderCheckBox;
};

} // namespace

// Both a missing store and a name ExportFormatFromName does not know end as HTML, so a damaged
// setting cannot stop the dialog from opening.
TExportFormat ReadExportFormat(TLmkRegFile* store) {
    if (!store)
        return TExportFormat::Html;
    return ExportFormatFromName(store->ReadString(OptionsSection, "ExportFormat", "html"))
        .value_or(TExportFormat::Html);
}

bool ReadExportHeader(TLmkRegFile* store) {
    return store ? store->ReadBool(OptionsSection, "ExportHeader", true) : true;
}

TExportCommands::TExportCommands(TWorkbench& workbench) : W(workbench) {
    TAction* action = W.Action(QStringLiteral("FileExport"));
    // Both lambdas hold this, so the module must live as long as the action can fire.
    action->OnExecute = [this] { FileExportExecute(); };
    action->EnabledWhen = [this] { return W.Tree().Count() > 0; };
    W.AddOptionsPage({QStringLiteral("Export"),
                      [](QWidget* parent, TLmkRegFile* store) -> TOptionsPage* {
                          return new TExportOptionsPage(parent, store);
                      },
                      {}});
}

// With the extension "html" the filter reads "HTML files (*.html);;All files (*)". A folder format
// passes an empty default extension, since its target is a folder name and must not gain a suffix.
QString TExportCommands::AskTarget(QWidget* parent, TExportFormat format, const QString& current) {
    const bool folder = IsFolderFormat(format);
    const QString ext = QLatin1String(ExportExtension(format));
    const QString filter = folder ? QStringLiteral("Folders (*)")
                                  : QStringLiteral("%1 files (*.%2);;All files (*)").arg(ext.toUpper(), ext);
    return Questions().SaveFileName(parent, folder ? QStringLiteral("Export to folder")
                                                   : QStringLiteral("Export to file"),
                                    current, filter, folder ? QString() : ext);
}

void TExportCommands::FileExportExecute() {
    TNotebook& notebook = W.Notebook();
    // What the editor shows is what is exported.
    notebook.StoreEditor();
    TLmkRegFile* settings = W.Settings();
    const TExportFormat format = ReadExportFormat(settings);
    QString folder = settings ? FromPath(settings->ReadString(OptionsSection, "ExportFolder", "")) : QString();
    const bool named = notebook.FileName != NoName;
    const QFileInfo file(FromPath(notebook.FileName));
    // The remembered folder counts only while it still is a folder. After that comes the
    // notebook's own folder, and the home folder for a notebook that was never given a name.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = named ? file.absolutePath() : QDir::homePath();
    // Only the last suffix goes: a notebook "plan.v2.nib" gives "plan.v2", which becomes
    // "plan.v2.html" for HTML and stays "plan.v2" for a folder format.
    QString target = QDir(folder).filePath(named ? file.completeBaseName() : QStringLiteral("notebook"));
    if (!IsFolderFormat(format))
        target += QStringLiteral(".") + QLatin1String(ExportExtension(format));

    TExportDlg dlg(W.Tree(), notebook.CodePage, format, ReadExportHeader(settings), target,
                   [this](TExportFormat f, const QString& current) {
                       return AskTarget(QApplication::activeModalWidget(), f, current);
                   },
                   W.Window());
    if (dlg.exec() != QDialog::Accepted)
        throw EAbort();
    const TExportFormat chosen = dlg.Format();
    // Made absolute once here, so that the question, the export and the remembered folder all mean
    // the same place.
    const QString out = QFileInfo(dlg.Target()).absoluteFilePath();
    // Taken on this thread, while nothing else changes the notebook. The worker then reads the
    // copy alone and never touches the tree.
    const TExportSnapshot snapshot = TakeExportSnapshot(notebook, dlg.ChosenSections(), dlg.Header());
    // Asked for the format chosen in the dialog, not the default one, since a folder format can
    // hit many files and the others at most one.
    const std::vector<std::string> existing = ExistingExportTargets(snapshot, chosen, FilePath(out));
    if (!existing.empty()) {
        const QString question =
            existing.size() == 1
                ? QStringLiteral("The file \"%1\" already exists. Replace it?").arg(FromPath(existing[0]))
                : QStringLiteral("%1 files in \"%2\" already exist. Replace them?")
                      .arg(existing.size())
                      .arg(out);
        if (Questions().MessageBox(W.Window(), QStringLiteral("Export"), question,
                                   MB_YESNO | MB_ICONQUESTION) != IDYES)
            throw EAbort();
    }
    RunExport(snapshot, chosen, out);
    // Reached only when RunExport did not throw, so a failed or cancelled export leaves the
    // remembered folder as it was. For a folder format this is the parent of the exported folder.
    if (settings)
        settings->WriteString(OptionsSection, "ExportFolder", FilePath(QFileInfo(out).absolutePath()));
    W.ShowHint(QStringLiteral("Exported %1 sections to %2").arg(snapshot.Sections.size()).arg(out));
}

// Returns only after the worker has ended, which is what lets the worker use the snapshot and the
// locals by reference. An error in the worker, a cancel included, comes out of here as if the
// export had run on this thread.
void TExportCommands::RunExport(const TExportSnapshot& snapshot, TExportFormat format,
                                const QString& target) {
    std::atomic<bool> cancel{false}, done{false};
    // The total starts at 1 because the loop below may divide by it before the first report; the
    // callback keeps it from becoming 0 when the chosen sections hold no text.
    std::atomic<uint64_t> written{0}, total{1};
    std::exception_ptr failure;
    const std::string out = FilePath(target);
    std::thread worker([&] {
        try {
            ExportToPath(snapshot, format, out, [&](uint64_t d, uint64_t t) {
                written = d;
                total = t ? t : 1;
                // Cancel takes effect at the next report: the exception unwinds the writer from
                // inside, so its own clean-up runs.
                if (cancel)
                    throw EAbort();
            });
        } catch (...) {
            // An exception that left the thread function would end the program, so it is kept and
            // thrown again after the join.
            failure = std::current_exception();
        }
        done = true;
    });
    {
        QProgressDialog progress(QStringLiteral("Exporting to %1...").arg(QFileInfo(target).fileName()),
                                 QStringLiteral("Cancel"), 0, 1000, W.Window());
        progress.setObjectName(QStringLiteral("ExportProgress"));
        progress.setWindowTitle(QStringLiteral("Export"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(1000);
        // With these two on, the dialog would reset and hide itself on reaching 1000, although the
        // worker may still be moving files into place.
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        QObject::connect(&progress, &QProgressDialog::canceled, [&] { cancel = true; });
        while (!done) {
            // The bar counts in thousandths: 3 MB written of 12 MB gives 3 * 1000 / 12 = 250.
            progress.setValue(static_cast<int>(written * 1000 / total));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
    }
    // The join makes it sound to read failure without a lock. The progress dialog is already gone
    // by then, so an error message does not appear behind it.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
