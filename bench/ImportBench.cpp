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

// Lines of Latin and Cyrillic (1251) words, CR LF between lines, TextSize bytes.
static std::string RandomText(uint32_t& seed) {
    static const std::string Letters = "abcdefghijklmnopqrstuvwxyz"
                                       "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED"
                                       "\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB";
    std::string text;
    size_t column = 0;
    while (text.size() < TextSize) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t r = seed >> 8;
        if (column > 60 + r % 20) {
            text += "\r\n";
            column = 0;
        } else if (r % 7 == 0 && column > 0) {
            text += ' ';
            ++column;
        } else {
            text += Letters[r % Letters.size()];
            ++column;
        }
    }
    text.resize(TextSize);
    if (text.back() == '\r')
        text.back() = 'x';
    return text;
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

// Reading and parsing the file, and building the sections as a tree.
static void BM_ImportMarkdown(benchmark::State& state) {
    TCase& c = Case(static_cast<int>(state.range(0)));
    size_t sections = 0;
    for (auto _ : state) {
        TSectionTree tree;
        const auto t0 = TClock::now();
        const TImportResult r = ReadImportSource(c.Markdown, TCodePage::Win1251);
        BuildImport(tree, 0, r, TCodePage::Win1251);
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
