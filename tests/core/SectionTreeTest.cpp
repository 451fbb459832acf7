// The tree structure: placement, pre-order positions, moves and what observers are told.
#include <gtest/gtest.h>

#include "NotebookFixture.h"
#include "core/Errors.h"

TEST(SectionTree, PlacementAndPreOrder) {
    TNotebookFixture f;
    TTreeNode* a = f.Tree().AddRoot("A");
    TTreeNode* c = f.Tree().Add(a, "C");
    f.Tree().Insert(c, "B");
    TTreeNode* a1 = f.Tree().AddChild(a, "A1");
    f.Tree().Add(a1, "A3");
    f.Tree().InsertAt(a, 1, "A2");
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"A", ">A1", ">A2", ">A3", "B", "C"}));
    EXPECT_EQ(f.Tree().Count(), 6);
    for (int i = 0; i < f.Tree().Count(); ++i)
        EXPECT_EQ(f.Tree().AbsoluteIndex(f.Tree().NodeAt(i)), i);
    EXPECT_EQ(f.Tree().NodeAt(6), nullptr);
    EXPECT_EQ(f.Tree().NodeAt(-1), nullptr);
    EXPECT_EQ(f.Tree().NodeAt(3)->Text(), "A3") << "backwards after forwards";
    EXPECT_EQ(c->Index(), 2);
}

TEST(SectionTree, MoveKeepsSectionsAndRejectsCycles) {
    TNotebookFixture f;
    TTreeNode* a = f.Tree().AddRoot("A");
    TTreeNode* b = f.Tree().AddRoot("B");
    TTreeNode* c = f.Tree().AddRoot("C");
    TSection* sectionOfA = a->Data();
    f.Tree().Move(a, c, 0);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"B", "C", ">A"}));
    EXPECT_EQ(a->Data(), sectionOfA);
    f.Tree().Move(b, nullptr, 2);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"C", ">A", "B"}));
    EXPECT_THROW(f.Tree().Move(c, a, 0), ELumkoError);
    EXPECT_EQ(f.Tree().NodeAt(2), b);
}

TEST(SectionTree, ResetHidesRowNotifications) {
    TNotebookFixture f;
    f.Tree().AddRoot("A");
    const int inserts = f.Observer.Inserts;
    f.Tree().BeginReset();
    f.Tree().Clear();
    for (int i = 0; i < 10; ++i)
        f.Tree().AddRoot("x");
    f.Tree().EndReset();
    EXPECT_EQ(f.Observer.Inserts, inserts);
    EXPECT_EQ(f.Observer.Removes, 0);
    EXPECT_EQ(f.Observer.Resets, 1);
}

TEST(SectionTree, DeepTreeIsFreedWithoutRecursion) {
    TNotebookFixture f;
    f.Notebook.AddMode = 0;
    TTreeNode* n = f.Tree().AddRoot("0");
    for (int i = 1; i < 200000; ++i)
        n = f.Tree().AddChild(n, "x");
    EXPECT_EQ(f.Tree().Count(), 200000);
    EXPECT_EQ(f.Tree().AbsoluteIndex(n), 199999);
    f.Tree().Clear();
    EXPECT_EQ(f.Tree().Count(), 0);
}
