// Where a finished print job goes. Every job is first printed whole into a file of its own;
// only then is it handed over: the PDF printer's file takes the name the user chose, a
// printer's is sent to the print server (CUPS), whose answer is checked, since Qt's own CUPS
// engine drops a refusal (a queue that rejects jobs) without a word.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QPrinter;

struct TFinishedJob {
    QString Printer; // the printer's name as the user sees it, for messages
    QString Queue;   // the print server's queue; empty for the PDF printer
    QString File;    // the printout, a PDF file
    QString Target;  // the PDF printer's chosen file name
    QString Title;
    // The print server's options: paper, copies, sides, orientation and those of the setup.
    std::vector<std::pair<QByteArray, QByteArray>> Options;
};

// The job as the printer is set up now (queue, options), printed into file.
TFinishedJob FinishedJob(const QPrinter& printer, const QString& file, const QString& target,
                         const QString& title);

// Throws ELumkoError naming the printer and the server's reason when the job is refused.
void SubmitToPrintServer(const TFinishedJob& job);
// Throws ELumkoError when the file cannot take the target's name.
void CommitPdfFile(const TFinishedJob& job);

// Commits the PDF printer's file or submits a printer's job; tests put something in between
// (an empty function restores this).
void HandOverJob(const TFinishedJob& job);
void SetJobHandOver(std::function<void(const TFinishedJob&)> handOver);
