// Replacing an open notebook by a small one, as the window's Open does it: the time from the
// open until the small notebook shows, after a big notebook was open and used (sections shown
// and kept, text typed, a subtree deleted, sections expanded), against opening the same
// small notebook in a window that held only a small one. The difference is what the old
// notebook costs the window; what the core needs to load the small file is given as well.
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "WindowBench.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <string>

#include "core/FileIO.h"
#include "core/Notebook.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/uLumko.h"

namespace {

std::string TempDir() {
    static TBenchDir dir("lumko-replacebench");
    return dir.Path.string();
}

// The old notebooks, each about 200 MB in memory or more.
enum TShape { ManySections, BigTexts, Names };

const char* ShapeName(TShape shape) {
    switch (shape) {
    case ManySections:
        return "100k_sections_2KB";
    case BigTexts:
        return "40_sections_5MB";
    default:
        return "1M_names";
    }
}

// Sections nested up to four levels deep, the text in lines of 78 characters.
std::string MakeNotebook(const std::string& name, int count, size_t textSize) {
    const std::string path = TempDir() + "/" + name;
    if (FileExists(path))
        return path;
    static const size_t Levels[] = {0, 1, 2, 1, 2, 3, 2, 1};
    TNotebook nb;
    nb.AddMode = 0;
    std::string line(78, 'x');
    line += "\r\n";
    std::string text;
    while (text.size() < textSize)
        text += line;
    text.resize(textSize);
    std::vector<TTreeNode*> chain;
    for (int i = 0; i < count; ++i) {
        const size_t level = Levels[i % 8];
        chain.resize(level);
        TTreeNode* node =
            nb.Tree().AddChild(level ? chain.back() : nullptr, "Section " + std::to_string(i));
        node->Data()->Content = text;
        chain.push_back(node);
    }
    WriteFileAtomic(path, nb.BuildImage());
    return path;
}

std::string OldNotebook(TShape shape) {
    switch (shape) {
    case ManySections:
        return MakeNotebook("many.nib", 100000, 2048);
    case BigTexts:
        return MakeNotebook("big.nib", 40, 5u << 20);
    default:
        return MakeNotebook("names.nib", 1000000, 0);
    }
}

// Uses the open notebook as a user would before opening another one: shows eight sections
// (their documents are kept), types into the last, deletes a subtree (kept for undo) and
// expands sections.
void UseNotebook(TLumkoForm& form) {
    TSectionTree& tree = form.Notebook.Tree();
    const int step = std::max(1, tree.Count() / 8);
    for (int i = 0; i < 8 && i * step < tree.Count(); ++i) {
        form.SelectSection(tree.NodeAt(i * step));
        QCoreApplication::processEvents();
    }
    QTest::keyClicks(form.RE, QStringLiteral("typed"));
    form.SelectSection(tree.Root(tree.RootCount() - 1));
    form.Action(QStringLiteral("NaviDelete"))->Execute();
    // The first thousand sections with children open in the view. (Not every one: the view
    // lays a tree of a hundred thousand top-level sections out slowly on its own.)
    int opened = 0;
    for (TTreeNode* n = tree.GetFirstNode(); n && opened < 1000; n = n->GetNext())
        if (n->HasChildren()) {
            tree.SetExpanded(n, true);
            ++opened;
        }
    QCoreApplication::processEvents();
    form.Notebook.SetModified(false); // Open asks nothing
}

// Seconds from Open until the small notebook shows.
double OpenShown(TLumkoForm& form, const std::string& path) {
    malloc_trim(0);
    const auto start = TClock::now();
    form.OpenFile(QString::fromStdString(path));
    QCoreApplication::processEvents();
    return Seconds(start);
}

void Replace(benchmark::State& state) {
    const auto shape = static_cast<TShape>(state.range(0));
    state.SetLabel(ShapeName(shape));
    const std::string old = OldNotebook(shape);
    const std::string small = MakeNotebook("small.nib", 10, 2048);
    double replace = 0, alone = 0, core = 0;
    for (auto _ : state) {
        {
            // The baseline: a window that held only a small notebook.
            TLumkoForm form;
            form.resize(800, 600);
            form.show();
            (void)QTest::qWaitForWindowExposed(&form);
            form.OpenFile(QString::fromStdString(small));
            UseNotebook(form);
            alone += OpenShown(form, small);
        }
        {
            TLumkoForm form;
            form.resize(800, 600);
            form.show();
            (void)QTest::qWaitForWindowExposed(&form);
            form.OpenFile(QString::fromStdString(old));
            UseNotebook(form);
            const double t = OpenShown(form, small);
            replace += t;
            state.SetIterationTime(t);
        }
        malloc_trim(0);
        TNotebook nb;
        const auto start = TClock::now();
        nb.LoadNotebook(small);
        core += Seconds(start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["old_MB"] = static_cast<double>(std::filesystem::file_size(old)) / 1e6;
    state.counters["alone_ms"] = alone / n * 1e3;
    state.counters["core_load_ms"] = core / n * 1e3;
    state.counters["extra_ms"] = (replace - alone) / n * 1e3;
}

} // namespace

BENCHMARK(Replace)
    ->ArgName("old")
    ->Arg(ManySections)
    ->Arg(BigTexts)
    ->Arg(Names)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv, TempDir());
}
