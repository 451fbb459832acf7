// Export... through the real window: the menu entry, the toolbar button and Ctrl+E open the
// dialog; its choices, the question before replacing, the options' defaults and the folder
// it remembers.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "FormFixture.h"
#include "exchange/ExportWriters.h"
#include "exchange/ExportCommand.h"
#include "exchange/ExportDlg.h"
#include "shell/ColorButton.h"
#include "shell/OptionsDlg.h"

namespace {

// Runs act on the modal dialog of type T once it is up; gives up after 10 s.
template <class T> void WhenUp(std::function<void(T&)> act) {
    // The timer and the clock live on the heap because this function returns at once, before any
    // dialog is up. It must be called ahead of the step that opens the dialog, so that the ticks
    // arrive in the dialog's own event loop.
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, act] {
        // The cast gives null both when no modal dialog is up and when the active one is of
        // another type, so either case just waits for the next tick.
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog && waited->elapsed() < 10000)
            return;
        // The timer stops before act runs: a click in act can enter another event loop, for
        // instance for a question, where a further tick would use the deleted clock and run act
        // again. The timer itself goes through deleteLater because its own signal is still being
        // handled.
        timer->stop();
        timer->deleteLater();
        delete waited;
        if (!dialog) {
            ADD_FAILURE() << "no such dialog up";
            // Whatever dialog is in the way gets rejected, so that the step waiting for it can
            // return and the test fails instead of hanging.
            if (auto* up = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                up->reject();
            return;
        }
        act(*dialog);
    });
    timer->start();
}

// Each test builds the same small notebook, then drives the real dialog through Export or WhenUp
// and checks the files written, the questions asked and the notebook's state.
struct TExportTest : TFormFixture {
    // A ("alpha", child A1 "# one"), B ("beta"); A selected; the title "Guide".
    void BuildNotebook() {
        Notebook().AddMode = 0;
        Tree().Clear();
        TTreeNode* a = Tree().AddRoot("A");
        a->Data()->Content = "alpha";
        Tree().AddChild(a, "A1")->Data()->Content = "# one";
        Tree().AddRoot("B")->Data()->Content = "beta";
        Notebook().AddMode = 3;
        Notebook().InfoList.SetValue("Name", "Guide");
        Form->SelectSection(a);
        // The flag is cleared last, after all the edits above, so a later check of Modified()
        // tells only about the export.
        Notebook().SetModified(false);
        Idle();
    }
    // Runs the export with the dialog set up by choose, through Ctrl+E.
    void Export(std::function<void(TExportDlg&)> choose) {
        // The watcher is armed before the key is pressed. Answers to questions that OK may raise
        // have to be queued in Questions.Buttons before Export is called.
        WhenUp<TExportDlg>([choose](TExportDlg& d) {
            choose(d);
            d.OkButton->click();
        });
        Form->activateWindow();
        // Shortcuts reach only the active window, so the key waits until the form is active again
        // after an earlier dialog.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Key(Form->TV, Qt::Key_E, Qt::ControlModifier);
    }
    // The file is read without text translation, so line ends compare byte for byte. A file that
    // can't be opened reads as an empty string.
    std::string Read(const char* name) const {
        QFile f(Path(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll().toStdString();
    }
};

} // namespace

TEST_F(TExportTest, MenuToolbarAndShortcutOpenTheDialog) {
    BuildNotebook();
    TAction* action = Form->Action(QStringLiteral("FileExport"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    int shown = 0;
    // Each call arms one watcher for one dialog, so it is repeated before each way of opening. The
    // three rows expected are A, A1 and B.
    const auto cancelOnce = [&] {
        WhenUp<TExportDlg>([&](TExportDlg& d) {
            ++shown;
            EXPECT_EQ(d.RowCount(), 3);
            d.CancelButton->click();
        });
    };
    // The File menu's entry.
    cancelOnce();
    QAction* entry = nullptr;
    for (QAction* a : Form->findChild<QMenu*>(QStringLiteral("FileMenu"))->actions())
        if (a->text() == QStringLiteral("Export..."))
            entry = a;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    Idle();
    // The File toolbar's button.
    cancelOnce();
    QToolButton* button = nullptr;
    // The button is recognised by its action's object name; buttons without a default action are
    // passed over.
    for (QToolBar* bar : Form->findChildren<QToolBar*>())
        for (QToolButton* b : bar->findChildren<QToolButton*>())
            if (b->defaultAction() && b->defaultAction()->objectName() == QStringLiteral("FileExport"))
                button = b;
    ASSERT_NE(button, nullptr);
    button->click();
    Idle();
    // Ctrl+E.
    cancelOnce();
    Form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Key(Form->TV, Qt::Key_E, Qt::ControlModifier);
    // One count for each way of opening; a way that opened nothing would leave the total short.
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(Questions.Asked.empty());
    EXPECT_FALSE(Notebook().Modified());

    // An empty notebook has nothing to export.
    Tree().Clear();
    Idle();
    EXPECT_FALSE(action->isEnabled());
}

TEST_F(TExportTest, WholeCurrentAndTickedSectionsInEachFormat) {
    BuildNotebook();
    Export([&](TExportDlg& d) {
        d.AllRadioButton->click();
        d.SetFormat(TExportFormat::Markdown);
        d.TargetEdit->setText(Path("all.md"));
    });
    // Depth sets the heading level: A gets "#", its child A1 gets "##". The content "# one" is
    // escaped to "\# one", or it would read as a heading.
    EXPECT_EQ(Read("all.md"),
              std::string(MarkdownExportMark) + "# A\nalpha\n## A1\n\\# one\n# B\nbeta\n");
    Export([&](TExportDlg& d) {
        d.CurrentRadioButton->click();
        d.SetFormat(TExportFormat::Text);
        d.HeaderCheckBox->setChecked(false);
        d.TargetEdit->setText(Path("current.txt"));
    });
    // The current section brings its child along, and B stays out. The child is titled by its
    // path, and the underline matches the title's length: "A / A1" has six characters and six
    // signs. Plain text needs no escaping.
    EXPECT_EQ(Read("current.txt"), "A\n=\nalpha\n\nA / A1\n======\n# one\n\n");
    Export([&](TExportDlg& d) {
        d.SelectedRadioButton->click();
        EXPECT_TRUE(d.SectionsCheckListBox->isVisible());
        // Rows follow the tree from 0, so 1 is A1 and 2 is B. A stays unticked, which shows that a
        // child can be exported without its parent.
        d.SetRowChecked(1, true);
        d.SetRowChecked(2, true);
        d.SetFormat(TExportFormat::TextFolder);
        d.TargetEdit->setText(Path("ticked"));
    });
    EXPECT_EQ(QDir(Path("ticked")).entryList(QDir::Files), (QStringList{"A1.txt", "B.txt"}));
    Export([&](TExportDlg& d) {
        d.SetFormat(TExportFormat::Html);
        d.HeaderCheckBox->setChecked(true);
        d.TargetEdit->setText(Path("page.html"));
    });
    const std::string html = Read("page.html");
    EXPECT_NE(html.find("<title>Guide</title>"), std::string::npos);
    // The name set in InfoList appears twice: as the page title and, with the header ticked, as a
    // header field.
    EXPECT_NE(html.find("<dt>Name</dt><dd>Guide</dd>"), std::string::npos);
    EXPECT_NE(html.find("<h2 id=\"s2\">A1</h2>"), std::string::npos);
    EXPECT_FALSE(Notebook().Modified());
    EXPECT_EQ(Names(), "A;.A1;B;");
}

TEST_F(TExportTest, AsksBeforeReplacingAndNoKeepsTheFile) {
    BuildNotebook();
    WriteFile("out.md", "mine");
    // The answer is queued first, because the question comes up while the export is running.
    Questions.Buttons.push_back(IDNO);
    Export([&](TExportDlg& d) {
        d.SetFormat(TExportFormat::Markdown);
        d.TargetEdit->setText(Path("out.md"));
    });
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Questions.LastText().contains(QStringLiteral("already exists")));
    EXPECT_EQ(Read("out.md"), "mine");
    Questions.Buttons.push_back(IDYES);
    Export([&](TExportDlg& d) {
        d.SetFormat(TExportFormat::Markdown);
        d.TargetEdit->setText(Path("out.md"));
    });
    // Only the four characters after the mark are compared, enough to show that "mine" was
    // replaced.
    EXPECT_EQ(Read("out.md").substr(MarkdownExportMark.size(), 4), "# A\n");
}

TEST_F(TExportTest, OptionsGiveTheDefaultsAndTheDialogRemembersTheFolder) {
    BuildNotebook();
    // The settings are written before the dialog opens, since they supply its initial choices.
    RegFile->WriteString("Options", "ExportFormat", "txt-folder");
    RegFile->WriteBool("Options", "ExportHeader", false);
    QDir(Dir.path()).mkdir(QStringLiteral("sub"));
    Export([&](TExportDlg& d) {
        EXPECT_EQ(d.Format(), TExportFormat::TextFolder);
        EXPECT_FALSE(d.Header());
        // A folder of text files has no place for the header fields, from the start.
        EXPECT_FALSE(d.HeaderCheckBox->isEnabled());
        // The extension follows the format.
        d.SetFormat(TExportFormat::Html);
        EXPECT_TRUE(d.Target().endsWith(QStringLiteral(".html")));
        d.SetFormat(TExportFormat::Markdown);
        EXPECT_TRUE(d.Target().endsWith(QStringLiteral(".md")));
        // The path is set after the last format change, which would otherwise alter the target's
        // extension.
        d.TargetEdit->setText(Path("sub/x.md"));
    });
    EXPECT_EQ(Read("sub/x.md").substr(MarkdownExportMark.size(), 4), "# A\n");
    WhenUp<TExportDlg>([&](TExportDlg& d) {
        // Only the folders are compared; the "x" in the path merely stands in for a file name.
        EXPECT_EQ(QFileInfo(d.Target()).absolutePath(), QFileInfo(Path("sub/x")).absolutePath());
        d.CancelButton->click();
    });
    Form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Key(Form->TV, Qt::Key_E, Qt::ControlModifier);

    // The options' "Export" page shows the defaults and OK stores new ones.
    Form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    WhenUp<TOptionsDlg>([&](TOptionsDlg& d) {
        TOptionsPage* page = nullptr;
        for (TOptionsPage* p : d.Pages)
            if (p->objectName() == QStringLiteral("ExportOptionsPage"))
                page = p;
        ASSERT_NE(page, nullptr);
        auto* combo = page->findChild<QComboBox*>(QStringLiteral("ExportFormatComboBox"));
        auto* header = page->findChild<QCheckBox*>(QStringLiteral("ExportHeaderCheckBox"));
        ASSERT_TRUE(combo && header);
        // The items carry the format as data, so the check depends on neither their order nor
        // their text. It is still TextFolder: exporting as Markdown above left the stored default
        // alone.
        EXPECT_EQ(combo->currentData().toInt(), static_cast<int>(TExportFormat::TextFolder));
        EXPECT_FALSE(header->isChecked());
        combo->setCurrentIndex(combo->findData(static_cast<int>(TExportFormat::Markdown)));
        header->setChecked(true);
        d.OkBtn->click();
    });
    Key(Form->TV, Qt::Key_F9);
    EXPECT_EQ(ReadExportFormat(RegFile), TExportFormat::Markdown);
    EXPECT_TRUE(ReadExportHeader(RegFile));
}

TEST_F(TExportTest, AFailureIsReportedAndLeavesNothing) {
    BuildNotebook();
    // This answers the error message, which goes through the same queue as the questions.
    Questions.Buttons.push_back(IDOK);
    Export([&](TExportDlg& d) {
        d.SetFormat(TExportFormat::Markdown);
        d.TargetEdit->setText(Path("missing/x.md"));
    });
    Idle();
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_TRUE(Questions.LastText().contains(Path("missing/x.md"))) << Questions.LastText().toStdString();
    // The absent folder must not be created on the way to the failure.
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
    EXPECT_FALSE(Notebook().Modified());
}
