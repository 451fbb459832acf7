// Load and save of whole notebooks, measured against a plain read or write of the same bytes
// in the same run, the peak memory of a load and a save in a fresh process, and the memory a
// loaded section costs. Generated files live in a temporary folder under $TMPDIR that is
// removed at exit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchUtil.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "core/uSection.h"

extern char** environ;

static constexpr size_t TextSize = 2048;


// Every allocation of the process, counted by the size the allocator really hands out, so
// that a benchmark can report the peak of an operation and not only what stays afterwards.
static size_t GLiveBytes = 0, GPeakBytes = 0;

static void* CountedAlloc(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    GLiveBytes += malloc_usable_size(p);
    GPeakBytes = std::max(GPeakBytes, GLiveBytes);
    return p;
}

static void CountedFree(void* p) noexcept {
    if (!p)
        return;
    GLiveBytes -= malloc_usable_size(p);
    std::free(p);
}

void* operator new(size_t n) { return CountedAlloc(n); }
void* operator new[](size_t n) { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

// Bytes in use in the heap, headers and rounding included, as the allocator counts them.
static double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Hands freed memory back to the system, so that the operation measured next and its plain
// counterpart both start from cold pages instead of whichever the allocator kept from before.
static void ColdHeap() {
    malloc_trim(0);
}

static double Seconds(TClock::time_point from, TClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The temporary folder of this run.
static TBenchDir& Dir() {
    static TBenchDir dir("lumko-bench");
    return dir;
}

static std::string RandomText(uint32_t& seed) {
    return BenchText(seed, TextSize);
}

// A notebook of sections nested up to four levels deep.
static std::unique_ptr<TNotebook> MakeNotebook(int sections) {
    auto notebook = std::make_unique<TNotebook>();
    notebook->InfoList.SetValue("Name", "Benchmark");
    notebook->InfoList.SetValue("Author", "lumko bench");
    static const size_t Levels[] = {0, 1, 2, 1, 2, 3, 2, 1};
    std::vector<TTreeNode*> path;
    uint32_t seed = 12345;
    notebook->BeginBusy();
    for (int i = 0; i < sections; ++i) {
        const size_t level = Levels[i % 8];
        path.resize(level);
        TTreeNode* parent = level ? path.back() : nullptr;
        TTreeNode* node = notebook->Tree().AddChild(parent, "Section " + std::to_string(i));
        node->Data()->Content = RandomText(seed);
        path.push_back(node);
    }
    notebook->EndBusy();
    notebook->Tree().Select(notebook->Tree().GetFirstNode());
    return notebook;
}

struct TBenchCase {
    std::string Path;
    std::unique_ptr<TNotebook> Notebook;
    std::string Image;
};

// One generated notebook per size, written once and kept for the whole run.
static TBenchCase& Case(int sections) {
    static std::map<int, TBenchCase> cases;
    TBenchCase& c = cases[sections];
    if (c.Path.empty()) {
        c.Notebook = MakeNotebook(sections);
        c.Image = c.Notebook->BuildImage();
        c.Path = (Dir().Path / ("notebook-" + std::to_string(sections) + ".nib")).string();
        WriteFileAtomic(c.Path, c.Image);
    }
    return c;
}

static std::string PlainRead(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0)
        throw std::runtime_error("cannot read " + path);
    std::string data(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = read(fd, data.data() + done, data.size() - done);
        if (n <= 0 && errno != EINTR)
            break;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    close(fd);
    data.resize(done);
    return data;
}

// A new file with data; returns the seconds of creating, writing and (if sync) fsync'ing it.
// An unsynced file is synced afterwards, untimed, so its write-back does not slow what follows.
static double PlainWrite(const std::string& path, const std::string& data, bool sync) {
    unlink(path.c_str());
    const auto start = TClock::now();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("cannot write " + path);
        done += static_cast<size_t>(n);
    }
    if (sync)
        fsync(fd);
    const auto end = TClock::now();
    if (!sync)
        fsync(fd);
    close(fd);
    return Seconds(start, end);
}

static void BM_Load(benchmark::State& state) {
    TBenchCase& c = Case(static_cast<int>(state.range(0)));
    double plain = 0, load = 0;
    for (auto _ : state) {
        ColdHeap();
        // Freeing the bytes is timed too: the load frees its file image before it returns.
        const auto start = TClock::now();
        benchmark::DoNotOptimize(PlainRead(c.Path).data());
        plain += Seconds(start, TClock::now());
        TNotebook notebook;
        ColdHeap();
        const auto t0 = TClock::now();
        notebook.LoadNotebook(c.Path);
        benchmark::ClobberMemory();
        const double s = Seconds(t0, TClock::now());
        load += s;
        state.SetIterationTime(s);
    }
    const double bytes = static_cast<double>(c.Image.size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.Image.size()));
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["read_MB/s"] = bytes * static_cast<double>(state.iterations()) / plain / 1e6;
    state.counters["vs_read"] = load / plain;
}

static void BM_Save(benchmark::State& state) {
    TBenchCase& c = Case(static_cast<int>(state.range(0)));
    const std::string plainPath = (Dir().Path / "plain.nib").string();
    const std::string savePath = (Dir().Path / "saved.nib").string();
    double plain = 0, plainSync = 0, save = 0;
    for (auto _ : state) {
        plain += PlainWrite(plainPath, c.Image, false);
        plainSync += PlainWrite(plainPath, c.Image, true);
        unlink(savePath.c_str());
        ColdHeap();
        const auto t0 = TClock::now();
        c.Notebook->SaveNotebook(savePath);
        const double s = Seconds(t0, TClock::now());
        save += s;
        state.SetIterationTime(s);
    }
    unlink(plainPath.c_str());
    unlink(savePath.c_str());
    const double bytes = static_cast<double>(c.Image.size());
    const double iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.Image.size()));
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["write_MB/s"] = bytes * iterations / plain / 1e6;
    state.counters["fsync_write_MB/s"] = bytes * iterations / plainSync / 1e6;
    state.counters["vs_write"] = save / plain;
    state.counters["vs_fsync_write"] = save / plainSync;
}

// Peak resident memory of this process so far, in bytes.
static double PeakRss() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) * 1024;
    return 0;
}

// The fresh process: "--peak-child load FILE" or "--peak-child save FILE OUT"; prints the
// peak before and after the operation.
static int PeakChild(int argc, char** argv) {
    const bool save = argc == 5 && std::strcmp(argv[2], "save") == 0;
    if (!save && !(argc == 4 && std::strcmp(argv[2], "load") == 0))
        return 2;
    const double base = PeakRss();
    try {
        TNotebook notebook;
        notebook.LoadNotebook(argv[3]);
        if (save)
            notebook.SaveNotebook(argv[4]);
        std::printf("%.0f %.0f\n", base, PeakRss());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// Runs this program as a peak child; returns {base, peak} in bytes.
static std::pair<double, double> RunPeakChild(std::vector<std::string> args) {
    args.insert(args.begin(), {"/proc/self/exe", "--peak-child"});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        throw std::runtime_error("the peak-memory child failed");
    double base = 0, peak = 0;
    if (std::sscanf(text.c_str(), "%lf %lf", &base, &peak) != 2)
        throw std::runtime_error("the peak-memory child printed nothing");
    return {base, peak};
}

static void BM_PeakMemory(benchmark::State& state) {
    TBenchCase& c = Case(static_cast<int>(state.range(0)));
    const std::string savePath = (Dir().Path / "peak-saved.nib").string();
    std::pair<double, double> load, save;
    for (auto _ : state) {
        try {
            load = RunPeakChild({"load", c.Path});
            save = RunPeakChild({"save", c.Path, savePath});
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    unlink(savePath.c_str());
    const double bytes = static_cast<double>(c.Image.size());
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["base_MB"] = load.first / 1e6;
    state.counters["load_peak_MB"] = load.second / 1e6;
    state.counters["load_peak_x"] = load.second / bytes;
    state.counters["save_peak_MB"] = save.second / 1e6;
    state.counters["save_peak_x"] = save.second / bytes;
}

// A valid file of count sections without names or text: the smallest file per section, so
// that what a section costs in memory shows against the fewest bytes of its own.
static std::string EmptySectionsImage(size_t count) {
    std::string image("NIB\x01", 4);
    image.append(4, '\0'); // no header
    const auto length = static_cast<uint32_t>(count);
    for (int shift = 0; shift < 32; shift += 8)
        image += static_cast<char>(length >> shift & 0xFF);
    image.append(count, '\n');
    image.append(count * 4, '\0');
    return image;
}

// What a loaded notebook keeps per section (steady) and the most it held during the load
// (peak), both in bytes per section, the file's own bytes not counted.
static void BM_SectionMemory(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    const std::string path = (Dir().Path / ("empty-" + std::to_string(count) + ".nib")).string();
    WriteFileAtomic(path, EmptySectionsImage(count));
    double steady = 0, peak = 0;
    for (auto _ : state) {
        ColdHeap();
        auto notebook = std::make_unique<TNotebook>();
        const double before = HeapInUse();
        const size_t liveBefore = GLiveBytes;
        GPeakBytes = GLiveBytes;
        const auto start = TClock::now();
        notebook->LoadNotebook(path);
        state.SetIterationTime(Seconds(start, TClock::now()));
        steady = HeapInUse() - before;
        peak = static_cast<double>(GPeakBytes - liveBefore);
        if (notebook->Tree().Count() != static_cast<int>(count)) {
            state.SkipWithError("the notebook did not load whole");
            break;
        }
    }
    unlink(path.c_str());
    const auto n = static_cast<double>(count);
    state.counters["file_MB"] = static_cast<double>(9 + 5 * count) / 1e6;
    state.counters["steady_MB"] = steady / 1e6;
    state.counters["bytes_per_section"] = steady / n;
    state.counters["peak_bytes_per_section"] = peak / n;
}

BENCHMARK(BM_SectionMemory)->Arg(1000000)->Arg(8000000)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(10000)->Arg(100000)->UseManualTime()->MinTime(1.0)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(10000)->Arg(100000)->UseManualTime()->MinTime(1.0)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--peak-child") == 0)
        return PeakChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
