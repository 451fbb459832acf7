// The sorting dialog through the window: defaults, the three parameters and two directions
// on the locale's collation, the selection and indexes kept, Enter, Escape and Cancel.
#include <QButtonGroup>
#include <QPersistentModelIndex>
#include <QRadioButton>
#include <QSignalSpy>

#include "SortListFixture.h"
#include "navigator/uSort.h"
#include "shell/ColorButton.h"

using TSortFormTest = TSortListFixture;

// Checks the freshly built dialog without showing it: captions, preselected choices and the roles
// of its two buttons.
TEST_F(TSortFormTest, OpensWithItsDefaults) {
    TSortForm form(Notebook(), Form.get());
    EXPECT_EQ(form.windowTitle(), "Sorting");
    QStringList items;
    // Both groups go into one list, so a single comparison covers the captions and their order:
    // three levels, then two directions.
    for (QAbstractButton* b : form.SortRadioGroup->buttons())
        items << b->text();
    for (QAbstractButton* b : form.DirRadioGroup->buttons())
        items << b->text();
    EXPECT_EQ(items, QStringList({"&All tree", "Level &with tree", "Level with&out tree",
                                  "&Forward", "&Reverse"}));
    // These are button ids. The sorting test below picks its buttons by the same ids: int(Param)
    // for the level, 0 or 1 for forward or reverse.
    EXPECT_EQ(form.SortRadioGroup->checkedId(), 1);
    EXPECT_EQ(form.DirRadioGroup->checkedId(), 0);
    EXPECT_EQ(form.OkButton->Kind(), cbkOk);
    EXPECT_TRUE(form.OkButton->isDefault());
    EXPECT_EQ(form.CancelButton->Kind(), cbkCancel);
    EXPECT_TRUE(form.CancelButton->Cancel());
}

// Calls the comparison directly, without sorting, by renaming the same two roots for each pair of
// names.
TEST_F(TSortFormTest, ComparesByTheLocalesCollation) {
    Roots({"x"});
    TTreeNode* top = Tree().GetFirstNode();
    TTreeNode* child = Tree().AddChild(top, "y");
    TSortForm form(Notebook(), Form.get());
    const struct {
        const char *A, *B;
        int Sign;
    } names[] = {
        {"apple", "Banana", -1}, // letters before case
        {"apple", "Apple", -1},  // case decides only between otherwise equal names
        {"a10", "a2", -1},       // digits are characters
        {"same", "same", 0},
        {"\xC1", "\xC0", 1}, // Cyrillic Be after A, from the code page
    };
    // A second root beside top, while child sits below top; the last two checks need that
    // difference.
    TTreeNode* other = Tree().AddRoot("");
    for (const auto& c : names) {
        SCOPED_TRACE(std::string(c.A) + " " + c.B);
        Tree().SetText(top, c.A);
        Tree().SetText(other, c.B);
        // A comparison promises only the sign of its result, so it is reduced to -1, 0 or 1.
        auto sign = [](int r) { return (r > 0) - (r < 0); };
        // Modes 0 and 2 compare forward, 1 and 3 in reverse. For "apple" and "Banana" the four
        // results are -1, 1, -1 and 1; equal names give 0 in all of them.
        EXPECT_EQ(sign(form.TVCompare(top, other, 0)), c.Sign);
        EXPECT_EQ(sign(form.TVCompare(top, other, 1)), -c.Sign);
        EXPECT_EQ(sign(form.TVCompare(top, other, 2)), c.Sign);
        EXPECT_EQ(sign(form.TVCompare(top, other, 3)), -c.Sign);
        // In modes 2 and 3 a root and its child count as equal whatever their names, so neither is
        // moved relative to the other.
        EXPECT_EQ(form.TVCompare(top, child, 2), 0);
        EXPECT_EQ(form.TVCompare(child, top, 3), 0);
    }
}

// Builds the same tree afresh for each case, sorts it, and checks both the new order and
// everything that must stay as it was: selection, history, editor text, persistent indexes and
// expanded state.
TEST_F(TSortFormTest, SortsTheChosenLevelsKeepingSelectionAndIndexes) {
    const struct {
        TSortParam Param;
        bool Reverse;
        bool SelectChild;
        // The tree read from top to bottom, each name ended by a semicolon and a child marked by a
        // dot: "Apple;.k1;.k2;" is Apple with its children k1 and k2.
        const char* Result;
    } cases[] = {
        {TSortParam::AllTree, false, true, "a10;.b;.z;a2;apple;Apple;.k1;.k2;b;"},
        {TSortParam::AllTree, false, false, "a10;.b;.z;a2;apple;Apple;.k1;.k2;b;"},
        {TSortParam::LevelWithTree, false, false, "a10;.b;.z;a2;apple;Apple;.k1;.k2;b;"},
        {TSortParam::LevelWithTree, true, false, "b;Apple;.k2;.k1;apple;a2;a10;.z;.b;"},
        // On a child: its level only, the rest as it was.
        {TSortParam::LevelWithoutTree, false, true, "b;Apple;.k1;.k2;a2;a10;.z;.b;apple;"},
        {TSortParam::LevelWithoutTree, true, true, "b;Apple;.k2;.k1;a2;a10;.z;.b;apple;"},
        // On a top-level section: the top level only, every child list as it was.
        {TSortParam::LevelWithoutTree, false, false, "a10;.z;.b;a2;apple;Apple;.k2;.k1;b;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.Param)) + (c.Reverse ? " reverse" : " forward") +
                     (c.SelectChild ? " child" : ""));
        Roots({"b", "Apple", "a2", "a10", "apple"});
        // Root(1) is "Apple" with the capital. The fifth root, "apple", has no children and only
        // tests the order of the two.
        TTreeNode* apple = Tree().Root(1);
        // The children are added in mode 0, so that they do not take the selection or open the
        // name editor; mode 3 is put back afterwards.
        Notebook().AddMode = 0;
        TTreeNode* k2 = Tree().AddChild(apple, "k2");
        TTreeNode* k1 = Tree().AddChild(apple, "k1");
        TTreeNode* a10 = Tree().Root(3);
        Tree().AddChild(a10, "z");
        Tree().AddChild(a10, "b");
        Notebook().AddMode = 3;
        Tree().SetExpanded(apple, true);
        // The selected node decides which level is sorted: k1 stands for Apple's children, Apple
        // for the roots.
        Tree().Select(c.SelectChild ? k1 : apple);
        Notebook().SetModified(false);
        Idle();
        TTreeNode* selected = Tree().Selected();
        const QString text = EditorText();
        const auto back = Notebook().BackList;
        // k2 starts in row 0. Sorting Apple's children forward moves it to row 1, and a persistent
        // index must follow it there.
        const QPersistentModelIndex watched = Form->Model->IndexFromNode(k2);
        // Created after the selection has been made, so it counts only what the sort causes.
        QSignalSpy current(Form->Model, &TSectionModel::currentNodeChanged);

        TSortForm form(Notebook(), Form.get());
        form.SortRadioGroup->button(int(c.Param))->setChecked(true);
        form.DirRadioGroup->button(c.Reverse ? 1 : 0)->setChecked(true);
        // Sort is called directly; the dialog is never shown in this test.
        form.Sort();
        Idle();
        EXPECT_EQ(Names(), c.Result);
        EXPECT_EQ(Tree().Selected(), selected);
        EXPECT_EQ(Form->Model->NodeFromIndex(Form->TV->currentIndex()), selected);
        EXPECT_EQ(current.count(), 0) << "no selection change";
        EXPECT_EQ(Notebook().BackList, back);
        EXPECT_EQ(EditorText(), text);
        ASSERT_TRUE(watched.isValid());
        EXPECT_EQ(Form->Model->NodeFromIndex(watched), k2);
        // Compares with the node's own position, so the check holds both for cases that move k2
        // and for those that leave it in row 0.
        EXPECT_EQ(watched.row(), k2->Index());
        EXPECT_TRUE(Form->TV->isExpanded(Form->Model->IndexFromNode(apple)));
    }
}

// Runs the whole command, from the shortcut to the closed dialog. Only the ways that confirm may
// change the order and mark the notebook as modified.
TEST_F(TSortFormTest, CommandSortsOnOkAndMarksTheNotebook) {
    const struct {
        const char* How;
        std::function<void(TSortForm&)> Step;
        const char* Result;
        bool Modified;
    } cases[] = {
        {"OK button", [](TSortForm& f) { QTest::mouseClick(f.OkButton, Qt::LeftButton); },
         "a;B;c;", true},
        {"Enter", [](TSortForm& f) { QTest::keyClick(&f, Qt::Key_Return); }, "a;B;c;", true},
        {"reverse with Enter",
         [](TSortForm& f) {
             // The focus is on a radio button here, and Enter must still reach the default OK
             // button.
             f.DirRadioGroup->button(1)->click();
             QTest::keyClick(f.DirRadioGroup->button(1), Qt::Key_Enter);
         },
         "c;B;a;", true},
        {"Cancel button",
         [](TSortForm& f) { QTest::mouseClick(f.CancelButton, Qt::LeftButton); }, "c;a;B;",
         false},
        {"Escape", [](TSortForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, "c;a;B;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.How);
        Roots({"c", "a", "B"});
        // Has to be arranged before the key press, because the modal dialog runs its own loop and
        // the press returns only after it has closed.
        WhenShown<TSortForm>([&](TSortForm& f) {
            EXPECT_TRUE(f.isModal());
            c.Step(f);
            // The step itself must close the dialog. WhenShown would reject one left open, which
            // would hide the failure.
            EXPECT_FALSE(f.isVisible());
        });
        Key(Form->TV, Qt::Key_F4, Qt::ShiftModifier);
        EXPECT_EQ(Names(), c.Result);
        EXPECT_EQ(Notebook().Modified(), c.Modified);
        // In the forward cases "c" moves from first to last place and stays selected.
        EXPECT_EQ(Tree().Selected()->Text(), "c");
    }
    // Through the menu as well, and with nothing selected it sorts nothing.
    Roots({"c", "a"});
    WhenShown<TSortForm>([](TSortForm& f) { f.OkButton->click(); });
    Form->Action("NaviSort")->trigger();
    Idle();
    EXPECT_EQ(Names(), "a;c;");
}

TEST_F(TSortFormTest, OpenNameEditorIsConfirmedBeforeSorting) {
    Roots({"b", "c"});
    Key(Form->TV, Qt::Key_F2);
    ASSERT_TRUE(Form->TV->IsEditing());
    // The new name "z" must replace "b" entirely, whatever the editor had selected on opening.
    NameEditor()->selectAll();
    QTest::keyClicks(NameEditor(), "z");
    WhenShown<TSortForm>([](TSortForm& f) { f.OkButton->click(); });
    Form->Action("NaviSort")->trigger();
    Idle();
    // Shows the order of the steps: renaming first gives c and z, sorted "c;z;". Sorting b and c
    // first and renaming afterwards would leave "z;c;".
    EXPECT_EQ(Names(), "c;z;");
}

TEST_F(TSortFormTest, SortsAlphabeticallyUnderTheCLocale) {
    // The C locale (LANG=C.UTF-8 and the like) has no collation of its own; code units would
    // put capitals before every small letter.
    const struct {
        const char* Locale;
        std::initializer_list<const char*> Names;
        const char* Sorted;
    } cases[] = {
        {"C", {"gamma", "Beta", "Apple", "alpha", "apple"}, "alpha;apple;Apple;Beta;gamma;"},
        {"POSIX", {"gamma", "Beta", "alpha"}, "alpha;Beta;gamma;"},
        // Cyrillic ve, Be, a in the notebook's code page.
        {"C", {"\xE2", "\xC1", "\xE0"}, "\xE0;\xC1;\xE2;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sorted);
        // Overrides the locale pinned by the fixture, whose destructor puts the old one back.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.Locale)));
        // Makes sure both names really lead to Qt's C locale; otherwise the case would pass on
        // some other collation.
        ASSERT_EQ(QLocale().language(), QLocale::C);
        Roots(c.Names);
        WhenShown<TSortForm>([](TSortForm& f) { f.OkButton->click(); });
        Key(Form->TV, Qt::Key_F4, Qt::ShiftModifier);
        // By plain code values "Apple" and "Beta" would come before "alpha", and \xC1 before \xE0.
        EXPECT_EQ(Names(), c.Sorted);
    }
}
