// The section model: sections born and freed with their nodes, the editor transfer, the
// modified flag and the visit history.
#include <gtest/gtest.h>

#include "NotebookFixture.h"
#include "core/uSection.h"

TEST(SectionModel, NewNodeGetsSectionAndNameByAddMode) {
    struct TCase {
        int AddMode;
        bool Selected, Renamed;
    };
    // Mode 3 selects the new node and starts renaming it, mode 1 just selects it, and mode 0 does
    // neither.
    for (const TCase c : {TCase{3, true, true}, TCase{1, true, false}, TCase{0, false, false}}) {
        TNotebookFixture f;
        f.Notebook.AddMode = c.AddMode;
        // Selecting the new, empty section must replace this text. In mode 0 it stays, which shows
        // that the editor was not touched.
        f.Editor.Text = "left over";
        TTreeNode* unnamed = f.Tree().AddRoot("");
        ASSERT_NE(unnamed->Data(), nullptr);
        EXPECT_EQ(unnamed->Text(), "(No Name)");
        EXPECT_EQ(unnamed->SelectedIndex, 1);
        EXPECT_EQ(f.Tree().Selected() == unnamed, c.Selected) << c.AddMode;
        EXPECT_EQ(f.Observer.Edited.size(), c.Renamed ? 1u : 0u) << c.AddMode;
        EXPECT_EQ(f.Editor.Text.empty(), c.Selected) << "a selected new section is shown";
        EXPECT_TRUE(f.Notebook.Modified());
        TTreeNode* named = f.Tree().AddRoot("Kept");
        EXPECT_EQ(named->Text(), "Kept");
        EXPECT_NE(named->Data(), unnamed->Data()) << "each node has a section of its own";
    }
}

TEST(SectionModel, LoadingAddsAndDeletesWithoutModifiedOrHistory) {
    TNotebookFixture f;
    TTreeNode* a = f.Tree().AddRoot("A");
    f.Tree().AddRoot("B");
    // Adding nodes marks the notebook as modified, so the flag is cleared to make the final check
    // meaningful.
    f.Notebook.SetModified(false);
    f.Notebook.BackList = {a, a};
    f.Notebook.Loading = true;
    f.Notebook.AddMode = 0;
    f.Tree().AddRoot("C");
    f.Tree().Delete(a);
    // BackList still holds two pointers to the deleted node at this point, so the test may read
    // its size but must not follow them.
    EXPECT_FALSE(f.Notebook.Modified());
    EXPECT_EQ(f.Notebook.BackList.size(), 2u) << "history is not touched while loading";
}

TEST(SectionModel, DeletionForgetsEveryVisitAndClearsEditorOnlyForTheLastNode) {
    TNotebookFixture f;
    TTreeNode* a = f.Tree().AddRoot("A");
    TTreeNode* b = f.Tree().AddRoot("B");
    f.Tree().Select(a);
    f.Editor.Type("text of A");
    // Each node appears more than once, so removing just the first match would show. After b goes,
    // {a, a} remains: neighbours that become equal are not merged.
    f.Notebook.BackList = {b, a, b, a};
    f.Notebook.ForwardList = {b, b};
    // Typing has set the flag, so it is cleared to let the deletion set it again.
    f.Notebook.SetModified(false);

    f.Tree().Delete(b);
    EXPECT_TRUE(f.Notebook.Modified());
    EXPECT_EQ(f.Notebook.BackList, (std::deque<TTreeNode*>{a, a}));
    EXPECT_TRUE(f.Notebook.ForwardList.empty());
    EXPECT_EQ(f.Editor.Text, "text of A") << "deleting one of several keeps the editor";

    f.Tree().Delete(a);
    EXPECT_EQ(f.Tree().Count(), 0);
    EXPECT_EQ(f.Tree().Selected(), nullptr);
    EXPECT_EQ(f.Editor.Text, "") << "deleting the last section clears the editor";
    EXPECT_TRUE(f.Notebook.BackList.empty());
}

TEST(SectionModel, DeletingSubtreeWithOnlyRootClearsEditor) {
    TNotebookFixture f;
    TTreeNode* a = f.Tree().AddRoot("A");
    f.Tree().AddChild(a, "B");
    f.Tree().Select(a);
    f.Editor.Type("x");
    // The child goes with its parent, so one call empties a tree of two nodes and must clear the
    // editor as deleting a single last node does.
    f.Tree().Delete(a);
    EXPECT_EQ(f.Tree().Count(), 0);
    EXPECT_EQ(f.Editor.Text, "");
}

TEST(SectionModel, SetModifiedRepaintsOnlyOnChangeAndDrivesEditorFlag) {
    TNotebookFixture f;
    f.Notebook.SetModified(true);
    // The count is taken after the first call, so it doesn't matter whether that one caused a
    // repaint.
    const int repaints = f.View.ModifiedRepaints;
    f.Notebook.SetModified(true);
    EXPECT_EQ(f.View.ModifiedRepaints, repaints);
    EXPECT_TRUE(f.Editor.Modified);
    f.Notebook.SetModified(false);
    EXPECT_FALSE(f.Editor.Modified);
    EXPECT_EQ(f.View.ModifiedRepaints, repaints + 1);
}

TEST(SectionModel, SwitchingKeepsTextViewStateAndUnchangedContent) {
    TNotebookFixture f;
    TTreeNode* a = f.Tree().AddRoot("A");
    TTreeNode* b = f.Tree().AddRoot("B");
    // The content is set behind the editor's back and ends in a line break, so any write back of
    // an unmodified editor would show.
    f.Section(b).Content = "b1\r\nb2\r\n";
    f.Notebook.SetModified(false);

    f.Tree().Select(a);
    f.Tree().Select(b);
    f.Tree().Select(a);
    EXPECT_FALSE(f.Notebook.Modified()) << "showing a section never marks the notebook";
    EXPECT_EQ(f.Section(b).Content, "b1\r\nb2\r\n") << "unchanged text is kept byte for byte";

    const int repaints = f.View.ModifiedRepaints;
    // The editor uses \n and the section stores \r\n, so the text is converted on each switch away
    // and back.
    f.Editor.Type("line1\nline2\nline3");
    f.Editor.Type("!");
    EXPECT_TRUE(f.Notebook.Modified());
    EXPECT_EQ(f.View.ModifiedRepaints, repaints + 1) << "marked once, at the first keystroke";
    // Offsets count a line break as one character: 8 is just before the "n" of line2, where the
    // stored \r\n form would give 9. The same numbers must come back after the round trip.
    f.Editor.SetSelection(2, 8);
    f.Editor.Top = 1;

    f.Tree().Select(b);
    EXPECT_EQ(f.Section(a).Content, "line1\r\nline2\r\nline3!");
    EXPECT_EQ(f.Editor.Text, "b1\nb2\n");
    // Loading B's text into the editor must not count as typing, or the next switch would write it
    // back.
    EXPECT_FALSE(f.Editor.Modified);
    f.Tree().Select(a);
    EXPECT_EQ(f.Editor.Text, "line1\nline2\nline3!");
    EXPECT_EQ(f.Editor.Start, 2);
    EXPECT_EQ(f.Editor.End, 8);
    EXPECT_EQ(f.Editor.Top, 1);
    EXPECT_FALSE(f.Editor.Modified);
    EXPECT_GT(f.View.PositionUpdates, 0);
}

TEST(SectionModel, ShorterTextLeavesNoTrace) {
    TNotebookFixture f;
    TTreeNode* a = f.Tree().AddRoot("A");
    TTreeNode* b = f.Tree().AddRoot("B");
    f.Section(a).Content = "a much longer text than the new one";
    f.Tree().Select(a);
    // Selecting the whole text first makes the typing replace it instead of adding to it.
    f.Editor.SetSelection(0, static_cast<int32_t>(f.Editor.Text.size()));
    f.Editor.Type("short");
    f.Tree().Select(b);
    EXPECT_EQ(f.Section(a).Content, "short");
    // The size must shrink to the 5 bytes of "short", with nothing left of the longer text.
    EXPECT_EQ(f.Section(a).Size(), 5);
}

TEST(SectionModel, RecordVisitKeepsTwentyNewestAndSkipsWhileGoingBack) {
    TNotebookFixture f;
    TTreeNode* a = f.Tree().AddRoot("A");
    // Drops the visit made by adding A, so just the nodes added below are counted.
    f.Notebook.ClearHistory();
    std::vector<TTreeNode*> nodes;
    for (int i = 0; i < 25; ++i)
        nodes.push_back(f.Tree().AddRoot("n" + std::to_string(i)));
    EXPECT_EQ(f.Notebook.BackList.size(), 20u);
    EXPECT_EQ(f.Notebook.BackList.front(), nodes.back());
    // Each new node is selected and so recorded, newest at the front. Of n0 to n24 the last twenty
    // stay, which makes n5 the oldest.
    EXPECT_EQ(f.Notebook.BackList.back(), nodes[5]);
    f.Notebook.ForwardList = {a};
    // While this flag is set, a selection is not recorded: n24 stays at the front although A is
    // now selected, and the forward list keeps its entry.
    f.Notebook.GoingBack = true;
    f.Tree().Select(a);
    f.Notebook.GoingBack = false;
    EXPECT_EQ(f.Notebook.BackList.front(), nodes.back());
    EXPECT_EQ(f.Notebook.ForwardList.size(), 1u);
}

TEST(SectionModel, DeleteSelectsNextSiblingElseParentElsePrevious) {
    TNotebookFixture f;
    TTreeNode* p = f.Tree().AddRoot("P");
    TTreeNode* c1 = f.Tree().AddChild(p, "C1");
    TTreeNode* c2 = f.Tree().AddChild(p, "C2");
    TTreeNode* q = f.Tree().AddRoot("Q");
    f.Tree().Select(c1);
    f.Tree().Delete(c1);
    EXPECT_EQ(f.Tree().Selected(), c2);
    // C1 is gone and C2 has no next sibling, so the selection moves up to the parent.
    f.Tree().Delete(c2);
    EXPECT_EQ(f.Tree().Selected(), p);
    f.Tree().Select(q);
    // Q is a root with no next sibling and no parent, which leaves the previous node, P.
    f.Tree().Delete(q);
    EXPECT_EQ(f.Tree().Selected(), p);
}
