// Undo of the tree's changes in the window against the changes themselves, in the same run:
// a level of 100,000 sections sorted with the sorting dialog and the sort undone, and a
// subtree of 10,000 sections deleted and brought back. The model's structural signals are
// counted, since an undo should cost what the change cost: one model operation.
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "WindowBench.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QButtonGroup>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/Notebook.h"
#include "core/SectionSort.h"
#include "core/uSection.h"
#include "navigator/SectionModel.h"
#include "navigator/SectionTreeView.h"
#include "navigator/uSort.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/uLumko.h"

namespace {

constexpr int SortCount = 100000;
// Counts the top section too, so the fill adds one root and 9,999 children below it.
constexpr int SubtreeCount = 10000;

// Structural changes the view is told of.
struct TModelCounter {
    // The lambdas hold this and stay connected as long as the model lives, so a copy of the
    // counter would stay at its copied value while the original went on counting.
    explicit TModelCounter(QAbstractItemModel* model) {
        // These two signals share one signature and can stand in one list; the three below have
        // parameters of their own.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            QObject::connect(model, signal, [this] { ++Changes; });
        QObject::connect(model, &QAbstractItemModel::rowsMoved, [this] { ++Changes; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, [this] { ++Changes; });
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++Changes; });
    }
    // One signal adds one, however many rows it covers; the benchmarks zero it just before each
    // undo.
    int Changes = 0;
};

std::vector<std::string> SortNames() {
    std::vector<std::string> names;
    // The fixed seed gives the same names in each run. Numbers may repeat, so equal names can
    // occur.
    std::mt19937 random(7);
    for (int i = 0; i < SortCount; ++i) {
        std::string name = "Section " + std::to_string(random() % 1000000);
        if (i % 3 == 0)
            name[0] = 's';
        names.push_back(std::move(name));
    }
    return names;
}

// Runs command and returns its seconds, the events it leaves included.
double Timed(TLumkoForm& form, const char* command) {
    const auto start = TClock::now();
    form.Action(QString::fromLatin1(command))->Execute();
    QCoreApplication::processEvents();
    return Seconds(start);
}

void SortAndUndo(benchmark::State& state) {
    TLumkoForm form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    TSectionTree& tree = form.Notebook.Tree();
    form.Notebook.AddMode = 0;
    tree.InsertMany(nullptr, tree.RootCount(), SortNames());
    form.Notebook.AddMode = 3;
    form.SelectSection(tree.Root(1));
    QCoreApplication::processEvents();
    TModelCounter counter(form.Model);
    double sort = 0, undo = 0;
    int undoChanges = 0;
    std::mt19937 random(11);
    for (auto _ : state) {
        // Sized by the tree rather than SortCount, as the new form already holds a section beside
        // the inserted ones.
        std::vector<int> shuffle(size_t(tree.RootCount()));
        std::iota(shuffle.begin(), shuffle.end(), 0);
        std::shuffle(shuffle.begin(), shuffle.end(), random);
        tree.Permute(nullptr, shuffle);
        // A copy, since the sort puts another section first before the comparison below.
        const std::string first(tree.Root(0)->Text());
        QCoreApplication::processEvents();
        // Queued after the events above are drained and before the command starts: the dialog's
        // own event loop must be what fires it. Fired earlier, it would find no modal widget and f
        // would be null.
        QTimer::singleShot(0, [] {
            auto* f = qobject_cast<TSortForm*>(QApplication::activeModalWidget());
            f->SortRadioGroup->button(int(TSortParam::LevelWithoutTree))->setChecked(true);
            f->OkButton->click();
        });
        const double s = Timed(form, "NaviSort");
        // Drops what the shuffle and the sort signalled, leaving only the undo's operations.
        counter.Changes = 0;
        const double u = Timed(form, "NaviUndoDelete");
        undoChanges += counter.Changes;
        if (tree.Root(0)->Text() != first)
            state.SkipWithError("the sort was not undone");
        sort += s;
        undo += u;
        // The reported time is the undo's; the sort shows only in the counters.
        state.SetIterationTime(u);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["sort_ms"] = sort / n * 1e3;
    // A ratio of totals, so the number of rounds cancels out: 2 s of sorting and 1 s of undoing
    // give 0.5.
    state.counters["x_sort"] = undo / sort;
    // An average per undo: five undos with one signal each give 1.
    state.counters["model_ops"] = undoChanges / n;
}

void DeleteAndUndo(benchmark::State& state) {
    TLumkoForm form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    TSectionTree& tree = form.Notebook.Tree();
    form.Notebook.AddMode = 0;
    TTreeNode* top = tree.AddRoot("subtree");
    tree.InsertMany(top, 0, std::vector<std::string>(SubtreeCount - 1, "Section"));
    form.Notebook.AddMode = 3;
    QCoreApplication::processEvents();
    TModelCounter counter(form.Model);
    double remove = 0, undo = 0;
    int undoChanges = 0;
    for (auto _ : state) {
        // Each round relies on the subtree being the last root, so the undo must also bring it
        // back to that place.
        form.SelectSection(tree.Root(tree.RootCount() - 1));
        form.TV->setFocus();
        QCoreApplication::processEvents();
        const double d = Timed(form, "NaviDelete");
        counter.Changes = 0;
        const double u = Timed(form, "NaviUndoDelete");
        undoChanges += counter.Changes;
        // The extra one is the section the form starts with: 10,000 + 1 = 10,001.
        if (tree.Count() != SubtreeCount + 1)
            state.SkipWithError("the subtree did not come back");
        remove += d;
        undo += u;
        state.SetIterationTime(u);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["delete_ms"] = remove / n * 1e3;
    state.counters["x_delete"] = undo / remove;
    state.counters["model_ops"] = undoChanges / n;
}

} // namespace

BENCHMARK(SortAndUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DeleteAndUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    // Set before any form exists, so that the locale does not vary with the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const TBenchDir dir("lumko-undobench");
    return RunWindowBenchmarks(argc, argv, dir.Path.string());
}
