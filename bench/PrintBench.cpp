// Printing costs, each beside a baseline of the same run: a 10,000-section notebook (20 MB)
// printed to PDF against laying the same text out in one QTextDocument of the page's size;
// the peak memory of printing a 100,000-section notebook (200 MB) against its size; and the
// print dialog opening on 100,000 sections against a plain QListView over their names; and
// Ctrl+P in the window until the print dialog shows, for a notebook with a 16 MB section name
// or a section of one 50 MB line, against the same for a small notebook.
#include <benchmark/benchmark.h>

#include "BenchUtil.h"

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QListView>
#include <QRadioButton>
#include <QPrinter>
#include <QStringListModel>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>

#include "core/CodePage.h"
#include "core/FileIO.h"
#include "core/Notebook.h"
#include "core/PrintLayout.h"
#include "core/uSection.h"
#include "printing/PrintJob.h"
#include "printing/uPrint.h"
#include "settings/LmkRegFile.h"
#include "navigator/SectionTreeView.h"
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

// The same document in one QTextDocument of the text area's size, laid out whole.
int LayOutInOneDocument(TNotebook& nb) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    TPrintContent content = AllSections(nb);
    QString text;
    ComposePrintDocument(content, [&](std::string_view line) {
        text += QString::fromStdU16String(DecodeToUtf16(line, nb.CodePage));
        text += QLatin1Char('\n');
    });
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&printer);
    doc.setDefaultFont(QFont(QFont(), &printer));
    const TPrinterGeometry g = PrinterGeometry(printer);
    const TRect32 area = TextArea(g, DefaultPrintMargins());
    doc.setPageSize(QSizeF(area.Right - area.Left, area.Bottom - area.Top));
    doc.setDocumentMargin(0);
    doc.setPlainText(text);
    return doc.pageCount();
}

void Print10k(benchmark::State& state) {
    TNotebook nb;
    Fill(nb, 10000, 2048);
    const std::string file = TempDir() + "/10k.pdf";
    double layout = 0;
    int64_t layoutPeak = 0, printPeak = 0;
    int pages = 0, layoutPages = 0;
    for (auto _ : state) {
        const int64_t base = CurrentRss();
        ResetPeak();
        auto start = TClock::now();
        layoutPages = LayOutInOneDocument(nb);
        layout += Seconds(start);
        layoutPeak = std::max(layoutPeak, PeakRss() - base);
        ResetPeak();
        start = TClock::now();
        pages = PrintToPdf(nb, file);
        state.SetIterationTime(Seconds(start));
        printPeak = std::max(printPeak, PeakRss() - base);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["qtextdoc_s"] = layout / n;
    state.counters["pages"] = pages;
    state.counters["qtextdoc_pages"] = layoutPages;
    state.counters["print_peak_MB"] = printPeak / 1e6;
    state.counters["qtextdoc_peak_MB"] = layoutPeak / 1e6;
    state.counters["pdf_MB"] = std::filesystem::file_size(file) / 1e6;
    std::filesystem::remove(file);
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

// Ctrl+P pressed in the window until the print dialog is shown and painted; the dialog is
// then cancelled.
void PrintDialogShows(benchmark::State& state) {
    const std::string path = MakeHugeNotebook(static_cast<int>(state.range(0)));
    TLumkoForm form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    form.OpenFile(QString::fromStdString(path));
    QCoreApplication::processEvents();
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings stay in the scratch folder.
    const std::string settings = TempDir() + "/bench.reg";
    setenv("LUMKO_SETTINGS", settings.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", TempDir().c_str(), 1);
    QApplication app(argc, argv);
    CreateRegFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeRegFile();
    std::filesystem::remove_all(TempDir());
    return 0;
}
