/*
 * Describes a finished printout and delivers it. FinishedJob copies what delivery needs out of the
 * QPrinter, so later steps work from the TFinishedJob alone. An empty Queue marks the PDF printer:
 * HandOverJob then renames the file to its target, and otherwise sends it to CUPS. Both ways
 * report failure by throwing ELumkoError. A function set through SetJobHandOver takes the place of
 * both.
 */
#include "printing/JobHandOver.h"

#include <QFile>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <cstdio>
#include <cups/cups.h>
#include <sys/stat.h>

#include "core/Errors.h"
#include "core/uUtils.h"
#include "printing/PrintJob.h"

namespace {

// The static inside the function is built on first use, so it is ready whatever order files are
// initialised in. Returning a reference lets SetJobHandOver assign to it.
std::function<void(const TFinishedJob&)>& HandOverHook() {
    static std::function<void(const TFinishedJob&)> hook;
    return hook;
}

// The options of the CUPS page of Qt's print dialog, name and value in turn, under the key
// that Qt's print support gives them (not in its public headers).
constexpr auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

} // namespace

TFinishedJob FinishedJob(const QPrinter& printer, const QString& file, const QString& target,
                         const QString& title) {
    TFinishedJob job;
    job.Printer = PrinterName(printer);
    // For a PDF printer Queue stays empty, which HandOverJob relies on. Otherwise a name such as
    // "Office/draft" gives the queue "Office".
    if (!IsPdfPrinter(printer))
        // The server knows the queue without the instance that Qt adds behind a slash.
        job.Queue = printer.printerName().section(QLatin1Char('/'), 0, 0);
    job.File = file;
    job.Target = target;
    job.Title = title;
    // A PDF file is only renamed, so server options would have no use.
    if (job.Queue.isEmpty())
        return job;
    auto add = [&job](const char* name, const QByteArray& value) {
        job.Options.emplace_back(QByteArray(name), value);
    };
    const QPageLayout layout = printer.pageLayout();
    add("media", layout.pageSize().key().toUtf8());
    if (printer.copyCount() > 1) {
        add("copies", QByteArray::number(printer.copyCount()));
        if (printer.collateCopies())
            add("Collate", "True");
    }
    // Automatic duplex needs the orientation: portrait pages turn on the long edge, landscape
    // pages on the short one. An edge chosen outright is passed on as it is.
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        add("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        add("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide:
        add("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        add("sides", "two-sided-short-edge");
        break;
    }
    if (!portrait)
        add("landscape", "");
    const QStringList cups = printer.printEngine()->property(CupsOptionsKey).toStringList();
    // Takes the list two by two and ignores a name left without a value: five entries give the
    // pairs 0-1 and 2-3. They are added after the options above, without looking for names already
    // there.
    for (qsizetype i = 0; i + 1 < cups.size(); i += 2)
        job.Options.emplace_back(cups[i].toUtf8(), cups[i + 1].toUtf8());
    return job;
}

void SubmitToPrintServer(const TFinishedJob& job) {
    // The entries only point into the byte arrays of job.Options, so job must stay unchanged until
    // cupsPrintFile2 returns. The casts are there because the CUPS struct has non-const pointers.
    std::vector<cups_option_t> options;
    options.reserve(job.Options.size());
    for (const auto& [name, value] : job.Options)
        options.push_back(
            {const_cast<char*>(name.constData()), const_cast<char*>(value.constData())});
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, job.Queue.toUtf8().constData(),
                                  QFile::encodeName(job.File).constData(),
                                  job.Title.toUtf8().constData(), static_cast<int>(options.size()),
                                  options.empty() ? nullptr : options.data());
    // CUPS returns the job's id, or 0 on failure. The reason is read at once, before another CUPS
    // call can replace it.
    if (id <= 0) {
        const char* reason = cupsLastErrorString();
        throw ELumkoError(FormatStr("The printer \"%s\" did not take the job: %s",
                                    job.Printer.toUtf8().constData(),
                                    reason && *reason ? reason : "no reason given"));
    }
}

void CommitPdfFile(const TFinishedJob& job) {
    // The job's file was made private; the printout gets what any new file gets.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so the old value goes straight back.
    umask(mask);
    // With a mask of 022 this gives 0644. It is done before the rename, so the target appears with
    // its final permissions.
    chmod(QFile::encodeName(job.File).constData(), 0666 & ~mask);
    // Replaces an existing target in one step. A rename cannot cross file systems, so the job's
    // file has to be on the same one as the target.
    if (std::rename(QFile::encodeName(job.File).constData(),
                    QFile::encodeName(job.Target).constData()) != 0)
        throw ELumkoError(
            FormatStr("Can not write file \"%s\".", ShownPath(job.Target.toStdString()).c_str()));
}

// An empty std::function tests false, which is how setting one brings back the normal delivery.
void HandOverJob(const TFinishedJob& job) {
    if (HandOverHook())
        HandOverHook()(job);
    else if (job.Queue.isEmpty())
        CommitPdfFile(job);
    else
        SubmitToPrintServer(job);
}

void SetJobHandOver(std::function<void(const TFinishedJob&)> handOver) {
    HandOverHook() = std::move(handOver);
}
