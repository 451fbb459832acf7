/*
 * Checks that changes to the section tree can be undone and redone exactly. The fixture builds a
 * small notebook tree, clears the undo list and attaches an observer that counts notifications. A
 * test wraps its change in a scoped TStep, which must close before the undo list is examined, and
 * then compares Snapshot strings taken before and after. Undo and Redo return a node that the
 * caller selects, so the selection is part of the comparison. Later tests cover the step limit,
 * nested steps, changes made outside a step and the insertion of whole runs of sections.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "NotebookFixture.h"
#include "core/DeletedSections.h"
#include "core/MoveRules.h"
#include "core/SectionSort.h"
#include "core/TreeUndo.h"
#include "core/uSection.h"

namespace {

// Counts every structural notification, layout changes and moves included.
struct TCountingObserver : TTreeObserver {
    void BeginInsert(TTreeNode*, int, int) override { ++Changes; }
    void BeginRemove(TTreeNode*, int, int) override { ++Changes; }
    void BeginMove(TTreeNode*, int, TTreeNode*, int) override { ++Changes; }
    void BeginLayout() override { ++Changes; }
    void BeginReset() override { ++Changes; }
    // Starts at 0 with the tree already built. A test that makes other changes first resets it
    // just before the operation it measures.
    int Changes = 0;
};

// GoogleTest constructs a new fixture for each test, so the tests share no tree and no steps. The
// cases inside one test do share them.
struct TTreeUndoTest : TNotebookFixture, testing::Test {
    // A ("a text"); A>A1; A>A1>A1a; A>A2; B; C
    TTreeUndoTest() {
        Notebook.AddMode = 0;
        A = Tree().AddRoot("A");
        Section(A).Content = "a text";
        A1 = Tree().AddChild(A, "A1");
        Tree().AddChild(A1, "A1a");
        Tree().AddChild(A, "A2");
        B = Tree().AddRoot("B");
        Tree().AddRoot("C");
        Tree().Select(A1);
        // Tests start with nothing to undo, whatever building the tree has left. The observer is
        // attached last so that the building is not counted.
        Undo().Clear();
        Tree().AddObserver(&Counter);
    }
    // Counter is a member here and is destroyed before the base that holds the notebook, so the
    // tree must let go of it first.
    ~TTreeUndoTest() override { Tree().RemoveObserver(&Counter); }

    TTreeUndo& Undo() { return Notebook.TreeUndo(); }
    // Names with levels, texts and the selection: what an undo must bring back.
    std::string Snapshot() {
        // One '>' for each level, then the name, "=" with the text if there is any, and "*" on the
        // selected node. The tree as built gives "A=a text >A1* >>A1a >A2 B C ".
        std::string out;
        Tree().ForEach([&](TTreeNode* n) {
            out += std::string(static_cast<size_t>(n->Level()), '>') + std::string(n->Text());
            if (!n->Data()->Content.empty())
                out += "=" + n->Data()->Content;
            if (n == Tree().Selected())
                out += "*";
            out += " ";
        });
        return out;
    }
    TTreeNode* Find(std::string_view name) {
        TTreeNode* found = nullptr;
        // Keeps the first match in walk order while the walk runs on. The result is null if no
        // node has the name.
        Tree().ForEach([&](TTreeNode* n) { found = found ? found : n->Text() == name ? n : nullptr; });
        return found;
    }
    // Takes the result of Undo or Redo directly; null leaves the selection as it is.
    void Select(TTreeNode* node) {
        if (node)
            Tree().Select(node);
    }

    // These pointers are not relied on after a deletion has been undone; the tests then look the
    // nodes up again by name.
    TTreeNode* A = nullptr;
    TTreeNode* A1 = nullptr;
    TTreeNode* B = nullptr;
    TCountingObserver Counter;
};

struct TChangeCase {
    // Serves both as the caption of the step and as the trace shown when a check fails.
    const char* Caption;
    std::function<void(TTreeUndoTest&)> Change;
};

TEST_F(TTreeUndoTest, EveryKindOfChangeIsUndoneAndRedoneExactly) {
    // Descending order: the operands are swapped. The names already stand in ascending order, so
    // an ascending sort would change nothing and fail the check that the case altered the tree.
    const auto byName = [](std::string_view a, std::string_view b) { return b.compare(a); };
    const TChangeCase cases[] = {
        {"delete", [](TTreeUndoTest& t) { t.Tree().Delete(t.A); }},
        {"move",
         [](TTreeUndoTest& t) { MoveSection(t.Tree(), t.A1, {TPlaceKind::LastChild, t.B}); }},
        {"move down", [](TTreeUndoTest& t) { t.Tree().Move(t.A, nullptr, 2); }},
        {"move up", [](TTreeUndoTest& t) { t.Tree().Move(t.Find("C"), nullptr, 0); }},
        {"sort",
         [&](TTreeUndoTest& t) {
             SortSections(t.Tree(), PlanSort(t.Tree(), t.A1, TSortParam::AllTree, false), byName);
         }},
        {"list", [](TTreeUndoTest& t) { t.Tree().InsertMany(t.A, 1, {"L1", "L2", "L3"}); }},
        {"rename", [](TTreeUndoTest& t) { t.Tree().SetText(t.A1, "Renamed"); }},
        {"new section",
         [](TTreeUndoTest& t) {
             // Put back to 0 afterwards because the following cases run on the same notebook.
             t.Notebook.AddMode = 1;
             t.Tree().AddChild(t.B, "");
             t.Notebook.AddMode = 0;
         }},
        {"paste",
         [](TTreeUndoTest& t) {
             std::vector<TDeletedSection> sections(3);
             sections[0].Name = "P";
             sections[0].Content = "pasted";
             // The leading number is the level: P1 goes under P, and Q stands beside P.
             sections[1] = {1, "P1", "", 0, 0, 0, false};
             sections[2] = {0, "Q", "", 0, 0, 0, false};
             t.Select(InsertSections(t.Tree(), nullptr, 1, sections).front());
         }},
        {"cut then delete of the selection",
         [](TTreeUndoTest& t) {
             // The selection moves into the subtree that is then deleted. Undo must bring back A1
             // as the selected node, as it was before the step, and not A1a.
             t.Tree().Select(t.Find("A1a"));
             t.Tree().Delete(t.A1);
         }},
    };
    for (const TChangeCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        const std::string before = Snapshot();
        {
            // The inner block ends the step, so the snapshot and the checks after it see a
            // finished one.
            TTreeUndo::TStep step(Undo(), c.Caption);
            c.Change(*this);
        }
        const std::string after = Snapshot();
        // If the case changed nothing, the comparisons below would pass without proving anything.
        ASSERT_NE(after, before);
        ASSERT_TRUE(Undo().CanUndo());
        EXPECT_EQ(Undo().UndoCaption(), c.Caption);
        Select(Undo().Undo());
        EXPECT_EQ(Snapshot(), before);
        // One undo has to empty the list: the whole case is one step, however many tree calls it
        // made.
        EXPECT_FALSE(Undo().CanUndo());
        EXPECT_EQ(Undo().RedoCaption(), c.Caption);
        Select(Undo().Redo());
        EXPECT_EQ(Snapshot(), after);
        // Undoes the redone step too, which also gives the next case the original tree.
        Select(Undo().Undo());
        EXPECT_EQ(Snapshot(), before);
        // The case may have deleted these nodes, so the pointers are taken afresh for the next
        // one.
        A = Find("A");
        A1 = Find("A1");
        B = Find("B");
        Undo().Clear();
    }
}

TEST_F(TTreeUndoTest, StepsAreUndoneNewestFirstAndANewStepDropsTheRedoList) {
    const std::string s0 = Snapshot();
    {
        TTreeUndo::TStep step(Undo(), "move");
        Tree().Move(A1, B, 0);
    }
    const std::string s1 = Snapshot();
    {
        TTreeUndo::TStep step(Undo(), "rename");
        Tree().SetText(A1, "X");
    }
    {
        TTreeUndo::TStep step(Undo(), "delete");
        // B holds A1 by now, so this removes the moved and renamed node as well.
        Tree().Delete(B);
    }
    EXPECT_EQ(Undo().UndoCount(), 3u);
    Select(Undo().Undo());
    Select(Undo().Undo());
    EXPECT_EQ(Snapshot(), s1);
    {
        // The delete and the rename of A1 wait for redo at this point; a new step must drop both.
        // Two undos then take back this rename and the move.
        TTreeUndo::TStep step(Undo(), "rename");
        Tree().SetText(Find("C"), "D");
    }
    EXPECT_FALSE(Undo().CanRedo());
    Select(Undo().Undo());
    Select(Undo().Undo());
    EXPECT_EQ(Snapshot(), s0);
    EXPECT_FALSE(Undo().CanUndo());
}

TEST_F(TTreeUndoTest, UndoingIsOneChangeOfTheTreeAsTheChangeWas) {
    // A subtree of 10,000 sections moved and deleted; 2,000 top-level sections sorted.
    TTreeNode* big = Tree().AddChild(B, "big");
    Tree().InsertMany(big, 0, std::vector<std::string>(9999, "x"));
    std::vector<std::string> names(2000);
    // 7919 and 2000 have no common factor, so each number from 0 to 1999 occurs once, in mixed
    // order: 0, 1919, 1838 and so on.
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = std::to_string((i * 7919) % 2000);
    Tree().InsertMany(nullptr, 3, names);
    Undo().Clear();
    const std::string before = Snapshot();
    // The lambdas capture big by reference, so they use the node found again at the end of each
    // round.
    const std::function<void()> changes[] = {
        [&] { Tree().Move(big, nullptr, 0); },
        [&] { Tree().Delete(big); },
        [&] {
            SortSections(Tree(), PlanSort(Tree(), B, TSortParam::LevelWithoutTree, false),
                         [](std::string_view a, std::string_view b) { return a.compare(b); });
        },
    };
    for (const auto& change : changes) {
        {
            TTreeUndo::TStep step(Undo(), "change");
            change();
        }
        // Drops the notifications of the change itself, so that only those of the undo are
        // counted.
        Counter.Changes = 0;
        Undo().Undo();
        EXPECT_EQ(Counter.Changes, 1);
        EXPECT_EQ(Snapshot(), before);
        big = Find("big");
    }
}

TEST_F(TTreeUndoTest, AChangeOutsideAStepForgetsTheStepsAndALoadToo) {
    {
        TTreeUndo::TStep step(Undo(), "rename");
        Tree().SetText(A1, "X");
    }
    // Not inside a step, so the recorded rename must be forgotten.
    Tree().Move(B, nullptr, 0);
    EXPECT_FALSE(Undo().CanUndo());

    {
        TTreeUndo::TStep step(Undo(), "rename");
        Tree().SetText(A1, "Y");
    }
    // Removes the nodes A, A1 and B point to; the next step therefore adds a root of its own.
    Tree().Clear();
    EXPECT_FALSE(Undo().CanUndo());

    {
        TTreeUndo::TStep step(Undo(), "new section");
        Tree().AddRoot("N");
    }
    ASSERT_TRUE(Undo().CanUndo());
    // The notebook loads its own image: even with the same content, a load forgets the steps.
    Notebook.LoadImage(Notebook.BuildImage());
    EXPECT_FALSE(Undo().CanUndo());
    EXPECT_FALSE(Undo().CanRedo());
}

TEST_F(TTreeUndoTest, AnInsertionRecordedAfterwardsIsOneStep) {
    {
        TTreeUndo::TStep step(Undo(), "rename");
        Tree().SetText(B, "BB");
    }
    const std::string before = Snapshot();
    // Built outside a step, node by node, as an import may do it.
    TTreeNode* top = Tree().AddRoot("");
    Tree().SetText(top, "Imported");
    Tree().AddChild(Tree().AddChild(top, "I1"), "I1a");
    // Adding nodes outside a step hides the earlier rename. RecordInsertion then makes the subtree
    // under top one step and brings the rename back beneath it, as the caption after the undo
    // shows.
    EXPECT_FALSE(Undo().CanUndo());
    Undo().RecordInsertion(top, "import");
    EXPECT_EQ(Undo().UndoCaption(), "import");
    Select(Undo().Undo());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Undo().UndoCaption(), "rename");
    Undo().Redo();
    // The deepest node stands for the whole subtree, which redo must restore with its children.
    EXPECT_NE(Find("I1a"), nullptr);
}

TEST_F(TTreeUndoTest, TheLastHundredStepsAreKept) {
    for (int i = 0; i < 130; ++i) {
        TTreeUndo::TStep step(Undo(), "rename");
        Tree().SetText(B, std::to_string(i));
    }
    EXPECT_EQ(Undo().UndoCount(), TTreeUndo::Capacity);
    while (Undo().CanUndo())
        Undo().Undo();
    // The steps for 30 to 129 are kept, 100 in all. Undoing the oldest of them brings back the
    // name set before it, "29".
    EXPECT_EQ(B->Text(), "29");
}

TEST_F(TTreeUndoTest, ANestedStepJoinsTheOuterOneAndAnEmptyStepIsDropped) {
    const std::string before = Snapshot();
    {
        TTreeUndo::TStep outer(Undo(), "cut");
        Tree().SetText(A1, "X");
        // Destroyed before outer, as locals go in reverse order. Its deletion becomes part of the
        // outer step, which keeps the caption "cut".
        TTreeUndo::TStep inner(Undo(), "delete");
        Tree().Delete(B);
    }
    { TTreeUndo::TStep nothing(Undo(), "sort"); }
    EXPECT_EQ(Undo().UndoCount(), 1u);
    EXPECT_EQ(Undo().UndoCaption(), "cut");
    Select(Undo().Undo());
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TTreeUndoTest, ARunOfSubtreesGoesInAsOneChangeOrNotAtAll) {
    std::vector<TDeletedSection> sections(4);
    // Levels are relative to the place of insertion: n0 with the children n1 and n2, then n3
    // beside n0. Under A they end up one level deeper.
    const int levels[] = {0, 1, 1, 0};
    for (size_t i = 0; i < sections.size(); ++i) {
        sections[i].Level = levels[i];
        sections[i].Name = "n" + std::to_string(i);
    }
    sections[1].Content = "text";
    const std::vector<TTreeNode*> nodes = InsertSections(Tree(), A, 1, sections);
    // Four nodes in two subtrees, but a single notification.
    EXPECT_EQ(Counter.Changes, 1);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(Snapshot(), "A=a text >A1* >>A1a >n0 >>n1=text >>n2 >n3 >A2 B C ");
    // A1 is at 0, n0 at 1 and n3 at 2, which pushes A2 to 3. The count is the 6 nodes of the
    // fixture plus 4.
    EXPECT_EQ(nodes[3]->Index(), 2);
    EXPECT_EQ(Tree().Count(), 10);

    const std::string before = Snapshot();
    // Level 3 straight after level 1 skips a level, so there is no parent for the section.
    sections[2].Level = 3;
    EXPECT_THROW(InsertSections(Tree(), nullptr, 0, sections), std::invalid_argument);
    sections[2].Level = 1;
    // The run must begin at level 0. The bad level from before has been repaired, so this is the
    // only reason to throw.
    sections[0].Level = 1;
    EXPECT_THROW(InsertSections(Tree(), nullptr, 0, sections), std::invalid_argument);
    // Both refusals must leave the tree untouched, with no section of the run inserted.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Tree().Count(), 10);
}

} // namespace
