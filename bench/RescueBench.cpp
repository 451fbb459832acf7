// Rescue copies of a 100,000-section notebook (200 MB) in the window: after typing in one
// section, the GUI thread's snapshot and the write (time and size); an untitled notebook's
// whole snapshot against a plain memcpy of its texts; and the longest stall of the event loop,
// seen by a 5 ms timer, while a whole copy is written.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "BenchUtil.h"
#include "WindowBench.h"
#include "core/FileIO.h"
#include "core/Notebook.h"
#include "core/RescueCopy.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"
#include "recovery/RescueCopies.h"
#include "shell/uLumko.h"

namespace {

const std::string& TempDir() {
    static TBenchDir dir("lumko-rescue-bench");
    static const std::string path = dir.Path.string();
    return path;
}

std::string MakeNotebook(int count, size_t textSize) {
    const std::string path = TempDir() + "/rescue-large.nib";
    if (std::filesystem::exists(path))
        return path;
    TNotebook nb;
    nb.AddMode = 0;
    std::string text;
    while (text.size() < textSize)
        text += "The quick brown fox jumps over the lazy dog.\r\n";
    text.resize(textSize);
    for (int i = 0; i < count; ++i)
        nb.Tree().AddRoot("Section " + std::to_string(i))->Data()->Content = text;
    WriteFileAtomic(path, nb.BuildImage());
    return path;
}

double Ms(TClock::time_point from) { return Seconds(from) * 1000.0; }

// Runs the event loop until the window's copy is written, and gives the longest gap between
// the ticks of a 5 ms timer meanwhile.
double LongestStall(TRescueCopies& rescue) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    last = clock.nsecsElapsed();
    rescue.WriteNow();
    const auto start = TClock::now();
    while (rescue.Writing() && Seconds(start) < 20)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    return static_cast<double>(longest) / 1e6;
}

void RescueLarge(benchmark::State& state) {
    const std::string path = MakeNotebook(100000, 2048);
    TLumkoForm form;
    form.show();
    QApplication::processEvents();
    form.OpenFile(QString::fromStdString(path));
    auto* rescue = form.findChild<TRescueCopies*>(QStringLiteral("RescueCopies"));
    rescue->Flush();
    form.SelectSection(form.Notebook.Tree().Root(500));
    form.RE->setFocus();
    QTest::keyClicks(form.RE, QStringLiteral("typed"));
    QApplication::processEvents();

    double snapshot = 0, write = 0, bytes = 0, whole = 0, copyTexts = 0, stall = 0;
    for (auto _ : state) {
        // Typing in one section: the snapshot and the write of its copy.
        auto start = TClock::now();
        const TRescueCopy copy = rescue->Snapshot();
        snapshot = std::max(snapshot, Ms(start));
        start = TClock::now();
        rescue->WriteNow();
        rescue->Flush();
        write = std::max(write, Ms(start));
        bytes = static_cast<double>(std::filesystem::file_size(rescue->CopyPath()));

        // The same notebook without a file: written whole.
        const std::string name = form.Notebook.FileName;
        form.Notebook.FileName = NoName;
        // A key typed: the window gets its block for a whole copy ready meanwhile.
        QTest::keyClick(form.RE, Qt::Key_A);
        QApplication::processEvents();
        rescue->Flush();
        start = TClock::now();
        {
            const TRescueCopy all = rescue->Snapshot();
            whole = std::max(whole, Ms(start));
            benchmark::DoNotOptimize(all.Items.size());
        }
        size_t total = 0;
        for (TTreeNode* n = form.Notebook.Tree().GetFirstNode(); n; n = n->GetNext())
            total += n->Data()->Content.size();
        // Into fresh memory, as the snapshot copies.
        start = TClock::now();
        std::unique_ptr<char[]> buffer(new char[total]);
        size_t at = 0;
        for (TTreeNode* n = form.Notebook.Tree().GetFirstNode(); n; n = n->GetNext()) {
            const std::string& c = n->Data()->Content;
            std::memcpy(buffer.get() + at, c.data(), c.size());
            at += c.size();
        }
        benchmark::DoNotOptimize(buffer.get());
        copyTexts = std::max(copyTexts, Ms(start));
        // The window's own way: a key typed, its block made ready, then the copy written.
        QTest::keyClick(form.RE, Qt::Key_B);
        QApplication::processEvents();
        rescue->Flush();
        stall = std::max(stall, LongestStall(*rescue));
        form.Notebook.FileName = name;
        state.SetIterationTime(snapshot / 1000.0);
        benchmark::DoNotOptimize(copy.Items.size());
    }
    state.counters["snapshot_ms"] = snapshot;
    state.counters["write_ms"] = write;
    state.counters["copy_MB"] = bytes / 1e6;
    state.counters["whole_snapshot_ms"] = whole;
    state.counters["memcpy_ms"] = copyTexts;
    state.counters["x_memcpy"] = whole / copyTexts;
    state.counters["stall_ms"] = stall;
    form.Notebook.SetModified(false);
}

} // namespace

BENCHMARK(RescueLarge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv, TempDir());
}
