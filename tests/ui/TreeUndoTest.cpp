// Undo and redo of every change of the tree through the real window, with its model checked
// by Qt's model tester; sections on the clipboard; Quick sort.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QClipboard>
#include <QMimeData>
#include <functional>

#include "SortListFixture.h"
#include "core/MoveRules.h"
#include "core/SectionClip.h"
#include "navigator/uListg.h"
#include "shell/ColorButton.h"
#include "navigator/uSort.h"

namespace {

// Each test starts from the small tree that Sample builds with an empty undo history, changes it
// by keys or menu actions, and compares the strings from Snapshot or Names before and after undo
// and redo.
struct TTreeUndoTest : TSortListFixture {
    // b ("b text"); b>b2; b>b1; a; c
    void Sample(const char* selected = "b") {
        Roots({"b", "a", "c"});
        // With a shown in the editor, b's Content can be written directly below; the later switch
        // to b then loads that text.
        Form->SelectSection(Find("a"));
        // The children are added under AddMode 0 so that they stay in the order of the calls, b2
        // before b1. The Quick sort test needs them unsorted.
        Notebook().AddMode = 0;
        TTreeNode* b = Tree().GetFirstNode();
        b->Data()->Content = "b text";
        Tree().AddChild(b, "b2");
        Tree().AddChild(b, "b1");
        Notebook().AddMode = 3;
        Tree().SetExpanded(b, true);
        Form->SelectSection(Find(selected));
        // Building the tree must not leave steps behind, because the tests expect the first undo
        // to take back their own change and the caption to be a bare "Undo" until then.
        Notebook().TreeUndo().Clear();
        Idle();
    }
    // Searches from the top down and returns the first match, so after a paste that repeats a name
    // it finds the upper section. Returns null, without failing the test, when there is none.
    TTreeNode* Find(const char* name) {
        for (TTreeNode* n = Tree().GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == name)
                return n;
        return nullptr;
    }
    // Levels, names, texts and the selection: what undoing must bring back.
    std::string Snapshot() {
        // Text still in the editor is written to its section first, otherwise the snapshot would
        // miss what was just typed.
        Notebook().StoreEditor();
        std::string out;
        for (TTreeNode* n = Tree().GetFirstNode(); n; n = n->GetNext()) {
            // One dot per level, then the name, "=" and the text if there is one, and "*" on the
            // selected section. After Sample(), b gives "b=b text*;" and its child b2 gives
            // ".b2;".
            out += std::string(static_cast<size_t>(n->Level()), '.') + std::string(n->Text());
            if (!n->Data()->Content.empty())
                out += "=" + n->Data()->Content;
            out += n == Tree().Selected() ? "*;" : ";";
        }
        return out;
    }
    QString Caption(const char* action) { return Form->Action(action)->text(); }
};

TEST_F(TTreeUndoTest, EveryChangeOfTheTreeIsUndoneAndRedoneWithTheTreesKeys) {
    // What names the case in a failure and is also the step name expected after "Undo " and "Redo
    // ". Caption replaces it for cut, whose step is called "delete".
    const struct {
        const char* What;
        std::function<void(TTreeUndoTest&)> Change;
        const char* Selected = "b";
        // The step's name in the menu, when it is not What.
        const char* Caption = nullptr;
    } cases[] = {
        {"delete", [](TTreeUndoTest& t) { t.Key(t.Form->TV, Qt::Key_Delete); }},
        {"move", [](TTreeUndoTest& t) { t.Key(t.Form->TV, Qt::Key_Down, Qt::ControlModifier); }},
        {"move",
         [](TTreeUndoTest& t) {
             // Calls the drop handler without any drag events. The case selects c because a drop
             // moves the selected section, and b dropped on its own child would stay where it is.
             t.Form->TV->OnDropSection(t.Find("b1"), TDropRegion::Label);
             t.Idle();
         },
         "c"},
        {"sort",
         [](TTreeUndoTest& t) {
             // The handler is set before the key that opens the form, so that it is ready to press
             // the buttons once the form appears.
             t.WhenShown<TSortForm>([](TSortForm& f) {
                 f.SortRadioGroup->button(0)->click();
                 f.OkButton->click();
             });
             t.Key(t.Form->TV, Qt::Key_F4, Qt::ShiftModifier);
         }},
        {"sort", [](TTreeUndoTest& t) { t.Form->Action("NaviQSort")->trigger(); }},
        {"list",
         [](TTreeUndoTest& t) {
             t.WhenShown<TListForm>([](TListForm& f) { f.OkButton->click(); });
             t.Key(t.Form->TV, Qt::Key_F6);
         }},
        {"rename",
         [](TTreeUndoTest& t) {
             t.Key(t.Form->TV, Qt::Key_F2);
             t.ConfirmName(QStringLiteral("renamed"));
         }},
        {"new section", [](TTreeUndoTest& t) { t.Key(t.Form->TV, Qt::Key_F5, Qt::ControlModifier); }},
        {"cut", [](TTreeUndoTest& t) { t.Key(t.Form->TV, Qt::Key_X, Qt::ControlModifier); }, "b",
         "delete"},
        {"paste",
         [](TTreeUndoTest& t) {
             // Copying is no change of the tree.
             t.Key(t.Form->TV, Qt::Key_C, Qt::ControlModifier);
             t.Key(t.Form->TV, Qt::Key_V, Qt::ControlModifier);
         },
         "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString what = QString::fromLatin1(c.Caption ? c.Caption : c.What);
        Sample(c.Selected);
        EXPECT_EQ(Caption("NaviUndoDelete"), "Undo");
        const std::string before = Snapshot();
        c.Change(*this);
        Reactivate();
        Idle();
        // A change of the sections marks the notebook modified; renaming leaves the editor.
        const std::string after = Snapshot();
        // Without a real change, the comparisons after undo and redo would pass while proving
        // nothing.
        ASSERT_NE(after, before);
        EXPECT_EQ(Caption("NaviUndoDelete"), QStringLiteral("Undo ") + what);
        Key(Form->TV, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Caption("NaviRedo"), QStringLiteral("Redo ") + what);
        // Ctrl+Shift+Z and Ctrl+Y must both redo, so the change is undone twice and each key
        // brings it back once. The round ends in the changed state, from which the menu entries
        // start.
        Key(Form->TV, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Snapshot(), after);
        Key(Form->TV, Qt::Key_Z, Qt::ControlModifier);
        Key(Form->TV, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Snapshot(), after);
        // And once more through the menu entries.
        Form->Action("NaviUndoDelete")->trigger();
        Idle();
        EXPECT_EQ(Snapshot(), before);
        // Undoing back to the starting tree does not clear the modified mark.
        EXPECT_TRUE(Notebook().Modified());
        Form->Action("NaviRedo")->trigger();
        Idle();
        EXPECT_EQ(Snapshot(), after);
    }
}

TEST_F(TTreeUndoTest, MovingABigSubtreeAndUndoingItAreOneModelOperationEach) {
    Sample();
    Notebook().AddMode = 0;
    // With b1 itself this makes a subtree of 10,000 sections, so a move done row by row would show
    // up as thousands of signals.
    Tree().InsertMany(Find("b1"), 0, std::vector<std::string>(9999, "x"));
    Notebook().AddMode = 3;
    Notebook().TreeUndo().Clear();
    int changes = 0;
    // These two signals have the same signature and fit in one list; the others differ and are
    // connected one by one. All add to a single counter, so a move accompanied by a reset or a
    // layout change would count as 2.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(Form->Model, signal, [&] { ++changes; });
    QObject::connect(Form->Model, &QAbstractItemModel::rowsMoved, [&] { ++changes; });
    QObject::connect(Form->Model, &QAbstractItemModel::layoutChanged, [&] { ++changes; });
    QObject::connect(Form->Model, &QAbstractItemModel::modelReset, [&] { ++changes; });
    Form->SelectSection(Find("b1"));
    const std::string before = Snapshot();
    Key(Form->TV, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Tree().Selected()->Parent(), nullptr);
    EXPECT_EQ(changes, 1);
    // Reset so that the undo is counted apart from the move.
    changes = 0;
    Key(Form->TV, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TTreeUndoTest, TheEditorKeepsItsOwnUndoAndClipboardKeys) {
    Sample();
    Key(Form->TV, Qt::Key_Delete);
    const std::string deleted = Snapshot();
    Form->RE->setFocus();
    Type(QStringLiteral("xyz"));
    Key(Form->RE, Qt::Key_Z, Qt::ControlModifier);
    // Snapshot stores the editor's text, so equality shows both that "xyz" is gone and that b is
    // still deleted.
    EXPECT_EQ(Snapshot(), deleted) << "the editor's Ctrl+Z undid the typing only";
    Type(QStringLiteral("kept"));
    Form->RE->selectAll();
    Key(Form->RE, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_FALSE(data->hasFormat(QString::fromLatin1(ClipSectionsType)));
    EXPECT_EQ(data->text(), EditorText());
    // Ctrl+V in the editor pastes text into it, not a section into the tree.
    Key(Form->RE, Qt::Key_End, Qt::ControlModifier);
    Key(Form->RE, Qt::Key_V, Qt::ControlModifier);
    // Deleting b took its two children along and left a and c; a third section would mean the
    // paste had reached the tree.
    EXPECT_EQ(Tree().Count(), 2);
    Reactivate();
    // The deletion is still the tree's latest step, despite the typing and pasting in between.
    Key(Form->TV, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(), "b;.b2;.b1;a;c;");
}

TEST_F(TTreeUndoTest, CopyPutsTheSubtreeOnTheClipboardAndPasteInsertsItAfterTheSelection) {
    Sample();
    Key(Form->TV, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(QString::fromLatin1(ClipSectionsType)));
    // The plain text is an outline with one tab per level, then a blank line, then each section's
    // name followed by its text. Only b has text here.
    EXPECT_EQ(data->text(), "b\n\tb2\n\tb1\n\nb\nb text\n\nb2\n\nb1\n");
    Form->SelectSection(Find("a"));
    Notebook().SetModified(false);
    Key(Form->TV, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Names(), "b;.b2;.b1;a;b;.b2;.b1;c;");
    // The top level is now b, a, the copy, c, so the copy is Root(2). Find("b") would return the
    // original.
    EXPECT_EQ(Tree().Selected(), Tree().Root(2));
    EXPECT_EQ(EditorText(), "b text");
    EXPECT_TRUE(Notebook().Modified());

    // Plain text from elsewhere is one section named after its first line.
    QGuiApplication::clipboard()->setText(QStringLiteral("Note title\nline two"));
    Idle();
    Form->SelectSection(Find("c"));
    Key(Form->TV, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Tree().Selected()->Text(), "Note title");
    EXPECT_EQ(EditorText(), "Note title\nline two");

    // Into an empty tree, at its start.
    Roots({"x"});
    // Deleting leaves the clipboard alone, so the note copied above is still there to paste.
    Key(Form->TV, Qt::Key_Delete);
    ASSERT_EQ(Tree().Count(), 0);
    Key(Form->TV, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Names(), "Note title;");
}

TEST_F(TTreeUndoTest, ADamagedOrTooBigPayloadIsRefusedAndTheTreeStaysAsItWas) {
    Sample();
    const std::string before = Snapshot();
    // Each row breaks one thing. The damaged payload has 6 bytes and says 6, so only its content
    // can be refused. The too big one holds just 4 bytes, so the limit is applied to the stated
    // size.
    const struct {
        const char* What;
        QByteArray Payload;
        QByteArray Size;
        const char* Message;
    } cases[] = {
        {"damaged", QByteArray("NIB\x01\xFF\xFF", 6), "6", "Invalid file structure"},
        {"no size", QByteArray("NIB\x01", 4), "", "their size is not given"},
        {"a size that lies", QByteArray("NIB\x01", 4), "3", "not the size they are said to be"},
        {"too big", QByteArray("NIB\x01", 4), QByteArray::number(qulonglong(MaxClipSize) + 1),
         "at most 256 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The clipboard takes ownership of the data, so it is not deleted here.
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(ClipSectionsType), c.Payload);
        if (!c.Size.isEmpty())
            data->setData(QString::fromLatin1(ClipSizeType), c.Size);
        QGuiApplication::clipboard()->setMimeData(data);
        Idle();
        // Emptied for each case, so that LastText cannot return the message of the case before.
        Questions.Asked.clear();
        Questions.Buttons = {IDOK};
        Key(Form->TV, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(Questions.LastText().contains(QString::fromLatin1(c.Message)))
            << Questions.LastText().toStdString();
        EXPECT_EQ(Snapshot(), before);
        // A refused paste records no step either.
        EXPECT_EQ(Caption("NaviUndoDelete"), "Undo");
    }
}

TEST_F(TTreeUndoTest, QuickSortOrdersTheChildrenOrTheTopLevel) {
    Sample();
    Form->Action("NaviQSort")->trigger();
    Idle();
    EXPECT_EQ(Names(), "b;.b1;.b2;a;c;");
    // c has no children and stands at the top level, so here the command sorts the top level
    // instead.
    Form->SelectSection(Find("c"));
    Form->Action("NaviQSort")->trigger();
    Idle();
    EXPECT_EQ(Names(), "a;b;.b1;.b2;c;");
    // A child without children has nothing to sort.
    Form->SelectSection(Find("b1"));
    Idle();
    EXPECT_FALSE(Form->Action("NaviQSort")->isEnabled());
    // The two sorts are separate steps: the first undo restores the top level, the second the
    // children of b.
    Key(Form->TV, Qt::Key_Z, Qt::ControlModifier);
    Key(Form->TV, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(), "b;.b2;.b1;a;c;");
}

TEST_F(TTreeUndoTest, ANewNotebookOrALoadForgetsTheSteps) {
    Sample();
    Key(Form->TV, Qt::Key_Delete);
    EXPECT_TRUE(Form->Action("NaviUndoDelete")->isEnabled());
    const QString file = Path("n.nib");
    Questions.FileNames = {file};
    Form->Action("FileSaveAs")->trigger();
    Idle();
    EXPECT_TRUE(Form->Action("NaviUndoDelete")->isEnabled()) << "saving keeps them";
    // Even loading the file just saved, with the same sections, empties the history.
    Form->OpenFile(file);
    Idle();
    EXPECT_FALSE(Form->Action("NaviUndoDelete")->isEnabled());
}

} // namespace
