// Printing through the real window: the print dialog, the printouts read back from the PDF
// printer with pdftotext, the job's failures, and the page setup.
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QMenu>
#include <QPrintDialog>
#include <QProcess>
#include <QProgressDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <optional>

#include "FormFixture.h"
#include "core/PrintLayout.h"
#include "core/uUtils.h"
#include "printing/JobHandOver.h"
#include "printing/uPageSetup.h"
#include "printing/uPrint.h"
#include "shell/ColorButton.h"

namespace {

constexpr double PtPerMm = 72 / 25.4;

struct TWord {
    int Page;
    double X, Y; // top left, in millimetres
    QString Text;
};

struct TPrintout {
    int Pages = 0;
    QString Text;               // pdftotext's plain text, pages separated by form feeds
    std::vector<TWord> Words;   // in reading order
    QString Title;

    // The first word with that text, or a word on page 0 when there is none.
    TWord Find(const QString& text) const {
        for (const TWord& w : Words)
            if (w.Text == text)
                return w;
        ADD_FAILURE() << "no word " << text.toStdString();
        return {0, 0, 0, {}};
    }
    // The words in order, joined by blanks.
    QString Joined() const {
        QStringList all;
        for (const TWord& w : Words)
            all << w.Text;
        return all.join(QLatin1Char(' '));
    }
};

QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TPrintout ReadPdf(const QString& path) {
    TPrintout out;
    out.Text = Run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    const QString html = Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const QRegularExpression tag(QStringLiteral(
        R"re(<page width|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++out.Pages;
            continue;
        }
        out.Words.push_back({out.Pages, m.captured(1).toDouble() / PtPerMm,
                             m.captured(2).toDouble() / PtPerMm, m.captured(3)});
    }
    const QString info = Run(QStringLiteral("pdfinfo"), {path});
    const auto title = QRegularExpression(QStringLiteral(R"(Title:\s*(.*)\n)")).match(info);
    out.Title = title.captured(1).trimmed();
    return out;
}

// Runs act on the modal dialog of type T once it is up; when none comes up within 10 s the
// test fails and whatever dialog is up is closed, so nothing waits forever.
template <class T> void WhenModal(std::function<void(T&)> act) {
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog && waited->elapsed() < 10000)
            return;
        timer->stop();
        timer->deleteLater();
        delete waited;
        if (!dialog) {
            ADD_FAILURE() << "no such dialog up";
            if (auto* up = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                up->reject();
            return;
        }
        act(*dialog);
    });
    timer->start();
}

struct TPrintTest : TFormFixture {
    // A (text "alpha\r\nsecond line"), its child B ("beta"), C ("gamma"); the title "Guide".
    void BuildNotebook() {
        Notebook().AddMode = 0;
        Tree().Clear();
        TTreeNode* a = Tree().AddRoot("A");
        a->Data()->Content = "alpha\r\nsecond line";
        Tree().AddChild(a, "B")->Data()->Content = "beta";
        Tree().AddRoot("C")->Data()->Content = "gamma";
        Notebook().AddMode = 3;
        Notebook().InfoList.SetValue("Name", "Guide");
        Notebook().InfoList.SetValue("Author", "Ann");
        Form->SelectSection(a);
        Idle();
    }
    // Runs Print with the dialog set up by choose and the PDF file name answered, if one is
    // to be asked.
    void Print(std::function<void(TPrintForm&)> choose, std::optional<QString> file) {
        WhenModal<TPrintForm>([choose](TPrintForm& f) {
            choose(f);
            f.OkButton->click();
        });
        if (file)
            Questions.FileNames.push_back(*file);
        PressPrint();
    }
    bool FileNameAsked() const {
        for (const auto& q : Questions.Asked)
            if (q.Kind == TScriptedQuestions::TKind::SaveFile)
                return true;
        return false;
    }
    // Ctrl+P in the window, which gets the focus back from the dialogs before.
    void PressPrint() {
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Key(Form->TV, Qt::Key_P, Qt::ControlModifier);
    }
    // Files of the folder other than the settings.
    QStringList Files() const {
        QStringList names = QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("lumko.reg"));
        names.removeAll(QStringLiteral("lumko.reg.lock"));
        return names;
    }
};

TEST_F(TPrintTest, AllSectionsWithBothBlocks) {
    BuildNotebook();
    Print(
        [](TPrintForm& f) {
            f.PrintAllRadioButton->click();
            f.InfoCheckBox->setChecked(true);
            f.ContentsCheckBox->setChecked(true);
        },
        Path("all.pdf"));
    ASSERT_EQ(Files(), QStringList{QStringLiteral("all.pdf")});
    EXPECT_TRUE(RegFile->ReadPrintInfo());
    EXPECT_TRUE(RegFile->ReadPrintContents());
    const TPrintout p = ReadPdf(Path("all.pdf"));
    EXPECT_EQ(p.Pages, 1);
    EXPECT_EQ(p.Title, QStringLiteral("(No Name)"));
    const QString joined = p.Joined();
    const QRegularExpression layout(QStringLiteral(
        "^Name : Guide Author : Ann Address : Description : Key Words : Created : Changed : "
        "Printed : \\S+ .*-{20,} CONTENTS A B C -{20,} A alpha second line B beta C gamma$"));
    EXPECT_TRUE(layout.match(joined).hasMatch()) << joined.toStdString();
    // Default margins: 30 mm left, 20 mm top, from the paper's edges.
    const TWord first = p.Find(QStringLiteral("Name"));
    EXPECT_NEAR(first.X, 30, 1);
    EXPECT_NEAR(first.Y, 20, 1);
    // Contents lines are indented by one tab (half an inch) per level.
    std::vector<TWord> bs;
    for (const TWord& w : p.Words)
        if (w.Text == QLatin1String("B") || w.Text == QLatin1String("A"))
            bs.push_back(w);
    ASSERT_GE(bs.size(), 2u);
    EXPECT_NEAR(bs[1].X - bs[0].X, 12.7, 1); // "B" in the contents behind one tab
}

TEST_F(TPrintTest, CurrentSectionAsEditedWithoutBlocks) {
    BuildNotebook();
    Form->RE->setFocus();
    Form->RE->moveCursor(QTextCursor::End);
    Type(QStringLiteral(" edited"));
    Print([](TPrintForm&) {}, Path("current.pdf"));
    const TPrintout p = ReadPdf(Path("current.pdf"));
    EXPECT_EQ(p.Joined(), QStringLiteral("A alpha second line edited"));
    // Three empty lines, the name, an empty line, the text.
    const TWord name = p.Find(QStringLiteral("A"));
    const TWord text = p.Find(QStringLiteral("alpha"));
    const double line = (text.Y - name.Y) / 2;
    EXPECT_GT(line, 2);
    EXPECT_NEAR(name.Y - 20, 3 * line, 1);
    EXPECT_NEAR(name.X, 30, 1);
    // Printing saves nothing and forgets nothing: the edits are still unsaved, and kept.
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Tree().GetFirstNode()->Data()->Content, "alpha\r\nsecond line edited");
    EXPECT_EQ(EditorText(), QStringLiteral("alpha\nsecond line edited"));
}

TEST_F(TPrintTest, LongTextRunsOverPagesWithTheSameArea) {
    Notebook().AddMode = 0;
    Tree().Clear();
    std::string text;
    for (int i = 1; i <= 300; ++i)
        text += "line" + std::to_string(i) + "\r\n";
    Tree().AddRoot("Long")->Data()->Content = text;
    Notebook().AddMode = 3;
    Form->SelectSection(Tree().GetFirstNode());
    Idle();
    Print([](TPrintForm&) {}, Path("long.pdf"));
    const TPrintout p = ReadPdf(Path("long.pdf"));
    EXPECT_GE(p.Pages, 3);
    // Every line once, in order, and each page starts at the top of the same text area.
    QStringList expected{QStringLiteral("Long")};
    for (int i = 1; i <= 300; ++i)
        expected << QStringLiteral("line%1").arg(i);
    EXPECT_EQ(p.Joined(), expected.join(QLatin1Char(' ')));
    int page = 0;
    for (const TWord& w : p.Words)
        if (w.Page != page) {
            page = w.Page;
            if (page == 1) // the document starts with three empty lines
                continue;
            EXPECT_NEAR(w.Y, 20, 1) << "page " << page;
            EXPECT_NEAR(w.X, 30, 1) << "page " << page;
        }
    EXPECT_EQ(page, p.Pages);
}

TEST_F(TPrintTest, MarginsWithoutRoomUseTheWholePrintableArea) {
    BuildNotebook();
    RegFile->WritePrintMargins({150, 20, 150, 20});
    Print([](TPrintForm& f) { f.InfoCheckBox->setChecked(true); }, Path("wide.pdf"));
    const TPrintout p = ReadPdf(Path("wide.pdf"));
    // The PDF printer has no unprintable border: the text starts at the paper's corner, and
    // the separator has no dashes.
    EXPECT_NEAR(p.Find(QStringLiteral("Name")).X, 0, 1);
    EXPECT_NEAR(p.Find(QStringLiteral("Name")).Y, 0, 1);
    EXPECT_FALSE(p.Text.contains(QLatin1Char('-')));
}

TEST_F(TPrintTest, FailuresLeaveNoFileAndSayWhy) {
    BuildNotebook();
    // An area lower than one line: a clear message before any file name is asked for, no
    // endless job, no file.
    RegFile->WritePrintMargins({30, 148, 20, 148});
    Questions.Buttons.push_back(IDOK);
    Print([](TPrintForm&) {}, std::nullopt);
    EXPECT_EQ(Questions.LastText().toStdString(), std::string(MsgNoRoomForLine) + ".");
    EXPECT_FALSE(FileNameAsked());
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();

    // A file that cannot be made.
    RegFile->WritePrintMargins(DefaultPrintMargins());
    Questions.Buttons.push_back(IDOK);
    Print([](TPrintForm&) {}, Path("missing/out.pdf"));
    EXPECT_TRUE(Questions.LastText().startsWith(QStringLiteral("Can not create file")))
        << Questions.LastText().toStdString();

    // Cancelling the file name or the dialog prints nothing and asks nothing more.
    Print([](TPrintForm&) {}, QString());
    WhenModal<TPrintForm>([](TPrintForm& f) { f.CancelButton->click(); });
    PressPrint();
    EXPECT_TRUE(Files().isEmpty());
}

// The finished job handed to a print server's queue instead of the PDF file: the tests' print
// server is not there, so it refuses the job as a queue that rejects jobs does.
struct TRefusingQueue {
    TRefusingQueue() {
        SetJobHandOver([this](const TFinishedJob& job) {
            Handed.push_back(job);
            TFinishedJob queued = job;
            queued.Printer = QStringLiteral("Office");
            queued.Queue = QStringLiteral("lumko-tests-refusing-queue");
            SubmitToPrintServer(queued);
        });
    }
    ~TRefusingQueue() { SetJobHandOver({}); }
    std::vector<TFinishedJob> Handed;
};

TEST_F(TPrintTest, JobRefusedByThePrintServerIsReported) {
    BuildNotebook();
    Form->RE->setFocus();
    Form->RE->moveCursor(QTextCursor::End);
    Type(QStringLiteral(" edited"));
    TRefusingQueue queue;
    Questions.Buttons.push_back(IDOK);
    Print([](TPrintForm& f) { f.PrintAllRadioButton->click(); }, Path("refused.pdf"));
    ASSERT_EQ(queue.Handed.size(), 1u);
    ASSERT_FALSE(Questions.Asked.empty());
    const auto& told = Questions.Asked.back();
    EXPECT_EQ(told.Kind, TScriptedQuestions::TKind::MessageBox);
    EXPECT_EQ(told.Caption, QStringLiteral("Lumko"));
    EXPECT_TRUE(
        told.Text.startsWith(QStringLiteral("The printer \"Office\" did not take the job: ")))
        << told.Text.toStdString();
    EXPECT_GT(told.Text.size(), 48) << "the server's reason is missing";
    // The printed file is gone, nothing took the PDF's name, the notebook is as it was.
    EXPECT_FALSE(QFile::exists(queue.Handed[0].File));
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Tree().GetFirstNode()->Data()->Content, "alpha\r\nsecond line edited");
}

TEST_F(TPrintTest, LongNamesAreShownCut) {
    BuildNotebook();
    TTreeNode* b = Tree().GetFirstNode()->GetFirstChild();
    const std::string name = "B" + std::string(200000, 'n');
    Tree().SetText(b, name);
    Idle();
    const std::string cut = CutCodePageText(name);
    ASSERT_LT(cut.size(), 1000u);
    bool shown = false;
    WhenModal<TPrintForm>([&](TPrintForm& f) {
        shown = true;
        EXPECT_EQ(f.RowText(1), QStringLiteral("1 - ") + QString::fromStdString(cut));
        f.PrintSelectedRadioButton->click();
        f.repaint();
        f.CancelButton->click();
    });
    PressPrint();
    EXPECT_TRUE(shown);
    // The navigator shows the name cut too; its editor and the notebook keep all of it.
    const QModelIndex index = Form->TV->model()->index(0, 0, Form->TV->model()->index(0, 0));
    EXPECT_EQ(index.data(Qt::DisplayRole).toString(), QString::fromStdString(cut));
    EXPECT_EQ(index.data(Qt::EditRole).toString().size(), qsizetype(name.size()));
    EXPECT_EQ(b->Text(), name);
}

TEST_F(TPrintTest, CancelledJobLeavesNoFileAndKeepsTheOldOne) {
    Notebook().AddMode = 0;
    Tree().Clear();
    const std::string text(40000, 'x');
    for (int i = 0; i < 40; ++i)
        Tree().AddRoot("S" + std::to_string(i))->Data()->Content = text;
    Notebook().AddMode = 3;
    Idle();
    WriteFile("old.pdf", "old");
    WhenModal<TPrintForm>([this](TPrintForm& f) {
        f.PrintAllRadioButton->click();
        // Once the job runs, its progress is cancelled at the first page it starts.
        QTimer::singleShot(0, [this] {
            auto* progress = Form->findChild<QProgressDialog*>(QStringLiteral("PrintProgress"));
            ASSERT_NE(progress, nullptr);
            progress->cancel();
        });
        f.OkButton->click();
    });
    Questions.FileNames.push_back(Path("old.pdf"));
    PressPrint();
    EXPECT_EQ(Files(), QStringList{QStringLiteral("old.pdf")});
    EXPECT_EQ(ReadWholeFile(StdPath("old.pdf")), "old");
}

TEST_F(TPrintTest, DialogRowsAndChoices) {
    BuildNotebook();
    TTreeNode* b = Tree().GetFirstNode()->GetFirstChild();
    Form->SelectSection(b);
    TPrintForm f(Tree(), Notebook().CodePage, RegFile, QStringLiteral("Office"), {}, Form.get());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Printing on Office"));
    f.show();
    Idle();
    ASSERT_EQ(f.RowCount(), 3);
    EXPECT_EQ(f.RowText(0), QStringLiteral("0 - A"));
    EXPECT_EQ(f.RowText(1), QStringLiteral("1 - B"));
    EXPECT_EQ(f.RowText(2), QStringLiteral("0 - C"));
    EXPECT_EQ(f.RowIndent(0), 0);
    EXPECT_EQ(f.RowIndent(1), f.SectionsCheckListBox->fontMetrics().horizontalAdvance("0 - "));
    // "Current" first: only B, the list hidden.
    EXPECT_TRUE(f.PrintCurrentRadioButton->isChecked());
    EXPECT_EQ(f.CheckedSections(), std::vector<TTreeNode*>{b});
    EXPECT_FALSE(f.ListPanel->isVisible());
    const int small = f.height();

    f.PrintAllRadioButton->click();
    EXPECT_EQ(f.CheckedSections().size(), 3u);
    f.PrintSelectedRadioButton->click();
    Idle();
    EXPECT_TRUE(f.ListPanel->isVisible());
    EXPECT_GE(f.height(), small + f.ListPanel->height());
    EXPECT_EQ(f.CheckedSections().size(), 3u); // the ticks of "All sections" stay

    // A click on a row's box ticks it, wherever the level put it.
    f.SetRowChecked(0, false);
    const QRect row1 = f.SectionsCheckListBox->visualRect(f.SectionsCheckListBox->model()->index(1, 0));
    QTest::mouseClick(f.SectionsCheckListBox->viewport(), Qt::LeftButton, {},
                      QPoint(row1.left() + f.RowIndent(1) + 10, row1.center().y()));
    EXPECT_FALSE(f.RowChecked(1));
    f.PrintCurrentRadioButton->click();
    Idle();
    EXPECT_EQ(f.CheckedSections(), std::vector<TTreeNode*>{b});
    EXPECT_FALSE(f.ListPanel->isVisible());
    EXPECT_EQ(f.height(), small);

    // Focus into the list chooses from it.
    f.PrintSelectedRadioButton->click();
    f.PrintAllRadioButton->click();
    f.ListPanel->show();
    f.SectionsCheckListBox->setFocus();
    Idle();
    EXPECT_TRUE(f.PrintSelectedRadioButton->isChecked());
}

TEST_F(TPrintTest, DialogStoresOptionsOnlyOnOk) {
    for (bool ok : {false, true}) {
        WhenModal<TPrintForm>([ok](TPrintForm& f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Printing on Print to file (PDF)"));
            EXPECT_FALSE(f.InfoCheckBox->isChecked());
            f.InfoCheckBox->setChecked(true);
            f.ContentsCheckBox->setChecked(true);
            if (ok)
                f.OkButton->click();
            else
                QTest::keyClick(&f, Qt::Key_Escape);
        });
        if (ok)
            Questions.FileNames.push_back(QString()); // then the file name is cancelled
        PressPrint();
        EXPECT_EQ(RegFile->ReadPrintInfo(), ok);
        EXPECT_EQ(RegFile->ReadPrintContents(), ok);
    }
}

TEST_F(TPrintTest, PrintSetupChoosesThePrinter) {
    const QStringList entries = [this] {
        QStringList names;
        for (QAction* a : Form->FileMenu->actions())
            if (a->isVisible())
                names << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return names;
    }();
    const QString menu = entries.join(QLatin1Char('|'));
    EXPECT_TRUE(menu.contains(QStringLiteral("Import...|-|Print...|Print Setup...|Page Setup...|-|")))
        << menu.toStdString();
    bool shown = false;
    WhenModal<QPrintDialog>([&shown](QPrintDialog& d) {
        shown = true;
        d.reject();
    });
    Form->Action(QStringLiteral("FilePrintSetup"))->trigger();
    Idle();
    EXPECT_TRUE(shown);
}

// Page setup.

TEST_F(TPrintTest, PageSetupBoxesMarkerAndWheel) {
    TPageSetupForm f(RegFile, [] { return TMarginsRect{1, 1, 1, 1}; }, Form.get());
    f.show();
    Idle();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Page Setup"));
    EXPECT_EQ(f.EditL->text() + f.EditR->text() + f.EditU->text() + f.EditD->text(),
              QStringLiteral("30202020"));
    // Tab order left, right, top, bottom; the marker follows along the edited edge.
    f.EditL->setFocus();
    Idle();
    const int edges[] = {3, 4, 1, 2};
    QLineEdit* boxes[] = {f.EditL, f.EditR, f.EditU, f.EditD};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(QApplication::focusWidget(), boxes[i]) << i;
        EXPECT_EQ(f.MarkerEdge(), edges[i]);
        EXPECT_TRUE(f.MarkerVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Idle();
    }
    EXPECT_FALSE(f.MarkerVisible());
    EXPECT_EQ(f.MarkerRect().height(), 7); // bottom edge strip
    // Blinking: the timer flips the phase every 500 ms.
    f.EditL->setFocus();
    Idle();
    EXPECT_EQ(f.MarkerTimer->interval(), 500);
    EXPECT_TRUE(f.MarkerTimer->isActive());
    EXPECT_EQ(f.MarkerRect().width(), 7);
    f.MarkerTimerTimer();
    EXPECT_FALSE(f.MarkerVisible());
    f.MarkerTimerTimer();
    EXPECT_TRUE(f.MarkerVisible());
    // Digits only, three at most.
    f.EditL->selectAll();
    QTest::keyClicks(f.EditL, "a2-8x95");
    EXPECT_EQ(f.EditL->text(), QStringLiteral("289"));
    // Wheel: three notches up from 28, then down from 1 stops at 0; an empty box counts 0.
    const auto wheel = [&](QLineEdit* box, int delta) {
        QWheelEvent e(QPointF(2, 2), box->mapToGlobal(QPointF(2, 2)), {}, QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &e);
    };
    f.EditL->setText(QStringLiteral("28"));
    wheel(f.EditL, 360);
    EXPECT_EQ(f.EditL->text(), QStringLiteral("31"));
    f.EditL->setText(QStringLiteral("1"));
    wheel(f.EditL, -120);
    wheel(f.EditL, -120);
    EXPECT_EQ(f.EditL->text(), QStringLiteral("0"));
    f.EditL->clear();
    wheel(f.EditL, 240);
    EXPECT_EQ(f.EditL->text(), QStringLiteral("2"));
}

TEST_F(TPrintTest, PageSetupOkChecksAgainstThePrinter) {
    const struct {
        const char* Case;
        QString Left; // typed into the left box
        std::deque<int> Answers;
        bool Closed;
        TMarginsRect Stored;
        QString LeftAfter;
    } cases[] = {
        {"fine", "12", {}, true, {12, 20, 20, 20}, "12"},
        {"empty", "", {IDOK}, false, DefaultPrintMargins(), ""},
        {"below, Yes", "4", {IDYES}, false, DefaultPrintMargins(), "5"},
        {"below, No", "0", {IDNO}, true, {0, 20, 20, 20}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        RegFile->WritePrintMargins(DefaultPrintMargins());
        // A printer with 4.23 mm borders all round.
        TPageSetupForm f(RegFile, [] { return TMarginsRect{5, 5, 5, 5}; }, Form.get());
        f.show();
        Idle();
        f.EditL->setText(c.Left);
        Questions.Buttons = c.Answers;
        f.OkColorBtn->click();
        Idle();
        EXPECT_EQ(f.isVisible(), !c.Closed);
        EXPECT_EQ(RegFile->ReadPrintMargins(), c.Stored);
        EXPECT_EQ(f.EditL->text(), c.LeftAfter);
        if (!c.Answers.empty()) {
            EXPECT_EQ(Questions.Asked.back().Caption, QStringLiteral("Page Setup"));
        }
    }
    EXPECT_EQ(Questions.Asked[0].Text,
              QStringLiteral("One or more feilds contains unavaliable values. Change them please."));
    EXPECT_EQ(Questions.Asked[1].Text, QStringLiteral("Text is out of printable area. Change values?"));
    EXPECT_EQ(Questions.Asked[1].Flags, unsigned(MB_YESNO | MB_ICONEXCLAMATION));
}

TEST_F(TPrintTest, PageSetupCommandOnThePdfPrinter) {
    // No unprintable border: a margin of 0 is raised to 1 after Yes; Cancel stores nothing.
    WhenModal<TPageSetupForm>([this](TPageSetupForm& f) {
        f.EditU->setText(QStringLiteral("0"));
        Questions.Buttons.push_back(IDYES);
        f.OkColorBtn->click();
        EXPECT_EQ(f.EditU->text(), QStringLiteral("1"));
        f.OkColorBtn->click();
    });
    Form->Action(QStringLiteral("FilePageSetup"))->trigger();
    Idle();
    EXPECT_EQ(RegFile->ReadPrintMargins(), (TMarginsRect{30, 1, 20, 20}));
    WhenModal<TPageSetupForm>([](TPageSetupForm& f) {
        f.EditU->setText(QStringLiteral("9"));
        f.CancelColorBtn->click();
    });
    Form->Action(QStringLiteral("FilePageSetup"))->trigger();
    Idle();
    EXPECT_EQ(RegFile->ReadPrintMargins(), (TMarginsRect{30, 1, 20, 20}));
}

} // namespace
