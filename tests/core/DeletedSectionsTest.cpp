#include <gtest/gtest.h>

#include "NotebookFixture.h"
#include "core/DeletedSections.h"
#include "core/uSection.h"

namespace {

struct TDeletedSectionsTest : TNotebookFixture, testing::Test {
    // A; A>A1 (text "one"); A>A1>A1a; A>A2; B
    TDeletedSectionsTest() {
        Notebook.AddMode = 0;
        A = Tree().AddRoot("A");
        A1 = Tree().AddChild(A, "A1");
        Section(A1).Content = "one";
        Section(A1).SelStart = 1;
        Section(A1).SelEnd = 2;
        Tree().AddChild(A1, "A1a");
        Tree().SetExpanded(A1, true);
        Tree().AddChild(A, "A2");
        Tree().AddRoot("B");
    }
    TTreeNode* A = nullptr;
    TTreeNode* A1 = nullptr;
};

TEST_F(TDeletedSectionsTest, ADeletedSubtreeComesBackWhereItWasWithItsTexts) {
    const std::vector<std::string> before = Names();
    TDeletedSubtree copy = CopySubtree(A1);
    EXPECT_EQ(copy.Place, (std::vector<int>{0, 0}));
    Tree().Delete(A1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", ">A2", "B"}));
    TTreeNode* back = RestoreSubtree(Tree(), copy);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Section(back).Content, "one");
    EXPECT_EQ(Section(back).SelEnd, 2);
    EXPECT_TRUE(back->Expanded());
    EXPECT_EQ(back->Parent(), A);
}

TEST_F(TDeletedSectionsTest, APlaceThatIsGoneFallsBackToTheNearestThatExists) {
    // A1 goes first, then its parent A; undoing only A1's deletion finds no A at the top any
    // more at row 0 but B, so A1 lands under B.
    TDeletedSubtree child = CopySubtree(A1);
    Tree().Delete(A1);
    Tree().Delete(A);
    TTreeNode* back = RestoreSubtree(Tree(), child);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", ">A1", ">>A1a"}));
    EXPECT_EQ(back->Text(), "A1");
    // A row past the end is cut to the end of the level.
    TDeletedSubtree far;
    far.Place = {7};
    far.Sections = {TDeletedSection{0, "Far", "", 0, 0, 0, false}};
    RestoreSubtree(Tree(), far);
    EXPECT_EQ(Names().back(), "Far");
}

TEST(DeletedListTest, KeepsTheNewestTwentyAndGivesTheNewestBackFirst) {
    TDeletedList list;
    for (int i = 0; i < 25; ++i) {
        TDeletedSubtree copy;
        copy.Place = {i};
        list.Push(std::move(copy));
    }
    EXPECT_EQ(list.Size(), TDeletedList::Capacity);
    EXPECT_EQ(list.Pop().Place[0], 24);
    EXPECT_EQ(list.Pop().Place[0], 23);
    list.Clear();
    EXPECT_TRUE(list.Empty());
}

} // namespace
