// UTF-8 notebooks against code-page ones: the same 100,000 sections of Russian prose (200 MB in
// Windows-1251) stored once in 1251 and once as UTF-8 (about twice the bytes). Find with
// "Each section" in the window, for a word only the last section holds, in the other letter
// case, over both copies and against `grep -c -i` on the UTF-8 file; and the core's load and
// save of both, per byte.
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "WindowBench.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>

#include "core/CodePage.h"
#include "core/FileIO.h"
#include "core/NibFormat.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "core/uSection.h"
#include "core/uUtils.h"
#include "editor/EditorAdapter.h"
#include "editor/ExFindForm.h"
#include "shell/MessageBox.h"
#include "shell/uLumko.h"

namespace {

// The folder object is a function static, made on the first call, so the notebooks, the saved
// copies and the settings all share one folder, and it lasts until the program ends.
std::string TempDir() {
    static TBenchDir dir("lumko-utf8bench");
    return dir.Path.string();
}

// Gives each message OK and each file dialog an empty name at once, so no question waits for a
// person while the clock runs.
struct TOkQuestions : TQuestionService {
    int MessageBox(QWidget*, const QString&, const QString&, unsigned) override { return IDOK; }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&,
                         const QString&) override {
        return {};
    }
};

const std::string SoughtWord = "ЧАЙНИК"; // the text holds "чайник" once, at the end

// The notebook in encoding cp, written once per run.
std::string Notebook(TCodePage cp) {
    const std::string path =
        TempDir() + (cp == TCodePage::Utf8 ? "/prose-utf8.nib" : "/prose-1251.nib");
    if (std::filesystem::exists(path))
        return path;
    const std::string line =
        "Съешь же ещё этих мягких французских булок, да выпей чаю; чашка чая\r\n";
    // 2,048 bytes in 1251: the same characters in both copies.
    const std::string line1251 = EncodeUtf8(line, TCodePage::Win1251).Bytes;
    std::string text1251;
    while (text1251.size() < 2048)
        text1251 += line1251;
    // The line takes 69 bytes in 1251, so the loop stops after 30 lines at 2,070 bytes and this
    // cuts the last one to 47 characters without a line end. The cut is made in 1251, where each
    // character is one byte; in UTF-8 it could split a letter.
    text1251.resize(2048);
    const std::string text = Recode(text1251, TCodePage::Win1251, cp).Bytes;
    TNotebook nb;
    nb.AddMode = 0;
    nb.CodePage = cp;
    // 65001 is the Windows number of UTF-8. The 1251 copy gets no such entry here.
    if (cp == TCodePage::Utf8)
        nb.InfoList.SetValue(CodePageKey, "65001");
    const int count = 100000;
    for (int i = 0; i < count; ++i)
        nb.Tree().AddRoot("Раздел " + std::to_string(i))->Data()->Content = text;
    // The names were added as UTF-8. This pass takes each through 1251 into cp, so names and
    // contents share one encoding; for the UTF-8 copy the text comes out as it went in.
    for (TTreeNode* n = nb.Tree().GetFirstNode(); n; n = n->GetNext())
        nb.Tree().SetText(n, Recode(EncodeUtf8(std::string(n->Text()), TCodePage::Win1251).Bytes,
                                    TCodePage::Win1251, cp)
                                 .Bytes);
    std::string& last = nb.Tree().Root(count - 1)->Data()->Content;
    // The middle is counted in bytes and must fall between two characters. In 1251 it is byte
    // 1,024, in UTF-8 byte 1,826 of 3,652; both are 14 whole lines and then the space after
    // "чаю;", so the word stands at the same place in both copies. Check this again after changing
    // the prose or the size.
    last.insert(last.size() / 2,
                Recode(EncodeUtf8(" и чайник ", TCodePage::Win1251).Bytes, TCodePage::Win1251, cp)
                    .Bytes);
    nb.SaveNotebook(path);
    return path;
}

// One search over every section in the window, after the first section is shown.
double FindInWindow(const std::string& path, benchmark::State& state, int& iterations) {
    TOkQuestions ok;
    SetQuestions(&ok);
    TLumkoForm form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    form.OpenFile(QString::fromStdString(path));
    TSectionTree& tree = form.Notebook.Tree();
    auto* find = form.findChild<TExFindForm*>(QStringLiteral("ExFindForm"));
    const QString word = QString::fromStdString(SoughtWord);
    double total = 0;
    iterations = 0;
    for (int i = 0; i < 3; ++i) {
        // Each pass goes back to the first section, since the previous one ended in the last. The
        // events are drained before the clock starts, so the switch is not counted as search time.
        form.SelectSection(tree.GetFirstNode());
        QCoreApplication::processEvents();
        find->ShowFindDialog(TExFindForm::FindPage);
        find->FindComboBox->setEditText(word);
        find->CheckAllFile->setChecked(true);
        const auto start = TClock::now();
        find->FindButtonClick();
        // Inside the timed part, so work the search leaves in the event queue counts too.
        QCoreApplication::processEvents();
        total += Seconds(start);
        ++iterations;
        int32_t selStart = 0, selEnd = 0;
        form.Editor().GetSelection(selStart, selEnd);
        // All sections are roots, so the last root is the last section. The length is compared in
        // QString units: 6 for this word in both copies, though it takes 12 bytes in UTF-8.
        if (tree.Selected() != tree.Root(tree.Count() - 1) || selEnd - selStart != word.size())
            state.SkipWithError("Find did not stop at the word in the last section");
    }
    // The service is a local object, so its pointer is withdrawn before it goes out of scope.
    SetQuestions(nullptr);
    return total / iterations;
}

double Grep(const std::string& path) {
    // The UTF-8 locale lets -i match Cyrillic letters across case. Word and path stand in single
    // quotes for the shell, so neither may contain one.
    const std::string command = "LC_ALL=C.UTF-8 grep -c -i '" + SoughtWord + "' '" + path +
                                "' >/dev/null";
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = TClock::now();
        // grep exits with 0 only when it found a line, so a missing word gives -1 just as a failed
        // command does.
        if (std::system(command.c_str()) != 0)
            return -1;
        best = std::min(best, Seconds(start));
    }
    return best;
}

void FindEachSectionUtf8(benchmark::State& state) {
    const std::string utf8 = Notebook(TCodePage::Utf8);
    const std::string page = Notebook(TCodePage::Win1251);
    int n = 0;
    double find8 = 0, find1251 = 0;
    for (auto _ : state) {
        find1251 = FindInWindow(page, state, n);
        // Hands freed heap memory back to the system, so the next window does not start on pages
        // left by this one.
        malloc_trim(0);
        find8 = FindInWindow(utf8, state, n);
        malloc_trim(0);
        state.SetIterationTime(find8);
    }
    const double grep = Grep(utf8);
    state.counters["find_1251_s"] = find1251;
    state.counters["find_utf8_s"] = find8;
    state.counters["grep_s"] = grep;
    // Whole times are compared here, not times per byte, although the UTF-8 file is the larger
    // one.
    state.counters["x_1251"] = find8 / find1251;
    state.counters["x_grep"] = find8 / grep;
}

// The core's load and save of each copy, the UTF-8 one against the 1251 one per byte.
void LoadSaveUtf8(benchmark::State& state) {
    const std::string utf8 = Notebook(TCodePage::Utf8);
    const std::string page = Notebook(TCodePage::Win1251);
    const double size8 = static_cast<double>(std::filesystem::file_size(utf8));
    const double size1251 = static_cast<double>(std::filesystem::file_size(page));
    auto measure = [&](const std::string& path, double& load, double& save) {
        // Load and save each keep their own best of three, which may come from different passes.
        load = save = 1e9;
        for (int i = 0; i < 3; ++i) {
            malloc_trim(0);
            TNotebook nb;
            auto start = TClock::now();
            nb.LoadNotebook(path);
            load = std::min(load, Seconds(start));
            nb.FileName = path; // Save As: no stamps
            const std::string out = path + ".out";
            start = TClock::now();
            nb.SaveNotebook(out);
            save = std::min(save, Seconds(start));
            // Removed after the clock has been read, so each save creates its file anew.
            std::filesystem::remove(out);
        }
    };
    double load8 = 0, save8 = 0, load1251 = 0, save1251 = 0;
    for (auto _ : state) {
        measure(page, load1251, save1251);
        measure(utf8, load8, save8);
        state.SetIterationTime(load8 + save8);
    }
    state.counters["mb_utf8"] = size8 / 1e6;
    state.counters["mb_1251"] = size1251 / 1e6;
    state.counters["load_utf8_s"] = load8;
    state.counters["load_1251_s"] = load1251;
    state.counters["save_utf8_s"] = save8;
    state.counters["save_1251_s"] = save1251;
    // With 360 MB loaded in 0.9 s against 200 MB in 0.5 s this gives 1.0: the same cost per byte.
    state.counters["x_load_per_byte"] = (load8 / size8) / (load1251 / size1251);
    state.counters["x_save_per_byte"] = (save8 / size8) / (save1251 / size1251);
}

} // namespace

// One iteration is enough, as each benchmark repeats its work three times inside. Manual time
// leaves the 1251 runs and the window's setup out of the reported figure.
BENCHMARK(LoadSaveUtf8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FindEachSectionUtf8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv, TempDir());
}
