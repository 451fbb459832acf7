// What the benchmarks share: the scratch folder (one per run, under the temporary folder,
// removed at exit), the clock and the text of their big notebooks.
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

// Lines of Latin and Cyrillic (1251) words, CR LF between lines, exactly size bytes (never
// ending inside a line break); with link, about every thousandth blank is that text instead.
inline std::string BenchText(uint32_t& seed, size_t size, const char* link = nullptr) {
    static const std::string Letters = "abcdefghijklmnopqrstuvwxyz"
                                       "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED"
                                       "\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB";
    std::string text;
    text.reserve(size + 64);
    size_t column = 0;
    while (text.size() < size) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t r = seed >> 8;
        if (column > 60 + r % 20) {
            text += "\r\n";
            column = 0;
        } else if (r % 7 == 0 && column > 0) {
            text += link && r % 1000 == 0 ? link : " ";
            ++column;
        } else {
            text += Letters[r % Letters.size()];
            ++column;
        }
    }
    text.resize(size);
    if (!text.empty() && text.back() == '\r')
        text.back() = 'x';
    return text;
}
