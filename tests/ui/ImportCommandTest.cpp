// Import through the window: the menu, the toolbar button and Ctrl+I, each format, the undo
// step, and bad files that leave the notebook as it was.
#include "exchange/ImportCommand.h"

#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "DialogSteps.h"
#include "FormFixture.h"
#include "exchange/ImportDlg.h"
#include "shell/ColorButton.h"

namespace {

// Imports files through the real dialog and checks the tree, the undo step and the modified flag
// afterwards. The fixture builds a small tree; Choose then queues the answers for a dialog that is
// not up yet, and a key, menu action or button click opens it. Choose therefore has to come before
// the command. File pickers and message boxes are answered from Questions, which also records what
// was asked. The CherryTree samples are found relative to this source file, so the source tree
// must be present when the tests run.
const QString Fixtures = QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                         QStringLiteral("/../fixtures/cherrytree/");

// Every test starts from "A;.A1;B;", where the dots give a section's level. Root(0) is A, and an
// import made with A1 selected arrives as Root(1), before B.
struct TImportCommandTest : TFormFixture {
    TImportCommandTest() {
        // A, its child A1, then B; A1 selected.
        Tree().Clear();
        Notebook().AddMode = 0;
        TTreeNode* a = Tree().AddRoot("A");
        Tree().AddChild(a, "A1");
        Tree().AddRoot("B");
        Notebook().AddMode = 3;
        Form->SelectSection(a->GetFirstChild());
        // Cleared after the tree is built, so that a later Modified() tells of the import alone.
        Notebook().SetModified(false);
        Form->TV->setFocus();
        Idle();
    }
    // Answers the Import dialog, once it is up, with these files (and folders, marked by a
    // trailing "/"), added one by one through its buttons, then OK.
    void Choose(const QStringList& sources) {
        // The step runs after Choose has returned, so it holds its own copy of the sources.
        WhenShown<TImportDlg>([this, sources](TImportDlg& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Import"));
            // With no source in the list there is nothing to import.
            EXPECT_FALSE(d.OkBtn->isEnabled());
            for (const QString& source : sources) {
                const bool folder = source.endsWith(u'/');
                // Queued before the click, because the click itself asks for the name. The
                // trailing slash is just this helper's mark for a folder and is cut off.
                Questions.FileNames.push_back(folder ? source.chopped(1) : source);
                QTest::mouseClick(folder ? d.FolderBtn : d.FilesBtn, Qt::LeftButton);
            }
            QTest::mouseClick(d.OkBtn, Qt::LeftButton);
        });
    }
    // Back in the window and its tree once a dialog is gone, as for a user.
    void Refocus() {
        Form->activateWindow();
        // Shortcuts reach a window only while it is active, and activation may come some time
        // after the request.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Form->TV->setFocus();
        Idle();
    }
    // The window shows a section's text the way the editor holds it.
    QString ShownText(TTreeNode* node) {
        // This moves the selection, which decides where a following import goes.
        Form->SelectSection(node);
        Idle();
        return EditorText();
    }
};

TEST_F(TImportCommandTest, CtrlIPutsTheFileAfterTheSelectedTopSectionAndCtrlZTakesItAway) {
    WriteFile("notes.md", "intro\n# One\nfirst\n## Two\nsecond\n");
    Choose({Path("notes.md")});
    Key(Form->TV, Qt::Key_I, Qt::ControlModifier);
    // The file picker is the one question; a successful import shows no message.
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_EQ(Questions.Asked[0].Caption, QStringLiteral("Import files"));
    // The file becomes a section after A, the top section above the selected A1, and not after A1
    // itself. Text before the first heading stays with the file's section, "# One" becomes its
    // child and "## Two" a child of One.
    EXPECT_EQ(Names(), "A;.A1;notes.md;.One;..Two;B;");
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Tree().Selected()->Text(), "notes.md");
    EXPECT_EQ(EditorText(), QStringLiteral("intro\n"));
    EXPECT_EQ(ShownText(Tree().Root(1)->GetFirstChild()), QStringLiteral("first\n"));

    // The whole import is one step of the tree's undo, under its own name.
    Refocus();
    TAction* undo = Form->Action(QStringLiteral("NaviUndoDelete"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo import"));
    Key(Form->TV, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(), "A;.A1;B;");
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Form->Action(QStringLiteral("NaviRedo"))->text(), QStringLiteral("Redo import"));
    Key(Form->TV, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Names(), "A;.A1;notes.md;.One;..Two;B;");
    Key(Form->TV, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(), "A;.A1;B;");

    // A later change of the tree is undone first: Ctrl+Z then brings back a deleted section.
    Form->SelectSection(Tree().Root(0));
    Idle();
    Refocus();
    Choose({Path("notes.md")});
    Key(Form->TV, Qt::Key_I, Qt::ControlModifier);
    // The roots are now A, notes.md and B, so index 2 is B, which F8 deletes.
    Form->SelectSection(Tree().Root(2));
    Refocus();
    Key(Form->TV, Qt::Key_F8);
    EXPECT_EQ(Names(), "A;.A1;notes.md;.One;..Two;");
    // This undo brings B back and leaves the import in place; the import would be the next step.
    Key(Form->TV, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(), "A;.A1;notes.md;.One;..Two;B;");
}

TEST_F(TImportCommandTest, TheMenuAndTheToolbarButtonImportEveryFormat) {
    WriteFile("tree.hjt", "<Treepad version 2.7>\ndt=Text\n<node>\nTP\n0\ntext\n"
                          "<end node> 5P9i0s8y19Z\n");
    WriteSampleNib("book.nib");
    WriteFile("plain.txt", "just text\n");
    const struct {
        QString File;
        const char* Names;
    } cases[] = {
        {Fixtures + "rich.ctd", "rich.ctd;.Заметки;..Проект;...A & B <test> \"q\";...Empty node;"
                                "..Plain notes;.script.py;.Misc;"},
        {Fixtures + "rich.ctb", "rich.ctb;.Заметки;..Проект;...A & B <test> \"q\";...Empty node;"
                                "..Plain notes;.script.py;.Misc;"},
        {Path("tree.hjt"), "tree.hjt;.TP;"},
        {Path("book.nib"), "book.nib;.A;..A1;.B;"},
        {Path("plain.txt"), "plain.txt;"},
    };
    QMenu* fileMenu = Form->findChild<QMenu*>(QStringLiteral("FileMenu"));
    ASSERT_NE(fileMenu, nullptr);
    QAction* import = Form->Action(QStringLiteral("FileImport"));
    ASSERT_TRUE(fileMenu->actions().contains(import));
    QToolBar* bar = Form->findChild<QToolBar*>(QStringLiteral("ToolBar0"));
    ASSERT_NE(bar, nullptr);
    QToolButton* button = nullptr;
    // Looked up by object name, which also proves that the action is on this bar.
    for (QAction* a : bar->actions())
        if (a->objectName() == QLatin1String("FileImport"))
            button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
    ASSERT_NE(button, nullptr);
    bool viaButton = false;
    for (const auto& c : cases) {
        // With the last top section selected, the import lands at the end, where the loop below
        // looks for it.
        Form->SelectSection(Tree().Root(Tree().RootCount() - 1));
        Idle();
        Choose({c.File});
        if (viaButton)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            import->trigger();
        // The two ways alternate: the first, third and fifth files go through the action, the
        // second and fourth through the button.
        viaButton = !viaButton;
        Idle();
        std::string imported;
        // Starts at the last root and runs to the end of the tree, so earlier imports are not
        // collected. Names are stored in the notebook's code page and are decoded here to match
        // the UTF-8 literals.
        for (TTreeNode* n = Tree().Root(Tree().RootCount() - 1); n; n = n->GetNext())
            imported += std::string(static_cast<size_t>(n->Level()), '.') +
                        DecodeToUtf8(n->Text(), Notebook().CodePage) + ";";
        EXPECT_EQ(imported, c.Names) << c.File.toStdString();
    }
    // A and B are followed by the imports in order, so index 4 is the third file, tree.hjt, and
    // its child is TP.
    EXPECT_EQ(ShownText(Tree().Root(4)->GetFirstChild()), QStringLiteral("text"));
}

TEST_F(TImportCommandTest, TextTheCodePageCannotHoldIsShownAsRead) {
    WriteFile("wide.txt", "Ключ 鍵\n");
    Choose({Path("wide.txt")});
    Key(Form->TV, Qt::Key_I, Qt::ControlModifier);
    TTreeNode* node = Tree().Root(1);
    ASSERT_EQ(node->Text(), "wide.txt");
    // The stored bytes are in the code page: a byte for each of the four Cyrillic letters, "?" for
    // the character it lacks, and CR LF for the line end.
    EXPECT_EQ(node->Data()->Content, "\xCA\xEB\xFE\xF7 ?\r\n");
    // Showing another section first makes the editor load the text anew, so the next check proves
    // that the wide character outlives a change of section.
    EXPECT_EQ(ShownText(Tree().Root(0)), QString());
    EXPECT_EQ(ShownText(node), QStringLiteral("Ключ 鍵\n"));
}

TEST_F(TImportCommandTest, ABadFileIsToldAndChangesNothing) {
    WriteFile("cut.ctd", "<?xml version=\"1.0\"?>\n<cherrytree>\n<node name=\"x\">");
    WriteFile("good.md", "# fine\n");
    // The good file comes first, so it would already be in the tree if sources were inserted one
    // at a time.
    Choose({Path("good.md"), Path("cut.ctd")});
    Questions.Buttons = {IDOK};
    Key(Form->TV, Qt::Key_I, Qt::ControlModifier);
    // Two file pickers and then the error message.
    ASSERT_EQ(Questions.Asked.size(), 3u);
    EXPECT_TRUE(Questions.LastText().startsWith(QStringLiteral("Cannot import \"") +
                                                Path("cut.ctd") + QStringLiteral("\": ")))
        << Questions.LastText().toStdString();
    // One unreadable source stops the whole import: good.md is missing too.
    EXPECT_EQ(Names(), "A;.A1;B;");
    EXPECT_FALSE(Notebook().Modified());
    EXPECT_EQ(Form->Action(QStringLiteral("NaviUndoDelete"))->text(), QStringLiteral("Undo"))
        << "nothing to undo";
}

TEST_F(TImportCommandTest, SeveralSourcesAndAFolderAreOneStepAndSkippedFilesAreCounted) {
    QDir(Dir.path()).mkpath(QStringLiteral("notes/sub"));
    WriteFile("notes/b.txt", "bee");
    WriteFile("notes/sub/a.md", "# In a\n");
    WriteFile("notes/picture.png", "png");
    WriteFile("notes/.hidden.txt", "no");
    WriteFile("one.txt", "one");
    Choose({Path("one.txt"), Path("notes") + u'/'});
    Questions.Buttons = {IDOK};
    Key(Form->TV, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(Questions.Asked.back().Kind, TScriptedQuestions::TKind::MessageBox);
    // The count is of picture.png; the dot file is left out of both the count and the tree.
    EXPECT_EQ(Questions.LastText(),
              QStringLiteral("1 file was skipped: neither text nor Markdown, or a link out of "
                             "the folder."));
    EXPECT_EQ(Names(), "A;.A1;one.txt;notes;.b.txt;.sub;..a.md;...In a;B;");
    Refocus();
    // One undo removes the file and the folder together.
    Key(Form->TV, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(), "A;.A1;B;");
    Refocus();

    // Cancel, and a source taken back before OK, import nothing.
    WhenShown<TImportDlg>([this](TImportDlg& d) {
        Questions.FileNames.push_back(Path("one.txt"));
        QTest::mouseClick(d.FilesBtn, Qt::LeftButton);
        ASSERT_EQ(d.SourceList->count(), 1);
        d.SourceList->item(0)->setSelected(true);
        QTest::mouseClick(d.RemoveBtn, Qt::LeftButton);
        EXPECT_EQ(d.SourceList->count(), 0);
        // Removing the last source disables OK again.
        EXPECT_FALSE(d.OkBtn->isEnabled());
        QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    });
    Key(Form->TV, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(Names(), "A;.A1;B;");
}

} // namespace
