// What the benchmarks share: the scratch folder (one per run, under the temporary folder,
// removed at exit) and the clock.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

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
