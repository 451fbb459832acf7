// Printing costs, each beside a baseline of the same run: a 10,000-section notebook (20 MB)
// printed to PDF against printing the same text through one QTextDocument of the page's size;
// the peak memory of printing a 100,000-section notebook (200 MB) against its size; and the
// print dialog opening on 100,000 sections against a plain QListView over their names; and
// Ctrl+P in the window until the print dialog shows, for a notebook with a 16 MB section name
// or a section of one 50 MB line, against the same for a small notebook.
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "WindowBench.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QStringListModel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/FileIO.h"
#include "core/Notebook.h"
#include "core/PrintLayout.h"
#include "core/uSection.h"
#include "navigator/SectionTreeView.h"
#include "printing/PrintJob.h"
#include "printing/uPrint.h"
#include "settings/LmkRegFile.h"
#include "shell/uLumko.h"

namespace {

std::string TempDir() {
    static TBenchDir dir("lumko-printbench");
    return dir.Path.string();
}

// Peak resident memory since the last reset, in bytes.
int64_t PeakRss() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}
int64_t CurrentRss() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}
void ResetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// count top-level sections of textSize bytes each, lines of 78 characters.
void Fill(TNotebook& nb, int count, size_t textSize) {
    nb.AddMode = 0;
    std::string line(78, 'x');
    for (size_t i = 8; i < line.size(); i += 9)
        line[i] = ' ';
    line += "\r\n";
    std::string text;
    while (text.size() < textSize)
        text += line;
    text.resize(textSize);
    for (int i = 0; i < count; ++i)
        nb.Tree().AddRoot("Section " + std::to_string(i))->Data()->Content = text;
}

TPrintContent AllSections(TNotebook& nb) {
    TPrintContent content;
    content.Info = content.Contents = true;
    content.Header = &nb.InfoList;
    content.Printed = "1/1/2026";
    for (TTreeNode* n = nb.Tree().GetFirstNode(); n; n = n->GetNext())
        content.Sections.push_back(n);
    return content;
}

// Prints the notebook as the print command does; returns the pages.
int PrintToPdf(TNotebook& nb, const std::string& file) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    printer.setPageSize(QPageSize(QPageSize::A4));
    TPrintContent content = AllSections(nb);
    TPrintJob job(printer, QFont(), nb.CodePage, DefaultPrintMargins());
    content.SeparatorLength = job.SeparatorLength();
    job.Begin();
    ComposePrintDocument(content, [&](std::string_view line) { job.PrintLine(line); });
    job.End();
    return job.Pages();
}

// The same work done by Qt's own text layout: the composed document laid out by QTextDocument
// in the text area's size and drawn page by page into a PDF, at the printer's resolution. Qt
// keeps positions in 26.6 fixed point, so one document taller than 2^25 dots overflows (about
// 2,700 A4 pages at 1200 dpi), and a lower resolution rounds line heights differently and so
// changes the pages. The document is laid out in pieces instead: each piece of about a
// megabyte ends its final pages at the last page that begins with a line of its own, and the
// next piece starts with that line, which is where one whole document would start that page.
// Returns the pages printed; pieces tells how many documents it took.
int PrintThroughQTextDocument(TNotebook& nb, const std::string& file, int& pieces) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    printer.setPageSize(QPageSize(QPageSize::A4));
    const TPrinterGeometry g = PrinterGeometry(printer);
    const TRect32 area = TextArea(g, DefaultPrintMargins());
    const QFont font(QFont(), &printer);
    TPrintContent content = AllSections(nb);
    content.SeparatorLength =
        TPrintJob(printer, QFont(), nb.CodePage, DefaultPrintMargins()).SeparatorLength();
    std::vector<QString> lines;
    ComposePrintDocument(content, [&](std::string_view line) {
        lines.push_back(QString::fromStdU16String(DecodeToUtf16(line, nb.CodePage)));
    });
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QSizeF page(area.Right - area.Left, area.Bottom - area.Top);
    printer.setFullPage(true);
    QPainter painter(&printer);
    constexpr qsizetype PieceChars = 1 << 20;
    int pages = 0;
    pieces = 0;
    for (size_t first = 0; first < lines.size(); ++pieces) {
        QString text;
        size_t end = first;
        while (end < lines.size() && text.size() < PieceChars) {
            if (end > first)
                text += QLatin1Char('\n');
            text += lines[end++];
        }
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&printer);
        doc.setDefaultFont(font);
        doc.setDefaultTextOption(option);
        doc.setPageSize(page);
        doc.setDocumentMargin(0);
        doc.setPlainText(text);
        int keep = doc.pageCount();
        size_t next = end;
        if (end < lines.size()) {
            keep = 0;
            size_t index = first;
            for (QTextBlock b = doc.begin(); b.isValid(); b = b.next(), ++index) {
                const QTextLayout* layout = b.layout();
                if (layout->lineCount() == 0)
                    continue;
                const double top = layout->position().y() + layout->lineAt(0).y();
                const int at = static_cast<int>(std::lround(top / page.height()));
                if (at > keep && std::abs(top - at * page.height()) < 0.5) {
                    keep = at;
                    next = index;
                }
            }
            if (keep == 0)
                return -1; // a piece without a page of its own: no count to compare
        }
        for (int i = 0; i < keep; ++i) {
            if (pages + i > 0)
                printer.newPage();
            painter.save();
            painter.translate(g.OffsetX + area.Left, g.OffsetY + area.Top - i * page.height());
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, i * page.height(), page.width(), page.height());
            painter.setClipRect(context.clip);
            doc.documentLayout()->draw(&painter, context);
            painter.restore();
        }
        pages += keep;
        first = next;
    }
    painter.end();
    return pages;
}

// The program's printout of 10,000 sections (20 MB) against the same document printed through
// one QTextDocument; the two must come to the same number of pages, or the comparison is void.
void Print10k(benchmark::State& state) {
    TNotebook nb;
    Fill(nb, 10000, 2048);
    const std::string file = TempDir() + "/10k.pdf";
    const std::string baseFile = TempDir() + "/10k-qtextdoc.pdf";
    double print = 0, layout = 0;
    int64_t layoutPeak = 0, printPeak = 0;
    int pages = 0, layoutPages = 0, pieces = 0;
    for (auto _ : state) {
        ResetPeak();
        int64_t base = CurrentRss();
        auto start = TClock::now();
        pages = PrintToPdf(nb, file);
        const double t = Seconds(start);
        print += t;
        state.SetIterationTime(t);
        printPeak = std::max(printPeak, PeakRss() - base);
        ResetPeak();
        base = CurrentRss();
        start = TClock::now();
        layoutPages = PrintThroughQTextDocument(nb, baseFile, pieces);
        layout += Seconds(start);
        layoutPeak = std::max(layoutPeak, PeakRss() - base);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["qtextdoc_s"] = layout / n;
    state.counters["x_qtextdoc"] = print / layout;
    state.counters["pages"] = pages;
    state.counters["qtextdoc_pages"] = layoutPages;
    state.counters["qtextdoc_pieces"] = pieces;
    state.counters["print_peak_MB"] = printPeak / 1e6;
    state.counters["qtextdoc_peak_MB"] = layoutPeak / 1e6;
    state.counters["pdf_MB"] = std::filesystem::file_size(file) / 1e6;
    state.counters["qtextdoc_pdf_MB"] = std::filesystem::file_size(baseFile) / 1e6;
    std::filesystem::remove(file);
    std::filesystem::remove(baseFile);
    if (layoutPages != pages)
        state.SkipWithError(("the baseline laid out " + std::to_string(layoutPages) +
                             " pages, the program printed " + std::to_string(pages))
                                .c_str());
}

void Print100kMemory(benchmark::State& state) {
    for (auto _ : state) {
        ResetPeak();
        const int64_t before = CurrentRss();
        const std::string file = TempDir() + "/100k.pdf";
        TNotebook nb;
        Fill(nb, 100000, 2048);
        const int64_t notebook = CurrentRss() - before;
        const auto start = TClock::now();
        const int pages = PrintToPdf(nb, file);
        state.SetIterationTime(Seconds(start));
        const int64_t peak = PeakRss() - before;
        state.counters["notebook_MB"] = notebook / 1e6;
        state.counters["peak_MB"] = peak / 1e6;
        state.counters["x_notebook"] = double(peak) / double(notebook);
        state.counters["pages"] = pages;
        std::filesystem::remove(file);
    }
}

void PrintDialog100k(benchmark::State& state) {
    TNotebook nb;
    Fill(nb, 100000, 16);
    QStringList names;
    for (TTreeNode* n = nb.Tree().GetFirstNode(); n; n = n->GetNext())
        names << QString::fromStdString(PrintRowText(0, n->Text()));
    double plain = 0;
    for (auto _ : state) {
        {
            const auto start = TClock::now();
            QStringListModel model(names);
            QListView view;
            view.setUniformItemSizes(true);
            view.setModel(&model);
            view.show();
            (void)QTest::qWaitForWindowExposed(&view);
            QCoreApplication::processEvents();
            plain += Seconds(start);
        }
        const auto start = TClock::now();
        TPrintForm form(nb.Tree(), nb.CodePage, nullptr, QStringLiteral("Printer"), {}, nullptr);
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        form.PrintSelectedRadioButton->click(); // the list shown as well
        QCoreApplication::processEvents();
        state.SetIterationTime(Seconds(start));
    }
    state.counters["listview_ms"] = plain / static_cast<double>(state.iterations()) * 1e3;
}

// A notebook of three sections; huge 0: all small, 1: the first one's name is 16 MB, 2: the
// first one's text is one line of 50 MB. The first section is the current one.
std::string MakeHugeNotebook(int huge) {
    const std::string path = TempDir() + "/huge" + std::to_string(huge) + ".nib";
    if (FileExists(path))
        return path;
    TNotebook nb;
    nb.AddMode = 0;
    std::string word = "xxxxxxxx ";
    std::string name = "First", text = "text";
    if (huge == 1)
        for (name.clear(); name.size() < (16u << 20);)
            name += word;
    if (huge == 2)
        for (text.clear(); text.size() < (50u << 20);)
            text += word;
    nb.Tree().AddRoot(name)->Data()->Content = text;
    nb.Tree().AddRoot("Second")->Data()->Content = "two";
    nb.Tree().AddRoot("Third")->Data()->Content = "three";
    WriteFileAtomic(path, nb.BuildImage());
    return path;
}

// Ctrl+P pressed in the window until the print dialog is shown and painted; list_ms: then
// choosing "Choose from list..." until the list is painted. The dialog is then cancelled.
void PrintDialogShows(benchmark::State& state) {
    const std::string path = MakeHugeNotebook(static_cast<int>(state.range(0)));
    TLumkoForm form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    form.OpenFile(QString::fromStdString(path));
    QCoreApplication::processEvents();
    double list = 0;
    for (auto _ : state) {
        // The window has the focus back from the dialog before, as for a user's Ctrl+P.
        form.activateWindow();
        (void)QTest::qWaitForWindowActive(&form);
        TClock::time_point start;
        double shown = -1;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TPrintForm*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            dialog->repaint();
            shown = Seconds(start);
            // Then the list of every section, as "Choose from list..." shows it.
            const auto listStart = TClock::now();
            dialog->PrintSelectedRadioButton->click();
            QCoreApplication::processEvents(); // the view lays its rows out
            dialog->SectionsCheckListBox->viewport()->repaint();
            list += Seconds(listStart);
            dialog->reject();
        });
        poll.start();
        start = TClock::now();
        QTest::keyClick(form.TV, Qt::Key_P, Qt::ControlModifier);
        poll.stop();
        if (shown < 0) {
            state.SkipWithError("the print dialog did not show");
            return;
        }
        state.SetIterationTime(shown);
    }
    state.counters["list_ms"] = list / static_cast<double>(state.iterations()) * 1e3;
}

} // namespace

BENCHMARK(PrintDialogShows)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"huge"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(Print10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Print100kMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PrintDialog100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    // The window's settings stay in the scratch folder.
    return RunWindowBenchmarks(argc, argv, TempDir());
}
