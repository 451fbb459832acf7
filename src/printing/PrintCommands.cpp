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
#include <cstdio>
#include <sys/stat.h>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/Notebook.h"
#include "core/PrintLayout.h"
#include "core/uUtils.h"
#include "editor/EditorAdapter.h"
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

// A printout to a PDF file is written beside its target under another name and takes the
// target's name only when complete: a job that fails or is cancelled leaves no file that
// looks like a whole printout, and an older file of that name stays as it was.
class TPdfTarget {
public:
    TPdfTarget(QPrinter& printer, const QString& target) : Printer(printer), Target(target) {
        const QFileInfo info(target);
        QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                            QStringLiteral(".XXXXXX.part"));
        temp.setAutoRemove(false);
        if (!temp.open())
            throw ELumkoError(FormatStr("Can not create file \"%s\".",
                                        Shown(target).toUtf8().constData()));
        Temp = temp.fileName();
        temp.close();
        Printer.setOutputFileName(Temp);
    }
    ~TPdfTarget() {
        if (!Temp.isEmpty())
            QFile::remove(Temp);
        Printer.setOutputFileName(Target);
    }
    void Commit() {
        // The temporary file was made private; the printout gets what any new file gets.
        const mode_t mask = umask(0);
        umask(mask);
        chmod(QFile::encodeName(Temp).constData(), 0666 & ~mask);
        if (std::rename(QFile::encodeName(Temp).constData(),
                        QFile::encodeName(Target).constData()) != 0)
            throw ELumkoError(FormatStr("Can not write file \"%s\".",
                                        Shown(Target).toUtf8().constData()));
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

    std::unique_ptr<TPdfTarget> pdf;
    if (IsPdfPrinter(printer))
        pdf = std::make_unique<TPdfTarget>(printer, AskPdfFileName(title));
    printer.setDocName(title);
    printer.setCreator(QStringLiteral("Lumko"));
    TPrintJob job(printer, W.EditorWidget().font(), nb.CodePage,
                  W.Settings() ? W.Settings()->ReadPrintMargins() : DefaultPrintMargins());
    content.SeparatorLength = job.SeparatorLength();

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
    if (pdf)
        pdf->Commit();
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
