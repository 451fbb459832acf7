// A save of the 200 MB / 100,000-section notebook with backups kept (the old file kept by a
// hard link, the oldest removed) against the same save without, alternated in one run so
// that both see the same disk. Files live in a temporary folder removed at exit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "core/Backups.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "core/uSection.h"

namespace {

constexpr int Sections = 100000;
constexpr size_t TextSize = 2048;

TBenchDir& Dir() {
    static TBenchDir dir("lumko-backup-bench");
    return dir;
}

// Text lines of letters and blanks, as in the other benchmarks' notebooks.
std::string RandomText(uint32_t& seed) {
    static const std::string Letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text;
    text.reserve(TextSize + 2);
    int column = 0;
    while (text.size() < TextSize) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = seed >> 8;
        if (column > 60 + static_cast<int>(r % 20)) {
            text += "\r\n";
            column = 0;
        } else {
            text += r % 7 == 0 && column > 0 ? ' ' : Letters[r % Letters.size()];
            ++column;
        }
    }
    text.resize(TextSize);
    return text;
}

std::unique_ptr<TNotebook> MakeNotebook() {
    auto notebook = std::make_unique<TNotebook>();
    static const size_t Levels[] = {0, 1, 2, 1, 2, 3, 2, 1};
    std::vector<TTreeNode*> path;
    uint32_t seed = 12345;
    notebook->BeginBusy();
    for (int i = 0; i < Sections; ++i) {
        const size_t level = Levels[i % 8];
        path.resize(level);
        TTreeNode* node =
            notebook->Tree().AddChild(level ? path.back() : nullptr, "Section " + std::to_string(i));
        node->Data()->Content = RandomText(seed);
        path.push_back(node);
    }
    notebook->EndBusy();
    return notebook;
}

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The window's backup step, as the backups module does it.
TKeepOldFile Keeper(std::string& folderOut) {
    return [&folderOut](const std::string& path, const std::string& old, bool inPlace) {
        folderOut = BackupFolderFor(path);
        PrepareBackupFolder(folderOut);
        const TKeptBackup kept = KeepBackup(folderOut, old, inPlace, NowNs());
        return kept.Linked ? kept.Path : std::string();
    };
}

double TimedSave(TNotebook& notebook, const std::string& path, bool backups) {
    std::string folder;
    notebook.KeepOld = backups ? Keeper(folder) : TKeepOldFile();
    const auto start = TClock::now();
    notebook.SaveNotebook(path);
    if (backups)
        RotateBackups(folder, 3);
    return Seconds(start);
}

void BM_SaveWithAndWithoutBackups(benchmark::State& state) {
    setenv("XDG_STATE_HOME", (Dir().Path / "state").c_str(), 1);
    static std::unique_ptr<TNotebook> notebook = MakeNotebook();
    const std::string path = (Dir().Path / "notebook.nib").string();
    notebook->SaveNotebook(path);
    std::vector<double> with, without;
    for (auto _ : state) {
        // Alternated, the order swapped every round, so neither always follows the other.
        const bool first = with.size() % 2 == 0;
        for (bool backups : {first, !first})
            (backups ? with : without).push_back(TimedSave(*notebook, path, backups));
        state.SetIterationTime(with.back() + without.back());
    }
    std::sort(with.begin(), with.end());
    std::sort(without.begin(), without.end());
    const double w = with[with.size() / 2], wo = without[without.size() / 2];
    state.counters["with_ms"] = w * 1000;
    state.counters["without_ms"] = wo * 1000;
    state.counters["ratio"] = w / wo;
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["backups"] = static_cast<double>(ListBackups(BackupFolderFor(path)).size());
}
BENCHMARK(BM_SaveWithAndWithoutBackups)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
