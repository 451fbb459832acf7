// Long lines with Word wrap on against the same work with it off, in one run and one window:
// the first switch to a section that is one line of 1 MB (and of 17 MB), inserting a file of
// one 1 MB line, and pasting 2 MB as one line and as many lines. Each iteration does the work
// once with wrap off and once with it on, each into a section of its own; the time reported
// is wrap on's, x_wrap is on / off (the aim: at most 2).
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "WindowBench.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/FileIO.h"
#include "core/Notebook.h"
#include "core/uUtils.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/MessageBox.h"
#include "shell/uLumko.h"

namespace {

std::string TempDir() {
    static TBenchDir dir("lumko-wrapbench");
    return dir.Path.string();
}

// size bytes as one line with no place to break it (encoded data, say) or, with lines, in
// lines of words.
std::string Words(size_t size, bool lines) {
    const std::string unit = lines ? "lorem ipsum dolor sit amet, consectetur adipiscing elit\r\n"
                                   : "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    text.reserve(size + unit.size());
    while (text.size() < size)
        text += unit;
    text.resize(size);
    return text;
}

// A notebook of an empty first section and then count sections holding text each.
std::string MakeNotebook(const std::string& name, int count, const std::string& text) {
    const std::string path = TempDir() + "/" + name;
    if (FileExists(path))
        return path;
    TNotebook nb;
    nb.AddMode = 0;
    nb.Tree().AddRoot("Start");
    for (int i = 0; i < count; ++i)
        nb.Tree().AddRoot("Section " + std::to_string(i))->Data()->Content = text;
    WriteFileAtomic(path, nb.BuildImage());
    return path;
}

// Answers the file dialog with one name and every question with Yes.
struct TAnswers : TQuestionService {
    QString FileName;
    int MessageBox(QWidget*, const QString&, const QString&, unsigned) override { return IDYES; }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return FileName;
    }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&,
                         const QString&) override {
        return {};
    }
};

// The window at a usual size, with path open (or a new notebook of count empty sections).
struct TWindow {
    TLumkoForm Form;
    explicit TWindow(const std::string& path) {
        Form.resize(800, 600);
        Form.show();
        (void)QTest::qWaitForWindowExposed(&Form);
        Form.OpenFile(QString::fromStdString(path));
        QCoreApplication::processEvents();
    }
    void SetWrap(bool on) {
        TAction* wrap = Form.Action(QStringLiteral("EditWordWrap"));
        Form.SelectSection(Form.Notebook.Tree().NodeAt(0));
        QCoreApplication::processEvents();
        if (wrap->isChecked() != on)
            wrap->trigger();
        QCoreApplication::processEvents();
    }
    void Select(int index) {
        Form.SelectSection(Form.Notebook.Tree().NodeAt(index));
    }
};

// Runs step (which ends with the window idle) with wrap off and on, each on its own section
// (1, 2 in the first iteration, 3, 4 in the next...), and reports both.
template <class TStep>
void OffAndOn(benchmark::State& state, TWindow& w, TStep step) {
    double off = 0, on = 0;
    int next = 1;
    for (auto _ : state) {
        for (const bool wrap : {false, true}) {
            w.SetWrap(wrap);
            const auto start = TClock::now();
            step(next++);
            QCoreApplication::processEvents();
            const double t = Seconds(start);
            (wrap ? on : off) += t;
            // A slow step shows while it runs, not only at the end.
            std::fprintf(stderr, "step %d, wrap %s: %.3f s\n", next - 1, wrap ? "on" : "off",
                         t);
            if (wrap)
                state.SetIterationTime(t);
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["off_s"] = off / n;
    state.counters["on_s"] = on / n;
    state.counters["x_wrap"] = on / off;
}

int Sections(const benchmark::State& state) {
    return 2 * static_cast<int>(state.max_iterations);
}

void SwitchLine(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    TWindow w(MakeNotebook("line-" + std::to_string(state.range(0)) + "mb.nib", Sections(state),
                           Words(size, false)));
    OffAndOn(state, w, [&](int section) { w.Select(section); });
}

void InsertFile(benchmark::State& state) {
    const std::string file = TempDir() + "/line-1mb.txt";
    WriteFileAtomic(file, Words(1u << 20, false));
    TWindow w(MakeNotebook("empty.nib", Sections(state), {}));
    TAnswers answers;
    answers.FileName = QString::fromStdString(file);
    SetQuestions(&answers);
    OffAndOn(state, w, [&](int section) {
        w.Select(section);
        w.Form.RE->setFocus();
        w.Form.Action(QStringLiteral("EditorFileAtCursor"))->trigger();
    });
    SetQuestions(nullptr);
    if (w.Form.Notebook.Tree().NodeAt(2)->Data()->Content.empty() &&
        w.Form.Editor().Text().size() < (1 << 20))
        state.SkipWithError("nothing was inserted");
}

void Paste(benchmark::State& state) {
    const bool lines = state.range(0) != 0;
    const QString text = QString::fromStdString(Words(2u << 20, lines)).replace("\r\n", "\n");
    // Before the window: it learns then that the clipboard holds text.
    QGuiApplication::clipboard()->setText(text);
    TWindow w(MakeNotebook("empty.nib", Sections(state), {}));
    OffAndOn(state, w, [&](int section) {
        w.Select(section);
        w.Form.RE->setFocus();
        w.Form.Action(QStringLiteral("EditorPaste"))->trigger();
    });
    const QString shown = w.Form.Editor().Text();
    if (shown != text)
        state.SkipWithError(("the pasted text differs: " + std::to_string(shown.size()) + " of " +
                             std::to_string(text.size()) + " characters")
                                .c_str());
}

} // namespace

BENCHMARK(SwitchLine)->ArgName("mb")->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(SwitchLine)->ArgName("mb")->Arg(17)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(InsertFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Paste)->ArgName("lines")->Arg(0)->Arg(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv, TempDir());
}
