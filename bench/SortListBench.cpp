// Sorting and list generation in the window against the core's own work, in the same run:
// 100,000 sections generated with the list dialog against creating them in the core alone,
// and a level of 100,000 sections sorted with the sorting dialog against std::stable_sort of
// the same names by the same collator's keys.
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "WindowBench.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCollator>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/ListNames.h"
#include "core/Notebook.h"
#include "core/SectionSort.h"
#include "core/uSection.h"
#include "core/uUtils.h"
#include "navigator/uListg.h"
#include "navigator/uSort.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/ColorButton.h"
#include "shell/MessageBox.h"
#include "shell/uLumko.h"

namespace {

// Says Yes to the question before a long list.
struct TYes : TQuestionService {
    int MessageBox(QWidget*, const QString&, const QString&, unsigned) override { return IDYES; }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&,
                         const QString&) override {
        return {};
    }
};

constexpr int ListCount = 100000;

// The core alone: the same names, one section each, as a program without a window would.
double CoreCreate(bool batched) {
    TNotebook nb;
    nb.AddMode = 0;
    const auto start = TClock::now();
    std::vector<std::string> names =
        ListNames(ParseListRange("1", std::to_string(ListCount)), "Item ", "");
    if (batched) {
        nb.Tree().InsertMany(nullptr, 0, std::move(names));
    } else {
        for (std::string& name : names)
            nb.Tree().AddRoot(std::move(name));
    }
    return Seconds(start);
}

void GenerateList(benchmark::State& state) {
    TYes yes;
    SetQuestions(&yes);
    double core = 0, batch = 0, window = 0;
    for (auto _ : state) {
        core += CoreCreate(false);
        batch += CoreCreate(true);
        TLumkoForm form;
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        QCoreApplication::processEvents();
        QTimer::singleShot(0, [] {
            auto* f = qobject_cast<TListForm*>(QApplication::activeModalWidget());
            f->LetterFirstEdit->setText(QStringLiteral("Item "));
            f->FromEdit->setText(QStringLiteral("1"));
            f->ToEdit->setText(QString::number(ListCount));
            f->OkButton->click();
        });
        const auto start = TClock::now();
        form.Action(QStringLiteral("NaviCreateList"))->trigger();
        QCoreApplication::processEvents();
        const double t = Seconds(start);
        if (form.Notebook.Tree().Count() != ListCount + 1)
            state.SkipWithError("the list was not made");
        window += t;
        state.SetIterationTime(t);
    }
    SetQuestions(nullptr);
    const auto n = static_cast<double>(state.iterations());
    state.counters["core_ms"] = core / n * 1e3;
    state.counters["core_batch_ms"] = batch / n * 1e3;
    state.counters["x_core"] = window / core;
    state.counters["x_core_batch"] = window / batch;
}

// Names in no order, some differing only in case.
std::vector<std::string> SortNames() {
    std::vector<std::string> names;
    std::mt19937 random(7);
    for (int i = 0; i < ListCount; ++i) {
        std::string name = "Section " + std::to_string(random() % 1000000);
        if (i % 3 == 0)
            name[0] = 's';
        names.push_back(std::move(name));
    }
    return names;
}

// The same names decoded, keyed by the same collator, stable-sorted.
double BaselineSort(const std::vector<std::string>& names, double* sortOnly) {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    std::vector<QString> texts;
    for (const std::string& n : names)
        texts.push_back(QString::fromStdU16String(DecodeToUtf16(n, TCodePage::Win1251)));
    const auto start = TClock::now();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString& t : texts)
        keys.push_back(collator.sortKey(t));
    const auto sorting = TClock::now();
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
    });
    benchmark::DoNotOptimize(order.data());
    *sortOnly = Seconds(sorting);
    return Seconds(start);
}

void SortLevel(benchmark::State& state) {
    const std::vector<std::string> names = SortNames();
    TLumkoForm form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    TSectionTree& tree = form.Notebook.Tree();
    form.Notebook.AddMode = 0;
    tree.InsertMany(nullptr, tree.RootCount(), names);
    form.Notebook.AddMode = 3;
    QCoreApplication::processEvents();
    double baseline = 0, sortOnly = 0, window = 0;
    std::mt19937 random(11);
    for (auto _ : state) {
        double s = 0;
        baseline += BaselineSort(names, &s);
        sortOnly += s;
        // Out of order again, as one layout change.
        std::vector<int> shuffle(size_t(tree.RootCount()));
        std::iota(shuffle.begin(), shuffle.end(), 0);
        std::shuffle(shuffle.begin(), shuffle.end(), random);
        tree.Permute(nullptr, shuffle);
        QCoreApplication::processEvents();

        TSortForm sort(form.Notebook, &form);
        sort.SortRadioGroup->button(int(TSortParam::LevelWithoutTree))->setChecked(true);
        const auto start = TClock::now();
        sort.Sort();
        QCoreApplication::processEvents();
        const double t = Seconds(start);
        window += t;
        state.SetIterationTime(t);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["stable_sort_ms"] = baseline / n * 1e3;
    state.counters["sort_only_ms"] = sortOnly / n * 1e3;
    state.counters["x_stable_sort"] = window / baseline;
}

} // namespace

BENCHMARK(GenerateList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SortLevel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    // A collation with letters and case, as a user's would be, on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A folder of this run's own, so that runs side by side do not share (or remove) it.
    const TBenchDir dir("lumko-sortbench");
    return RunWindowBenchmarks(argc, argv, dir.Path.string());
}
