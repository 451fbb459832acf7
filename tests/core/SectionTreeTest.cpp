// The tree structure: placement, pre-order positions, moves and what observers are told.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "NotebookFixture.h"
#include "core/Errors.h"

// Add appends to the sibling list of the node it is given, Insert goes in front of that node, and
// InsertAt takes a parent and a row. So A, C becomes A, B, C, and A2 lands at row 1 between A1 and
// A3.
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
    // Positions outside 0 to Count() - 1 give nullptr, not an error.
    EXPECT_EQ(f.Tree().NodeAt(6), nullptr);
    EXPECT_EQ(f.Tree().NodeAt(-1), nullptr);
    EXPECT_EQ(f.Tree().NodeAt(3)->Text(), "A3") << "backwards after forwards";
    // Index counts siblings only: C is the third root, so 2, although its pre-order position is 5.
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
    // The row is counted while the node is still in its list. The roots are B and C, so row 2
    // means behind C, and B ends up as the last root.
    f.Tree().Move(b, nullptr, 2);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"C", ">A", "B"}));
    // A is a child of C by now, so this would put C inside its own subtree. The move is refused
    // and the order stays as it was.
    EXPECT_THROW(f.Tree().Move(c, a, 0), ELumkoError);
    EXPECT_EQ(f.Tree().NodeAt(2), b);
}

TEST(SectionTree, ResetHidesRowNotifications) {
    TNotebookFixture f;
    f.Tree().AddRoot("A");
    // Taken after the first root was added, so that only inserts made during the reset could
    // change the count.
    const int inserts = f.Observer.Inserts;
    f.Tree().BeginReset();
    f.Tree().Clear();
    for (int i = 0; i < 10; ++i)
        f.Tree().AddRoot("x");
    f.Tree().EndReset();
    // The Clear and the ten additions between BeginReset and EndReset reach the observer as a
    // single reset, with no insert or remove for any row.
    EXPECT_EQ(f.Observer.Inserts, inserts);
    EXPECT_EQ(f.Observer.Removes, 0);
    EXPECT_EQ(f.Observer.Resets, 1);
}

TEST(SectionTree, DeepTreeIsFreedWithoutRecursion) {
    TNotebookFixture f;
    f.Notebook.AddMode = 0;
    TTreeNode* n = f.Tree().AddRoot("0");
    // Each node becomes the parent of the next, which makes a chain 200000 levels deep. Freeing it
    // with one nested call per level could exhaust the stack.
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
             // Frees every node in the list that was passed in, so nothing from that list may be
             // followed afterwards.
             t.Clear();
             t.AddChild(t.AddRoot("x"), "y");
         }},
    };
    // Position 3 lies in the middle of the tree, with nodes on both sides to disturb it, and 7 is
    // the very end, where removals leave the cached position past the last node.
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
            // The changes address nodes by their index in this walk: 0 A, 1 A1, 2 A2, 3 A21, 4 A3,
            // 5 B, 6 C, 7 C1.
            const std::vector<TTreeNode*> before = Walk(f.Tree());
            ASSERT_EQ(before.size(), 8u);
            // This look-up is what fills the cache, so it has to come directly before the change.
            TTreeNode* looked = f.Tree().NodeAt(cached);
            ASSERT_EQ(looked, before[static_cast<size_t>(cached)]);

            change(f.Tree(), before);
            const std::vector<TTreeNode*> after = Walk(f.Tree());
            ASSERT_EQ(static_cast<size_t>(f.Tree().Count()), after.size());
            // The change may have freed the node that was looked up, so it is searched for by
            // address and not followed. If A1 is deleted, for example, A21 is found at 2 instead
            // of 3; if A2 is deleted, A21 goes with it and the next check is skipped.
            const auto at = std::find(after.begin(), after.end(), looked);
            if (at != after.end()) {
                EXPECT_EQ(f.Tree().AbsoluteIndex(looked), at - after.begin());
            }
            // Checks every position both ways, because a stale cache could be right for the cached
            // node and still wrong for its neighbours.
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
    // Kept apart from Log, so that additions can be compared by node and do not mix with the
    // expected texts.
    void TVAddition(TTreeNode* node) override { Added.push_back(node); }
    // Reads the name and the count during the call, which requires that the node is still alive
    // and still counted when the event arrives.
    void TVDeletion(TTreeNode* node) override {
        Log.push_back("delete " + std::string(node->Text()) + " of " +
                      std::to_string(Tree.Count()));
    }
    void TVDeletionAll() override { Log.push_back("delete all of " + std::to_string(Tree.Count())); }
    void TVChanging(TTreeNode* node) override {
        Log.push_back("changing " + std::string(node->Text()));
    }
    void TVChange(TTreeNode* node) override {
        Log.push_back("change " + std::string(node->Text()));
    }
    TSectionTree& Tree;
    std::vector<std::string> Log;
    std::vector<TTreeNode*> Added;
};

} // namespace

// Names with their levels in pre-order, as ">A1".
static std::vector<std::string> NamesOf(const TSectionTree& tree) {
    std::vector<std::string> names;
    ForEachWithLevel(tree, [&](TTreeNode* n, int level) {
        names.push_back(std::string(static_cast<size_t>(level), '>').append(n->Text()));
    });
    return names;
}

TEST(SectionTree, ExchangeTakesTheOtherTreesNodesAndHandsItsOwnOverWhole) {
    TSectionTree tree;
    TEventLog events(tree);
    tree.SetEvents(&events);
    TRecordingObserver observer;
    tree.AddObserver(&observer);
    TTreeNode* a = tree.AddRoot("A");
    tree.AddChild(a, "A1");
    tree.AddRoot("B");
    tree.Select(a);
    (void)tree.NodeAt(2); // a cached position, which must not outlive the exchange

    TSectionTree next;
    TTreeNode* x = next.AddRoot("X");
    TTreeNode* x1 = next.AddChild(x, "X1");
    next.AddChild(x1, "X2");
    next.AddRoot("Y");
    // Building the tree and selecting in it also raised events; from here on only those of the
    // exchange are recorded.
    events.Log.clear();
    events.Added.clear();
    // The observer has already seen the inserts made while the tree was built, so the exchange is
    // measured against these counts.
    const int removes = observer.Removes, inserts = observer.Inserts;
    tree.Exchange(next);

    // The old nodes are announced once as a whole, while all three are still counted. The
    // selection on A is dropped without a changing or change event.
    EXPECT_EQ(events.Log, (std::vector<std::string>{"delete all of 3"}));
    std::vector<TTreeNode*> all;
    tree.ForEach([&](TTreeNode* n) { all.push_back(n); });
    EXPECT_EQ(events.Added, all) << "one addition per new node, in pre-order";
    EXPECT_EQ(observer.Resets, 1);
    EXPECT_EQ(observer.Removes, removes);
    EXPECT_EQ(observer.Inserts, inserts);
    EXPECT_EQ(tree.Selected(), nullptr);
    EXPECT_EQ(NamesOf(tree), (std::vector<std::string>{"X", ">X1", ">>X2", "Y"}));
    EXPECT_EQ(tree.Count(), 4);
    // Position 2 was B when it was last looked up in this tree, so a cached position carried over
    // would give the wrong node here.
    EXPECT_EQ(tree.NodeAt(2)->Text(), "X2");
    EXPECT_EQ(tree.RootCount(), 2);
    // The old nodes are not freed but now belong to the other tree, with their order, count and
    // look-ups intact.
    EXPECT_EQ(NamesOf(next), (std::vector<std::string>{"A", ">A1", "B"}));
    EXPECT_EQ(next.Count(), 3);
    EXPECT_EQ(next.NodeAt(2)->Text(), "B");

    // A tree that something else watches or selects in cannot be taken over.
    TRecordingObserver other;
    next.AddObserver(&other);
    EXPECT_THROW(tree.Exchange(next), std::logic_error);
    // The observer is removed before the next attempt, so that the second refusal can come only
    // from the selection.
    next.RemoveObserver(&other);
    next.Select(next.GetFirstNode());
    EXPECT_THROW(tree.Exchange(next), std::logic_error);
    // Both refused calls left the tree as the successful exchange had made it.
    EXPECT_EQ(NamesOf(tree), (std::vector<std::string>{"X", ">X1", ">>X2", "Y"}));
    // The observer and the event log were created after the tree and are destroyed before it, so
    // both are detached here.
    tree.RemoveObserver(&observer);
    tree.SetEvents(nullptr);
}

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
    // The selection first moves from B to its next sibling C, so no listener is left with a
    // selected node that is going away. Then children go before their parents, and each node is
    // still included in the count it sees: B1 of 5, then B of 4.
    EXPECT_EQ(events.Log, (std::vector<std::string>{"changing C", "change C", "delete B1 of 5",
                                                    "delete B of 4"}));
    EXPECT_EQ(tree.Count(), 3);

    events.Log.clear();
    tree.Clear();
    // Clear reports the nodes in reverse pre-order, so here too a child goes before its parent. C
    // is still selected at this point, yet its loss raises no change event.
    EXPECT_EQ(events.Log,
              (std::vector<std::string>{"delete D of 3", "delete C of 2", "delete A of 1"}));
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.Selected(), nullptr);
    tree.SetEvents(nullptr);
}

namespace {

// The tree as plain lists of children (nullptr: the top level), to check a real tree against.
struct TShadowTree {
    // Each node has an entry, even with no children, because PreOrder reads the lists with at(),
    // which throws on a missing key.
    std::map<const TTreeNode*, std::vector<TTreeNode*>> Children{{nullptr, {}}};
    std::map<const TTreeNode*, std::string> Names;

    // Searches all lists. The result nullptr stands both for a root and for a node that is in no
    // list, so callers must pass nodes that are in the shadow.
    const TTreeNode* ParentOf(const TTreeNode* node) const {
        for (const auto& [parent, list] : Children)
            if (std::find(list.begin(), list.end(), node) != list.end())
                return parent;
        return nullptr;
    }
    // Climbs from the node to the top level, so a node counts as containing itself. For nullptr
    // the answer is false, which makes the top level a valid target for any move.
    bool Contains(const TTreeNode* top, const TTreeNode* node) const {
        for (; node; node = ParentOf(node))
            if (node == top)
                return true;
        return false;
    }
    // Drops the entries of the node and of its whole subtree, but not its place in the parent's
    // list; the caller erases that first, while ParentOf can still find it.
    void Forget(TTreeNode* node) {
        for (TTreeNode* child : Children[node])
            Forget(child);
        Children.erase(node);
        Names.erase(node);
    }
    void PreOrder(const TTreeNode* parent, std::vector<TTreeNode*>& out) const {
        for (TTreeNode* n : Children.at(parent)) {
            out.push_back(n);
            PreOrder(n, out);
        }
    }
};

// Every way of reaching a node's neighbours agrees with the shadow.
void ExpectSameTree(const TSectionTree& tree, const TShadowTree& shadow) {
    for (const auto& [parent, list] : shadow.Children) {
        const int count = static_cast<int>(list.size());
        // A fatal check, because the loops below index by this count. It leaves only this
        // function, so the caller has to look for failures itself.
        ASSERT_EQ(parent ? parent->Count() : tree.RootCount(), count);
        if (parent) {
            EXPECT_EQ(parent->HasChildren(), count > 0);
            EXPECT_EQ(parent->GetFirstChild(), count ? list.front() : nullptr);
            EXPECT_EQ(parent->GetLastChild(), count ? list.back() : nullptr);
        }
        for (int i = 0; i < count; ++i) {
            TTreeNode* n = list[static_cast<size_t>(i)];
            EXPECT_EQ(n->Index(), i);
            EXPECT_EQ(n->Parent(), parent);
            EXPECT_EQ(n->Text(), shadow.Names.at(n));
            EXPECT_EQ(tree.ChildAt(parent, i), n) << "ascending";
            EXPECT_EQ(parent ? parent->Child(i) : tree.Root(i), n);
            EXPECT_EQ(n->GetNextSibling(),
                      i + 1 < count ? list[static_cast<size_t>(i) + 1] : nullptr);
            EXPECT_EQ(n->GetPrevSibling(), i > 0 ? list[static_cast<size_t>(i) - 1] : nullptr);
        }
        // The same rows are read again from the back, since a look-up that starts from the last
        // one found takes a different path in each direction.
        for (int i = count - 1; i >= 0; --i)
            EXPECT_EQ(tree.ChildAt(parent, i), list[static_cast<size_t>(i)]) << "descending";
        EXPECT_EQ(tree.ChildAt(parent, count), nullptr);
        EXPECT_EQ(tree.ChildAt(parent, -1), nullptr);
    }
    std::vector<TTreeNode*> order;
    shadow.PreOrder(nullptr, order);
    EXPECT_EQ(Walk(tree), order);
    EXPECT_EQ(tree.Count(), static_cast<int>(order.size()));
}

} // namespace

TEST(SectionTree, RandomInsertsMovesAndDeletesKeepEveryLinkAndIndexRight) {
    TSectionTree tree;
    TShadowTree shadow;
    // A fixed seed gives the same sequence of numbers on every run.
    uint32_t seed = 2024;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after short cycles, so the low eight are
        // dropped before the remainder is taken. For n of 0 the result is 0 without a division.
        return n ? (seed >> 8) % n : 0;
    };
    // Any node, or nullptr for the top level now and then.
    auto pick = [&](bool allowTop) -> TTreeNode* {
        if (shadow.Names.empty() || (allowTop && next(5) == 0))
            return nullptr;
        // The map is ordered by node address, so the same number may pick a different node in
        // another run.
        auto it = shadow.Names.begin();
        std::advance(it, next(static_cast<uint32_t>(shadow.Names.size())));
        return const_cast<TTreeNode*>(it->first);
    };
    const std::string long1(40, 'L'), long2(14, 'M');
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // Below eight nodes each step inserts, which also guarantees that the other operations
        // find a node to work on. Otherwise five steps in ten insert, two delete, two move and one
        // renames.
        const uint32_t op = shadow.Names.size() < 8 ? 0 : next(10);
        if (op < 5) {
            TTreeNode* parent = pick(true);
            auto& list = shadow.Children[parent];
            // Rows run from -1 to the list's size. For three children next(5) gives 0 to 4, so the
            // row is -1 to 3.
            const int row = static_cast<int>(next(static_cast<uint32_t>(list.size()) + 2)) - 1;
            const std::string name =
                step % 3 == 0 ? long1 + std::to_string(step) : "n" + std::to_string(step);
            TTreeNode* node = tree.InsertAt(parent, row, name);
            // Mirrors the rule for rows out of range: -1 inserts at the front.
            const auto at = static_cast<size_t>(std::clamp(row, 0, static_cast<int>(list.size())));
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), node);
            // Creates the empty child list. References into a std::map survive insertions, so list
            // stays valid.
            shadow.Children[node];
            shadow.Names[node] = name;
        } else if (op < 7) {
            TTreeNode* node = pick(false);
            auto& list = shadow.Children[shadow.ParentOf(node)];
            list.erase(std::find(list.begin(), list.end(), node));
            // The shadow lets go of the subtree before the tree frees it.
            shadow.Forget(node);
            tree.Delete(node);
        } else if (op < 9) {
            TTreeNode* node = pick(false);
            TTreeNode* to = pick(true);
            auto& dest = shadow.Children[to];
            // Goes up to one past the end of the target list, to cover rows that have to be cut
            // back.
            int row = static_cast<int>(next(static_cast<uint32_t>(dest.size()) + 2));
            // The target is the node itself or lies below it, so the move must throw, and the
            // shadow is left alone.
            if (shadow.Contains(node, to)) {
                EXPECT_THROW(tree.Move(node, to, row), ELumkoError);
            } else {
                tree.Move(node, to, row);
                auto& source = shadow.Children[shadow.ParentOf(node)];
                const auto old = std::find(source.begin(), source.end(), node) - source.begin();
                row = std::min(row, static_cast<int>(dest.size()));
                // Within one list, the rows old and old + 1 both describe the place the node
                // already has: a node at 2 stays put for row 2 and for row 3.
                if (&source != &dest || (row != old && row != old + 1)) {
                    source.erase(source.begin() + old);
                    // Erasing the node shifts everything behind it down by one. Moving a to row 3
                    // in a, b, c, d leaves b, c, d, so it is inserted at 2, giving b, c, a, d.
                    if (&source == &dest && row > old)
                        --row;
                    dest.insert(dest.begin() + row, node);
                }
            }
        } else {
            TTreeNode* node = pick(false);
            // Covers an empty name, lengths of 13, 14 and 40, and the node's present name.
            const std::string names[] = {"", "13 characters", long2, long1, shadow.Names[node]};
            const std::string& name = names[next(5)];
            shadow.Names[node] = name;
            tree.SetText(node, name);
        }
        ExpectSameTree(tree, shadow);
        // Stops at the first bad step, since every later comparison would fail because of it.
        if (testing::Test::HasFailure())
            return;
    }
}

TEST(SectionTree, NamesOfEveryLengthAndByteSurviveRenames) {
    TSectionTree tree;
    TTreeNode* node = tree.AddRoot("first");
    // The length is given because a plain literal would end at the embedded zero byte.
    const std::string bytes("a\0b\xFF", 4);
    for (const size_t length : {0u, 1u, 12u, 13u, 14u, 15u, 255u, 70000u}) {
        std::string name;
        // Grows in steps of four bytes and is then cut to size: for 13 it reaches 16 first.
        while (name.size() < length)
            name += bytes;
        name.resize(length);
        tree.SetText(node, name);
        EXPECT_EQ(node->Text(), name) << length;
        // Renamed to itself: the old name is read while the new one is made.
        tree.SetText(node, node->Text());
        EXPECT_EQ(node->Text(), name) << length;
        // A new node given the name at creation must hold the same bytes as one renamed to it.
        EXPECT_EQ(tree.AddChild(node, name)->Text(), name) << length;
    }
}

TEST(SectionTree, ManySiblingsAndDeepChainsKeepTheirPlaces) {
    TSectionTree tree;
    std::vector<TTreeNode*> roots;
    for (int i = 0; i < 20000; ++i)
        roots.push_back(tree.AddRoot(std::to_string(i)));
    tree.Delete(roots[0]);
    tree.Delete(roots[10000]);
    TTreeNode* front = tree.InsertAt(nullptr, 0, "front");
    TTreeNode* middle = tree.InsertAt(nullptr, 5000, "middle");
    tree.Move(roots.back(), nullptr, 1);
    EXPECT_EQ(tree.RootCount(), 20000);
    // After the two deletions and two insertions roots[1] is at 1 and middle at 5000. Moving the
    // last root to row 1 pushes both down by one, to 2 and 5001. Behind the deleted roots[10000],
    // roots[10001] comes to 10002.
    const std::vector<std::pair<int, TTreeNode*>> expected = {
        {0, front},           {1, roots.back()},     {2, roots[1]},
        {5000, roots[4999]},  {5001, middle},        {5002, roots[5000]},
        {10001, roots[9999]}, {10002, roots[10001]}, {19999, roots[19998]}};
    for (const auto& [row, node] : expected) {
        EXPECT_EQ(node->Index(), row);
        EXPECT_EQ(tree.Root(row), node) << row;
    }
    for (int row = 0; row < tree.RootCount(); ++row)
        ASSERT_EQ(tree.Root(row)->Index(), row);

    // A chain too deep for recursion, taken out by a deletion and by the tree's own end.
    TTreeNode* n = middle;
    // The chain hangs under a root, at level 0, so its last node is at level 200000.
    for (int i = 0; i < 200000; ++i)
        n = tree.AddChild(n, "x");
    EXPECT_EQ(n->Level(), 200000);
    tree.Delete(middle->GetFirstChild());
    EXPECT_FALSE(middle->HasChildren());
    EXPECT_EQ(tree.Count(), 20000);
    n = middle;
    // This second chain is left in place for the tree's destructor to free.
    for (int i = 0; i < 200000; ++i)
        n = tree.AddChild(n, "y");
    EXPECT_EQ(tree.Count(), 20000 + 200000);
}

// The batched operations splice runs into and out of the ring of siblings: every position, at
// the top level and under a section, then the links and indexes checked.
TEST(SectionTreeBatchTest, RunsGoInAndOutAtEveryPlaceWithTheLinksRight) {
    // Joins the names of one sibling list while checking each node's index, parent and look-up by
    // row. For an empty list last stays nullptr, which is also what GetLastChild must return.
    auto names = [](const TSectionTree& tree, const TTreeNode* parent) {
        std::string out;
        int i = 0;
        const TTreeNode* last = nullptr;
        for (TTreeNode* n = parent ? parent->GetFirstChild() : tree.GetFirstNode(); n;
             n = n->GetNextSibling(), ++i) {
            EXPECT_EQ(n->Index(), i);
            EXPECT_EQ(n->Parent(), parent);
            EXPECT_EQ(tree.ChildAt(parent, i), n);
            out += std::string(n->Text());
            last = n;
        }
        EXPECT_EQ(parent ? parent->Count() : tree.RootCount(), i);
        if (parent) {
            EXPECT_EQ(parent->GetLastChild(), last);
        }
        return out;
    };
    // First and Last are both included: 1 to 2 of "axybc" leaves "abc". Numbers beyond the end are
    // cut back, so row 9 appends to "abc", and 4 to 9 of "abxyc" removes just the c.
    const struct {
        const char* Start;
        int Row;
        const char* Inserted;
        int First, Last;
        const char* Removed;
    } cases[] = {
        {"", 0, "xy", 0, 1, ""},          {"abc", 0, "xyabc", 0, 0, "yabc"},
        {"abc", 1, "axybc", 1, 2, "abc"}, {"abc", 3, "abcxy", 2, 4, "ab"},
        {"abc", 9, "abcxy", 0, 4, ""},    {"abc", 2, "abxyc", 4, 9, "abxy"},
    };
    for (const auto& c : cases) {
        for (const bool underParent : {false, true}) {
            SCOPED_TRACE(std::string(c.Start) + (underParent ? " under P" : " at the top"));
            TSectionTree tree;
            TTreeNode* parent = underParent ? tree.AddRoot("P") : nullptr;
            // Row 99 is past the end of these short lists, so each letter is appended.
            for (const char* s = c.Start; *s; ++s)
                tree.InsertAt(parent, 99, std::string(1, *s));
            tree.InsertMany(parent, c.Row, {"x", "y"});
            EXPECT_EQ(names(tree, parent), c.Inserted);
            tree.DeleteRange(parent, c.First, c.Last);
            EXPECT_EQ(names(tree, parent), c.Removed);
            // The bool counts as 1 for the parent P, which is not part of the removed list's
            // names.
            EXPECT_EQ(tree.Count(), static_cast<int>(std::string(c.Removed).size()) + underParent);
        }
    }
    TSectionTree tree;
    for (const char* s : {"a", "b", "c", "d"})
        tree.AddRoot(s);
    tree.Permute(nullptr, {3, 1, 0, 2});
    EXPECT_EQ(names(tree, nullptr), "dbac");
    // An append right after Permute shows that the end of the list was relinked too, with c and
    // not the former last node d in front of e.
    tree.InsertMany(nullptr, 4, {"e"});
    EXPECT_EQ(names(tree, nullptr), "dbace");
}
