// One long line with Word wrap off (1 MB, and 17 MB, which is wider than Qt's text coordinates
// reach): a letter typed in its middle until the view has drawn it again, and the caret taken
// to the line's end and back to its start (Ctrl+End, Ctrl+Home) with the view following.
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "WindowBench.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/FileIO.h"
#include "core/Notebook.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"
#include "settings/LmkRegFile.h"
#include "shell/uLumko.h"

namespace {

std::string TempDir() {
    static TBenchDir dir("lumko-longlinebench");
    return dir.Path.string();
}

// A notebook of an empty section and one that is a line of mb megabytes without a blank.
std::string MakeNotebook(int mb) {
    const std::string path = TempDir() + "/line-" + std::to_string(mb) + "mb.nib";
    if (FileExists(path))
        return path;
    std::string text;
    const size_t size = static_cast<size_t>(mb) << 20;
    while (text.size() < size)
        text += "abcdefghijklmnopqrstuvwxyz0123456789";
    TNotebook nb;
    nb.AddMode = 0;
    nb.Tree().AddRoot("Start");
    nb.Tree().AddRoot("Line")->Data()->Content = text;
    WriteFileAtomic(path, nb.BuildImage());
    return path;
}

struct TWindow {
    TLumkoForm Form;
    explicit TWindow(int mb) {
        Form.resize(800, 600);
        Form.show();
        (void)QTest::qWaitForWindowExposed(&Form);
        Form.OpenFile(QString::fromStdString(MakeNotebook(mb)));
        Form.SelectSection(Form.Notebook.Tree().NodeAt(1));
        QCoreApplication::processEvents();
        Form.RE->setFocus();
        Form.RE->viewport()->repaint();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(Form.RE, key, mods);
        QCoreApplication::processEvents();
        Form.RE->viewport()->repaint();
    }
};

void TypeInLine(benchmark::State& state) {
    TWindow w(static_cast<int>(state.range(0)));
    const int middle = w.Form.RE->document()->characterCount() / 2;
    w.Form.Editor().SetSelection(middle, middle);
    for (auto _ : state) {
        const auto start = TClock::now();
        w.Key(Qt::Key_X);
        state.SetIterationTime(Seconds(start));
    }
}

void EndAndHome(benchmark::State& state) {
    TWindow w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto start = TClock::now();
        w.Key(Qt::Key_End, Qt::ControlModifier);
        w.Key(Qt::Key_Home, Qt::ControlModifier);
        state.SetIterationTime(Seconds(start));
    }
}

} // namespace

BENCHMARK(TypeInLine)->ArgName("mb")->Arg(1)->Arg(17)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(EndAndHome)->ArgName("mb")->Arg(1)->Arg(17)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv, TempDir());
}
