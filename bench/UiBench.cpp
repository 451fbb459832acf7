// The window's own costs, each against a baseline measured in the same run: start-up to the
// first shown section against a bare Qt main window built the same way, opening a 100,000
// section notebook until its first section shows against the core's load of the same file,
// switching between two kept sections of 5 MB text against the core's switch between them
// (and, for scale, the load of their file), moving a
// 10,000-section subtree with Move down against the core's own move, the memory of a notebook
// of a million sections open in the window against the core's, and one keystroke in the
// find-section box on 100,000 sections against a bare walk that upper-cases and matches every
// name, the information dialog on the 100,000-section notebook against the core's statistics
// walk; and the first visits of big sections: 5 MB of short lines, and one line of 1 MB.
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "WindowBench.h"
#include "CoreSwitch.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QWindow>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/FileIO.h"
#include "core/MoveRules.h"
#include "core/NotebookInfo.h"
#include "core/Notebook.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"
#include "navigator/SectionModel.h"
#include "navigator/SearchNodeForm.h"
#include "navigator/SearchNodeModel.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/InfoForm.h"
#include "shell/uLumko.h"

extern char** environ;

namespace {


const char* SelfPath = nullptr;

std::string TempDir() {
    static TBenchDir dir("lumko-uibench");
    return dir.Path.string();
}

// Writes a notebook of count root sections with textSize bytes of text each, in lines of 78
// characters or, with oneLine, as a single line of words.
std::string MakeNotebook(const std::string& name, int count, size_t textSize,
                         bool oneLine = false) {
    const std::string path = TempDir() + "/" + name;
    if (FileExists(path))
        return path;
    TNotebook nb;
    nb.AddMode = 0;
    std::string line(oneLine ? 9 : 78, 'x');
    line += oneLine ? " " : "\r\n";
    std::string text;
    while (text.size() < textSize)
        text += line;
    text.resize(textSize);
    for (int i = 0; i < count; ++i)
        nb.Tree().AddRoot("Section " + std::to_string(i))->Data()->Content = text;
    WriteFileAtomic(path, nb.BuildImage());
    return path;
}

// The core alone: the file read and parsed, the tree built, no window.
// Both sides of a comparison start from cold pages, not from what the allocator kept.
void ColdHeap() {
    malloc_trim(0);
}

double CoreLoad(const std::string& path) {
    ColdHeap();
    TNotebook nb;
    const auto start = TClock::now();
    nb.LoadNotebook(path);
    return Seconds(start); // freeing the notebook is not part of the load
}

// Builds the bare window the warm baseline builds.
void BuildBareWindow(QMainWindow& w) {
    w.menuBar()->addMenu("File")->addAction("New");
    auto* splitter = new QSplitter(&w);
    auto* tree = new QTreeView(splitter);
    auto* model = new QStandardItemModel(&w);
    model->appendRow(new QStandardItem("(No Name)"));
    tree->setModel(model);
    new QPlainTextEdit(splitter);
    w.setCentralWidget(splitter);
    w.statusBar()->showMessage("1 : 1");
}

void BareWindow(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = TClock::now();
        QMainWindow w;
        BuildBareWindow(w);
        w.show();
        benchmark::DoNotOptimize(QTest::qWaitForWindowExposed(&w));
        state.SetIterationTime(Seconds(start));
    }
}

void StartUp(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = TClock::now();
        TLumkoForm form;
        form.show();
        benchmark::DoNotOptimize(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();
        state.SetIterationTime(Seconds(start));
    }
}

// A child process: from the parent's spawn (t0) to the shown window, printed in ns. lumko
// starts as the program's main() does: settings store, main window, first section shown.
int RunChild(const char* kind, int64_t t0, int argc, char** argv) {
    QApplication app(argc, argv);
    int64_t shown = 0;
    if (std::strcmp(kind, "lumko") == 0) {
        CreateRegFile();
        {
            TLumkoForm form;
            form.show();
            (void)QTest::qWaitForWindowExposed(&form);
            QCoreApplication::processEvents();
            shown = MonotonicNs();
        }
        FreeRegFile();
    } else {
        QMainWindow w;
        BuildBareWindow(w);
        w.show();
        (void)QTest::qWaitForWindowExposed(&w);
        QCoreApplication::processEvents();
        shown = MonotonicNs();
    }
    std::printf("%lld\n", static_cast<long long>(shown - t0));
    return 0;
}

// Seconds from spawning a child of this benchmark until it shows its window.
double ColdStart(const char* kind) {
    const std::string t0 = std::to_string(MonotonicNs());
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char* args[] = {const_cast<char*>(SelfPath), const_cast<char*>("--child-startup"),
                    const_cast<char*>(kind), const_cast<char*>(t0.c_str()), nullptr};
    pid_t pid = 0;
    posix_spawn(&pid, SelfPath, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    char buffer[64] = {};
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer - 1);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return n > 0 ? std::atof(buffer) / 1e9 : 0;
}

// Whole start-up of a fresh process, against a fresh process showing the bare window,
// alternating so that both see the same machine.
void ColdStartUp(benchmark::State& state) {
    double bare = 0, lumko = 0;
    bool bareFirst = true;
    for (auto _ : state) {
        if (bareFirst)
            bare += ColdStart("bare");
        const double t = ColdStart("lumko");
        if (!bareFirst)
            bare += ColdStart("bare");
        bareFirst = !bareFirst;
        lumko += t;
        state.SetIterationTime(t);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bare / n * 1e3;
    state.counters["x_bare"] = lumko / bare;
}

void OpenLarge(benchmark::State& state) {
    const std::string path = MakeNotebook("large.nib", static_cast<int>(state.range(0)), 2048);
    double core = 0, window = 0;
    for (auto _ : state) {
        core += CoreLoad(path);
        TLumkoForm form;
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        ColdHeap();
        const auto start = TClock::now();
        form.OpenFile(QString::fromStdString(path));
        QCoreApplication::processEvents();
        const double t = Seconds(start);
        window += t;
        state.SetIterationTime(t);
    }
    state.counters["core_s"] = core / static_cast<double>(state.iterations());
    state.counters["x_core"] = window / core;
    state.SetBytesProcessed(static_cast<int64_t>(std::filesystem::file_size(path)) *
                            state.iterations());
}

// Bytes in use in the heap (Qt's and the core's), headers and rounding included; a large
// block counts whole, also the part never touched.
double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Bytes of the process in memory, freed blocks handed back first.
double Resident() {
    ColdHeap();
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// A million sections without text, as a file of names only: what stays in memory once the
// window shows them (tree, item model and view) against the core alone, as heap in use and
// as resident memory.
void WindowMemory(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const std::string path = MakeNotebook("names.nib", count, 0);
    double core = 0, window = 0, coreResident = 0, windowResident = 0;
    for (auto _ : state) {
        {
            TNotebook nb;
            const double resident = Resident();
            const double before = HeapInUse();
            nb.LoadNotebook(path);
            core = HeapInUse() - before;
            coreResident = Resident() - resident;
        }
        TLumkoForm form;
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        QCoreApplication::processEvents();
        const double resident = Resident();
        const double before = HeapInUse();
        const auto start = TClock::now();
        form.OpenFile(QString::fromStdString(path));
        // The view lays its rows out when it is next shown.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        state.SetIterationTime(Seconds(start));
        window = HeapInUse() - before;
        windowResident = Resident() - resident;
    }
    state.counters["core_B/section"] = core / count;
    state.counters["window_B/section"] = window / count;
    state.counters["x_core"] = window / core;
    state.counters["core_rss_B/section"] = coreResident / count;
    state.counters["window_rss_B/section"] = windowResident / count;
    state.counters["x_core_rss"] = windowResident / coreResident;
}

// Opens path and times switches back and forth between its first two sections, both shown
// once before, so every timed switch returns to a section shown already. Returns the total.
double SwitchBackAndForth(benchmark::State& state, const std::string& path) {
    TLumkoForm form;
    form.resize(800, 600);
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    form.OpenFile(QString::fromStdString(path));
    TTreeNode* a = form.Notebook.Tree().NodeAt(0);
    TTreeNode* b = form.Notebook.Tree().NodeAt(1);
    form.SelectSection(b);
    form.SelectSection(a);
    QCoreApplication::processEvents();
    bool toB = true;
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        form.SelectSection(toB ? b : a);
        QCoreApplication::processEvents();
        const double t = Seconds(start);
        total += t;
        state.SetIterationTime(t);
        toB = !toB;
    }
    return total;
}

// Against the core's own switch between the same two sections, as often as the window's;
// the load of the whole file, as often again, is there for scale.
void SwitchLarge(benchmark::State& state) {
    const std::string path = MakeNotebook("two-5mb.nib", 2, 5u << 20);
    const double total = SwitchBackAndForth(state, path);
    const int runs = static_cast<int>(state.iterations());
    const double window = total / runs;
    const double core = CoreSwitchMean(path, runs);
    double load = 0;
    for (int i = 0; i < runs; ++i)
        load += CoreLoad(path);
    load /= runs;
    state.counters["core_switch_us"] = core * 1e6;
    state.counters["x_core"] = window / core;
    state.counters["core_load_s"] = load;
    state.counters["x_load"] = window / load;
}

// A first section "Big" holding 100 children of 99 children each (10,000 sections with
// itself), then two small ones.
void BuildMoveTree(TSectionTree& tree) {
    TTreeNode* big = tree.AddRoot("Big");
    for (int i = 0; i < 100; ++i) {
        TTreeNode* child = tree.AddChild(big, "Child " + std::to_string(i));
        for (int j = 0; j < 99; ++j)
            tree.AddChild(child, "Leaf " + std::to_string(j));
    }
    tree.AddRoot("X");
    tree.AddRoot("Y");
}

// One "Move down" of the big subtree and back, as the window runs the command: with the
// subtree collapsed (0) or every section of it expanded and laid out in the view (1).
void MoveSubtree(benchmark::State& state) {
    const bool expanded = state.range(0) != 0;
    const std::string path = TempDir() + "/move.nib";
    TNotebook source;
    source.AddMode = 0;
    BuildMoveTree(source.Tree());
    source.SaveNotebook(path);

    // The core alone: the same command's place and move, no window.
    TNotebook core;
    core.AddMode = 0;
    BuildMoveTree(core.Tree());
    TTreeNode* coreBig = core.Tree().Root(0);
    double coreTotal = 0;
    int coreRuns = 0;
    for (int i = 0; i < 2000; ++i) {
        const auto start = TClock::now();
        const auto place = OrderPlace(i % 2 ? TOrderCommand::Up : TOrderCommand::Down, coreBig);
        MoveSection(core.Tree(), coreBig, *place);
        coreTotal += Seconds(start);
        ++coreRuns;
    }

    TLumkoForm form;
    form.resize(800, 600);
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    form.OpenFile(QString::fromStdString(path));
    TSectionTree& tree = form.Notebook.Tree();
    TTreeNode* big = tree.Root(0);
    form.SelectSection(big);
    if (expanded)
        tree.SetExpandedAll(true);
    QCoreApplication::processEvents();
    int moves = 0;
    QObject::connect(form.Model, &QAbstractItemModel::rowsMoved, [&moves] { ++moves; });
    TAction* down = form.Action(QStringLiteral("OrderDown"));
    TAction* up = form.Action(QStringLiteral("OrderUp"));
    bool toDown = true;
    double total = 0, command = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        (toDown ? down : up)->Execute();
        command += Seconds(start);
        // The view lays out and paints what moved.
        QCoreApplication::processEvents();
        const double t = Seconds(start);
        total += t;
        state.SetIterationTime(t);
        toDown = !toDown;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["model_moves_per_op"] = moves / n;
    // The same window work for a single section ("X" down and up), for what the subtree's
    // size adds.
    form.SelectSection(tree.Root(1));
    QCoreApplication::processEvents();
    double leaf = 0;
    for (int i = 0; i < 200; ++i) {
        const auto start = TClock::now();
        (i % 2 ? up : down)->Execute();
        QCoreApplication::processEvents();
        leaf += Seconds(start);
    }
    state.counters["core_us"] = coreTotal / coreRuns * 1e6;
    state.counters["command_us"] = command / n * 1e6;
    state.counters["x_core"] = total / n / (coreTotal / coreRuns);
    state.counters["leaf_us"] = leaf / 200 * 1e6;
    state.counters["x_leaf"] = total / n / (leaf / 200);
    state.counters["sections"] = tree.Count();
}

// The least a search can do: every name decoded, upper-cased by the locale and matched.
double MatchWalk(const TSectionTree& tree, TCodePage cp, const QString& pattern, int& matches) {
    const QLocale locale;
    const auto start = TClock::now();
    const QString p = locale.toUpper(pattern);
    matches = 0;
    for (TTreeNode* n = tree.GetFirstNode(); n; n = n->GetNext()) {
        const QString name = QString::fromStdU16String(DecodeToUtf16(n->Text(), cp));
        if (locale.toUpper(name).indexOf(p) >= 0)
            ++matches;
    }
    return Seconds(start);
}

// From the key press in the box until the list is refilled, laid out and painted. The key
// is typed into an empty box; the box is emptied again outside the measured time.
void FindKeystroke(benchmark::State& state) {
    const std::string path =
        MakeNotebook("find.nib", static_cast<int>(state.range(0)), 0);
    const auto key = static_cast<Qt::Key>(state.range(1));
    const QString typed = QString(QChar(static_cast<char16_t>(key))).toLower();
    TLumkoForm form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    form.OpenFile(QString::fromStdString(path));
    auto* dialog = form.findChild<TSearchNodeForm*>();
    dialog->ShowFindSectionDialog(form.Notebook.Tree());
    (void)QTest::qWaitForWindowExposed(dialog);
    QCoreApplication::processEvents();
    double walk = 0, total = 0;
    int matches = 0;
    for (auto _ : state) {
        walk += MatchWalk(form.Notebook.Tree(), form.Notebook.CodePage, typed, matches);
        const auto start = TClock::now();
        QTest::keyClick(dialog->Edit, key);
        QCoreApplication::processEvents();
        dialog->ListBox->viewport()->repaint();
        const double t = Seconds(start);
        total += t;
        state.SetIterationTime(t);
        if (dialog->Model()->rowCount() != matches)
            state.SkipWithError("the list and the walk disagree");
        dialog->Edit->clear();
        QCoreApplication::processEvents();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["entries"] = matches;
    state.counters["walk_ms"] = walk / n * 1e3;
    state.counters["x_walk"] = total / walk;
}

// Each switch goes to a section not shown before in this window.
void SwitchFirst(benchmark::State& state) {
    const bool oneLine = state.range(0) != 0;
    const size_t size = oneLine ? 1u << 20 : 5u << 20;
    const int count = static_cast<int>(state.max_iterations) + 1;
    const std::string path = MakeNotebook(oneLine ? "first-1mb-line.nib" : "first-5mb.nib",
                                          count, size, oneLine);
    TLumkoForm form;
    form.resize(800, 600);
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    form.OpenFile(QString::fromStdString(path));
    QCoreApplication::processEvents();
    int next = 1;
    for (auto _ : state) {
        const auto start = TClock::now();
        form.SelectSection(form.Notebook.Tree().NodeAt(next++));
        QCoreApplication::processEvents();
        state.SetIterationTime(Seconds(start));
    }
}

// Back and forth between two sections that are each one line of 1 MB.
void SwitchOneLine(benchmark::State& state) {
    SwitchBackAndForth(state, MakeNotebook("two-1mb-line.nib", 2, 1u << 20, true));
}

// The information dialog over the 100,000-section notebook, from the command until it shows,
// and until its statistics page shows, against the core's walk that computes those figures.
void InfoLarge(benchmark::State& state) {
    const std::string path = MakeNotebook("large.nib", static_cast<int>(state.range(0)), 2048);
    TLumkoForm form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    form.OpenFile(QString::fromStdString(path));
    QCoreApplication::processEvents();
    TNotebook& nb = form.Notebook;
    double core = 0, dialog = 0, build = 0, stats = 0;
    for (auto _ : state) {
        auto start = TClock::now();
        benchmark::DoNotOptimize(NotebookStats(nb.InfoList, nb.Tree()));
        core += Seconds(start);
        start = TClock::now();
        {
            TInfoForm info(nb, &form);
            const double built = Seconds(start);
            info.show();
            // No polling pauses: the time is the dialog's own.
            while (!info.windowHandle() || !info.windowHandle()->isExposed())
                QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            const double t = Seconds(start);
            build += built;
            dialog += t;
            state.SetIterationTime(t);
            info.PageControl->setCurrentIndex(3);
            QCoreApplication::processEvents();
            stats += Seconds(start);
        }
        QCoreApplication::processEvents();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["core_ms"] = core / n * 1e3;
    state.counters["built_ms"] = build / n * 1e3;
    state.counters["x_core"] = dialog / core;
    state.counters["stats_ms"] = stats / n * 1e3;
    state.counters["stats_x_core"] = stats / core;
}

} // namespace

BENCHMARK(ColdStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(OpenLarge)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WindowMemory)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SwitchLarge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(SwitchFirst)->ArgName("one_line")->Arg(0)->Arg(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(SwitchOneLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(InfoLarge)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(MoveSubtree)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
// 'S' matches every section, '7' about four in ten.
BENCHMARK(FindKeystroke)
    ->Args({100000, Qt::Key_S})
    ->Args({100000, Qt::Key_7})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && std::strcmp(argv[1], "--child-startup") == 0)
        return RunChild(argv[2], std::atoll(argv[3]), argc, argv);
    SelfPath = "/proc/self/exe";
    return RunWindowBenchmarks(argc, argv, TempDir());
}
