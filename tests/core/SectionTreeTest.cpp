// The tree structure: placement, pre-order positions, moves and what observers are told.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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

namespace {

// The nodes in pre-order, found by walking the tree without its look-up cache.
std::vector<TTreeNode*> Walk(const TSectionTree& tree) {
    std::vector<TTreeNode*> nodes;
    for (TTreeNode* n = tree.GetFirstNode(); n; n = n->GetNext())
        nodes.push_back(n);
    return nodes;
}

} // namespace

TEST(SectionTree, PositionsFollowEveryChangeAfterALookUp) {
    using TChange = std::function<void(TSectionTree&, const std::vector<TTreeNode*>&)>;
    // Each change runs on A(A1, A2(A21), A3), B, C(C1) right after a look-up of A21 (index 3)
    // or of C1 (the last, 7) has been cached.
    const std::vector<std::pair<const char*, TChange>> changes = {
        {"move forward in its list", [](TSectionTree& t, const auto& n) { t.Move(n[1], n[0], 3); }},
        {"move backward in its list",
         [](TSectionTree& t, const auto& n) { t.Move(n[4], n[0], 0); }},
        {"move under another parent",
         [](TSectionTree& t, const auto& n) { t.Move(n[2], n[6], 0); }},
        {"move a root to the end",
         [](TSectionTree& t, const auto& n) { t.Move(n[0], nullptr, 3); }},
        {"delete a subtree before it", [](TSectionTree& t, const auto& n) { t.Delete(n[2]); }},
        {"delete a node before it", [](TSectionTree& t, const auto& n) { t.Delete(n[1]); }},
        {"insert before it", [](TSectionTree& t, const auto& n) { t.Insert(n[0], "new"); }},
        {"add a child before it", [](TSectionTree& t, const auto& n) { t.AddChild(n[1], "new"); }},
        {"clear and rebuild",
         [](TSectionTree& t, const auto&) {
             t.Clear();
             t.AddChild(t.AddRoot("x"), "y");
         }},
    };
    for (const int cached : {3, 7}) {
        for (const auto& [what, change] : changes) {
            SCOPED_TRACE(testing::Message() << what << ", cached " << cached);
            TNotebookFixture f;
            f.Notebook.AddMode = 0;
            TTreeNode* a = f.Tree().AddRoot("A");
            f.Tree().AddChild(a, "A1");
            f.Tree().AddChild(f.Tree().AddChild(a, "A2"), "A21");
            f.Tree().AddChild(a, "A3");
            f.Tree().AddRoot("B");
            f.Tree().AddChild(f.Tree().AddRoot("C"), "C1");
            const std::vector<TTreeNode*> before = Walk(f.Tree());
            ASSERT_EQ(before.size(), 8u);
            TTreeNode* looked = f.Tree().NodeAt(cached);
            ASSERT_EQ(looked, before[static_cast<size_t>(cached)]);

            change(f.Tree(), before);
            const std::vector<TTreeNode*> after = Walk(f.Tree());
            ASSERT_EQ(static_cast<size_t>(f.Tree().Count()), after.size());
            const auto at = std::find(after.begin(), after.end(), looked);
            if (at != after.end()) {
                EXPECT_EQ(f.Tree().AbsoluteIndex(looked), at - after.begin());
            }
            for (size_t i = 0; i < after.size(); ++i) {
                EXPECT_EQ(f.Tree().NodeAt(static_cast<int>(i)), after[i]) << i;
                EXPECT_EQ(f.Tree().AbsoluteIndex(after[i]), static_cast<int>(i)) << i;
            }
            EXPECT_EQ(f.Tree().NodeAt(static_cast<int>(after.size())), nullptr);
        }
    }
}

namespace {

// A bare tree's events as text, with the node count each deletion sees.
struct TEventLog : TTreeEvents {
    explicit TEventLog(TSectionTree& tree) : Tree(tree) {}
    void TVAddition(TTreeNode*) override {}
    void TVDeletion(TTreeNode* node) override {
        Log.push_back("delete " + std::string(node->Text()) + " of " + std::to_string(Tree.Count()));
    }
    void TVChanging(TTreeNode* node) override { Log.push_back("changing " + std::string(node->Text())); }
    void TVChange(TTreeNode* node) override { Log.push_back("change " + std::string(node->Text())); }
    TSectionTree& Tree;
    std::vector<std::string> Log;
};

} // namespace

TEST(SectionTree, OneDeletionEventPerNodeAfterTheSelectionHasMoved) {
    TSectionTree tree;
    TEventLog events(tree);
    tree.SetEvents(&events);
    TTreeNode* a = tree.AddRoot("A");
    TTreeNode* b = tree.AddChild(a, "B");
    tree.AddChild(b, "B1");
    tree.AddChild(a, "C");
    tree.AddRoot("D");
    tree.Select(b);
    events.Log.clear();

    tree.Delete(b);
    EXPECT_EQ(events.Log, (std::vector<std::string>{"changing C", "change C", "delete B1 of 5",
                                                    "delete B of 4"}));
    EXPECT_EQ(tree.Count(), 3);

    events.Log.clear();
    tree.Clear();
    EXPECT_EQ(events.Log,
              (std::vector<std::string>{"delete D of 3", "delete C of 2", "delete A of 1"}));
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.Selected(), nullptr);
    tree.SetEvents(nullptr);
}
