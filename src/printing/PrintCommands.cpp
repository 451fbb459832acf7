#include "printing/PrintCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QTemporaryFile>
#include <cerrno>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/Notebook.h"
#include "core/PrintLayout.h"
#include "core/uUtils.h"
#include "editor/EditorAdapter.h"
#include "printing/JobHandOver.h"
#include "printing/PrintJob.h"
#include "printing/uPageSetup.h"
#include "printing/uPrint.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/MessageBox.h"

namespace {

QString Shown(const QString& path) {
    return QString::fromStdString(ShownPath(QDir::toNativeSeparators(path).toStdString()));
}

// Every job is printed into a file of its own and handed over only when complete: a job that
// fails or is cancelled leaves no file that looks like a whole printout (an older file of the
// PDF's name stays as it was) and sends nothing to a printer. A PDF is written beside its
// target, so that taking the target's name is a rename.
class TJobFile {
public:
    // target: the PDF printer's file name; empty for a printer's queue.
    TJobFile(QPrinter& printer, const QString& target) : Printer(printer), Target(target) {
        const QFileInfo info(target);
        // Not ending in ".pdf", which would turn a printer into the PDF printer.
        const QString pattern =
            target.isEmpty()
                ? QDir(QDir::tempPath()).filePath(QStringLiteral("lumko-print.XXXXXX.part"))
                : info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                      QStringLiteral(".XXXXXX.part");
        QTemporaryFile temp(pattern);
        temp.setAutoRemove(false);
        if (!temp.open())
            throw ELumkoError(
                FormatStr("Can not create file \"%s\".",
                          Shown(target.isEmpty() ? pattern : target).toUtf8().constData()));
        Temp = temp.fileName();
        temp.close();
        Printer.setOutputFileName(Temp);
    }
    ~TJobFile() {
        if (!Temp.isEmpty())
            QFile::remove(Temp);
        // The next PDF starts from this name; a printer prints to its queue again.
        Printer.setOutputFileName(Target);
    }
    void HandOver(const QString& title) {
        HandOverJob(FinishedJob(Printer, Temp, Target, title));
        // A PDF now has the target's name; the server has its own copy of a printer's job,
        // and the destructor removes this one.
        if (!Target.isEmpty())
            Temp.clear();
    }

private:
    QPrinter& Printer;
    QString Target;
    QString Temp;
};

} // namespace

TPrintCommands::TPrintCommands(TWorkbench& workbench) : W(workbench) {
    W.AddAction(QStringLiteral("FilePrint"), QStringLiteral("Print..."),
                QKeySequence(Qt::CTRL | Qt::Key_P),
                QStringLiteral("Print|Print the chosen sections"), [this] { FilePrintExecute(); });
    W.AddAction(QStringLiteral("FilePrintSetup"), QStringLiteral("Print Setup..."), {},
                QStringLiteral("Print Setup|Choose the printer and its paper"),
                [this] { FilePrintSetupExecute(); });
    W.AddAction(QStringLiteral("FilePageSetup"), QStringLiteral("Page Setup..."), {},
                QStringLiteral("Page Setup|Set the page margins"),
                [this] { FilePageSetupExecute(); });
    for (const char* name : {"FilePrint", "FilePrintSetup", "FilePageSetup"})
        W.AddEntry(QStringLiteral("FileMenu"), QStringLiteral("Print"),
                   W.Action(QString::fromLatin1(name)));
}

TPrintCommands::~TPrintCommands() = default;

QPrinter& TPrintCommands::CurrentPrinter() {
    if (!FPrinter) {
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull() && !QPrinterInfo::availablePrinterNames().isEmpty())
            info = QPrinterInfo::printerInfo(QPrinterInfo::availablePrinterNames().first());
        if (info.isNull())
            FPrinter->setOutputFormat(QPrinter::PdfFormat);
        else
            FPrinter->setPrinterName(info.printerName());
    }
    return *FPrinter;
}

QPrinter& TPrintCommands::UsablePrinter() {
    QPrinter& printer = CurrentPrinter();
    if (!printer.isValid())
        // No such device: the chosen queue has gone.
        throw ELumkoError(FormatStr("%s Error code: %d", "Error initializing printer.", ENODEV));
    return printer;
}

void TPrintCommands::ShowProperties(QWidget* owner) {
    QPageSetupDialog dialog(&UsablePrinter(), owner);
    dialog.setObjectName(QStringLiteral("PrinterProperties"));
    dialog.exec();
}

void TPrintCommands::FilePrintExecute() {
    std::vector<TTreeNode*> sections;
    if (!ShowPrintDialog(W.Tree(), W.Notebook().CodePage, W.Settings(),
                         PrinterName(CurrentPrinter()),
                         [this](QWidget* owner) { ShowProperties(owner); }, W.Window(), sections))
        return;
    TLmkRegFile* settings = W.Settings();
    const bool info = settings && settings->ReadPrintInfo();
    const bool contents = settings && settings->ReadPrintContents();
    // The printout shows the current section as it is on screen.
    W.Notebook().StoreEditor();
    PrintSections(sections, info, contents);
}

QString TPrintCommands::AskPdfFileName(const QString& title) {
    QString start = FPrinter->outputFileName();
    if (start.isEmpty()) {
        const std::string& file = W.Notebook().FileName;
        const QString folder = file == NoName ? QDir::homePath()
                                              : QFileInfo(QFile::decodeName(file.c_str())).absolutePath();
        start = QDir(folder).filePath(QFileInfo(title).completeBaseName() + QStringLiteral(".pdf"));
    }
    const QString name = Questions().SaveFileName(W.Window(), QStringLiteral("Print to file"),
                                                  start, QStringLiteral("PDF files (*.pdf)"),
                                                  QStringLiteral("pdf"));
    if (name.isEmpty())
        throw EAbort();
    return name;
}

void TPrintCommands::PrintSections(const std::vector<TTreeNode*>& sections, bool info,
                                   bool contents) {
    TNotebook& nb = W.Notebook();
    QPrinter& printer = UsablePrinter();
    const std::string& file = nb.FileName;
    const QString title =
        file == NoName ? QString::fromLatin1(NoName) : QFileInfo(QFile::decodeName(file.c_str())).fileName();

    TPrintContent content;
    content.Info = info;
    content.Contents = contents;
    content.Header = &nb.InfoList;
    content.Printed = EncodeUtf8(DateTimeToStr(nb.Now(), nb.FormatSettings), nb.CodePage).Bytes;
    content.Sections.assign(sections.begin(), sections.end());

    printer.setDocName(title);
    printer.setCreator(QStringLiteral("Lumko"));
    TPrintJob job(printer, W.EditorWidget().font(), nb.CodePage,
                  W.Settings() ? W.Settings()->ReadPrintMargins() : DefaultPrintMargins());
    // Margins without room for a line are told before a file name is asked for, as on a printer.
    job.CheckRoom();
    content.SeparatorLength = job.SeparatorLength();
    TJobFile out(printer, IsPdfPrinter(printer) ? AskPdfFileName(title) : QString());

    // Long jobs show how far they are and can be cancelled between pages.
    constexpr int Steps = 1000;
    const double total = static_cast<double>(PrintContentSize(content)) + 1;
    uint64_t done = 0;
    QProgressDialog progress(QStringLiteral("Printing \"%1\"...").arg(title),
                             QStringLiteral("Cancel"), 0, Steps, W.Window());
    progress.setObjectName(QStringLiteral("PrintProgress"));
    progress.setWindowTitle(QStringLiteral("Printing"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);
    job.OnNewPage = [&] {
        progress.setValue(std::min(Steps - 1, static_cast<int>(done / total * Steps)));
        QCoreApplication::processEvents();
        if (progress.wasCanceled())
            throw EAbort();
    };

    job.Begin();
    ComposePrintDocument(content, [&](std::string_view line) {
        done += line.size();
        job.PrintLine(line);
    });
    job.End();
    out.HandOver(title);
}

void TPrintCommands::FilePrintSetupExecute() {
    QPrintDialog dialog(&CurrentPrinter(), W.Window());
    dialog.setObjectName(QStringLiteral("PrintSetupDialog"));
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.exec();
}

void TPrintCommands::FilePageSetupExecute() {
    ShowPageSetup(
        W.Settings(), [this] { return PrinterMarginsMm(PrinterGeometry(UsablePrinter())); },
        W.Window());
}
