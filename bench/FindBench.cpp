// The find dialog's costs, each against a baseline of the same run: Find over each section of
// a 100,000-section notebook (200 MB of Russian prose in Windows-1251) for a word that only the
// last section holds, in another letter case, against loading that file and against a plain
// byte search of the same texts with the program's own case folding of the code page, which
// must find the same section; and replace
// all of 100,000 matches in one 5 MB section against the same replacements on a QString, and
// against the same edits on a bare QTextDocument (Qt's own cost, which the window cannot go
// below while the document keeps the undo step).
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "WindowBench.h"

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/FileIO.h"
#include "core/Notebook.h"
#include "core/SectionTree.h"
#include "core/uSection.h"
#include "core/uUtils.h"
#include "editor/EditorAdapter.h"
#include "editor/ExFindForm.h"
#include "editor/SectionSearch.h"
#include "settings/LmkRegFile.h"
#include "shell/MessageBox.h"
#include "shell/uLumko.h"

namespace {

std::string TempDir() {
    static TBenchDir dir("lumko-findbench");
    return dir.Path.string();
}

// Every box is answered OK.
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

// Ordinary Russian words in the notebook's code page, in which the first letters of the word
// searched for are frequent; the last section also holds the word itself, in lower case.
const std::string SoughtWord = "ЧАЙНИК";

std::string Cp1251(const std::string& utf8) {
    return EncodeUtf8(utf8, TCodePage::Win1251).Bytes;
}

std::string Prose(size_t size) {
    const std::string line =
        Cp1251("Съешь же ещё этих мягких французских булок, да выпей чаю; чашка чая\r\n");
    std::string text;
    while (text.size() < size)
        text += line;
    text.resize(size);
    return text;
}

std::string MakeNotebook(int count, size_t textSize) {
    const std::string path = TempDir() + "/find-large.nib";
    if (std::filesystem::exists(path))
        return path;
    TNotebook nb;
    nb.AddMode = 0;
    const std::string text = Prose(textSize);
    for (int i = 0; i < count; ++i)
        nb.Tree().AddRoot("Section " + std::to_string(i))->Data()->Content = text;
    std::string& last = nb.Tree().Root(count - 1)->Data()->Content;
    last.insert(last.size() / 2, Cp1251(" и чайник "));
    WriteFileAtomic(path, nb.BuildImage());
    return path;
}

double CoreLoad(const std::string& path) {
    malloc_trim(0);
    TNotebook nb;
    const auto start = TClock::now();
    nb.LoadNotebook(path);
    return Seconds(start);
}

struct TPlainSearch {
    double Seconds = 0;
    size_t Sections = 0;  // how many hold the word
    int FirstIndex = -1; // the first that does, in tree order
};

// The baseline: every section's bytes searched with the program's case folding of the page.
TPlainSearch PlainByteSearch(const TNotebook& nb, const std::string& word) {
    const std::array<char, 256> fold = ByteCaseFolding(nb.CodePage);
    const auto same = [&](char a, char b) {
        return fold[static_cast<unsigned char>(a)] == fold[static_cast<unsigned char>(b)];
    };
    TPlainSearch r;
    const auto start = TClock::now();
    int index = 0;
    for (TTreeNode* n = nb.Tree().GetFirstNode(); n; n = n->GetNext(), ++index) {
        const std::string& t = n->Data()->Content;
        if (std::search(t.begin(), t.end(), word.begin(), word.end(), same) != t.end()) {
            if (r.Sections++ == 0)
                r.FirstIndex = index;
        }
    }
    r.Seconds = Seconds(start);
    benchmark::DoNotOptimize(r.Sections);
    return r;
}

void FindEachSection(benchmark::State& state) {
    const std::string path = MakeNotebook(100000, 2048);
    const double core = CoreLoad(path);
    TPlainSearch plain;
    {
        TNotebook nb;
        nb.LoadNotebook(path);
        plain = PlainByteSearch(nb, Cp1251(SoughtWord));
    }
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
    for (auto _ : state) {
        form.SelectSection(tree.GetFirstNode());
        QCoreApplication::processEvents();
        find->ShowFindDialog(TExFindForm::FindPage);
        find->FindComboBox->setEditText(word);
        find->CheckAllFile->setChecked(true);
        const auto start = TClock::now();
        find->FindButtonClick();
        QCoreApplication::processEvents();
        const double t = Seconds(start);
        total += t;
        state.SetIterationTime(t);
        // The walk must stop at the one section the baseline finds, on the word.
        int32_t selStart = 0, selEnd = 0;
        form.Editor().GetSelection(selStart, selEnd);
        const bool same = plain.Sections == 1 && tree.Selected() == tree.Root(plain.FirstIndex) &&
                          selEnd - selStart == word.size();
        if (!same) {
            state.SkipWithError("the baseline and Find do not find the same one section");
            break;
        }
    }
    SetQuestions(nullptr);
    const double each = total / static_cast<double>(state.iterations());
    state.counters["load_s"] = core;
    state.counters["plain_s"] = plain.Seconds;
    state.counters["plain_found"] = static_cast<double>(plain.Sections);
    state.counters["x_load"] = each / core;
    state.counters["x_plain"] = each / plain.Seconds;
}

void ReplaceAllLarge(benchmark::State& state) {
    // 100,000 lines of 52 bytes, each with one match: 5.2 MB.
    std::string text;
    const std::string line = "ab" + std::string(48, '.') + "\r\n";
    for (int i = 0; i < 100000; ++i)
        text += line;
    const QString plainText = QString::fromLatin1(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    double plain = 0;
    for (int i = 0; i < 5; ++i) {
        QString copy = plainText;
        const auto start = TClock::now();
        copy.replace(QStringLiteral("ab"), QStringLiteral("xyz"), Qt::CaseInsensitive);
        plain += Seconds(start);
        benchmark::DoNotOptimize(copy.size());
    }
    plain /= 5;
    const QString expected =
        QString(plainText).replace(QStringLiteral("ab"), QStringLiteral("xyz"), Qt::CaseInsensitive);
    // What Qt's document itself costs for the same edits in one edit block, with no window:
    // the floor of any replace all that keeps one undo step in the document.
    double bare = 0;
    {
        std::vector<int> starts;
        for (qsizetype at = 0; (at = plainText.indexOf(QStringLiteral("ab"), at, Qt::CaseInsensitive)) >= 0; at += 2)
            starts.push_back(static_cast<int>(at));
        QTextDocument doc;
        doc.setPlainText(plainText);
        QTextCursor cursor(&doc);
        const QTextCharFormat format = cursor.charFormat();
        const auto start = TClock::now();
        cursor.beginEditBlock();
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            cursor.setPosition(*it);
            cursor.setPosition(*it + 2, QTextCursor::KeepAnchor);
            cursor.insertText(QStringLiteral("xyz"), format);
        }
        cursor.endEditBlock();
        bare = Seconds(start);
    }
    TLumkoForm form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    form.Notebook.Tree().Selected()->Data()->Content = text;
    SectionToEditor(*form.Notebook.Tree().Selected()->Data(), form.Editor());
    auto* find = form.findChild<TExFindForm*>(QStringLiteral("ExFindForm"));
    double total = 0;
    for (auto _ : state) {
        find->ShowFindDialog(TExFindForm::ReplacePage);
        find->FindComboBox->setEditText(QStringLiteral("ab"));
        find->ReplaceComboBox->setEditText(QStringLiteral("xyz"));
        find->DirectionComboBox->setCurrentIndex(2);
        const auto start = TClock::now();
        find->RpAllButtonClick();
        QCoreApplication::processEvents();
        const double t = Seconds(start);
        total += t;
        state.SetIterationTime(t);
        state.PauseTiming();
        // The same matches as the QString's, with the same case folding.
        const bool replaced = form.RE->toPlainText() == expected;
        form.RE->undo(); // one step back to the text as it was
        if (!replaced || form.RE->document()->characterCount() > 5150000) {
            state.SkipWithError("replace all differs from the QString's or was not one undo step");
            break;
        }
        state.ResumeTiming();
    }
    const double each = total / static_cast<double>(state.iterations());
    state.counters["qstring_s"] = plain;
    state.counters["x_qstring"] = each / plain;
    state.counters["document_s"] = bare;
    state.counters["x_document"] = each / bare;
}

} // namespace

BENCHMARK(FindEachSection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReplaceAllLarge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv, TempDir());
}
