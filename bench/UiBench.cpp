// The window's own costs, each against a baseline measured in the same run: start-up to the
// first shown section against a bare Qt main window built the same way, opening a 100,000
// section notebook until its first section shows against the core's load of the same file,
// switching between two sections of 5 MB text against the core load of their file, and the
// information dialog on the large notebook against the core's statistics walk.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <QWindow>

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
#include "core/Notebook.h"
#include "core/NotebookInfo.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"
#include "settings/LmkRegFile.h"
#include "shell/InfoForm.h"
#include "shell/uLumko.h"

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// CLOCK_MONOTONIC is one clock for every process, so a child can measure from its parent's
// spawn call to its own shown window.
int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const char* SelfPath = nullptr;

double Seconds(TClock::time_point from) {
    return std::chrono::duration<double>(TClock::now() - from).count();
}

std::string TempDir() {
    static std::string dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "lumko-uibench-XXXXXX").string();
        return std::string(mkdtemp(tmpl.data()));
    }();
    return dir;
}

// Writes a notebook of count root sections with textSize bytes of text each.
std::string MakeNotebook(const std::string& name, int count, size_t textSize) {
    const std::string path = TempDir() + "/" + name;
    if (FileExists(path))
        return path;
    TNotebook nb;
    nb.AddMode = 0;
    std::string line(78, 'x');
    line += "\r\n";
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

void SwitchLarge(benchmark::State& state) {
    const std::string path = MakeNotebook("two-5mb.nib", 2, 5u << 20);
    const double core = CoreLoad(path);
    TLumkoForm form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    form.OpenFile(QString::fromStdString(path));
    TTreeNode* a = form.Notebook.Tree().NodeAt(0);
    TTreeNode* b = form.Notebook.Tree().NodeAt(1);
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
    state.counters["core_load_s"] = core;
    state.counters["x_core"] = total / static_cast<double>(state.iterations()) / core;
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
BENCHMARK(SwitchLarge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(InfoLarge)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && std::strcmp(argv[1], "--child-startup") == 0)
        return RunChild(argv[2], std::atoll(argv[3]), argc, argv);
    SelfPath = "/proc/self/exe";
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
