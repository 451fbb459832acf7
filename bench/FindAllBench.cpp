// Find all and lumko-nib grep on a notebook of 100,000 sections (200 MB of Russian prose in
// Windows-1251), against `grep -c` on the same file in the same run: a word in no section and a
// word in every section (100,000 rows), for the pane the time to the first rows painted, to
// the whole list, and the longest gap of a 5 ms timer while the search runs.
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "WindowBench.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QTest>
#include <QTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "core/CodePage.h"
#include "core/FileIO.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "core/uSection.h"
#include "editor/ExFindForm.h"
#include "editor/SearchResults.h"
#include "shell/ColorButton.h"
#include "shell/uLumko.h"

namespace {

std::string TempDir() {
    static TBenchDir dir("lumko-findallbench");
    return dir.Path.string();
}

std::string Cp1251(const std::string& utf8) {
    return EncodeUtf8(utf8, TCodePage::Win1251).Bytes;
}

// In no section, and in every one once.
const std::string NoWord = "ЧАЙНИК";
const std::string EveryWord = "кенгуру";
// grep folds only ASCII in the C locale (no Windows-1251 locale here): for the same case rule
// under -i, a Latin word in no section.
const std::string NoWordAscii = "Teapot";

std::string MakeNotebook() {
    const std::string path = TempDir() + "/findall-large.nib";
    if (std::filesystem::exists(path))
        return path;
    const std::string line =
        Cp1251("Съешь же ещё этих мягких французских булок, да выпей чаю; чашка чая\r\n");
    std::string text;
    while (text.size() < 2048)
        text += line;
    text.resize(2048);
    text.insert(1024, Cp1251(" кенгуру "));
    TNotebook nb;
    nb.AddMode = 0;
    for (int i = 0; i < 100000; ++i)
        nb.Tree().AddRoot("Section " + std::to_string(i))->Data()->Content = text;
    WriteFileAtomic(path, nb.BuildImage());
    return path;
}

// Seconds of a shell command, its output written to a scratch file (grep stops at the first
// match when it writes to /dev/null); the best of three. An exit status other than 0 or 1
// (grep's error) gives -1.
double Run(const std::string& command) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = TClock::now();
        const int status = std::system((command + " > '" + TempDir() + "/out.txt'").c_str());
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
            return -1;
        best = std::min(best, Seconds(start));
    }
    return best;
}

// grep -c with the same case rule: the C locale folds only ASCII, so a letter outside it
// stands as the class of its two cases.
std::string GrepC(const std::string& word, bool ignoreCase, const std::string& path) {
    std::string pattern = Cp1251(word);
    if (ignoreCase && !std::all_of(pattern.begin(), pattern.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        const QString w = QString::fromStdString(word);
        pattern.clear();
        for (const QChar c : w) {
            pattern.push_back('[');
            pattern.append(Cp1251(QString(c.toLower()).toStdString()));
            pattern.append(Cp1251(QString(c.toUpper()).toStdString()));
            pattern.push_back(']');
        }
        return "LC_ALL=C grep -c '" + pattern + "' '" + path + "'";
    }
    return "LC_ALL=C grep -c " + std::string(ignoreCase ? "-i " : "") + "'" + pattern + "' '" +
           path + "'";
}

// What grep -c counts, to be sure the baseline read the file.
long GrepCount(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    long n = -1;
    if (pipe && std::fscanf(pipe, "%ld", &n) != 1)
        n = -1;
    if (pipe)
        pclose(pipe);
    return n;
}

void FindAllPane(benchmark::State& state, const std::string& word, bool matchCase) {
    const std::string path = MakeNotebook();
    const double grep = Run(GrepC(word, !matchCase, path));
    state.counters["grep_count"] = static_cast<double>(GrepCount(GrepC(word, !matchCase, path)));
    TLumkoForm form;
    form.resize(1000, 700);
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    form.OpenFile(QString::fromStdString(path));
    QCoreApplication::processEvents();
    auto* find = form.findChild<TExFindForm*>(QStringLiteral("ExFindForm"));
    auto* results = form.findChild<TSearchResults*>(QStringLiteral("SearchResults"));
    QWidget* viewport = results->View()->viewport();
    double total = 0, first = 0, stall = 0;
    size_t rows = 0;
    for (auto _ : state) {
        find->ShowFindDialog(TExFindForm::FindPage);
        find->FindComboBox->setEditText(QString::fromStdString(word));
        find->CheckMatchCase->setChecked(matchCase);
        QCoreApplication::processEvents();
        // The first paint of the view with rows, and the gaps of a 5 ms timer.
        double painted = -1, longest = 0;
        TClock::time_point start, tick;
        struct TPaintWatch : QObject {
            std::function<void()> OnPaint;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint)
                    OnPaint();
                return false;
            }
        } watch;
        watch.OnPaint = [&] {
            if (painted < 0 && results->RowCount() > 0)
                painted = Seconds(start);
        };
        viewport->installEventFilter(&watch);
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            longest = std::max(longest, Seconds(tick));
            tick = TClock::now();
        });
        start = tick = TClock::now();
        timer.start();
        find->FindAllButton->click();
        while (results->Running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double t = Seconds(start);
        QCoreApplication::processEvents();
        longest = std::max(longest, Seconds(tick));
        timer.stop();
        viewport->removeEventFilter(&watch);
        total += t;
        first = std::max(first, painted);
        stall = std::max(stall, longest);
        rows = static_cast<size_t>(results->RowCount());
        state.SetIterationTime(t);
    }
    const double each = total / static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["grep_c_s"] = grep;
    state.counters["x_grep_c"] = each / grep;
    state.counters["first_rows_ms"] = first * 1000;
    state.counters["longest_stall_ms"] = stall * 1000;
}

void NibGrep(benchmark::State& state, const std::string& word, bool ignoreCase) {
    const std::string path = MakeNotebook();
    const std::string baseline = GrepC(word, ignoreCase, path);
    const std::string command = std::string("'") + LUMKO_NIB_TOOL + "' grep " +
                                (ignoreCase ? "-i " : "") + "'" + word + "' '" + path + "'";
    // The two take turns, so a change of the machine's load hits both alike.
    double grep = 1e9, best = 1e9;
    for (auto _ : state) {
        grep = std::min(grep, Run(baseline));
        const double t = Run(command);
        best = std::min(best, t);
        state.SetIterationTime(t);
    }
    state.counters["grep_c_s"] = grep;
    state.counters["best_s"] = best;
    state.counters["x_grep_c"] = best / grep;
}

} // namespace

BENCHMARK_CAPTURE(FindAllPane, NoMatch_IgnoreCase, NoWord, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(FindAllPane, NoMatch_MatchCase, NoWord, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(FindAllPane, NoMatch_IgnoreCase_Ascii, NoWordAscii, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(FindAllPane, EverySection_IgnoreCase, EveryWord, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(FindAllPane, EverySection_MatchCase, EveryWord, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(NibGrep, NoMatch, NoWord, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(NibGrep, NoMatch_IgnoreCase, NoWord, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(NibGrep, NoMatch_IgnoreCase_Ascii, NoWordAscii, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(NibGrep, EverySection, EveryWord, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv, TempDir());
}
