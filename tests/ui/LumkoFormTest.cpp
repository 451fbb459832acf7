// The main window as a user meets it: start-up, the menus, section switching with the status
// bar, and the section tree commands, driven by keys and clicks.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "FormFixture.h"
#include "core/DateTime.h"
#include "core/Lifecycle.h"

using TLumkoFormTest = TFormFixture;

// Drives a running main window with key presses, mouse clicks and triggered actions, then compares
// what the section tree, text editor, status bar and menus report. The tests read the tree through
// Names(), which writes one dot per level before a name and a semicolon after it, so "A;.A1;B;" is
// A with child A1, followed by B. Questions answers message boxes: a test puts the button to press
// into Buttons before the step that asks, and reads the texts from Asked or LastText(). Many steps
// build on the selection, focus and text left by the step before, so their order matters. The
// modified mark is often cleared in mid-test, so that a later check sees only the effect of the
// step just taken.
TEST_F(TLumkoFormTest, StartsWithOneUnnamedSectionAndNoFile) {
    EXPECT_EQ(Names(), "(No Name);");
    EXPECT_EQ(Tree().Selected(), Tree().GetFirstNode());
    EXPECT_EQ(Form->windowTitle(), "Lumko");
    EXPECT_EQ(Notebook().FileName, "(No Name)");
    EXPECT_EQ(Status().FileNameText(), "(NO NAME)");
    EXPECT_FALSE(Notebook().Modified());
    EXPECT_FALSE(Status().ModifiedMark());
    EXPECT_EQ(Status().PositionText(), "1 : 1");
    EXPECT_EQ(Status().LinesText(), "0 - 0%");
    EXPECT_EQ(Notebook().AddMode, 3);
    EXPECT_FALSE(Form->TV->IsEditing());
}

// Compares each menu's entries as one ordered list, so an entry that is added, dropped or moved
// must be changed here too. A "-" stands for a separator, and the doubled ampersand in "Name by
// date&&time" is Qt's spelling for a single visible one.
TEST_F(TLumkoFormTest, MenusHoldTheCommandsInTheirOrder) {
    const struct {
        QMenu* Menu;
        QStringList Expected;
    } cases[] = {
        {Form->FileMenu,
         {"New", "Open...", "Recent", "-", "Save", "Save As...", "Open backup...", "-", "Export...", "Import...", "-",
          "Print...", "Print Setup...", "Page Setup...", "-", "Send mail...", "Info...", "-",
          "Exit"}},
        {Form->FavoriteMenu, {"Add...", "Change..."}},
        {Form->ServiceMenu, {"New window...", "Options..."}},
        {Form->NaviMenu,
         {">Add section", "Rename", "Delete", "Undo", "Redo", "-", "Expand/Collapse node",
          "Expand/Collapse tree", "-", "Find section...", "-", ">Order", "Sort...", "-",
          "List..."}},
        {Form->Menu("NaviAddMenu"),
         {"At the end\tF5", "Before current\tCtrl+F5", "After current\tCtrl+Shift+Ins",
          "As child\tCtrl+Shift+F5"}},
        {Form->TVPopup,
         {">Add section", "-", "Cut", "Copy", "Paste", "Delete", "Undo", "Redo", "-", "Rename",
          ">Name section", "-", ">Order", "-", "Find section...", "Quick sort", "-", "Exit"}},
        {Form->Menu("TVAddMenu"), {"In the end", "Before", "After", "Child"}},
        {Form->Menu("NameMenu"), {"Copy name", "Copy path", "Name by clipboard", "Name by date&&time"}},
        {Form->NCPopup, {"Navigation buttons"}},
        {Form->ViewMenu,
         {"Toolbars", "Statusbar", "-", "Navigator", "Manager", "Search results", "-", "Font bigger",
          "Font lower"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Entries(c.Menu), c.Expected) << c.Menu->objectName().toStdString();

    // Menus that hold nothing yet are not shown.
    QStringList bar;
    // A hidden menu keeps its action in the menu bar's list, so the loop has to filter by
    // visibility to get what the user sees.
    for (QAction* a : Form->menuBar()->actions())
        if (a->isVisible())
            bar << a->text();
    EXPECT_EQ(bar, QStringList({"&File", "&Navigator", "&Editor", "&View", "F&avorite", "&Service",
                                "&?"}))
        << "with Alt access keys";
    // A menu left without entries is not shown; one that gets some appears.
    Form->ServiceMenu->clear();
    // The check waits for Idle(), so the menu title may follow its contents with a delay; the same
    // holds after the entry is added below.
    Idle();
    EXPECT_FALSE(Form->ServiceMenu->menuAction()->isVisible());
    Form->ServiceMenu->addAction(Form->Action("EditorExit"));
    Idle();
    EXPECT_TRUE(Form->ServiceMenu->menuAction()->isVisible());

    // An empty Keys entry demands that the action has no shortcut at all, as for "FileHistory" and
    // "NaviQSort". QKeySequence::toString() gives the portable form by default, so these strings
    // do not depend on the system's language.
    const struct {
        const char* Action;
        const char* Keys;
        const char* ToolTip;
        const char* StatusTip;
    } hints[] = {
        {"FileNew", "Ctrl+N", "New", "Create new file"},
        {"FileOpen", "Ctrl+O", "Open", "Open an existing file"},
        {"FileSave", "Ctrl+S", "Save", "Save current file"},
        {"FileSaveAs", "Ctrl+Shift+S", "Save as", "Save the active file with a new name"},
        {"FileExport", "Ctrl+E", "Export", "Save the file in other format"},
        {"FileImport", "Ctrl+I", "Import", "Open file some other formats"},
        {"ExitMenu", "Alt+X", "Exit", "Quit the application"},
        {"NaviRename", "F2", "Rename", ""},
        {"NaviDelete", "F8", "Delete", ""},
        {"NaviECNode", "F4", "Expand/Collapse node", ""},
        {"NaviECTree", "Ctrl+F4", "Expand/Collapse tree", ""},
        {"FileHistory", "", "History", "Open one of the recent files"},
        {"FileInfo", "Ctrl+Shift+I", "File Information", "Show information of the file"},
        {"FavoriteAdd", "Ctrl+D", "Add", "Add to favorites"},
        {"FavoriteChange", "Ctrl+Shift+D", "Change", "Change favorites list"},
        {"ServiceOptions", "F9", "Options", "Program options"},
        {"NaviSort", "Shift+F4", "Sort", ""},
        {"NaviCreateList", "F6", "List", ""},
        {"NaviUndoDelete", "Ctrl+Z", "Undo", "Undo the last change of the section tree"},
        {"NaviRedo", "Ctrl+Shift+Z", "Redo", "Do again the change of the section tree undone last"},
        {"TvppCut", "Ctrl+X", "Cut", "Move the section with its subsections to the clipboard"},
        {"TvppCopy", "Ctrl+C", "Copy", "Copy the section with its subsections to the clipboard"},
        {"TvppPaste", "Ctrl+V", "Paste", "Insert the sections on the clipboard after the section"},
        {"NaviQSort", "", "Quick sort", "Sort the subsections of the section by name"},
    };
    for (const auto& h : hints) {
        TAction* a = Form->Action(h.Action);
        EXPECT_EQ(a->shortcut().toString(), h.Keys) << h.Action;
        EXPECT_EQ(a->toolTip(), h.ToolTip) << h.Action;
        EXPECT_EQ(a->statusTip(), h.StatusTip) << h.Action;
    }
    // Looking through menus and actions must not run a command: the start-up section is still
    // alone and no question was asked.
    EXPECT_EQ(Names(), "(No Name);");
    EXPECT_TRUE(Questions.Asked.empty());
}

// Highlighting an entry puts the status bar into hint mode, and closing the menu has to bring back
// the panels with the values they had. Both the main menu and the tree's context menu are taken
// through the whole cycle.
TEST_F(TLumkoFormTest, StatusBarShowsAMenuCommandsHintWhileItIsHighlighted) {
    Status().SetPosition(QStringLiteral("1 : 1"));
    Form->FileMenu->popup(Form->mapToGlobal(QPoint(10, 10)));
    // The menu has to be on the screen before an entry is highlighted, as it would be for a user.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form->FileMenu));
    Form->FileMenu->setActiveAction(Form->Action("FileSave"));
    Idle();
    EXPECT_TRUE(Status().HintMode());
    EXPECT_EQ(Status().HintText(), "Save current file");
    // Moving from one entry to the next replaces the hint at once, with no Idle() in between.
    Form->FileMenu->setActiveAction(Form->Action("FileNew"));
    EXPECT_EQ(Status().HintText(), "Create new file");
    Form->FileMenu->hide();
    Idle();
    EXPECT_FALSE(Status().HintMode());
    EXPECT_EQ(Status().PositionText(), "1 : 1");
    EXPECT_EQ(Status().FileNameText(), "(NO NAME)");

    // The tree's context menu reports through the same bar.
    Form->TVPopup->popup(Form->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form->TVPopup));
    // This action has an empty status tip by default, as the table of hints in the menu test
    // shows, so it is given one here to have a text to look for.
    Form->Action("NaviDelete")->setStatusTip(QStringLiteral("Delete section"));
    Form->TVPopup->setActiveAction(Form->Action("NaviDelete"));
    EXPECT_EQ(Status().HintText(), "Delete section");
    Form->TVPopup->hide();
    Idle();
    EXPECT_FALSE(Status().HintMode());
}

// F8 first removes the only section, which also empties the editor. F5 must then work with no
// selected section to refer to, select the section it makes and open its name for editing.
TEST_F(TLumkoFormTest, F5InAnEmptyTreeAddsTheFirstSectionOpenForRenaming) {
    Key(Form->TV, Qt::Key_F8);
    EXPECT_EQ(Tree().Count(), 0);
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(EditorText(), "");
    // Cleared so that the mark seen after F5 can come only from the creation, not from the
    // deletion before it.
    Notebook().SetModified(false);

    Key(Form->TV, Qt::Key_F5);
    EXPECT_EQ(Names(), "(No Name);");
    EXPECT_EQ(Tree().Selected(), Tree().GetFirstNode());
    EXPECT_TRUE(Form->TV->IsEditing());
    ASSERT_NE(NameEditor(), nullptr);
    EXPECT_EQ(NameEditor()->text(), "(No Name)");
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_TRUE(Status().ModifiedMark());
    // Confirming the name unchanged keeps the mark the creation set.
    Key(NameEditor(), Qt::Key_Return);
    EXPECT_FALSE(Form->TV->IsEditing());
    EXPECT_TRUE(Notebook().Modified());
}

// Each case starts from the same tree with A1 selected and adds a section "N" with another key.
// Plain F5 puts it at the end of A1's level, behind A2, whereas Ctrl+Shift+Insert puts it directly
// behind A1. The "..N" of the last case shows it one level deeper, as a child of A1.
TEST_F(TLumkoFormTest, NewSectionCommandsPlaceTheSectionAsTheirNamesSay) {
    // A(A1, A2), B; A1 selected before each command.
    TTreeNode* a = Tree().GetFirstNode();
    Tree().SetText(a, "A");
    AddNamed("B");
    Tree().Select(a);
    // With A selected this makes A1 its child. The new section is then the selected one, so the
    // plain F5 of the next call adds A2 on A1's level and not beside B.
    AddNamed("A1", Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    AddNamed("A2");
    ASSERT_EQ(Names(), "A;.A1;.A2;B;");
    const struct {
        int Key;
        Qt::KeyboardModifiers Mods;
        const char* Names;
    } cases[] = {
        {Qt::Key_F5, Qt::NoModifier, "A;.A1;.A2;.N;B;"},
        {Qt::Key_F5, Qt::ControlModifier, "A;.N;.A1;.A2;B;"},
        {Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier, "A;.A1;.N;.A2;B;"},
        {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, "A;.A1;..N;.A2;B;"},
    };
    for (const auto& c : cases) {
        // The selection must be set anew in every round, because adding a section selects it and
        // the deletion at the end of the round moves the selection again.
        Tree().Select(a->Child(0));
        TTreeNode* added = AddNamed("N", c.Key, c.Mods);
        EXPECT_EQ(Names(), c.Names);
        EXPECT_EQ(Tree().Selected(), added);
        // Takes the tree back to "A;.A1;.A2;B;", which the expected names of the next case rely
        // on.
        Tree().Delete(added);
    }
    // After the last section of a level, "After" puts it at the end, right behind.
    Tree().Select(a->Child(1));
    AddNamed("N", Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Names(), "A;.A1;.A2;.N;B;");
}

// Gives section A a long text, a caret position and a scroll position of its own, visits B, types
// there and returns. A must come back exactly as it was left, and B's text must have reached its
// node. The counting view checks in passing that the modified state is announced only when it
// changes.
TEST_F(TLumkoFormTest, SwitchingSectionsKeepsEachOnesTextCaretAndScroll) {
    TTreeNode* a = Tree().GetFirstNode();
    TTreeNode* b = AddNamed("B");
    Notebook().SetModified(false);
    // Takes the form's place as the notebook's view to count the announcements of the modified
    // state. It is a local object, so the form has to be set as the view again before the test
    // ends.
    TCountingView counting(*Form);
    Notebook().SetView(&counting);

    Key(Form->TV, Qt::Key_Up);
    ASSERT_EQ(Tree().Selected(), a);
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("line %1").arg(i);
    // Pasting brings in all 300 lines as one edit, which is much faster than typing them and must
    // announce the modified state just once.
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));
    Form->RE->setFocus();
    Key(Form->RE, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(counting.ModifiedChanges, 1);
    EXPECT_TRUE(Status().ModifiedMark());
    Key(Form->RE, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i)
        Key(Form->RE, Qt::Key_Down);
    Key(Form->RE, Qt::Key_Right);
    Type(QStringLiteral("X"));
    Form->RE->verticalScrollBar()->setValue(120);
    const int caret = Form->RE->textCursor().position();
    EXPECT_EQ(Status().PositionText(), "4 : 3");
    // The percentage is the caret's line out of all lines with the fraction dropped: 4 of 300 is
    // 1.33, shown as 1%.
    EXPECT_EQ(Status().LinesText(), "300 - 1%");

    Form->TV->setFocus();
    Key(Form->TV, Qt::Key_Down);
    ASSERT_EQ(Tree().Selected(), b);
    EXPECT_EQ(EditorText(), "");
    EXPECT_EQ(Status().PositionText(), "1 : 1");
    Form->RE->setFocus();
    Type(QStringLiteral("b"));
    Form->TV->setFocus();
    Key(Form->TV, Qt::Key_Up);
    ASSERT_EQ(Tree().Selected(), a);
    // Three lines of seven characters, breaks included, and the "l" of the fourth make 22, which
    // ends just before the inserted X.
    EXPECT_EQ(EditorText().left(22), "line 1\nline 2\nline 3\nl");
    EXPECT_TRUE(EditorText().startsWith("line 1\nline 2\nline 3\nlXine 4\n"));
    EXPECT_EQ(Form->RE->textCursor().position(), caret);
    EXPECT_EQ(Form->RE->verticalScrollBar()->value(), 120);
    EXPECT_EQ(Status().PositionText(), "4 : 3");
    // Leaving B must have stored the editor's text in B's own data, since the editor shows A by
    // now.
    EXPECT_EQ(b->Data()->Content, "b");
    // Still one: the X, the switches and the text typed in B all came while the notebook was
    // already modified, so there was nothing new to announce.
    EXPECT_EQ(counting.ModifiedChanges, 1);
    EXPECT_TRUE(Notebook().Modified());
    Notebook().SetView(Form.get());
}

// Visiting a section loads its text into the editor, and leaving it must not write back anything
// different. The stored bytes of every section are compared before and after the walk, so even a
// change that looks the same in the editor would be found.
TEST_F(TLumkoFormTest, SelectingWithoutTypingChangesNothing) {
    WriteSampleNib("sample.nib");
    Form->OpenFile(Path("sample.nib"));
    std::vector<std::string> before;
    for (TTreeNode* n = Tree().GetFirstNode(); n; n = n->GetNext())
        before.push_back(n->Data()->Content);
    Form->TV->expandAll();
    // The file opens with A selected. With everything expanded, three steps down pass the two rows
    // beneath A and end on B.
    for (int i = 0; i < 3; ++i)
        Key(Form->TV, Qt::Key_Down);
    EXPECT_EQ(Tree().Selected()->Text(), "B");
    EXPECT_EQ(EditorText(), "beta");
    Key(Form->TV, Qt::Key_Home);
    std::vector<std::string> after;
    for (TTreeNode* n = Tree().GetFirstNode(); n; n = n->GetNext())
        after.push_back(n->Data()->Content);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(Notebook().Modified());
    EXPECT_FALSE(Status().ModifiedMark());
}

// One key press on A takes its subsections along, and the selection and the editor move on to B.
// Deleting B as well leaves an empty tree and an empty editor, still without a question.
TEST_F(TLumkoFormTest, DeleteRemovesTheWholeSubtreeWithoutAsking) {
    WriteSampleNib("sample.nib");
    Form->OpenFile(Path("sample.nib"));
    ASSERT_EQ(Tree().Selected()->Text(), "A");
    Key(Form->TV, Qt::Key_F8);
    EXPECT_EQ(Names(), "B;");
    EXPECT_EQ(Tree().Selected()->Text(), "B");
    EXPECT_EQ(EditorText(), "beta");
    EXPECT_TRUE(Notebook().Modified());
    // The Delete key in the tree is the same command.
    Key(Form->TV, Qt::Key_Delete);
    EXPECT_EQ(Tree().Count(), 0);
    EXPECT_EQ(EditorText(), "");
    EXPECT_TRUE(Questions.Asked.empty());
}

// While the editor has the focus the section delete command is disabled, so F8 does nothing to the
// tree and Delete stays an ordinary editing key.
TEST_F(TLumkoFormTest, F8AndDeleteInTheEditorActOnTextNotSections) {
    Form->RE->setFocus();
    Type(QStringLiteral("xy"));
    Key(Form->RE, Qt::Key_F8);
    EXPECT_EQ(Tree().Count(), 1);
    EXPECT_FALSE(Form->Action("NaviDelete")->isEnabled());
    // The caret moves between x and y, so Delete takes the y and "x" remains.
    Key(Form->RE, Qt::Key_Left);
    Key(Form->RE, Qt::Key_Delete);
    EXPECT_EQ(Tree().Count(), 1);
    EXPECT_EQ(EditorText(), "x");
}

// Leading blanks and tabs are cut off before the new name is compared with the old one, so "
// Diary" counts as no change while "  \tNotes" becomes "Notes". The comparison heeds case: "diary"
// is a change. An empty name or Escape leaves both the name and the modified mark alone.
TEST_F(TLumkoFormTest, RenameKeepsTheOldNameForEmptyTextAndCountsCaseChanges) {
    const struct {
        const char* Typed; // nullptr: the editor is cancelled with Escape
        const char* Name;
        bool Modified;
    } cases[] = {
        {"", "Diary", false},     {"Diary", "Diary", false},    {nullptr, "Diary", false},
        {"diary", "diary", true}, {"  \tNotes", "Notes", true}, {"  Diary", "Diary", false},
    };
    TTreeNode* node = Tree().GetFirstNode();
    for (const auto& c : cases) {
        const char* what = c.Typed ? c.Typed : "Escape";
        Tree().SetText(node, "Diary");
        // Comes after SetText(), so that only the rename under test can set the mark.
        Notebook().SetModified(false);
        Key(Form->TV, Qt::Key_F2);
        ASSERT_TRUE(Form->TV->IsEditing()) << what;
        EXPECT_EQ(NameEditor()->text(), "Diary");
        if (c.Typed)
            ConfirmName(QString::fromUtf8(c.Typed));
        else
            Key(NameEditor(), Qt::Key_Escape);
        EXPECT_FALSE(Form->TV->IsEditing()) << what;
        EXPECT_EQ(node->Text(), c.Name) << what;
        EXPECT_EQ(Notebook().Modified(), c.Modified) << what;
    }
}

// A name that does not fit the code page is neither cut nor stored with substitutes. The old name
// stays, one message quotes the typed text, and the editor opens again with that text, so the user
// can correct it.
TEST_F(TLumkoFormTest, RenameRefusesCharactersTheCodePageCannotHold) {
    Questions.Buttons = {IDOK};
    Key(Form->TV, Qt::Key_F2);
    ConfirmName(QStringLiteral("Tick \u2713"));
    Idle();
    EXPECT_EQ(Tree().GetFirstNode()->Text(), "(No Name)");
    EXPECT_FALSE(Notebook().Modified());
    ASSERT_EQ(Questions.Asked.size(), 1u);
    EXPECT_EQ(Questions.LastText(), "The name \"Tick \u2713\" contains characters that the "
                                    "notebook's code page cannot hold.");
    // The editor is open again with what was typed, for the user to mend.
    ASSERT_NE(NameEditor(), nullptr);
    EXPECT_EQ(NameEditor()->text(), QStringLiteral("Tick \u2713"));
    // What the page holds is kept, in its bytes.
    ConfirmName(QStringLiteral("\u0414\u043D\u0435\u0432\u043D\u0438\u043A"));
    // Node names are kept as bytes of the code page, one for each of these seven Cyrillic letters:
    // U+0414 has become the byte C4.
    EXPECT_EQ(Tree().GetFirstNode()->Text(), "\xC4\xED\xE5\xE2\xED\xE8\xEA");
}

// Takes the refusal of a name through a real change of the active window. One case gives the focus
// back and corrects the name; in the other a commit arrives while the main window is still
// inactive.
TEST_F(TLumkoFormTest, ARefusedNameComesBackWhenTheFocusReturnsLate) {
    // Under a window manager the error box takes the focus, and the main window gets it back
    // only after the editor has opened again; here another active window stands in for the
    // box until then.
    const struct {
        const char* What;
        bool ConfirmWhileAway; // a command confirms the editor before the focus is back
    } cases[] = {{"focus back, then Enter", false}, {"committed before the focus is back", true}};
    const QString typed = QStringLiteral("Tick \u2713");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTreeNode* node = Tree().GetFirstNode();
        Tree().SetText(node, "Old");
        QWidget box;
        Questions.Buttons = {IDOK};
        // Runs while the question is being asked. It waits until the other window is really
        // active, so the main window is without the focus when the name editor opens again. The
        // lambda holds a reference to this round's box, so each round has to set its own.
        Questions.WhileAsking = [&] {
            box.show();
            box.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        };
        Key(Form->TV, Qt::Key_F2);
        ConfirmName(typed);
        Idle();
        ASSERT_TRUE(QApplication::activeWindow() == &box);
        ASSERT_TRUE(Form->TV->IsEditing());
        if (c.ConfirmWhileAway) {
            // Unchanged, it is not offered (and refused) a second time.
            Form->TV->CommitEdit();
            // The text was already refused once, so this commit closes the editor, keeps "Old" and
            // leaves the number of questions at one.
            EXPECT_FALSE(Form->TV->IsEditing());
            EXPECT_EQ(node->Text(), "Old");
            EXPECT_EQ(Questions.Asked.size(), 1u);
            box.close();
            Questions.Asked.clear();
            continue;
        }
        // From here the focus comes back as after a real message box. The editor must still be
        // open, holding the refused text with all of it selected.
        box.close();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Idle();
        ASSERT_NE(NameEditor(), nullptr);
        EXPECT_EQ(NameEditor()->text(), typed);
        EXPECT_EQ(NameEditor()->selectedText(), typed);
        // End drops the selection, which Backspace would otherwise delete as a whole. So only the
        // tick goes, "Tick " remains and the next key makes it "Tick a".
        Key(NameEditor(), Qt::Key_End);
        Key(NameEditor(), Qt::Key_Backspace);
        Key(NameEditor(), Qt::Key_A);
        Key(NameEditor(), Qt::Key_Return);
        EXPECT_EQ(node->Text(), "Tick a");
        // Empties the list for the next round, whose check expects exactly one question of its
        // own.
        Questions.Asked.clear();
    }
}

// A long name is shortened in the message only. The 59 letters and the two units of the next
// character make 61, so a cut after 60 units would leave half a character; the quote keeps it
// whole and then adds three dots.
TEST_F(TLumkoFormTest, ARefusedLongNameIsQuotedShortWithWholeCharacters) {
    // 59 letters, then a character of two UTF-16 units across the cut, then a tick the code
    // page cannot hold.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    QGuiApplication::clipboard()->setText(QString(59, u'x') + smile + QString(5000, u'\u2713'));
    Questions.Buttons = {IDOK};
    Form->Action("NameByClip")->trigger();
    EXPECT_EQ(Questions.LastText(), "The name \"" + QString(59, u'x') + smile +
                                        "...\" contains characters that the notebook's code "
                                        "page cannot hold.");
    EXPECT_EQ(Tree().GetFirstNode()->Text(), "(No Name)");
}

// Checks the commands that copy a name or path and those that take a name from the clipboard or
// the clock. All of them act on the selected section.
TEST_F(TLumkoFormTest, NameCommandsUseTheClipboardAndTheDate) {
    TTreeNode* a = Tree().GetFirstNode();
    Tree().SetText(a, "A");
    AddNamed("B", Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    TTreeNode* c = AddNamed("C", Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    QClipboard* clip = QGuiApplication::clipboard();
    const struct {
        TTreeNode* Node;
        const char* Expected;
    } paths[] = {{a, "A"}, {c, "A\\B\\C"}};
    // A path lists the names from the top level down to the section, joined by backslashes: C
    // inside B inside A gives "A\B\C". The last round leaves C selected for the commands that
    // follow.
    for (const auto& p : paths) {
        Tree().Select(p.Node);
        Form->Action("NameCopyPath")->trigger();
        EXPECT_EQ(clip->text(), p.Expected);
    }
    Form->Action("NameCopy")->trigger();
    EXPECT_EQ(clip->text(), "C");

    Notebook().SetModified(false);
    clip->clear();
    // With nothing on the clipboard the command does nothing: the name stays and the notebook does
    // not count as modified.
    Form->Action("NameByClip")->trigger();
    EXPECT_EQ(c->Text(), "C");
    EXPECT_FALSE(Notebook().Modified());
    clip->setText(QStringLiteral("  Two\r\nlines"));
    Form->Action("NameByClip")->trigger();
    // The leading blanks are gone and the CR and LF together have become one space, so the name
    // stays on a single line.
    EXPECT_EQ(c->Text(), "Two lines");
    EXPECT_TRUE(Notebook().Modified());

    Notebook().SetModified(false);
    // A fixed clock makes the result predictable. The time of day is set too, yet the expected
    // name holds only the date in the locale's short form.
    Notebook().Now = [] { return EncodeDateTime(2024, 3, 5, 14, 30); };
    Form->Action("NameByTime")->trigger();
    EXPECT_EQ(QString::fromUtf8(c->Text()),
              QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat));
    EXPECT_TRUE(Notebook().Modified());
}

// Three things have to agree after each command: the check mark of the action, the node's own
// expanded flag and the state of the row in the view. Ctrl+F4 opens and closes the whole tree, F4
// only the selected section.
TEST_F(TLumkoFormTest, ExpandCollapseCommands) {
    WriteSampleNib("sample.nib");
    Form->OpenFile(Path("sample.nib"));
    TTreeNode* a = Tree().GetFirstNode();
    // A plain QModelIndex is good only while the model's rows stay as they are. That holds here,
    // as the test expands, collapses and selects but neither adds nor removes a section after this
    // line.
    const QModelIndex ia = Form->Model->IndexFromNode(a);
    TAction* ecTree = Form->Action("NaviECTree");
    EXPECT_FALSE(ecTree->isChecked());
    Key(Form->TV, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(ecTree->isChecked());
    EXPECT_TRUE(a->Expanded());
    EXPECT_TRUE(Form->TV->isExpanded(ia));
    // Reaches A1 only because the branch is open. With A1 selected, the next Ctrl+F4 then closes
    // the branch around the selection.
    Key(Form->TV, Qt::Key_Down);
    ASSERT_EQ(Tree().Selected()->Text(), "A1");
    Key(Form->TV, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(ecTree->isChecked());
    EXPECT_FALSE(a->Expanded());
    EXPECT_FALSE(Form->TV->isExpanded(ia));
    // The selection does not stay hidden inside the closed branch.
    EXPECT_EQ(Tree().Selected(), a);

    Key(Form->TV, Qt::Key_F4);
    EXPECT_TRUE(Form->TV->isExpanded(ia));
    Key(Form->TV, Qt::Key_F4);
    EXPECT_FALSE(Form->TV->isExpanded(ia));
    Tree().Select(a->GetNextSibling());
    Idle();
    // B has no subsections, so there is nothing to expand and the command is disabled.
    EXPECT_FALSE(Form->Action("NaviECNode")->isEnabled());
}

// A right click as the platform delivers it: the press, then the context menu request.
static void RightClickAt(QWidget* viewport, QPoint pos) {
    // QTest sends only the press and the release, so the context menu request has to be sent
    // separately. It carries the position both within the viewport and on the screen.
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, pos);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &menu);
}

TEST_F(TLumkoFormTest, RightButtonSelectsTheSectionAndOpensTheContextMenu) {
    const auto RightClick = [this](QPoint pos) {
        RightClickAt(Form->TV->viewport(), pos);
        Idle();
    };
    WriteSampleNib("sample.nib");
    Form->OpenFile(Path("sample.nib"));
    TTreeNode* b = Tree().GetFirstNode()->GetNextSibling();
    const QRect rect = Form->TV->visualRect(Form->Model->IndexFromNode(b));
    RightClick(rect.center());
    EXPECT_EQ(Tree().Selected(), b);
    EXPECT_EQ(EditorText(), "beta");
    EXPECT_TRUE(Form->TVPopup->isVisible());
    Form->TVPopup->hide();
    // Empty space changes nothing.
    RightClick(QPoint(5, Form->TV->viewport()->height() - 5));
    EXPECT_EQ(Tree().Selected(), b);
    Form->TVPopup->hide();
}

// Renaming, deleting and expanding need a tree that can be seen, so hiding the navigator disables
// them. The commands that add a section stay enabled, and F5 still adds one. The shortcut and the
// button on the panel must have the same effect.
TEST_F(TLumkoFormTest, HiddenNavigatorDisablesTheCommandsThatNeedTheTree) {
    Key(Form->TV, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(Form->TVPanel->isHidden());
    EXPECT_FALSE(Form->Action("ViewNavi")->isChecked());
    for (const char* name : {"NaviRename", "NaviDelete", "NaviECNode", "NaviECTree"})
        EXPECT_FALSE(Form->Action(name)->isEnabled()) << name;
    for (const char* name : {"NaviNewSection", "NaviNewBefore", "NaviNewAfter", "NaviNewChild"})
        EXPECT_TRUE(Form->Action(name)->isEnabled()) << name;
    Key(Qt::Key_F5);
    EXPECT_EQ(Tree().Count(), 2);
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(Form->TVPanel->isHidden());
    EXPECT_TRUE(Form->Action("ViewNavi")->isChecked());
    EXPECT_TRUE(Form->Action("NaviRename")->isEnabled());

    QTest::mouseClick(Form->NaviHideBtn, Qt::LeftButton);
    Idle();
    EXPECT_TRUE(Form->TVPanel->isHidden());
    EXPECT_FALSE(Form->Action("NaviRename")->isEnabled());
}

// The check mark and the visibility of the toolbar have to change together in both directions,
// whichever state they start from.
TEST_F(TLumkoFormTest, NavigationButtonsFollowTheirCheckItem) {
    TAction* buttons = Form->Action("NationToolBar");
    EXPECT_TRUE(buttons->isChecked());
    EXPECT_FALSE(Form->ToolBarN->isHidden());
    buttons->trigger();
    Idle();
    EXPECT_TRUE(Form->ToolBarN->isHidden());
    EXPECT_FALSE(buttons->isChecked());
    buttons->trigger();
    Idle();
    EXPECT_FALSE(Form->ToolBarN->isHidden());
    EXPECT_TRUE(buttons->isChecked());
}

// The position shows line and column, both counted from 1, so a caret behind "abc" is at "1 : 4".
// The other panel shows the number of lines and how far down the caret's line is. Because the
// steps share one text, a step that is added or removed changes the figures expected of all later
// ones.
TEST_F(TLumkoFormTest, CaretAndLineFiguresFollowEveryEdit) {
    // Each step acts on the editor as the previous one left it.
    const struct {
        const char* What;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> Keys;
        const char* Typed;
        const char* Position;
        const char* Lines;
    } steps[] = {
        {"abc, caret at the end", {}, "abc", "1 : 4", "1 - 100%"},
        {"a second line", {{Qt::Key_Return, Qt::NoModifier}}, "def", "2 : 4", "2 - 100%"},
        {"caret after a final break", {{Qt::Key_Return, Qt::NoModifier}}, "", "3 : 1", "2 - 100%"},
        // Forward deletion leaves the caret where it is, yet the lines change.
        {"the final break deleted",
         {{Qt::Key_Backspace, Qt::NoModifier},
          {Qt::Key_Home, Qt::ControlModifier},
          {Qt::Key_End, Qt::NoModifier},
          {Qt::Key_Delete, Qt::NoModifier}},
         "",
         "1 : 4",
         "1 - 100%"},
        {"two lines pasted behind the caret", {}, "\n\t", "2 : 2", "2 - 100%"},
    };
    Form->RE->setFocus();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.What);
        for (const auto& [key, mods] : s.Keys)
            Key(Form->RE, key, mods);
        if (*s.Typed)
            Type(QString::fromUtf8(s.Typed));
        EXPECT_EQ(Status().PositionText(), s.Position);
        EXPECT_EQ(Status().LinesText(), s.Lines);
    }
}

// The editor can be written in only while a section is there to own the text. The test empties the
// tree by deleting, then by opening a notebook without sections, and after each checks that a new
// section makes the editor writable again.
TEST_F(TLumkoFormTest, WithoutASectionTheEditorTakesNoText) {
    Form->RE->setFocus();
    Type(QStringLiteral("kept"));
    Form->TV->setFocus();
    Key(Form->TV, Qt::Key_F5);
    Key(NameEditor(), Qt::Key_Return);
    // Deleting one of several sections leaves the editor to the next one.
    Key(Form->TV, Qt::Key_F8);
    EXPECT_FALSE(Form->RE->isReadOnly());
    EXPECT_EQ(EditorText(), "kept");
    Key(Form->TV, Qt::Key_F8);
    ASSERT_EQ(Tree().Count(), 0);
    // Cleared after the deletions, so that a mark set by typing into the ownerless editor would
    // show.
    Notebook().SetModified(false);

    // Text typed now would belong to no section and vanish with the next one.
    Form->RE->setFocus();
    Type(QStringLiteral("lost"));
    EXPECT_EQ(EditorText(), "");
    EXPECT_FALSE(Notebook().Modified());
    // The key goes to the read-only editor on purpose: adding a section must still work from
    // there.
    Key(Form->RE, Qt::Key_F5);
    Key(NameEditor(), Qt::Key_Return);
    EXPECT_FALSE(Form->RE->isReadOnly());
    Form->RE->setFocus();
    Type(QStringLiteral("new"));
    EXPECT_EQ(EditorText(), "new");

    // A notebook without sections, opened from a file, is no different.
    WriteFile("empty.nib", std::string("NIB\x01\0\0\0\0\0\0\0\0", 12));
    // The text typed above is unsaved, so a No is put ready for the question that opening another
    // notebook may raise.
    Questions.Buttons = {IDNO};
    Form->OpenFile(Path("empty.nib"));
    ASSERT_EQ(Tree().Count(), 0);
    EXPECT_TRUE(Form->RE->isReadOnly());
    Form->NewNotebook();
    EXPECT_FALSE(Form->RE->isReadOnly());
}

// With the navigator hidden, a name editor would take the keys without the user seeing it. So F5
// adds and selects the section but leaves its default name, and the typing goes into the text.
TEST_F(TLumkoFormTest, ANewSectionWhileTheNavigatorIsHiddenOpensNoHiddenNameEditor) {
    Key(Form->TV, Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(Form->TVPanel->isHidden());
    Form->RE->setFocus();
    Key(Form->RE, Qt::Key_F5);
    EXPECT_EQ(Tree().Count(), 2);
    EXPECT_FALSE(Form->TV->IsEditing());
    // What the user types goes where it can be seen.
    Type(QStringLiteral("zz"));
    EXPECT_EQ(EditorText(), "zz");
    EXPECT_EQ(Tree().Selected()->Text(), "(No Name)");
    Key(Qt::Key_B, Qt::ControlModifier);
    // Showing the navigator again must not open the name editor belatedly either.
    EXPECT_FALSE(Form->TV->IsEditing());
    EXPECT_EQ(Tree().Selected()->Text(), "(No Name)");
}

// A command given by shortcut while a name is being edited stores that name before it runs, so
// nothing typed is lost. B is there as a child so that the tree has a branch to expand.
TEST_F(TLumkoFormTest, ACommandConfirmsTheNameBeingTyped) {
    Tree().SetText(Tree().GetFirstNode(), "A");
    AddNamed("B", Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    Tree().Select(Tree().GetFirstNode());
    Key(Form->TV, Qt::Key_F2);
    QLineEdit* editor = NameEditor();
    ASSERT_NE(editor, nullptr);
    // Selects the old name, so that the typed text replaces it instead of being added to it.
    editor->selectAll();
    TypeInto(editor, QStringLiteral("Typed"));
    // Expanding the whole tree redraws every row: the typed name is kept first.
    Key(editor, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(Tree().GetFirstNode()->Text(), "Typed");
    EXPECT_TRUE(Notebook().Modified());
}

// Writes a stored placement, starts the window and checks both where it appears and what it stores
// on closing. The expected places are worked out from the real screen and frame, so the test does
// not depend on a certain resolution.
TEST_F(TLumkoFormTest, WindowPlacementIsStoredAsItIsRestoredAndKeptOnTheScreen) {
    // The whole title bar (30 pixels above the inner top) and at least half of the window
    // come onto the screen; a window wholly off it comes back centred.
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(500, 400);
    QRect centered(QPoint(), size);
    centered.moveCenter(avail.center());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. On a screen area of
    // 1080 rows starting at 0, the lowest top for a height of 400 is 1080 - 200 = 880, which keeps
    // half of the window visible.
    const int lastTop = avail.bottom() + 1 - size.height() / 2;
    const int32_t maxInt = std::numeric_limits<int32_t>::max();
    const int32_t minInt = std::numeric_limits<int32_t>::min();
    // The frame's sides, as far as the platform tells them, belong to the title bar.
    const int frameLeft = Form->geometry().left() - Form->frameGeometry().left();
    const int frameRight = Form->frameGeometry().right() - Form->geometry().right();
    // The title bar must fit in its full width, so this limit takes off the whole width and not
    // half. On an area of 1920 columns without side frames, a window 500 wide may start at 1420 at
    // the most.
    const int lastLeft = avail.right() + 1 - frameRight - size.width();
    // The largest window that fits, centred, with its title bar on the screen.
    const QRect filling(avail.left() + frameLeft, avail.top() + 30,
                        avail.width() - frameLeft - frameRight, avail.height() - 30);
    // Whether a window is moved or centred depends on whether any of it would be visible. At 450
    // past the left edge, 50 of its 500 pixels still show, so it is only pushed in; at 5000 past
    // the edge nothing shows and it is centred. The extreme values check that the sums do not
    // overflow.
    const struct {
        const char* Case;
        int32_t Left, Top; // stored; QRect would overflow on the extremes
        QSize Size;
        QRect Restored;
    } cases[] = {
        {"on the screen", avail.left() + 40, avail.top() + 60, size,
         {avail.topLeft() + QPoint(40, 60), size}},
        {"title bar above the screen", avail.left() + 40, avail.top() - 300, size,
         {avail.topLeft() + QPoint(40, 30), size}},
        {"top at the screen's edge", avail.left() + 40, avail.top(), size,
         {avail.topLeft() + QPoint(40, 30), size}},
        {"past the left edge", avail.left() - 450, avail.top() + 60, size,
         {avail.topLeft() + QPoint(frameLeft, 60), size}},
        {"on a screen that is gone", avail.left() - 5000, avail.top() - 5000, size, centered},
        {"mostly past the right and the bottom", avail.right() - 10, avail.bottom() - 10, size,
         {QPoint(lastLeft, lastTop), size}},
        {"far right", avail.right() + 100000, avail.top() + 60, size, centered},
        {"far below", avail.left() + 40, avail.bottom() + 100000, size, centered},
        {"far up and left", minInt, minInt, size, centered},
        {"INT_MIN left and INT_MAX top", minInt, maxInt, size, centered},
        {"INT_MAX left and INT_MIN top", maxInt, minInt, size, centered},
        {"larger than any screen, far off", maxInt, maxInt, QSize(maxInt, maxInt), filling},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // The window stores its placement when it is destroyed, so it has to go before the values
        // are written, or it would overwrite them.
        Form.reset();
        RegFile->WriteWindowLeft(c.Left);
        RegFile->WriteWindowTop(c.Top);
        RegFile->WriteWindowWidth(c.Size.width());
        RegFile->WriteWindowHeight(c.Size.height());
        // Several starts: what one stores, the next restores, and nothing creeps.
        for (int start = 0; start < 3; ++start) {
            Form = std::make_unique<TLumkoForm>();
            Form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
            EXPECT_EQ(Form->geometry(), c.Restored) << "start " << start;
            Form.reset();
            // Reads back what the window has just stored. It must equal the corrected placement
            // and not the values written at first, so the next round starts from a place that
            // needs no correction.
            EXPECT_EQ(QRect(RegFile->ReadWindowLeft(), RegFile->ReadWindowTop(),
                            RegFile->ReadWindowWidth(), RegFile->ReadWindowHeight()),
                      c.Restored)
                << "start " << start;
        }
    }
    // A window the user moved comes back where it was left.
    Form = std::make_unique<TLumkoForm>();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    const QRect moved(avail.topLeft() + QPoint(70, 90), QSize(450, 380));
    // This place meets both limits, with a top 90 pixels below the edge where 30 are enough, so
    // the restart must return it unchanged.
    Form->setGeometry(moved);
    Form.reset();
    Form = std::make_unique<TLumkoForm>();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    EXPECT_EQ(Form->geometry(), moved);
}

// Deletes B with its child, undoes it and expects the branch back between A and C, with its text
// and with B selected. Along the way it checks that the commands are named for their step, that
// Ctrl+Z depends on the focus, and that the history ends with the notebook.
TEST_F(TLumkoFormTest, UndoDeleteBringsTheSubtreeBackWithItsTexts) {
    TTreeNode* a = Tree().GetFirstNode();
    Tree().SetText(a, "A");
    AddNamed("B");
    TTreeNode* b1 = AddNamed("B1", Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    Form->RE->setFocus();
    Type(QStringLiteral("kept text"));
    // Selects B again, so that C is added on B's level and not beside B1.
    Tree().Select(b1->Parent());
    AddNamed("C");
    Tree().Select(b1->Parent());
    EXPECT_EQ(Names(), "A;B;.B1;C;");

    Form->TV->setFocus();
    Key(Form->TV, Qt::Key_Delete);
    EXPECT_EQ(Names(), "A;C;");
    // The entries are in both menus, after Delete, named for the step.
    EXPECT_TRUE(Entries(Form->NaviMenu).join(u'|').contains("Delete|Undo delete|Redo"));
    EXPECT_TRUE(Entries(Form->TVPopup).join(u'|').contains("Delete|Undo delete|Redo"));
    // Cleared so that the mark checked after the undo comes from the undo itself, which counts as
    // a change like any other.
    Notebook().SetModified(false);
    // Ctrl+Z in the editor is the editor's own.
    Form->RE->setFocus();
    Key(Form->RE, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(), "A;C;");
    Form->TV->setFocus();
    Key(Form->TV, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(), "A;B;.B1;C;");
    EXPECT_TRUE(Notebook().Modified());
    EXPECT_EQ(Tree().Selected()->Text(), "B");
    Tree().Select(Tree().Selected()->GetFirstChild());
    EXPECT_EQ(EditorText(), "kept text");
    // Creating a section and naming it are separate steps. The last one before the deletion was
    // giving C its name, so that is what Undo offers next, while Redo offers the deletion again.
    EXPECT_EQ(Form->Action("NaviUndoDelete")->text(), "Undo rename");
    EXPECT_EQ(Form->Action("NaviRedo")->text(), "Redo delete");

    // A new notebook forgets what was deleted in the old one.
    Key(Form->TV, Qt::Key_Delete);
    EXPECT_TRUE(Form->Action("NaviUndoDelete")->isEnabled());
    // The notebook is modified, so No is ready for the question about saving before the new one
    // takes its place.
    Questions.Buttons = {IDNO};
    Form->Action("FileNew")->Execute();
    Idle();
    EXPECT_FALSE(Form->Action("NaviUndoDelete")->isEnabled());
    EXPECT_FALSE(Form->Action("NaviRedo")->isEnabled());
}
