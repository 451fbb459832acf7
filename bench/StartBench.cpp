// Start-up with long file lists in the settings: a fresh process, from its spawn to the shown
// main window (settings store, window, menus, first section), with a settings file that holds
// a "Recent" or "FavoriteList" key of many values, against the same start with an empty
// settings file. The bare read of the file (the store's read and parse, once, in a fresh
// process as well) is measured beside each start; x_empty_after_read is (start - read) /
// empty start.
#include <benchmark/benchmark.h>

#include "BenchUtil.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/uUtils.h"
#include "settings/LmkRegFile.h"
#include "settings/RegStore.h"
#include "shell/uLumko.h"

extern char** environ;

namespace {

const char Root[] = "HKEY_CURRENT_USER\\Software\\Lumko";

TBenchDir& Dir() {
    static TBenchDir dir("lumko-startbench");
    return dir;
}

// Which list the values go into.
enum TListKind { Recent = 0, Favorites = 1 };

// The settings text: empty without entries, else the program's key with "InstallDir" as this
// program records it (so that the start writes nothing) and count list values.
std::string MakeText(TListKind kind, int64_t count) {
    if (count == 0)
        return std::string();
    std::string text = "REGEDIT4\n\n";
    text += FormatStr("[%s]\n\"InstallDir\"=\"%s\"\n\n", Root, ProgramFolder().c_str());
    const char* section = kind == Recent ? "Recent" : "FavoriteList";
    const char* prefix = kind == Recent ? "RecentFile" : "FavoriteFile";
    text += FormatStr("[%s\\%s]\n", Root, section);
    for (int64_t i = 0; i < count; ++i)
        text += FormatStr("\"%s%lld\"=\"/home/user/notes/notebook %lld.nib\"\n", prefix,
                          static_cast<long long>(i), static_cast<long long>(i));
    return text;
}

const std::string& Text(TListKind kind, int64_t count) {
    static std::map<std::pair<int, int64_t>, std::string> texts;
    std::string& t = texts[{kind, count}];
    if (t.empty() && count > 0)
        t = MakeText(kind, count);
    return t;
}

// The file as an earlier session left it: written, then dated an hour back (a file changed
// a moment ago is looked at again at every read, which is not the start being measured).
std::string PutSettings(const std::string& text) {
    const std::string path = (Dir().Path / "start.reg").string();
    WriteFileAtomic(path, text);
    DateBack(path);
    return path;
}

// A child: the store's own work on the file, once (read, parse), in a fresh process as the
// start has it; prints its nanoseconds.
int RunReadChild(const char* path) {
    const int64_t t0 = MonotonicNs();
    TRegStore store(path);
    benchmark::DoNotOptimize(store.Data().Sections.size());
    std::printf("%lld\n", static_cast<long long>(MonotonicNs() - t0));
    std::fflush(stdout);
    _exit(0);
}

// A child: starts as the program's main() does and prints the nanoseconds from the parent's
// spawn (t0) to the shown window. It ends at once: closing would store the placement.
int RunChild(int64_t t0, int argc, char** argv) {
    QApplication app(argc, argv);
    CreateRegFile();
    auto* form = new TLumkoForm;
    form->show();
    (void)QTest::qWaitForWindowExposed(form);
    QCoreApplication::processEvents();
    const int64_t shown = MonotonicNs();
    std::printf("%lld\n", static_cast<long long>(shown - t0));
    std::fflush(stdout);
    _exit(0);
}

// Runs this program as a child with args and returns the seconds it prints.
double RunChildFor(const char* mode, const std::string& arg) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char self[] = "/proc/self/exe";
    char* args[] = {self, const_cast<char*>(mode), const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    char buffer[64] = {};
    const ssize_t n = spawned == 0 ? read(pipeFds[0], buffer, sizeof buffer - 1) : 0;
    close(pipeFds[0]);
    int status = 0;
    if (spawned == 0)
        waitpid(pid, &status, 0);
    return n > 0 ? std::atof(buffer) / 1e9 : 0;
}

// Seconds from spawning a child until it shows its window, with settings file path.
double ColdStart(const std::string& path) {
    setenv("LUMKO_SETTINGS", path.c_str(), 1);
    return RunChildFor("--child-start", std::to_string(MonotonicNs()));
}

double BareRead(const std::string& path) {
    return RunChildFor("--child-read", path);
}

// Arguments: the list (0 recent, 1 favorites) and its number of values. Each round starts
// once with an empty file and once with the list file, alternating which goes first.
void StartWithList(benchmark::State& state) {
    const auto kind = static_cast<TListKind>(state.range(0));
    const std::string& text = Text(kind, state.range(1));
    double empty = 0, start = 0, read = 0;
    bool emptyFirst = true;
    for (auto _ : state) {
        if (emptyFirst)
            empty += ColdStart(PutSettings(std::string()));
        const std::string path = PutSettings(text);
        read += BareRead(path);
        const double t = ColdStart(path);
        if (!emptyFirst)
            empty += ColdStart(PutSettings(std::string()));
        emptyFirst = !emptyFirst;
        start += t;
        state.SetIterationTime(t);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["empty_ms"] = empty / n * 1e3;
    state.counters["read_ms"] = read / n * 1e3;
    state.counters["x_empty_after_read"] = (start - read) / empty;
}

} // namespace

BENCHMARK(StartWithList)
    ->ArgNames({"favorites", "values"})
    ->Args({Recent, 40000})
    ->Args({Favorites, 40000})
    ->Args({Recent, 80000})
    ->Args({Favorites, 80000})
    ->Args({Recent, 1000000})
    ->Args({Favorites, 1000000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::strcmp(argv[1], "--child-start") == 0)
        return RunChild(std::atoll(argv[2]), argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--child-read") == 0)
        return RunReadChild(argv[2]);
    setenv("XDG_RUNTIME_DIR", Dir().Path.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
