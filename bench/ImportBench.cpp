// Import of a big Markdown file against loading the same notebook from its NIB file: the
// notebook of 100,000 sections of 2 KB (200 MB), as NIB and as the Markdown an export writes
// (one ATX heading per section by its level, then its text, in UTF-8). Generated files live in
// a temporary folder removed at exit.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "core/CodePage.h"
#include "core/FileIO.h"
#include "core/Lifecycle.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "exchange/ImportSources.h"

static constexpr size_t TextSize = 2048;

static TBenchDir& Dir() {
    static TBenchDir dir("lumko-import-bench");
    return dir;
}

static std::string RandomText(uint32_t& seed) {
    return BenchText(seed, TextSize);
}

struct TCase {
    std::string Nib, Markdown;
    uint64_t NibBytes = 0, MarkdownBytes = 0;
};

// Both files of one size, written once per run.
static TCase& Case(int sections) {
    static std::map<int, TCase> cases;
    TCase& c = cases[sections];
    if (!c.Nib.empty())
        return c;
    TNotebook notebook;
    notebook.AddMode = 0;
    static const int Levels[] = {0, 1, 2, 1, 2, 3, 2, 1};
    std::vector<TTreeNode*> path;
    std::string md;
    uint32_t seed = 12345;
    for (int i = 0; i < sections; ++i) {
        const int level = Levels[i % 8];
        path.resize(static_cast<size_t>(level));
        const std::string name = "Section " + std::to_string(i);
        TTreeNode* node = notebook.Tree().AddChild(level ? path.back() : nullptr, name);
        node->Data()->Content = RandomText(seed);
        path.push_back(node);
        md += std::string(static_cast<size_t>(level + 1), '#') + " " + name + "\n";
        md += TextToLf(DecodeToUtf8(node->Data()->Content, TCodePage::Win1251)) + "\n";
    }
    c.Nib = (Dir().Path / ("notebook-" + std::to_string(sections) + ".nib")).string();
    c.Markdown = (Dir().Path / ("notebook-" + std::to_string(sections) + ".md")).string();
    const std::string image = notebook.BuildImage();
    WriteFileAtomic(c.Nib, image);
    WriteFileAtomic(c.Markdown, md);
    c.NibBytes = image.size();
    c.MarkdownBytes = md.size();
    return c;
}

static void BM_LoadNib(benchmark::State& state) {
    TCase& c = Case(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TNotebook notebook;
        const auto t0 = TClock::now();
        notebook.LoadNotebook(c.Nib);
        benchmark::ClobberMemory();
        state.SetIterationTime(Seconds(t0));
    }
    state.counters["file_MB"] = static_cast<double>(c.NibBytes) / 1e6;
}

// Reading and parsing the file, and building the sections as a tree, as the window and
// lumko-nib import do.
static void BM_ImportMarkdown(benchmark::State& state) {
    TCase& c = Case(static_cast<int>(state.range(0)));
    size_t sections = 0;
    for (auto _ : state) {
        TSectionTree tree;
        const auto t0 = TClock::now();
        TImportResult r = ReadImportEncoded(c.Markdown, TCodePage::Win1251);
        BuildImport(tree, 0, std::move(r), TCodePage::Win1251);
        benchmark::ClobberMemory();
        state.SetIterationTime(Seconds(t0));
        sections = static_cast<size_t>(tree.Count());
    }
    state.counters["file_MB"] = static_cast<double>(c.MarkdownBytes) / 1e6;
    state.counters["sections"] = static_cast<double>(sections);
}

BENCHMARK(BM_LoadNib)->Arg(10000)->Arg(100000)->UseManualTime()->MinTime(1.0)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_ImportMarkdown)->Arg(10000)->Arg(100000)->UseManualTime()->MinTime(1.0)->Unit(
    benchmark::kMillisecond);
BENCHMARK_MAIN();
