// Export of the 100,000-section notebook (200 MB of Latin and Cyrillic text in Windows-1251,
// nested up to four levels) to one HTML page and to one Markdown file, each against writing
// the same notebook's NIB file in the same run; and that page opened by headless Chromium
// (when installed), which must load it without error. Generated files live in a temporary
// folder under $TMPDIR that is removed at exit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "BenchUtil.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "core/uSection.h"
#include "exchange/ExportWriters.h"

namespace {

constexpr size_t TextSize = 2048;

TBenchDir& Dir() {
    static TBenchDir dir("lumko-exportbench");
    return dir;
}

// Now and then an address, so that the HTML writer has links to make.
std::string RandomText(uint32_t& seed) {
    return BenchText(seed, TextSize, " see https://example.org/page ");
}

struct TCase {
    std::unique_ptr<TNotebook> Notebook;
    std::vector<TTreeNode*> Nodes;
};

TCase& Case() {
    static TCase c;
    if (!c.Notebook) {
        c.Notebook = std::make_unique<TNotebook>();
        c.Notebook->InfoList.SetValue("Name", "Benchmark");
        c.Notebook->InfoList.SetValue("Author", "lumko bench");
        static const size_t Levels[] = {0, 1, 2, 1, 2, 3, 2, 1};
        std::vector<TTreeNode*> path;
        uint32_t seed = 12345;
        c.Notebook->BeginBusy();
        for (int i = 0; i < 100000; ++i) {
            const size_t level = Levels[i % 8];
            path.resize(level);
            TTreeNode* node =
                c.Notebook->Tree().AddChild(level ? path.back() : nullptr, "Section " + std::to_string(i));
            node->Data()->Content = RandomText(seed);
            path.push_back(node);
        }
        c.Notebook->EndBusy();
        for (TTreeNode* n = c.Notebook->Tree().GetFirstNode(); n; n = n->GetNext())
            c.Nodes.push_back(n);
    }
    return c;
}

double Timed(const std::function<void()>& f) {
    malloc_trim(0);
    const auto t0 = TClock::now();
    f();
    return Seconds(t0);
}

// Each iteration writes the NIB file and then the export, both to fresh files of the same
// folder; the time is the export's, vs_nib the ratio of the two.
void BM_Export(benchmark::State& state, TExportFormat format) {
    TCase& c = Case();
    const std::string nib = (Dir().Path / "notebook.nib").string();
    const std::string out = (Dir().Path / (std::string("export.") + ExportExtension(format))).string();
    // What an earlier case left would hold memory that this one's first iteration then has to
    // find elsewhere: each case starts from an empty folder.
    for (const auto& entry : std::filesystem::directory_iterator(Dir().Path))
        std::filesystem::remove_all(entry.path());
    // One untimed round first: on a virtual machine the first touch of memory it has not
    // used yet costs more than the work itself, and would fall on whichever side ran first.
    c.Notebook->SaveNotebook(nib);
    ExportToPath(TakeExportSnapshot(*c.Notebook, c.Nodes, true), format, out);
    double nibTime = 0, exportTime = 0;
    for (auto _ : state) {
        std::filesystem::remove(nib);
        std::filesystem::remove(out);
        nibTime += Timed([&] { c.Notebook->SaveNotebook(nib); });
        const double s = Timed([&] {
            const TExportSnapshot snapshot = TakeExportSnapshot(*c.Notebook, c.Nodes, true);
            ExportToPath(snapshot, format, out);
        });
        exportTime += s;
        state.SetIterationTime(s);
    }
    // Where the time goes: the snapshot (all the window's thread does before the export runs
    // on a thread of its own), and the writer into a sink that drops the bytes.
    TExportSnapshot snapshot;
    const double snap = Timed([&] { snapshot = TakeExportSnapshot(*c.Notebook, c.Nodes, true); });
    const TByteSink drop = [](std::string_view piece) { benchmark::DoNotOptimize(piece.data()); };
    const double convert = Timed([&] {
        if (format == TExportFormat::Html)
            WriteExportHtml(snapshot, drop);
        else if (format == TExportFormat::Markdown)
            WriteExportMarkdown(snapshot, drop);
        else
            WriteExportText(snapshot, drop);
    });
    state.counters["snapshot_s"] = snap;
    state.counters["convert_s"] = convert;
    state.counters["nib_MB"] = static_cast<double>(std::filesystem::file_size(nib)) / 1e6;
    state.counters["export_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    state.counters["nib_s"] = nibTime / static_cast<double>(state.iterations());
    state.counters["vs_nib"] = exportTime / nibTime;
}

// The installed Chromium, or nullptr with the benchmark skipped.
const char* Chromium(benchmark::State& state) {
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(candidate, X_OK) == 0)
            return candidate;
    state.SkipWithError("chromium is not installed (apt-get install chromium)");
    return nullptr;
}

// Chromium loads the page of the first range(0) sections and prints its DOM; a failure to
// load, a crash or a page it did not finish within the budget fails the benchmark. (The DOM
// of all 100,000 sections is too long a string for Chromium to print: BM_WholePageInChromium
// loads that page and takes a screenshot instead.)
void BM_HtmlInChromium(benchmark::State& state) {
    const char* chromium = Chromium(state);
    if (!chromium)
        return;
    TCase& c = Case();
    const auto count = static_cast<size_t>(state.range(0));
    const std::vector<TTreeNode*> nodes(c.Nodes.begin(), c.Nodes.begin() + static_cast<long>(count));
    const std::string page = (Dir().Path / "page.html").string();
    ExportToPath(TakeExportSnapshot(*c.Notebook, nodes, true), TExportFormat::Html, page);
    const std::string dom = (Dir().Path / "dom.txt").string();
    const std::string command = std::string(chromium) +
                                " --headless --no-sandbox --disable-gpu --disable-dev-shm-usage "
                                "--timeout=120000 --dump-dom file://" + page + " >" + dom + " 2>/dev/null";
    for (auto _ : state) {
        const auto t0 = TClock::now();
        const int status = std::system(command.c_str());
        state.SetIterationTime(Seconds(t0));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("chromium failed on the page");
            return;
        }
    }
    // The last section's heading made it into the document Chromium built.
    const std::string last = "Section " + std::to_string(count - 1) + "</h";
    FILE* f = std::fopen(dom.c_str(), "rb");
    bool found = false;
    if (f) {
        std::fseek(f, -65536, SEEK_END);
        std::string tail(65536, '\0');
        tail.resize(std::fread(tail.data(), 1, tail.size(), f));
        std::fclose(f);
        found = tail.find(last) != std::string::npos;
    }
    if (!found)
        state.SkipWithError("the page Chromium built lacks the last section");
    state.counters["page_MB"] = static_cast<double>(std::filesystem::file_size(page)) / 1e6;
}

// The page of the whole notebook (300 MB) loaded, laid out and shown by Chromium: it must exit
// without error, with a screenshot of the page's top, within ten minutes (the time is its own).
void BM_WholePageInChromium(benchmark::State& state) {
    const char* chromium = Chromium(state);
    if (!chromium)
        return;
    TCase& c = Case();
    const std::string page = (Dir().Path / "whole.html").string();
    const std::string shot = (Dir().Path / "whole.png").string();
    ExportToPath(TakeExportSnapshot(*c.Notebook, c.Nodes, true), TExportFormat::Html, page);
    const std::string command = "timeout 660 " + std::string(chromium) +
                                " --headless --no-sandbox --disable-gpu --disable-dev-shm-usage "
                                "--timeout=600000 --window-size=1280,1024 --screenshot=" + shot +
                                " file://" + page + " >/dev/null 2>&1";
    for (auto _ : state) {
        std::filesystem::remove(shot);
        const auto t0 = TClock::now();
        const int status = std::system(command.c_str());
        state.SetIterationTime(Seconds(t0));
        std::error_code ec;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::filesystem::file_size(shot, ec) < 10000) {
            state.SkipWithError("chromium did not show the whole page");
            return;
        }
    }
    state.counters["page_MB"] = static_cast<double>(std::filesystem::file_size(page)) / 1e6;
}

} // namespace

BENCHMARK_CAPTURE(BM_Export, Html, TExportFormat::Html)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, Markdown, TExportFormat::Markdown)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, Text, TExportFormat::Text)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlInChromium)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholePageInChromium)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
