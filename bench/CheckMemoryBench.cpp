// The peak resident memory of `lumko-nib check` on notebooks of empty sections, per section:
// (peak of the check - peak of checking a notebook without sections) / sections. Empty
// sections give the fewest bytes of text per section, so what remains is the cost of the
// load itself. The time of the same check is reported too, as the wall time of the process.
#include <benchmark/benchmark.h>

#include "BenchUtil.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef LUMKO_NIB_TOOL
#error "LUMKO_NIB_TOOL names the lumko-nib executable"
#endif

extern char** environ;

namespace {

TBenchDir& Dir() {
    static TBenchDir dir("lumko-checkbench");
    return dir;
}

// count sections without names or text, as flat roots: an empty outline line and a zero
// length each.
std::string EmptySections(size_t count) {
    const std::string path = (Dir().Path / ("empty-" + std::to_string(count) + ".nib")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot create " + path);
    std::string head("NIB\x01", 4);
    head.append(4, '\0'); // no header
    const auto length = static_cast<uint32_t>(count);
    for (int shift = 0; shift < 32; shift += 8)
        head += static_cast<char>(length >> shift & 0xFF);
    std::fwrite(head.data(), 1, head.size(), f);
    const std::string lines(1 << 16, '\n');
    for (size_t left = count; left > 0;) {
        const size_t n = std::min(left, lines.size());
        std::fwrite(lines.data(), 1, n, f);
        left -= n;
    }
    const std::string zeros(1 << 16, '\0');
    for (size_t left = count * 4; left > 0;) {
        const size_t n = std::min(left, zeros.size());
        std::fwrite(zeros.data(), 1, n, f);
        left -= n;
    }
    if (std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + path);
    return path;
}

struct TCheckRun {
    double PeakBytes = 0;
    double Seconds = 0;
};

// Runs `lumko-nib check path`, its output discarded; throws unless it says the file is fine.
TCheckRun RunCheck(const std::string& path) {
    std::string tool = LUMKO_NIB_TOOL, command = "check", file = path;
    char* argv[] = {tool.data(), command.data(), file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = TClock::now();
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + tool);
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("lumko-nib check failed on " + path);
    TCheckRun run;
    run.Seconds = Seconds(start);
    run.PeakBytes = static_cast<double>(usage.ru_maxrss) * 1024; // ru_maxrss is in KiB
    return run;
}

void CheckMemory(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    const std::string empty = EmptySections(0);
    const std::string path = EmptySections(count);
    double base = 0, peak = 0, seconds = 0;
    for (auto _ : state) {
        try {
            base = RunCheck(empty).PeakBytes;
            const TCheckRun run = RunCheck(path);
            peak = run.PeakBytes;
            seconds += run.Seconds;
            state.SetIterationTime(run.Seconds);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    std::filesystem::remove(path);
    const auto n = static_cast<double>(count);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(empty) + 5 * count) / 1e6;
    state.counters["base_MB"] = base / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_bytes_per_section"] = (peak - base) / n;
    state.counters["check_s"] = seconds / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(CheckMemory)
    ->Arg(1000000)
    ->Arg(8000000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
