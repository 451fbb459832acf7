// What the benchmarks share: the scratch folder (one per run, under the temporary folder,
// removed at exit) and the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <sys/time.h>
#include <time.h>

class TBenchDir {
public:
    explicit TBenchDir(const std::string& prefix = "lumko-bench") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("cannot create a folder under " + tmpl);
        Path = tmpl;
    }
    ~TBenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    TBenchDir(const TBenchDir&) = delete;
    TBenchDir& operator=(const TBenchDir&) = delete;
    std::filesystem::path Path;
};

using TClock = std::chrono::steady_clock;

// Seconds since from.
inline double Seconds(TClock::time_point from) {
    return std::chrono::duration<double>(TClock::now() - from).count();
}

// CLOCK_MONOTONIC is one clock for every process, so a child can measure from its parent's
// spawn call to its own shown window.
inline int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The file's time is set back as for a file written in an earlier session: a file changed
// a moment ago is re-read at every look, which is not the start being measured.
inline void DateBack(const std::string& path) {
    timeval times[2] = {};
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    utimes(path.c_str(), times);
}
